// Shop-card outputs made per print item, on a mock CAD application whose
// design holds the print items Front, Lid and Back: output names, the
// outputs of every or of listed print items, and the per-output drivers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DravoException.h"
#include "OperationDriver.h"
#include "ShopCardTestRecords.h"
#include "TaskError.h"
#include "WrittenFile.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::Return;

using Names = std::vector<QK_TString>;

TEST(PrintItemOutputNameTest, TheSanitizedNameGoesBeforeTheExtensionOfTheFileName) {
  EXPECT_EQ(CAD::DRAVOInterface::MakePrintItemOutputName("card.pdf", "Lid"), QK_TString("card_Lid.pdf"));
  EXPECT_EQ(CAD::DRAVOInterface::MakePrintItemOutputName("card", "Lid"), QK_TString("card_Lid"));
  EXPECT_EQ(CAD::DRAVOInterface::MakePrintItemOutputName("card.pdf", "Top/Side:1"), QK_TString("card_Top_Side_1.pdf"));
}

class PrintItemOutputTest : public OperationTest {
 protected:
  PrintItemOutputTest() {
    ON_CALL(cad, OpenDesign(_)).WillByDefault([this](const QK_TString&) { ++opened; });
    ON_CALL(cad, CloseDesign()).WillByDefault([this] { --opened; });
    ON_CALL(cad, GetPrintItemCount(1)).WillByDefault(Return(3));
    ON_CALL(cad, GetPrintItemName(1, _)).WillByDefault([](std::int32_t, std::int32_t index) {
      return QK_TString(index == 1 ? "Front" : index == 2 ? "Lid" : "Back");
    });
    // Each copy is written: the file holds one line per copy.
    ON_CALL(cad, InvokeMethod16(_, _, _))
        .WillByDefault([this](const QK_TString&, std::int16_t, const QK_TString& path) {
          written.push_back(path);
          return WriteFileAt(path);
        });
    record.designPath = "/designs";
    record.designName = "box.kpx";
    record.outputLocation = QK_TURL(QK_TString(Out("job.xml")));
  }

  // A file of the test's folder, where every file of the test goes, and
  // the names of such files.
  std::string Out(const char* name) const { return task.folder.File(name); }
  static Names FileNames(const Names& paths) {
    Names names;
    for (const QK_TString& path : paths) names.push_back(QK_TURL::FromLocalPath(path).FileName());
    return names;
  }

  // The test's folder, hidden files included, in order.
  std::vector<std::string> Files() const { return FolderNames(task.folder.path()); }

  CAD::ShopCardTicketData record;
  int opened = 0;  // designs open now
  Names written;   // the paths the output calls wrote at, in order
};

