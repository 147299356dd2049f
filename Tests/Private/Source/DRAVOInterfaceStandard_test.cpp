// The run-standard operations on a mock CAD application: a design from a
// standard (industry, unit and parameter set, the standard's run, the
// produced design finished and saved) and from a style-catalogue entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "AfxDisp.h"
#include "ConnectedTask.h"
#include "DravoException.h"
#include "TempFolder.h"
#include "WrittenFile.h"

namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;

// Where the produced design is saved: a folder of the test process's own.
std::string OutputPath() {
  // A function-local static: the folder is made on the first call and kept for the rest of the
  // process, so every call returns the same path.
  static TempFolder folder;
  return folder.File("box.kpx");
}

// What stands at OutputPath().
std::string SavedText() {
  // If nothing stands at the path the stream fails and the text returned is empty.
  std::ifstream in(OutputPath());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The double saves as the CAD application does: the file is written.
void SavesWrite(MockDriver& cad, std::int16_t status = 0) {
  // The status is handed to WriteFileAt and so becomes the save's answer; passing 1 is how a test
  // turns the save into a warning.
  ON_CALL(cad, SaveDesign(_)).WillByDefault([status](const QK_TString& path) { return WriteFileAt(path, status); });
}

// A ticket that passes every check: "nonStyleCatalog" routes it to a standard rather than the
// style catalogue, since the selector is compared without regard to case, and vertical grain with
// mm picks the corrugated metric parameter set.
CAD::RunStandardTicketData Record(const char* standard = "/std/box.kpx") {
  CAD::RunStandardTicketData record;
  record.styleCatalog = "nonStyleCatalog";
  record.designName = standard;
  record.boardCode = "FBB";
  record.boardDescription = "board";
  record.units = "mm";
  record.grainDirection = "Vertical";
  record.printSide = "Outside";
  record.databaseKind = "Enterprise";
  record.outputPath = OutputPath();
  return record;
}

// Appends in call order, which is the order in which the variables are later handed on.
void AddVariable(CAD::RunStandardTicketData& record, const char* name, const char* value) {
  auto variable = std::make_shared<CAD::Variable>();
  variable->Name = name;
  variable->Value = value;
  record.variables.push_back(variable);
}

class StandardOperationTest : public TaskTest {
 protected:
  // The messages reported, without their arguments.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    // Each event starting with "message " is cut at the first space at or after position 10, just
    // past "message N ": "message 0 shapejobs.message.printside 2" gives "message 0
    // shapejobs.message.printside", and a line with no later space is kept whole.
    for (const std::string& event : sink.Starting("message ")) keys.push_back(event.substr(0, event.find(' ', 10)));
    return keys;
  }
  bool Has(const std::string& line) const {
    // Matches a whole event line, arguments included.
    return std::find(sink.events.begin(), sink.events.end(), line) != sink.events.end();
  }

  // Every test's default save writes a file, so SavedText has something to read.
  StandardOperationTest() { SavesWrite(cad); }

  // Uninteresting calls pass without warnings; the task is the driver's reporter.
  NiceMock<MockDriver> cad{&task};
};

