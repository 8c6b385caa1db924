/*
 * Tests writing an update manifest to JSON and reading it back. The written text is compared in
 * full: keys are sorted, so `linux` comes before `windows` whatever order they were given in, and
 * an absent publish time is written as `null`. Reading it back keeps version, notes and packages,
 * and `package_for` finds a platform only by its exact name. Bad inputs must fail with a message
 * that names the missing field, the wrong type, the package concerned, or the position of a
 * duplicate field.
 */
#include "updates/update_manifest.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(UpdateManifestTest, WritesAndReadsTheManifest) {
  const UpdateManifest manifest{
      "0.3.0",
      "Notes with \"quotes\"",
      std::nullopt,
      {{"windows", {"https://d.test/q.msi", "c2ln"}}, {"linux", {"https://d.test/q.run", "c2lnMg=="}}}};
  const std::string text = write_update_manifest(manifest);
  // Fields use camelCase names and two-space indentation, quotes in notes are escaped, and the
  // text ends with a line break.
  EXPECT_EQ(text, R"({
  "notes": "Notes with \"quotes\"",
  "packages": {
    "linux": {
      "signature": "c2lnMg==",
      "url": "https://d.test/q.run"
    },
    "windows": {
      "signature": "c2ln",
      "url": "https://d.test/q.msi"
    }
  },
  "publishedAt": null,
  "version": "0.3.0"
}
)");
  auto read = read_update_manifest(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->version, "0.3.0");
  EXPECT_EQ(read->notes, manifest.notes);
  EXPECT_FALSE(read->published_at);
  const ManifestPackage* linux_package = package_for(*read, "linux");
  ASSERT_NE(linux_package, nullptr);
  EXPECT_EQ(linux_package->url, "https://d.test/q.run");
  EXPECT_EQ(linux_package->signature, "c2lnMg==");
  EXPECT_EQ(package_for(*read, "macos"), nullptr);
  // Lookup is case-sensitive, so `Linux` does not match `linux`.
  EXPECT_EQ(package_for(*read, "Linux"), nullptr);
}

TEST(UpdateManifestTest, ReportsWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"packages":{}})", "missing field `version`"},
      {R"({"version":"0.3.0","packages":[]})", "invalid type: sequence, expected a map of platforms to packages"},
      {R"({"version":"0.3.0","packages":{"linux":{"url":"https://d.test/q"}}})",
       "package `linux`: missing field `signature`"},
      {R"({"version":3,"packages":{}})", "invalid type: integer `3`, expected a string"},
      {R"({"version":"0.3.0","packages":{},"packages":{}})", "duplicate field `packages` at line 1 column 43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto manifest = read_update_manifest(c.text);
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel
