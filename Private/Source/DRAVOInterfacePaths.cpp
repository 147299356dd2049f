// Locations of the CAD operations: "file:" texts, output names and folders,
// and the layout's time script.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "DRAVOInterface.h"
#include "QK_EException.h"
#include "QK_TFile.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"
#include "TaskError.h"
#include "TicketPaths.h"

namespace CAD {

namespace {

// The extensions of the files the CAD operations write or open, which an
// output location loses when it is given another one.
const char* const kDesignFileExtensions[] = {".kpx", ".MFG", ".xml", ".JPG", ".PNG", ".CF2", ".CFF2", ".DXF", ".DD3"};

// The failure of a folder text whose names do not all resolve.
const char kUnresolvedFolder[] = "Veltrop: %s failed to resolved:";

}  // namespace

// Strips the kFileScheme prefix only when the text begins with it; any other text, a plain local
// path among them, comes back unchanged.
QK_TString DRAVOInterface::LocalPathFromFileURL(const QK_TString& text) {
  return text.StartsWith(kFileScheme) ? text.Substring(kFileScheme.Length()) : text;
}

// The known design extensions are tested before the equality test, so a known one in another case
// is replaced: "box.KPX" with ".kpx" gives "box.kpx", "box.DXF" gives "box.kpx". An unknown
// extension that already matches, ignoring case, is kept ("notes.TXT" with ".txt" stays as it is),
// and any other is appended to: "box.v2" gives "box.v2.kpx".
QK_TString DRAVOInterface::NameWithExtension(const QK_TString& name, const QK_TString& extension) {
  // A name that starts with its only "." (".profile") has no extension.
  const std::size_t dot = name.FindLast('.');
  // With no dot, or only a leading one, the current extension is empty, so the new one is
  // appended: ".profile" with ".kpx" gives ".profile.kpx".
  const QK_TString current = dot == QK_TString::npos || dot == 0 ? QK_TString() : name.Substring(dot);
  for (const char* known : kDesignFileExtensions) {
    if (current.EqualsIgnoreCase(known)) return name.Substring(0, dot) + extension;
  }
  if (current.EqualsIgnoreCase(extension)) return name;
  return name + extension;
}

// Only the URL's file name is rewritten; its folder is left as it was.
void DRAVOInterface::ChangeExtension(QK_TURL& url, const QK_TString& extension) {
  url.SetFileName(NameWithExtension(url.FileName(), extension));
}

// The name is checked only after the extension has changed, so CheckFileName, called with
// `parameter`, sees the name that will actually be used.
void DRAVOInterface::ChangeExtension(QK_TURL& url, const QK_TString& extension, const char* parameter) {
  ChangeExtension(url, extension);
  CheckFileName(url.FileName(), parameter);
}

// Both the name as given and the name with the extension are checked, so a name that only the
// extension makes unacceptable is caught as well; an empty `written` is passed on empty rather
// than being given the extension.
void DRAVOInterface::CheckNameWithExtension(const QK_TString& name, const QK_TString& extension, const char* parameter,
                                            const QK_TString& written) {
  CheckFileName(name, parameter, written);
  CheckFileName(NameWithExtension(name, extension), parameter,
                written.Empty() ? written : NameWithExtension(written, extension));
}

// Backslashes are turned into "/" first, so "C:\a\b.kpx" gives "b.kpx". Text with no slash comes
// back whole, and text ending in a slash gives an empty name.
QK_TString DRAVOInterface::FileNameOfPath(const QK_TString& path) {
  const QK_TString forward = ToForwardSlashes(path);
  const std::size_t slash = forward.FindLast('/');
  return slash == QK_TString::npos ? forward : forward.Substring(slash + 1);
}

QK_TString DRAVOInterface::ToForwardSlashes(const QK_TString& text) { return text.ReplaceChars('\\', '/'); }

// Resolves through the reporter's TName; when `values` is given, that overload is used and takes
// the values. A missing reporter or a failed resolve reports "couldnotresolve" and throws, with
// `failure` as the format, so `failure` needs exactly one %s for the text.
QK_TString DRAVOInterface::ResolveLayoutName(const QK_TString& text, const char* failure, PathValues* values) {
  QK_TString resolved;
  const auto resolve = [&](TName& names) {
    return values == nullptr ? names.Resolve(text, resolved) : names.Resolve(text, resolved, *values);
  };
  if (reporter == nullptr || !resolve(reporter->GetTName())) {
    Report(Severity::kError, "shapejobs.message.couldnotresolve", QK_TAny(text));
    QK_THROW(QK_EException(QK_TString::Format(failure, text.c_str())));
  }
  return resolved;
}

QK_TURL DRAVOInterface::ResolveOutputFolder(const QK_TString& folderText, const TicketPathParameter& parameter) {
  PathValues values;
  // The values gathered while resolving are handed on, so the ticket path is bound with them; a
  // quiet_ interface passes no reporter.
  const QK_TString text = ResolveLayoutName(folderText, kUnresolvedFolder, &values);
  return ResolveBoundTicketPath(text, values, parameter, quiet_ ? nullptr : reporter);
}

QK_TURL DRAVOInterface::MakeMFGOutputPath(const LOTicketParam& record, QK_TString& outputName) {
  // The name is resolved before the folder. An empty result falls back to the resolved
  // kInputFileName, and either name is then forced to kManufacturingExtension once it is placed in
  // the folder.
  outputName = ResolveLayoutName(record.mfgOutputFileName, "Veltrop: %s failed to resolve:");
  const QK_TURL folder = ResolveOutputFolder(record.mfgOutputFolder, kMFGFolder);
  if (outputName.Empty()) outputName = ResolveLayoutName(kInputFileName);
  QK_TURL result = FileIn(folder, outputName, kMFGFileName);
  ChangeExtension(result, kManufacturingExtension, kMFGFileName);
  return result;
}

QK_TURL DRAVOInterface::MakePreviewOutputPath(const LOTicketParam& record, const QK_TString& fileName) {
  const QK_TURL folder = ResolveOutputFolder(record.previewOutputFolder, kPreviewFolder);
  return FileIn(folder, fileName, kMFGFileName);
}

// Writes a one-line script that sets LAY.FIL1.TIME$ to the whole seconds since the system clock's
// epoch, for example dset LAY.FIL1.TIME$ = "N" for N seconds.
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

// Needs the reporter both to make the file and to register it; `registered` also hands the file to
// RegisterTempFile.
QK_TURL DRAVOInterface::TemporaryFile(const char* extension, bool registered) {
  if (reporter == nullptr) QK_THROW(QK_EException(QK_TString("A temporary file needs the task: there is none")));
  const QK_TURL file = reporter->TempFile(extension);
  if (registered) reporter->RegisterTempFile(file);
  return file;
}

}  // namespace CAD
