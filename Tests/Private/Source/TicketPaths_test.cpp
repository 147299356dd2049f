// The one resolution of a path a ticket names for writing, over every form
// it takes and every refusal, and the making of its folders.
#include "TicketPaths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "ConnectedTask.h"
#include "QK_TFile.h"

namespace {

namespace fs = std::filesystem;

class TicketPathsTest : public TaskTest {
 protected:
  const CAD::TicketPathParameter mfg{"MFG_OUTPUT_FOLDER", "shapejobs.message.mfgpathempty"};
  const CAD::TicketPathParameter outputDir{"outputDir"};

  // The path resolved, or the events and the failure it gave.
  std::string Resolve(const std::string& text, const CAD::TicketPathParameter& parameter) {
    sink.events.clear();
    try {
      return CAD::ResolveTicketPath(QK_TString(text), parameter, &task, QK_TString(folder.path())).LocalName().str();
    } catch (const TaskError&) {
      return "refused: " + (sink.events.empty() ? std::string() : sink.events.back());
    } catch (const QK_ECouldNotCreateDirectory& e) {
      return "cannot: " + e.QK_Data().AsString().str() + " " + e.QK_Message().str();
    }
  }
};

TEST_F(TicketPathsTest, EveryFormResolvesOrIsRefusedNamingWhatIsAtFault) {
  // The test's folder is a mounted share: its first two levels as host and share.
  const std::string base = folder.path();
  const std::string share = "/" + base.substr(0, base.find('/', base.find('/', 1) + 1));
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"../up", fs::path(base).parent_path().string() + "/up"},
      {"/abs/a%25", "/abs/a%25"},
      {"file:rel/a%20b", base + "/rel/a b"},
      {"file:///abs/a%20b", "/abs/a b"},
      {"file://localhost/abs", "/abs"},
      {"out/12:30", base + "/out/12:30"},
      {"/" + base + "/sub", base + "/sub"},
      {"\\" + base + "\\sub", base + "/sub"},
      {"file:/" + base + "/sub", base + "/sub"},
      {"c:/x", "refused: message 2 shapejobs.error.invaliddesignurl c:/x"},
      {"file:C:/x", "refused: message 2 shapejobs.error.invaliddesignurl file:C:/x"},
      {"file:///C:/x", "refused: message 2 shapejobs.error.invaliddesignurl file:///C:/x"},
      {"", "refused: message 2 shapejobs.message.mfgpathempty"},
      {"file:", "refused: message 2 shapejobs.message.mfgpathempty"},
      {"file:// ", "refused: message 2 shapejobs.message.mfgpathempty"},
      {"\\\\nohost\\share", "cannot: //nohost/share Cannot create the folder: the network share is not mounted here"},
      {"//nohost", "cannot: //nohost Cannot create the folder: the network path names no host and share"},
      {share + "/../../tmp", "cannot: " + share + " Cannot create the folder: the path climbs above its network share"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.text, mfg), c.expected) << c.text;
  EXPECT_FALSE(fs::exists("/nohost"));
  EXPECT_EQ(Resolve("file://", outputDir), "cannot: outputDir Cannot create the folder: the parameter names no folder");
}

TEST_F(TicketPathsTest, FoldersAreMadeLevelByLevelNamingTheOneAtFault) {
  const QK_TURL deep = folder.Url().Child("a/b/c");
  CAD::MakeFolder(deep);
  CAD::MakeFolder(deep);  // there already: nothing happens
  EXPECT_TRUE(fs::is_directory(deep.LocalName().str()));
  fs::create_symlink("loop", folder.File("loop"));
  try {
    CAD::MakeFolder(folder.Url().Child("loop/sub"));
    ADD_FAILURE() << "made through a link loop";
  } catch (const QK_ECouldNotCreateDirectory& e) {
    EXPECT_EQ(e.QK_Data().AsString().str(), folder.File("loop"));
    EXPECT_EQ(e.QK_Message().str(), "Cannot create the folder: Too many levels of symbolic links");
  }
}

}  // namespace
