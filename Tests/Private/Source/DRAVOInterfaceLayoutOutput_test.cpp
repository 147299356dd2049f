// The output step of a chosen layout on a mock CAD application, and the
// identifying keys of an error entry.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "OperationDriver.h"
#include "WrittenFile.h"

namespace {

using ::testing::_;
using ::testing::DoDefault;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::Return;

class LayoutOutputTest : public OperationTest {
 protected:
  // An Enterprise ticket with PNG previews, and values naming the try file and grain direction 2.
  LayoutOutputTest() {
    ticket.databaseKind = "Enterprise";
    ticket.previewFileFormat = "PNG";
    values = {{"MFGFilePath", "file:///tmp/try/sheet_2_0.MFG"},
              {"PreviewFilePath", "file:///tmp/try/sheet_2.PNG"},
              {"GrainDirection", "2"}};
    ON_CALL(cad, GetImageSetting60()).WillByDefault(Return(5));
    // A save or an export adds to the file it names, as one that succeeded
    // does: each leaves a file that was not there so before.
    ON_CALL(cad, SaveDesign(_)).WillByDefault([](const QK_TString& path) { return WriteFileAt(path); });
    ON_CALL(cad, ExportImage(_, _, _, _, _, _, _, _, _))
        .WillByDefault([](std::int16_t, const QK_TString& path, auto...) { return WriteFileAt(path); });
    // The output folders exist before any save, and "mfg dir" has a space in its name.
    std::filesystem::create_directories(folder.File("mfg dir"));
    std::filesystem::create_directories(folder.File("preview"));
  }

  QK_TString Local(const std::string& name) { return QK_TString(folder.File(name)); }
  // Saves the chosen layout at "mfg dir/sheet.MFG" and its preview at
  // "preview/<preview>" (none without `preview`), reserved as a run does.
  int Save(const char* preview = "sheet.PNG") {
    CAD::DeliveredLocations delivered;
    CAD::Reservation mfg = delivered.Reserve(QK_TURL::FromLocalPath(Local("mfg dir/sheet.MFG")));
    CAD::Reservation image;
    if (preview != nullptr) image = delivered.Reserve(QK_TURL::FromLocalPath(Local(std::string("preview/") + preview)));
    // Without a preview name no image reservation is passed, so no image is exported.
    return cad.SaveChosenLayout(values, ticket, mfg, preview ? &image : nullptr);
  }
  std::string Saved() { return Local("mfg dir/sheet.MFG").str(); }
  // The files of the folder `name`, hidden ones included, in order.
  std::vector<std::string> Files(const std::string& name) const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File(name))) {
      files.push_back(entry.path().filename());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // The preview in URL form, as the preview message shows it.
  std::string Preview() { return QK_TURL(Local("preview/sheet.PNG")).ToString().str(); }

  TempFolder folder;
  CAD::LOTicketParam ticket;
  CAD::StringMap values;
};

TEST_F(LayoutOutputTest, TheLayoutIsOpenedSavedInTheOutputFolderExportedAndClosed) {
  {
    InSequence order;
    // The try file is opened by its local path. Option 72 is set to 1 here, whereas the nest pass
    // sets it to 0.
    EXPECT_CALL(cad, OpenDesign(QK_TString("/tmp/try/sheet_2_0.MFG")));
    EXPECT_CALL(cad, SetOption72(1));
    EXPECT_CALL(cad, SetOption36(0));
    EXPECT_CALL(cad, SaveDesign(IsBeside(Saved())));
    // The grain direction "2" from the values is passed as the seventh argument.
    EXPECT_CALL(cad, ExportImage(2, IsBeside(folder.File("preview/sheet.PNG")), 4205, 1875, 10, 5, 2, 1, 100));
    EXPECT_CALL(cad, CloseDesign());
  }
  // An Enterprise database never opens the design record.
  EXPECT_CALL(cad, OpenDesignRecord()).Times(0);
  EXPECT_EQ(Save(), 0);
  EXPECT_THAT(task.Messages(), ElementsAre("message 0 shapejobs.message.opendesign file:///tmp/try/sheet_2_0.MFG",
                                           "message 0 shapejobs.message.opendesign " + Saved(),
                                           "message 0 shapejobs.message.previewfilepath " + Preview(),
                                           "message 0 shapejobs.message.loclosingdesign"));
  // Each file in its place, nothing left under a hidden name.
  EXPECT_EQ(Files("mfg dir"), std::vector<std::string>{"sheet.MFG"});
  EXPECT_EQ(Files("preview"), std::vector<std::string>{"sheet.PNG"});
}

