// The files a ticket's run has written, by resolved path, and the "_N"
// names of a file whose name the run holds already.
#include "DeliveredLocations.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "FileNameParts.h"
#include "TW_TTask.h"

namespace CAD {

namespace {

// The path a location is known by: absolute, lexically normal, and with
// the part of its folder that exists resolved as the file system does
// (links followed).
std::string ResolvedPath(const QK_TURL& location) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(fs::path(location.LocalName().str()), error);
  if (error) path = fs::path(location.LocalName().str());
  const fs::path resolved = fs::weakly_canonical(path, error);
  return (error ? path.lexically_normal() : resolved).string();
}

}  // namespace

const DeliveredLocations::Holder* DeliveredLocations::Find(const QK_TURL& location) const {
  const auto found = locations_.find(ResolvedPath(location));
  return found == locations_.end() ? nullptr : &found->second;
}

bool DeliveredLocations::Has(const QK_TURL& location) const { return Find(location) != nullptr; }

bool DeliveredLocations::ByThisInput(const QK_TURL& location) const {
  const Holder* holder = Find(location);
  return holder != nullptr && holder->written && holder->input == input_;
}

void DeliveredLocations::Add(const QK_TURL& location) { locations_[ResolvedPath(location)] = {input_, true}; }

void DeliveredLocations::Remove(const QK_TURL& location) { locations_.erase(ResolvedPath(location)); }

QK_TURL DeliveredLocations::FreeLocation(const QK_TURL& location, TW_TTask* log) const {
  const std::string path = ResolvedPath(location);
  const auto found = locations_.find(path);
  if (found == locations_.end()) return location;
  const Holder* holder = &found->second;
  // The names of one location go on from the last one given, so that many
  // outputs naming one file each take one look, not one per earlier name.
  unsigned int& n = lastSuffix_[path];
  n = std::max(n, input_);
  QK_TURL free = WithSuffix(location, QK_TString::Format("_%u", n));
  while (Has(free)) free = WithSuffix(location, QK_TString::Format("_%u", ++n));
  if (log != nullptr) {
    const char* format = holder->input < input_
                             ? "An earlier input of the ticket delivered %s: this input's output is %s"
                             : "Another output of this input is %s: this one is %s";
    log->Log(QK_TString::Format(format, location.LocalName().c_str(), free.LocalName().c_str()));
  }
  return free;
}

QK_TURL DeliveredLocations::Claim(const QK_TURL& location, TW_TTask* log) {
  const QK_TURL free = FreeLocation(location, log);
  locations_[ResolvedPath(free)] = {input_, false};
  return free;
}

QK_TURL DeliveredLocations::WithSuffix(const QK_TURL& location, const QK_TString& suffix) {
  const QK_TString name = location.FileName();
  const QK_TString stem = StemOf(name);
  QK_TURL result = location;
  // A name that starts with its only "." (".profile") has no extension.
  result.SetFileName(stem.Empty() ? name + suffix : stem + suffix + ExtensionOf(name));
  return result;
}

}  // namespace CAD
