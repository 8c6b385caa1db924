/*
 * Tests the Linux file helpers in platform, each against a fresh TempDir. Creating private folders
 * and files must set owner-only modes, leave existing entries alone, and report failures with the
 * system's error text. Cleaning up abandoned temporary files must remove only entries that match
 * the named file's temporary pattern and are not locked by a creator still writing. The readers
 * return an expected of optional: the error side means failure and nullopt means the file is
 * absent. The bounded readers and read_standard_input refuse anything that is not a regular file
 * or that holds more than the bound. Standard input is redirected to a socket fed by a writer
 * thread.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/scoped_env.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::file_mode;
using testing::TempDir;

TEST(PrivateDirectoriesTest, CreatesMissingFoldersOwnerOnlyAndLeavesExistingOnes) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "existing");
  // The existing folder gets 0755 so the test can show that only newly created components get
  // 0700.
  fs::permissions(tmp.path() / "existing", fs::perms(0755));
  const fs::path target = tmp.path() / "existing" / "a" / "b" / "c";
  ASSERT_TRUE(platform::create_private_directories(target));
  EXPECT_EQ(file_mode(tmp.path() / "existing"), 0755u);
  for (const fs::path& p : {tmp.path() / "existing" / "a", tmp.path() / "existing" / "a" / "b", target}) {
    EXPECT_EQ(file_mode(p), 0700u) << p;
  }
  // Again, and with a trailing separator: nothing to do.
  EXPECT_TRUE(platform::create_private_directories(target));
  // A trailing separator names the same folder, and a folder that already exists counts as
  // success.
  EXPECT_TRUE(platform::create_private_directories(target.string() + "/"));
}

TEST(PrivateDirectoriesTest, FailsWhenAComponentIsAFile) {
  TempDir tmp;
  testing::write_whole_file(tmp.path() / "file", "x");
  auto r = platform::create_private_directories(tmp.path() / "file" / "sub");
  ASSERT_FALSE(r);
  // The error is the system's text for ENOTDIR, both for a file in the middle of the path and for
  // a file at its end.
  EXPECT_EQ(r.error(), "Not a directory");
  r = platform::create_private_directories(tmp.path() / "file");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory");
}

TEST(PrivateFileTest, CreatesOnceOwnerOnlyAndNeverReplaces) {
  TempDir tmp;
  const fs::path path = tmp.path() / "secret";
  auto created = platform::create_private_file(path, "first");
  ASSERT_TRUE(created) << created.error();
  EXPECT_TRUE(*created);
  EXPECT_EQ(file_mode(path), 0600u);

  // Success with a false value means the file already existed. Its content stays "first" and is
  // not replaced with "second".
  created = platform::create_private_file(path, "second");
  ASSERT_TRUE(created) << created.error();
  EXPECT_FALSE(*created);
  auto content = platform::read_file_if_exists(path);
  ASSERT_TRUE(content && *content);
  EXPECT_EQ(**content, "first");
  // No temporary file is left behind, whichever way it went.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(PrivateFileTest, ReportsTheSystemErrorWhenTheFolderIsMissing) {
  TempDir tmp;
  auto created = platform::create_private_file(tmp.path() / "missing" / "secret", "x");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "No such file or directory");
}

TEST(PrivateFileTest, ReportsAFolderItCannotWriteTo) {
  // Root bypasses permission bits, so the write would succeed and the expected failure could not
  // happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir tmp;
  // 0500 allows reading and entering the folder but not creating entries in it.
  fs::permissions(tmp.path(), fs::perms(0500));
  auto created = platform::create_private_file(tmp.path() / "secret", "x");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "Permission denied");
}

TEST(AbandonedTempFilesTest, RemovesOnlyUnlockedTemporaryFilesOfTheNamedFile) {
  TempDir tmp;
  const fs::path target = tmp.path() / "data.db";
  testing::write_whole_file(target, "the file itself");
  struct Case {
    const char* name;
    bool removed;
  };
  // A removable entry is named with a leading dot, the target's file name, a dot, and exactly six
  // letters or digits. Every other row breaks one part of that pattern.
  const Case files[] = {
      {".data.db.aZ09xQ", true},                               // what a killed creator leaves
      {".data.db.Q1w2E3", true},   {".data.db.aZ09x", false},  // five characters
      {".data.db.aZ09xQ7", false},                             // seven
      {".data.db.aZ-9xQ", false},                              // not a letter or digit
      {"data.db.aZ09xQ", false},                               // no leading dot
      {".other.db.aZ09xQ", false},                             // another file's
      {".data.db.lockd1", false},                              // held locked below: a creator at work
  };
  for (const Case& c : files) testing::write_whole_file(tmp.path() / c.name, "");
  fs::create_directory(tmp.path() / ".data.db.folder");
  testing::write_whole_file(tmp.path() / "elsewhere", "kept");
  // The link matches the pattern but is a symlink. It must stay, and so must the file it points
  // to.
  fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / ".data.db.link00");

  const int held = ::open((tmp.path() / ".data.db.lockd1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // An exclusive flock held by this test stands for a creator still writing that file; the cleaner
  // must see the lock and skip the entry.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  platform::remove_abandoned_temp_files(target);
  ::close(held);

  for (const Case& c : files) EXPECT_EQ(fs::exists(tmp.path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(tmp.path() / ".data.db.folder"));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / ".data.db.link00"));
  EXPECT_EQ(testing::read_whole_file(tmp.path() / "elsewhere"), "kept");
  EXPECT_EQ(testing::read_whole_file(target), "the file itself");
  // A folder that does not exist holds nothing to remove.
  platform::remove_abandoned_temp_files(tmp.path() / "missing" / "data.db");
}

// The cleaner thread runs over the same 50 names while they are being created. Removing a file a
// creator is still writing would make that create fail, or would change the final count.
TEST(AbandonedTempFilesTest, NeverTakesTheFileOfACreatorAtWork) {
  TempDir tmp;
  std::atomic<bool> done = false;
  std::thread cleaner([&] {
    while (!done) {
      for (int i = 0; i < 50; ++i) platform::remove_abandoned_temp_files(tmp.path() / ("f" + std::to_string(i)));
    }
  });
  for (int i = 0; i < 50; ++i) {
    auto created = platform::create_private_file(tmp.path() / ("f" + std::to_string(i)), "content");
    EXPECT_TRUE(created && *created) << (created ? "not created" : created.error());
  }
  done = true;
  cleaner.join();
  // Only the 50 files themselves are left.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 50);
}

TEST(ReadFileTest, ReadsWholeFilesAndTellsAbsenceFromFailure) {
  TempDir tmp;
  auto missing = platform::read_file_if_exists(tmp.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);

  std::string big(100000, 'x');
  // A zero byte in the middle shows the read goes by length and does not stop at a NUL as a C
  // string would.
  big[4096] = '\0';
  testing::write_whole_file(tmp.path() / "big", big);
  auto content = platform::read_file_if_exists(tmp.path() / "big");
  ASSERT_TRUE(content && *content);
  EXPECT_EQ(**content, big);

  auto folder = platform::read_file_if_exists(tmp.path());
  ASSERT_FALSE(folder);
  // A folder is an error, not absence: the outer expected fails with the system's text.
  EXPECT_EQ(folder.error(), "Is a directory");
}

TEST(FileContentsTest, MapsRegularFiles) {
  TempDir tmp;
  // The second argument is the largest size accepted, here 1 MiB.
  auto missing = platform::FileContents::open_if_exists(tmp.path() / "none", 1 << 20);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  std::string big(100000, 'x');
  big[4096] = '\0';
  testing::write_whole_file(tmp.path() / "big", big);
  testing::write_whole_file(tmp.path() / "empty", "");
  auto content = platform::FileContents::open_if_exists(tmp.path() / "big", big.size());
  ASSERT_TRUE(content && *content);
  // Moving the FileContents carries the mapping with it, and text() still reads from the moved-to
  // object.
  platform::FileContents moved = std::move(**content);  // the mapping moves with it
  EXPECT_EQ(moved.text(), big);
  // An empty file with a bound of 0 is accepted and gives empty text.
  auto empty = platform::FileContents::open_if_exists(tmp.path() / "empty", 0);
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ((*empty)->text(), "");
  // A file whose size tells nothing is read.
  auto status = platform::FileContents::open_if_exists("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status && *status) << (status ? "" : status.error());
  EXPECT_TRUE((*status)->text().starts_with("Name:")) << (*status)->text();
}

// What a bounded read refuses, for each of the readers that take a path:
// the reader's text, or its error.
using BoundedRead = std::expected<std::optional<std::string>, std::string> (*)(const fs::path&, std::size_t);

// This wrapper adapts FileContents to BoundedRead by copying the text into a string and passing
// errors and absence through unchanged.
std::expected<std::optional<std::string>, std::string> read_contents(const fs::path& path, std::size_t max_bytes) {
  auto contents = platform::FileContents::open_if_exists(path, max_bytes);
  if (!contents) return std::unexpected(contents.error());
  if (!*contents) return std::optional<std::string>();
  return std::optional<std::string>(std::string((*contents)->text()));
}

TEST(BoundedReadTest, ReadsOnlyRegularFilesUpToTheBound) {
  TempDir tmp;
  testing::write_whole_file(tmp.path() / "eight", "12345678");
  // A FIFO with no writer would block a plain open for reading, so refusing it without waiting is
  // part of what is tested.
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  // The link is followed to a character device, which counts as not a regular file.
  fs::create_symlink("/dev/zero", tmp.path() / "zero");
  fs::create_directory(tmp.path() / "folder");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "piped", 5), 5);
  // The /proc/self/fd path reaches the read end of an anonymous pipe, which already holds five
  // bytes.
  const std::string pipe_path = "/proc/self/fd/" + std::to_string(fds[0]);

  struct Case {
    fs::path path;
    std::size_t max_bytes;
    std::optional<std::string> text;  // nullopt: the error below
    std::string error;
  };
  const Case cases[] = {
      {tmp.path() / "eight", 8, "12345678", ""},
      {tmp.path() / "eight", 7, std::nullopt, "larger than 7 bytes"},
      // A FIFO without a writer is refused at once, not waited on.
      {tmp.path() / "fifo", 4096, std::nullopt, "not a regular file"},
      {tmp.path() / "zero", 4096, std::nullopt, "not a regular file"},
      {pipe_path, 4096, std::nullopt, "not a regular file"},
      {tmp.path() / "folder", 4096, std::nullopt, "Is a directory"},
      // Its size says 0, and it holds more than that.
      {"/proc/self/status", 16, std::nullopt, "larger than 16 bytes"},
  };
  const BoundedRead readers[] = {platform::read_regular_file_if_exists, read_contents};
  for (BoundedRead read : readers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.string() + " within " + std::to_string(c.max_bytes));
      auto got = read(c.path, c.max_bytes);
      if (c.text) {
        ASSERT_TRUE(got && *got) << (got ? "nothing there" : got.error());
        EXPECT_EQ(**got, *c.text);
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.error);
      }
    }
    auto missing = read(tmp.path() / "none", 8);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(*missing, std::nullopt);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

// Standard input, for one test, read from a socket whose other end a thread
// writes until it is closed.
class StandardInputTest : public ::testing::Test {
 protected:
  // Standard input is saved with dup before dup2 replaces it with the socket's read end, so
  // TearDown can put it back.
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    saved_stdin_ = ::dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin_, 0);
    ASSERT_EQ(::dup2(fds_[0], STDIN_FILENO), STDIN_FILENO);
  }
  void TearDown() override {
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::close(saved_stdin_);
    ::close(fds_[0]);  // a writer still at work fails now and ends
    // The writer has to finish before the write end it uses is closed, so the join comes before
    // that close.
    if (writer_.joinable()) writer_.join();
    ::close(fds_[1]);
  }
  // Writes `text` once, or again and again while `endless`, then closes.
  void write_input(std::string text, bool endless) {
    // The text is moved into the thread so it lives as long as the writer needs it.
    writer_ = std::thread([this, text = std::move(text), endless] {
      do {
        // send may write only part of the buffer, so the loop resumes from `sent` until the whole
        // text is out.
        for (std::size_t sent = 0; sent < text.size();) {
          // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
          // that would end the test process; the negative result then stops the writer.
          const ssize_t n = ::send(fds_[1], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
          if (n < 0) return;
          sent += static_cast<std::size_t>(n);
        }
      } while (endless);
      ::shutdown(fds_[1], SHUT_WR);
    });
  }

  int fds_[2] = {-1, -1};
  int saved_stdin_ = -1;
  std::thread writer_;
};

TEST_F(StandardInputTest, ReadsAStreamToItsEnd) {
  const std::string text(300000, 'a');
  write_input(text, false);
  // A bound equal to the stream's length, 300000 bytes, is accepted; the stream ends because the
  // writer shuts down its side.
  auto read = platform::read_standard_input(text.size());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, text);
}

TEST_F(StandardInputTest, StopsAnEndlessStreamAtTheBound) {
  // The writer never stops, so the read can only end when the bound is reached.
  write_input(std::string(65536, '['), true);
  auto read = platform::read_standard_input(std::size_t{1} << 20);
  ASSERT_FALSE(read);
  // The bound is 1 << 20 = 1048576 bytes, and the message reports the bound, not the amount sent.
  EXPECT_EQ(read.error(), "larger than 1048576 bytes");
}

}  // namespace
}  // namespace quorvel
