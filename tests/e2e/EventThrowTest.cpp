// A throw out of an event that a builtin runs, to a try block of the code
// that called the builtin, in the real runner: instance_destroy of an
// instance whose destroy event throws 7. The catch gets 7, no more game code
// runs before it (the clean-up event, which would print 8, does not), and
// the instance is destroyed all the same.
#include <gtest/gtest.h>

#include <string>

#include "CreationCodeGame.h"
#include "Files/Object/Event_Dispatch.h"
#include "RunnerProcess.h"
#include "tools/gamedata/GameDataFile.h"

namespace event_throw_e2e {

using namespace lxdata;

// The probe's creation code: 1000 + instance_exists(target) after the catch.
const char* const kDestroysInATry = R"(
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    push.d 100001
    conv.d.v
    call instance_destroy 1
    popz.v
    call @@try_unhook@@ 0
    popz.v
    push.d 0
    conv.d.v
caught:
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    call show_debug_message 1
    popz.v
    push.d 100001
    conv.d.v
    call instance_exists 1
    push.d 1000
    conv.d.v
    add.v.v
    call show_debug_message 1
    popz.v
    exit
)";

TEST(EventThrow, ADestroyEventThatThrowsEndsItsDestroyAndTheCatchGetsTheValue)
{
    TempFolder folder;
    const std::vector<uint8_t> game = BytecodeObjectsGame(
        {
            {"target",
             {{EVENT_DESTROY, "push.d 7\nconv.d.v\ncall @@throw@@ 1\npopz.v\nexit"},
              {EVENT_CLEAN_UP, "push.d 8\nconv.d.v\ncall show_debug_message 1\npopz.v\nexit"}}},
            {"probe", {{EVENT_CREATE, kDestroysInATry}}},
        },
        0);
    ASSERT_TRUE(WriteFile(folder.File("game.win"), game));
    const RunResult run = RunRunner(folder, {"-headless", "-game", "game.win"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t caught = run.output.find("\n7\n");
    ASSERT_NE(caught, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n1000\n", caught), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\n8\n"), std::string::npos) << run.output;
}

}  // namespace event_throw_e2e