TEST_F(LayoutOutputTest, AConventionalServerGetsThePeopleBeforeTheOptionsAndAPersonNotFoundWarns) {
  ticket.databaseKind = "Conventional";
  ticket.dbInfo.ownerName = "Nobody";
  {
    InSequence order;
    EXPECT_CALL(cad, OpenDesign(_));
    // A Conventional database opens and releases the design record before option 72 is set. The
    // owner "Nobody" is not found, so Save returns 1.
    EXPECT_CALL(cad, OpenDesignRecord());
    EXPECT_CALL(cad, ReleaseDesignRecord());
    EXPECT_CALL(cad, SetOption72(1));
  }
  EXPECT_EQ(Save(), 1);
}

TEST_F(LayoutOutputTest, ASaveWithRemarksOrAFailedPreviewWarnsAndTheDesignIsStillClosed) {
  // The first save reports remarks through WriteFileAt's second argument and the second save
  // succeeds. The second export returns 4, which logs the error string. Both runs return 1 and
  // still close the design.
  EXPECT_CALL(cad, SaveDesign(_))
      .WillOnce([](const QK_TString& path) { return WriteFileAt(path, 1); })
      .WillOnce(DoDefault());
  EXPECT_CALL(cad, ExportImage(_, _, _, _, _, _, _, _, _)).WillOnce(DoDefault()).WillOnce(Return(4));
  ON_CALL(cad, GetErrorString()).WillByDefault(Return(QK_TString("disk full")));
  EXPECT_CALL(cad, CloseDesign()).Times(2);
  EXPECT_EQ(Save(), 1);
  EXPECT_EQ(Save(), 1);
  EXPECT_EQ(task.Messages().at(7), "message 2 shapejobs.message.previewfailed disk full");
}

TEST_F(LayoutOutputTest, ThePreviewKindAndGrainFollowTheTicketAndValuesAndNoPreviewIsNoExport) {
  EXPECT_CALL(cad, CloseDesign()).Times(3);
  values["GrainDirection"] = "Vertical";
  ticket.previewFileFormat = "jpeg";
  // "jpeg" exports with kind 1 under a .JPG name, and the grain "Vertical" is passed as 0.
  EXPECT_CALL(cad, ExportImage(1, IsBeside(folder.File("preview/sheet.JPG")), _, _, _, _, 0, _, _));
  Save("sheet.JPG");
  EXPECT_EQ(Files("preview"), std::vector<std::string>{"sheet.JPG"});
  ticket.previewFileFormat = "GIF";
  // "GIF" exports with kind 0, under the name given without an extension.
  EXPECT_CALL(cad, ExportImage(0, IsBeside(folder.File("preview/sheet")), _, _, _, _, _, _, _));
  Save("sheet");
  EXPECT_EQ(Files("preview"), (std::vector<std::string>{"sheet", "sheet.JPG"}));
  EXPECT_EQ(Save(nullptr), 0);
  // A run with a preview logs four messages and one without logs three: 4 + 4 + 3 = 11.
  EXPECT_EQ(task.Messages().size(), 11u) << "no preview message the third time";
}

TEST(ErrorEntryTest, TheIdentifyingKeysAreAddedOnceAndKeepTheirFirstValues) {
  CAD::StringMap entry{{"ErrorMsg", "Design not found"}};
  // The first call adds FormatClass, MFGTemplate, GrainDirection and NestingType as text. The
  // second call finds them already present and changes none of them, and keys that were there
  // before, such as ErrorMsg, stay.
  CAD::DRAVOInterface::MakeErrorEntry("Cartons", "t1.MFG", -1, 4, entry);
  CAD::DRAVOInterface::MakeErrorEntry("Other", "t2.MFG", 2, 1, entry);
  EXPECT_EQ(entry, (CAD::StringMap{{"ErrorMsg", "Design not found"},
                                   {"FormatClass", "Cartons"},
                                   {"GrainDirection", "-1"},
                                   {"MFGTemplate", "t1.MFG"},
                                   {"NestingType", "4"}}));
}

}  // namespace
