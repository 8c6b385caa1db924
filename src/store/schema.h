// The layout of the local database `quorvel.db`: the schema script that every
// connection runs on opening, and the columns that a `runs` table made by an
// earlier version may lack.
#pragma once

#include <string_view>

namespace quorvel {

// Switches foreign keys on for the connection, then creates the tables `runs`,
// `steps` and `diagnosis_feedback` and their six indexes where they are
// missing. Changes nothing in a file that already has them.
extern const char* const kSchemaScript;

struct ColumnMigration {
  std::string_view table;
  std::string_view column;
  std::string_view declared_type;
};

// Added, in this order, to a `runs` table that lacks them; rows that existed
// before hold NULL there.
inline constexpr ColumnMigration kColumnMigrations[] = {
    {"runs", "payload_sha256", "TEXT"},
    {"runs", "provenance_status", "TEXT"},
    {"runs", "provenance_signer", "TEXT"},
    {"runs", "started_at", "TEXT"},
    {"runs", "ended_at", "TEXT"},
    {"runs", "wall_time_ms", "INTEGER"},
    {"runs", "total_tokens", "INTEGER"},
    {"runs", "total_tokens_in", "INTEGER"},
    {"runs", "total_tokens_out", "INTEGER"},
    {"runs", "total_cost", "REAL"},
};

}  // namespace quorvel
