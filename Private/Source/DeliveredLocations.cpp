// The files a ticket's run writes, by resolved path, the reservations that
// lead to them, and the "_N" names of a file whose name the run holds.
#include "DeliveredLocations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "FileNameParts.h"
#include "QK_EException.h"
#include "QK_TFile.h"
#include "TW_TTask.h"

namespace CAD {

namespace {

namespace fs = std::filesystem;

// The location made absolute and lexically normal, as it is printed.
fs::path AbsolutePath(const QK_TURL& location) {
  std::error_code error;
  fs::path path = fs::absolute(fs::path(location.LocalName().str()), error);
  if (error) path = fs::path(location.LocalName().str());
  return path.lexically_normal();
}

// The path a location is known by: its folder resolved as the file system
// does (links followed, as far as it exists), its own name as written.
std::string ResolvedPath(const QK_TURL& location) {
  const fs::path path = AbsolutePath(location);
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
  return ((error ? path.parent_path() : folder) / path.filename()).string();
}

// The longest file name, in bytes, that the file systems a run writes to
// take.
constexpr std::size_t kLongestName = NAME_MAX;

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the UTF-8 sequence that `lead` begins; 0 when it begins
// none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when `text` holds a whole UTF-8 sequence of `length` bytes at `start`.
bool WholeSequence(const std::string& text, std::size_t start, std::size_t length) {
  if (length == 0 || start + length > text.size()) return false;
  for (std::size_t i = start + 1; i < start + length; ++i) {
    if (!IsContinuation(text[i])) return false;
  }
  return true;
}

// `stem` cut to at most `room` bytes, so that a suffix never makes a name
// that fits one the file system refuses. A name need not be UTF-8 (a
// Latin-1 name is bytes of its own): the cut steps back only over a whole
// UTF-8 sequence that it would split.
std::string StemThatFits(std::string stem, std::size_t room) {
  if (stem.size() <= room) return stem;
  std::size_t cut = room;
  // A sequence the cut splits has its lead byte at most three bytes before
  // the cut, and only continuation bytes from there on.
  if (IsContinuation(stem[cut])) {
    for (std::size_t start = cut; start > 0 && cut - start < 3;) {
      const auto byte = static_cast<unsigned char>(stem[--start]);
      if (IsContinuation(byte)) continue;
      const std::size_t length = SequenceLength(byte);
      if (length > cut - start && WholeSequence(stem, start, length)) cut = start;
      break;
    }
  }
  stem.resize(cut);
  return stem;
}

// The name `location`'s file goes under while it is written ("new") or
// what stood there waits under until its work ends ("kept"): hidden, in
// the same folder, saying what it is and whose, its extension kept (the
// writers take the kind of file from it), and held by no file now.
QK_TURL HiddenBeside(const QK_TURL& location, const char* kind) {
  static std::atomic<unsigned int> counter{0};
  const QK_TString name = location.FileName();
  const bool extended = !StemOf(name).Empty();
  const std::string stem = (extended ? StemOf(name) : name).str();
  const std::string extension = extended ? ExtensionOf(name).str() : std::string();
  QK_TURL hidden = location;
  for (;;) {
    const std::string tag =
        std::string(".shapejob-") + kind + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const std::size_t added = 1 + tag.size() + extension.size();
    hidden.SetFileName(
        QK_TString("." + StemThatFits(stem, added > kLongestName ? 0 : kLongestName - added) + tag + extension));
    struct stat facts {};
    if (lstat(hidden.LocalName().c_str(), &facts) != 0 && errno == ENOENT) return hidden;
  }
}

bool SameFile(const std::string& path, unsigned long long device, unsigned long long inode) {
  struct stat facts {};
  return lstat(path.c_str(), &facts) == 0 && facts.st_dev == device && facts.st_ino == inode;
}

}  // namespace

// ---- Reservation ----

Reservation::Reservation(DeliveredLocations* record, QK_TURL location)
    : record_(record), location_(std::move(location)), beside_(HiddenBeside(location_, "new")) {}

Reservation::Reservation(Reservation&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)),
      location_(std::move(other.location_)),
      beside_(std::move(other.beside_)),
      written_(other.written_),
      log_(other.log_),
      owedLine_(std::move(other.owedLine_)) {}

