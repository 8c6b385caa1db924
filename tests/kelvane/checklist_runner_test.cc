/*
 * Drives run_checklist_in end to end on a temporary workspace. Run from <root>/work, it reads
 * every *.expected.json scenario under src/Test/expectations, loads the fixtures they name from
 * src/Test/fixtures, and writes kelvanelist.md and kelvanelist.json into the root. The fixture
 * class builds that layout and can plant earlier outputs with sentinel contents. The failure tests
 * use those sentinels to show that any error, whether in a scenario, a fixture, the workspace or
 * an output path, leaves both outputs as they were. The last test shows the two outputs are
 * replaced as a pair with no temporary file left behind.
 */
#include "kelvane/checklist_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace quorvel::kelvane {
namespace {

using quorvel::testing::read_whole_file;
using quorvel::testing::TempDir;
using quorvel::testing::write_whole_file;

// A workspace: <root>/work is the working folder, scenarios and fixtures
// below <root>/src/Test.
class RunChecklistTest : public ::testing::Test {
 protected:
  // Only the working folder is created, so WorkspaceFailures can see the expectations folder
  // absent.
  void SetUp() override { std::filesystem::create_directories(work()); }

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path work() const { return root() / "work"; }
  std::filesystem::path expectations() const { return root() / "src" / "Test" / "expectations"; }
  std::filesystem::path fixtures() const { return root() / "src" / "Test" / "fixtures"; }
  void scenario(const std::string& file, const std::string& json) { write_whole_file(expectations() / file, json); }
  void fixture(const std::string& file, const std::string& json) { write_whole_file(fixtures() / file, json); }
  // The sentinel contents are text a real run never writes, so expect_earlier_outputs can tell
  // whether either file was replaced.
  void earlier_outputs() {
    write_whole_file(root() / "kelvanelist.md", "old md");
    write_whole_file(root() / "kelvanelist.json", "old json");
  }
  void expect_earlier_outputs() {
    EXPECT_EQ(read_whole_file(root() / "kelvanelist.md"), "old md");
    EXPECT_EQ(read_whole_file(root() / "kelvanelist.json"), "old json");
  }

