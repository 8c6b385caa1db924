/*
 * Drives the shell's built-in plugins through a real ShellRouter, with scripted dialogs and a
 * scripted URL opener in place of the desktop. Each call goes through send, which routes it as
 * coming from the main local page with the main window's grants. Replies are recorded in a shared
 * Pending, so answers that arrive only when a dialog closes can be checked later. The tests cover
 * the save dialog admitting exactly the file it returned for write_text_file, message and confirm
 * boxes, argument errors, the opener's scope, how refused paths are quoted, and how
 * path_from_header decodes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/quoted_text.h"
#include "shell/plugins/fs.h"
#include "shell/plugins/register.h"

namespace quorvel {
namespace {

constexpr const char* kKey = "abcdeABCDE0123456789";

// Dialogs that stay open until the test closes them.
class ScriptedDialogs final : public DialogBackend {
 public:
  // Each dialog call only stores its options and callback, so no reply exists until the test calls
  // the stored callback. A second call replaces the callback stored before it.
  void show_save(const SaveDialogOptions& options, SaveDone done) override {
    save_options = options;
    save_done = std::move(done);
  }
  void show_message(const MessageDialogOptions& options, std::function<void()> done) override {
    messages.push_back(options.message);
    message_done = std::move(done);
  }
  void show_confirm(const MessageDialogOptions& options, std::function<void(bool)> done) override {
    messages.push_back(options.message);
    confirm_done = std::move(done);
  }
  std::optional<SaveDialogOptions> save_options;
  SaveDone save_done;
  std::function<void()> message_done;
  std::function<void(bool)> confirm_done;
  std::vector<std::string> messages;
};

class ScriptedOpener final : public UrlOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    // Records every URL it is asked to open, even when set to fail.
    opened.emplace_back(url);
    if (fail) return std::unexpected(std::string("no handler for ") + std::string(url));
    return {};
  }
  std::vector<std::string> opened;
  bool fail = false;
};

// One call's replies, shared with its responder.
struct Pending {
  // The count lets a test see a call answered not at all or more than once; reply keeps the last
  // answer.
  int replies = 0;
  std::optional<Reply> reply;
};

class PluginsTest : public ::testing::Test {
 protected:
  PluginsTest() : router_(kKey) {
    register_shell_plugins(router_, DesktopServices{dialogs_, opener_});
    // The folder name joins the random seed and the test's name, so each test writes into its own
    // folder, which the destructor removes again.
    dir_ = std::filesystem::temp_directory_path() /
           ("quorvel-plugins-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~PluginsTest() override { std::filesystem::remove_all(dir_); }

  std::shared_ptr<Pending> send(std::string command, CommandPayload payload, CallHeaders headers = {}) {
    // Pending is shared with the responder rather than copied out, because a dialog command
    // answers only after route has returned.
    auto pending = std::make_shared<Pending>();
    router_.route(IncomingCall{std::move(command), kKey, std::move(payload), std::move(headers)},
                  CallOrigin{true, "main"}, main_window_grants(), Responder([pending](Reply r) {
                    ++pending->replies;
                    pending->reply = std::move(r);
                  }),
                  nullptr);
    return pending;
  }

  std::shared_ptr<Pending> write_file(const std::string& path_header, std::string text) {
    // The text travels as a raw body, while the target path and the options go as headers.
    return send("plugin:fs|write_text_file", RawPayload{std::move(text)}, {{"path", path_header}, {"options", "{}"}});
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<ScriptedOpener> opener_ = std::make_shared<ScriptedOpener>();
  ShellRouter router_;
  std::filesystem::path dir_;
};

TEST_F(PluginsTest, SaveDialogAnswersWhenClosedAndAdmitsOnlyTheChosenFile) {
  const std::string chosen = (dir_ / "run 7 ü_report.json").string();
  const std::string other = (dir_ / "other.json").string();

  // Before any save dialog has run, no path is admitted.
  auto refused_before = write_file(chosen, "early");
  EXPECT_EQ(refused_before->reply->error(),
            "Writing to " + chosen + " is not allowed: choose the file in the save dialog first");

  auto save = send("plugin:dialog|save", Json::parse(R"({"options":{"defaultPath":"run_report.json",
      "filters":[{"name":"JSON","extensions":["json"]}]}})"));
  ASSERT_TRUE(dialogs_->save_options);
  EXPECT_EQ(dialogs_->save_options->default_path, "run_report.json");
  ASSERT_EQ(dialogs_->save_options->filters.size(), 1u);
  EXPECT_EQ(dialogs_->save_options->filters[0].extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(save->replies, 0);  // still open: nothing answered, nothing admitted yet

  // Closing the dialog with a path answers the save call and admits that path.
  dialogs_->save_done(std::optional<std::string>(chosen));
  ASSERT_EQ(save->replies, 1);
  std::string quoted;
  // The reply is the chosen path as a JSON string, escaped the way write_json_string does it.
  write_json_string(chosen, quoted);
  EXPECT_EQ(*save->reply, Reply(quoted));

  // The page percent-encodes the path; a file URL of it works too.
  std::string encoded;
  // Keeps letters, digits and -_.!~*'(), and writes every other byte as '%' plus two upper-case
  // hex digits, including each byte of the two-byte ü. For example, ' ' (0x20) becomes %20 and '/'
  // (0x2F) becomes %2F.
  for (unsigned char c : chosen) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // The write answers null and leaves exactly the given text in the file.
  auto first = write_file(encoded, "{\n  \"a\": \"ü\"\n}");
  EXPECT_EQ(first->reply, Reply("null"));
  EXPECT_EQ(read_file(chosen), "{\n  \"a\": \"ü\"\n}");
  auto again = write_file("file%3A%2F%2F" + encoded, "short");
  EXPECT_EQ(again->reply, Reply("null"));
  EXPECT_EQ(read_file(chosen), "short");  // replaced, not appended

  // Admitting one file does not admit another in the same folder: the write is refused and nothing
  // is created.
  auto elsewhere = write_file(other, "x");
  ASSERT_FALSE(*elsewhere->reply);
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(PluginsTest, CancelledSaveAnswersNullAndAdmitsNothing) {
  auto save = send("plugin:dialog|save", Json::parse(R"({"options":{}})"));
  // An empty optional means the dialog was cancelled.
  dialogs_->save_done(std::optional<std::string>());
  EXPECT_EQ(save->reply, Reply("null"));
  // Nothing was chosen, so every write stays refused.
  auto write = write_file((dir_ / "x.json").string(), "x");
  EXPECT_FALSE(*write->reply);
}

TEST_F(PluginsTest, MessageAndConfirmAnswerWhenTheBoxCloses) {
  // Message and confirm boxes, like save, answer only through their stored callbacks. Confirm
  // answers the choice as JSON true or false.
  auto message = send("plugin:dialog|message", Json::parse(R"({"message":"Export failed"})"));
  EXPECT_EQ(message->replies, 0);
  dialogs_->message_done();
  EXPECT_EQ(message->reply, Reply("null"));

  auto yes = send("plugin:dialog|confirm", Json::parse(R"({"message":"Delete?"})"));
  dialogs_->confirm_done(true);
  EXPECT_EQ(yes->reply, Reply("true"));
  auto no = send("plugin:dialog|confirm", Json::parse(R"({"message":"Really?"})"));
  dialogs_->confirm_done(false);
  EXPECT_EQ(no->reply, Reply("false"));
  EXPECT_EQ(dialogs_->messages, (std::vector<std::string>{"Export failed", "Delete?", "Really?"}));
}

TEST_F(PluginsTest, RefusesArgumentsThatDoNotFit) {
  struct Case {
    const char* command;
    const char* payload;
    const char* error;
  };
  // Argument errors name the argument and the command without its plugin prefix. write_text_file
  // refuses a JSON body, the updater fails without an endpoint, and an unknown command of a known
  // plugin is not found.
  const Case cases[] = {
      {"plugin:dialog|message", "{}",
       "invalid args `message` for command `message`: command message missing required key message"},
      {"plugin:dialog|confirm", R"({"message":5})",
       "invalid args `message` for command `confirm`: invalid type: integer `5`, expected a string"},
      {"plugin:dialog|save", R"({"options":{"filters":"json"}})",
       "invalid args `options` for command `save`: invalid type: string \"json\", expected a sequence"},
      {"plugin:opener|open_url", "{}",
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"plugin:fs|write_text_file", "{}", "write_text_file expects the file's text as a raw body"},
      {"plugin:updater|check", "{}", "The updater has no update endpoint configured"},
      {"plugin:dialog|ask", "{}", "Command plugin:dialog|ask not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto pending = send(c.command, Json::parse(c.payload));
    // Every refusal is a single reply, given at once.
    ASSERT_EQ(pending->replies, 1);
    ASSERT_FALSE(*pending->reply);
    EXPECT_EQ(pending->reply->error(), c.error);
  }
  // None of the refused calls opened a dialog or box.
  EXPECT_FALSE(dialogs_->save_options);
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(PluginsTest, OpenerOpensOnlyAddressesInItsScope) {
  struct Case {
    const char* url;
    Reply reply;
  };
  // https and mailto addresses are opened. File URLs, text without a scheme and javascript: are
  // refused, with the URL quoted in the message.
  const Case cases[] = {
      {"https://example.com/download?v=0.2.1", "null"},
      {"mailto:help@example.com", "null"},
      {"file:///etc/passwd", std::unexpected("Not allowed to open url file:///etc/passwd")},
      {"example.com", std::unexpected("Not allowed to open url example.com")},
      {"javascript:alert(1)", std::unexpected("Not allowed to open url javascript:alert(1)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Json payload = {{"url", c.url}};
    EXPECT_EQ(send("plugin:opener|open_url", payload)->reply, c.reply);
  }
  // Refused addresses never reach the opener.
  EXPECT_EQ(opener_->opened,
            (std::vector<std::string>{"https://example.com/download?v=0.2.1", "mailto:help@example.com"}));

  // An opener failure is passed on unchanged as the reply's error text.
  opener_->fail = true;
  EXPECT_EQ(send("plugin:opener|open_url", Json{{"url", "https://x.example"}})->reply->error(),
            "no handler for https://x.example");
}

TEST_F(PluginsTest, ARefusedPathIsQuotedAsOneLineOfValidText) {
  struct Case {
    std::string header;
    std::string error;
  };
  const std::string refusal = " is not allowed: choose the file in the save dialog first";
  const std::string long_name(kMaxQuotedBytes + 50, 'n');
  // In a quoted path, a byte that is not valid UTF-8 becomes the three replacement bytes and a
  // newline becomes a space. A long name is cut to kMaxQuotedBytes bytes ('/' plus kMaxQuotedBytes
  // - 1 'n's) and followed by a three-byte mark. A bad escape is quoted as the raw header, and a
  // non-local file URL is quoted after decoding.
  const Case cases[] = {
      {"%2Ftmp%2F%FF.json", "Writing to /tmp/\xEF\xBF\xBD.json" + refusal},
      {"%2Ftmp%2Fa%0Ab.json", "Writing to /tmp/a b.json" + refusal},
      {"%2F" + long_name, "Writing to /" + long_name.substr(0, kMaxQuotedBytes - 1) + "\xE2\x80\xA6" + refusal},
      {"%2Ftmp%2F%FF%2", "Invalid percent-encoding in path %2Ftmp%2F%FF%2"},
      {"file%3A%2F%2Fserver%2F%FF", "Not a local file URL: file://server/\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto refused = write_file(c.header, "text");
    ASSERT_FALSE(*refused->reply);
    EXPECT_EQ(refused->reply->error(), c.error);
    // Whatever the path holds, the reply envelope must still parse as JSON.
    EXPECT_TRUE(parse_json(reply_envelope(*refused->reply)).has_value());
  }
}

TEST(PathHeaderTest, DecodesPlainPathsAndLocalFileUrls) {
  struct Case {
    const char* header;
    std::expected<std::string, std::string> path;
  };
  // Escapes take upper- or lower-case hex, and a header without escapes passes as it is. A file
  // URL is decoded twice, so %2520 becomes %20 and then a space. Only an empty host or localhost
  // counts as local. A cut-off escape such as %2 and a non-hex one such as %zz are refused.
  const Case cases[] = {
      {"%2Fhome%2Fa%20b%2Fr%C3%BC.json", "/home/a b/rü.json"},
      {"%2fhome%2fx", "/home/x"},
      {"/plain/path", "/plain/path"},
      {"file%3A%2F%2F%2Fhome%2Fa%2520b.json", "/home/a b.json"},
      {"file%3A%2F%2Flocalhost%2Ftmp%2Fx", "/tmp/x"},
      {"file%3A%2F%2Fserver%2Fshare%2Fx", std::unexpected(std::string("Not a local file URL: file://server/share/x"))},
      {"%2Fbad%2", std::unexpected(std::string("Invalid percent-encoding in path %2Fbad%2"))},
      {"%zz", std::unexpected(std::string("Invalid percent-encoding in path %zz"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(path_from_header(c.header), c.path);
  }
}

}  // namespace
}  // namespace quorvel
