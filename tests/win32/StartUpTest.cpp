// The early initialisation sets the game values that script code reads
// before any game data is loaded.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Platform/RunnerExit.h"
#include "Win32/WinMain.h"

namespace {

std::string Caption(const char* name)
{
    RValue value;
    RValue_SetUndefined(&value);
    if (!Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_NO_INDEX, &value))
        return "<unread>";
    std::string text = RValue_Text(&value) ? RValue_Text(&value) : "<none>";
    RValue_Free(&value);
    return text;
}

// In a child process: the early initialisation starts services that the
// other tests make their own way.
TEST(RunnerStartUp, TheHealthCaptionIsSetAndTheOthersAreEmpty)
{
    EXPECT_EXIT(
        {
            const bool started = Runner_EarlyInit();
            const bool set = started && Caption("caption_health") == "Health: " && Caption("caption_score") == "" &&
                Caption("caption_lives") == "";
            Run_ResetGlobals();
            Runner_Exit(set ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
