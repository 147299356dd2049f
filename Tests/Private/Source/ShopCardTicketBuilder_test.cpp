// The shop-card and design-information ticket builder: ticket parameters,
// the XML ticket's "Design" element and the export file's designs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuilderTestBase.h"
#include "QK_TArray.h"
#include "QK_TFile.h"
#include "ShopCardTicketBuilder.h"
#include "ShopCardTicketException.h"
#include "TaskError.h"

namespace {

using CAD::StringMap;
using CAD::StringMapList;

// The job document the xpath tests read: Size holds w as an attribute, h as text padded with
// spaces and q as plain text; the three V elements carry n, t and e, while the two X elements
// carry only e, so "//V/@e | //X/@e" selects five expressions against three names.
const char kJob[] = R"(<Job>
  <Size w="320"><h>  240  </h><q>80</q></Size>
  <Vars>
    <V n="Depth" t="Numeric" e="D"/><V n="Flap" t="Numeric" e="F"/><V n="Label" t="Text" e="L"/>
    <X e="extra1"/><X e="extra2"/>
  </Vars>
</Job>)";

// A CUSTOM_VARIABLES list of one entry.
QK_TArray OneCustomVariable(const char* key, const char* type, const char* expression) {
  // KEY, TYPE and EXPRESSION are the keys read from each entry when selectType is "veltrop";
  // CustomVariablesFromTheTicketList shows that a list entry which is not a dictionary fails the
  // whole build.
  QK_TDict entry;
  entry.Set("KEY", key);
  entry.Set("TYPE", type);
  entry.Set("EXPRESSION", expression);
  QK_TArray list;
  list.Append(entry);
  return list;
}

// Every test builds into the fixture's `record` and `designs`; the looping tests reset `record`,
// and `parameters` where needed, before each case so no value from an earlier case is checked
// again.
class ShopCardTicketBuilderTest : public BuilderTestBase {
 protected:
  // The task's two names are what `<width/>` and `<script/>` resolve to in parameter values, for
  // example "<width/>" giving "640" for a custom variable's expression.
  void SetUp() override {
    TW_TTaskSetup setup;
    setup.taskId = "shop-card-test";
    setup.names = {{"width", "640"}, {"script", "/scripts/post.cmd"}};
    Prepare(setup);
  }

  // The kind changes what is read: COMMAND_SCRIPT is stored only for "exportCadDesign", as
  // OnlyAnExportReadsAndNormalisesItsCommandScript shows; the builder writes into `record` and,
  // for an export file of several designs, into `designs`.
  void Build(const char* kind, const std::string& inputPath) {
    const QK_TURL inputFile = QK_TURL::FromLocalPath(QK_TString(inputPath));
    AT_TTicket ticket = Ticket(kind);
    CAD::ShopCardTicketBuilder(ticket, inputFile, record, task).BuildTicketData(kind, designs);
  }

  // The message of the `Exception` that building throws.
  template <class Exception>
  std::string Failure(const char* kind, const std::string& inputPath) {
    // Only `Exception` and its subclasses are caught; any other exception leaves the test as an
    // error, so the class named in each call is itself checked.
    try {
      Build(kind, inputPath);
    } catch (const Exception& e) {
      return e.QK_Message().str();
    }
    // With no throw, a non-fatal failure is recorded and an empty message returned, so a following
    // comparison of the message fails as well.
    ADD_FAILURE() << "no " << Exception::QK_ClassName() << " thrown";
    return std::string();
  }

  // Every call writes the same file name in the test folder and returns its path, which Build then
  // takes as the input file.
  std::string XmlTicket(const std::string& design) { return folder.Write("ticket.xml", design); }

  CAD::ShopCardTicketData record;
  // One map per design of an export file that holds several; the single-design tests preset it to
  // check that it is left as it was.
  StringMapList designs;
};

// --- ticket parameters ---

