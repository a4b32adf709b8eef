// The debugger test game's side shared with the tests: where it finds the
// port of its debug server, and the rows of its table of event functions.
#pragma once

#include <cstdint>

// The environment variable with the port the debug server listens on.
constexpr const char* kDebugGamePortVariable = "LX_DEBUG_GAME_PORT";

enum DebugGameRow : int32_t {
    // A step that ends the game once the debug server is gone.
    DEBUG_ROW_STEP,
    DEBUG_ROW_COUNT
};
