// The shared layout records: nesting-type keywords, the names the look-up
// handler answers for layout output names, and copies of a layout record.
#include <gtest/gtest.h>

#include "DRAVOInterface.h"
#include "TName.h"

namespace {

using CAD::DRAVOInterface;

TEST(NestingTypeCodeTest, CodesOneToFiveGiveTheirKeywordAndAnyOtherTextComesBack) {
  // Codes 1, 3 and 5 map to their keywords. Any other text, including "6" or an empty string,
  // comes back unchanged.
  EXPECT_EQ(DRAVOInterface::GetNestingTypeCode("1"), QK_TString("StraightNest"));
  EXPECT_EQ(DRAVOInterface::GetNestingTypeCode("3"), QK_TString("ReverseSecondCol"));
  EXPECT_EQ(DRAVOInterface::GetNestingTypeCode("5"), QK_TString("ReverseSecondColAlign"));
  EXPECT_EQ(DRAVOInterface::GetNestingTypeCode("6"), QK_TString("6"));
  EXPECT_EQ(DRAVOInterface::GetNestingTypeCode(""), QK_TString(""));
}

TEST(LayoutLookupTest, TheResolverFillsTheThreeLayoutNamesFromTheHandler) {
  CAD::NTLookupHandler handler;
  // The grain direction is a number, and it is resolved as the text "2".
  handler.nestingType = "ReverseSecondRow";
  handler.grainDirection = 2;
  handler.formatClass = "Carton";
  TName resolver;
  for (const char* name : {"nestingtype", "graindirection", "formatclass"}) {
    // The one handler is registered under all three names.
    resolver.SetLookupHandler(name, &handler, true);
  }
  QK_TString resolved;
  // Each <<name/>> placeholder is replaced by that name's value.
  ASSERT_TRUE(resolver.Resolve("<<formatclass/>>_<<nestingtype/>>_<<graindirection/>>.MFG", resolved));
  EXPECT_EQ(resolved, QK_TString("Carton_ReverseSecondRow_2.MFG"));

  QK_TString value("untouched");
  // An unknown name returns false and leaves the output value as it was.
  EXPECT_FALSE(handler.Lookup("nestingtypes", "", resolver, value));
  EXPECT_EQ(value, QK_TString("untouched"));
  // The handlers are removed because the handler is local to this test.
  for (const char* name : {"nestingtype", "graindirection", "formatclass"}) resolver.RemoveLookupHandler(name);
}

TEST(LayoutRecordTest, ACopyHasTheLimitFlagsAndAMapOfItsOwn) {
  CAD::LayoutNestingInfo record;
  // A new record starts with an unset strategy and all four limit flags false.
  EXPECT_EQ(record.allocationStrategy, CAD::AllocationStrategy::kUnset);
  EXPECT_FALSE(record.exceedsMaxX || record.exceedsMaxY || record.belowMinX || record.belowMinY);
  record.parameters["Print Item"] = "Lid";
  record.exceedsMaxY = true;
  record.belowMinX = true;
  CAD::LayoutNestingInfo copy(record);
  EXPECT_TRUE(copy.exceedsMaxY && copy.belowMinX);
  EXPECT_FALSE(copy.exceedsMaxX || copy.belowMinY);
  // Changing the copy's map leaves the source record's map as it was.
  copy.parameters["Print Item"] = "Base";
  copy.parameters["Shrink Sheet Size"] = "Both";
  EXPECT_EQ(record.parameters, (CAD::StringMap{{"Print Item", "Lid"}}));
}

}  // namespace
