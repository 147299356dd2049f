// The shop-card operation on a mock CAD application: the design opened (or
// its replacement), the hooks, the outputs and their document, the save of
// the rebuilt design, and a native design output per print item after it
// is closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "AfxDisp.h"
#include "DravoException.h"
#include "OperationDriver.h"
#include "ShopCardTestRecords.h"
#include "WrittenFile.h"
#include "XUtilityXml.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::Return;

using Names = std::vector<QK_TString>;

// The "Output" rows of a document of outputs, each as
// "Name|Copies|OutputPathName|Result".
std::vector<std::string> Rows(const std::string& file) {
  // Missing attributes read as empty strings under the DOM rules, so a row shows "||" where the
  // output gave no value.
  const CAD::XmlDocument document = CAD::DRAVOInterface::ParseXMLFile(QK_TURL::FromLocalPath(QK_TString(file)));
  xercesc::DOMElement* root = document->getDocumentElement();
  // The outputs document has ShopCardMultipleOutputs as its root, with one child element per
  // output.
  EXPECT_EQ(CAD::FromXerces(root->getTagName()), QK_TString("ShopCardMultipleOutputs"));
  std::vector<std::string> rows;
  for (xercesc::DOMNode* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
    auto* row = static_cast<xercesc::DOMElement*>(node);
    std::string text = CAD::FromXerces(row->getTagName()).str();
    for (const char* attribute : {"Name", "Copies", "OutputPathName", "Result"}) {
      text += "|" + CAD::FromXerces(row->getAttribute(CAD::ToXmlText(attribute).c_str())).str();
    }
    rows.push_back(text);
  }
  return rows;
}

// The mock CAD application logs each open, close, script run, output and layer switch in calls,
// and its design holds the two print items Front and Back. An output call writes "output" at its
// path unless the path is empty, so a file appears wherever the run asked for one.
class ShopCardTest : public OperationTest {
 protected:
  ShopCardTest() {
    ON_CALL(cad, OpenDesign(_)).WillByDefault([this](const QK_TString& design) {
      calls.push_back("open " + design.str());
    });
    ON_CALL(cad, CloseDesign()).WillByDefault([this] { calls.push_back("close"); });
    ON_CALL(cad, RunCommand(_)).WillByDefault([this](const QK_TString& script) {
      calls.push_back("run " + script.str());
      return std::int16_t{0};
    });
    ON_CALL(cad, InvokeMethod16(_, _, _))
        .WillByDefault([this](const QK_TString& name, std::int16_t, const QK_TString& path) {
          calls.push_back("output " + name.str() + " " + path.str());
          if (!path.Empty()) std::ofstream(path.str()) << "output";  // the file an output writes
          return std::int16_t{0};
        });
    ON_CALL(cad, SetLayer(_, _)).WillByDefault([this](std::int32_t index, std::int16_t on) {
      calls.push_back("layer " + std::to_string(index) + " " + std::to_string(on));
      return std::int16_t{0};
    });
    ON_CALL(cad, GetPrintItemCount(1)).WillByDefault(Return(2));
    ON_CALL(cad, GetPrintItemName(1, _)).WillByDefault([](std::int32_t, std::int32_t index) {
      return QK_TString(index == 1 ? "Front" : "Back");
    });
    // The open calls show designPath and designName joined with a backslash. layerClasses "ALL"
    // makes each whole-design output first switch all layers on with (0,1).
    record.designPath = "/designs";
    record.designName = "box.kpx";
    record.layerClasses = "ALL";
    // card.xml in the test's folder is the default task location, and it is where the document
    // listing several outputs is written.
    record.outputLocation = QK_TURL::FromLocalPath(QK_TString(Location()));
  }

  std::string Location() const { return task.folder.File("card.xml"); }
  // The files of the test's folder, hidden ones included, in order.
  std::vector<std::string> Files() const { return FolderNames(task.folder.path()); }
  // True when any reported message contains key as a substring.
  bool Has(const std::string& key) const {
    for (const std::string& message : task.Messages()) {
      if (message.find(key) != std::string::npos) return true;
    }
    return false;
  }