// A conventional database, a post script and one variable: the whole sequence below must happen in
// exactly this order and the result is 0.
TEST_F(StandardOperationTest, AStandardRunsAndItsDesignIsFinishedSavedAndClosedInOrder) {
  CAD::RunStandardTicketData record = Record();
  record.commandScript = "EXE /scripts/post.cmd";
  record.databaseKind = "Conventional";
  record.dbInfo.designDescription = "";
  AddVariable(record, "L", "300");
  QK_TString produced;
  {
    InSequence order;
    // The unit code 1 comes from mm, and the parameter set from vertical grain with mm, as the
    // table in the next test confirms.
    EXPECT_CALL(cad, OpenStandard(QK_TString("/std/box.kpx"), 0, 1, QK_TString(),
                                  QK_TString("Corrugated - Metric - Single design parameters")));
    EXPECT_CALL(cad, RunStandard(record.variables)).WillOnce(Return(0));
    // Captures the path the standard's design is saved to, which OpenDesign must then receive.
    EXPECT_CALL(cad, SaveStandardDesign(_)).WillOnce([&](const QK_TString& path) { produced = path; });
    EXPECT_CALL(cad, OpenDesign(_)).WillOnce([&](const QK_TString& path) { EXPECT_EQ(path, produced); });
    EXPECT_CALL(cad, SetBoardCodeAndDescription(QK_TString("FBB"), QK_TString("board")));
    // Outside maps to print side 2; the style test shows inside mapping to 1.
    EXPECT_CALL(cad, SetPrintSide(2));
    EXPECT_CALL(cad, Rebuild()).WillOnce(Return(1));  // 1 is success too
    EXPECT_CALL(cad, RunCommand(QK_TString("EXE /scripts/post.cmd"))).WillOnce(Return(0));
    EXPECT_CALL(cad, InitCompany());  // the design record, conventional servers only
    EXPECT_CALL(cad, ReleaseCompany());
    EXPECT_CALL(cad, SetOption72(1));
    EXPECT_CALL(cad, SetOption36(0));
    EXPECT_CALL(cad, SaveDesign(IsBeside(OutputPath())));
    EXPECT_CALL(cad, CloseDesign());
  }
  // Qualifying the name calls DRAVOInterface's own GenerateDesignFromStandard without virtual
  // dispatch, so the real operation runs on top of the mocked calls.
  EXPECT_EQ(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 0);
  EXPECT_EQ(SavedText(), "written\n") << "saved beside its place and put there";
  EXPECT_THAT(produced.str(), testing::EndsWith(".kpx"));
  // Keys drop the arguments, so this checks only the order and level of each message; the print
  // side's argument is checked separately below.
  EXPECT_EQ(Keys(), (std::vector<std::string>{
                        "message 0 shapejobs.message.standarddesign", "message 0 shapejobs.message.boardcode",
                        "message 0 shapejobs.message.boarddescription", "message 0 shapejobs.message.parametersetname",
                        "message 0 shapejobs.message.runningstandarddesign",
                        "message 0 shapejobs.message.runstandardrunoutputpath",
                        "message 0 shapejobs.message.opendesign", "message 0 shapejobs.message.printside",
                        "message 0 shapejobs.message.rebuild", "message 0 shapejobs.message.runpostcommandscript",
                        "message 0 shapejobs.message.runstandardclosingdesign",
                        "message 0 shapejobs.message.runstandardclosedesign"}));
  EXPECT_TRUE(Has("message 0 shapejobs.message.printside 2"));
}

// Grain decides the set directly, ignoring case: vertical gives Corrugated, horizontal gives
// Folding Carton. An empty grain or "From Standard or Design" opens the standard and reads its
// industry code instead: 1 gives Corrugated, 2 Folding Carton, 3 nothing, which leaves " -
// Metric". MM gives Metric with unit code 1 and inch gives Inch with 0, in any case.
TEST_F(StandardOperationTest, TheParameterSetComesFromGrainOrTheStandardsOwnIndustry) {
  struct Case {
    const char* grain;
    const char* unit;
    std::int16_t industry;  // asked only without a grain
    const char* set;
    std::int16_t unitCode;
  };
  for (const Case& c : std::vector<Case>{{"vertical", "MM", 0, "Corrugated - Metric", 1},
                                         {"HORIZONTAL", "inch", 0, "Folding Carton - Inch", 0},
                                         {"", "Inch", 2, "Folding Carton - Inch", 0},
                                         {"From Standard or Design", "mm", 1, "Corrugated - Metric", 1},
                                         {"", "mm", 3, " - Metric", 1}}) {
    SCOPED_TRACE(std::string(c.grain) + "/" + c.unit);
    // A fresh mock for each case, so no expectation carries over to the next.
    NiceMock<MockDriver> driver(&task);
    SavesWrite(driver);
    // The "file:" prefix is dropped: OpenStandard and the industry lookup both get the bare path.
    CAD::RunStandardTicketData record = Record("file:/std/box.kpx");
    record.grainDirection = c.grain;
    record.units = c.unit;
    // A non-zero industry marks the cases in which the industry must be read.
    const bool asked = c.industry != 0;
    // A catch-all for the produced design's open; gmock tries newer expectations first, so the
    // exact OpenDesign below still claims the standard's open.
    EXPECT_CALL(driver, OpenDesign(_)).Times(testing::AnyNumber());
    if (asked) {
      EXPECT_CALL(driver, OpenDesign(QK_TString("/std/box.kpx")));  // asked, then closed again
      EXPECT_CALL(driver, GetIndustryCode()).WillOnce(Return(c.industry));
      // Once right after reading the industry and once for the produced design at the end.
      EXPECT_CALL(driver, CloseDesign()).Times(2);
    } else {
      EXPECT_CALL(driver, GetIndustryCode()).Times(0);
    }
    EXPECT_CALL(driver, OpenStandard(QK_TString("/std/box.kpx"), 0, c.unitCode, QK_TString(),
                                     QK_TString(c.set) + " - Single design parameters"));
    EXPECT_EQ(driver.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 0);
  }
}

