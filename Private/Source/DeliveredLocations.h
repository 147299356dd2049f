// The one record of the files a ticket's run writes, each with the input
// that wrote it, and the one way to a location to write an output at.
//
// A writer asks Reserve for its location and gets a Reservation: it writes
// under the reservation's fresh hidden name beside the place (Beside), and
// calls Written once its write is done. Written judges by the file, never
// by a driver's answer: the write counts only when a file stands under the
// hidden name, which no file held before. It is then put in its place in
// one rename, so that no reader ever sees part of it, and what stood there
// is kept hidden until the work that wrote it ends (Work): work that fails
// puts it back. A reservation that ends unwritten gives its name back, on
// every path, exceptions included, so that a file not written is never
// recorded, and never removed as this run's.
//
// The hidden names say what they are and whose: ".NAME.shapejob-new-PID-N.EXT"
// is a file being written, ".NAME.shapejob-kept-PID-N.EXT" what stood at
// NAME.EXT, kept while process PID's work runs. A process killed outright
// may leave them behind; no byte of a file from before is lost: it stands
// at its place or under its kept name.
//
// No output of the run replaces another: a location the record holds
// (reserved or written) is not handed out again; the writer gets the
// location with "_N" before its extension instead, N the input's 1-based
// position among the ticket's inputs, or the next N that is free; the line
// that says so is printed once that file is written, so that no line names
// a file that a failed write never made. A name
// the ticket gives an output of the input that runs now is held for the
// outputs that name it (Reserve): a name the run derives (ReserveDerived:
// a print item's, a plot's, an image's) and every "_N" choice pass it by,
// and a reservation given back never lets a hold go.
//
// A location is known by its folder as the file system resolves it (links
// followed) and its own name as written: "out/./L/a.MFG", "out//L/a.MFG"
// and a link to "out" are one place, while a link that is the file's own
// name is a name of its own (the writers replace such a link; they never
// write through it). The record knows only this run's files: a file that
// stands at a location from before is replaced.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "QK_TString.h"
#include "QK_TURL.h"

class TW_TTask;

namespace CAD {

class DeliveredLocations;

// A location held for one writer until it writes there. Move-only.
class Reservation {
 public:
  Reservation() = default;
  Reservation(Reservation&& other) noexcept;
  Reservation& operator=(Reservation&& other) noexcept;
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation();

  bool Empty() const { return record_ == nullptr; }
  // The file's place: what messages, outputs and documents name.
  const QK_TURL& Location() const { return location_; }
  // Where the writer writes: a fresh hidden name beside the place, in its
  // folder, that no file held when it was reserved.
  const QK_TURL& Beside() const { return beside_; }
  // Puts the file the writer made under Beside() in its place in one step
  // (whatever stood there kept hidden until the work that wrote it ends,
  // DeliveredLocations::Work) and prints the line the reservation owes.
  // True when written; a writer that answered done and made nothing leaves
  // the place as it was. A place that cannot take the file (a folder
  // stands there, the rename is refused) throws QK_ECouldNotWriteFile
  // naming the place.
  bool Written();
  bool IsWritten() const { return written_; }
  // Gives the name back unless the file was written (what the end does),
  // and removes what a failed writer left under Beside().
  void Release();

 private:
  friend class DeliveredLocations;
  Reservation(DeliveredLocations* record, QK_TURL location);

  DeliveredLocations* record_ = nullptr;
  QK_TURL location_;
  QK_TURL beside_;
  bool written_ = false;
  // The line that says why the location is not the one asked for, printed
  // once it is written.
  TW_TTask* log_ = nullptr;
  QK_TString owedLine_;
};

class DeliveredLocations {
 public:
  DeliveredLocations();
  // The end of the run: files kept outside any work go.
  ~DeliveredLocations();
  DeliveredLocations(const DeliveredLocations&) = delete;
  DeliveredLocations& operator=(const DeliveredLocations&) = delete;

  // The work that writes files: an input's operation, and within a layout
  // each result. Until it ends, what stood at the place of a file it wrote
  // is kept, hidden, beside it. Succeeded lets the kept files go (a work
  // within another hands its files to the outer one, which decides); a
  // work that ends without it failed: every file it wrote is removed and
  // each kept file goes back to its place, unless another writer has
  // written that place since (the kept file then stays hidden, and `log`
  // names it).
  class Work {
   public:
    Work(DeliveredLocations& record, TW_TTask* log);
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    void Succeeded();

   private:
    DeliveredLocations& record_;
    TW_TTask* log_;
    std::size_t depth_;
    bool ended_ = false;
  };

