// The one way from a path a ticket names to a place the run writes at or
// under: the task's output folder, the layout's result and report folders,
// the shop card's output files and the rebuilt design's save path.
//
// ResolveTicketPath takes the text as the ticket gives it and, in this
// order:
//   1. (its caller has resolved the variable-substitution names in it);
//   2. takes the "file:" forms apart, and decodes only them:
//        file:x  file:///x  file://localhost/x   a local path
//        file://host/share/x                      a network path
//   3. refuses a drive in any spelling ("C:", "C:\x", "file:C:/x",
//      "file:///C:/x"): there are no drives here. A colon further on
//      ("out/12:30") is part of a name;
//   4. takes a network path ("//host/share/x", "\\host\share\x" or its URL
//      form) as the folder "/host/share/x" where the share is mounted, the
//      host and share split from the text as written: ".." never climbs
//      above the share, and neither the host nor the share is ever made;
//   5. makes any other path absolute against its base, lexically normal.
// A text that names nothing once its names are resolved (empty, blanks,
// "file:", "file://") fails with the parameter's own message key, or with
// an error naming the parameter where it has none. Nothing is made here:
// MakeFolder makes the folders of a location that has passed.
#pragma once

#include "QK_TString.h"
#include "QK_TURL.h"

class TW_TTask;

namespace CAD {

// A ticket parameter that names a place to write.
struct TicketPathParameter {
  const char* name;                // as messages name it: "outputDir", "MFG_OUTPUT_FOLDER", ...
  const char* emptyKey = nullptr;  // its own message key for a text that names nothing
};

// The local, absolute and lexically normal location `text` names, relative
// texts taken from `base` (an absolute folder; empty: the working folder).
// A failure is reported to `reporter` (when there is one) and thrown:
// TaskError after a message of its own key ("shapejobs.error.invaliddesignurl"
// for a drive, the parameter's empty key), otherwise
// QK_ECouldNotCreateDirectory naming the folder or share at fault and why.
QK_TURL ResolveTicketPath(const QK_TString& text, const TicketPathParameter& parameter, TW_TTask* reporter,
                          const QK_TString& base = QK_TString());

// Makes `folder` and the folders above it that are missing. A part that
// cannot be a folder (a file in its place, a link loop, no permission)
// throws QK_ECouldNotCreateDirectory naming that part and the reason.
void MakeFolder(const QK_TURL& folder);

}  // namespace CAD
