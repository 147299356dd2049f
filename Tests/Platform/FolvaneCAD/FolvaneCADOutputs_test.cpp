// The main control's outputs and the journal of the files the stand-in
// writes, driven with the ids and argument types that the program sends.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>

#include "Base/FolvaneCADText.h"
#include "FolvaneCADPictureFiles.h"
#include "FolvaneCADTestSupport.h"
#include "PausedChild.h"

namespace {

// The ids that differ between the flavours.
struct ControlIds {
  // Each flavour's dispatch ids sit in these fields, and the test bodies reach every operation
  // through a flavour's set so that one body serves both flavours.
  const wchar_t* progId;
  DISPID open, writeOutput, selectPrintItem, errorText, save, thumbnail;
};
// The values follow the field order: progId, then open, writeOutput, selectPrintItem, errorText,
// save and thumbnail. Both flavours use 2 for open, and every other id differs.
constexpr ControlIds kConventionalControl = {L"FolvaneCAD-X.DravoCtrl.1", 2, 42, 57, 31, 41, 90};
constexpr ControlIds kEnterpriseControl = {L"FolvaneCAD-X.EDravoCtrl.1", 2, 36, 50, 25, 35, 79};
// Only the enterprise path of OpenCarton calls this. The conventional flavour sets its data folder
// through conventional::kDefaults instead.
constexpr DISPID kEnterpriseLogin = 1;

class OutputsTest : public FolvaneCADTest {
 protected:
  void SetUp() override {
    FolvaneCADTest::SetUp();
    // The journal test sets this variable, and a control reads it when it is created. Clearing it
    // here keeps controls made by other tests from writing a journal.
    unsetenv("FOLVANECAD_JOURNAL");
    design_ = Wide(folder_.Write("designs/carton.kpx", kCartonDesign));
    data_ = folder_.File("data");
    std::filesystem::create_directories(data_);
  }

  // A control of the flavour with the carton open and `data_` as its data
  // folder (the defaults location, or the login location).
  COleDispatchDriver& OpenCarton(const ControlIds& ids) {
    COleDispatchDriver& cad = Create(ids.progId);
    // This compares addresses, not contents. Only the kEnterpriseControl object itself takes the
    // login path, and a copy with the same ids would be opened the conventional way.
    if (&ids == &kEnterpriseControl) {
      // The login's first argument is the data folder, so the spool files of an enterprise control
      // land under data_ just as they do for a conventional one.
      EXPECT_EQ(Status(cad, kEnterpriseLogin, VTS_BSTR VTS_BSTR VTS_BSTR VTS_I2 VTS_I2, Wide(data_).c_str(),
                       L"designer", L"secret", short(0), short(0)),
                0);
      EXPECT_EQ(Status(cad, ids.open, VTS_BSTR, design_.c_str()), 0);
    } else {
      EXPECT_EQ(Status(cad, conventional::kDefaults, VTS_BSTR, Wide(data_).c_str()), 0);
      // The conventional open takes a second short argument that the enterprise open does not.
      EXPECT_EQ(Status(cad, ids.open, VTS_BSTR VTS_I2, design_.c_str(), short(1)), 0);
    }
    return cad;
  }

  // Returns the control's status. An empty path sends the output to a numbered spool file in the
  // data folder instead of a named file.
  static short WriteOutput(COleDispatchDriver& cad, const ControlIds& ids, const std::wstring& name, short sample,
                           const std::string& path) {
    return Status(cad, ids.writeOutput, VTS_BSTR VTS_I2 VTS_BSTR, name.c_str(), sample, Wide(path).c_str());
  }

  static std::wstring ErrorText(COleDispatchDriver& cad, const ControlIds& ids) { return OutText(cad, ids.errorText); }

  // The separate stretches of ink down column x.
  static int InkRuns(const Pixels& pixels, int x) {
    // Counts each place where the column passes from white into ink. For example, ink at rows 10
    // to 12 and 700 to 702 gives 2, and a blank column gives 0.
    int runs = 0;
    bool inInk = false;
    for (int y = 0; y < pixels.height; ++y) {
      bool ink = pixels.IsInk(x, y);
      if (ink && !inInk) ++runs;
      inInk = ink;
    }
    return runs;
  }