  // The 1-based position among the ticket's inputs of the input that runs
  // now; it numbers the names that input takes. The names the previous
  // input's ticket gave and did not use are let go.
  void BeginInput(unsigned int position);

  // The names the ticket itself gives the outputs of the input that runs
  // now: no "_N" choice takes one of them, so each holds the output it is
  // named for.
  void HoldNames(const std::vector<QK_TURL>& locations);

  // A location the ticket names: `location` itself when the record holds
  // no file there (or holds only the ticket's name for it); otherwise its
  // first free "_N" name, and a line in `log` (when there is one) names
  // both, absolute, once the file is written.
  Reservation Reserve(const QK_TURL& location, TW_TTask* log = nullptr);
  // A location the run derives from a name: the same, but a name the
  // ticket holds for an output is not free.
  Reservation ReserveDerived(const QK_TURL& location, TW_TTask* log = nullptr);

  // `given`, a name the writer chose itself for `asked` (free for a name
  // the ticket gives: see Free), reserved. When it is not `asked`, the
  // reservation owes the line that names both: `asked` is taken, or (when
  // the record does not hold it) another file of the same output took a
  // suffix that `given` shares.
  Reservation ReserveInstead(const QK_TURL& asked, const QK_TURL& given, TW_TTask* log);

  // Puts back what stood at `location` before this run wrote its file
  // there (Written said so): the run's file is removed and forgotten,
  // keeping a hold the ticket gives the name, and a file from before goes
  // back to its place. A place the run did not write is left alone. True
  // when the run's file was taken away.
  bool PutBack(const QK_TURL& location, TW_TTask* log = nullptr);

  // What a writer of `location` writes through: `output` (the ticket's own
  // output, reserved by the run) when it is of `location`, else `own`, made
  // a reservation of `location` here (a writer called outside a run, or one
  // whose file is not the ticket's output).
  Reservation& ReservationFor(const QK_TURL& location, Reservation* output, Reservation& own, TW_TTask* log = nullptr);

  // The record holds `location` (reserved, written or named): for a choice
  // of one suffix shared by several files, which are then reserved.
  bool Taken(const QK_TURL& location) const;
  // `location` can be reserved as a name the ticket gives: the record
  // holds no file there, or only the ticket's name for it.
  bool Free(const QK_TURL& location) const;

  // The two locations stand in one folder, as the file system resolves it.
  static bool SameFolder(const QK_TURL& one, const QK_TURL& other);

  // `location` with `suffix` put before its extension (at the end of a name
  // without one); the part before gives way, when it must, so that the name
  // stays one the file system takes. An empty suffix changes nothing: only
  // a name the run chose gives way.
  static QK_TURL WithSuffix(const QK_TURL& location, const QK_TString& suffix);

 private:
  friend class Reservation;
  enum class State { kNamed, kReserved, kWritten };
  // A file a work put in its place: the file itself (to know it is still
  // there) and what stood there before, kept hidden (empty: nothing).
  struct PlacedFile {
    QK_TURL location;
    QK_TURL kept;
    unsigned long long device = 0, inode = 0;
  };
  struct Holder {
    unsigned int input;
    State state;
    bool held = false;  // the ticket names it for an output of the input that runs now
  };

  Reservation ReserveFree(const QK_TURL& location, TW_TTask* log, bool named);
  // `location` reserved for the input that runs now, its hold kept.
  Reservation ReserveAt(const QK_TURL& location);
  // The reservation owes the line that says `asked` was taken and why.
  void OweTakenLine(Reservation& given, const QK_TURL& asked, bool earlierInput, TW_TTask* log) const;
  // Puts the file at `reservation`'s hidden name in its place: 0, or the
  // system's error, the place then as it was and the hidden file gone.
  int PutInPlace(const Reservation& reservation);
  // Undoes one placed file; a kept file whose place another writer took
  // since stays hidden, named in `log`.
  void Undo(const PlacedFile& placed, TW_TTask* log);
  // The reservation owes the line that says it shares another file's suffix.
  static void OweSharedLine(Reservation& given, const QK_TURL& asked, TW_TTask* log);
  void MarkWritten(const QK_TURL& location);
  void GiveBack(const QK_TURL& location);
  void Forget(const std::string& path);

  std::unordered_map<std::string, Holder> locations_;         // by resolved path
  std::unordered_map<std::string, unsigned int> lastSuffix_;  // the last "_N" given a resolved path
  unsigned int input_ = 1;
  // The files each open work placed, the outermost first; a file placed
  // outside any work lets its kept file go at once.
  std::vector<std::vector<PlacedFile>> works_;
};

}  // namespace CAD
