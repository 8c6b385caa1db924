// Points XDG_DATA_HOME at a new temporary folder for a benchmark's lifetime
// and removes the folder afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace quorvel {

class ScratchDataHome {
 public:
  ScratchDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    setenv("XDG_DATA_HOME", path_.c_str(), 1);
  }
  ~ScratchDataHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDataHome(const ScratchDataHome&) = delete;
  ScratchDataHome& operator=(const ScratchDataHome&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace quorvel
