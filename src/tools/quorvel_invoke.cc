// quorvel-invoke COMMAND [ARGS]
//
// Sends one command through the same dispatcher the desktop program uses and
// prints its answer: the reply's compact JSON text on standard output (exit
// status 0), or the error text on standard error (exit status 1). ARGS is the
// command's argument object as JSON text, "@path" for a regular file holding
// it, or "-" for standard input (either at most 4 GiB); without ARGS the
// object is {}. ARGS that cannot be read or parsed end the tool with exit
// status 2. Commands that run as tasks run on a thread of their own; the tool
// waits for their answer.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/quoted_text.h"
#include "main/dispatcher.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

using quorvel::quoted_text;
using quorvel::Reply;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Prints the answer: the reply on standard output, or the error on standard
// error. Gives the exit status.
int print_reply(const Reply& reply) {
  if (!reply) {
    std::cerr << reply.error() << "\n";
    return kExitFailed;
  }
  std::cout << *reply << "\n";
  return kExitOk;
}

// What the call ended with: its answer, or a task's request to end the
// program. Shared by the responder, the tasks and the main thread.
class Outcome {
 public:
  void answer(Reply reply) {
    std::lock_guard lock(mu_);
    if (end_at_answer_ && running_tasks_ == 0) {
      // The answer is all the tool was waiting for: it is printed and the
      // process ends here, leaving the command's memory to the system
      // instead of freeing a large run value by value.
      const int status = print_reply(reply);
      std::cout.flush();
      std::fflush(nullptr);
      std::_Exit(status);
    }
    reply_ = std::move(reply);
    changed_.notify_all();
  }
  // While set, an answer ends the process (see answer()).
  void end_at_answer(bool on) {
    std::lock_guard lock(mu_);
    end_at_answer_ = on;
  }
  void request_exit(int code) {
    std::lock_guard lock(mu_);
    exit_code_ = code;
    changed_.notify_all();
  }
  void task_started() {
    std::lock_guard lock(mu_);
    ++running_tasks_;
  }
  void task_ended() {
    std::lock_guard lock(mu_);
    --running_tasks_;
    changed_.notify_all();
  }
  // Waits until the call is answered, an exit is requested, or no task is
  // left that could still answer.
  void wait() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return reply_ || exit_code_ || running_tasks_ == 0; });
  }
  // Moves the answer out: a reply may be a hundred megabytes.
  std::optional<Reply> take_reply() {
    std::lock_guard lock(mu_);
    return std::move(reply_);
  }
  std::optional<int> exit_code() {
    std::lock_guard lock(mu_);
    return exit_code_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::optional<Reply> reply_;
  std::optional<int> exit_code_;
  int running_tasks_ = 0;
  bool end_at_answer_ = false;
};

// Runs each spawned task on a thread of its own.
class ThreadHost final : public quorvel::ShellHost {
 public:
  explicit ThreadHost(Outcome& outcome) : outcome_(outcome) {}
  ~ThreadHost() override { join(); }

  void spawn(std::function<void()> task) override {
    outcome_.task_started();
    std::lock_guard lock(mu_);
    threads_.emplace_back([this, task = std::move(task)] {
      task();
      outcome_.task_ended();
    });
  }
  // One command per process: nothing else waits on this thread, and the work
  // keeps the main thread's memory. What such a command does after it has
  // answered is only letting go of memory, so its answer ends the tool.
  void run_long(std::function<void()> task) override {
    outcome_.end_at_answer(true);
    task();
    outcome_.end_at_answer(false);
  }
  void request_exit(int code) override { outcome_.request_exit(code); }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  Outcome& outcome_;
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

// The most ARGS text read from a file or standard input. The largest
// argument the commands take within their size limits, analyze_compare's two
// runs of 5,000 steps with every field at its limit, is about 2.6 GB of
// compact JSON; the rest is room for white space and for escapes written
// longer than compact JSON writes them.
constexpr std::size_t kMaxArgsBytes = std::size_t{4} << 30;

// The text of ARGS: itself, a regular file's content for "@path" (mapped,
// not copied: it may be a hundred megabytes), stdin for "-".
struct ArgsText {
  std::string owned;
  std::optional<platform::FileContents> file;
  std::string_view text() const { return file ? file->text() : std::string_view(owned); }
};

std::expected<ArgsText, std::string> args_text(std::string_view args) {
  if (args == "-") {
    auto text = platform::read_standard_input(kMaxArgsBytes);
    if (!text) return std::unexpected("cannot read standard input: " + text.error());
    return ArgsText{std::move(*text), std::nullopt};
  }
  if (args.starts_with("@")) {
    const std::string path(args.substr(1));
    auto content = platform::FileContents::open_if_exists(path, kMaxArgsBytes);
    if (!content) return std::unexpected("cannot read " + quoted_text(path) + ": " + content.error());
    if (!*content) return std::unexpected("cannot read " + quoted_text(path) + ": No such file or directory");
    return ArgsText{{}, std::move(*content)};
  }
  return ArgsText{std::string(args), std::nullopt};
}

int usage() {
  std::cerr << "usage: quorvel-invoke COMMAND [ARGS]\n"
               "  ARGS: the argument object as JSON text, @FILE, or - for standard input (default {})\n";
  return kExitUsage;
}

int run(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  const std::string command = argv[1];

  quorvel::Json payload = quorvel::Json::object();
  if (argc == 3) {
    auto text = args_text(argv[2]);
    if (!text) {
      std::cerr << "quorvel-invoke: invalid ARGS: " << text.error() << "\n";
      return kExitUsage;
    }
    auto parsed = quorvel::parse_json(text->text());
    if (!parsed) {
      std::cerr << "quorvel-invoke: invalid ARGS: " << parsed.error() << "\n";
      return kExitUsage;
    }
    payload = std::move(*parsed);
  }

  Outcome outcome;
  auto host = std::make_shared<ThreadHost>(outcome);
  quorvel::CommandCall call;
  call.name = command;
  call.payload = std::move(payload);
  call.responder = quorvel::Responder([&outcome](Reply reply) { outcome.answer(std::move(reply)); });
  call.host = host;

  if (!quorvel::dispatch_command(std::move(call))) {
    std::cerr << "Command " << quoted_text(command) << " not found\n";
    return kExitFailed;
  }
  outcome.wait();
  host->join();

  if (auto code = outcome.exit_code()) return *code;
  auto reply = outcome.take_reply();
  if (!reply) {
    std::cerr << "Command " << quoted_text(command) << " ended without an answer\n";
    return kExitFailed;
  }
  return print_reply(*reply);
}

}  // namespace

int main(int argc, char** argv) {
  platform::keep_freed_memory();
  platform::use_huge_pages_for_heap();
  // A failure the command could not turn into an answer (out of memory, no
  // thread to run on) ends the tool with a message instead of an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "quorvel-invoke: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "quorvel-invoke: unknown failure\n";
  }
  return kExitFailed;
}