  CAD::ShopCardTicketData record;
  std::vector<std::string> calls;  // the design's life as the CAD application saw it
};

// The single output with three copies runs between PRE_OUTPUT and POST_OUTPUT. Every copy is
// written at one hidden name beside card.pdf, and the result is moved into place once. The
// POST_OPEN hook answering 1 only adds an error-string message: the card still returns 0.
TEST_F(ShopCardTest, OneOutputRunsBetweenTheHooksOncePerCopyAtTheTaskLocation) {
  record.outputLocation = QK_TURL::FromLocalPath(QK_TString(task.folder.File("card.pdf")));
  record.outputs = {ShopCardOutput("Sheet", "", 3)};
  AddCommandScript(record, "POST_OPEN", "EXE open.cmd");
  AddCommandScript(record, "PRE_OUTPUT", "EXE pre.cmd");
  ON_CALL(cad, GetErrorString()).WillByDefault(Return(QK_TString("script not found")));
  AddCommandScript(record, "POST_OUTPUT", "EXE post.cmd");
  const std::string pdf = task.folder.File("card.pdf");
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE open.cmd"))).WillOnce([this](const QK_TString&) {
    calls.push_back("run EXE open.cmd");
    return std::int16_t{1};  // a failed hook is reported, the card goes on
  });
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE pre.cmd")));
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE post.cmd")));
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  // Each copy written under the hidden name beside the file, put in its place once.
  EXPECT_THAT(calls, ElementsAre("open /designs\\box.kpx", "run EXE open.cmd", "layer 0 1", "run EXE pre.cmd",
                                 CallBeside("output Sheet ", pdf, ""), CallBeside("output Sheet ", pdf, ""),
                                 CallBeside("output Sheet ", pdf, ""), "run EXE post.cmd", "close"));
  // Three equal output calls show that all three copies were written at the same hidden path.
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[4], calls[5]);
  EXPECT_EQ(calls[5], calls[6]);
  EXPECT_TRUE(std::filesystem::is_regular_file(pdf));
  // Only card.pdf remains, so no hidden file is left behind after the move.
  EXPECT_EQ(Files(), std::vector<std::string>{"card.pdf"});
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.shopcarddesign /designs\\box.kpx",
                                           "message 0 shapejobs.message.shopcarddopostopendesign EXE open.cmd",
                                           "message 2 shapejobs.message.dravoerrorstring script not found",
                                           "message 0 shapejobs.message.shopcarddovariables",
                                           "message 0 shapejobs.message.shopcarddolayers ALL",
                                           "message 0 shapejobs.message.shopcardrunpreoutput EXE pre.cmd",
                                           "message 0 shapejobs.message.shopcardrunoutput Sheet",
                                           "message 0 shapejobs.message.shopcardrunpostoutput EXE post.cmd",
                                           "message 0 shapejobs.message.shopcardclosingdesign",
                                           "message 0 shapejobs.message.shopcardclosedesign"));
  // A single output gets no outputs document beside its file.
  EXPECT_FALSE(std::filesystem::exists(pdf + ".xml"));
}

// Opening box.kpx throws, so designNotFoundPath is opened instead. That replacement is not a
// native design, so the print-item list "front" does not start the print-item phase. The output is
// made once from the open design at the task location.
TEST_F(ShopCardTest, ADesignThatCannotBeOpenedIsReplacedAndTheReplacementDecidesThePrintItemPhase) {
  record.designNotFoundPath = "/designs/fallback.MFG";
  record.outputs = {ShopCardOutput("Sheet", "", 1, "front")};
  // gMock tries later expectations first, so this one only takes the fallback open, and the
  // box.kpx expectation below takes the first one.
  EXPECT_CALL(cad, OpenDesign(_)).Times(testing::AnyNumber());
  EXPECT_CALL(cad, OpenDesign(QK_TString("/designs\\box.kpx"))).WillOnce([](const QK_TString&) {
    QK_THROW(CAD::DravoError(QK_TString("OpenDesign failed")));
  });
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  EXPECT_TRUE(Has("message 0 shapejobs.message.shopcarddesignnotfoundpath /designs/fallback.MFG"));
  // Not a native design: output whole while it is open, although the output names a print item.
  EXPECT_THAT(calls, ElementsAre("open /designs/fallback.MFG", "layer 0 1", CallBeside("output Sheet ", Location(), ""),
                                 "close"));
  EXPECT_EQ(Files(), std::vector<std::string>{"card.xml"});
}

