// The resolution of a path a ticket names for writing, and the making of
// the folders of a resolved location.
#include "TicketPaths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "DRAVOInterfaceLayoutRecords.h"
#include "QK_TFile.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"
#include "TaskError.h"

namespace CAD {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCannotCreate(const std::string& folder, const std::string& reason) {
  QK_THROW(QK_ECouldNotCreateDirectory(QK_TString("Cannot create the folder: " + reason), QK_TAny(QK_TString(folder))));
}

[[noreturn]] void Refuse(TW_TTask* reporter, const char* key, const QK_TString& argument) {
  if (reporter != nullptr) reporter->AddMessage(Severity::kError, key, QK_TAny(argument));
  QK_THROW(TaskError());
}

// A refusal with one of the parameter's own keys: an error that ends the
// run, or a warning after which the caller goes on without the file.
QK_TURL RefuseOwn(TW_TTask* reporter, const TicketPathParameter& parameter, const char* key,
                  const QK_TString* argument) {
  const int severity = parameter.refusalWarns ? Severity::kWarning : Severity::kError;
  if (reporter != nullptr) {
    if (argument != nullptr) {
      reporter->AddMessage(severity, key, QK_TAny(*argument));
    } else {
      reporter->AddMessage(severity, key);
    }
  }
  if (!parameter.refusalWarns) QK_THROW(TaskError());
  return QK_TURL();
}

[[noreturn]] void ThrowBadName(const char* parameter, const QK_TString& name, const char* why) {
  QK_THROW(QK_ECouldNotWriteFile(
      QK_TString::Format("Cannot write the file: the name \"%s\" %s", name.ReplaceChars('\0', ' ').c_str(), why),
      QK_TAny(QK_TString(parameter))));
}

QK_TURL RefuseNothing(TW_TTask* reporter, const TicketPathParameter& parameter, bool file) {
  if (parameter.emptyKey != nullptr) return RefuseOwn(reporter, parameter, parameter.emptyKey, nullptr);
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
std::string MountedSharePath(const std::string& path) {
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

// The form of a text that is no "file:" URL, from its text as written.
TicketPathForm FormOf(const std::string& text, bool network) {
  if (network) return kNetworkPath;
  if (!text.empty() && text[0] == '\\') return kBackslashRootedPath;
  return !text.empty() && text[0] == '/' ? kAbsolutePath : kRelativePath;
}

// The one name a path text ends in, as written ("" for "out/").
std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
                const QK_TString& base, bool file, const QK_TString& named = QK_TString()) {
  const bool fromURL = text.StartsWith(kFileScheme, false);
  const std::string path = fromURL ? FileURLPath(text) : text.ReplaceChars('\\', '/').str();
  if (IsBlank(path)) return RefuseNothing(reporter, parameter, file);
  if (path.find('\0') != std::string::npos) {
    if (file) {
      QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: the path holds a NUL character"),
                                     QK_TAny(QK_TString(parameter.name))));
    }
    ThrowCannotCreate(parameter.name, "the path holds a NUL character");
  }
  const QK_TString& shown = named.Empty() ? text : named;
  const bool network = IsNetwork(path);
  const TicketPathForm form = fromURL ? kFileURL : FormOf(text.str(), network);
  if ((parameter.forms & form) == 0 || (network && (parameter.forms & kNetworkPath) == 0)) {
    if (form == kBackslashRootedPath || parameter.formKey == nullptr) {
      Refuse(reporter, "shapejobs.error.invaliddesignurl", shown);
    }
    return RefuseOwn(reporter, parameter, parameter.formKey, &shown);
  }
  if (IsDrive(path, fromURL)) Refuse(reporter, "shapejobs.error.invaliddesignurl", shown);
  if (file) {
    const std::string name = LastPart(path);
    if (IsBlank(name)) return RefuseNothing(reporter, parameter, true);
    if (const char* fault = NameFault(name)) ThrowBadName(parameter.name, QK_TString(name), fault);
  }
  if (network) return QK_TURL::FromLocalPath(QK_TString(MountedSharePath(path)));
  std::error_code ignored;
  const fs::path from = base.Empty() ? fs::current_path(ignored) : fs::path(base.str());
  const fs::path absolute = fs::path(path).is_absolute() ? fs::path(path) : from / path;
  return QK_TURL::FromLocalPath(QK_TString(WithoutTrailingSlashes(absolute.lexically_normal().string())));
}

}  // namespace

QK_TURL ResolveTicketPath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                          const QK_TString& base, const QK_TString& named) {
  return Resolve(text, parameter, reporter, base, false, named);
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

void CheckSubstitutedValue(const QK_TString& name, const QK_TString& value) {
  if (!ClimbsAbove(value.str())) return;
  ThrowCannotCreate("<" + name.str() + "/>", "the value \"" + value.str() + "\" climbs above the path it is put into");
}

void MakeFolder(const QK_TURL& folder) {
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
    if (!fs::create_directory(made, error) && !fs::is_directory(made)) {
      ThrowCannotCreate(made.string(), error ? error.message() : std::string("it could not be made"));
    }
  }
}

}  // namespace CAD