TEST_F(ShopCardTicketBuilderTest, ThumbnailValuesAreReadOnlyForTheExportsThatUseThem) {
  // Width and height are read when either thumbnail or document-plot export is on, quality only
  // for the thumbnail: the middle case gets "640" and "480" but no quality, and with both off all
  // three stay empty.
  struct Case {
    bool thumbnail, docPlots;
    const char *width, *height, *quality;
  } cases[] = {{false, false, "", "", ""}, {false, true, "640", "480", ""}, {true, false, "640", "480", "90"}};
  for (const Case& c : cases) {
    record = CAD::ShopCardTicketData();
    // Clearing the parameters too keeps a flag set for the previous case from reaching this one.
    parameters = QK_TDict();
    Set("EXPORT_THUMBNAIL", c.thumbnail);
    Set("EXPORT_DOCPLOTS", c.docPlots);
    // "<width/>" resolves through the task name to "640", and " 480 " is stored trimmed as "480".
    Set("THUMBNAIL_WIDTH", "<width/>");
    Set("THUMBNAIL_HEIGHT", " 480 ");
    Set("THUMBNAIL_QUALITY", "90");
    Build("exportCadDesign", "/designs/box.kpx");
    EXPECT_EQ(record.thumbnailWidth, QK_TString(c.width));
    EXPECT_EQ(record.thumbnailHeight, QK_TString(c.height));
    EXPECT_EQ(record.thumbnailQuality, QK_TString(c.quality));
    EXPECT_EQ(record.exportThumbnail, c.thumbnail);
    EXPECT_EQ(record.exportDocPlots, c.docPlots);
    // The thumbnail flags turn on neither kind of variable export.
    EXPECT_FALSE(record.exportMenuVariables || record.exportCustomVariables);
  }
  // Reading and resolving these values records no event in the sink.
  EXPECT_TRUE(sink.events.empty());  // no value is logged
}

TEST_F(ShopCardTicketBuilderTest, DesignFileGivesNameAndFolderOnly) {
  // The backslashes become slashes and the file name is left out of the folder.
  Build("buildShopCard", "C:\\designs\\tray\\box.kpx");
  EXPECT_EQ(record.designName, QK_TString("box.kpx"));
  EXPECT_EQ(record.designPath, QK_TString("C:/designs/tray"));
  // A bare name with no folder is kept whole as the name, inner dots included, and also stands as
  // designPath.
  Build("buildShopCard", "box.xml.kpx");
  EXPECT_EQ(record.designName, QK_TString("box.xml.kpx"));
  EXPECT_EQ(record.designPath, QK_TString("box.xml.kpx"));
}

TEST_F(ShopCardTicketBuilderTest, XPathValuesReadTheInputFileOnce) {
  const std::string input = folder.Write("job.jdf", kJob);
  // `replace` is named only in the height value; the expectations below are kJob's 240 and 80, not
  // the 10 of the text `replace` is given, so all three values come from the document as first
  // read.
  RewriteOnLookup replace(input, "<Job><Size><q>10</q></Size></Job>");
  task.GetTName().SetLookupHandler("replace", &replace, true);
  Set("EXPORT_THUMBNAIL", true);
  // The width still resolves to "320", so a trailing "/text()" after an attribute does not keep it
  // from being read.
  Set("THUMBNAIL_WIDTH", "xpath:/Job/Size/@w/text()");  // an attribute has no text node
  Set("THUMBNAIL_HEIGHT", "xpath:/Job/Size/h<replace/>");
  Set("THUMBNAIL_QUALITY", "xpath:/Job/Size/q");
  Build("exportCadDesign", input);
  EXPECT_EQ(record.thumbnailWidth, QK_TString("320"));
  // The h element's text "  240  " is stored trimmed.
  EXPECT_EQ(record.thumbnailHeight, QK_TString("240"));
  EXPECT_EQ(record.thumbnailQuality, QK_TString("80"));
}

