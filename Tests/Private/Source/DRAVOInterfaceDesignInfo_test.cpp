// The design-information operations over a CAD application that answers
// as a test says: the calls made, the messages, the document written and
// the files registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DRAVOInterfaceDesignInfoFixture.h"
#include "DravoException.h"
#include "ShopCardTicketBuilder.h"
#include "TaskError.h"
#include "XUtilityText.h"

namespace {

using CAD::DRAVOInterface;
using CAD::JoinVariableFields;
using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Invoke;
using ::testing::Not;
using ::testing::Return;

// The kind number the fixture answers with the test's print items; GetPrintItemName gives "Base"
// for any other kind, which is why each item in the documents has the single layer named Base.
constexpr std::int32_t kPrintItems = 1;

// A driver's plot of the menu "Style": written where the operation's
// target says and listed.
int PlotStyle(const CAD::PlotTargets& targetOf, CAD::PlotList& plots, std::int16_t, std::int16_t) {
  // Asks the operation for the place of the menu "Style", lists that place, and only then marks it
  // written; MenusPrintItemsAndDocumentPlots expects a file written this way to be registered as a
  // Thumbnail output.
  CAD::Reservation image = targetOf("Style");
  plots.emplace_back("Style", image.Location().ToString());
  image.Written();
  return 0;
}

// Builds a ticket-level custom variable of type "Numeric"; the tests use it as the variable list
// of the record, and the export passes its expression to EvaluateNumericExpression.
std::shared_ptr<CAD::CustomVariable> Numeric(const char* name, const char* expression) {
  auto variable = std::make_shared<CAD::CustomVariable>();
  variable->name = name;
  variable->type = "Numeric";
  variable->expression = expression;
  return variable;
}

// A design with the print items `items`, whose document XML (with its own
// declaration, as the CAD application writes it) names the design opened
// last.
class ExportTest : public DesignInfoTest {
 protected:
  // The design lives in the test's temporary folder, so every file the export writes or reads can
  // be checked there.
  ExportTest() {
    record.designPath = folder.path();
    record.designName = "tuck-end.kpx";
    // Remembering the opened design lets the document XML below carry the name of whatever design
    // the export opened last; the list tests rely on this to tell the a.kpx and b.kpx documents
    // apart.
    ON_CALL(cad, OpenDesign(_)).WillByDefault(Invoke([this](const QK_TString& design) { opened = design; }));
    ON_CALL(cad, GetDocROMDXml(_)).WillByDefault(Invoke([this](QK_TString& xml) {
      // The name is the file-name part of the opened path, e.g. opening "<folder>\tuck-end.kpx"
      // gives name="tuck-end.kpx"; the board element gives the tests a fixed child to match after
      // the root.
      xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DESIGN name=\"" +
            DRAVOInterface::FileNameOfPath(opened).str() + "\"><Board code=\"FBB\"/></DESIGN>";
    }));
    ON_CALL(cad, GetPrintItemCount(kPrintItems)).WillByDefault(Invoke([this](std::int32_t) {
      return static_cast<std::int32_t>(items.size());
    }));
    ON_CALL(cad, GetPrintItemName(_, _)).WillByDefault(Invoke([this](std::int32_t kind, std::int32_t index) {
      // Print item indexes start at 1: index 1 answers items[0]; at() throws if the export asks
      // past the list.
      return kind == kPrintItems ? QK_TString(items.at(index - 1)) : QK_TString("Base");
    }));
    ON_CALL(cad, GetUnit()).WillByDefault(Return(CAD::UnitCode::kMillimetres));
    ON_CALL(cad, EvaluateStringExpression(_)).WillByDefault(Invoke([](const QK_TString& expression) {
      // "#GRAIN$" answers "Corrugated", which appears in the OpenStandard titles and as
      // GRAIN_DIRECTION; any other expression comes back as "text of <expression>", so a test can
      // see which expression supplied a value.
      return expression == "#GRAIN$" ? QK_TString("Corrugated") : QK_TString("text of ") + expression;
    }));
  }

  // Folder and name joined with a backslash, the form the export passes to OpenStandard.
  QK_TString Reference(const char* name) const { return QK_TString(folder.path()) + "\\" + name; }
  std::string OutputFile(const char* name) const { return folder.File(name); }
  // The single-design operation; ExportList below runs the same record over the `designs` list.
  int Export() { return cad.GenerateDesignInfo(record, text, output); }
  int ExportList() { return cad.GenerateDesignInfoWithVariables(record, designs, text, output); }