// An empty designPath throws EmptyDesignNameException before any design is opened.
TEST_F(ShopCardTest, ARecordWithoutAnyDesignIsAnEmptyDesignName) {
  record.designPath = "";
  EXPECT_CALL(cad, OpenDesign(_)).Times(0);
  try {
    cad.GenerateShopCard(record);
    FAIL() << "no exception";
  } catch (const CAD::EmptyDesignNameException& e) {
    EXPECT_EQ(e.QK_Message(), QK_TString("The Design Name is empty"));
  }
}

// The unnamed first output makes no CAD call but still gets a row, with its copy count 2. Sheet is
// written beside sheet.pdf under a hidden name. Plan has no path, so it is called with an empty
// path and writes nothing, yet its row reads Success. A row shows the path when the output gave
// one, and otherwise the copy count.
TEST_F(ShopCardTest, SeveralOutputsAreEachOutputAndAllListedAlsoOneWithoutName) {
  const std::string sheet = task.folder.File("sheet.pdf");
  record.outputs = {ShopCardOutput("", "", 2), ShopCardOutput("Sheet", sheet, 1), ShopCardOutput("Plan", "", 1)};
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  EXPECT_THAT(calls, ElementsAre("open /designs\\box.kpx", "layer 0 1", CallBeside("output Sheet ", sheet, ""),
                                 "output Plan ", "close"));
  EXPECT_THAT(Rows(Location()),
              ElementsAre("Output||2||Success", "Output|Sheet||" + sheet + "|Success", "Output|Plan|1||Success"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"card.xml", "sheet.pdf"}));
}

// An output answered done that made no file failed, whatever stood at its
// place: the only output fails the card, the design closed; one listed
// with others has the row "Failure", and the card is a warning.
TEST_F(ShopCardTest, AnOutputAnsweredDoneThatMadeNoFileFails) {
  // Only Sheet's output is overridden: it answers 0 and writes nothing.
  ON_CALL(cad, InvokeMethod16(QK_TString("Sheet"), _, _))
      .WillByDefault([this](const QK_TString& name, std::int16_t, const QK_TString& path) {
        calls.push_back("output " + name.str() + " " + path.str());
        return std::int16_t{0};  // done, and nothing written
      });
  // A file already at card.pdf must not count as the result. It keeps its text, and the card
  // throws DravoError after closing the design.
  const std::string pdf = task.folder.Write("card.pdf", "from before");
  record.outputLocation = QK_TURL::FromLocalPath(QK_TString(pdf));
  record.outputs = {ShopCardOutput("Sheet")};
  EXPECT_THROW(cad.GenerateShopCard(record), CAD::DravoError);
  EXPECT_THAT(task.Messages(),
              testing::Contains("message 2 shapejobs.message.shopcardrunoutputfail The output made no file at " + pdf));
  EXPECT_THAT(calls, ElementsAre("open /designs\\box.kpx", "layer 0 1", CallBeside("output Sheet ", pdf, ""), "close"));
  EXPECT_EQ(FileText(pdf), "from before");
  EXPECT_EQ(Files(), std::vector<std::string>{"card.pdf"});

  // Second half: with two listed outputs, the missing file only marks Sheet's row Failure. Plan
  // succeeds, and GenerateShopCard returns 1 instead of throwing.
  calls.clear();
  task.sink.events.clear();
  const std::string sheet = task.folder.File("sheet.pdf");
  const std::string plan = task.folder.File("plan.pdf");
  record.outputLocation = QK_TURL::FromLocalPath(QK_TString(Location()));
  record.outputs = {ShopCardOutput("Sheet", sheet), ShopCardOutput("Plan", plan)};
  EXPECT_EQ(cad.GenerateShopCard(record), 1);
  EXPECT_THAT(
      task.Messages(),
      testing::Contains("message 2 shapejobs.message.shopcardrunoutputfail The output made no file at " + sheet));
  EXPECT_THAT(Rows(Location()), ElementsAre("Output|Sheet|1||Failure", "Output|Plan||" + plan + "|Success"));
  // card.pdf is the file left from the first half, and no sheet.pdf was made.
  EXPECT_EQ(Files(), (std::vector<std::string>{"card.pdf", "card.xml", "plan.pdf"}));
}

