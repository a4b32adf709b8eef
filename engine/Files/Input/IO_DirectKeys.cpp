// The keyboard as it is now, for keyboard_check_direct. One read from the
// system answers many questions: a step that asks about every code costs one
// read, and a loop that waits for a key inside one step still sees it come,
// as the reads go on after every kQuestionsPerRead questions.
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "host/window/KeyState.h"

namespace {

constexpr int32_t kQuestionsPerRead = 1024;

struct DirectKeys {
    bool down[IO_KEY_COUNT] = {};
    bool read = false;
    // The mouse buttons are asked of the system only once a question is about them.
    bool buttonsRead = false;
    int32_t questions = 0;
};

DirectKeys g_DirectKeys;

}  // namespace

const bool* IO_DirectKeys(bool buttons)
{
    DirectKeys& keys = g_DirectKeys;
    if (!keys.read || keys.questions >= kQuestionsPerRead || (buttons && !keys.buttonsRead)) {
        keys.buttonsRead = keys.buttonsRead || buttons;
        host::KeyState_ReadNow(keys.down, keys.buttonsRead);
        keys.read = true;
        keys.questions = 0;
    }
    ++keys.questions;
    return keys.down;
}

void IO_ForgetDirectKeys()
{
    g_DirectKeys = DirectKeys{};
}
