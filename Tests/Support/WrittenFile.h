// Test helper: what a CAD call that writes a file does in a double. The
// file at `path` gains a line, so that it stands written now even where a
// file stood before, and the call answers `status`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QK_TString.h"

// The names in `folder`, hidden ones included, in order.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The text of the file at `path`.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::int16_t WriteFileAt(const QK_TString& path, std::int16_t status = 0) {
  std::ofstream(path.str(), std::ios::app) << "written\n";
  return status;
}

#include <gmock/gmock.h>

// The hidden name a writer of the file `place` is given: in the same
// folder, ".STEM.shapejob-new-PID-N.EXT" (DeliveredLocations.h).
MATCHER_P(IsBeside, place, "is the hidden name beside " + std::string(place)) {
  const std::string path = QK_TString(arg).str();
  const std::string wanted = std::string(place);
  const std::size_t slash = wanted.rfind('/');
  const std::string folder = wanted.substr(0, slash + 1);
  const std::string name = wanted.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem == name ? std::string() : name.substr(dot);
  const std::string start = folder + "." + stem + ".shapejob-new-";
  return path.rfind(start, 0) == 0 && path.size() >= start.size() + extension.size() &&
         path.compare(path.size() - extension.size(), extension.size(), extension) == 0 &&
         path.find('/', folder.size()) == std::string::npos;
}

// A journaled call whose text is `before`, the hidden name beside `place`,
// then `after`: a writer's call as a double's journal records it.
MATCHER_P3(CallBeside, before, place, after,
           "is \"" + std::string(before) + "<hidden name beside " + std::string(place) + ">" + std::string(after) +
               "\"") {
  const std::string line = arg;
  const std::string head = before;
  const std::string tail = after;
  if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const std::string path = line.substr(head.size(), line.size() - head.size() - tail.size());
  return ::testing::ExplainMatchResult(IsBeside(place), path, result_listener);
}
