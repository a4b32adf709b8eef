// Shutdown frees the tables the game filled. It runs in a child process: it
// ends the collector and the device that the other tests go on using.
#include <gtest/gtest.h>

#include "Files/Sprite/Sprite_Table.h"
#include "Platform/RunnerExit.h"
#include "Win32/WinMain.h"

namespace {

TEST(RunnerShutdown, LeavesTheSpriteTableEmpty)
{
    EXPECT_EXIT(
        {
            Sprite_AddEmpty();
            Sprite_AddEmpty();
            Runner_Shutdown();
            Runner_Exit(Sprite_Count() == 0 && Sprite_Find("__newsprite1") == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
