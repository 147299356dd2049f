// The split operation on a mock CAD application whose design holds the
// print items Front, Lid and Back: the print item kept, the others deleted,
// the parts of no kept item removed, the result saved at the output path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DravoException.h"
#include "OperationDriver.h"
#include "TaskError.h"
#include "WrittenFile.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::Return;

class SplitTest : public OperationTest {
 protected:
  SplitTest() {
    // Print items are counted from index 1, so this design holds items 1, 2 and 3.
    ON_CALL(cad, GetPrintItemCount(1)).WillByDefault(Return(3));
    // Index 1 is Front, 2 is Lid and any other index is Back; the ticket's "lid" differs from
    // "Lid" only in case yet item 2 is the one kept, so names are matched without regard to case.
    ON_CALL(cad, GetPrintItemName(1, _)).WillByDefault([](std::int32_t, std::int32_t index) {
      return QK_TString(index == 1 ? "Front" : index == 2 ? "Lid" : "Back");
    });
    // Each delete appends its index and answers 0, the status that lets the split go on; a
    // non-zero answer ends it, as a later test shows.
    ON_CALL(cad, DeletePrintItem(_)).WillByDefault([this](std::int32_t index) {
      deleted.push_back(index);
      return std::int16_t{0};
    });
    record.designPath = "/designs/box.kpx";
    record.printItem = "lid";
    // The output lies in the task's folder so the first test can count what that folder holds
    // after the save.
    record.outputPath = Output();
    // Writes a real file wherever the driver saves, so the tests can read the result back from
    // disk.
    ON_CALL(cad, SaveDesign(_)).WillByDefault([](const QK_TString& path) { return WriteFileAt(path); });
    record.databaseKind = "Enterprise";
  }

  // Always job.kpx inside the task's folder.
  std::string Output() const { return task.folder.File("job.kpx"); }

  CAD::SplitDesignTicketData record;
  std::vector<std::int32_t> deleted;
};

// With item 2 kept, items 3 and 1 are deleted in that order, then the two options are set, the
// design is saved next to the output path and closed, and the result is 0.
TEST_F(SplitTest, TheOtherPrintItemsAreDeletedHighestFirstAndTheDesignSavedAtTheOutputPath) {
  {
    // Makes the expectations inside this block match only in the order written.
    InSequence order;
    EXPECT_CALL(cad, OpenDesign(QK_TString("/designs/box.kpx")));
    EXPECT_CALL(cad, DeletePrintItem(3));
    EXPECT_CALL(cad, DeletePrintItem(1));
    EXPECT_CALL(cad, SetOption72(1));
    EXPECT_CALL(cad, SetOption36(0));
    // The save goes to a path beside the output, not to the output itself; the checks below show
    // the file then stands at the output.
    EXPECT_CALL(cad, SaveDesign(IsBeside(Output())));
    EXPECT_CALL(cad, CloseDesign());
  }
  EXPECT_EQ(cad.SplitDesign(record), 0);
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.designname /designs/box.kpx",
                                           "message 0 shapejobs.message.outputdesignpath " + Output()));
  std::ifstream saved(Output());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()), "written\n")
      << "saved beside its place and put there";
  // Exactly one entry may remain in the folder: the output itself.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(task.folder.path()), std::filesystem::directory_iterator()), 1)
      << "nothing left under a hidden name";
}

// An empty path throws before any message; the extension check ignores case, so BOX.KpX passes,
// while another extension, none at all, a name starting with @ and a trailing .bak each throw
// TaskError and report the path at level 2.
TEST_F(SplitTest, TheDesignNameMustBeGivenAndEndInTheNativeExtension) {
  record.designPath = "";
  try {
    cad.SplitDesign(record);
    FAIL() << "no exception";
  } catch (const CAD::EmptyDesignNameException& e) {
    EXPECT_EQ(e.QK_Message(), QK_TString("The Design Name is Empty"));
  }
  EXPECT_THAT(task.Messages(), ElementsAre());
  record.designPath = "/designs/BOX.KpX";
  EXPECT_EQ(cad.SplitDesign(record), 0);
  for (const char* design : {"/designs/box.MFG", "/designs/box", "@Cartons:box", "/designs/box.kpx.bak"}) {
    record.designPath = design;
    EXPECT_THROW(cad.SplitDesign(record), TaskError) << design;
    EXPECT_EQ(task.Messages().back(), std::string("message 2 shapejobs.error.invalidfiletype ") + design);
  }
}

