// The results of a layout run: best nest and lowest scrap, the delivered
// file locations, and the preview of each delivered result.
#include <filesystem>

#include <gmock/gmock.h>
#include <boost/lexical_cast.hpp>

#include "OperationDriver.h"
#include "QK_EException.h"

namespace {

using CAD::DRAVOInterface;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;

// A nest of `ups` one-ups on a sheet of `length` by 50, for design `name`.
struct Nests {
  // Add appends one nest to each of the three parallel lists at the same index, so values, designs
  // and custom stay index for index; the fixed width of 50 means a nest's sheet area depends only
  // on its length.
  void Add(const char* scrap, const char* length, const char* ups, const char* name) {
    values.push_back(std::make_shared<CAD::StringMap>(
        CAD::StringMap{{"ScrapPercent", scrap}, {"SheetLength", length}, {"SheetWidth", "50"}, {"TotalOneUps", ups}}));
    designs.emplace_back().designName = name;
    custom.push_back({CAD::StringMap{{"V", name}}});
  }
  // Best stores the returned index and returns the chosen design's name. The chosen values, design
  // and custom list are outputs of each call, and they come back empty when no nest qualifies.
  std::string Best() {
    index = DRAVOInterface::SelectBestNest(values, designs, custom, chosen, design, chosenCustom);
    return design.designName.str();
  }
  std::vector<std::shared_ptr<CAD::StringMap>> values;
  std::vector<CAD::DesignInfo> designs;
  std::vector<CAD::StringMapList> custom;
  CAD::StringMap chosen;
  CAD::DesignInfo design;
  CAD::StringMapList chosenCustom;
  int index = 0;
};

// Scrap area per one-up is scrap percent times the sheet area, divided by the one-ups. "8/2" gives
// 8% of 100×50, so 400/2 = 200. "10/4" gives 500/4 = 125. "same score" gives 20% of 50×50, so
// 500/4 = 125 as well, and the tie keeps the earlier nest. The nest with zero one-ups is never
// chosen, despite its zero scrap.
TEST(SelectionTest, TheBestNestHasTheLeastScrapAreaPerOneupTiesKeepTheEarlierEmptyOnesDoNotCount) {
  Nests nests;
  nests.Add("0", "100", "0", "no one-ups");
  nests.Add("8", "100", "2", "8/2");
  nests.Add("10", "100", "4", "10/4");
  nests.Add("20", "50", "4", "same score");
  EXPECT_EQ(nests.Best(), "10/4");
  EXPECT_EQ(nests.index, 2);
  EXPECT_EQ(nests.chosen.at("ScrapPercent").str(), "10");
  EXPECT_EQ(nests.chosenCustom.at(0).at("V").str(), "10/4");
  // Only the zero-one-up nest is left in values, while designs and custom keep four entries. No
  // nest qualifies, so the index is -1.
  nests.values.erase(nests.values.begin() + 1, nests.values.end());
  EXPECT_EQ(nests.Best(), "");
  EXPECT_EQ(nests.index, -1);
  EXPECT_TRUE(nests.chosen.empty() && nests.chosenCustom.empty());
  // With one-ups the nest is scored again, and the missing sheet length makes the conversion fail.
  // The bad_lexical_cast propagates out of the selection instead of the nest being skipped.
  nests.values[0]->erase("SheetLength");
  nests.values[0]->at("TotalOneUps") = "3";
  EXPECT_THROW(nests.Best(), boost::bad_lexical_cast);
}

// Sheet size and one-ups play no part here. "b" and "c" tie at 7.25 even though "b" has a 900-long
// sheet and a single one-up, and the earlier one is kept.
TEST(SelectionTest, AProductionResultHasTheLowestScrapAloneTheEarlierOnTies) {
  Nests nests;
  nests.Add("12.5", "1", "9", "a");
  nests.Add("7.25", "900", "1", "b");
  nests.Add("7.25", "1", "9", "c");
  DRAVOInterface::SelectLowestScrapResult(nests.values, nests.designs, nests.custom, nests.chosen, nests.design,
                                          nests.chosenCustom);
  EXPECT_EQ(nests.design.designName.str(), "b");
}

class ResultPathTest : public OperationTest {
 protected:
  // Defining "out" as the temporary folder lets "<out/>/preview" resolve under it.
  ResultPathTest() {
    task.GetTName().Define("out", QK_TString(folder.path()));
    ticket.previewOutputFolder = "<out/>/preview";
    ticket.previewFileFormat = "PNG";
  }
  std::string Url(const std::string& name) { return QK_TURL(QK_TString(folder.File(name))).ToString().str(); }

