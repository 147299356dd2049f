// The sections of the design-information document, the shop card's output
// rows, the "Results" document, and the small steps around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DRAVOInterfaceDesignInfoFixture.h"
#include "TaskError.h"
#include "XUtilityText.h"

namespace {

using CAD::DRAVOInterface;
using CAD::JoinVariableFields;
using CAD::SplitVariableFields;
using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;

// Each map of custom values becomes children of one Custom element, named by the variable and
// holding its text; an empty map adds nothing, and an empty list still gives an empty Custom.
TEST(DesignInfoElementsTest, CustomValuesBecomeElementsNamedByTheirVariables) {
  ExtraElement extra;
  DRAVOInterface::AppendCustomElement(extra.document(), extra.element(),
                                      {{{"Width", "120.000000"}}, {{"Label", "Tuck end"}}, {}});
  EXPECT_EQ(extra.Text(), "<Extra><Custom><Width>120.000000</Width><Label>Tuck end</Label></Custom></Extra>");

  ExtraElement empty;
  DRAVOInterface::AppendCustomElement(empty.document(), empty.element(), {});
  EXPECT_EQ(empty.Text(), "<Extra><Custom/></Extra>");

  // A name ending in $ is not a valid XML element name, so the DOM exception leaves
  // AppendCustomElement unchanged.
  ExtraElement invalid;
  EXPECT_THROW(DRAVOInterface::AppendCustomElement(invalid.document(), invalid.element(), {{{"Name$", "x"}}}),
               xercesc::DOMException)
      << "a name that is no XML name is the caller's failure";
}

// When the custom values cannot be written, the wrapper undoes what this run delivered: new files
// are removed, a file the run replaced comes back, and a file the run only failed to replace stays
// as it was.
TEST_F(DesignInfoTest, CustomValuesThatCannotBeWrittenRemoveWhatTheExportWrote) {
  const std::string plot = folder.File("box_Style.JPG");
  const std::string thumbnail = folder.File("box_Thumbnail_1.JPG");
  const std::string results = folder.File("job.xml");
  // Exists before the run; its export is reserved below but never written.
  const std::string before = folder.Write("box_Thumbnail_2.JPG", "a file from before the run");
  const CAD::PlotList plots{{"Style", QK_TURL::FromLocalPath(QK_TString(plot)).ToString()}};
  const std::vector<QK_TURL> thumbnails{QK_TURL::FromLocalPath(QK_TString(thumbnail)),
                                        QK_TURL::FromLocalPath(QK_TString(before)),
                                        QK_TURL::FromLocalPath(QK_TString(folder.File("never-written.JPG")))};
  // An older results file that the run's results replace; the test expects it back after the
  // failure.
  folder.Write("job.xml", "results of an earlier run");
  // The run wrote the plot, the first thumbnail and the results (over the
  // earlier ones), each beside its place and put there; the second
  // thumbnail's export failed and left the file that stood there.
  CAD::DeliveredLocations delivered;
  std::vector<CAD::Reservation> written;
  for (const std::string& path : {plot, thumbnail, results}) {
    // Content is written beside the target, and Written() reports that the reservation has put it
    // in place, which FileText of the target then confirms.
    written.push_back(delivered.Reserve(QK_TURL::FromLocalPath(QK_TString(path))));
    std::ofstream(written.back().Beside().LocalName().str()) << "written";
    EXPECT_TRUE(written.back().Written());
    EXPECT_EQ(FileText(path), "written");
  }
  // Reserved but never written: this stands for the failed export, so the earlier file at `before`
  // must survive the cleanup.
  CAD::Reservation failed = delivered.Reserve(QK_TURL::FromLocalPath(QK_TString(before)));

  ExtraElement extra;
  // "Area$" is no XML name, so writing fails; the DOM error reaches the caller as a TaskError
  // after the delivered files are undone.
  EXPECT_THROW(cad.AppendCustomElementWithCleanup(extra.document(), extra.element(), {{{"Area$", "1"}}}, thumbnails,
                                                  plots, QK_TURL::FromLocalPath(QK_TString(results)), delivered),
               TaskError);
  EXPECT_FALSE(std::filesystem::exists(plot));
  EXPECT_FALSE(std::filesystem::exists(thumbnail));
  EXPECT_EQ(FileText(results), "results of an earlier run") << "what stood there comes back";
  EXPECT_EQ(FileText(before), "a file from before the run") << "only what the run wrote is removed";
  // The task receives exactly one message, with the key for a custom variable that could not be
  // added.
  EXPECT_EQ(task.Messages(), (std::vector<std::string>{"message 2 shapejobs.error.addcustomvariabletoxmlfail"}));

  // With valid names and the same delivery set, the element is written as usual and nothing is
  // thrown.
  ExtraElement fine;
  cad.AppendCustomElementWithCleanup(fine.document(), fine.element(), {{{"Area", "1"}}}, {}, {},
                                     QK_TURL::FromLocalPath(QK_TString(results)), delivered);
  EXPECT_EQ(fine.Text(), "<Extra><Custom><Area>1</Area></Custom></Extra>");
}

// Each menu's group of values goes into its Menu element, matched by position; a trailing $
// becomes __TXT in the element name, so STYLE$ gives STYLE__TXT, and an empty group gives an empty
// Menu.
TEST(DesignInfoElementsTest, MenusNameTextParametersWithoutTheirDollar) {
  ExtraElement extra;
  DRAVOInterface::AppendMenusElement(extra.document(), extra.element(), {{{{"L", "200"}}, {{"STYLE$", "Tuck"}}}, {}},
                                     {{"Sizes", "Variable"}, {"Closure", "Style Choice"}});
  EXPECT_EQ(extra.Text(),
            "<Extra><Menus><Menu name=\"Sizes\" type=\"Variable\"><L>200</L><STYLE__TXT>Tuck</STYLE__TXT></Menu>"
            "<Menu name=\"Closure\" type=\"Style Choice\"/></Menus></Extra>");

  ExtraElement none;
  // No menus still yields an empty Menus element.
  DRAVOInterface::AppendMenusElement(none.document(), none.element(), {}, {});
  EXPECT_EQ(none.Text(), "<Extra><Menus/></Extra>");
}

TEST(DesignInfoElementsTest, DocplotsThumbnailAndOutputRows) {
  ExtraElement extra;
  // Unlike Custom and Menus, an empty plot list adds nothing at all.
  DRAVOInterface::AppendDocplotsElement(extra.document(), extra.element(), {});
  EXPECT_EQ(extra.Text(), "<Extra/>") << "no plots, no element";
  DRAVOInterface::AppendDocplotsElement(extra.document(), extra.element(),
                                        {{"Style", "file:///out/box%20one_Style.JPG"}});
  DRAVOInterface::AppendThumbnailElement(extra.document(), extra.element(), QK_TURL::FromLocalPath("/out/job.JPG"));
  // An empty URL still gives a Thumbnail with an empty Path.
  DRAVOInterface::AppendThumbnailElement(extra.document(), extra.element(), QK_TURL());
  CAD::OutputsInfo output;
  output.Name = "Sample";
  output.Copies = 2;
  // With an empty output path, OutputPathName is left out; in the row with a path, Copies is left
  // out instead.
  DRAVOInterface::AppendOutputRow(extra.document(), extra.element(), output, QK_TString());
  DRAVOInterface::AppendOutputRow(extra.document(), extra.element(), output, "/out/sheet_Front.pdf");
  EXPECT_EQ(extra.Text(),
            "<Extra><Docplots><Menu Name=\"Style\" URL=\"/out/box one_Style.JPG\"/></Docplots>"
            "<Thumbnail><Path>/out/job.JPG</Path></Thumbnail><Thumbnail><Path/></Thumbnail>"
            "<Output Copies=\"2\" Name=\"Sample\" Result=\"Success\"/>"
            "<Output Name=\"Sample\" OutputPathName=\"/out/sheet_Front.pdf\" Result=\"Success\"/></Extra>");
}

// Designs come out in name order (Lid before Tray). The all_print_items value becomes a
// PrintItemList instead of a Variable: each name:count pair gives an Item, while Q without a count
// and the empty entry are skipped.
TEST(DesignInfoElementsTest, EmbeddedDesignsListTheirPrintItemsAndValues) {
  ExtraElement extra;
  DRAVOInterface::AppendEmbeddedDesignsElement(
      extra.document(), extra.element(),
      {{"Tray", {{"all_print_items", "P:2,Q,,R:4"}, {"NO_OF_UPS", "6"}}}, {"Lid", {{"NO_OF_UPS", "1"}}}});
  EXPECT_EQ(extra.Text(),
            "<Extra><EmbeddedDesigns><Design Name=\"Lid\"><Variable Name=\"NO_OF_UPS\" Value=\"1\"/></Design>"
            "<Design Name=\"Tray\"><Variable Name=\"NO_OF_UPS\" Value=\"6\"/><PrintItemList>"
            "<Item Name=\"P\" No_Of_UPs=\"2\"/><Item Name=\"R\" No_Of_UPs=\"4\"/></PrintItemList></Design>"
            "</EmbeddedDesigns></Extra>");

  ExtraElement none;
  DRAVOInterface::AppendEmbeddedDesignsElement(none.document(), none.element(), {});
  EXPECT_EQ(none.Text(), "<Extra><EmbeddedDesigns/></Extra>");
}

TEST(DesignInfoElementsTest, PrintItemsLeaveOutWhatTheyDoNotHave) {
  // Front sets every field; the default-constructed item has none, so its Item carries no
  // attributes and no layers.
  DRAVOInterface::PrintItemInfo front;
  front.name = "Front";
  front.id = "1";
  front.address = QK_TURL::FromLocalPath("/out/job_Front.JPG");
  // Layers keep their string ids and are written in the order given: 0, 10, 2.
  front.layers = {{"0", "Base"}, {"10", "Varnish"}, {"2", "Print"}};
  DRAVOInterface::PrintItemInfo unnamed;
  ExtraElement extra;
  DRAVOInterface::AppendPrintItemsElement(extra.document(), extra.element(), {front, unnamed});
  EXPECT_EQ(extra.Text(),
            "<Extra><PrintItems><Item Id=\"1\" Name=\"Front\" URL=\"/out/job_Front.JPG\">"
            "<Layer Id=\"0\" Name=\"Base\"/><Layer Id=\"10\" Name=\"Varnish\"/><Layer Id=\"2\" Name=\"Print\"/>"
            "</Item><Item/></PrintItems></Extra>");
}

TEST(DesignInfoElementsTest, DesignFactsForTheLayoutReport) {
  // The blank area is printed with six decimals (12.5 becomes 12.500000), and variables come out
  // in name order, L before W, though W is given first.
  CAD::DesignInfo design;
  design.designName = "box.kpx";
  design.boardCode = "FBB";
  design.boardDescription = "folding board";
  design.units = "millimeters";
  design.productBlankArea = 12.5;
  design.values = {{"W", "80"}, {"L", "120"}};
  ExtraElement extra;
  DRAVOInterface::AppendDesignElement(extra.document(), extra.element(), design);
  EXPECT_EQ(extra.Text(),
            "<Extra><Design><DesignName>box.kpx</DesignName><BoardCode>FBB</BoardCode>"
            "<BoardDesc>folding board</BoardDesc><Units>millimeters</Units>"
            "<ProdBlankAreaInCM2>12.500000</ProdBlankAreaInCM2>"
            "<Variable name=\"L\" value=\"120\"/><Variable name=\"W\" value=\"80\"/></Design></Extra>");
}

// `appended` counts the documents already added to the current results file; 0 starts a new
// export, so stale content is replaced rather than extended.
TEST(ResultsDocumentTest, EachExportStartsItsOwnResultsDocument) {
  TempFolder folder;
  const QK_TURL results = folder.WriteUrl("job.xml", "<Results><DESIGN name=\"stale\"/></Results>");
  const QK_TURL first = folder.WriteUrl("one.xml", "<DESIGN name=\"one\"/>");
  const QK_TURL second = folder.WriteUrl("two.xml", "<LAYOUT name=\"two\"/>");

  std::uint32_t appended = 0;
  // At 0, the stale DESIGN is dropped, one.xml's root is copied under a fresh Results element, and
  // the count becomes 1.
  EXPECT_EQ(DRAVOInterface::AppendToResultsDocument(results, first, appended), 1u);
  EXPECT_EQ(XmlFileText(results.LocalName().str()), "<Results><DESIGN name=\"one\"/></Results>");
  // At 1, the next root is appended after the first, and the count becomes 2.
  EXPECT_EQ(DRAVOInterface::AppendToResultsDocument(results, second, appended), 2u);
  EXPECT_EQ(XmlFileText(results.LocalName().str()), "<Results><DESIGN name=\"one\"/><LAYOUT name=\"two\"/></Results>");

  std::uint32_t nextExport = 0;
  // A fresh counter starts over, even though the file already holds entries.
  EXPECT_EQ(DRAVOInterface::AppendToResultsDocument(results, second, nextExport), 1u);
  EXPECT_EQ(XmlFileText(results.LocalName().str()), "<Results><LAYOUT name=\"two\"/></Results>");
}

// A plain file path is used as it is. Only a name starting with @, such as @Cartons:2:Tray, is
// opened and saved to a local .kpx file whose path then replaces it.
TEST_F(DesignInfoTest, OnlyADatabaseDesignIsCopiedToALocalFile) {
  std::int32_t warning = 0;
  QK_TString design = "/designs/box.kpx";
  EXPECT_CALL(cad, OpenDesign(_)).Times(0);
  EXPECT_CALL(cad, SaveDesign(_)).Times(0);
  cad.SaveReferencedDesignLocally(design, warning);
  EXPECT_EQ(design, QK_TString("/designs/box.kpx"));
  ::testing::Mock::VerifyAndClearExpectations(&cad);

  design = "@Cartons:2:Tray";
  QK_TString saved;
  EXPECT_CALL(cad, OpenDesign(QK_TString("@Cartons:2:Tray")));
  // Captures the path that is saved, so the test can see that it is written back into `design`.
  EXPECT_CALL(cad, SaveDesign(_)).WillOnce(Invoke([&saved](const QK_TString& path) {
    saved = path;
    return CAD::Status::kDoneWithRemarks;
  }));
  cad.SaveReferencedDesignLocally(design, warning);
  EXPECT_EQ(design, saved);
  EXPECT_TRUE(design.EndsWith(".kpx"));
  EXPECT_EQ(warning, 1) << "a save with remarks is a warning";
  EXPECT_EQ(task.Messages(),
            (std::vector<std::string>{"message 0 shapejobs.message.opendesignfromwcr @Cartons:2:Tray"}));
}

// Builds a custom variable with only its name set.
std::shared_ptr<CAD::CustomVariable> Custom(const char* name) {
  auto variable = std::make_shared<CAD::CustomVariable>();
  variable->name = name;
  return variable;
}

// Ticket variables are appended unless the design already has a variable of that name, compared
// without case. Ticket duplicates also give way to the first, and null entries are skipped. Here
// only Depth joins: Area and AREA match area, and depth matches Depth.
TEST(MergeCustomVariablesTest, TicketVariablesJoinUnlessTheDesignHasTheirName) {
  CAD::ShopCardTicketData record;
  record.customVariables = {Custom("Area"), nullptr, Custom("Depth"), Custom("AREA"), Custom("depth")};
  CAD::CustomVariableList design{Custom("area")};
  DRAVOInterface::MergeCustomVariables(record, design);
  ASSERT_EQ(design.size(), 2u);
  EXPECT_EQ(design[0]->name, QK_TString("area"));
  EXPECT_EQ(design[1], record.customVariables[2]) << "the ticket's own variable, not a copy";
}

TEST(VariableFieldsTest, CommasAndBackslashesWithinAFieldSurvive) {
  const std::vector<QK_TString> fields{"name", "Longest", "expression", "MAX(L,W)", "path", "C:\\x,\\"};
  const QK_TString joined = JoinVariableFields(fields);
  EXPECT_EQ(joined, QK_TString("name,Longest,expression,MAX(L\\,W),path,C:\\\\x\\,\\\\"));
  EXPECT_EQ(SplitVariableFields(joined), fields);
  EXPECT_EQ(SplitVariableFields("name,W"), (std::vector<QK_TString>{"name", "W"}));
  // Trailing empty fields are kept, yet an empty string gives no fields rather than one empty
  // field.
  EXPECT_EQ(SplitVariableFields("a,,"), (std::vector<QK_TString>{"a", "", ""}));
  EXPECT_TRUE(SplitVariableFields("").empty());
}

// Text that starts with its own XML declaration is written unchanged; text without one gets the
// UTF-8 declaration and a newline in front.
TEST_F(DesignInfoTest, AnXmlTextThatDeclaresItselfIsWrittenAsItIs) {
  const QK_TURL declared = QK_TURL::FromLocalPath(QK_TString(folder.File("declared.xml")));
  cad.WriteXMLText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DESIGN/>", declared);
  EXPECT_EQ(XmlFileText(declared.LocalName().str()), "<DESIGN/>");
  const QK_TURL bare = QK_TURL::FromLocalPath(QK_TString(folder.File("bare.xml")));
  cad.WriteXMLText("<DESIGN/>", bare);
  EXPECT_EQ(FileText(bare.LocalName().str()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DESIGN/>");
}

}  // namespace