  std::wstring design_;
  std::string data_;
};

// Both flavours write into the same card.pdf in turn, so each pass checks a file it has just
// rewritten.
TEST_F(OutputsTest, BothFlavoursWriteAOnePagePdfOfTheDesignAsItStands) {
  for (const ControlIds* ids : {&kConventionalControl, &kEnterpriseControl}) {
    COleDispatchDriver& cad = OpenCarton(*ids);
    // This print item selection is what the PDF title below reports as "Print item: Back".
    ASSERT_EQ(Status(cad, ids->selectPrintItem, VTS_I4 VTS_I4 VTS_I2, 1, 2, short(1)), 0);
    std::string path = folder_.File("card.pdf");
    ASSERT_EQ(WriteOutput(cad, *ids, L"card", 3, path), 0) << ErrorText(cad, *ids);
    std::string pdf = FileBytes(path);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // The title names the design, the output, the sample type and the selected print item.
    EXPECT_NE(pdf.find("/Title (Design: carton - Output: card - Sample type: 3 - Print item: Back)"),
              std::string::npos);

    // A path that names no picture type gets a PDF too, under that name.
    std::string odd = folder_.File("card.kpx");
    // A negative sample type is accepted and written into the title unchanged.
    ASSERT_EQ(WriteOutput(cad, *ids, L"card", -5, odd), 0) << ErrorText(cad, *ids);
    EXPECT_EQ(FileBytes(odd).substr(0, 5), "%PDF-");
    EXPECT_NE(FileBytes(odd).find("Sample type: -5"), std::string::npos);
  }
}

TEST_F(OutputsTest, PicturesByTheirExtensionWithThePrintItemsLayersOnly) {
  COleDispatchDriver& cad = OpenCarton(kConventionalControl);
  std::string all = folder_.File("all.png");
  ASSERT_EQ(WriteOutput(cad, kConventionalControl, L"sheet", 1, all), 0);
  Pixels pixels = ReadPixels(all);
  // Output "sheet" with no print item selected is drawn at 1000 by 750 pixels.
  ASSERT_EQ(pixels.width, 1000);
  ASSERT_EQ(pixels.height, 750);
  ASSERT_EQ(Status(cad, kConventionalControl.selectPrintItem, VTS_I4 VTS_I4 VTS_I2, 1, 2, short(1)), 0);
  std::string back = folder_.File("back.JPG");
  ASSERT_EQ(WriteOutput(cad, kConventionalControl, L"sheet", 1, back), 0);
  // These three bytes are the JPEG start-of-image marker. The upper-case ".JPG" extension still
  // chooses JPEG, so the extension is matched without regard to case.
  EXPECT_EQ(FileBytes(back).substr(0, 3), "\xFF\xD8\xFF");
  Pixels backPixels = ReadPixels(back);
  ASSERT_EQ(backPixels.width, 1000);
  // Down the middle the carton shows its bottom edge (layer 1) and its top
  // edge (layer 2); print item Back is layer 2 alone.
  EXPECT_EQ(InkRuns(pixels, 500), 2);
  // With Back selected, only one of the two edges is drawn at column 500.
  EXPECT_EQ(InkRuns(backPixels, 500), 1);

  std::string unknown = folder_.File("sheet.bmp");
  ASSERT_EQ(WriteOutput(cad, kConventionalControl, L"sheet", 1, unknown), 0);
  // ".bmp" is not one of the picture types, so the output falls back to PDF.
  EXPECT_EQ(FileBytes(unknown).substr(0, 5), "%PDF-") << "any other path is a PDF";
}

TEST_F(OutputsTest, WithoutAPathEachOutputGoesToANewSpoolFileOfTheDataFolder) {
  for (const ControlIds* ids : {&kConventionalControl, &kEnterpriseControl}) {
    COleDispatchDriver& cad = OpenCarton(*ids);
    // Both flavours share the data_ folder, so the counters carry across them. The conventional
    // control writes card-1, card-2 and die line-1, and the enterprise control then writes card-3,
    // card-4 and die line-2.
    ASSERT_EQ(WriteOutput(cad, *ids, L"card", 1, ""), 0) << ErrorText(cad, *ids);
    ASSERT_EQ(WriteOutput(cad, *ids, L"card", 1, ""), 0);
    ASSERT_EQ(WriteOutput(cad, *ids, L"die line", 1, ""), 0);
  }
  for (const char* file :
       {"card-1.pdf", "card-2.pdf", "card-3.pdf", "card-4.pdf", "die line-1.pdf", "die line-2.pdf"}) {
    EXPECT_EQ(FileBytes(data_ + "/spool/" + file).substr(0, 5), "%PDF-") << file;
  }
  // There are only four "card" outputs in all, so no fifth spool file exists.
  EXPECT_FALSE(std::filesystem::exists(data_ + "/spool/card-5.pdf"));
}

TEST_F(OutputsTest, RefusedOutputsWriteNothing) {
  COleDispatchDriver& cad = Create(kConventionalControl.progId);
  std::string path = folder_.File("card.pdf");
  // With no design open the answer is 10, and the path is checked only after that.
  EXPECT_EQ(WriteOutput(cad, kConventionalControl, L"card", 1, path), 10) << "no design open";
  // Opening through conventional::kOpen directly skips the defaults call, so this control has no
  // data folder.
  ASSERT_EQ(Status(cad, conventional::kOpen, VTS_BSTR VTS_I2, design_.c_str(), short(1)), 0);
  EXPECT_EQ(WriteOutput(cad, kConventionalControl, L"", 1, path), 2);
  EXPECT_EQ(ErrorText(cad, kConventionalControl), L"No output name given");
  // A name of only a space is refused like an empty one.
  EXPECT_EQ(WriteOutput(cad, kConventionalControl, L" ", 1, path), 2);
  // Without a path the output needs the data folder, which was never set here.
  EXPECT_EQ(WriteOutput(cad, kConventionalControl, L"card", 1, ""), 2);
  EXPECT_EQ(ErrorText(cad, kConventionalControl), L"No data folder is set, so output card has no destination");
  // A missing parent folder is not created. The refusal's text names the path.
  EXPECT_EQ(WriteOutput(cad, kConventionalControl, L"card", 1, folder_.File("missing/card.pdf")), 2);
  EXPECT_NE(ErrorText(cad, kConventionalControl).find(L"missing/card.pdf"), std::wstring::npos);
  // None of the refused calls left card.pdf behind.
  EXPECT_FALSE(std::filesystem::exists(path));
  // Id 42 is the conventional writeOutput. Passing the sample type as text is rejected at dispatch
  // with a type mismatch rather than answered with a status.
  EXPECT_EQ(CodeOf([&] { Status(cad, 42, VTS_BSTR VTS_BSTR VTS_BSTR, L"card", L"1", Wide(path).c_str()); }),
            DISP_E_TYPEMISMATCH)
      << "the sample type is a number";
}

// Every call that writes a file is one line of the journal, with its
// arguments, its answer and the file it wrote.
TEST_F(OutputsTest, TheJournalListsEveryCallThatWritesAFile) {
  std::string journal = folder_.File("journal.txt");
  setenv("FOLVANECAD_JOURNAL", journal.c_str(), 1);
  setenv("FOLVANECAD_SCENARIO",
         folder_.Write("scenario.txt", "Control.WriteOutput status=3 error=Printer offline\n").c_str(), 1);
  // Only this control is created while the scenario is set, so only it fails WriteOutput with
  // status 3.
  COleDispatchDriver& refusing = OpenCarton(kConventionalControl);
  unsetenv("FOLVANECAD_SCENARIO");
  COleDispatchDriver& cad = OpenCarton(kEnterpriseControl);
  unsetenv("FOLVANECAD_JOURNAL");
  COleDispatchDriver& unjournalled = OpenCarton(kConventionalControl);

  std::string card = folder_.File("card.pdf");
  EXPECT_EQ(WriteOutput(refusing, kConventionalControl, L"card", 1, card), 3);
  EXPECT_EQ(ErrorText(refusing, kConventionalControl), L"Printer offline");
  EXPECT_FALSE(std::filesystem::exists(card)) << "a forced failure writes nothing";
  ASSERT_EQ(WriteOutput(cad, kEnterpriseControl, L"card", 2, card), 0);
  // The quotes in this name turn into underscores in the spool file's name ("card _A_-1.pdf"). The
  // journal escapes them with backslashes instead.
  ASSERT_EQ(WriteOutput(cad, kEnterpriseControl, L"card \"A\"", 2, ""), 0);
  std::string copy = folder_.File("copy.kpx");
  // A save writes a file, so it is journalled with the saved path.
  ASSERT_EQ(Status(cad, kEnterpriseControl.save, VTS_BSTR VTS_I2 VTS_BSTR, Wide(copy).c_str(), short(1), L"x"), 0);
  // This call answers 2 and still gets a journal line, but one with no "->" because nothing was
  // written.
  EXPECT_EQ(Status(cad, kEnterpriseControl.thumbnail, VTS_BSTR, L"thumb.bmp"), 2);
  ASSERT_EQ(WriteOutput(unjournalled, kConventionalControl, L"card", 1, card), 0);

  std::string spool = data_ + "/spool/card _A_-1.pdf";
  EXPECT_TRUE(std::filesystem::exists(spool));
  // The logins and opens made inside OpenCarton wrote no file and are absent. Lines stay in call
  // order, and only successful writes carry "-> path".
  EXPECT_EQ(FileBytes(journal), "Control.WriteOutput(\"card\", 1, \"" + card +
                                    "\") = 3\n"
                                    "Control.WriteOutput(\"card\", 2, \"" +
                                    card + "\") = 0 -> " + card +
                                    "\n"
                                    "Control.WriteOutput(\"card \\\"A\\\"\", 2, \"\") = 0 -> " +
                                    spool +
                                    "\n"
                                    "Control.SaveDesign(\"" +
                                    copy + "\", 1, \"x\") = 0 -> " + copy +
                                    "\n"
                                    "Control.ExportThumbnail(\"thumb.bmp\") = 2\n");
}

// The file the writer `id` of output `name` leaves when it is killed half-way.
std::string Leftover(const std::string& name, const QK_TProcessId& id) {
  // The name is cut to 170 characters, and the 16-hex-digit StableKey of the full name follows.
  // Two long names that share their first 170 characters therefore differ only in the key. The
  // writer's pid, start time and pid namespace come next.
  return QK_TString::Format("%.170s.%016llx.writing-%d-%llu-%llu-AbC123", name.c_str(),
                            static_cast<unsigned long long>(QK_TString(name).StableKey()), id.pid, id.startTime,
                            id.pidNamespace)
      .str();
}

// An ended writer's file goes with the save; one of an output named alike stays.
TEST(SaveTest, AnyNameTheFileSystemTakesSaves) {
  TempFolder folder;
  PausedChild ended;
  // The child is reaped before any save, so the leftovers it names belong to a writer that has
  // ended.
  ended.Reap();
  // Each name is 250 characters. Both cut to the same 170 n's in Leftover, so only the key tells
  // their leftovers apart.
  const std::string name = std::string(246, 'n') + ".kpx", alike = std::string(246, 'n') + ".pdf";
  for (const std::string& output : {name, alike}) folder.Write(Leftover(output, ended.Id()), "");
  QK_TString error;
  ASSERT_TRUE(FolvaneCAD::WriteWholeFile(folder.File(name), "whole", &error)) << error;
  // Six more characters make 256, and that name is refused with the system's error text while the
  // earlier file is kept.
  EXPECT_FALSE(FolvaneCAD::WriteWholeFile(folder.File(name + "123456"), "whole", &error));
  EXPECT_EQ(error, "File name too long");
  EXPECT_EQ(FileBytes(folder.File(name)), "whole");
  EXPECT_TRUE(std::filesystem::exists(folder.File(Leftover(alike, ended.Id()))));
  // Two entries remain: the saved file and the alike output's leftover. The ended writer's
  // leftover for this name is gone, and the save left no working file of its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// The folder is listed at its first save; a writer running then loses its
// file at the first save of its output after it ended.
TEST(SaveTest, ALiveWritersFileGoesWithTheNextSaveOnceItEnded) {
  TempFolder folder;
  PausedChild writer;
  const std::string leftover = folder.Write(Leftover("box.kpx", writer.Id()), "");
  QK_TString error;
  // At this first save the writer still runs, so its leftover is kept.
  ASSERT_TRUE(FolvaneCAD::WriteWholeFile(folder.File("box.kpx"), "first", &error)) << error;
  EXPECT_TRUE(std::filesystem::exists(leftover)) << "its writer runs";
  writer.Reap();
  // Once the writer has been reaped, the next save of the same output removes the leftover.
  ASSERT_TRUE(FolvaneCAD::WriteWholeFile(folder.File("box.kpx"), "second", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

// The account nobody saves under a /proc that hides root's processes: root's
// live writer cannot be checked, so its file stays.
TEST(SaveTest, AFileOfAWriterThatCannotBeCheckedStays) {
  if (geteuid() != 0) GTEST_SKIP() << "saving as another account needs root";
  TempFolder folder;
  // Mode 0711 on the base lets the other account pass through the base to the folder without
  // listing it. Mode 0777 on the folder lets that account write the saved file there.
  chmod(TemporaryBase().c_str(), 0711);
  chmod(folder.path().c_str(), 0777);
  PausedChild live;
  const std::string hidden = folder.Write(Leftover("box.kpx", live.Id()), "");
  const pid_t saver = fork();
  if (saver == 0) {
    QK_TString error;
    // The child moves into its own mount namespace and makes "/" private so the new /proc does not
    // show outside it. With hidepid=2 the child cannot see processes of other users. Any failure
    // here exits with 2.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", 0, "hidepid=2") != 0)
      _exit(2);
    // Groups, then the group id, then the user id are dropped, and only then does the save run as
    // the other account. Exit 0 means every step succeeded.
    _exit(setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 &&
                  FolvaneCAD::WriteWholeFile(folder.File("box.kpx"), "whole", &error)
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(saver, &status, 0);
  // Exit code 2 comes only from the mount setup, so the test is skipped rather than failed.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no /proc of its own can be mounted here";
  EXPECT_EQ(status, 0) << "the save failed";
  // Root's live writer cannot be seen from the saving account, so its leftover is not removed.
  EXPECT_TRUE(std::filesystem::exists(hidden));
}

}  // namespace