  TempDir dir_;
};

TEST_F(RunChecklistTest, WritesBothOutputsByteForByte) {
  fixture("failed.json", R"({"run":{"status":"failed"},"steps":[{"step_type":"tool_call","status":"failed",
      "error_message":"Request timed out"}]})");
  fixture("healthy.json", R"({"run":{"status":"completed"},"steps":[{"step_type":"tool_call","status":"completed"}]})");
  // With no mode the row is "single", and with no intent the expected text becomes "unknown".
  scenario("one.expected.json", R"({"name":"b","fixture":"failed.json",
      "checks":{"contains_any":{"primary.root_cause.label":["TIMEOUT"]}}})");
  scenario("two.expected.json", R"({"name":"B|x","mode":"compare","intent":{"primary_should_be":"two\nlines"},
      "primary_fixture":"failed.json","compare_fixture":"healthy.json",
      "checks":{"not_contains_any":{"compare.root_cause.label":["healthy"]}}})");
  scenario("three.expected.json", R"({"name":"a","fixture":"healthy.json",
      "checks":{"contains_any":{"comparison.summary":["x"]}}})");
  // Not scenarios: other case, other suffix, no suffix.
  scenario("four.Expected.json", "not json");
  scenario("five.expected.JSON", "not json");
  scenario("six.json", "not json");
  // None of these names ends exactly in ".expected.json". Their contents aren't JSON, so the run
  // would fail if any of them were read as a scenario.
  scenario(".expected.json.bak", "not json");

  auto outputs = run_checklist_in(work());
  ASSERT_TRUE(outputs) << outputs.error();
  // The reported files are the Markdown file then the JSON file, both in the root rather than the
  // working folder.
  EXPECT_EQ(outputs->files,
            (std::vector<std::filesystem::path>{root() / "kelvanelist.md", root() / "kelvanelist.json"}));
  // Rows are sorted by name bytes, giving "B|x", "a", "b". The newline in "two\nlines" is
  // flattened and the bar escaped. "TIMEOUT" matches the label without regard to case, so row b is
  // a match.
  EXPECT_EQ(read_whole_file(root() / "kelvanelist.md"),
            "# Quorvel Engine vs Legacy Engine (old) Kelvane Checklist\n"
            "\n"
            "Summary: 1 match, 1 need tuning, 1 mismatch.\n"
            "\n"
            "| Scenario | Mode | Expected | Quorvel Primary | Quorvel Compare | Status | Notes |\n"
            "| --- | --- | --- | --- | --- | --- | --- |\n"
            "| B\\|x | compare | two lines | Timeout or stalled execution | Healthy run | mismatch | Hit forbidden "
            "keywords at `compare.root_cause.label` |\n"
            "| a | single | unknown | Healthy run |  | needs_tuning | Missed expected keywords at "
            "`comparison.summary` |\n"
            "| b | single | unknown | Timeout or stalled execution |  | match |  |\n");
  // In JSON the same row keeps its raw text, with the newline written as \n and the bar unescaped.
  EXPECT_EQ(read_whole_file(root() / "kelvanelist.json"),
            R"([
  {
    "actual_compare": "Healthy run",
    "actual_primary": "Timeout or stalled execution",
    "expected": "two\nlines",
    "mode": "compare",
    "name": "B|x",
    "notes": [
      "Hit forbidden keywords at `compare.root_cause.label`"
    ],
    "status": "mismatch"
  },
  {
    "actual_compare": "",
    "actual_primary": "Healthy run",
    "expected": "unknown",
    "mode": "single",
    "name": "a",
    "notes": [
      "Missed expected keywords at `comparison.summary`"
    ],
    "status": "needs_tuning"
  },
  {
    "actual_compare": "",
    "actual_primary": "Timeout or stalled execution",
    "expected": "unknown",
    "mode": "single",
    "name": "b",
    "notes": [],
    "status": "match"
  }
])");
  // Nothing but the two outputs is left in the root.
  std::size_t entries = 0;
  // Directories are counted too, so 4 entries mean no temporary or backup file was left.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root())) ++entries;
  EXPECT_EQ(entries, 4u);  // src, work, kelvanelist.md, kelvanelist.json
}

// notes.json lacks the suffix and is ignored, so zero rows are rendered and the sentinel outputs
// are replaced by an empty checklist.
TEST_F(RunChecklistTest, AnEmptyExpectationsFolderGivesAnEmptyChecklist) {
  std::filesystem::create_directories(expectations());
  scenario("notes.json", "{}");
  earlier_outputs();
  ASSERT_TRUE(run_checklist_in(work()));
  EXPECT_EQ(read_whole_file(root() / "kelvanelist.md"),
            "# Quorvel Engine vs Legacy Engine (old) Kelvane Checklist\n\nSummary: 0 match, 0 need tuning, 0 "
            "mismatch.\n\n| Scenario | Mode | Expected | Quorvel Primary | Quorvel Compare | Status | Notes |\n| --- "
            "| --- | --- | --- | --- | --- | --- |\n");
  EXPECT_EQ(read_whole_file(root() / "kelvanelist.json"), "[]");
}

