// The files a ticket's run writes, by resolved path, the reservations that
// lead to them, and the "_N" names of a file whose name the run holds.
#include "DeliveredLocations.h"

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "FileNameParts.h"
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

}  // namespace

// ---- Reservation ----

bool Reservation::Stamp::operator==(const Stamp& other) const {
  return present == other.present && device == other.device && inode == other.inode && size == other.size &&
         seconds == other.seconds && nanoseconds == other.nanoseconds;
}

Reservation::Stamp Reservation::StampOf(const QK_TURL& location) {
  struct stat facts {};
  Stamp stamp;
  if (stat(location.LocalName().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return stamp;
  stamp.present = true;
  stamp.device = facts.st_dev;
  stamp.inode = facts.st_ino;
  stamp.size = static_cast<unsigned long long>(facts.st_size);
  stamp.seconds = facts.st_mtim.tv_sec;
  stamp.nanoseconds = facts.st_mtim.tv_nsec;
  return stamp;
}

Reservation::Reservation(DeliveredLocations* record, QK_TURL location)
    : record_(record), location_(std::move(location)), before_(StampOf(location_)) {}

Reservation::Reservation(Reservation&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)),
      location_(std::move(other.location_)),
      before_(other.before_),
      written_(other.written_),
      log_(other.log_),
      owedLine_(std::move(other.owedLine_)) {}

Reservation& Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    Release();
    record_ = std::exchange(other.record_, nullptr);
    location_ = std::move(other.location_);
    before_ = other.before_;
    written_ = other.written_;
    log_ = other.log_;
    owedLine_ = std::move(other.owedLine_);
  }
  return *this;
}

Reservation::~Reservation() { Release(); }

bool Reservation::Written() {
  if (record_ == nullptr || written_) return written_;
  // A driver's "done" says nothing: only a file that was not there so
  // when the location was reserved is the one this run's write made.
  const Stamp now = StampOf(location_);
  if (!now.present || now == before_) return false;
  record_->MarkWritten(location_);
  written_ = true;
  if (log_ != nullptr && !owedLine_.Empty()) log_->Log(owedLine_);
  return true;
}

void Reservation::Release() {
  if (record_ != nullptr && !written_) record_->GiveBack(location_);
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

bool DeliveredLocations::RemoveWritten(const QK_TURL& location) {
  const auto found = locations_.find(ResolvedPath(location));
  if (found == locations_.end() || found->second.state != State::kWritten) return false;
  // A name the ticket holds stays held for the outputs that name it.
  if (found->second.held) {
    found->second.state = State::kNamed;
  } else {
    locations_.erase(found);
  }
  std::error_code error;
  return fs::remove(fs::path(location.LocalName().str()), error);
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
  const auto found = locations_.find(ResolvedPath(location));
  if (found == locations_.end() || found->second.state != State::kReserved) return;
  // A name the ticket holds stays held for the outputs that name it.
  if (found->second.held) {
    found->second.state = State::kNamed;
  } else {
    locations_.erase(found);
  }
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
