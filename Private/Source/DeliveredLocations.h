// The one record of the files a ticket's run has written, each with the
// input that wrote it. Every writer of an output asks it for a free name
// before it writes and adds the file once it is written, so that no output
// of the run replaces another: not one of an earlier input, and not one of
// the same input whose name came out alike (two designs of a list, a
// thumbnail and a document plot). A file is known by its resolved path, so
// that "out/./L/a.MFG", "out//L/a.MFG" and the absolute spelling are one.
#pragma once

#include <string>
#include <unordered_map>

#include "QK_TString.h"
#include "QK_TURL.h"

class TW_TTask;

namespace CAD {

class DeliveredLocations {
 public:
  // The 1-based position among the ticket's inputs of the input that runs
  // now; it numbers the names that input takes.
  void BeginInput(unsigned int position) { input_ = position; }
  unsigned int InputPosition() const { return input_; }

  // The run wrote `location`, or holds it for a file it is about to write.
  bool Has(const QK_TURL& location) const;
  // The input that runs now wrote `location` (a name only held is not written).
  bool ByThisInput(const QK_TURL& location) const;
  // `location` was written by the input that runs now.
  void Add(const QK_TURL& location);
  // A location given back: what was meant for it was not delivered.
  void Remove(const QK_TURL& location);

  // `location` itself when the run holds no file there; otherwise the
  // location with "_N" before its extension, N the input's position, or
  // the next higher N while that one is held too, and a line in `log`
  // (when there is one) says which.
  QK_TURL FreeLocation(const QK_TURL& location, TW_TTask* log = nullptr) const;
  // FreeLocation, held for the input that runs now until it adds the file
  // or gives the location back: the ticket's own output, which its
  // operation writes last, after the files that must not take its name.
  QK_TURL Claim(const QK_TURL& location, TW_TTask* log = nullptr);

  // `location` with `suffix` put before its extension (at the end of a name
  // without one).
  static QK_TURL WithSuffix(const QK_TURL& location, const QK_TString& suffix);

 private:
  struct Holder {
    unsigned int input;
    bool written;
  };
  const Holder* Find(const QK_TURL& location) const;

  std::unordered_map<std::string, Holder> locations_;                 // by resolved path
  mutable std::unordered_map<std::string, unsigned int> lastSuffix_;  // the last "_N" given a resolved path
  unsigned int input_ = 1;
};

}  // namespace CAD
