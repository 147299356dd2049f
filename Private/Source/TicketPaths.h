// The one way from a path a ticket names to a place the run writes at or
// under: the task's output folder, the layout's result and report folders,
// the shop card's output files, the rebuilt design's save path, and the
// file names the run joins to a resolved folder.
//
// ResolveTicketPath takes the text as the ticket gives it and, in this
// order:
//   1. (its caller has resolved the variable-substitution names in it);
//   2. takes the "file:" forms apart, and decodes only them:
//        file:x  file:///x  file://localhost/x   a local path
//        file://host/share/x                      a network path
//      a decoded NUL is refused: no path here holds one;
//   3. refuses a form the parameter does not take (TicketPathForm), with
//      the parameter's own key (a drive written plainly is a relative
//      path here);
//   4. refuses a drive in any spelling ("C:", "C:\x", "file:C:/x",
//      "file:///C:/x"): there are no drives here. A colon further on
//      ("out/12:30") is part of a name;
//   5. takes a network path ("//host/share/x", "\\host\share\x" or its URL
//      form) as the folder "/host/share/x" where the share is mounted, the
//      host and share split from the text as written: ".." never climbs
//      above the share, and neither the host nor the share is ever made;
//   6. makes any other path absolute against its base, lexically normal.
// A text that names nothing once its names are resolved (empty, blanks,
// "file:", "file://", "file://localhost") fails with the parameter's own
// message key, or with an error naming the parameter where it has none.
//
// A file is a resolved folder and one name: FileIn is the only join of a
// name to a folder. A name is never decoded and never reaches another
// folder: one holding "/" or "\", being "." or "..", holding a NUL or
// naming nothing is refused with an error naming its parameter.
//
// Nothing is made here: MakeFolder makes the folders of a location that
// has passed.
#pragma once

#include "QK_TString.h"
#include "QK_TURL.h"

class TW_TTask;

namespace CAD {

// The forms a path text can take. A drive ("C:\x") is refused for every
// parameter, as a form it does not take or as a drive.
enum TicketPathForm : unsigned {
  kRelativePath = 1u << 0,         // "out/x", "out\x"
  kAbsolutePath = 1u << 1,         // "/out/x"
  kBackslashRootedPath = 1u << 2,  // "\out\x": a rooted path of the other system's spelling
  kFileURL = 1u << 3,              // "file:x", "file:///x", "file://localhost/x", "file://host/share/x"
  kNetworkPath = 1u << 4,          // "//host/share/x", "\\host\share\x" (or in a file URL)
  kEveryPathForm = (1u << 5) - 1,
};

// A ticket parameter that names a place to write.
struct TicketPathParameter {
  const char* name;                 // as messages name it: "outputDir", "MFG_OUTPUT_FOLDER", ...
  const char* emptyKey = nullptr;   // its own message key for a text that names nothing
  unsigned forms = kEveryPathForm;  // the TicketPathForms it takes
  // Its own message key for a form it does not take. A "\"-rooted text it
  // does not take is refused like a drive, with invaliddesignurl.
  const char* formKey = nullptr;
  // Its own refusals (nothing named, a form it does not take) are warnings:
  // the run goes on without the file, and the resolution answers an empty
  // location. A drive in a form it takes is an error.
  bool refusalWarns = false;
};

// The local, absolute and lexically normal folder `text` names, relative
// texts taken from `base` (an absolute folder; empty: the working folder).
// A failure is reported to `reporter` (when there is one) and thrown:
// TaskError after a message of its own key ("shapejobs.error.invaliddesignurl"
// for a drive, the parameter's keys), otherwise QK_ECouldNotCreateDirectory
// naming the folder, share or parameter at fault and why. A parameter whose
// refusals warn answers an empty location after its warning.
// `named`, when given, is the text the refusals of a form or a drive name
// in place of `text` (a save path's whole target).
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
// that gave the name (`parameter`) and its message why.
QK_TURL FileIn(const QK_TURL& folder, const QK_TString& name, const char* parameter);

// FileIn's check of `name` alone, for a name checked before its folder is
// known; the error names `written` (the name as the ticket writes it) when
// it is given.
void CheckFileName(const QK_TString& name, const char* parameter, const QK_TString& written = QK_TString());

// Throws QK_ECouldNotCreateDirectory when `value`, which a look-up puts
// into a path for `name` (a value from an input or a nest, not from the
// ticket), climbs with ".." above the text it is put into. A value may hold
// folders of its own ("a/b").
void CheckSubstitutedValue(const QK_TString& name, const QK_TString& value);

// Makes `folder` and the folders above it that are missing. A part that
// cannot be a folder (a file in its place, a link loop, no permission)
// throws QK_ECouldNotCreateDirectory naming that part and the reason.
void MakeFolder(const QK_TURL& folder);

}  // namespace CAD