TEST_F(RunChecklistTest, AFailureLeavesEarlierOutputsUntouched) {
  fixture("healthy.json", R"({"run":{},"steps":[]})");
  fixture("bad.json", R"({"run":{}})");
  struct Case {
    const char* name;
    const char* json;
    std::string error;
  };
  // Each error is the path of the file at fault followed by a message: fixture errors name the
  // fixture, and scenario errors name the scenario file.
  const Case cases[] = {
      {"missing fixture", R"({"fixture":"gone.json"})",
       (fixtures() / "gone.json").string() + ": No such file or directory"},
      {"scenario without fixture", R"({"name":"x"})",
       (expectations() / "x.expected.json").string() + R"(: "missing fixture")"},
      {"scenario not JSON", R"({"name":"x"} 1)",
       (expectations() / "x.expected.json").string() + ": trailing characters at line 1 column 14"},
      {"malformed fixture", R"({"fixture":"bad.json"})",
       (fixtures() / "bad.json").string() + R"(: "fixture.steps missing")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the expectations each round, so only the valid good scenario and this case's x
    // remain. Since good loads cleanly, the error must come from x.
    std::filesystem::remove_all(expectations());
    scenario("good.expected.json", R"({"fixture":"healthy.json"})");
    scenario("x.expected.json", c.json);
    earlier_outputs();
    auto outputs = run_checklist_in(work());
    ASSERT_FALSE(outputs);
    EXPECT_EQ(outputs.error(), c.error);
    expect_earlier_outputs();
  }
}

TEST_F(RunChecklistTest, WorkspaceFailures) {
  earlier_outputs();
  // With no expectations folder, the run fails before writing anything.
  auto missing = run_checklist_in(work());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), expectations().string() + ": No such file or directory");
  expect_earlier_outputs();

  // "/" has no parent folder to serve as the workspace root.
  auto no_root = run_checklist_in("/");
  ASSERT_FALSE(no_root);
  EXPECT_EQ(no_root.error(), R"("missing workspace root")");

  // A directory whose name ends in the scenario suffix is an error rather than being skipped.
  std::filesystem::create_directories(expectations() / "folder.expected.json");
  auto folder = run_checklist_in(work());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), (expectations() / "folder.expected.json").string() + ": Is a directory");
  expect_earlier_outputs();
}

TEST_F(RunChecklistTest, WritesBothOutputsOrNeither) {
  fixture("healthy.json", R"({"run":{},"steps":[]})");
  scenario("good.expected.json", R"({"fixture":"healthy.json"})");
  const std::filesystem::path md = root() / "kelvanelist.md";
  const std::filesystem::path json = root() / "kelvanelist.json";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  // Folder cases put a directory at one output path. Read-only cases make the sentinel file at one
  // path mode 0444, leaving the other writable.
  const Case cases[] = {
      {"JSON output is a folder", [&] { std::filesystem::create_directories(json / "in-the-way"); },
       json.string() + ": Is a directory"},
      {"Markdown output is a folder", [&] { std::filesystem::create_directories(md / "in-the-way"); },
       md.string() + ": Is a directory"},
      {"JSON output is read-only", [&] { std::filesystem::permissions(json, std::filesystem::perms(0444)); },
       json.string() + ": Permission denied"},
      {"Markdown output is read-only", [&] { std::filesystem::permissions(md, std::filesystem::perms(0444)); },
       md.string() + ": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears both outputs each round so one case's leftovers can't change the next case's outcome.
    for (const auto& path : {md, json}) std::filesystem::remove_all(path);
    // Folder cases skip the sentinels, because one path is a directory. No regular file may then
    // appear in the root, so the writable output must not have been written either.
    bool folder = std::string_view(c.name).ends_with("folder");
    if (!folder) earlier_outputs();
    c.arrange();
    auto outputs = run_checklist_in(work());
    ASSERT_FALSE(outputs);
    EXPECT_EQ(outputs.error(), c.error);
    // The other output is as it was, and no temporary or backup file stays.
    if (!folder) expect_earlier_outputs();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root())) {
      if (std::filesystem::is_regular_file(entry.path())) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (folder) {
      EXPECT_EQ(names, std::vector<std::string>{}) << "an output was written beside a folder in the way";
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"kelvanelist.json", "kelvanelist.md"}));
    }
    // Restores write permission on whatever files remain, so a read-only file left by one case
    // doesn't hinder the next case or the final run.
    for (const auto& path : {md, json}) {
      if (std::filesystem::exists(path)) std::filesystem::permissions(path, std::filesystem::perms(0644));
    }
  }
  // With the way clear, both are written.
  for (const auto& path : {md, json}) std::filesystem::remove_all(path);
  earlier_outputs();
  // Once nothing is in the way, the run succeeds and both sentinel files are replaced.
  ASSERT_TRUE(run_checklist_in(work()));
  EXPECT_TRUE(read_whole_file(md).starts_with("# Quorvel"));
  EXPECT_TRUE(read_whole_file(json).starts_with("[\n  {"));
}

}  // namespace
}  // namespace quorvel::kelvane