Reservation& Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    record_ = std::exchange(other.record_, nullptr);
    location_ = std::move(other.location_);
    beside_ = std::move(other.beside_);
    written_ = other.written_;
    log_ = other.log_;
    owedLine_ = std::move(other.owedLine_);
  }
  return *this;
}

Reservation::~Reservation() { Release(); }

bool Reservation::Written() {
  if (record_ == nullptr || written_) return written_;
  // A driver's "done" says nothing: only a file under the hidden name,
  // which no file held before, is the one this write made.
  struct stat facts {};
  if (lstat(beside_.LocalName().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  const int error = record_->PutInPlace(*this);
  // A place that cannot take the file (a folder stands there) fails the
  // write, named by its place: the hidden name is no one's business.
  if (error != 0) {
    QK_THROW(QK_ECouldNotWriteFile(QK_TString("Cannot write the file: " + std::generic_category().message(error)),
                                   QK_TAny(location_.LocalName())));
  }
  written_ = true;
  if (log_ != nullptr && !owedLine_.Empty()) log_->Log(owedLine_);
  return true;
}

void Reservation::Release() {
  if (record_ != nullptr && !written_) {
    record_->GiveBack(location_);
    // What a writer that failed left under the hidden name is no file.
    unlink(beside_.LocalName().c_str());
  }
  record_ = nullptr;
}

// ---- DeliveredLocations ----

void DeliveredLocations::BeginInput(unsigned int position) {
  input_ = position;
  for (auto it = locations_.begin(); it != locations_.end();) {
    if (it->second.state == State::kNamed) {
      it = locations_.erase(it);
    } else {
      it->second.held = false;
      ++it;
    }
  }
}

void DeliveredLocations::HoldNames(const std::vector<QK_TURL>& locations) {
  for (const QK_TURL& location : locations) {
    const auto [entry, added] = locations_.try_emplace(ResolvedPath(location), Holder{input_, State::kNamed, true});
    if (!added) entry->second.held = true;
  }
}

bool DeliveredLocations::Taken(const QK_TURL& location) const {
  return locations_.find(ResolvedPath(location)) != locations_.end();
}

bool DeliveredLocations::Free(const QK_TURL& location) const {
  const auto found = locations_.find(ResolvedPath(location));
  return found == locations_.end() || found->second.state == State::kNamed;
}

Reservation DeliveredLocations::Reserve(const QK_TURL& location, TW_TTask* log) {
  return ReserveFree(location, log, true);
}

Reservation DeliveredLocations::ReserveDerived(const QK_TURL& location, TW_TTask* log) {
  return ReserveFree(location, log, false);
}

Reservation DeliveredLocations::ReserveFree(const QK_TURL& location, TW_TTask* log, bool named) {
  if (named ? Free(location) : !Taken(location)) return ReserveAt(location);
  const std::string path = ResolvedPath(location);
  const bool earlierInput = locations_.at(path).input < input_;
  // The names of one location go on from the last one given, so that many
  // outputs naming one file each take one look, not one per earlier name.
  unsigned int& n = lastSuffix_[path];
  n = std::max(n, input_);
  QK_TURL free = WithSuffix(location, QK_TString::Format("_%u", n));
  while (Taken(free)) free = WithSuffix(location, QK_TString::Format("_%u", ++n));
  Reservation reservation = ReserveAt(free);
  OweTakenLine(reservation, location, earlierInput, log);
  return reservation;
}

Reservation DeliveredLocations::ReserveAt(const QK_TURL& location) {
  Holder& holder = locations_[ResolvedPath(location)];
  holder.input = input_;
  holder.state = State::kReserved;
  return Reservation(this, location);
}

Reservation DeliveredLocations::ReserveInstead(const QK_TURL& asked, const QK_TURL& given, TW_TTask* log) {
  Reservation reservation = ReserveAt(given);
  if (asked == given) return reservation;
  const auto found = locations_.find(ResolvedPath(asked));
  if (found != locations_.end() && found->second.state != State::kNamed) {
    OweTakenLine(reservation, asked, found->second.input < input_, log);
  } else {
    OweSharedLine(reservation, asked, log);
  }
  return reservation;
}

void DeliveredLocations::OweTakenLine(Reservation& given, const QK_TURL& asked, bool earlierInput,
                                      TW_TTask* log) const {
  if (log == nullptr) return;
  const char* format = earlierInput ? "An earlier input of the ticket delivered %s: this input's output is %s"
                                    : "Another output of this input is %s: this one is %s";
  given.log_ = log;
  given.owedLine_ = QK_TString::Format(format, AbsolutePath(asked).c_str(), AbsolutePath(given.Location()).c_str());
}

void DeliveredLocations::OweSharedLine(Reservation& given, const QK_TURL& asked, TW_TTask* log) {
  if (log == nullptr) return;
  given.log_ = log;
  given.owedLine_ = QK_TString::Format("The files of this output in one folder share a suffix: %s is %s",
                                       AbsolutePath(asked).c_str(), AbsolutePath(given.Location()).c_str());
}

bool DeliveredLocations::PutBack(const QK_TURL& location, TW_TTask* log) {
  const std::string path = ResolvedPath(location);
  for (auto work = works_.rbegin(); work != works_.rend(); ++work) {
    for (auto placed = work->begin(); placed != work->end(); ++placed) {
      if (ResolvedPath(placed->location) != path) continue;
      const bool ours = SameFile(placed->location.LocalName().str(), placed->device, placed->inode);
      const PlacedFile undone = *placed;
      work->erase(placed);
      Undo(undone, log);
      return ours;
    }
  }
  return false;
}

// ---- placing files ----

int DeliveredLocations::PutInPlace(const Reservation& reservation) {
  const std::string place = reservation.location_.LocalName().str();
  const std::string beside = reservation.beside_.LocalName().str();
  PlacedFile placed{reservation.location_, QK_TURL()};
  struct stat before {};
  int error = 0;
  bool movedAside = false;
  if (lstat(place.c_str(), &before) == 0 && !S_ISDIR(before.st_mode)) {
    placed.kept = HiddenBeside(reservation.location_, "kept");
    const char* kept = placed.kept.LocalName().c_str();
    // A second name for what stands there, so that the place holds the old
    // file or the new one at every instant; a file system without links
    // moves it aside for the moment of the rename.
    if (link(place.c_str(), kept) != 0) {
      if (std::rename(place.c_str(), kept) == 0) {
        movedAside = true;
      } else {
        error = errno;
      }
    }
  }
  if (error == 0 && std::rename(beside.c_str(), place.c_str()) != 0) {
    error = errno;
    if (movedAside) {
      std::rename(placed.kept.LocalName().c_str(), place.c_str());
    } else if (!placed.kept.Empty()) {
      unlink(placed.kept.LocalName().c_str());
    }
  }
  if (error != 0) {
    unlink(beside.c_str());
    return error;
  }
  struct stat now {};
  if (lstat(place.c_str(), &now) == 0) {
    placed.device = now.st_dev;
    placed.inode = now.st_ino;
  }
  MarkWritten(reservation.location_);
  works_.back().push_back(std::move(placed));
  return 0;
}

void DeliveredLocations::Undo(const PlacedFile& placed, TW_TTask* log) {
  const std::string place = placed.location.LocalName().str();
  if (SameFile(place, placed.device, placed.inode)) {
    // Back in one rename: the place holds this run's file or the old one.
    const bool restored = placed.kept.Empty() ? unlink(place.c_str()) == 0
                                              : std::rename(placed.kept.LocalName().c_str(), place.c_str()) == 0;
    if (!restored && log != nullptr) {
      log->Log(QK_TString::Format("Could not put back what stood at %s: %s", place.c_str(), std::strerror(errno)));
    }
  } else if (!placed.kept.Empty() && log != nullptr) {
    log->Log(QK_TString::Format("%s was written again since this run wrote it: what stood there before stays at %s",
                                place.c_str(), placed.kept.LocalName().c_str()));
  }
  Forget(ResolvedPath(placed.location));
}

void DeliveredLocations::Forget(const std::string& path) {
  const auto found = locations_.find(path);
  if (found == locations_.end()) return;
  // A name the ticket holds stays held for the outputs that name it.
  if (found->second.held) {
    found->second.state = State::kNamed;
  } else {
    locations_.erase(found);
  }
}

DeliveredLocations::DeliveredLocations() : works_(1) {}

DeliveredLocations::~DeliveredLocations() {
  // The run has ended: what its files replaced outside any work goes.
  for (const std::vector<PlacedFile>& work : works_) {
    for (const PlacedFile& placed : work) {
      if (!placed.kept.Empty()) unlink(placed.kept.LocalName().c_str());
    }
  }
}

// ---- works ----

DeliveredLocations::Work::Work(DeliveredLocations& record, TW_TTask* log)
    : record_(record), log_(log), depth_(record.works_.size()) {
  record_.works_.emplace_back();
}

void DeliveredLocations::Work::Succeeded() {
  if (ended_) return;
  ended_ = true;
  std::vector<PlacedFile> files = std::move(record_.works_.back());
  record_.works_.pop_back();
  if (depth_ > 1) {
    // A work within another: the outer one decides.
    std::vector<PlacedFile>& outer = record_.works_.back();
    outer.insert(outer.end(), files.begin(), files.end());
    return;
  }
  for (const PlacedFile& placed : files) {
    if (!placed.kept.Empty()) unlink(placed.kept.LocalName().c_str());
  }
}

DeliveredLocations::Work::~Work() {
  if (ended_) return;
  std::vector<PlacedFile> files = std::move(record_.works_.back());
  record_.works_.pop_back();
  // The last written first: a place written twice ends as it was.
  try {
    for (auto placed = files.rbegin(); placed != files.rend(); ++placed) record_.Undo(*placed, log_);
  } catch (...) {
    // A log that cannot be written must not end the process.
  }
}

Reservation& DeliveredLocations::ReservationFor(const QK_TURL& location, Reservation* output, Reservation& own,
                                                TW_TTask* log) {
  if (output != nullptr && !output->Empty() && output->Location() == location) return *output;
  own = Reserve(location, log);
  return own;
}

void DeliveredLocations::MarkWritten(const QK_TURL& location) {
  Holder& holder = locations_[ResolvedPath(location)];
  holder.input = input_;
  holder.state = State::kWritten;
}

void DeliveredLocations::GiveBack(const QK_TURL& location) {
  const std::string path = ResolvedPath(location);
  const auto found = locations_.find(path);
  if (found != locations_.end() && found->second.state == State::kReserved) Forget(path);
}

bool DeliveredLocations::SameFolder(const QK_TURL& one, const QK_TURL& other) {
  return fs::path(ResolvedPath(one)).parent_path() == fs::path(ResolvedPath(other)).parent_path();
}

QK_TURL DeliveredLocations::WithSuffix(const QK_TURL& location, const QK_TString& suffix) {
  // Only a suffix makes a name the run chose, and only such a name gives
  // way: a name as given is written as it is, or refused where it is made.
  if (suffix.Empty()) return location;
  const QK_TString name = location.FileName();
  // A name that starts with its only "." (".profile") has no extension.
  const bool extended = !StemOf(name).Empty();
  const QK_TString stem = extended ? StemOf(name) : name;
  const QK_TString extension = extended ? ExtensionOf(name) : QK_TString();
  const std::size_t added = suffix.str().size() + extension.str().size();
  QK_TURL result = location;
  result.SetFileName(QK_TString(StemThatFits(stem.str(), added > kLongestName ? 0 : kLongestName - added)) + suffix +
                     extension);
  return result;
}

}  // namespace CAD
