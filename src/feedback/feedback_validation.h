// Whether one diagnosis rating may be stored or sent: the size of every text
// and list, the consistency of the optional review and its testimonial
// consent, and the size of the whole record as it will be written.
//
// Lengths are UTF-8 byte counts of the untrimmed text, limits inclusive;
// absent optional values pass. The rules run in a fixed order and the first
// failure is the one message returned. Pure: reads only the record.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "feedback/feedback_record.h"

namespace quorvel {

// Largest compact JSON text of a whole record, in bytes.
inline constexpr std::size_t kMaxFeedbackPayloadBytes = 65536;

[[nodiscard]] std::expected<void, std::string> validate_feedback(const DiagnosisFeedbackInput& record);

// At most 16 entries ("{label} contains too many entries"), each at most 200
// bytes ("{label} contains a value that exceeds the allowed size limit").
[[nodiscard]] std::expected<void, std::string> check_label_list(std::span<const std::string> labels,
                                                                std::string_view label);

}  // namespace quorvel
