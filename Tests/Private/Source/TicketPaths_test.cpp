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
  // mfg has a message key for an empty path and outputDir has none: an empty MFG_OUTPUT_FOLDER is
  // refused through the task with that key, while an empty outputDir throws a folder error naming
  // the parameter.
  const CAD::TicketPathParameter mfg{"MFG_OUTPUT_FOLDER", "shapejobs.message.mfgpathempty"};
  const CAD::TicketPathParameter outputDir{"outputDir"};

  // The path resolved, or the events and the failure it gave; `named` is
  // what its refusals name, when not the text.
  std::string Resolve(const std::string& text, const CAD::TicketPathParameter& parameter,
                      const std::string& named = std::string()) {
    return Outcome([&] {
      // The test folder is the base that relative texts resolve against.
      return CAD::ResolveTicketPath(QK_TString(text), parameter, &task, QK_TString(folder.path()), QK_TString(named));
    });
  }

  template <class Resolution>
  std::string Outcome(Resolution resolve) {
    // Clearing the events first makes a refusal report only this call's event.
    sink.events.clear();
    try {
      return resolve().LocalName().str();
    } catch (const TaskError&) {
      // A refusal gives "refused: " with the last event, a folder failure "cannot: " with the
      // exception's data and message; any other exception leaves the test.
      return "refused: " + (sink.events.empty() ? std::string() : sink.events.back());
    } catch (const QK_ECouldNotCreateDirectory& e) {
      return "cannot: " + e.QK_Data().AsString().str() + " " + e.QK_Message().str();
    }
  }
};

TEST_F(TicketPathsTest, EveryFormResolvesOrIsRefusedNamingWhatIsAtFault) {
  // The test's folder is a mounted share: its first two levels as host and share.
  const std::string base = folder.path();
  // For a base of "/tmp/t1/x" the slash ending the second level is at 7, so share is "//tmp/t1".
  const std::string share = "/" + base.substr(0, base.find('/', base.find('/', 1) + 1));
  // Relative texts join the base, a plain path keeps its percent signs while a file URL is
  // decoded, localhost is dropped, a colon inside a name is kept, and the base written as a
  // network path, by a doubled slash or by backslashes, resolves to the base itself; drive letters
  // are refused naming the text, empty forms with the parameter's key.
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
  // The unmounted share is reported without anything being made at its path.
  EXPECT_FALSE(fs::exists("/nohost"));
  EXPECT_EQ(Resolve("file://", outputDir), "cannot: outputDir Cannot create the folder: the parameter names no folder");
  // "%00" decodes to NUL, which is refused.
  EXPECT_EQ(Resolve("file:out/a%00b", outputDir),
            "cannot: outputDir Cannot create the folder: the path holds a NUL character");
  // None of the refused texts left a folder behind.
  EXPECT_FALSE(fs::exists(folder.File("out")));
}

// A save path's refusals name its whole target, the save name joined to it.
TEST_F(TicketPathsTest, ASavePathWarnsOfNothingNamedAndNamesItsTargetWhenRefused) {
  // The third field marks a save path: an empty one gives a warning event starting "message 1" and
  // an empty result instead of a refusal.
  const CAD::TicketPathParameter save{"Save Path", "shapejobs.message.dravorebuildpathempty", true};
  const std::string base = folder.path();
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"file:" + base + "/x", base + "/x"},
      {"file:C:/x", "refused: message 2 shapejobs.error.invaliddesignurl file:C:/x/saved"},
      {"file:", "message 1 shapejobs.message.dravorebuildpathempty"},
      {"file://", "message 1 shapejobs.message.dravorebuildpathempty"},
      {"file://localhost", "message 1 shapejobs.message.dravorebuildpathempty"},
  };
  for (const auto& c : cases) {
    // The named target is the text with "/saved" joined, so the drive refusal quotes
    // "file:C:/x/saved".
    const std::string resolved = Resolve(c.text, save, c.text + "/saved");
    // An empty result is checked by its last event.
    EXPECT_EQ(resolved.empty() ? sink.events.back() : resolved, c.expected) << c.text;
  }
}

TEST_F(TicketPathsTest, AFileIsOneNameInItsFolder) {
  const QK_TURL out = folder.Url().Child("out");
  // "%41" in a name is kept as written, not decoded.
  EXPECT_EQ(CAD::FileIn(out, "re%41built.kpx", "Save Name").LocalName().str(), folder.File("out/re%41built.kpx"));
  const std::string longest(255, 'n');
  // A name of 255 characters is accepted whole.
  EXPECT_EQ(CAD::FileIn(out, QK_TString(longest), "Save Name").FileName().str(), longest);
  // Climbing, separators of either kind, "." and "..", blanks, an inner NUL and 256 characters are
  // each refused, with the parameter name as the exception's data.
  for (const std::string& name : std::vector<std::string>{"../../x", "..\\..\\x", "a/b", ".", "..", "  ",
                                                          std::string("a\0b", 3), longest + "n"}) {
    try {
      CAD::FileIn(out, QK_TString(name), "MFG_OUTPUT_FILE_NAME");
      ADD_FAILURE() << "joined " << name;
    } catch (const QK_ECouldNotWriteFile& e) {
      EXPECT_EQ(e.QK_Data().AsString().str(), "MFG_OUTPUT_FILE_NAME") << name;
    }
  }
  const CAD::TicketPathParameter output{"OutputPathName"};
  EXPECT_EQ(Resolve("out/card.pdf", output), folder.File("out/card.pdf"));
  // ResolveTicketFilePath also needs a file name at the end: a root, a trailing slash, a final
  // "..", an empty URL or a NUL each throw.
  for (const char* text : {"file:///", "out/", "out/..", "file:", "file:out/a%00b.pdf"}) {
    EXPECT_THROW(CAD::ResolveTicketFilePath(QK_TString(text), output, &task), QK_ECouldNotWriteFile) << text;
  }
}