TEST_F(PrintItemOutputTest, EveryPrintItemIsOutputOncePerCopyInAFreshlyPreparedDesign) {
  record.rebuildDesign = 1;
  AddShopCardVariable(record, "L", "300");
  EXPECT_CALL(cad, SetNumericVariable(QK_TString("L"), 300.0)).Times(3).WillRepeatedly(Return(0));
  EXPECT_CALL(cad, Rebuild()).Times(3).WillRepeatedly(Return(0));
  EXPECT_CALL(cad, OpenDesign(QK_TString("box.kpx"))).Times(4);  // the count, then each item
  for (int index : {1, 2, 3}) EXPECT_CALL(cad, SelectPrintItem(1, index, 1)).WillOnce(Return(0));
  Names produced;
  cad.OutputAllPrintItems(record, "box.kpx", *ShopCardOutput("Sheet", Out("sheet.pdf"), 2), produced);
  // Each print item's copies written under one hidden name beside its file.
  ASSERT_EQ(written.size(), 6u);
  EXPECT_THAT(written, ElementsAre(IsBeside(Out("sheet_Front.pdf")), written[0], IsBeside(Out("sheet_Lid.pdf")),
                                   written[2], IsBeside(Out("sheet_Back.pdf")), written[4]));
  EXPECT_EQ(FileNames(produced), (Names{"sheet_Front.pdf", "sheet_Lid.pdf", "sheet_Back.pdf"}));
  for (const char* file : {"sheet_Front.pdf", "sheet_Lid.pdf", "sheet_Back.pdf"}) {
    EXPECT_EQ(FileText(Out(file)), "written\nwritten\n") << file << ": both copies, in its place";
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheet_Back.pdf", "sheet_Front.pdf", "sheet_Lid.pdf"}));
  EXPECT_EQ(opened, 0);
}

TEST_F(PrintItemOutputTest, AListedNameMatchesIgnoringCaseAndItsPrintItemIsSelectedBeforeItsOutput) {
  {
    InSequence order;
    EXPECT_CALL(cad, SelectPrintItem(1, 2, 1)).WillOnce(Return(0));
    EXPECT_CALL(cad, InvokeMethod16(QK_TString("Sheet"), 1, IsBeside(Out("s_Lid.pdf"))));
  }
  Names produced;
  EXPECT_THROW(cad.OutputListedPrintItems(record, {"lid", "BOTTOM"}, "box.kpx", *ShopCardOutput("Sheet", Out("s.pdf")),
                                          produced),
               TaskError);
  EXPECT_EQ(FileNames(produced), (Names{"s_Lid.pdf"}));
  EXPECT_EQ(Files(), std::vector<std::string>{"s_Lid.pdf"});
  EXPECT_EQ(task.Messages().back(), "message 2 shapejobs.error.noprintitemmatch BOTTOM");
  EXPECT_EQ(opened, 0);
}

// An output answered done that left no file of its own (a file from before
// at its place untouched) failed: it names none, the failure names the file
// it did not make, and the design is closed.
TEST_F(PrintItemOutputTest, AnOutputThatWroteNoFileNamesNone) {
  ON_CALL(cad, InvokeMethod16(_, _, _)).WillByDefault(Return(0));
  task.folder.Write("sheet_Front.pdf", "from before");
  Names produced;
  EXPECT_THROW(cad.OutputAllPrintItems(record, "box.kpx", *ShopCardOutput("Sheet", Out("sheet.pdf")), produced),
               CAD::DravoError);
  EXPECT_EQ(produced, Names{});
  EXPECT_EQ(task.Messages().back(),
            "message 2 shapejobs.message.shopcardrunoutputfail The output made no file at " + Out("sheet_Front.pdf"));
  EXPECT_EQ(FileText(Out("sheet_Front.pdf")), "from before");
  EXPECT_EQ(Files(), std::vector<std::string>{"sheet_Front.pdf"});
  EXPECT_EQ(opened, 0);
}

TEST_F(PrintItemOutputTest, AnOutputWithoutLocationOrADesignWithoutPrintItemsIsAnError) {
  Names produced;
  EXPECT_THROW(cad.OutputAllPrintItems(record, "box.kpx", *ShopCardOutput("Sheet"), produced), TaskError);
  ON_CALL(cad, GetPrintItemCount(1)).WillByDefault(Return(0));
  EXPECT_THROW(cad.OutputListedPrintItems(record, {"LID"}, "box.kpx", *ShopCardOutput("Sheet", Out("s.pdf")), produced),
               TaskError);
  EXPECT_THAT(task.Messages(), testing::IsSupersetOf({"message 2 shapejobs.error.pathnotprovided Sheet",
                                                      "message 2 shapejobs.error.noprintitemfound"}));
  EXPECT_EQ(written, Names{});
}

TEST_F(PrintItemOutputTest, TheOutputListGivesOneListPerOutputAlsoForOutputsThatMakeNothing) {
  record.layerClasses = "ALL";
  record.outputs = {ShopCardOutput("", Out("none.pdf")), ShopCardOutput("Sheet", Out("sheet.pdf")),
                    ShopCardOutput("Cut", Out("cut.pdf"), 0), ShopCardOutput("Plan", Out("plan.pdf"))};
  EXPECT_CALL(cad, SetLayer(0, 1)).Times(1);  // only the output of the whole design switches layers
  CAD::DRAVOInterface::PrintItemNameLists produced;
  cad.RunShopCardOutputList(record, {{}, {"ALL"}, {}, {}}, produced);
  std::vector<Names> names;
  for (const Names& list : produced) names.push_back(FileNames(list));
  EXPECT_THAT(names, ElementsAre(Names{}, Names{"sheet_Front.pdf", "sheet_Lid.pdf", "sheet_Back.pdf"}, Names{},
                                 Names{"plan.pdf"}));
  EXPECT_EQ(task.sink.Starting("message 0 shapejobs.message.shopcardrunoutput").size(), 4u);
  EXPECT_EQ(opened, 0);
}

TEST_F(PrintItemOutputTest, TheSingleOutputOfOnePrintItemGoesToTheTaskLocationOfSeveralToTheirOwn) {
  record.outputs = {ShopCardOutput("Sheet", Out("sheet.pdf"), 2)};
  record.outputLocation = QK_TURL(QK_TString(Out("job.pdf")));
  CAD::Reservation output = record.delivered->Reserve(record.outputLocation);
  record.output = &output;
  EXPECT_CALL(cad, SelectPrintItem(1, 3, 1)).Times(2);
  EXPECT_CALL(cad, SelectPrintItem(1, 1, 1));
  Names produced;
  cad.RunShopCardSingleOutput(record, {{"BACK"}}, produced);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_THAT(written, ElementsAre(IsBeside(Out("job.pdf")), written[0]));
  EXPECT_EQ(FileText(Out("job.pdf")), "written\nwritten\n");
  EXPECT_EQ(produced, Names{});
  cad.RunShopCardSingleOutput(record, {{"BACK", "FRONT"}}, produced);
  EXPECT_EQ(FileNames(produced), (Names{"sheet_Back.pdf", "sheet_Front.pdf"}));
  EXPECT_EQ(opened, 0);
}

}  // namespace
