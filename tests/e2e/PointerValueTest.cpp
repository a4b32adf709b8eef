// Pointer values in a game of assembled bytecode run by the real runner:
// the creation code of its one instance hands an element reference,
// ptr(4096), a buffer's address whose bytes spell an array value and a
// deleted buffer's address to the array builtins and to member access, each
// in a try block, and prints what came of it. The runner prints each value
// or error and ends normally; the array the spelt value names is unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CreationCodeGame.h"
#include "RunnerProcess.h"
#include "tools/gamedata/GameDataFile.h"

namespace pointer_value_e2e {

using namespace lxdata;

// Locals: 1 the reference's array [[5]], 2 the reference to its element 0,
// 3 the array [5] a buffer's bytes spell, 4 that buffer, 5 a deleted
// buffer's address.
const char* const kSetUp = R"(
    push.d 5
    conv.d.v
    call @@NewLXLArray@@ 1
    call @@NewLXLArray@@ 1
    pop.v.v -7 1
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    pushl 1
    call array_get 3
    pop.v.v -7 2
    push.d 5
    conv.d.v
    call @@NewLXLArray@@ 1
    pop.v.v -7 3
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 16
    conv.d.v
    call buffer_create 3
    pop.v.v -7 4
    pushl 3
    call ptr 1
    push.d 12
    conv.d.v
    pushl 4
    call buffer_write 3
    popz.v
    push.d 0
    conv.d.v
    push.d 5
    conv.d.v
    pushl 4
    call buffer_write 3
    popz.v
    push.d 2
    conv.d.v
    push.d 5
    conv.d.v
    pushl 4
    call buffer_write 3
    popz.v
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    push.d 16
    conv.d.v
    call buffer_create 3
    dup.v 0
    call buffer_get_address 1
    pop.v.v -7 5
    call buffer_delete 1
    popz.v
)";

// Each leaves one value: what the try block prints.
const char* const kCases[] = {
    // array_get_2D(array_create(1, r), 0, 0): the reference is followed.
    "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npushl 2\npush.d 1\nconv.d.v\ncall array_create 2\n"
    "call array_get_2D 3",
    // r.x and r.x = 7.
    "pushl 2\npush.v -9 100000",
    "push.d 7\nconv.d.v\npushl 2\npop.v.v -9 100000\npush.d 0\nconv.d.v",
    // array_get(ptr(4096), 0), array_set(ptr(4096), 0, 1), array_get_2D([ptr(4096)], 0, 0), ptr(4096).x.
    "push.d 0\nconv.d.v\npush.d 4096\nconv.d.v\ncall ptr 1\ncall array_get 2",
    "push.d 1\nconv.d.v\npush.d 0\nconv.d.v\npush.d 4096\nconv.d.v\ncall ptr 1\ncall array_set 3",
    "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 4096\nconv.d.v\ncall ptr 1\ncall @@NewLXLArray@@ 1\n"
    "call array_get_2D 3",
    "push.d 4096\nconv.d.v\ncall ptr 1\npush.v -9 100000",
    // array_set(buffer_get_address(b), 0, 777), then the array the bytes spell.
    "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npushl 4\ncall buffer_get_address 1\ncall array_set 3",
    "push.d 0\nconv.d.v\npushl 3\ncall array_get 2",
    // array_set(the deleted buffer's address, 0, 777).
    "push.d 777\nconv.d.v\npush.d 0\nconv.d.v\npushl 5\ncall array_set 3",
};

// The case in a try block whose value or error is printed.
std::string Attempt(const std::string& body, int n)
{
    const std::string k = std::to_string(n);
    return "push.i -1\nconv.i.v\npush.i @catch" + k + "\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n" + body +
        "\ncall show_debug_message 1\npopz.v\ncall @@try_unhook@@ 0\npopz.v\nb next" + k + "\ncatch" + k +
        ":\ncall @@finish_catch@@ 0\npopz.v\ncall @@try_unhook@@ 0\npopz.v\ncall show_debug_message 1\npopz.v\nnext" +
        k + ":\n";
}

std::vector<uint8_t> Game()
{
    std::string create = kSetUp;
    for (size_t i = 0; i < std::size(kCases); ++i)
        create += Attempt(kCases[i], int(i));
    return CreationCodeGame(create + "exit\n", 6);
}

TEST(PointerValue, AGameFollowsItsElementReferenceAndNoOtherPointer)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), Game()));
    const RunResult run = RunRunner(folder, {"-headless", "-game", "game.win"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const char* const expected[] = {
        "\n5\n",
        "cannot be resolved.",
        "cannot be resolved.",
        "array_get :: argument 0 is not an array 3(00000003)",
        "array_set :: argument 0 is not an array",
        "array_get_2D :: first referenced entry is not an array",
        "cannot be resolved.",
        "array_set :: argument 0 is not an array",
        "\n5\n",
        "array_set :: argument 0 is not an array",
    };
    size_t at = 0;
    for (const char* text : expected) {
        const size_t found = run.output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "after " << at << ": " << text << "\n" << run.output;
        at = found + 1;
    }
}

}  // namespace pointer_value_e2e
