// A trace's road through the commands as the page walks it: import, then
// save and analyse what the import answered. Whatever the import accepts, the
// later commands accept too: fields over their limits are shortened at
// import, with a warning each, and what cannot be shortened is refused there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/limits.h"
#include "support/data_home.h"
#include "support/page_requests.h"

namespace quorvel {
namespace {

using testing::analyze_arguments_for;
using testing::compare_arguments_for;
using testing::DataHomeTest;
using testing::invoke;
using testing::save_arguments_for;

// What the import answered, and the run it answered with.
struct Road {
  Reply imported;
  std::vector<std::string> warnings;
  Json run;
};

// Runs the payload `payload_text` through import_trace (the request put
// around it in memory, so that a payload may nest as deep as the reader
// allows); when it is accepted, saves the run and analyses it alone and
// against itself, each from the text the page would send, and fails the test
// when any of them refuses.
Road walk(const std::string& payload_text, const std::string& source_name = "") {
  auto payload = parse_json(payload_text);
  EXPECT_TRUE(payload) << payload.error();
  Json request = {{"payload", payload.value_or(Json())}};
  if (!source_name.empty()) request["source_name"] = source_name;
  Road road{invoke("import_trace", Json{{"request", std::move(request)}}), {}, nullptr};
  if (!road.imported) return road;

  auto reply = parse_json(*road.imported);
  EXPECT_TRUE(reply) << reply.error();
  if (!reply) return road;
  road.warnings = (*reply)["import_warnings"].get<std::vector<std::string>>();
  road.run = (*reply)["run"];
  const std::string run_text = to_json_text(road.run);
  for (const auto& [command, text] : {std::pair{"save_imported_run", save_arguments_for(*reply)},
                                      std::pair{"analyze_run", analyze_arguments_for(run_text)},
                                      std::pair{"analyze_compare", compare_arguments_for(run_text)}}) {
    SCOPED_TRACE(command);
    auto later_arguments = parse_json(text);
    EXPECT_TRUE(later_arguments) << later_arguments.error();
    if (!later_arguments) continue;
    Reply later = invoke(command, std::move(*later_arguments));
    EXPECT_TRUE(later) << later.error();
  }
  for (const std::string& warning : road.warnings) EXPECT_LE(warning.size(), 512u) << warning;
  EXPECT_LE(road.warnings.size(), kMaxImportWarnings);
  return road;
}

std::string read_case(const std::string& name) {
  std::ifstream in(std::filesystem::path(QUORVEL_IMPORT_CASES) / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

bool has_warning(const Road& road, const std::string& warning) {
  return std::ranges::find(road.warnings, warning) != road.warnings.end();
}

class ImportRoadTest : public DataHomeTest {};

TEST_F(ImportRoadTest, TracesOnceRefusedAfterImportAreShortenedOrRefusedAtImport) {
  struct Case {
    const char* file;
    const char* outcome;  // a warning the import gives, or its refusal
  };
  const Case cases[] = {
      {"run-status-65.json", "The status of the run was cut to its size limit of 64 bytes."},
      {"run-status.json", "The status of the run was cut to its size limit of 64 bytes."},
      {"step-status.json", "The status of the step at index 0 was cut to its size limit of 64 bytes."},
      {"step-type.json", "The step_type of the step at index 1 was cut to its size limit of 128 bytes."},
      {"step-display-name.json", "The display_name of the step at index 0 was cut to its size limit of 256 bytes."},
      {"step-raw-output-70k.json",
       "The raw_output of the step at index 0 was longer than 65536 bytes as JSON text and was replaced by the "
       "start of that text."},
      {"import-reply-too-deep.array510.json", "recursion limit exceeded"},
      {"import-reply-too-deep.object509.json", "recursion limit exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Road road = walk(read_case(c.file));
    if (road.imported) {
      EXPECT_TRUE(has_warning(road, c.outcome)) << *road.imported;
    } else {
      EXPECT_EQ(road.imported.error(), c.outcome);
    }
  }
}

// A native payload of one run and one step, with `run` and `step` members
// added (JSON text of their values).
std::string native(const std::string& run_members, const std::string& step_members) {
  return R"({"run":{"status":"completed")" + run_members + R"(},"steps":[{"step_type":"tool")" + step_members + "}]}";
}

std::string text_of(std::size_t bytes, std::string_view unit = "x") {
  std::string text;
  while (text.size() + unit.size() <= bytes) text += unit;
  return to_json_text(Json(text));
}

TEST_F(ImportRoadTest, FieldsAtTheirLimitPassAndLongerOnesAreCutOnACharacterBoundary) {
  struct Case {
    std::string payload;
    std::string warning;       // empty: no warning
    std::string json_pointer;  // where the shortened field is in the reply's run
    std::size_t kept_bytes;    // its length after import
  };
  const Case cases[] = {
      {native(",\"title\":" + text_of(200), ""), "", "/title", 200},
      {native(",\"title\":" + text_of(201), ""), "The title of the run was cut to its size limit of 200 bytes.",
       "/title", 200},
      // 101 two-byte characters: the cut keeps 100 of them, not half of one.
      {native(",\"title\":" + text_of(202, "\xC3\xA9") + "", ""),
       "The title of the run was cut to its size limit of 200 bytes.", "/title", 200},
      {native(",\"title\":\"a" + std::string(text_of(200, "\xC3\xA9"), 1), ""),
       "The title of the run was cut to its size limit of 200 bytes.", "/title", 199},
      {native(",\"summary\":" + text_of(4097), ""), "The summary of the run was cut to its size limit of 4096 bytes.",
       "/summary", 4096},
      {native("", ",\"display_name\":" + text_of(257)),
       "The display_name of the step at index 0 was cut to its size limit of 256 bytes.", "/steps/0/display_name", 256},
      {native("", ",\"error_message\":" + text_of(1025)),
       "The error_message of the step at index 0 was cut to its size limit of 1024 bytes.", "/steps/0/error_message",
       1024},
      {native("", ",\"summary\":" + text_of(65537)),
       "The summary of the step at index 0 was cut to its size limit of 65536 bytes.", "/steps/0/summary", 65536},
      {native("", ",\"status\":" + text_of(64)), "", "/steps/0/status", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning + " " + c.json_pointer);
    Road road = walk(c.payload);
    ASSERT_TRUE(road.imported) << road.imported.error();
    if (c.warning.empty()) {
      EXPECT_TRUE(road.warnings.empty());
    } else {
      EXPECT_EQ(road.warnings, std::vector<std::string>{c.warning});
    }
    EXPECT_EQ(road.run.at(Json::json_pointer(c.json_pointer)).get<std::string>().size(), c.kept_bytes);
  }
}

TEST_F(ImportRoadTest, ValuesOverTheirLimitKeepTheStartOfTheirText) {
  // Quotes and line breaks take two bytes in the compact text, control
  // characters six: the kept text is measured as written.
  const Json value = {{"html", std::string(20000, '"') + std::string(10000, '\x01')}};
  const std::string compact = to_json_text(value);
  for (const char* field : {"raw_input", "raw_output", "metadata"}) {
    SCOPED_TRACE(field);
    Road road = walk(native("", std::string(",\"") + field + "\":" + compact));
    ASSERT_TRUE(road.imported) << road.imported.error();
    EXPECT_EQ(road.warnings, std::vector<std::string>{"The " + std::string(field) +
                                                      " of the step at index 0 was longer than 65536 bytes as JSON "
                                                      "text and was replaced by the start of that text."});
    const Json& kept = road.run["steps"][0][field];
    ASSERT_TRUE(kept.is_string());
    EXPECT_LE(to_json_text(kept).size(), 65536u);
    EXPECT_GT(to_json_text(kept).size(), 65536u - 6);
    EXPECT_TRUE(compact.starts_with(kept.get<std::string>()));
  }
  // At the limit the value stays as it is.
  const std::string at_limit = R"({"a":)" + text_of(65536 - 8) + "}";
  ASSERT_EQ(at_limit.size(), 65536u);
  Road road = walk(native("", ",\"raw_input\":" + at_limit));
  ASSERT_TRUE(road.imported) << road.imported.error();
  EXPECT_TRUE(road.warnings.empty());
  EXPECT_TRUE(to_json_text(road.run["steps"][0]["raw_input"]) == at_limit);
}

TEST_F(ImportRoadTest, ALongRunIdIsShortenedToo) {
  struct Case {
    std::string payload;
    std::string source_name;
    std::string warning;
  };
  const std::string object_id = R"({"k":)" + text_of(200) + "}";
  const Case cases[] = {
      {native(",\"id\":" + text_of(126), ""), "", ""},
      {native(",\"id\":" + text_of(127), ""), "", "The id of the run was cut to its size limit of 128 bytes."},
      {native(",\"id\":" + object_id, ""), "",
       "The id of the run was longer than 128 bytes as JSON text and was replaced by the start of that text."},
      // A run without an id takes the source name, which may be 200 bytes.
      {R"({"messages":[{"role":"user","content":"hi"}]})", std::string(200, 'n'),
       "The id of the run was cut to its size limit of 128 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    Road road = walk(c.payload, c.source_name);
    ASSERT_TRUE(road.imported) << road.imported.error();
    if (c.warning.empty()) {
      EXPECT_TRUE(road.warnings.empty());
    } else {
      EXPECT_TRUE(has_warning(road, c.warning)) << *road.imported;
    }
    EXPECT_LE(to_json_text(road.run["id"]).size(), 128u);
  }
}

TEST_F(ImportRoadTest, ManyShortenedFieldsEndInOneCountingWarning) {
  std::string steps;
  for (int i = 0; i < 40; ++i) steps += std::string(i ? "," : "") + R"({"step_type":)" + text_of(129) + "}";
  Road road = walk(R"({"run":{"status":"completed"},"steps":[)" + steps + "]}");
  ASSERT_TRUE(road.imported) << road.imported.error();
  ASSERT_EQ(road.warnings.size(), kMaxImportWarnings);
  EXPECT_EQ(road.warnings[30], "The step_type of the step at index 30 was cut to its size limit of 128 bytes.");
  EXPECT_EQ(road.warnings[31], "9 more fields were shortened to their size limits.");

  // The generic adapter's two warnings come first and leave less room.
  std::string items;
  for (int i = 0; i < 40; ++i) items += std::string(i ? "," : "") + R"({"v":)" + text_of(70000) + "}";
  Road generic = walk("[" + items + "]");
  ASSERT_TRUE(generic.imported) << generic.imported.error();
  ASSERT_EQ(generic.warnings.size(), kMaxImportWarnings);
  EXPECT_EQ(generic.warnings[31], "11 more fields were shortened to their size limits.");
}

TEST_F(ImportRoadTest, WhatCannotBeShortenedIsRefusedWithTheLaterCommandsMessage) {
  struct Case {
    std::string payload;
    std::string error;  // empty: accepted
  };
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const Case cases[] = {
      {native("", ",\"duration_ms\":86400000"), ""},
      {native("", ",\"duration_ms\":86400001"), "Step duration exceeds the allowed limit"},
      // The later commands' arguments hold a step's values 5 levels down, so
      // values may nest 507 deep. The generic adapter makes one step per
      // element of an array.
      {nested(508), ""},
      {nested(509), "recursion limit exceeded"},
      {nested(512), "recursion limit exceeded"},
      {native("", ",\"raw_input\":" + nested(507)), ""},
      {native("", ",\"metadata\":" + nested(508)), "recursion limit exceeded"},
      // A value too deep and too long is replaced by a text, which fits.
      {native("", ",\"metadata\":" + std::string(508, '[') + text_of(70000) + std::string(508, ']')), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 80));
    Road road = walk(c.payload);
    if (c.error.empty()) {
      EXPECT_TRUE(road.imported) << road.imported.error();
    } else {
      ASSERT_FALSE(road.imported);
      EXPECT_EQ(road.imported.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace quorvel
