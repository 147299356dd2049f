// The resolution of a path a ticket names for writing, and the making of
// the folders of a resolved location.
#include "TicketPaths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "QK_TFile.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"
#include "TaskError.h"

namespace CAD {

// The values of a bound text: where they go, and what they are put in as.
class BoundPath {
 public:
  // `text` as it reads with its values pasted in: as they are, for a
  // message, or as they are put into a path (`asPut`).
  static std::string Pasted(const std::string& text, const PathValues* values, bool asPut, const char* parameter);
  // The resolved `path` with the value of each marker put in as its own
  // parts, within the part of the path that holds it.
  static std::string Into(const std::string& path, const PathValues* values, const char* parameter);
  // The marker of the value at `index`: a character no path text holds
  // (XML cannot carry it), the index, the character again.
  static std::string Marker(std::size_t index) { return kMarker + std::to_string(index) + kMarker; }
  // Refuses a marker that no binding made: one decoded from a "file:" text
  // ("%1A"), or any in a text with no values bound.
  static void CheckMarkers(const std::string& text, const std::string& path, const PathValues* values,
                           const char* parameter, bool file);
  // True when `text` holds a value's marker.
  static bool HoldsValue(const std::string& text) { return text.find(kMarker) != std::string::npos; }

 private:
  static constexpr char kMarker = '\x1A';
  // `value` as it goes into a path: either separator a "/", its "." and
  // empty parts dropped; a NUL or a ".." part is refused.
  static std::string AsPut(const std::string& value, const char* parameter);
  // Each marker of `text` replaced by what `put` makes of its value.
  // The parts of `path` between its separators, none empty.
  static std::vector<std::string> Split(const std::string& path);
  template <class Put>
  static std::string Replaced(const std::string& text, const PathValues& values, const char* parameter, Put put);
};

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCannotCreate(const std::string& folder, const std::string& reason) {
  QK_THROW(QK_ECouldNotCreateDirectory(QK_TString("Cannot create the folder: " + reason), QK_TAny(QK_TString(folder))));
}

[[noreturn]] void Refuse(TW_TTask* reporter, const char* key, const QK_TString& argument) {
  if (reporter != nullptr) reporter->AddMessage(Severity::kError, key, QK_TAny(argument));
  QK_THROW(TaskError());
}

[[noreturn]] void ThrowBadName(const char* parameter, const QK_TString& name, const char* why) {
  QK_THROW(QK_ECouldNotWriteFile(
      QK_TString::Format("Cannot write the file: the name \"%s\" %s", name.ReplaceChars('\0', ' ').c_str(), why),
      QK_TAny(QK_TString(parameter))));
}

// A text that names nothing: the parameter's own key (a warning after which
// the caller goes on without the file, or an error that ends the run), or
// an error naming the parameter.
QK_TURL RefuseNothing(TW_TTask* reporter, const TicketPathParameter& parameter, bool file) {
  if (parameter.emptyKey != nullptr) {
    if (reporter != nullptr) {
      reporter->AddMessage(parameter.emptyWarns ? Severity::kWarning : Severity::kError, parameter.emptyKey);
    }
    if (!parameter.emptyWarns) QK_THROW(TaskError());
    return QK_TURL();
  }
  if (file) {
    QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: the parameter names no file"),
                                   QK_TAny(QK_TString(parameter.name))));
  }
  ThrowCannotCreate(parameter.name, "the parameter names no folder");
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool IsDriveName(const std::string& text, std::size_t at) {
  return text.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(text[at])) && text[at + 1] == ':' &&
         (text.size() == at + 2 || text[at + 2] == '/');
}

// "C:", "C:/x", and the URL spellings "/C:/x" (file:///C:/x) and "//C:/x"
// (file://C:/x). A plain "C:x" is a drive too: no folder here starts so.
bool IsDrive(const std::string& path, bool fromURL) {
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return true;
  if (!fromURL) return false;
  return IsDriveName(path, 1) || (path.compare(0, 2, "//") == 0 && IsDriveName(path, 2));
}

