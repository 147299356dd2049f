/*
 * Gives each PDF written to the spool a numbered path of its own inside a "spool" folder under the
 * data folder, such as "spool/plan-3.pdf" for the output name "plan". The output name is made fit
 * for a file name, and next_ remembers per stem the number last handed out, so a later call starts
 * its search there. FreeNumber then looks for the first number with no file by doubling, then
 * halving.
 */
#include "Output/FolvaneCADSpool.h"

#include <filesystem>

namespace FolvaneCAD {

namespace {

constexpr char kSpoolFolder[] = "spool";
constexpr char kSpoolExtension[] = ".pdf";
constexpr char kNotInFileNames[] = "/\\:*?\"<>|";

std::string SanitizedFileName(const QK_TString& name) {
  std::string sanitized = name.str();
  for (char& c : sanitized) {
    // Control characters and the characters above become "_", so "a/b:c" gives "a_b_c".
    if (static_cast<unsigned char>(c) < 0x20 || std::string(kNotInFileNames).find(c) != std::string::npos) c = '_';
  }
  return sanitized;
}

std::filesystem::path Numbered(const std::string& stem, long n) {
  return std::filesystem::path(stem + std::to_string(n) + kSpoolExtension);
}

bool Taken(const std::string& stem, long n) {
  std::error_code failure;
  return std::filesystem::exists(Numbered(stem, n), failure);
}

// From `from` (free, or taken with the files before it): doubling the step
// while files exist, then halving between the last taken number and the
// first free one, which is what it gives.
long FreeNumber(const std::string& stem, long from) {
  if (!Taken(stem, from)) return from;
  long taken = from;
  long step = 1;
  while (Taken(stem, taken + step)) {
    taken += step;
    step *= 2;
  }
  // The doubling stopped at a free number. From 1 with files 1 to 5, the steps test 2 and 4
  // (taken) and 8 (free). The halving tests 6 (free) and then 5 (taken), and it gives 6.
  long free = taken + step;
  while (free - taken > 1) {
    long middle = taken + (free - taken) / 2;
    (Taken(stem, middle) ? taken : free) = middle;
  }
  return free;
}

}  // namespace

bool Spool::NextFile(const QK_TString& dataFolder, const QK_TString& outputName, QK_TString* path, QK_TString* error) {
  std::filesystem::path folder = std::filesystem::path(dataFolder.str()) / kSpoolFolder;
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    *error = "The spool folder " + QK_TString(folder.string()) + " cannot be made: " + failure.message();
    return false;
  }
  std::string stem = (folder / (SanitizedFileName(outputName) + "-")).string();
  // emplace keeps an existing entry, so only the first call for a stem starts at 1.
  long& next = next_.emplace(stem, 1).first->second;
  next = FreeNumber(stem, next);
  *path = QK_TString(Numbered(stem, next).string());
  return true;
}

}  // namespace FolvaneCAD