// A value from outside the ticket is bound into the part of the folder text
// that holds it: never a path form of its own, never decoded, never
// climbing; what the ticket's own text says is read as a path.
TEST_F(TicketPathsTest, AValueIsBoundIntoThePartThatHoldsIt) {
  const std::string base = folder.path();
  const std::string refused = "cannot: MFG_OUTPUT_FOLDER Cannot create the folder: the value ";
  // Inside a value, slashes and backslashes split levels, but a leading slash, a host form or a
  // URL form names nothing of its own, percent codes stay undecoded, "." levels go and any ".." is
  // refused; glued to ticket text the value continues that level, as in "customer-x", and a "."
  // glued after "." would make "..", which is refused; for a base of "/tmp/t1/x" the network case
  // puts "//tmp/" before the value.
  const struct {
    std::string before, value, after, expected;
  } cases[] = {
      {"file:out/", "%2e%2e/%2e%2e", "", base + "/out/%2e%2e/%2e%2e"},
      {"out/", "..%2fx", "", base + "/out/..%2fx"},
      {"out/", "/etc", "", base + "/out/etc"},
      {"out/", "file:///etc", "", base + "/out/file:/etc"},
      {"out/", "C:\\x", "", base + "/out/C:/x"},
      {"out/", "\\\\host\\share", "", base + "/out/host/share"},
      {"out/a", "..", "/x", refused + "\"..\" holds a \"..\": a value never climbs"},
      {"out/", "a/./b/", "", base + "/out/a/b"},
      {"out/", "", "", base + "/out"},
      {"", "x", "/y", base + "/x/y"},
      // Glued to the ticket's text, a value stays in that part.
      {"jobs/customer-", "/../other", "", refused + "\"/../other\" holds a \"..\": a value never climbs"},
      {"jobs/customer-", "/x", "", base + "/jobs/customer-x"},
      {"jobs/customer-", "a/b", "", base + "/jobs/customer-a/b"},
      {"out/layout/.", ".", "", base + "/out/layout"},
      {"file:out/layout/%2e%2e", "/x", "", base + "/out/layout/..x"},
      {"out/.", ".", "./x", refused + "\".\" leaves \"..\" of the part it is put into"},
      // The ticket's own ".." is the ticket's: it takes the value's part.
      {"out/", "a/b", "/../c", base + "/out/c"},
      {"out/", "a/../b", "", refused + "\"a/../b\" holds a \"..\": a value never climbs"},
      {"out/", "../../x", "", refused + "\"../../x\" holds a \"..\": a value never climbs"},
      {"file:///tmp/", "a\\..", "", refused + "\"a\\..\" holds a \"..\": a value never climbs"},
      {"//" + base.substr(1, base.find('/', 1)), "x", "",
       "cannot: MFG_OUTPUT_FOLDER Cannot create the folder: a value cannot name a network host or share"},
      {"", "  ", "", "refused: message 2 shapejobs.message.mfgpathempty"},
      {"", ".", "", "refused: message 2 shapejobs.message.mfgpathempty"},
      {"C:/", "v", "", "refused: message 2 shapejobs.error.invaliddesignurl C:/v"},
      // Only a binding makes a marker: a decoded one is refused.
      {"file:out/%1A0%1A", "x", "",
       "cannot: MFG_OUTPUT_FOLDER Cannot create the folder: the path holds a control character"},
  };
  for (const auto& c : cases) {
    CAD::PathValues values;
    // Bind records the value in `values` and returns the text that marks where it goes, so each
    // case reads as the ticket text before it, the value and the text after it.
    const QK_TString text =
        QK_TString(c.before) + values.Bind("formatclass", QK_TString(c.value)) + QK_TString(c.after);
    const std::string resolved =
        Outcome([&] { return CAD::ResolveBoundTicketPath(text, values, mfg, &task, QK_TString(base)); });
    EXPECT_EQ(resolved, c.expected) << c.before << c.value << c.after;
  }
  // A percent-encoded control character in plain ticket text is refused as well.
  EXPECT_EQ(Resolve("file:out/%1ax", outputDir),
            "cannot: outputDir Cannot create the folder: the path holds a control character");
  // The refused cases made no folder.
  EXPECT_FALSE(fs::exists(folder.File("out")));
}

TEST_F(TicketPathsTest, FoldersAreMadeLevelByLevelNamingTheOneAtFault) {
  const QK_TURL deep = folder.Url().Child("a/b/c");
  // All three missing levels are made by one call.
  CAD::MakeFolder(deep);
  CAD::MakeFolder(deep);  // there already: nothing happens
  EXPECT_TRUE(fs::is_directory(deep.LocalName().str()));
  // The link points at itself, so making loop/sub fails at the link, which is named in the data,
  // with the system's error text.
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