bool IsNetwork(const std::string& path) { return path.compare(0, 2, "//") == 0 && path.compare(0, 3, "///") != 0; }

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when `path` (either separator), taken from where it is put, climbs
// with ".." above it; a leading separator is only a separator there.
bool ClimbsAbove(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  path.erase(0, path.find_first_not_of('/'));
  const fs::path normal = fs::path(path).lexically_normal();
  return !normal.empty() && *normal.begin() == "..";
}

// "//host/share/rest" as the folder "/host/share/rest" of the mounted
// share. The host and share are split from the text before anything is
// normalised, so that ".." can be checked against the share.
std::string MountedSharePath(const std::string& path, const char* parameter) {
  const std::size_t hostEnd = path.find('/', 2);
  const std::string host = path.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
  std::string share;
  std::string rest;
  if (hostEnd != std::string::npos) {
    const std::size_t shareEnd = path.find('/', hostEnd + 1);
    share = path.substr(hostEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - hostEnd - 1);
    if (shareEnd != std::string::npos) rest = path.substr(shareEnd + 1);
  }
  const std::string named = "//" + host + (share.empty() ? std::string() : "/" + share);
  if (BoundPath::HoldsValue(named)) ThrowCannotCreate(parameter, "a value cannot name a network host or share");
  for (const std::string& part : {host, share}) {
    if (part.empty() || part == "." || part == ".." || IsBlank(part)) {
      ThrowCannotCreate(named, "the network path names no host and share");
    }
  }
  if (ClimbsAbove(rest)) ThrowCannotCreate(named, "the path climbs above its network share");
  const fs::path inside = fs::path(rest).lexically_normal();
  const std::string mounted = "/" + host + "/" + share;
  std::error_code ignored;
  if (!fs::is_directory(mounted, ignored)) ThrowCannotCreate(named, "the network share is not mounted here");
  const std::string within = inside.string();
  return WithoutTrailingSlashes(within.empty() || within == "." ? mounted : mounted + "/" + within);
}

// The local path of a "file:" text, decoded; empty when it names nothing
// ("file:", "file://", "file://localhost": no host, or the local host, and
// no path).
std::string FileURLPath(const QK_TString& text) {
  const std::string rest = text.str().substr(5);
  if (IsBlank(rest)) return std::string();
  if (rest.compare(0, 2, "//") == 0 && rest.compare(0, 3, "///") != 0 && rest.find('/', 2) == std::string::npos) {
    const std::string host = rest.substr(2);
    if (IsBlank(host) || host == "localhost") return std::string();
  }
  return QK_TURL(text).LocalName().str();
}

// The longest file name, in bytes, that the file systems a run writes to
// take (their NAME_MAX).
constexpr std::size_t kLongestName = 255;

// Why `name` is not one file name, or null when it is one. A name longer
// than the file systems take is refused, never cut: a cut name could be
// another file's.
const char* NameFault(const std::string& name) {
  if (IsBlank(name)) return "names no file";
  if (name.find('\0') != std::string::npos) return "holds a NUL character";
  if (name.find_first_of("/\\") != std::string::npos) return "holds a folder separator";
  if (name == "." || name == "..") return "names a folder, not a file";
  if (name.size() > kLongestName) return "is longer than the 255 bytes a file name can have";
  return nullptr;
}

[[noreturn]] void RefuseCharacter(bool file, const char* parameter, const char* what) {
  const std::string reason = std::string("the path holds ") + what;
  if (file) {
    QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: " + reason), QK_TAny(QK_TString(parameter))));
  }
  ThrowCannotCreate(parameter, reason);
}