// Each bad value throws a DravoException whose message names the allowed values and whose data is
// the rejected value, before any call on the strict mock and before any message.
TEST_F(StandardOperationTest, InvalidGrainUnitOrPrintSideFailBeforeAnyMessageOrCall) {
  auto expectFailure = [&](CAD::RunStandardTicketData record, const char* message, const char* data) {
    testing::StrictMock<MockDriver> strict(&task);
    try {
      strict.CAD::DRAVOInterface::GenerateDesignFromStandard(record);
      ADD_FAILURE() << "no exception";
    } catch (const CAD::DravoException& e) {
      EXPECT_EQ(e.QK_Message().str(), message);
      EXPECT_EQ(e.QK_Data().ToText().str(), data);
    }
    // Never cleared between the cases, so no case may have reported anything.
    EXPECT_TRUE(sink.events.empty());
  };
  CAD::RunStandardTicketData record = Record();
  record.grainDirection = "Diagonal";
  expectFailure(record, "GrainDirection must be Vertical, Horizontal or From Standard or Design", "Diagonal");
  record = Record();
  record.units = "cm";
  expectFailure(record, "Unit must be MM or Inch", "cm");
  record = Record();
  record.printSide = "Both";
  expectFailure(record, "Printside must be Inside or Outside", "Both");
  record = Record("");
  // An empty design name throws its own exception type.
  EXPECT_THROW(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), CAD::EmptyDesignNameException);
}

// A name starting with @ is opened from the database and saved to a local .kpx first; only then
// does the empty board code throw, and the design is left open.
TEST_F(StandardOperationTest, ADatabaseStandardIsSavedLocallyBeforeTheBoardCodeIsChecked) {
  CAD::RunStandardTicketData record = Record("@Cartons:2:rsc");
  record.boardCode = "";
  QK_TString saved;
  {
    InSequence order;
    EXPECT_CALL(cad, OpenDesign(QK_TString("@Cartons:2:rsc")));
    EXPECT_CALL(cad, SaveDesign(_)).WillOnce([&](const QK_TString& path) {
      saved = path;
      return CAD::Status::kDone;
    });
  }
  EXPECT_CALL(cad, CloseDesign()).Times(0);  // it stays open after the failure
  EXPECT_THROW(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), CAD::BoardCodeEmptyException);
  EXPECT_THAT(saved.str(), testing::EndsWith(".kpx"));
  EXPECT_TRUE(Has("message 0 shapejobs.message.opendesignfromwcr @Cartons:2:rsc"));
}

// With no output path nothing is saved: the standard's design goes to a file under the task's temp
// folder, which is then opened; the empty board description makes the board code be set on its
// own.
TEST_F(StandardOperationTest, WithoutAnOutputPathNothingIsSavedYetTheProducedFileIsOpened) {
  CAD::RunStandardTicketData record = Record();
  record.outputPath = "";
  record.boardDescription = "";
  EXPECT_CALL(cad, SaveStandardDesign(_)).Times(0);
  EXPECT_CALL(cad, SaveDesign(_)).Times(0);
  // The temp folder is taken as the parent of a newly named temp file.
  const std::string tempFolder = task.TempFile(".x").Parent().LocalName().str();
  EXPECT_CALL(cad, OpenDesign(_)).WillOnce([&](const QK_TString& path) {
    // rfind from position 0 tests only whether the path starts with the folder.
    EXPECT_EQ(path.str().rfind(tempFolder, 0), 0u) << path.str();
  });
  EXPECT_CALL(cad, SetBoardCode(QK_TString("FBB")));
  EXPECT_EQ(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 0);
}

// A rebuild answering 2, beyond the 0 and 1 that pass, throws DravoError with the application's
// error text, reports that text at level 2, and nothing is saved.
TEST_F(StandardOperationTest, ARebuildBeyondRemarksFailsWithTheControlsErrorText) {
  CAD::RunStandardTicketData record = Record();
  EXPECT_CALL(cad, Rebuild()).WillOnce(Return(2));
  EXPECT_CALL(cad, GetErrorString()).WillRepeatedly(Return(QK_TString("no outline")));
  EXPECT_CALL(cad, SaveDesign(_)).Times(0);
  try {
    cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record);
    ADD_FAILURE() << "no exception";
  } catch (const CAD::DravoError& e) {
    EXPECT_EQ(e.QK_Message().str(), "no outline");
  }
  EXPECT_TRUE(Has("message 2 shapejobs.message.dravoerrorstring no outline"));
}

