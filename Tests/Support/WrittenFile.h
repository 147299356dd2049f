// Test helper: what a CAD call that writes a file does in a double. The
// file at `path` gains a line, so that it stands written now even where a
// file stood before, and the call answers `status`.
#pragma once

#include <cstdint>
#include <fstream>

#include "QK_TString.h"

inline std::int16_t WriteFileAt(const QK_TString& path, std::int16_t status = 0) {
  std::ofstream(path.str(), std::ios::app) << "written\n";
  return status;
}