QK_TURL Resolve(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                const QK_TString& base, bool file, const PathValues* values = nullptr,
                const QK_TString& named = QK_TString()) {
  const bool fromURL = text.StartsWith(kFileScheme, false);
  const std::string path = fromURL ? FileURLPath(text) : text.ReplaceChars('\\', '/').str();
  BoundPath::CheckMarkers(text.str(), path, values, parameter.name, file);
  if (IsBlank(BoundPath::Pasted(path, values, true, parameter.name))) return RefuseNothing(reporter, parameter, file);
  if (path.find('\0') != std::string::npos) RefuseCharacter(file, parameter.name, "a NUL character");
  const bool network = IsNetwork(path);
  if (IsDrive(path, fromURL)) {
    const QK_TString shown(BoundPath::Pasted(text.str(), values, false, parameter.name));
    Refuse(reporter, "shapejobs.error.invaliddesignurl", named.Empty() ? shown : named);
  }
  if (file) {
    const std::string name = QK_TURL::FromLocalPath(QK_TString(path)).FileName().str();
    if (IsBlank(name)) return RefuseNothing(reporter, parameter, true);
    if (const char* fault = NameFault(name)) ThrowBadName(parameter.name, QK_TString(name), fault);
  }
  std::string resolved;
  if (network) {
    resolved = MountedSharePath(path, parameter.name);
  } else {
    std::error_code ignored;
    const fs::path from = base.Empty() ? fs::current_path(ignored) : fs::path(base.str());
    const fs::path absolute = fs::path(path).is_absolute() ? fs::path(path) : from / path;
    resolved = WithoutTrailingSlashes(absolute.lexically_normal().string());
  }
  return QK_TURL::FromLocalPath(QK_TString(BoundPath::Into(resolved, values, parameter.name)));
}

}  // namespace

QK_TURL ResolveTicketPath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                          const QK_TString& base, const QK_TString& named) {
  return Resolve(text, parameter, reporter, base, false, nullptr, named);
}

QK_TURL ResolveTicketFilePath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                              const QK_TString& base) {
  return Resolve(text, parameter, reporter, base, true);
}

void CheckFileName(const QK_TString& name, const char* parameter, const QK_TString& written) {
  if (const char* fault = NameFault(name.str())) ThrowBadName(parameter, written.Empty() ? name : written, fault);
}

QK_TURL FileIn(const QK_TURL& folder, const QK_TString& name, const char* parameter) {
  CheckFileName(name, parameter);
  return folder.Child(name);
}

QK_TString PathValues::Bind(const QK_TString&, const QK_TString& value) {
  values_.push_back(value);
  return QK_TString(BoundPath::Marker(values_.size() - 1));
}

QK_TURL ResolveBoundTicketPath(const QK_TString& text, const PathValues& values, const TicketPathParameter& parameter,
                               TW_TTask* reporter, const QK_TString& base) {
  return Resolve(text, parameter, reporter, base, false, &values);
}

void BoundPath::CheckMarkers(const std::string& text, const std::string& path, const PathValues* values,
                             const char* parameter, bool file) {
  const auto count = [](const std::string& of) { return std::count(of.begin(), of.end(), kMarker); };
  const std::size_t bound = values == nullptr ? 0 : values->values_.size();
  const auto made = static_cast<std::ptrdiff_t>(2 * bound);
  if (count(text) != made || count(path) != made) RefuseCharacter(file, parameter, "a control character");
}

template <class Put>
std::string BoundPath::Replaced(const std::string& text, const PathValues& values, const char* parameter, Put put) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, copied)) {
    const std::size_t end = text.find(kMarker, at + 1);
    const std::string digits = text.substr(at + 1, end == std::string::npos ? 0 : end - at - 1);
    // Only a marker this class made is one; anything else is refused.
    const bool number =
        !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
    const std::size_t index = number ? std::stoul(digits) : values.values_.size();
    if (index >= values.values_.size()) RefuseCharacter(false, parameter, "a control character");
    out.append(text, copied, at - copied);
    out += put(values.values_[index].str());
    copied = end + 1;
  }
  return out.append(text, copied, std::string::npos);
}

