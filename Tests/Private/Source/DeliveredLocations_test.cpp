// The record of the files a run wrote: one file under every spelling of
// its path, the "_N" names of a file the run holds, and the ticket's own
// output held for its input until it is written.
#include "DeliveredLocations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

QK_TURL Url(const std::string& path) { return QK_TURL::FromLocalPath(QK_TString(path)); }

TEST(DeliveredLocationsTest, AFileIsOneUnderEverySpellingOfItsPath) {
  TempFolder folder;
  const std::string root = folder.path();
  fs::create_directories(root + "/out/L");
  fs::create_directory_symlink(root + "/out/L", root + "/link");
  CAD::DeliveredLocations record;
  record.Add(Url(root + "/out/L/a.MFG"));
  for (const std::string spelling : {"/out/./L/a.MFG", "/out//L/a.MFG", "/out/none/../L/a.MFG", "/link/a.MFG"}) {
    EXPECT_TRUE(record.Has(Url(root + spelling))) << spelling;
  }
  EXPECT_TRUE(record.Has(Url(fs::relative(root + "/out/L/a.MFG").string()))) << "relative to the working folder";
  EXPECT_FALSE(record.Has(Url(root + "/out/L/b.MFG")));
  EXPECT_FALSE(record.Has(Url(root + "/out/a.MFG")));
}

TEST(DeliveredLocationsTest, AHeldNameTakesTheNextFreeOneAndTheOwnOutputIsHeldUntilWritten) {
  CAD::DeliveredLocations record;
  EXPECT_EQ(record.FreeLocation(Url("/out/a.JPG")), Url("/out/a.JPG"));
  record.Add(Url("/out/a.JPG"));
  EXPECT_EQ(record.FreeLocation(Url("/out/a.JPG")), Url("/out/a_1.JPG")) << "the same input's file";
  record.Add(Url("/out/a_1.JPG"));
  EXPECT_EQ(record.FreeLocation(Url("/out/a.JPG")), Url("/out/a_2.JPG"));

  record.BeginInput(3);
  EXPECT_EQ(record.FreeLocation(Url("/out/a.JPG")), Url("/out/a_3.JPG")) << "numbered by the input";
  const QK_TURL own = record.Claim(Url("/out/card.xml"));
  EXPECT_EQ(own, Url("/out/card.xml"));
  EXPECT_FALSE(record.ByThisInput(own)) << "held, not written";
  EXPECT_EQ(record.FreeLocation(Url("/out/card.xml")), Url("/out/card_3.xml")) << "no other file takes its name";
  record.Add(own);
  EXPECT_TRUE(record.ByThisInput(own));
  record.BeginInput(4);
  EXPECT_FALSE(record.ByThisInput(own));
}

}  // namespace
