/*
 * The dialog plugin's three commands become calls on a DialogBackend: handle looks the command up
 * in a fixed table, the handler reads and checks its arguments, and the backend's completion
 * callback answers the call with JSON text. The save handler shares AdmittedPaths with the file
 * writer and adds each confirmed path before the answer goes out. An argument error answers the
 * call at once and shows no dialog.
 */
#include "shell/plugins/dialog.h"

#include "base/record_reader.h"

namespace quorvel {
namespace {

// Reads a JSON array of texts; the first element that is not text fails the whole list, with
// earlier items already appended to out.
ReadResult read_text_list(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  for (const Json& item : value) {
    std::string text;
    if (auto r = read_text(item, text); !r) return r;
    out.push_back(std::move(text));
  }
  return {};
}

constexpr RecordField<FileFilter> kFilterFields[] = {
    {"name", true, [](const Json& v, FileFilter& f) { return read_text(v, f.name); }},
    {"extensions", true, [](const Json& v, FileFilter& f) { return read_text_list(v, f.extensions); }},
};

ReadResult read_filters(const Json& value, std::vector<FileFilter>& out) {
  // A null filters value leaves the list empty, the same as giving no filters.
  if (value.is_null()) return {};
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  for (const Json& item : value) {
    auto filter = read_record<FileFilter>(item, "DialogFilter", kFilterFields);
    if (!filter) return std::unexpected(filter.error());
    out.push_back(std::move(*filter));
  }
  return {};
}

constexpr RecordField<SaveDialogOptions> kSaveFields[] = {
    {"title", false, [](const Json& v, SaveDialogOptions& o) { return read_opt_text(v, o.title); }},
    {"defaultPath", false, [](const Json& v, SaveDialogOptions& o) { return read_opt_text(v, o.default_path); }},
    {"filters", false, [](const Json& v, SaveDialogOptions& o) { return read_filters(v, o.filters); }},
};

// Adapts read_text to the value-returning form that read_argument and read_optional_argument take.
std::expected<std::string, std::string> read_text_value(const Json& value) {
  std::string text;
  if (auto r = read_text(value, text); !r) return std::unexpected(r.error());
  return text;
}

// The message and confirm commands share this reader, so both accept the same arguments.
std::expected<MessageDialogOptions, std::string> read_message_options(std::string_view command,
                                                                      const CommandPayload& payload) {
  auto message = read_argument(command, "message", payload, read_text_value);
  if (!message) return std::unexpected(message.error());
  auto title = read_optional_argument(command, "title", payload, read_text_value);
  if (!title) return std::unexpected(title.error());
  return MessageDialogOptions{std::move(*message), std::move(*title)};
}

class DialogPlugin final : public ShellPlugin {
 public:
  DialogPlugin(std::shared_ptr<DialogBackend> backend, std::shared_ptr<AdmittedPaths> admitted)
      : backend_(std::move(backend)), admitted_(std::move(admitted)) {}

  std::string_view name() const override { return "dialog"; }

  // Commands are matched exactly against the table; an unknown name returns false without touching
  // the call, leaving it for the caller to answer.
  bool handle(std::string_view command, const CallHeaders&, CommandCall& call) override {
    using Handler = void (DialogPlugin::*)(CommandCall&);
    struct Row {
      std::string_view name;
      Handler run;
    };
    static constexpr Row kCommands[] = {
        {"save", &DialogPlugin::save},
        {"message", &DialogPlugin::message},
        {"confirm", &DialogPlugin::confirm},
    };
    for (const Row& row : kCommands) {
      if (row.name == command) {
        (this->*row.run)(call);
        return true;
      }
    }
    return false;
  }

 private:
  void save(CommandCall& call) {
    auto options = read_argument("save", "options", call.payload, [](const Json& v) {
      return read_record<SaveDialogOptions>(v, "SaveDialogOptions", kSaveFields);
    });
    if (!options) return call.responder.answer(std::unexpected(options.error()));
    // The callback holds copies of the responder and of the shared AdmittedPaths pointer, so it
    // can answer after save has returned and keeps the path set alive.
    backend_->show_save(*options, [responder = call.responder, admitted = admitted_](auto chosen) {
      // A backend failure, a cancel and a chosen path are answered with the error, JSON null and a
      // JSON string respectively.
      if (!chosen) return responder.answer(std::unexpected(chosen.error()));
      if (!*chosen) return responder.answer("null");
      // The path is admitted before the answer is sent, so a write the page issues after receiving
      // the path finds it admitted.
      admitted->admit(**chosen);
      std::string path;
      // Writes the path as escaped JSON string text, since answers carry JSON.
      write_json_string(**chosen, path);
      responder.answer(std::move(path));
    });
  }

  void message(CommandCall& call) {
    auto options = read_message_options("message", call.payload);
    if (!options) return call.responder.answer(std::unexpected(options.error()));
    backend_->show_message(*options, [responder = call.responder] { responder.answer("null"); });
  }

  void confirm(CommandCall& call) {
    auto options = read_message_options("confirm", call.payload);
    if (!options) return call.responder.answer(std::unexpected(options.error()));
    // The backend's boolean becomes the JSON literal true or false.
    backend_->show_confirm(*options,
                           [responder = call.responder](bool yes) { responder.answer(yes ? "true" : "false"); });
  }

  std::shared_ptr<DialogBackend> backend_;
  std::shared_ptr<AdmittedPaths> admitted_;
};

}  // namespace

// The plugin keeps shared ownership of both the backend and the path set.
std::unique_ptr<ShellPlugin> make_dialog_plugin(std::shared_ptr<DialogBackend> backend,
                                                std::shared_ptr<AdmittedPaths> admitted) {
  return std::make_unique<DialogPlugin>(std::move(backend), std::move(admitted));
}

}  // namespace quorvel
