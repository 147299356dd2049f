// The record of the files a run wrote knows a file under every spelling of
// its path: "." and ".." parts, doubled separators, a link to its folder,
// the path relative to the working folder.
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
    EXPECT_EQ(record.FreeLocation(Url(root + spelling)),
              Url(root + spelling.substr(0, spelling.size() - 4) + "_1.MFG"));
  }
  EXPECT_TRUE(record.Has(Url(fs::relative(root + "/out/L/a.MFG").string())));
  EXPECT_FALSE(record.Has(Url(root + "/out/L/b.MFG")));
  EXPECT_FALSE(record.Has(Url(root + "/out/a.MFG")));
}

}  // namespace