  // The keys of the messages, with their severity, in order.
  std::vector<std::string> MessageKeys() const {
    std::vector<std::string> keys;
    for (const std::string& line : task.Messages()) {
      // Message lines look like "message <severity> <key> <arguments>", and sizeof("message") is
      // 8, the index just past "message ". For "message 0 shapejobs.message.x arg" the first find
      // gives 9, the second gives the space before "arg", and the key is "0 shapejobs.message.x".
      // With no arguments the second find is npos and substr takes the rest.
      const std::size_t key = line.find(' ', sizeof("message"));
      keys.push_back(line.substr(sizeof("message"), line.find(' ', key + 1) - sizeof("message")));
    }
    return keys;
  }
  std::vector<std::string> Outputs() const { return task.sink.Starting("output "); }

  // The ticket data the operation reads; each test sets only the switches it checks.
  CAD::ShopCardTicketData record;
  CAD::StringMapList designs;
  // Receives the document XML the operation hands back to its caller.
  QK_TString text;
  // The results document card.xml in the temporary folder; image names such as card.JPG and
  // card_Front.JPG are derived from it.
  QK_TURL output = QK_TURL::FromLocalPath(QK_TString(folder.File("card.xml")));
  QK_TString opened;
  std::vector<std::string> items;
};

TEST_F(ExportTest, OnlyTheImagesThatWereWrittenAreRegistered) {
  items = {"Front", "Back"};
  record.exportThumbnail = true;
  // Any image export not named below, here the print item Front, takes the mock's default answer;
  // the two named ones return 4, which the export treats as a failed image.
  EXPECT_CALL(cad, ExportImage(_, _, _, _, _, _, _, _, _)).Times(AnyNumber());
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("card.JPG")), _, _, _, _, _, _, _)).WillOnce(Return(4));
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("card_Back.JPG")), _, _, _, _, _, _, _)).WillOnce(Return(4));
  ON_CALL(cad, GetErrorString()).WillByDefault(Return(QK_TString("no room")));

  // The failed images and the blank width and quality values make the result 1, so card.xml is
  // registered as Warning, and only the image that succeeded is registered.
  EXPECT_EQ(Export(), 1);
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"output Warning " + OutputFile("card.xml"),
                                                 "output Thumbnail " + OutputFile("card_Front.JPG")}));
  EXPECT_THAT(task.Messages(),
              Contains("message 1 shapejobs.message.exportthumbnailfailed no room " + OutputFile("card.JPG")));
  EXPECT_THAT(task.Messages(), Contains("message 1 shapejobs.warning.blankwidthvalue "));
  EXPECT_THAT(task.Messages(), Contains("message 1 shapejobs.warning.blankqualityvalue "));
  // A failed thumbnail still leaves its element in the document, with an empty Path.
  EXPECT_THAT(XmlFileText(OutputFile("card.xml")), HasSubstr("<Thumbnail><Path/></Thumbnail>"));
  EXPECT_TRUE(std::filesystem::exists(OutputFile("card_Front.JPG")));
  // Failed images leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(OutputFile("card.JPG")));
  EXPECT_FALSE(std::filesystem::exists(OutputFile("card_Back.JPG")));
}

TEST_F(ExportTest, ADesignNeedsAName) {
  record.designName = QK_TString();
  // An empty name fails before any design is opened, and no document is written.
  EXPECT_CALL(cad, OpenDesign(_)).Times(0);
  try {
    Export();
    FAIL() << "no failure";
  } catch (const CAD::EmptyDesignNameException& e) {
    EXPECT_EQ(e.QK_Message(), QK_TString("The Design Name is empty"));
  }
  EXPECT_FALSE(std::filesystem::exists(OutputFile("card.xml")));
}

TEST_F(ExportTest, AFailingScriptIsAWarning) {
  record.commandScript = "EXE /scripts/prepare.cmd";
  // A script answering 3 is reported with the error string as severity 1 and the export continues
  // to the end.
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE /scripts/prepare.cmd"))).WillOnce(Return(3));
  ON_CALL(cad, GetErrorString()).WillByDefault(Return(QK_TString("script missing")));
  EXPECT_EQ(Export(), 1);
  EXPECT_THAT(task.Messages(), Contains("message 1 shapejobs.message.dravoerrorstring script missing"));
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"output Warning " + OutputFile("card.xml")}));
  EXPECT_THAT(text.str(), HasSubstr("<DESIGN name=\"tuck-end.kpx\">")) << "the caller gets the document XML";
}