  TempFolder folder;
  CAD::LOTicketParam ticket;
  CAD::StringMap values;
};

TEST_F(ResultPathTest, APreviewTakesItsResultsNameWithTheFormatsExtension) {
  // Resolving only builds the path; the preview folder is not created until a result is delivered.
  EXPECT_EQ(cad.ResolvePreviewFilePath("sheet_a", ticket).ToString().str(), Url("preview/sheet_a.PNG"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("preview"))) << "named only: made for the result delivered";
  // The format "jpeg" becomes the extension JPG, and the name's own ".MFG" extension is replaced,
  // not kept.
  ticket.previewFileFormat = "jpeg";
  EXPECT_EQ(cad.ResolvePreviewFilePath("sheet_a.MFG", ticket).ToString().str(), Url("preview/sheet_a.JPG"));
  ticket.previewFileFormat = "GIF";
  // A format with no known extension, such as GIF, leaves the name without one.
  EXPECT_EQ(cad.ResolvePreviewFilePath("sheet_a", ticket).ToString().str(), Url("preview/sheet_a"));
  EXPECT_THAT(task.Messages(), ElementsAre());
}

TEST_F(ResultPathTest, AFolderWithoutValueIsReportedAndThrown) {
  // A name with no defined value makes resolving fail. The failure is both logged at level 2 and
  // thrown as QK_EException.
  ticket.previewOutputFolder = "<nowhere/>";
  try {
    cad.ResolvePreviewFilePath("sheet", ticket);
    FAIL() << "no exception";
  } catch (const QK_EException& e) {
    EXPECT_EQ(e.QK_Message().str(), "Veltrop: <nowhere/> failed to resolved:");
  }
  EXPECT_THAT(task.Messages(), ElementsAre("message 2 shapejobs.message.couldnotresolve <nowhere/>"));
}

class EntryPreviewTest : public ResultPathTest {
 protected:
  EntryPreviewTest() {
    ticket.generatePreview = true;
    names.grainDirection = "2";
    // The image setting of 7 reappears as ExportImage's sixth argument, and the error string is
    // what a failed export reports.
    ON_CALL(cad, GetImageSetting60()).WillByDefault(Return(7));
    ON_CALL(cad, GetErrorString()).WillByDefault(Return(QK_TString("disk full")));
  }
  int Write() {
    return cad.WriteEntryPreview(cad.EntryPreviewLocation("sheet_1", tryFolder.Url(), ticket), ticket, names, values);
  }

  TempFolder tryFolder;
  CAD::LayoutTemplateNames names;
};

TEST_F(EntryPreviewTest, AResultsPreviewIsExportedAndReported) {
  const std::string path = folder.File("preview/sheet_1.PNG");
  // The first export returns 0 and the second returns 3. A nonzero result makes Write return 1 and
  // adds a previewfailed message after that run's previewfilepath message.
  EXPECT_CALL(cad, ExportImage(2, QK_TString(path), 4205, 1875, 10, 7, 2, 1, 100))
      .WillOnce(Return(0))
      .WillOnce(Return(3));
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(values.at("PreviewFilePath").str(), Url("preview/sheet_1.PNG"));
  EXPECT_EQ(Write(), 1);
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.previewfilepath " + Url("preview/sheet_1.PNG"),
                                           "message 0 shapejobs.message.previewfilepath " + Url("preview/sheet_1.PNG"),
                                           "message 2 shapejobs.message.previewfailed disk full"));
}

TEST_F(EntryPreviewTest, InProductionThePreviewIsOnlyNamedInTheTryFolderAndWithoutPreviewsNothingHappens) {
  // In production no image is exported; the recorded path points into the try folder and not into
  // the preview folder.
  ticket.layoutForProduction = true;
  EXPECT_CALL(cad, ExportImage(_, _, _, _, _, _, _, _, _)).Times(0);
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(values.at("PreviewFilePath").str(), QK_TURL(QK_TString(tryFolder.File("sheet_1.PNG"))).ToString().str());
  EXPECT_FALSE(std::filesystem::exists(folder.File("preview")));
  // With previews turned off, Write adds no value and logs no event.
  ticket.generatePreview = false;
  values.clear();
  EXPECT_EQ(Write(), 0);
  EXPECT_TRUE(values.empty());
  EXPECT_THAT(task.sink.events, ElementsAre());
}

}  // namespace
