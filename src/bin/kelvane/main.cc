// kelvane: runs the diagnosis engine over the workspace's scenario files and
// writes the checklist. Takes no arguments; see kelvane/checklist_runner.h.
#include <cstdio>

#include "kelvane/checklist_runner.h"

int main() {
  auto outputs = quorvel::kelvane::run_checklist();
  if (!outputs) {
    std::fprintf(stderr, "Error: %s\n", outputs.error().c_str());
    return 1;
  }
  for (const auto& path : outputs->files) std::printf("Wrote %s\n", path.string().c_str());
  return 0;
}
