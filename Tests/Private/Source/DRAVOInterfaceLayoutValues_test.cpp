// The values of a finished layout over a mock CAD application that answers
// each layout expression with a number or text of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "OperationDriver.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;

// Each evaluation is recorded in call order. numbers[...] inserts 0 for an expression the map
// lacks, which is why #CUTSIZEY and #AREA come out as zero. Each text answer is padded with
// spaces, and the expected values show it trimmed.
class LayoutValuesTest : public OperationTest {
 protected:
  LayoutValuesTest() {
    ON_CALL(cad, GetUnit()).WillByDefault(Return(CAD::UnitCode::kMillimetres));
    ON_CALL(cad, EvaluateNumericExpression(_)).WillByDefault([this](const QK_TString& expression) {
      evaluated.push_back(expression.str());
      return numbers[expression.str()];
    });
    ON_CALL(cad, EvaluateStringExpression(_)).WillByDefault([this](const QK_TString& expression) {
      evaluated.push_back(expression.str());
      return QK_TString(" text of " + expression.str() + " ");
    });
    names.formatClass = "Carton";
    names.mfgTemplate = "sheet.MFG";
    record.gutterX = 2.71828;
    record.gutterY = -0.0625;  // exactly -62.5 thousandths
    record.crossGrain = "No";
  }

  // The last two arguments, "true" and "false", come back as the GutterSwap and NestingTypeSwap
  // values.
  void Collect() {
    cad.CollectLayoutValues(values, QK_TURL::FromLocalPath("/try/carton_0.MFG"), entry, record, names, "true", "false");
  }

  std::map<std::string, double> numbers{{"#SHTSIZEX", 1000},   {"#SHTSIZEY", 700},   {"#CUTSIZEX", 412.5},
                                        {"#WASTEHSHT", 23.25}, {"LENTYPE(2)", 1500}, {"LENTYPE(223)", 500},
                                        {"LENTYPE(1)", 2500},  {"LENTYPE(3)", 80}};
  std::vector<std::string> evaluated;
  CAD::StringMap values, entry;
  CAD::LayoutNestingInfo record;
  CAD::LayoutTemplateNames names;
};

TEST_F(LayoutValuesTest, TheLayoutsFactsAreReadOnceEachInTheirOrderAndFormatted) {
  entry["Print Item"] = "Lid";
  Collect();
  // LENTYPE(2) is evaluated twice, once for the crease length and once inside the scoring length.
  EXPECT_THAT(evaluated, ElementsAre("#GRAIN$", "#CUTSIZEX", "#CUTSIZEY", "#SHTSIZEX", "#SHTSIZEY", "#WASTEHSHT",
                                     "#AREA", "#NCROSS", "#NBACK", "#NUP", "LENTYPE(3)", "LENTYPE(2)", "LENTYPE(2)",
                                     "LENTYPE(223)", "LENTYPE(1)", "#DPRSNAME$"));
  // The print item is upper-cased. Each number is written with six decimals, except the gutters,
  // which are first rounded to three: 2.71828 becomes 2.718000. The slit length is 2500 mm as 2.5
  // m. CrossGrain is copied from the record.
  const CAD::StringMap expected = {
      {"MFGFilePath", "file:///try/carton_0.MFG"},
      {"FormatClass", "Carton"},
      {"MFGTemplate", "sheet.MFG"},
      {"PrintItem", "LID"},
      {"Units", "millimeters"},
      {"GrainDirection", "text of #GRAIN$"},
      {"KnifeToKnifeLength", "412.500000"},
      {"KnifeToKnifeWidth", "0.000000"},
      {"SheetLength", "1000.000000"},
      {"SheetWidth", "700.000000"},
      {"m2Per1000Sheets", "7000.000000"},
      {"ScrapPercent", "23.250000"},
      {"Area", "0.000000"},
      {"OneupsInXDirection", "text of #NCROSS"},
      {"OneupsInYDirection", "text of #NBACK"},
      {"TotalOneUps", "text of #NUP"},
      {"PrfLineLength", "80.000000"},
      {"CreaseLineLength", "1500.000000"},
      {"ScrLineLength", "2.000000"},  // (1500 + 500) mm in metres
      {"SlitLineLength", "2.500000"},
      {"DiePress", "text of #DPRSNAME$"},
      {"GutterX", "2.718000"},
      {"GutterY", "-0.063000"},  // halves away from zero
      {"AreaRatioPercentage", "100"},
      {"GutterSwap", "true"},
      {"NestingTypeSwap", "false"},
      {"CrossGrain", "No"},
  };
  EXPECT_EQ(values, expected);
}

TEST_F(LayoutValuesTest, LineLengthsInMetresFollowTheLayoutsUnit) {
  // Inches convert at 0.0254 m each: 2500 gives 63.5 and 2000 gives 50.8. Unit code 0 gives no
  // unit word and no conversion, so the raw 2500 and 2000 come through.
  for (auto [unit, word, slit, scoring] : {std::make_tuple(CAD::UnitCode::kInches, "inches", "63.500000", "50.800000"),
                                           std::make_tuple(std::int16_t{0}, "", "2500.000000", "2000.000000")}) {
    values.clear();
    ON_CALL(cad, GetUnit()).WillByDefault(Return(unit));
    Collect();
    EXPECT_EQ(values["Units"], QK_TString(word));
    EXPECT_EQ(values["SlitLineLength"], QK_TString(slit));
    EXPECT_EQ(values["ScrLineLength"], QK_TString(scoring));
    EXPECT_EQ(values["CreaseLineLength"], QK_TString("1500.000000"));  // in the layout's own unit
  }
}

// A key that is already present is never overwritten. A second Collect with a new sheet size,
// format class and cross grain leaves the map exactly as the first one left it.
TEST_F(LayoutValuesTest, ValuesAlreadyThereAreKeptAndAnAbsentPrintItemAddsNone) {
  values["FormatClass"] = "given";
  Collect();
  const CAD::StringMap first = values;
  numbers["#SHTSIZEX"] = 2000;
  names.formatClass = "Other";
  record.crossGrain = "Yes";
  Collect();
  EXPECT_EQ(values, first);
  EXPECT_EQ(values["FormatClass"], QK_TString("given"));
  EXPECT_EQ(values.count("PrintItem"), 0u);
  values.clear();
  // An empty print item is treated like an absent one and adds no PrintItem value.
  entry["Print Item"] = "";
  Collect();
  EXPECT_EQ(values.count("PrintItem"), 0u);
}

}  // namespace