// Runs with no thumbnail but with both menus and plots, so the only image outputs are the plots.
TEST_F(ExportTest, MenusPrintItemsAndDocumentPlots) {
  items = {"Front"};
  record.exportMenuVariables = true;
  record.exportDocPlots = true;
  record.thumbnailWidth = "640";
  record.thumbnailHeight = "480";
  ON_CALL(cad, GetUnit()).WillByDefault(Return(CAD::UnitCode::kInches));
  ::testing::InSequence order;
  EXPECT_CALL(cad, OpenStandard(Reference("tuck-end.kpx"), 0, CAD::UnitCode::kInches, QK_TString(),
                                QK_TString("Corrugated - inches - Single design parameters")));
  // The thumbnail width and height strings "640" and "480" reach the plot call as numbers.
  EXPECT_CALL(cad, GenerateDocPlots(_, _, 640, 480)).WillOnce(Invoke(PlotStyle));
  EXPECT_CALL(cad, OpenStandard(Reference("tuck-end.kpx"), 0, 0, QK_TString(),
                                QK_TString("Corrugated - Inch - Single design parameters")));
  // The menu document is written to the path the export gives; its type 2 appears as "Variable" in
  // the result and CODE$ becomes the element CODE__TXT.
  EXPECT_CALL(cad, GetMenuXml(_, 2, 0, 0, 0))
      .WillOnce(Invoke([](const QK_TString& path, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
        std::ofstream(path.str()) << "<Menus><Menu name=\"Text\" type=\"2\"><Variables><Variable name=\"CODE$\"/>"
                                     "</Variables></Menu></Menus>";
        return CAD::Status::kDone;
      }));
  EXPECT_CALL(cad, GetVariableValue(QK_TString("CODE$"))).WillOnce(Return(QK_TString("A1")));
  EXPECT_CALL(cad, CloseDesign());

  EXPECT_EQ(Export(), 0);
  EXPECT_THAT(MessageKeys(), Contains("0 shapejobs.message.exportingprintitems"));
  EXPECT_THAT(task.Messages(), Contains("message 0 shapejobs.message.openstandard " + Reference("tuck-end.kpx").str()));
  EXPECT_THAT(MessageKeys(), Contains("0 shapejobs.message.creatingdocplots"));
  EXPECT_THAT(MessageKeys(), Not(Contains("0 shapejobs.message.creatingthumbnail")));
  // The Extra element follows the design's own children, in the order Menus, PrintItems, Docplots;
  // the plot file is named after the design, tuck-end_Style.JPG, not after card.xml.
  EXPECT_EQ(XmlFileText(OutputFile("card.xml")),
            "<DESIGN name=\"tuck-end.kpx\"><Board code=\"FBB\"/><Extra><Menus><Menu name=\"Text\" "
            "type=\"Variable\">"
            "<CODE__TXT>A1</CODE__TXT></Menu></Menus><PrintItems><Item Id=\"1\" Name=\"Front\">"
            "<Layer Id=\"0\" Name=\"Base\"/></Item></PrintItems><Docplots><Menu Name=\"Style\" URL=\"" +
                OutputFile("tuck-end_Style.JPG") + "\"/></Docplots></Extra></DESIGN>");
  // With no warnings, card.xml is registered as XML.
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"output XML " + OutputFile("card.xml"),
                                                 "output Thumbnail " + OutputFile("tuck-end_Style.JPG")}));
}

