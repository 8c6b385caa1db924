// The dialog plugin: the native save dialog and the message and confirmation
// boxes that stand in for the page's alert and confirm. Dialogs are shown
// without a nested main loop: the command returns at once and its call is
// answered when the user closes the dialog, so no other call can run inside
// one.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin.h"
#include "shell/plugins/admitted_paths.h"

namespace quorvel {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;  // proposed file name or path
  std::vector<FileFilter> filters;
};

struct MessageDialogOptions {
  std::string message;
  std::optional<std::string> title;
};

// The windowing system's dialogs; tests script their own.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // The chosen path, nullopt when the user cancelled, or why no dialog opened.
  using SaveDone = std::function<void(std::expected<std::optional<std::string>, std::string>)>;
  virtual void show_save(const SaveDialogOptions& options, SaveDone done) = 0;
  virtual void show_message(const MessageDialogOptions& options, std::function<void()> done) = 0;
  // true when the user confirmed.
  virtual void show_confirm(const MessageDialogOptions& options, std::function<void(bool)> done) = 0;
};

// Commands: "save" ({options}) answers the chosen path or null and admits the
// path to the file writer; "message" ({message, title?}) answers null once
// the box is closed; "confirm" ({message, title?}) answers true or false.
[[nodiscard]] std::unique_ptr<ShellPlugin> make_dialog_plugin(std::shared_ptr<DialogBackend> backend,
                                                              std::shared_ptr<AdmittedPaths> admitted);

}  // namespace quorvel
