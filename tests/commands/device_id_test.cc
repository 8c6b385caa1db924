/*
 * Tests how the device identifier is derived, saved in the data home and read back, both through
 * the get_device_id command and through resolve_device_id called with a machine-identity source.
 * Each case creates a TempDataHome, so the saved file starts absent. fixed_machine supplies a
 * constant identity, and no_machine supplies a failure, after which the identifier comes from
 * random bytes. The cases cover saved contents that are trimmed or replaced, special or oversized
 * files that are refused, and the error text for each step that can fail: reading, creating the
 * folder, saving, and finding the data home.
 */
#include "commands/device_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/base64.h"
#include "base/digest.h"
#include "commands/invoke_command.h"
#include "support/scoped_env.h"
#include "support/special_files.h"

namespace quorvel {
namespace {

using testing::file_mode;
using testing::read_whole_file;
using testing::TempDataHome;
using testing::write_whole_file;

std::expected<std::string, std::string> fixed_machine() { return std::string("4c4c4544-0042-3510-8052-b4c04f4e4d32"); }
std::expected<std::string, std::string> no_machine() { return std::unexpected(std::string("no identity")); }

// Every case reads or plants the identifier at this path under the temporary data home, so the
// path must match where resolve_device_id saves it.
std::filesystem::path id_file(const TempDataHome& home) { return home.path() / "Quorvel" / "device-id.txt"; }

TEST(DeviceIdTest, TheCommandAnswersTheSameSavedIdentifierEveryTime) {
  TempDataHome home;
  auto first = testing::invoke_command("get_device_id", "{}");
  ASSERT_TRUE(first) << first.error();
  // The command answers JSON text, so the identifier arrives in quotes: the prefix followed by 64
  // lowercase hex digits, which is the length of a SHA-256 hex digest.
  EXPECT_TRUE(std::regex_match(*first, std::regex("\"quorvel-device-[0-9a-f]{64}\""))) << *first;
  // The command never looks at its payload.
  auto second = testing::invoke_command_with("get_device_id", CommandPayload(RawPayload{"\x01\x02"}));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*first, *second);

  const std::string saved = read_whole_file(id_file(home));
  // 79 bytes is the 15-byte "quorvel-device-" prefix plus 64 hex digits, so no quotes or line
  // break are written to the file.
  EXPECT_EQ(saved.size(), 79u);
  EXPECT_EQ("\"" + saved + "\"", *first);
  // The file is readable and writable by its owner only, and its folder is owner-only as well.
  EXPECT_EQ(file_mode(id_file(home)), 0600u);
  EXPECT_EQ(file_mode(id_file(home).parent_path()), 0700u);
  // Nothing but the identifier is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(id_file(home).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(DeviceIdTest, DerivesFromTheMachineIdentityOrFromRandomBytes) {
  {
    TempDataHome home;
    auto id = resolve_device_id(fixed_machine);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "quorvel-device-" + sha256_hex("4c4c4544-0042-3510-8052-b4c04f4e4d32"));
    // Deleting the saved file forces the next call to compute the value again, which shows the
    // value depends on the machine identity and not on the file.
    std::filesystem::remove(id_file(home));
    EXPECT_EQ(resolve_device_id(fixed_machine), id);  // derived again, the same
  }
  {
    TempDataHome home;
    auto first = resolve_device_id(no_machine);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(std::regex_match(*first, std::regex("quorvel-device-[0-9a-f]{64}")));
    // With no machine identity, the value stays stable across calls only because the first call
    // saved it.
    EXPECT_EQ(resolve_device_id(no_machine), first);  // saved, so stable
    std::filesystem::remove(id_file(home));
    auto second = resolve_device_id(no_machine);
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*first, *second);  // no shared fallback seed
  }
}