// An unknown name and an empty name both throw TaskError after the design-name message, before any
// deletion or save, each with its own error message.
TEST_F(SplitTest, APrintItemThatIsNotThereOrNotNamedEndsTheSplit) {
  EXPECT_CALL(cad, DeletePrintItem(_)).Times(0);
  EXPECT_CALL(cad, SaveDesign(_)).Times(0);
  record.printItem = "Bottom";
  EXPECT_THROW(cad.SplitDesign(record), TaskError);
  record.printItem = "";
  EXPECT_THROW(cad.SplitDesign(record), TaskError);
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.designname /designs/box.kpx",
                                           "message 2 shapejobs.error.noprintitemmatch Bottom",
                                           "message 0 shapejobs.message.designname /designs/box.kpx",
                                           "message 2 shapejobs.error.noprintitemprovided"));
}

// The first delete answering 2 stops the split at once: item 1 is never deleted, the design is not
// closed, and the failure is reported along with the design path.
TEST_F(SplitTest, AFailedDeleteIsReportedWithTheDesignAndEndsTheSplit) {
  EXPECT_CALL(cad, DeletePrintItem(3)).WillOnce(Return(2));
  EXPECT_CALL(cad, DeletePrintItem(1)).Times(0);
  EXPECT_CALL(cad, CloseDesign()).Times(0);  // the design stays open after a failure
  EXPECT_THROW(cad.SplitDesign(record), TaskError);
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.designname /designs/box.kpx",
                                           "message 2 shapejobs.error.deleteprintitemfailed",
                                           "message 2 shapejobs.message.designpathnotfound /designs/box.kpx"));
}

// A script answering 1 costs only a level-1 message carrying the application's error text; the
// design is still saved and the result stays 0.
TEST_F(SplitTest, AFailingCommandScriptOnlyWarns) {
  record.commandScript = "EXE /s/split.cmd";
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE /s/split.cmd"))).WillOnce(Return(1));
  EXPECT_CALL(cad, GetErrorString()).WillOnce(Return(QK_TString("script failed")));
  EXPECT_CALL(cad, SaveDesign(_));
  EXPECT_EQ(cad.SplitDesign(record), 0);
  EXPECT_THAT(task.Messages(), testing::Contains("message 1 shapejobs.message.dravoerrorstring script failed"));
}

// Items 1 and 3 are both named LID and item 2 is Back; only item 2 is deleted, so no item whose
// name matches the wanted one is deleted.
TEST_F(SplitTest, TheLastPrintItemOfTheWantedNameIsKeptAndNoneOfThatNameIsDeleted) {
  ON_CALL(cad, GetPrintItemName(1, _)).WillByDefault([](std::int32_t, std::int32_t index) {
    return QK_TString(index == 2 ? "Back" : "LID");
  });
  ON_CALL(cad, GetPrintItemCount(2)).WillByDefault(Return(1));
  // CheckPrintItem must be called exactly once with 3, 3, 1 and answers 0.
  EXPECT_CALL(cad, CheckPrintItem(3, 3, 1)).WillOnce(Return(0));
  cad.SplitDesign(record);
  EXPECT_EQ(deleted, std::vector<std::int32_t>{2});
}

// The names and indexes of the items not named LID come back highest first; separately,
// CheckPrintItem(2, 3, k) runs for k from 3 down to 1, and an answer of 1 removes item k while 0
// calls SetLayer(0, 1).
TEST_F(SplitTest, MatchingListsTheOthersHighestFirstAndRemovesThePartsOfNoKeptItem) {
  ON_CALL(cad, GetPrintItemCount(2)).WillByDefault(Return(3));
  {
    InSequence order;
    EXPECT_CALL(cad, CheckPrintItem(2, 3, 3)).WillOnce(Return(1));
    EXPECT_CALL(cad, RemovePrintItem(3));
    EXPECT_CALL(cad, CheckPrintItem(2, 3, 2)).WillOnce(Return(0));
    EXPECT_CALL(cad, SetLayer(0, 1));
    EXPECT_CALL(cad, CheckPrintItem(2, 3, 1)).WillOnce(Return(1));
    EXPECT_CALL(cad, RemovePrintItem(1));
  }
  std::vector<QK_TString> names;
  std::vector<std::int32_t> indexes;
  // Fills names and indexes through its reference arguments, with the item count given as 3.
  cad.MatchSplitPrintItem(names, indexes, 3, "LID");
  EXPECT_EQ(names, (std::vector<QK_TString>{"Back", "Front"}));
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{3, 1}));
}

}  // namespace