// Each warning on its own, with every other step succeeding, makes the result 1: RunStandard
// answering 1, the script answering 3, the save answering 1, or an owner name on a conventional
// database.
TEST_F(StandardOperationTest, WarningsOfTheStepsMakeTheResultOne) {
  enum class Warn { kRun, kScript, kSave, kPeople };
  for (Warn warn : {Warn::kRun, Warn::kScript, Warn::kSave, Warn::kPeople}) {
    NiceMock<MockDriver> driver(&task);
    SavesWrite(driver);
    CAD::RunStandardTicketData record = Record();
    record.commandScript = "EXE /x";
    if (warn == Warn::kPeople) {
      record.databaseKind = "Conventional";
      record.dbInfo.ownerName = "Nobody";
    }
    ON_CALL(driver, RunStandard(_)).WillByDefault(Return(warn == Warn::kRun ? 1 : 0));
    ON_CALL(driver, RunCommand(_)).WillByDefault(Return(warn == Warn::kScript ? 3 : 0));
    // This later ON_CALL overrides the default set just above, because gmock uses the newest
    // matching default.
    SavesWrite(driver, warn == Warn::kSave ? 1 : 0);
    EXPECT_EQ(driver.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 1) << static_cast<int>(warn);
  }
}

// Only "NonStyleCatalog", matched without regard to case, opens a standard; "styleCatalog" and an
// empty selector both take the style path through SetStyleWorkspace.
TEST_F(StandardOperationTest, TheSelectorHandsEveryOtherTicketToTheStyleCatalogue) {
  for (const char* selector : {"NonStyleCatalog", "styleCatalog", ""}) {
    NiceMock<MockDriver> driver(&task);
    SavesWrite(driver);
    CAD::RunStandardTicketData record = Record();
    record.styleCatalog = selector;
    const bool style = std::string(selector) != "NonStyleCatalog";
    EXPECT_CALL(driver, SetStyleWorkspace(_)).Times(style ? 1 : 0);
    EXPECT_CALL(driver, OpenStandard(_, _, _, _, _)).Times(style ? 0 : 1);
    driver.CAD::DRAVOInterface::GenerateDesignFromStandard(record);
  }
}

// The style catalogue

TEST_F(StandardOperationTest, AStyleGetsItsCodesBoardAndVariablesInOrder) {
  // On the style path, horizontal grain sends 2 and MM sends 1 before the workspace is set; the
  // board comes next, then the variables, the run, print side 1 for inside, the save and the
  // close.
  CAD::RunStandardTicketData record = Record("RSC");
  record.styleCatalog = "styleCatalog";
  record.grainDirection = "horizontal";
  record.units = "MM";
  record.printSide = "inside";
  // A name ending in $ is set as a string; the others are numeric from their leading number, so
  // "30.5 mm" sends 30.5 and "wide" sends 0; the nameless one sends nothing, yet it still counts
  // among the four varname messages.
  AddVariable(record, "TITLE$", "12");
  AddVariable(record, "L", "30.5 mm");
  AddVariable(record, "W", "wide");
  AddVariable(record, "", "ignored");
  {
    InSequence order;
    EXPECT_CALL(cad, SetOption28(2));
    EXPECT_CALL(cad, SetOption29(1));
    EXPECT_CALL(cad, SetStyleWorkspace(QK_TString("RSC")));
    EXPECT_CALL(cad, SetBoardCodeAndDescription(QK_TString("FBB"), QK_TString("board")));
    EXPECT_CALL(cad, SetStringVariable(QK_TString("TITLE$"), QK_TString("12"))).WillOnce(Return(0));
    EXPECT_CALL(cad, SetNumericVariable(QK_TString("L"), 30.5)).WillOnce(Return(0));
    EXPECT_CALL(cad, SetNumericVariable(QK_TString("W"), 0.0)).WillOnce(Return(0));
    EXPECT_CALL(cad, RunStyleStandard(0)).WillOnce(Return(2));  // only 1 is a warning
    EXPECT_CALL(cad, SetPrintSide(1));
    EXPECT_CALL(cad, SaveDesign(IsBeside(OutputPath())));
    EXPECT_CALL(cad, CloseDesign());
  }
  EXPECT_EQ(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 0);
  EXPECT_EQ(SavedText(), "written\n") << "saved beside its place and put there";
  EXPECT_TRUE(Has("message 0 shapejobs.message.graindirection 2"));
  EXPECT_TRUE(Has("message 0 shapejobs.message.unit 1"));
  EXPECT_EQ(sink.Starting("message 0 shapejobs.message.varname").size(), 4u);
}

