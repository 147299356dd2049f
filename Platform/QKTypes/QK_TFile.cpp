/*
 * Reads, writes, moves and removes files named by a URL's local name, and answers questions about
 * one stored location, using std::filesystem and POSIX calls. ReadAll and WriteAll report failure
 * by throwing with the local path as data. WriteAll hands its bytes to WriteFully and removes a
 * regular file it has cut short. Rename, Remove and RemoveTree turn file-system errors into a
 * false result. QK_TFileInfo keeps only the location, so each of its calls asks the file system
 * again.
 */
#include "QK_TFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "QK_EException.h"

namespace fs = std::filesystem;

QK_TString QK_TFile::ReadAll(const QK_TURL& location) {
  std::error_code error;
  // A folder opens like a file but reads as nothing.
  bool isFolder = fs::is_directory(location.LocalName().str(), error);
  std::ifstream in;
  // A folder leaves the stream unopened, so the check below throws for it exactly as it does for a
  // missing file.
  if (!isFolder) in.open(location.LocalName().str(), std::ios::binary);
  if (!in.is_open()) {
    QK_THROW(QK_EException(QK_TString("Cannot open file for reading"), QK_TAny(location.LocalName())));
  }
  std::ostringstream content;
  // Streaming the whole buffer copies every byte, and binary mode keeps line endings as they are.
  content << in.rdbuf();
  return QK_TString(content.str());
}

int QK_TFile::WriteFully(int descriptor, const char* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    // A write may take fewer bytes than asked, so each pass resumes from the offset reached so
    // far.
    const ssize_t count = write(descriptor, bytes + written, size - written);
    // A write cut short by a signal before any byte moved is tried again rather than reported.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    // A device that takes nothing and reports no error would loop for ever.
    if (count == 0) return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

void QK_TFile::WriteAll(const QK_TURL& location, const QK_TString& content) {
  const std::string path = location.LocalName().str();
  // Mode 0666 is cut by the process umask; O_TRUNC empties an existing file before the first byte
  // is written.
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int error = descriptor < 0 ? errno : 0;
  if (descriptor >= 0) {
    struct stat facts {};
    // Only a regular file was made or cut by this call; a device or a pipe
    // that the path names is never removed.
    const bool regular = fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode);
    // The result is 0 or an error number; for example, a full disk gives ENOSPC, whose text
    // becomes the exception's message.
    error = WriteFully(descriptor, content.str().data(), content.str().size());
    // A file system may report a failed write only when the file is closed.
    if (close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0 && regular) unlink(path.c_str());
  }
  if (error == 0) return;
  QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: " + std::generic_category().message(error)),
                                 QK_TAny(location.LocalName())));
}

bool QK_TFile::Rename(const QK_TURL& from, const QK_TURL& to) {
  std::error_code error;
  fs::rename(from.LocalName().str(), to.LocalName().str(), error);
  return !error;
}

bool QK_TFile::Remove(const QK_TURL& location) {
  std::error_code error;
  // fs::remove gives false both when nothing was there and when it set the error code.
  return fs::remove(location.LocalName().str(), error);
}

bool QK_TFile::RemoveTree(const QK_TURL& location) {
  std::error_code error;
  // remove_all counts removed entries: 0 means nothing was there, and a partial removal that set
  // the error also gives false.
  return fs::remove_all(location.LocalName().str(), error) > 0 && !error;
}

QK_TFileInfo::QK_TFileInfo(const QK_TURL& location) : location_(location) {}

int QK_TFileInfo::Type() const {
  struct stat facts {};
  const char* path = location_.LocalName().c_str();
  // A location that exists but cannot be read by this process throws too, rather than answering 2.
  if (location_.Empty() || stat(path, &facts) != 0 || access(path, R_OK) != 0) {
    QK_THROW(QK_ECouldNotGetFileInfo(QK_TString("Could not get the file information"), QK_TAny(location_.LocalName())));
  }
  if (S_ISDIR(facts.st_mode)) return 0;
  if (S_ISREG(facts.st_mode)) return 1;
  return 2;
}

bool QK_TFileInfo::Exists() const { return ExistsEx(location_); }

bool QK_TFileInfo::IsDirectory() const {
  std::error_code error;
  return fs::is_directory(location_.LocalName().str(), error);
}

bool QK_TFileInfo::IsFile() const {
  std::error_code error;
  return fs::is_regular_file(location_.LocalName().str(), error);
}

bool QK_TFileInfo::IsReadable() const { return access(location_.LocalName().c_str(), R_OK) == 0; }

std::uint64_t QK_TFileInfo::Size() const {
  std::error_code error;
  auto size = fs::file_size(location_.LocalName().str(), error);
  // A folder or a missing path sets the error code, so it reports 0 instead of throwing.
  return error ? 0 : static_cast<std::uint64_t>(size);
}

bool QK_TFileInfo::ExistsEx(const QK_TURL& location) {
  if (location.Empty()) return false;
  std::error_code error;
  return fs::exists(location.LocalName().str(), error);
}