TEST(DeviceIdTest, ReadsBackWhatIsSaved) {
  struct Case {
    std::string content;
    std::string id;  // empty: derived anew and saved
  };
  const std::string derived = "quorvel-device-" + sha256_hex("4c4c4544-0042-3510-8052-b4c04f4e4d32");
  // Leading and trailing whitespace is trimmed, including Unicode spaces and separators, while
  // inner spaces are kept. A saved value is accepted even when it is not a derived one, and empty
  // or whitespace-only files count as absent.
  const Case cases[] = {
      {"  my-own-id\r\n", "my-own-id"},
      {"\xC2\xA0\xE3\x80\x80id with inner space\xE2\x80\xA8", "id with inner space"},
      {"quorvel-device-00", "quorvel-device-00"},
      {"", ""},
      {" \r\n\t \n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TempDataHome home;
    write_whole_file(id_file(home), c.content);
    auto id = resolve_device_id(fixed_machine);
    ASSERT_TRUE(id) << id.error();
    if (c.id.empty()) {
      EXPECT_EQ(*id, derived);
      // The replacement file holds the bare derived value, with nothing trimmed or added.
      EXPECT_EQ(read_whole_file(id_file(home)), derived);
    } else {
      EXPECT_EQ(*id, c.id);
      EXPECT_EQ(read_whole_file(id_file(home)), c.content);  // left as it was
    }
  }
}

TEST(DeviceIdTest, RefusesASavedFileThatIsNotARegularFileOrNeverEnds) {
  using testing::SpecialFile;
  for (SpecialFile kind : {SpecialFile::kFifo, SpecialFile::kDevZero}) {
    SCOPED_TRACE(testing::special_file_name(kind));
    TempDataHome home;
    testing::make_special_file(id_file(home), kind);
    // A FIFO blocks a reader until a writer appears, and the zero device never ends, so both must
    // be refused by file type rather than by reading them.
    auto id = testing::without_waiting_on(id_file(home), [] { return resolve_device_id(fixed_machine); });
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "Failed to read saved device id: " + id_file(home).string() + ": not a regular file");
  }
  TempDataHome home;
  // 5000 bytes exceeds the 4096-byte cap named in the error, so an oversized regular file is
  // refused before its content is used.
  write_whole_file(id_file(home), std::string(5000, 'x'));
  auto id = resolve_device_id(fixed_machine);
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), "Failed to read saved device id: " + id_file(home).string() + ": larger than 4096 bytes");
}

TEST(DeviceIdTest, ReportsWhatCannotBeReadOrWritten) {
  {
    TempDataHome home;
    // A directory at the file's path makes the read fail rather than being treated as a missing
    // file.
    std::filesystem::create_directories(id_file(home));
    auto id = resolve_device_id(fixed_machine);
    ASSERT_FALSE(id);
    EXPECT_TRUE(id.error().starts_with("Failed to read saved device id: ")) << id.error();
  }
  {
    TempDataHome home;
    // A 0xFF byte is not valid UTF-8, so the content is refused, and the unreadable file is kept
    // rather than replaced with a derived value.
    write_whole_file(id_file(home), "bad \xFF");
    auto id = resolve_device_id(fixed_machine);
    ASSERT_FALSE(id);
    EXPECT_TRUE(id.error().starts_with("Failed to read saved device id: ")) << id.error();
    EXPECT_EQ(read_whole_file(id_file(home)), "bad \xFF");  // never overwritten
  }
  {
    TempDataHome home;
    // A plain file where the Quorvel folder should be makes creating the folder fail.
    write_whole_file(home.path() / "Quorvel", "a file where the folder goes");
    auto id = resolve_device_id(fixed_machine);
    ASSERT_FALSE(id);
    EXPECT_TRUE(id.error().starts_with("Failed to create device id directory: ")) << id.error();
  }
  if (geteuid() != 0) {  // root writes anywhere
    TempDataHome home;
    std::filesystem::create_directories(id_file(home).parent_path());
    // With read and search permission but no write permission, the folder can be listed but the
    // identifier file cannot be created in it.
    std::filesystem::permissions(id_file(home).parent_path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto id = resolve_device_id(fixed_machine);
    ASSERT_FALSE(id);
    EXPECT_TRUE(id.error().starts_with("Failed to save device id: ")) << id.error();
  }
  {
    // With neither variable set, no data home can be found, and the command passes the same text
    // through unchanged.
    testing::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    testing::ScopedEnv home("HOME", std::nullopt);
    auto id = resolve_device_id(fixed_machine);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "Failed to resolve local app data directory.");
    auto reply = testing::invoke_command("get_device_id", "{}");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Failed to resolve local app data directory.");
  }
}

}  // namespace
}  // namespace quorvel