TEST_F(ShopCardTicketBuilderTest, BadParameterValuesFailWithTheirClass) {
  const std::string input = folder.Write("job.jdf", kJob);
  Set("EXPORT_THUMBNAIL", true);
  // Size has no w element, only a w attribute, so nothing is selected; the message calls the
  // parameter "Width" and quotes the xpath without its "xpath:" prefix and without both "/text()"
  // steps.
  Set("THUMBNAIL_WIDTH", "xpath:/Job/Size/w/text()/text()");
  EXPECT_EQ(Failure<CAD::ShopCardInvalidXpathException>("exportCadDesign", input),
            "Param Name : Width , Xpath : /Job/Size/w");
  // An unclosed "<Job>" fails as XML, with the parser's "Error at line" text as the message.
  EXPECT_EQ(Failure<CAD::ShopCardNonWellformedXMLException>("exportCadDesign", folder.Write("bad.jdf", "<Job>"))
                .rfind("Error at line ", 0),
            0u);
  // A string where a boolean is expected fails with a message that names the parameter.
  Set("EXPORT_THUMBNAIL", "yes");
  EXPECT_NE(Failure<QK_EException>("exportCadDesign", input).find("EXPORT_THUMBNAIL"), std::string::npos);
}

TEST_F(ShopCardTicketBuilderTest, OnlyAnExportReadsAndNormalisesItsCommandScript) {
  // For an export, "file:<script/>" becomes "EXE /scripts/post.cmd" and "file:EXE file:/s/a.cmd"
  // becomes "EXE /s/a.cmd", while text already in the "EXE path" form is kept; buildShopCard
  // leaves commandScript empty even when the parameter is set.
  struct Case {
    const char *kind, *value, *stored;
  } cases[] = {{"exportCadDesign", "file:<script/>", "EXE /scripts/post.cmd"},
               {"exportCadDesign", "file:EXE file:/s/a.cmd", "EXE /s/a.cmd"},
               {"exportCadDesign", "EXE /s/b.cmd", "EXE /s/b.cmd"},
               {"exportCadDesign", "", ""},
               {"buildShopCard", "EXE /s/b.cmd", ""}};
  for (const Case& c : cases) {
    record = CAD::ShopCardTicketData();
    Set("COMMAND_SCRIPT", c.value);
    Build(c.kind, "/designs/box.kpx");
    EXPECT_EQ(record.commandScript, QK_TString(c.stored)) << c.kind << " " << c.value;
  }
}

TEST_F(ShopCardTicketBuilderTest, CustomVariablesFromXPathLists) {
  const std::string input = folder.Write("job.jdf", kJob);
  Set("EXPORT_CUSTOM_VARIABLES", true);
  // With selectType "xpath", names, types and expressions are three xpath lists paired by
  // position.
  Set("selectType", "xpath");
  Set("VARIABLE_NAMES", "xpath://V/@n");
  Set("VARIABLE_TYPES", "xpath://V/@t");
  Set("VARIABLE_EXPRESSIONS", "xpath://V/@e | //X/@e");  // two more than names: ignored
  Build("exportCadDesign", input);
  // Three names make three variables and the surplus expressions are dropped, so the third is V's
  // Label, Text and L.
  ASSERT_EQ(record.customVariables.size(), 3u);
  EXPECT_EQ(record.customVariables[2]->name, QK_TString("Label"));
  EXPECT_EQ(record.customVariables[2]->type, QK_TString("Text"));
  EXPECT_EQ(record.customVariables[2]->expression, QK_TString("L"));

  // X has two e values against three names; a short type list fails, unlike a missing one, which
  // only warns, and the message quotes the three parameter texts as set.
  Set("VARIABLE_TYPES", "xpath://X/@e");  // fewer types than names
  EXPECT_EQ(Failure<CAD::XpathVarResolveException>("exportCadDesign", input),
            "Name : xpath://V/@n , Type : xpath://X/@e, Expression : xpath://V/@e | //X/@e");
  // Names that select nothing also fail with the same class.
  Set("VARIABLE_NAMES", "xpath://None/@n");
  EXPECT_FALSE(Failure<CAD::XpathVarResolveException>("exportCadDesign", input).empty());
  // An xpath calling document() is refused as an invalid xpath, naming VARIABLE_NAMES and quoting
  // the expression without its prefix.
  Set("VARIABLE_NAMES", "xpath:document('/etc/hosts')//@n");
  EXPECT_EQ(Failure<CAD::ShopCardInvalidXpathException>("exportCadDesign", input),
            "Param Name : VARIABLE_NAMES , Xpath : document('/etc/hosts')//@n");
  // Under selectType "xpath", a value without the "xpath:" prefix fails with a message naming the
  // parameter.
  Set("VARIABLE_NAMES", "//V/@n");
  EXPECT_NE(Failure<QK_EException>("exportCadDesign", input).find("VARIABLE_NAMES"), std::string::npos);
  // An xpath that does not parse throws TaskError and leaves one event, starting with "message 2",
  // the message key and the text as set.
  Set("VARIABLE_NAMES", "xpath://V[");
  Failure<TaskError>("exportCadDesign", input);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].rfind("message 2 shapejobs.message.xalanxpathevaluatevariablesexception xpath://V[ ", 0),
            0u);
}

