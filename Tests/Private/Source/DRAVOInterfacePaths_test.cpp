// Locations of the CAD operations: "file:" texts, network and local paths,
// output extensions, output folders and names, and the time script.
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ConnectedTask.h"
#include "QK_TFile.h"

namespace {

using CAD::DRAVOInterface;

TEST(PathsTest, FileSchemeIsDroppedAndNothingElse) {
  EXPECT_EQ(DRAVOInterface::LocalPathFromFileURL("file:C:/std/box.kpx").str(), "C:/std/box.kpx");
  EXPECT_EQ(DRAVOInterface::LocalPathFromFileURL("file:///std/box.kpx").str(), "///std/box.kpx");
  EXPECT_EQ(DRAVOInterface::LocalPathFromFileURL("/std/box.kpx").str(), "/std/box.kpx");
  EXPECT_EQ(DRAVOInterface::FileNameOfPath("C:\\designs\\box.kpx").str(), "box.kpx");
  EXPECT_EQ(DRAVOInterface::FileNameOfPath("box.kpx").str(), "box.kpx");
}

// ChangeExtension replaces an extension only when it belongs to a known set, compared ignoring
// case (".JPG", ".cff2", ".XML"). An unknown one such as ".txt" stays and the new one is appended,
// giving "a.txt.xml". An existing extension that equals the wanted one ignoring case is left as
// written, so "a.old" stays "a.old" rather than becoming "a.old.OLD".
TEST(PathsTest, KnownExtensionsAreReplacedOthersKeptTheWantedOneNotDoubled) {
  // ChangeExtension edits the URL it is given, so the lambda builds one from the local path and
  // reads its local name back afterwards.
  auto changed = [](const char* path, const char* extension) {
    QK_TURL url = QK_TURL::FromLocalPath(path);
    DRAVOInterface::ChangeExtension(url, extension);
    return url.LocalName().str();
  };
  EXPECT_EQ(changed("/out/a.JPG", ".PNG"), "/out/a.PNG");
  EXPECT_EQ(changed("/out/a.cff2", ".MFG"), "/out/a.MFG") << "known ignoring case";
  EXPECT_EQ(changed("/out/a.txt", ".xml"), "/out/a.txt.xml");
  EXPECT_EQ(changed("/out/a.XML", ".xml"), "/out/a.xml") << "a known one is replaced";
  EXPECT_EQ(changed("/out/a.old", ".OLD"), "/out/a.old");
  EXPECT_EQ(changed("/out/a", ".kpx"), "/out/a.kpx");
}

// Each test here gets a mock driver bound to the fixture's task, so paths resolve through the
// task's names and failures reach its event sink.
class PathsTaskTest : public TaskTest {
 protected:
  // NiceMock accepts calls that have no expectation without printing warnings.
  testing::NiceMock<MockDriver> cad{&task};
};

// The folder "<out/>/mfg/new" resolves through the task name "out". With no file name in the
// record, the name falls back to the task's "file" value "order-7", and ".MFG" is added, giving
// <folder>/mfg/new/order-7.MFG.
TEST_F(PathsTaskTest, ManufacturingFilesAreNamedInTheirResolvedFolder) {
  task.GetTName().Define("out", QK_TString(folder.path()));
  task.GetTName().Define("file", "order-7");
  CAD::LOTicketParam record;
  record.mfgOutputFolder = "<out/>/mfg/new";
  QK_TString name;
  QK_TURL mfg = cad.MakeMFGOutputPath(record, name);
  EXPECT_EQ(name.str(), "order-7") << "no name: the input file's";
  EXPECT_EQ(mfg.LocalName().str(), folder.File("mfg/new/order-7.MFG"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("mfg"))) << "named only: a delivered result makes its folder";

  // A given name has its extension replaced, so "sheet.mfg" becomes "sheet.MFG". Setting
  // layoutForProduction leaves that name unchanged.
  record.mfgOutputFileName = "sheet.mfg";
  EXPECT_EQ(cad.MakeMFGOutputPath(record, name).FileName().str(), "sheet.MFG");
  record.layoutForProduction = true;
  EXPECT_EQ(cad.MakeMFGOutputPath(record, name).FileName().str(), "sheet.MFG") << "production names alike";

  // A folder text that does not resolve throws the QK_EException checked below. It also reports a
  // severity-2 couldnotresolve message naming the unresolved text.
  record.mfgOutputFolder = "<nowhere/>";
  try {
    cad.MakeMFGOutputPath(record, name);
    ADD_FAILURE() << "no exception";
  } catch (const QK_EException& e) {
    EXPECT_EQ(e.QK_Message().str(), "Veltrop: <nowhere/> failed to resolved:");
  }
  EXPECT_EQ(sink.events.back(), "message 2 shapejobs.message.couldnotresolve <nowhere/>");
}

TEST_F(PathsTaskTest, PreviewsGoToTheirResolvedFolder) {
  task.GetTName().Define("out", QK_TString(folder.path()));
  CAD::LOTicketParam record;
  record.previewOutputFolder = "<out/>/previews";
  EXPECT_EQ(cad.MakePreviewOutputPath(record, "p.png").LocalName().str(), folder.File("previews/p.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("previews"))) << "named only: a delivered result makes its folder";
  // Prefixing "/" to the absolute folder path gives a two-slash network path. The expected result
  // maps it back to the local folder, with "/..//new" collapsed to "/new".
  record.previewOutputFolder = QK_TString("/" + folder.File("share/new")) + "/..//new";  // the share here: its folder
  EXPECT_EQ(cad.MakePreviewOutputPath(record, "p.png").LocalName().str(), folder.File("share/new/p.png"));
}

// A look at a result's locations that ends in a failure of any kind leaves
// the messages after it reported.
TEST_F(PathsTaskTest, AQuietLookThatFailsLeavesLaterMessagesReported) {
  // This handler throws on every lookup, so resolving "<failing/>" aborts with a
  // std::runtime_error instead of a QK_EException.
  struct Failing : TNameLookupHandler {
    bool Lookup(const QK_TString&, const QK_TString&, TName&, QK_TString&) override {
      throw std::runtime_error("no answer");
    }
  } failing;
  task.GetTName().SetLookupHandler("failing", &failing, true);
  CAD::LOTicketParam record;
  record.mfgOutputFileName = "<failing/>";
  record.mfgOutputFolder = QK_TString(folder.path());
  // The handler's exception leaves the quiet look unchanged in type.
  EXPECT_THROW(cad.QuietResultLocations(record), std::runtime_error);
  task.GetTName().RemoveLookupHandler("failing");
  // After the failed quiet look, a later failing resolution must still report exactly one message.
  // The events list would be empty if reporting had stayed off.
  EXPECT_THROW(cad.ResolveLayoutName("<nowhere/>"), QK_EException);
  EXPECT_EQ(sink.events, std::vector<std::string>{"message 2 shapejobs.message.couldnotresolve <nowhere/>"});
}

// WriteTimeScript writes one line that sets LAY.FIL1.TIME$ to the current time in whole seconds
// since the epoch. The value must lie between the clock readings taken before and after the call.
TEST_F(PathsTaskTest, TheTimeScriptSetsTheLayoutsTimeInSeconds) {
  using std::chrono::system_clock;
  const auto now = [] { return system_clock::to_time_t(system_clock::now()); };
  const auto before = now();
  const QK_TURL script(cad.WriteTimeScript());
  const auto after = now();
  const std::string text = QK_TFile::ReadAll(script).str();
  ASSERT_EQ(text.rfind("dset LAY.FIL1.TIME$ = \"", 0), 0u) << text;
  // 23 is the length of the prefix dset LAY.FIL1.TIME$ = " (5 + 14 + 3 + 1). stoll therefore
  // starts at the first digit and stops at the closing quote.
  const long long seconds = std::stoll(text.substr(23));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_EQ(text.back(), '\n');
}

// Without a task the driver has no temporary file to write the script to, so the call throws
// QK_EException.
TEST(PathsTest, WithoutATaskThereIsNoTemporaryFile) {
  testing::NiceMock<MockDriver> cad(nullptr);
  EXPECT_THROW(cad.WriteTimeScript(), QK_EException);
}

}  // namespace
