// The Linux side of the platform layer: the XDG data folder, getrandom(2) and
// the C library's allocator settings.
#include "platform/platform.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// An environment value usable as a base folder: set, non-empty, absolute.
std::optional<std::filesystem::path> absolute_env_path(const char* name) {
  auto value = env(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

std::expected<std::filesystem::path, std::string> app_data_dir() {
  if (auto xdg = absolute_env_path("XDG_DATA_HOME")) return *xdg;
  if (auto home = absolute_env_path("HOME")) return *home / ".local" / "share";
  return std::unexpected(
      std::string("Neither XDG_DATA_HOME nor HOME is set to an absolute path; cannot locate the local data folder"));
}

std::expected<void, std::string> fill_random(std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("Failed to read random bytes: " +
                             std::error_code(errno, std::generic_category()).message());
    }
    if (n == 0) return std::unexpected(std::string("Failed to read random bytes: the source gave nothing"));
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void keep_freed_memory() {
  // Large blocks come from the heap rather than from mappings of their own,
  // which are unmapped when freed; the heap is never trimmed; it grows in
  // steps of 64 MiB, so that a large value needs few system calls; and every
  // thread allocates from it, so that work moved off the window's main loop
  // keeps the same memory. Small blocks are merged as they are freed rather
  // than parked in fast bins: the sweep of those bins before each large
  // request was a sixth of an import, where a parsed trace is let go of
  // while its reply is written.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_MXFAST, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_ARENA_MAX, 1);
}

// Grows the heap by 512 MiB of address space (nothing is touched) and marks
// it; the block goes back to the heap's free top, which is only trimmed on
// demand. A large run is megabytes of small values, and on virtual machines a
// fault per 4 KiB page was most of a command's time.
void use_huge_pages_for_heap() {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kReserve = std::size_t{512} << 20;
  void* block = std::malloc(kReserve);
  if (block == nullptr) return;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const auto brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Only a block at the top of the heap is marked: an allocator other than
  // the C library's (a sanitizer's) places it elsewhere.
  if (first < brk && brk - first >= kReserve) {
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = brk & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  std::free(block);
}

void return_freed_memory() { malloc_trim(0); }

}  // namespace platform