TEST_F(ShopCardTicketBuilderTest, IncompleteXPathListsOnlyWarn) {
  Set("EXPORT_CUSTOM_VARIABLES", true);
  Set("selectType", "xpath");
  Set("VARIABLE_NAMES", "xpath://V/@n");
  Set("VARIABLE_EXPRESSIONS", "xpath://V/@e");
  Build("exportCadDesign", folder.Write("job.jdf", kJob));
  // Without VARIABLE_TYPES no variable is built and no exception is thrown.
  EXPECT_TRUE(record.customVariables.empty());
  // The warning carries the format text and then the names, types and expressions values; the
  // empty types value shows as the two spaces between the other two.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"message 1 StandardVariables.Type Names : %s , Type : %s, "
                                                   "Expression : %s xpath://V/@n  xpath://V/@e"}));
}

TEST_F(ShopCardTicketBuilderTest, CustomVariablesFromTheTicketList) {
  // The padded key " Width " is stored as "Width", and the expression "<width/>" is resolved to
  // "640" through the task name.
  QK_TArray list = OneCustomVariable(" Width ", "Numeric", "<width/>");
  Set("EXPORT_CUSTOM_VARIABLES", true);
  Set("selectType", "veltrop");
  Set("CUSTOM_VARIABLES", list);
  Build("exportCadDesign", "/designs/box.kpx");
  ASSERT_EQ(record.customVariables.size(), 1u);
  EXPECT_EQ(record.customVariables[0]->name, QK_TString("Width"));
  EXPECT_EQ(record.customVariables[0]->expression, QK_TString("640"));

  // A list entry that is not a dictionary fails the whole build with a message naming
  // CUSTOM_VARIABLES.
  list.Append(QK_TAny("not a dictionary"));
  Set("CUSTOM_VARIABLES", list);
  EXPECT_NE(Failure<QK_EException>("exportCadDesign", "/designs/box.kpx").find("CUSTOM_VARIABLES"), std::string::npos);
}

// --- the XML ticket ---