// A .MFG design is exported as a layout: no print items are asked for, "#NDESIGNSA" gives one
// embedded design, "#NITEMS" gives 0, and every other numeric expression gives 250.
TEST_F(ExportTest, ALayoutListsItsEmbeddedDesignsAndCustomValues) {
  record.designName = "sheet.MFG";
  record.exportCustomVariables = true;
  record.customVariables = {Numeric("Length", "#MANSIZEX")};
  ON_CALL(cad, EvaluateNumericExpression(_)).WillByDefault(Invoke([](const QK_TString& expression) {
    return expression == "#NDESIGNSA" ? 1.0 : expression == "#NITEMS" ? 0.0 : 250.0;
  }));
  EXPECT_CALL(cad, GetPrintItemCount(_)).Times(0);

  EXPECT_EQ(Export(), 0);
  EXPECT_THAT(MessageKeys(), Contains("0 shapejobs.info.embeddeddesigninfo"));
  // Numbers are written with six decimals, 250 as 250.000000; the embedded design's name and its
  // NO_OF_UPS are string expressions, echoed here as "text of ...".
  EXPECT_EQ(XmlFileText(OutputFile("card.xml")),
            "<DESIGN name=\"sheet.MFG\"><Board code=\"FBB\"/><Extra><Custom><Length>250.000000</Length></Custom>"
            "<EmbeddedDesigns><Design Name=\"text of #W$\"><Variable Name=\"BLANK_HEIGHT\" Value=\"250.000000\"/>"
            "<Variable Name=\"BLANK_LENGTH\" Value=\"250.000000\"/>"
            "<Variable Name=\"GRAIN_DIRECTION\" Value=\"Corrugated\"/>"
            "<Variable Name=\"NO_OF_UPS\" Value=\"text of #NUPD\"/></Design></EmbeddedDesigns></Extra></DESIGN>");
}

// The name "sheet.layout" does not tell the kind, but the document root LAYOUT makes the export
// treat it as a layout: no print items, and with all counts 0 an empty EmbeddedDesigns.
TEST_F(ExportTest, TheDocumentTellsTheKindOfADesignWhoseNameDoesNot) {
  record.designName = "sheet.layout";
  ON_CALL(cad, GetDocROMDXml(_)).WillByDefault(Invoke([](QK_TString& xml) { xml = "<LAYOUT/>"; }));
  ON_CALL(cad, EvaluateNumericExpression(_)).WillByDefault(Return(0.0));
  EXPECT_CALL(cad, GetPrintItemCount(_)).Times(0);
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(XmlFileText(OutputFile("card.xml")), "<LAYOUT><Extra><EmbeddedDesigns/></Extra></LAYOUT>");
}

TEST_F(ExportTest, AnExpressionThatIsNoNumberEndsTheExport) {
  record.designName = "sheet.MFG";
  record.exportCustomVariables = true;
  // This expression does not evaluate to a number under the fixture; the export reports it as
  // severity 2 ("Invalid value"), throws DravoError and leaves no card.xml.
  record.customVariables = {Numeric("Ups", "@Design:two:#NUPD")};
  EXPECT_THROW(Export(), CAD::DravoError);
  EXPECT_THAT(task.Messages(), Contains("message 2 shapejobs.message.lexicalcastexception Invalid value"));
  EXPECT_FALSE(std::filesystem::exists(OutputFile("card.xml")));
}

// ---- a list of designs ----

class ExportListTest : public ExportTest {
 protected:
  // Thumbnails and custom variables are on for every list test, and each numeric expression
  // answers 7.0 unless a test changes it.
  ExportListTest() {
    record.exportThumbnail = true;
    record.exportCustomVariables = true;
    ON_CALL(cad, EvaluateNumericExpression(_)).WillByDefault(Return(7.0));
  }
  // The expressions evaluated, in order.
  void RecordEvaluations() {
    // Keeps the answer 7.0 but records each expression, so a test can check which expressions were
    // evaluated and in which order.
    ON_CALL(cad, EvaluateNumericExpression(_)).WillByDefault(Invoke([this](const QK_TString& expression) {
      evaluated.push_back(expression.str());
      return 7.0;
    }));
  }
  // A list entry holding only the name and the folder that holds it.
  CAD::StringMap Design(const char* name) const { return {{"Name", name}, {"Path", folder.path()}}; }

  std::vector<std::string> evaluated;
};