std::string BoundPath::AsPut(const std::string& value, const char* parameter) {
  if (value.find('\0') != std::string::npos) ThrowCannotCreate(parameter, "a value holds a NUL character");
  std::string separated = value;
  std::replace(separated.begin(), separated.end(), '\\', '/');
  std::string put;
  for (const std::string& part : Split(separated)) {
    if (part == "..") ThrowCannotCreate(parameter, "the value \"" + value + "\" holds a \"..\": a value never climbs");
    if (part != ".") put += (put.empty() ? "" : "/") + part;
  }
  return put;
}

std::string BoundPath::Pasted(const std::string& text, const PathValues* values, bool asPut, const char* parameter) {
  if (values == nullptr || !HoldsValue(text)) return text;
  return Replaced(text, *values, parameter,
                  [&](const std::string& value) { return asPut ? AsPut(value, parameter) : value; });
}

std::string BoundPath::Into(const std::string& path, const PathValues* values, const char* parameter) {
  if (values == nullptr || !HoldsValue(path)) return path;
  // `path` is lexically normal: the ticket's own "." and ".." are gone, and
  // each value is put into the one part that holds it, as parts of its own.
  std::vector<std::string> parts;
  for (const std::string& part : Split(path)) {
    if (!HoldsValue(part)) {
      parts.push_back(part);
      continue;
    }
    for (const std::string& piece : Split(Pasted(part, values, true, parameter))) {
      // The text's own dots beside a value that is nothing (".<v>.").
      if (piece == "..") {
        std::string named;
        Replaced(part, *values, parameter, [&](const std::string& value) { return named = value; });
        ThrowCannotCreate(parameter, "the value \"" + named + "\" leaves \"..\" of the part it is put into");
      }
      if (!piece.empty() && piece != ".") parts.push_back(piece);
    }
  }
  std::string into = path.front() == '/' ? "/" : "";
  for (const std::string& part : parts) into += (into.empty() || into == "/" ? "" : "/") + part;
  return into;
}

std::vector<std::string> BoundPath::Split(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t begin = 0; begin <= path.size();) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    if (end > begin) parts.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

namespace {

// MakeFolder's making; each folder it makes is added to `madeHere` (when
// given), the outermost first.
void MakeFolderLevels(const QK_TURL& folder, std::vector<fs::path>* madeHere) {
  const fs::path target(folder.LocalName().str());
  std::error_code error;
  if (fs::is_directory(target, error)) return;
  // Each level in turn, so that the one at fault is the one named.
  fs::path made;
  for (const fs::path& part : target) {
    made /= part;
    const fs::file_status status = fs::status(made, error);
    if (error && error.value() != ENOENT && error.value() != ENOTDIR) ThrowCannotCreate(made.string(), error.message());
    if (fs::is_directory(status)) continue;
    if (fs::exists(status)) ThrowCannotCreate(made.string(), "a file stands in its place");
    if (fs::is_symlink(fs::symlink_status(made, error)))
      ThrowCannotCreate(made.string(), "a link to nothing stands in its place");
    if (fs::create_directory(made, error)) {
      if (madeHere != nullptr) madeHere->push_back(made);
    } else if (!fs::is_directory(made)) {
      ThrowCannotCreate(made.string(), error ? error.message() : std::string("it could not be made"));
    }
  }
}

}  // namespace

void MakeFolder(const QK_TURL& folder) { MakeFolderLevels(folder, nullptr); }

void MakeFolders(const std::vector<QK_TURL>& folders) {
  std::vector<fs::path> made;
  try {
    for (const QK_TURL& folder : folders) MakeFolderLevels(folder, &made);
  } catch (...) {
    // Innermost first; a folder that holds anything by now is no longer
    // only this step's, and stays.
    std::error_code ignored;
    for (auto level = made.rbegin(); level != made.rend(); ++level) fs::remove(*level, ignored);
    throw;
  }
}

}  // namespace CAD
