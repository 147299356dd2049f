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

// The values of a bound text: where they go, and where they land.
class BoundPath {
 public:
  // `text` as it reads with its values pasted in: a text that names
  // nothing so names nothing.
  static std::string Pasted(const std::string& text, const PathValues* values);
  // The resolved `path` with each value put in at its marker; the folder it
  // lands in must lie at or below the folder before the first value.
  static std::string Into(const std::string& path, const PathValues* values, const char* parameter);
  // The marker of the value at `index`: a character no path text holds
  // (XML cannot carry it), the index, the character again.
  static std::string Marker(std::size_t index) { return kMarker + std::to_string(index) + kMarker; }
  // True when `text` holds a value's marker.
  static bool HoldsValue(const std::string& text) { return text.find(kMarker) != std::string::npos; }

 private:
  static constexpr char kMarker = '\x1A';
  // Each marker of `text` replaced by what `put` makes of its value.
  template <class Put>
  static std::string Replaced(const std::string& text, const PathValues& values, Put put);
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

// Why `name` is not one file name, or null when it is one.
const char* NameFault(const std::string& name) {
  if (IsBlank(name)) return "names no file";
  if (name.find('\0') != std::string::npos) return "holds a NUL character";
  if (name.find_first_of("/\\") != std::string::npos) return "holds a folder separator";
  if (name == "." || name == "..") return "names a folder, not a file";
  return nullptr;
}

QK_TURL Resolve(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                const QK_TString& base, bool file, const PathValues* values = nullptr,
                const QK_TString& named = QK_TString()) {
  const bool fromURL = text.StartsWith(kFileScheme, false);
  const std::string path = fromURL ? FileURLPath(text) : text.ReplaceChars('\\', '/').str();
  if (IsBlank(BoundPath::Pasted(path, values))) return RefuseNothing(reporter, parameter, file);
  if (path.find('\0') != std::string::npos) {
    if (file) {
      QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: the path holds a NUL character"),
                                     QK_TAny(QK_TString(parameter.name))));
    }
    ThrowCannotCreate(parameter.name, "the path holds a NUL character");
  }
  const bool network = IsNetwork(path);
  if (IsDrive(path, fromURL)) Refuse(reporter, "shapejobs.error.invaliddesignurl", named.Empty() ? text : named);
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

QK_TString PathValues::Bind(const QK_TString& value) {
  values_.push_back(value);
  return QK_TString(BoundPath::Marker(values_.size() - 1));
}

QK_TURL ResolveBoundTicketPath(const QK_TString& text, const PathValues& values, const TicketPathParameter& parameter,
                               TW_TTask* reporter, const QK_TString& base) {
  return Resolve(text, parameter, reporter, base, false, &values);
}

template <class Put>
std::string BoundPath::Replaced(const std::string& text, const PathValues& values, Put put) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, copied)) {
    const std::size_t end = text.find(kMarker, at + 1);
    const std::string digits = text.substr(at + 1, end == std::string::npos ? 0 : end - at - 1);
    // Only a marker this class made is one; anything else is refused.
    const bool number =
        !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
    const std::size_t index = number ? std::stoul(digits) : values.values_.size();
    if (index >= values.values_.size()) ThrowCannotCreate(text, "the path holds a control character");
    out.append(text, copied, at - copied);
    out += put(values.values_[index].str());
    copied = end + 1;
  }
  return out.append(text, copied, std::string::npos);
}

std::string BoundPath::Pasted(const std::string& text, const PathValues* values) {
  if (values == nullptr || !HoldsValue(text)) return text;
  return Replaced(text, *values, [](const std::string& value) { return value; });
}

std::string BoundPath::Into(const std::string& path, const PathValues* values, const char* parameter) {
  const std::size_t first = path.find(kMarker);
  if (values == nullptr || first == std::string::npos) return path;
  // The folder that holds the first value: the text's own part names it.
  const std::size_t slash = path.rfind('/', first);
  const fs::path anchor = slash == 0 || slash == std::string::npos ? fs::path("/") : fs::path(path.substr(0, slash));
  std::string climbing;
  const std::string bound = Replaced(path, *values, [&](std::string value) {
    if (value.find('\0') != std::string::npos) ThrowCannotCreate(parameter, "a value holds a NUL character");
    std::replace(value.begin(), value.end(), '\\', '/');
    if (climbing.empty() && ClimbsAbove(value)) climbing = value;
    return value;
  });
  const fs::path landed = fs::path(WithoutTrailingSlashes(fs::path(bound).lexically_normal().string()));
  const auto below = std::mismatch(anchor.begin(), anchor.end(), landed.begin(), landed.end());
  if (below.first != anchor.end()) {
    ThrowCannotCreate(parameter, "the value \"" + (climbing.empty() ? Pasted(path.substr(first), values) : climbing) +
                                     "\" climbs above the path it is put into");
  }
  return landed.string();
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