TEST_F(ExportListTest, EachDesignWithItsOwnVariablesInOneResultsDocument) {
  items = {"Front"};
  CAD::StringMap first = Design("a.kpx");
  first["width"] = "100";
  first["Variable1"] = JoinVariableFields({"name", "Longest", "type", "Numeric", "expression", "MAX(L,W)"});
  first["Variable2"] = JoinVariableFields({"name", "Depth", "type", "Numeric", "expression", "D"});
  CAD::StringMap second = Design("b.kpx");
  second["CommandScript"] = "file:/scripts/b.cmd";
  second["Variable3"] = JoinVariableFields({"name", "Height", "type", "Numeric", "expression", "H"});
  // The empty entry in second place has no reference and becomes a warning; image names carry each
  // design's 1-based place in the list, so a gets _1 and b gets _3.
  designs = {first, {}, second};
  // The ticket's variables are added to a design only where it lacks them: a already has Longest,
  // so "longest" is not added there and only #AREA is; b gets both.
  record.customVariables = {Numeric("longest", "IGNORED"), Numeric("Area", "#AREA")};
  RecordEvaluations();
  // The script "file:/scripts/b.cmd" is run as "EXE /scripts/b.cmd".
  EXPECT_CALL(cad, RunCommand(QK_TString("EXE /scripts/b.cmd"))).WillOnce(Return(CAD::Status::kDone));
  // a's "width" of 100 sets the image width; b, which has none, gets 200 like the height.
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("a_Thumbnail_1.JPG")), 100, 200, _, _, _, _, _));
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("a_PrintItem_Front_1.JPG")), 100, 200, _, _, _, _, _));
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("b_Thumbnail_3.JPG")), 200, 200, _, _, _, _, _));
  EXPECT_CALL(cad, ExportImage(_, IsBeside(OutputFile("b_PrintItem_Front_3.JPG")), 200, 200, _, _, _, _, _));

  EXPECT_EQ(ExportList(), 1) << "the design without a reference is a warning";
  EXPECT_THAT(task.Messages(), Contains("message 0 shapejobs.message.designpathnotfound "));
  EXPECT_EQ(evaluated, (std::vector<std::string>{"MAX(L,W)", "D", "#AREA", "H", "IGNORED", "#AREA"}))
      << "an expression with a comma arrives whole; the ticket adds what a design lacks";
  const std::string results = XmlFileText(OutputFile("card.xml"));
  EXPECT_THAT(results, HasSubstr("<Results><DESIGN name=\"a.kpx\">"));
  EXPECT_THAT(results, HasSubstr("<Custom><Longest>7.000000</Longest><Depth>7.000000</Depth>"
                                 "<Area>7.000000</Area></Custom>"));
  EXPECT_THAT(results, HasSubstr("</DESIGN><DESIGN name=\"b.kpx\">"));
  EXPECT_THAT(results, HasSubstr("<Custom><Height>7.000000</Height><longest>7.000000</longest>"
                                 "<Area>7.000000</Area></Custom>"));
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"output Warning " + OutputFile("card.xml"),
                                                 "output Thumbnail " + OutputFile("a_Thumbnail_1.JPG"),
                                                 "output Thumbnail " + OutputFile("a_PrintItem_Front_1.JPG"),
                                                 "output Thumbnail " + OutputFile("b_Thumbnail_3.JPG"),
                                                 "output Thumbnail " + OutputFile("b_PrintItem_Front_3.JPG")}));
  for (const char* image :
       {"a_Thumbnail_1.JPG", "a_PrintItem_Front_1.JPG", "b_Thumbnail_3.JPG", "b_PrintItem_Front_3.JPG"}) {
    EXPECT_EQ(FileText(OutputFile(image)), "written\n") << image << " in its place";
  }
}

TEST_F(ExportListTest, AnExpressionOfTheExportFileArrivesWhole) {
  const QK_TURL exportFile = folder.WriteUrl(
      "export.xml", "<Designs><Design Name=\"a.kpx\" Path=\"" + folder.path() +
                        "\"><Variable name=\"Longest\" type=\"Numeric\" expression=\"MAX(L,W)\"/></Design>"
                        "<Design Name=\"b.kpx\" Path=\"" +
                        folder.path() +
                        "\"><Variable name=\"Path\" type=\"Text\" expression=\"C:\\x,y\"/></Design></Designs>");
  AT_TTicket ticket("exportdesigninfo", QK_TDict());
  CAD::ShopCardTicketData built;
  // Builds the design list from the export file, the way the operation's own ticket would, instead
  // of writing the maps by hand.
  CAD::ShopCardTicketBuilder(ticket, exportFile, built, task).BuildTicketData("exportCadDesign", designs);
  ASSERT_EQ(designs.size(), 2u);
  RecordEvaluations();
  std::vector<std::string> texts;
  ON_CALL(cad, EvaluateStringExpression(_)).WillByDefault(Invoke([&texts](const QK_TString& expression) {
    texts.push_back(expression.str());
    return QK_TString("text");
  }));
  EXPECT_EQ(ExportList(), 0);
  EXPECT_EQ(evaluated, (std::vector<std::string>{"MAX(L,W)"}));
  // The Text variable's expression, with its backslash and comma, reaches EvaluateStringExpression
  // whole.
  EXPECT_THAT(texts, Contains("C:\\x,y"));
}

