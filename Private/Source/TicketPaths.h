// The one way from a path a ticket names to a place the run writes at or
// under: the task's output folder, the layout's result and report folders,
// the shop card's output files, the rebuilt design's save path, and the
// file names the run joins to a resolved folder.
//
// ResolveTicketPath takes the text as the ticket gives it and, in this
// order:
//   1. (its caller has resolved the variable-substitution names in it,
//      binding every value from outside the ticket's text: PathValues);
//   2. takes the "file:" forms apart, and decodes only them:
//        file:x  file:///x  file://localhost/x   a local path
//        file://host/share/x                      a network path
//      a decoded NUL is refused: no path here holds one;
//   3. refuses a drive in any spelling ("C:", "C:\x", "file:C:/x",
//      "file:///C:/x"): there are no drives here. A colon further on
//      ("out/12:30") is part of a name;
//   4. takes a network path ("//host/share/x", "\\host\share\x" or its URL
//      form) as the folder "/host/share/x" where the share is mounted, the
//      host and share split from the text as written: ".." never climbs
//      above the share, and neither the host nor the share is ever made;
//   5. makes any other path absolute against its base, lexically normal;
//   6. puts in the values bound to it (PathValues below).
// A control character 0x1A that no binding put there (a "%1A" in a "file:"
// text) is refused in every path: it would pass for a value's marker.
// A text that names nothing once its names are resolved (empty, blanks,
// "file:", "file://", "file://localhost") fails with the parameter's own
// message key, or with an error naming the parameter where it has none.
//
// A file is a resolved folder and one name: FileIn is the only join of a
// name to a folder. A name is never decoded and never reaches another
// folder: one holding "/" or "\", being "." or "..", holding a NUL, naming
// nothing or longer than the 255 bytes a file name can have is refused
// with an error naming its parameter; a name is never cut to fit. A writer
// that puts an extension on a name after FileIn checks the name it ends
// with again (DRAVOInterface::ChangeExtension with a parameter).
//
// Nothing is made here: MakeFolder (MakeFolders for several) makes the
// folders of a location that has passed.
#pragma once

#include <vector>

#include "QK_TString.h"
#include "QK_TURL.h"
#include "TName.h"

class TW_TTask;

namespace CAD {

// The scheme of a location text.
inline const QK_TString kFileScheme(L"file:");

// A ticket parameter that names a place to write.
struct TicketPathParameter {
  const char* name;                // as messages name it: "outputDir", "MFG_OUTPUT_FOLDER", ...
  const char* emptyKey = nullptr;  // its own message key for a text that names nothing
  // A text that names nothing is a warning: the run goes on without the
  // file, and the resolution answers an empty location.
  bool emptyWarns = false;
};

// The local, absolute and lexically normal folder `text` names, relative
// texts taken from `base` (an absolute folder; empty: the working folder).
// A failure is reported to `reporter` (when there is one) and thrown:
// TaskError after a message of its own key ("shapejobs.error.invaliddesignurl"
// for a drive, the parameter's keys), otherwise QK_ECouldNotCreateDirectory
// naming the folder, share or parameter at fault and why. A parameter whose
// refusals warn answers an empty location after its warning.
// `named`, when given, is the text a drive's refusal names in place of
// `text` (a save path's whole target).
QK_TURL ResolveTicketPath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                          const QK_TString& base = QK_TString(), const QK_TString& named = QK_TString());

// The file `text` names whole (its folder and its name in one text, like a
// shop card's OutputPathName), resolved as above; a text whose last part
// names no file ("out/", "out/..", "file:///") is refused naming the
// parameter.
QK_TURL ResolveTicketFilePath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                              const QK_TString& base = QK_TString());

// The file `name` in the resolved `folder`. `name` must be one name (see
// above); otherwise QK_ECouldNotWriteFile is thrown, its data the parameter
// that gave the name (`parameter`) and its message why, naming the name
// whole.
QK_TURL FileIn(const QK_TURL& folder, const QK_TString& name, const char* parameter);

// FileIn's check of `name` alone, for a name checked before its folder is
// known; the error names `written` (the name as the ticket writes it) when
// it is given.
void CheckFileName(const QK_TString& name, const char* parameter, const QK_TString& written = QK_TString());

// Values put into a path text from outside the ticket's own text (every
// value a look-up handler answers: the input's file name, a layout's
// look-up values, any other), bound like the parameters of a prepared
// statement. TName::Resolve puts a marker where each value goes; the
// resolution reads only the ticket's text as a path (its forms, its "..",
// its network share), with each marker an opaque part of a name, and puts
// each value in as it stands in the end. A value is never decoded and never
// a root, a URL, a share or a drive. It may hold folders of its own ("a/b",
// either separator), but no part of it may be "..": such a value is
// refused naming the parameter, before anything is made. Parts that are
// "." or empty are nothing, so a leading "/" is taken below. The folder
// thus lies at or below the part of the text that holds the value: for
// "jobs/customer-<v>", "jobs/customer-...". Messages show the ticket's text
// with the values as they are, never a marker.
class PathValues : public TNameValueBinder {
 public:
  // The marker that stands for `value` (answered for `name`) in the text
  // until it is resolved.
  QK_TString Bind(const QK_TString& name, const QK_TString& value) override;

 private:
  friend class BoundPath;
  std::vector<QK_TString> values_;
};

// ResolveTicketPath for a text that holds the markers of `values`.
QK_TURL ResolveBoundTicketPath(const QK_TString& text, const PathValues& values, const TicketPathParameter& parameter,
                               TW_TTask* reporter, const QK_TString& base = QK_TString());

// Makes `folder` and the folders above it that are missing. A part that
// cannot be a folder (a file in its place, a link loop, no permission)
// throws QK_ECouldNotCreateDirectory naming that part and the reason.
void MakeFolder(const QK_TURL& folder);

// Makes each of `folders` as MakeFolder does, all or none: when one cannot
// be made, the folders made here are removed again (those still empty)
// before its failure is thrown, so a failure leaves nothing behind.
void MakeFolders(const std::vector<QK_TURL>& folders);

}  // namespace CAD
