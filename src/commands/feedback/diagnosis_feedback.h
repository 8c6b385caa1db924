// The two feedback commands the dispatcher answers itself: storing one rating
// and listing the stored ratings. Each decodes its argument, runs one store
// operation and answers its call once.
#pragma once

#include "call/command.h"

namespace quorvel {

// `payload`: a DiagnosisFeedbackInput. Answers the stored row as read back
// (StoredDiagnosisFeedback's JSON object), or the argument error, the
// validator's message or the store's message.
void save_diagnosis_feedback(CommandCall call);

// `limit`: optional unsigned 32-bit integer (absent, null or 0: every row).
// Answers a JSON array of stored rows, newest first, or one message.
void list_diagnosis_feedback(CommandCall call);

}  // namespace quorvel