TEST_F(ExportListTest, ASecondExportKeepsNothingOfTheFirst) {
  CAD::StringMap design = Design("a.kpx");
  design["Variable7"] = JoinVariableFields({"name", "W", "type", "Numeric", "expression", "W"});
  designs = {design};
  RecordEvaluations();
  EXPECT_EQ(ExportList(), 0);
  EXPECT_EQ(ExportList(), 0);
  EXPECT_EQ(evaluated, (std::vector<std::string>{"W", "W"}));
  // The first "<DESIGN" after the start sits right after "<Results>" (9 characters), and the last
  // one sits there too, so the second run kept none of the first run's design.
  EXPECT_EQ(XmlFileText(OutputFile("card.xml")).find("<DESIGN", 1), std::string("<Results>").size())
      << "one design document, not two";
  EXPECT_EQ(XmlFileText(OutputFile("card.xml")).rfind("<DESIGN"), std::string("<Results>").size());
}

TEST_F(ExportListTest, EachDesignListsItsOwnPlotsAndTheExportRegistersAll) {
  record.exportThumbnail = false;
  record.exportCustomVariables = false;
  record.exportDocPlots = true;
  designs = {Design("a.kpx"), Design("b.kpx")};
  // Each design gets its own plot, named after the design, and both plots are registered after
  // card.xml.
  EXPECT_CALL(cad, GenerateDocPlots(_, _, _, _)).Times(2).WillRepeatedly(Invoke(PlotStyle));
  EXPECT_EQ(ExportList(), 0);
  const std::string results = XmlFileText(OutputFile("card.xml"));
  EXPECT_THAT(results, HasSubstr("<DESIGN name=\"a.kpx\"><Board code=\"FBB\"/><Extra><Docplots><Menu Name=\"Style\" "
                                 "URL=\"" +
                                 OutputFile("a_Style.JPG") + "\"/></Docplots></Extra></DESIGN>"));
  EXPECT_THAT(results, HasSubstr("<DESIGN name=\"b.kpx\"><Board code=\"FBB\"/><Extra><Docplots><Menu Name=\"Style\" "
                                 "URL=\"" +
                                 OutputFile("b_Style.JPG") + "\"/></Docplots></Extra></DESIGN>"));
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"output XML " + OutputFile("card.xml"),
                                                 "output Thumbnail " + OutputFile("a_Style.JPG"),
                                                 "output Thumbnail " + OutputFile("b_Style.JPG")}));
}

TEST_F(ExportListTest, NothingToExportIsAFailure) {
  // An empty list fails, and so does a list whose entries are empty or have no Path; neither opens
  // a design or registers an output.
  EXPECT_THROW(ExportList(), CAD::NoDesignInfoExportedException);
  designs = {{}, {{"Name", "lost.kpx"}}};
  EXPECT_CALL(cad, OpenDesign(_)).Times(0);
  EXPECT_THROW(ExportList(), CAD::NoDesignInfoExportedException);
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(ExportListTest, AVariableNameThatIsNoXmlNameRemovesTheExport) {
  designs = {Design("a.kpx"), Design("b.kpx")};
  // "Area$" is not a valid XML element name, so adding the custom value fails the whole export
  // with severity 2, and card.xml is removed even though a.kpx was exported first.
  designs[1]["Variable1"] = "name,Area$,type,Numeric,expression,#AREA";
  EXPECT_THROW(ExportList(), TaskError);
  EXPECT_FALSE(std::filesystem::exists(OutputFile("card.xml")));
  EXPECT_THAT(task.Messages(), Contains("message 2 shapejobs.error.addcustomvariabletoxmlfail"));
  EXPECT_TRUE(Outputs().empty());
}

}  // namespace
