// What the operating system gives the program: the local application-data
// folder and random bytes. Only files in this folder read the environment for
// these or call the system directly.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Fails when neither gives an absolute path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir();

// Fills `out` from the kernel's random source; fails rather than yield
// anything short.
[[nodiscard]] std::expected<void, std::string> fill_random(std::span<std::byte> out);

// The value of an environment variable, or nullopt when unset.
[[nodiscard]] std::optional<std::string> env(const char* name);

// Keeps memory that the program frees for its own later use instead of giving
// it back to the system: a command works on a large value in phases (read,
// parse, store, answer), and every page given back and taken again costs a
// fault and a clearing. Call once, first thing in main.
void keep_freed_memory();

// Asks for transparent huge pages for the first 512 MiB of the heap, where
// the system gives them on request: far fewer page faults for a command on a
// large run, at the cost of memory held in 2 MiB pieces. For a process that
// runs one command and ends; call once, after keep_freed_memory.
void use_huge_pages_for_heap();

// Gives the free memory the program kept back to the system; a program that
// stays open calls it when a command is done.
void return_freed_memory();

}  // namespace platform