TEST_F(ShopCardTicketBuilderTest, ShopCardTicketFillsTheRecord) {
  // The Design element's attributes fill the record's fields, Version and RebuildDesign as
  // numbers; its Variable, CommandScript, Save and Output children fill the lists and the save
  // fields.
  Build("buildShopCard", XmlTicket(R"(<Design Name="box.kpx" Project="P1" Version="3" Path="/d" RebuildDesign="1"
      LayerClasses="cut,crease" DesignNotFoundPath="/missing">
    <Variables><Variable Name="L" Value="200"/><Variable Name="W"/></Variables>
    <CommandScript Name="a.cmd" RunAt="POST_OPEN"/><CommandScript Name="b.cmd" RunAt="PRE_OUTPUT"/>
    <CommandScript Name="c.cmd" RunAt="POST_OPEN"/>
    <Save Name="out.kpx" Path="/saved"/>
    <Output Name="Plot" Copies="2" PrintItem="" OutputPathName="file:///out/plot.pdf"/>
    <Output Name="Card" PrintItem="Lid,Base" SampleType="3" OutputPathName="/out/card.pdf"/>
  </Design>)"));
  EXPECT_EQ(record.designName, QK_TString("box.kpx"));
  EXPECT_EQ(record.project, QK_TString("P1"));
  EXPECT_EQ(record.version, 3);
  EXPECT_EQ(record.designPath, QK_TString("/d"));
  EXPECT_EQ(record.rebuildDesign, 1);
  EXPECT_EQ(record.layerClasses, QK_TString("cut,crease"));
  EXPECT_EQ(record.designNotFoundPath, QK_TString("/missing"));
  ASSERT_EQ(record.variables.size(), 2u);
  EXPECT_EQ(record.variables[1]->Name, QK_TString("W"));
  // A Variable without a Value attribute gets an empty value.
  EXPECT_EQ(record.variables[1]->Value, QK_TString());
  // Two scripts share POST_OPEN; GetCommandScript gives the first in document order, a.cmd.
  EXPECT_EQ(record.GetCommandScript("POST_OPEN"), QK_TString("a.cmd"));
  EXPECT_EQ(record.GetCommandScript("PRE_OUTPUT"), QK_TString("b.cmd"));
  // A phase with no script gives an empty text.
  EXPECT_EQ(record.GetCommandScript("POST_REBUILD"), QK_TString());
  EXPECT_TRUE(record.hasSave);
  EXPECT_EQ(record.saveName, QK_TString("out.kpx"));
  EXPECT_EQ(record.savePath, QK_TString("/saved"));
  ASSERT_EQ(record.outputs.size(), 2u);
  EXPECT_EQ(record.outputs[0]->Copies, 2);
  EXPECT_EQ(record.outputs[0]->PrintItem, QK_TString());
  // An Output without SampleType gets "1"; an empty PrintItem stays empty.
  EXPECT_EQ(record.outputs[0]->SampleType, QK_TString("1"));
  // The file URL is read back as the local path "/out/plot.pdf".
  EXPECT_EQ(record.outputs[0]->OutputPathName.LocalName(), QK_TString("/out/plot.pdf"));
  // Copies left out defaults to 1, since this Output has a path.
  EXPECT_EQ(record.outputs[1]->Copies, 1);
  EXPECT_EQ(record.outputs[1]->PrintItem, QK_TString("Lid,Base"));
  EXPECT_EQ(record.outputs[1]->SampleType, QK_TString("3"));
}

TEST_F(ShopCardTicketBuilderTest, NestedDesignWithScriptContainer) {
  // The first Design in document order is read even when nested under Job; the second one is not.
  Build("buildShopCard", XmlTicket(R"(<Designs><Job><Design Name="first">
      <CommandScript><CommandScript Name="a.cmd" RunAt="PRE_REBUILD"/><CommandScript Name="b.cmd"
        RunAt="POST_OUTPUT"/></CommandScript>
      <Output Name="Only"/>
    </Design></Job><Design Name="second"/></Designs>)"));
  EXPECT_EQ(record.designName, QK_TString("first"));
  // Version left out reads as 0.
  EXPECT_EQ(record.version, 0);
  // A CommandScript holding CommandScript elements gives both inner scripts to the record.
  EXPECT_EQ(record.commandScripts.size(), 2u);
  EXPECT_EQ(record.GetCommandScript("POST_OUTPUT"), QK_TString("b.cmd"));
  // Without a Save element hasSave stays false.
  EXPECT_FALSE(record.hasSave);
  ASSERT_EQ(record.outputs.size(), 1u);  // one output needs neither Copies nor a path
  EXPECT_EQ(record.outputs[0]->Copies, 1);
}

TEST_F(ShopCardTicketBuilderTest, BadTicketsFailWithTheirClassAndMessage) {
  // Each bad value throws BadArgumentsException whose message is the attribute's name and a space:
  // Version with a leading space or a decimal, a non-numeric RebuildDesign, Copies that is
  // negative, not a number, empty, 65536 or 70000, and, once there are two outputs, one with
  // neither Copies nor a non-empty OutputPathName.
  struct Case {
    const char *design, *message;
  } bad[] = {{R"(<Design Version=" 5"/>)", "Version "},
             {R"(<Design Version="3.0"/>)", "Version "},
             {R"(<Design RebuildDesign="yes"/>)", "RebuildDesign "},
             {R"(<Design><Output Copies="-1"/></Design>)", "Copies "},
             {R"(<Design><Output Copies="x"/></Design>)", "Copies "},
             {R"(<Design><Output Copies="70000"/></Design>)", "Copies "},
             {R"(<Design><Output Copies="65536"/></Design>)", "Copies "},
             {R"(<Design><Output Copies=""/></Design>)", "Copies "},
             {R"(<Design><Output Name="a"/><Output Copies="1"/></Design>)", "OutputPathName or Copies "},
             {R"(<Design><Output Copies="1"/><Output OutputPathName=""/></Design>)", "OutputPathName or Copies "}};
  for (const Case& c : bad) {
    EXPECT_EQ(Failure<CAD::BadArgumentsException>("buildShopCard", XmlTicket(c.design)), c.message) << c.design;
  }
  // A ticket with no Design element fails with the message key as its whole message.
  EXPECT_EQ(Failure<CAD::InvalidShopCardTicketException>("buildShopCard", XmlTicket("<Ticket><Designs/></Ticket>")),
            "shapejobs.message.ticketnodenotfound");
  // An unclosed Design fails as XML with the parser's "Error at line" text.
  EXPECT_EQ(Failure<CAD::NonWellFormedXMLException>("buildShopCard", XmlTicket("<Design>")).rfind("Error at line ", 0),
            0u);
}

// The save's name is judged whole, with the ".kpx" the design is saved
// with, when the card is read: before anything is output for it.
TEST_F(ShopCardTicketBuilderTest, ASaveNameIsJudgedWithItsExtensionWhenTheCardIsRead) {
  // Each card saves under a name of `length` letters n.
  const auto card = [this](std::size_t length) {
    return XmlTicket("<Design><Save Name=\"" + std::string(length, 'n') + "\" Path=\"/saved\"/></Design>");
  };
  // 251 letters and ".kpx" make 255 characters, the longest name FileIn takes in
  // AFileIsOneNameInItsFolder.
  EXPECT_NO_THROW(Build("buildShopCard", card(251)));
  // 252 letters and ".kpx" make 256, one too many, so the build itself throws.
  EXPECT_THROW(Build("buildShopCard", card(252)), QK_ECouldNotWriteFile);
}

TEST_F(ShopCardTicketBuilderTest, TicketsThatNeedAnExternalEntityAreRefused) {
  // The ticket declares an entity s that reads secret.txt and uses it inside the first design's
  // CommandScript.
  const std::string secret = folder.Write("secret.txt", "top secret");
  const std::string input = XmlTicket("<!DOCTYPE Designs [<!ENTITY s SYSTEM \"file://" + secret +
                                      "\">]><Designs><Design Name=\"a\"><CommandScript>&s;</CommandScript></Design>"
                                      "<Design Name=\"b\"/></Designs>");
  // Both kinds read the same file and must refuse the DOCTYPE's entity with
  // NonWellFormedXMLException, its message mentioning "external entity".
  for (const char* kind : {"buildShopCard", "exportCadDesign"}) {
    const std::string message = Failure<CAD::NonWellFormedXMLException>(kind, input);
    EXPECT_NE(message.find("external entity"), std::string::npos) << message;
  }
  // The export adds neither design to the list.
  EXPECT_TRUE(designs.empty());
}

// --- the export file ---

TEST_F(ShopCardTicketBuilderTest, ExportOfOneDesignFillsTheRecord) {
  // The list is preset with one entry to show that a file with one design fills the record and
  // leaves the list unchanged.
  designs = {StringMap{{"Name", "earlier"}}};
  Set("EXPORT_CUSTOM_VARIABLES", true);
  Set("selectType", "veltrop");
  Set("CUSTOM_VARIABLES", OneCustomVariable("FromTicket", "Text", "T"));
  // The file's Variable uses lowercase name, type and expression attributes; the record ends with
  // this variable only, expression D, and not the ticket list's entry with expression T.
  Build("exportCadDesign", XmlTicket(R"(<Designs><Design Name="box" Version="2">
      <Variables><Variable name="Depth" type="Numeric" expression="D"/></Variables>
    </Design></Designs>)"));
  EXPECT_EQ(designs, (StringMapList{StringMap{{"Name", "earlier"}}}));
  EXPECT_EQ(record.designName, QK_TString("box"));
  EXPECT_EQ(record.version, 2);
  ASSERT_EQ(record.customVariables.size(), 1u);
  EXPECT_EQ(record.customVariables[0]->expression, QK_TString("D"));
}

TEST_F(ShopCardTicketBuilderTest, ExportOfSeveralDesignsFillsTheList) {
  // The Design under Root is dropped, and so is the empty Design.
  Build("exportCadDesign", XmlTicket(R"(<Designs>
    <Design Name="a" Project="P">
      <CommandScript>  run a.cmd  </CommandScript>
      <Thumbnail width="100" height="80"/><Thumbnail width="999" quality="70"/>
      <Variable name="L" type="Numeric" expression="200"/><Variable/><Variable name="W"/>
    </Design>
    <Design/>
    <Root><Design Name="ignored"><Variable name="lost"/></Design></Root>
    <Design Name="b"><Variable name="H"/></Design>
    <Design Name="c" Version="1"/>
  </Designs>)"));
  // Each map holds a design's attributes, its trimmed CommandScript text, its Thumbnail attributes
  // with the first value of each kept (width 100, not 999) and its Variables as comma-joined
  // attribute pairs; the Variable keys number across the whole file, skipping the attribute-less
  // one: L is 1, W 2, the variable of the dropped design takes 3, so b's H is 4.
  EXPECT_EQ(designs, (StringMapList{
                         StringMap{{"Name", "a"},
                                   {"Project", "P"},
                                   {"CommandScript", "run a.cmd"},
                                   {"width", "100"},
                                   {"height", "80"},
                                   {"quality", "70"},
                                   {"Variable1", "name,L,type,Numeric,expression,200"},
                                   {"Variable2", "name,W"}},
                         StringMap{{"Name", "b"}, {"Variable4", "name,H"}},
                         StringMap{{"Name", "c"}, {"Version", "1"}},
                     }));
  // With several designs the record's design fields stay empty.
  EXPECT_TRUE(record.designName.Empty());
}

TEST_F(ShopCardTicketBuilderTest, BrokenExportFileFailsInsteadOfShorteningTheList) {
  designs = {StringMap{{"Name", "earlier"}}};
  // The file breaks off inside the third design.
  const std::string message = Failure<CAD::NonWellFormedXMLException>(
      "exportCadDesign",
      XmlTicket(R"(<Designs><Design Name="a"/><Design Name="b"/><Design Name="c"><Thumbnail width="1")"));
  EXPECT_EQ(message.rfind("Error at line 1 column ", 0), 0u) << message;
  // Nothing from the broken file reaches the list, not even the two complete designs before the
  // break.
  EXPECT_EQ(designs, (StringMapList{StringMap{{"Name", "earlier"}}}));
}

}  // namespace
