// The files the user confirmed in the save dialog during this run: the only
// paths the file-writing command may write. Held in memory, never stored.
// Thread-safe.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quorvel {

class AdmittedPaths {
 public:
  void admit(std::string path) {
    std::lock_guard lock(mu_);
    paths_.insert(std::move(path));
  }
  // Exact comparison: no normalisation, so no other spelling of a path passes.
  [[nodiscard]] bool admitted(std::string_view path) const {
    std::lock_guard lock(mu_);
    return paths_.contains(std::string(path));
  }

 private:
  mutable std::mutex mu_;
  std::set<std::string> paths_;
};

}  // namespace quorvel