// An empty selector still takes the style path; with no grain code SetOption28 is skipped while
// the unit code 1 for mm still goes out.
TEST_F(StandardOperationTest, AStyleWithoutGrainSendsNoGrainCode) {
  CAD::RunStandardTicketData record = Record("RSC");
  record.styleCatalog = "";
  record.grainDirection = "From Standard or Design";
  EXPECT_CALL(cad, SetOption28(_)).Times(0);
  EXPECT_CALL(cad, SetOption29(2)).Times(0);
  EXPECT_CALL(cad, SetOption29(1));
  EXPECT_EQ(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 0);
  EXPECT_TRUE(Has("message 0 shapejobs.message.graindirection From Standard or Design"));
}

// Variables the style lacks, where the set answers 1, are warnings: the style still runs and the
// result is 1; a reporter receives one warning per variable naming it and its value, while a
// driver with no reporter sends none.
TEST_F(StandardOperationTest, StyleVariablesTheDesignLacksAreWarningsWithOrWithoutATask) {
  // Both casts give the initializer list a single element type.
  for (TW_TTask* reporter : {static_cast<TW_TTask*>(&task), static_cast<TW_TTask*>(nullptr)}) {
    // Cleared so each pass counts only its own messages.
    sink.events.clear();
    NiceMock<MockDriver> driver(reporter);
    CAD::RunStandardTicketData record = Record("RSC");
    record.styleCatalog = "styleCatalog";
    record.outputPath = "";
    AddVariable(record, "A", "1");
    AddVariable(record, "B$", "x");
    ON_CALL(driver, SetNumericVariable(_, _)).WillByDefault(Return(1));
    ON_CALL(driver, SetStringVariable(_, _)).WillByDefault(Return(1));
    EXPECT_CALL(driver, RunStyleStandard(0));  // the run goes on
    EXPECT_EQ(driver.CAD::DRAVOInterface::GenerateDesignFromStandard(record), 1);
    const std::vector<std::string> warnings = {"message 1 shapejobs.message.variablenotexist A,1",
                                               "message 1 shapejobs.message.variablenotexist B$,x"};
    EXPECT_EQ(sink.Starting("message 1 shapejobs.message.variablenotexist"),
              reporter == nullptr ? std::vector<std::string>{} : warnings);
  }
}

// A dispatch exception raised by the workspace call becomes a DravoRuntimeException "RunStandard
// failed" whose data is "source - description".
TEST_F(StandardOperationTest, AutomationFailuresOfAStyleBecomeTheRunFailure) {
  CAD::RunStandardTicketData record = Record("RSC");
  record.styleCatalog = "styleCatalog";
  EXPECT_CALL(cad, SetStyleWorkspace(_)).WillOnce([](const QK_TString&) {
    AfxThrowOleDispatchException(1, L"no style", L"Std");
  });
  try {
    cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record);
    ADD_FAILURE() << "no exception";
  } catch (const CAD::DravoRuntimeException& e) {
    EXPECT_EQ(e.QK_Message().str(), "RunStandard failed");
    EXPECT_EQ(e.QK_Data().ToText().str(), "Std - no style");
  }
}

// The style checks run in this order: the unit first, even with an empty name, then the name, then
// the board code, which is checked only after the workspace has been set.
TEST_F(StandardOperationTest, StyleChecksKeepTheirOrderAndTexts) {
  CAD::RunStandardTicketData record = Record("");
  record.styleCatalog = "styleCatalog";
  record.units = "furlong";
  EXPECT_THROW(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), CAD::InvalidUnitException);
  record.units = "mm";
  EXPECT_THROW(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), CAD::EmptyDesignNameException);
  record.designName = "RSC";
  record.boardCode = "";
  EXPECT_CALL(cad, SetStyleWorkspace(QK_TString("RSC")));
  EXPECT_THROW(cad.CAD::DRAVOInterface::GenerateDesignFromStandard(record), CAD::BoardCodeEmptyException);
}

}  // namespace
