// Locations of the CAD operations: "file:" texts, network paths and local
// paths converted into one another, output names and folders, and the
// layout's time script.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "DRAVOInterface.h"
#include "FileNameParts.h"
#include "QK_EException.h"
#include "QK_TFile.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"
#include "TaskError.h"

namespace CAD {

namespace {

const QK_TString kNetworkPrefix(L"//");
// Makes each manufacturing file of a production layout a new one.
const QK_TString kProductionNumber(L"_<<autonr1/>>");

// The extensions of the files the CAD operations write or open, which an
// output location loses when it is given another one.
const char* const kDesignFileExtensions[] = {".kpx", ".MFG", ".xml", ".JPG", ".PNG", ".CF2", ".CFF2", ".DXF", ".DD3"};

[[noreturn]] void ThrowCannotCreate(const QK_TString& folder, const std::string& reason) {
  QK_THROW(QK_ECouldNotCreateDirectory(QK_TString("Cannot create the folder: " + reason), QK_TAny(folder)));
}

// A drive path ("C:", "C:/out"): no folder on this system. A colon further
// on ("out/12:30") is part of a name.
bool IsDrivePath(const QK_TString& path) {
  const std::string& text = path.str();
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// "//host/share/...": three or more slashes only name the root.
bool IsNetworkPath(const QK_TString& path) { return path.StartsWith(kNetworkPrefix) && !path.StartsWith("///"); }

// The path without "." and ".." parts and without doubled or trailing
// separators, so that every spelling of a folder gives one text.
std::string NormalPath(const std::filesystem::path& path) {
  std::string normal = path.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// A folder text as a local path: only a "file:" text is decoded; a plain
// path means what it says, "%" and all.
QK_TString LocalFolderText(const QK_TString& text) {
  return text.StartsWith(kFileScheme, false) ? QK_TURL(text).LocalName() : DRAVOInterface::ToForwardSlashes(text);
}

// The local folder of a network path: the share must be mounted here at
// "/host/share". Neither the host nor the share level is ever created, so a
// share that is not there cannot turn into folders on the local root.
QK_TString MountedShareFolder(const QK_TString& networkPath) {
  const std::string folder = NormalPath("/" + networkPath.Substring(kNetworkPrefix.Length()).str());
  const std::size_t hostEnd = folder.find('/', 1);
  const std::string share = folder.substr(0, hostEnd == std::string::npos ? hostEnd : folder.find('/', hostEnd + 1));
  std::error_code ignored;
  if (hostEnd == std::string::npos || !std::filesystem::is_directory(share, ignored)) {
    ThrowCannotCreate(QK_TString("/" + share), "the network share is not mounted here");
  }
  return QK_TString(folder);
}

}  // namespace

QK_TString DRAVOInterface::LocalPathFromFileURL(const QK_TString& text) {
  return text.StartsWith(kFileScheme) ? text.Substring(kFileScheme.Length()) : text;
}

void DRAVOInterface::ChangeExtension(QK_TURL& url, const QK_TString& extension) {
  const QK_TString current = url.Extension();
  for (const char* known : kDesignFileExtensions) {
    if (current.EqualsIgnoreCase(known)) {
      url.SetExtension(extension);
      return;
    }
  }
  if (current.EqualsIgnoreCase(extension)) return;
  url.SetFileName(url.FileName() + extension);
}

QK_TString DRAVOInterface::FileNameOfPath(const QK_TString& path) {
  const QK_TString forward = ToForwardSlashes(path);
  const std::size_t slash = forward.FindLast('/');
  return slash == QK_TString::npos ? forward : forward.Substring(slash + 1);
}

QK_TString DRAVOInterface::ToForwardSlashes(const QK_TString& text) { return text.ReplaceChars('\\', '/'); }

QK_TURL DRAVOInterface::MakeDesignURL(const QK_TString& text) {
  QK_TString location = ToForwardSlashes(text);
  if (!location.StartsWith(kFileScheme)) {
    if (!location.StartsWith(kNetworkPrefix)) {
      Report(Severity::kError, "shapejobs.error.invaliddesignurl", QK_TAny(text));
      QK_THROW(TaskError());
    }
    location = kFileScheme + location;
  }
  return QK_TURL::FromString(location);
}

QK_TString DRAVOInterface::ToHostLocalPath(const QK_TString& path, const QK_TString& reference) {
  const QK_TString forward = ToForwardSlashes(path);
  QK_TString host;
  const std::size_t hostStart = reference.Find(kNetworkPrefix);
  if (hostStart != QK_TString::npos) {
    const QK_TString rest = reference.Substring(hostStart + kNetworkPrefix.Length());
    host = rest.Substring(0, rest.Find("/"));
  }
  // A network path keeps its own host; a local path goes on the reference's
  // host, a drive path ("C:/...") without its drive.
  QK_TString location;
  if (forward.StartsWith(kNetworkPrefix)) {
    location = QK_TString("file://") + forward.Substring(kNetworkPrefix.Length());
  } else if (forward.StartsWith("/")) {
    location = QK_TString("file://") + host + forward;
  } else {
    location = QK_TString("file://") + host + (forward.Length() > 2 ? forward.Substring(2) : QK_TString());
  }
  return QK_TURL::FromString(location).ToString(true);
}

void DRAVOInterface::CreateFolderTree(const QK_TURL& folder) {
  if (QK_TFileInfo::ExistsEx(folder)) return;
  const QK_TURL parent = folder.Parent();
  if (parent != folder) CreateFolderTree(parent);
  std::error_code error;
  std::filesystem::create_directory(folder.LocalName().str(), error);
  if (error && !QK_TFileInfo::ExistsEx(folder)) ThrowCannotCreate(folder.LocalName(), error.message());
}

QK_TString DRAVOInterface::ResolveLayoutName(const QK_TString& text, const char* failure) {
  QK_TString resolved;
  if (reporter == nullptr || !reporter->GetTName().Resolve(text, resolved)) {
    Report(Severity::kError, "shapejobs.message.couldnotresolve", QK_TAny(text));
    QK_THROW(QK_EException(QK_TString::Format(failure, text.c_str())));
  }
  return resolved;
}

QK_TURL DRAVOInterface::FolderOf(const QK_TString& text) {
  const QK_TString path = LocalFolderText(text);
  if (IsNetworkPath(path)) return QK_TURL::FromLocalPath(MountedShareFolder(path));
  std::error_code ignored;
  return QK_TURL::FromLocalPath(QK_TString(NormalPath(std::filesystem::absolute(path.str(), ignored))));
}

QK_TURL DRAVOInterface::ResolveOutputFolder(const QK_TString& folderText, const char* emptyKey) {
  const QK_TString resolved = ResolveLayoutName(folderText);
  const QK_TString path = LocalFolderText(resolved);
  if (path.Trim().Empty()) {
    Report(Severity::kError, emptyKey);
    QK_THROW(TaskError());
  }
  if (IsDrivePath(path)) {
    Report(Severity::kError, "shapejobs.error.invaliddesignurl", QK_TAny(path));
    QK_THROW(TaskError());
  }
  const QK_TURL folder = FolderOf(resolved);
  CreateFolderTree(folder);
  return folder;
}

QK_TURL DRAVOInterface::MakeMFGOutputPath(const LOTicketParam& record, QK_TString& outputName) {
  QK_TString name = record.mfgOutputFileName;
  if (record.layoutForProduction) {
    const QK_TString stem = StemOf(name);
    const bool manufacturing = !stem.Empty() && ExtensionOf(name).EqualsIgnoreCase(kManufacturingExtension);
    name = (manufacturing ? stem : name) + kProductionNumber;
  }
  outputName = ResolveLayoutName(name, "Veltrop: %s failed to resolve:");
  const QK_TURL folder = ResolveOutputFolder(record.mfgOutputFolder, kMFGFolderEmpty);
  if (outputName.Empty()) outputName = ResolveLayoutName(kInputFileName);
  QK_TURL result = folder.Child(outputName);
  ChangeExtension(result, kManufacturingExtension);
  return result;
}

QK_TURL DRAVOInterface::MakePreviewOutputPath(const LOTicketParam& record, const QK_TString& fileName) {
  return ResolveOutputFolder(record.previewOutputFolder, kPreviewFolderEmpty).Child(fileName);
}

QK_TString DRAVOInterface::WriteTimeScript() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const QK_TURL script = TemporaryFile(".txt", true);
  try {
    QK_TFile::WriteAll(script,
                       QK_TString::Format("dset LAY.FIL1.TIME$ = \"%lld\"\n", static_cast<long long>(seconds.count())));
  } catch (const QK_EException&) {
    // The layout then runs without the time; the script's place is its answer all the same.
  }
  return script.ToString(false);
}

QK_TURL DRAVOInterface::TemporaryFile(const char* extension, bool registered) {
  if (reporter == nullptr) QK_THROW(QK_EException(QK_TString("A temporary file needs the task: there is none")));
  const QK_TURL file = reporter->TempFile(extension);
  if (registered) reporter->RegisterTempFile(file);
  return file;
}

}  // namespace CAD
