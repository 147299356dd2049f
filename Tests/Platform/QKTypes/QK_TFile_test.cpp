/*
 * Checks the file helpers: reading and writing whole files, reporting failed reads and writes,
 * removing folder trees, renaming, and throwing the file exception classes. The fixture gives each
 * test its own temporary folder, and At builds URLs inside it. FileSizeLimit lowers the process's
 * file-size limit so a write can fail part way, the way it would on a full disk.
 */
#include "QK_TFile.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "QK_EException.h"
#include "TempFolder.h"

namespace {

class QKTFileTest : public ::testing::Test {
 protected:
  // Stops the test before any file helper runs if the temporary folder could not be made.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  QK_TURL At(const char* relative) const { return QK_TURL::FromLocalPath(QK_TString(folder_.path())).Child(relative); }

  TempFolder folder_;
};

TEST_F(QKTFileTest, WriteAllThenReadAllGivesTheSameBytes) {
  const char raw[] =
      "line 1\r\nGr\xC3\xB6\xC3\x9F"
      "e\0end";
  // sizeof raw - 1 drops only the final terminator, so the embedded NUL and "end" stay in the
  // content. The round trip must keep every byte, and Size must equal Length.
  QK_TString content(std::string(raw, sizeof raw - 1));
  QK_TURL file = At("a b.txt");
  QK_TFile::WriteAll(file, content);
  EXPECT_EQ(QK_TFile::ReadAll(file), content);
  EXPECT_EQ(QK_TFileInfo(file).Size(), content.Length());
  EXPECT_TRUE(QK_TFileInfo(file).IsFile());

  // Writing shorter content replaces the file completely; no tail of the longer text is left
  // behind.
  QK_TFile::WriteAll(file, "short");
  EXPECT_EQ(QK_TFile::ReadAll(file).str(), "short");
}

TEST_F(QKTFileTest, ReadingAMissingFileNamesIt) {
  QK_TURL missing = At("missing.txt");
  try {
    QK_TFile::ReadAll(missing);
    FAIL() << "a missing file was read";
  } catch (const QK_EException& error) {
    EXPECT_TRUE(error.Describe().Contains(missing.LocalName())) << error.Describe();
  }
  // At("") is the folder itself, which ReadAll must refuse.
  EXPECT_THROW(QK_TFile::ReadAll(At("")), QK_EException) << "a folder is not a file";
}

// While it lives, files of this process end at `bytes`: a write past that
// fails part way, as on a full disk (the signal that would end the process
// instead is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ is ignored before the limit is lowered. Otherwise there would be a moment when going
    // over the limit ends the process instead of making the write fail.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise the
    // soft limit back.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is restored before the signal's old action, so no write can hit the lowered limit
    // once the default action is back.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The failure of WriteAll at `file`: its message, or "" when it wrote.
std::string WriteFailure(const QK_TURL& file, const QK_TString& content) {
  try {
    QK_TFile::WriteAll(file, content);
  } catch (const QK_ECouldNotWriteFile& e) {
    // Each failure must carry the file's local path as its data.
    EXPECT_EQ(e.QK_Data().ToText(), file.LocalName()) << "the data names the file";
    return e.QK_Message().str();
  }
  return "";
}

TEST_F(QKTFileTest, AWriteThatFailsSaysWhyAndLeavesNoFile) {
  const QK_TURL cut = At("cut.xml");
  QK_TFile::WriteAll(cut, "an earlier version");
  {
    const FileSizeLimit limit(4096);
    // 10000 bytes cannot fit under a 4096-byte limit. The message is the fixed prefix followed by
    // the system's error text.
    EXPECT_EQ(WriteFailure(cut, QK_TString(std::string(10000, 'x'))), "Cannot write the file: File too large");
  }
  // The earlier content is gone as well: a failed write leaves no file at all.
  EXPECT_FALSE(QK_TFileInfo::ExistsEx(cut)) << "the cut file is removed";

  EXPECT_EQ(WriteFailure(At("no/such/folder.txt"), "x"), "Cannot write the file: No such file or directory");
  EXPECT_EQ(WriteFailure(At(""), "x"), "Cannot write the file: Is a directory");
  // A device is written through but never removed.
  EXPECT_EQ(WriteFailure(QK_TURL::FromLocalPath("/dev/full"), "x"), "Cannot write the file: No space left on device");
  EXPECT_TRUE(QK_TFileInfo::ExistsEx(QK_TURL::FromLocalPath("/dev/full")));
  // /dev/null takes any write, so no failure is reported.
  EXPECT_EQ(WriteFailure(QK_TURL::FromLocalPath("/dev/null"), "x"), "");
}

TEST_F(QKTFileTest, RemoveTreeRemovesAll) {
  QK_TURL deep = At("a/b/c");
  std::filesystem::create_directories(deep.LocalName().str());
  EXPECT_TRUE(QK_TFileInfo(deep).IsDirectory());
  QK_TFile::WriteAll(deep.Child("f.txt"), "x");

  QK_TURL top = At("a");
  // Remove leaves a non-empty folder in place and returns false. RemoveTree deletes everything
  // under it, and a second call returns false because nothing is left.
  EXPECT_FALSE(QK_TFile::Remove(top)) << "a folder that is not empty stays";
  EXPECT_TRUE(QK_TFile::RemoveTree(top));
  EXPECT_FALSE(QK_TFileInfo::ExistsEx(top));
  EXPECT_FALSE(QK_TFile::RemoveTree(top));
  EXPECT_FALSE(QK_TFileInfo::ExistsEx(QK_TURL()));
}

TEST_F(QKTFileTest, RenameMovesTheFile) {
  QK_TFile::WriteAll(At("from.txt"), "x");
  EXPECT_TRUE(QK_TFile::Rename(At("from.txt"), At("to.txt")));
  EXPECT_FALSE(QK_TFileInfo(At("from.txt")).Exists());
  EXPECT_EQ(QK_TFile::ReadAll(At("to.txt")).str(), "x");
  // Renaming a source that no longer exists returns false instead of throwing.
  EXPECT_FALSE(QK_TFile::Rename(At("from.txt"), At("again.txt")));
}

TEST_F(QKTFileTest, AFolderThatCannotBeMadeIsItsOwnFailureClass) {
  try {
    // The exception is thrown with QK_THROW and caught through the base class. QK_DynamicInfo by
    // class name still finds the specific class.
    QK_THROW(QK_ECouldNotCreateDirectory(QK_TString("no folder"), QK_TAny(At("plain/sub"))));
  } catch (const QK_EException& e) {
    EXPECT_NE(e.QK_DynamicInfo("QK_ECouldNotCreateDirectory"), nullptr);
    EXPECT_EQ(e.QK_Message().str(), "no folder");
  }
  try {
    QK_THROW(QK_EOutOfMemory(QK_TString("parser out of memory")));
  } catch (const QK_EException& e) {
    EXPECT_NE(e.QK_DynamicInfo("QK_EOutOfMemory"), nullptr);
  }
}

}  // namespace