// Even with no outputs the document is written, with an empty root. Its name takes ".xml" in place
// of the location's ".kpx", so card.kpx becomes card.xml.
TEST_F(ShopCardTest, NoOutputsWriteADocumentWithoutRowsNamedAsXml) {
  record.outputLocation = QK_TURL::FromLocalPath(QK_TString(task.folder.File("card.kpx")));
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  EXPECT_THAT(calls, ElementsAre("open /designs\\box.kpx", "layer 0 1", "close"));
  EXPECT_THAT(Rows(task.folder.File("card.xml")), ElementsAre()) << "the document's extension replaces a design's";
}

// An OLE dispatch exception raised inside the automation call becomes a DravoRuntimeException. Its
// message is "RunShopCard failed", and its data holds the dispatch description.
TEST_F(ShopCardTest, AnAutomationFailureBecomesADravoRuntimeException) {
  EXPECT_CALL(cad, OpenDesign(_)).WillOnce([](const QK_TString&) {
    AfxThrowOleDispatchException(0, L"control gone", L"FolvaneCAD");
  });
  try {
    cad.GenerateShopCard(record);
    FAIL() << "no exception";
  } catch (const CAD::DravoRuntimeException& e) {
    EXPECT_EQ(e.QK_Message(), QK_TString("RunShopCard failed"));
    EXPECT_THAT(e.QK_Data().ToText().str(), testing::HasSubstr("control gone"));
  }
}

// The save of the rebuilt design, with the ticket's Save element.
class RebuildSaveTest : public ShopCardTest {
 protected:
  // Every test here rebuilds with status 0 by default, has a Save element, and makes one Sheet
  // output.
  RebuildSaveTest() {
    record.rebuildDesign = 1;
    record.hasSave = true;
    record.outputs = {ShopCardOutput("Sheet")};
    ON_CALL(cad, Rebuild()).WillByDefault(Return(0));
  }
  // Sets the Save element's folder and name, then runs the whole card and returns its status.
  int Run(const char* path, const char* name) {
    record.savePath = path;
    record.saveName = name;
    return cad.GenerateShopCard(record);
  }
};

// A "//host/share/..." path that maps to the test's folder gets the name saved.kpx. SaveDesign
// writes at a hidden name beside that local file, and SetOption36(0) and the close follow in that
// order.
TEST_F(RebuildSaveTest, ANetworkTargetIsSavedAsANativeDesignBeforeTheClose) {
  // The test's folder as a network path: its first two levels are host and share.
  const std::string local = task.folder.File("saved.kpx");
  const std::string network = "/" + task.folder.path();
  {
    InSequence order;
    EXPECT_CALL(cad, SaveDesign(IsBeside(local))).WillOnce([](const QK_TString& path) { return WriteFileAt(path); });
    EXPECT_CALL(cad, SetOption36(0));
    EXPECT_CALL(cad, CloseDesign());
  }
  EXPECT_EQ(Run(network.c_str(), "saved"), 0);
  EXPECT_THAT(task.Messages(), testing::Contains(testing::AllOf(
                                   testing::StartsWith("message 0 shapejobs.message.shopcardsaverebuildurl "),
                                   testing::EndsWith(local))));
  EXPECT_EQ(FileText(local), "written\n") << "saved beside its place and put there";
}

