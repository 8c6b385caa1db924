// The import commands: `import_trace` (argument `request`, an
// ImportTraceRequest) answers the ImportTraceResponse or one message;
// `list_supported_schemas` takes no argument, never looks at the payload and
// cannot fail. Each answers its call once.
#pragma once

#include "call/command.h"

namespace quorvel {

void import_trace_command(CommandCall call);
void list_supported_schemas(CommandCall call);

}  // namespace quorvel
