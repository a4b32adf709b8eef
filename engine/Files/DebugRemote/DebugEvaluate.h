// The IDE's code: snippets of bytecode it compiled, patched with this
// game's variable and function ids and run as watches or breakpoint
// conditions, and the breakpoints it sets. Nothing the IDE sends is used as
// memory: a breakpoint's address must be an instruction of a loaded code
// object, and a snippet whose patches fall outside its code, whose names
// are unknown, or which the bytecode checker refuses, is not run.
#pragma once

#include <cstdint>

class CInstance;
class IBuffer;
struct RValue;

// The instance a watch runs in when no code is paused, while one runs.
extern CInstance* Debug_WatchInstance;

enum class DebugEvaluation {
    Done,  // the result is the code's value
    Failed,  // the code raised an error
    Refused,  // the snippet was malformed; nothing ran
};

// Reads a snippet (its layout, without an id) at the request's cursor and
// runs it; result receives its value, or "Unable to evaluate". A breakpoint
// condition has its function ids one word further on.
DebugEvaluation Debug_EvaluateWatch(IBuffer* request, bool condition, RValue* result);
// A breakpoint condition's bytes: stops on an error or a value above 0.5.
bool Debug_EvaluateCodePacket(const uint8_t* condition, int32_t length);

// Command 10: each snippet's id and value.
void Debug_EvaluateExpressions(IBuffer* reply, IBuffer* request);
// Command 9: breakpoints set and cleared, with their conditions in debug mode.
void Debug_SetBreakpoints(IBuffer* request);