// None of these four runs saves, and each still closes the design. An empty name, an empty path
// and the non-network "C:\saved" each report a severity-1 message and make the card return 1. A
// rebuild status of 3 skips the save while the card returns 0. The invalid-path message joins path
// and name with "/".
TEST_F(RebuildSaveTest, AMissingNameOrPathATargetOutOfReachOrAFailedRebuildSavesNothing) {
  EXPECT_CALL(cad, SaveDesign(_)).Times(0);
  EXPECT_CALL(cad, CloseDesign()).Times(4);
  EXPECT_EQ(Run("//server/share", ""), 1);
  EXPECT_EQ(Run("", "saved"), 1);
  EXPECT_EQ(Run("C:\\saved", "box.kpx"), 1);
  EXPECT_CALL(cad, Rebuild()).WillOnce(Return(3));
  EXPECT_EQ(Run("//server/share", "saved"), 0);
  EXPECT_TRUE(Has("message 1 shapejobs.message.dravorebuildnameempty"));
  EXPECT_TRUE(Has("message 1 shapejobs.message.dravorebuildpathempty"));
  EXPECT_TRUE(Has("message 1 shapejobs.error.invalidrebuildpath C:\\saved/box.kpx"));
}

// A native design whose outputs name print items.
class PrintItemPhaseTest : public ShopCardTest {};

// With print-item lists on a native design, the design is opened and closed once, and then
// PRE_OUTPUT runs with it closed. After that the design is opened again for each count and each
// print item, so every item's output runs in an open of its own. Plan, which has no list, is
// output whole with the layers switched in its own open. POST_OUTPUT runs after the last close.
TEST_F(PrintItemPhaseTest, TheHooksRunWithTheDesignClosedAroundTheOutputsOfEachPrintItem) {
  const std::string sheet = task.folder.File("sheet.pdf");
  const std::string plan = task.folder.File("plan.pdf");
  record.outputs = {ShopCardOutput("Sheet", sheet, 1, "front, BACK"), ShopCardOutput("Plan", plan)};
  AddCommandScript(record, "PRE_OUTPUT", "EXE pre.cmd");
  AddCommandScript(record, "POST_OUTPUT", "EXE post.cmd");
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  const std::string sheetFront = task.folder.File("sheet_Front.pdf");
  const std::string sheetBack = task.folder.File("sheet_Back.pdf");
  EXPECT_THAT(
      calls,
      ElementsAre("open /designs\\box.kpx", "close", "run EXE pre.cmd", "open /designs\\box.kpx", "close",  // the count
                  "open /designs\\box.kpx", "close",                                               // Sheet: count
                  "open /designs\\box.kpx", CallBeside("output Sheet ", sheetFront, ""), "close",  // FRONT
                  "open /designs\\box.kpx", "close", "open /designs\\box.kpx", "close", "open /designs\\box.kpx",
                  CallBeside("output Sheet ", sheetBack, ""), "close",  // BACK
                  "open /designs\\box.kpx", "layer 0 1", CallBeside("output Plan ", plan, ""), "close",
                  "run EXE post.cmd"));
  // Each selected print item gets its own row, carrying Sheet's name and that item's file,
  // name_Item.pdf.
  EXPECT_THAT(Rows(Location()),
              ElementsAre("Output|Sheet||" + sheetFront + "|Success", "Output|Sheet||" + sheetBack + "|Success",
                          "Output|Plan||" + plan + "|Success"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"card.xml", "plan.pdf", "sheet_Back.pdf", "sheet_Front.pdf"}));
}

// One output listing one print item writes card.pdf at the task location directly rather than
// card_Back.pdf, and no outputs document is written.
TEST_F(PrintItemPhaseTest, TheOnlyOutputOfOnePrintItemGoesToTheTaskLocationWithoutDocument) {
  record.outputLocation = QK_TURL::FromLocalPath(QK_TString(task.folder.File("card.pdf")));
  record.outputs = {ShopCardOutput("Sheet", "", 1, "back")};
  EXPECT_EQ(cad.GenerateShopCard(record), 0);
  EXPECT_THAT(calls, testing::Contains(CallBeside("output Sheet ", task.folder.File("card.pdf"), "")));
  EXPECT_EQ(Files(), std::vector<std::string>{"card.pdf"}) << "in its place; no document";
}

}  // namespace
