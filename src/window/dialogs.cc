/*
 * Shows the toolkit's save chooser and message boxes over the shell's window, and opens addresses
 * with the desktop's default handler. Each show method builds its dialog, puts the completion
 * callback in a heap-allocated Pending passed as the response signal's data, shows the dialog and
 * returns at once. The response handler takes the Pending back into a unique_ptr, frees the dialog
 * and calls the callback once with the result. Dialogs take gtk::main_window() as parent, which is
 * nullptr before the shell runs and after its window is gone.
 */
#include <gtk/gtk.h>

#include "window/desktop_shell.h"
#include "window/main_window.h"

namespace window {
namespace {

using quorvel::DialogBackend;
using quorvel::MessageDialogOptions;
using quorvel::SaveDialogOptions;

// Every dialog is shown and left to the main loop; its response handler
// answers and frees it. Nothing waits in a nested loop.
template <typename Done>
struct Pending {
  Done done;
};

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Owns the Pending from here, so it is freed after the callback runs.
  std::unique_ptr<Pending<DialogBackend::SaveDone>> pending(static_cast<Pending<DialogBackend::SaveDone>*>(data));
  std::optional<std::string> path;
  // The path stays nullopt on Cancel, on closing the chooser, or when the chooser has no local
  // filename.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  // A native chooser is not a widget, so it is released by dropping the reference from
  // gtk_file_chooser_native_new rather than destroyed.
  g_object_unref(dialog);
  pending->done(std::move(path));
}

GtkWidget* message_box(const MessageDialogOptions& options, GtkButtonsType buttons, GtkMessageType type) {
  // The message goes through "%s", so a percent sign in it is shown as written and never read as a
  // format directive.
  GtkWidget* box = gtk_message_dialog_new(
      gtk::main_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
      "%s", options.message.c_str());
  if (options.title) gtk_window_set_title(GTK_WINDOW(box), options.title->c_str());
  return box;
}

class NativeDialogs final : public DialogBackend {
 public:
  void show_save(const SaveDialogOptions& options, SaveDone done) override {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(options.title ? options.title->c_str() : "Save", gtk::main_window(),
                                    GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (options.default_path) {
      const std::string& proposed = *options.default_path;
      // A proposed text holding a slash selects that file in its folder; a bare name such as
      // "run.json" only fills the name field in the chooser's current folder.
      if (proposed.find('/') != std::string::npos) {
        gtk_file_chooser_set_filename(chooser, proposed.c_str());
      } else {
        gtk_file_chooser_set_current_name(chooser, proposed.c_str());
      }
    }
    for (const quorvel::FileFilter& filter : options.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        // An extension "csv" becomes the pattern "*.csv".
        gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the filter
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), new Pending<SaveDone>{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void show_message(const MessageDialogOptions& options, std::function<void()> done) override {
    GtkWidget* box = message_box(options, GTK_BUTTONS_OK, GTK_MESSAGE_INFO);
    g_signal_connect(
        box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer data) {
          std::unique_ptr<Pending<std::function<void()>>> pending(static_cast<Pending<std::function<void()>>*>(data));
          gtk_widget_destroy(GTK_WIDGET(dialog));
          pending->done();
        }),
        new Pending<std::function<void()>>{std::move(done)});
    gtk_widget_show(box);
  }

  void show_confirm(const MessageDialogOptions& options, std::function<void(bool)> done) override {
    GtkWidget* box = message_box(options, GTK_BUTTONS_OK_CANCEL, GTK_MESSAGE_QUESTION);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                       std::unique_ptr<Pending<std::function<void(bool)>>> pending(
                           static_cast<Pending<std::function<void(bool)>>*>(data));
                       gtk_widget_destroy(GTK_WIDGET(dialog));
                       // Only OK confirms; Cancel or closing the box gives false.
                       pending->done(response == GTK_RESPONSE_OK);
                     }),
                     new Pending<std::function<void(bool)>>{std::move(done)});
    gtk_widget_show(box);
  }
};

class DesktopUrlOpener final : public quorvel::UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    GError* error = nullptr;
    std::string text(url);
    // When no error is set, the message ends in "unknown error".
    if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
      std::string message = "Failed to open " + text + ": " + (error ? error->message : "unknown error");
      g_clear_error(&error);
      return std::unexpected(message);
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<DialogBackend> native_dialogs() { return std::make_shared<NativeDialogs>(); }

std::shared_ptr<quorvel::UrlOpener> desktop_url_opener() { return std::make_shared<DesktopUrlOpener>(); }

}  // namespace window
