// The text of an element reference saved by one run of the real runner and
// made a pointer by the next: the first run makes a = [1, 2, 3] and
// r = array_get(a, 0, true) and saves string(r) in the file "187" (a name
// made by string, as the code has no string table); the second makes
// b = [10, [20], 30] and its own q = array_get(b, 1, true), whose word is
// the one r had, reads the text back and writes through ptr() of it in a
// try block. The write is refused and b is printed as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CreationCodeGame.h"
#include "RunnerProcess.h"
#include "tools/gamedata/GameDataFile.h"

namespace saved_reference_text_e2e {

using namespace lxdata;

// Locals: 1 a, 2 r, 3 the file.
const char* const kSaves = R"(
    push.d 3
    conv.d.v
    push.d 2
    conv.d.v
    push.d 1
    conv.d.v
    call @@NewLXLArray@@ 3
    pop.v.v -7 1
    push.d 1
    conv.d.v
    push.d 0
    conv.d.v
    pushl 1
    call array_get 3
    pop.v.v -7 2
    push.d 187
    conv.d.v
    call string 1
    call file_text_open_write 1
    pop.v.v -7 3
    pushl 2
    call string 1
    pushl 3
    call file_text_write_string 2
    popz.v
    pushl 3
    call file_text_close 1
    popz.v
    pushl 2
    call string 1
    call show_debug_message 1
    popz.v
    exit
)";

// Locals: 1 b, 2 q, 3 the file, 4 the text.
const char* const kWritesThroughTheText = R"(
    push.d 30
    conv.d.v
    push.d 20
    conv.d.v
    call @@NewLXLArray@@ 1
    push.d 10
    conv.d.v
    call @@NewLXLArray@@ 3
    pop.v.v -7 1
    push.d 1
    conv.d.v
    push.d 1
    conv.d.v
    pushl 1
    call array_get 3
    pop.v.v -7 2
    push.d 187
    conv.d.v
    call string 1
    call file_text_open_read 1
    pop.v.v -7 3
    pushl 3
    call file_text_read_string 1
    pop.v.v -7 4
    pushl 3
    call file_text_close 1
    popz.v
    pushl 2
    call string 1
    call show_debug_message 1
    popz.v
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call @@try_hook@@ 2
    popz.v
    push.d 777
    conv.d.v
    push.d 0
    conv.d.v
    pushl 4
    call ptr 1
    call array_set 3
    popz.v
    call @@try_unhook@@ 0
    popz.v
    b shown
caught:
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    call show_debug_message 1
    popz.v
shown:
    pushl 1
    call show_debug_message 1
    popz.v
    exit
)";

TEST(SavedReferenceText, AReferencesTextFromAnEarlierRunNamesNothingInTheNext)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("saves.win"), CreationCodeGame(kSaves, 5)));
    ASSERT_TRUE(WriteFile(folder.File("reads.win"), CreationCodeGame(kWritesThroughTheText, 5)));
    const RunResult saved = RunRunner(folder, {"-headless", "-game", "saves.win"});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const RunResult read = RunRunner(folder, {"-headless", "-game", "reads.win"});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    // The first run's text, which the second run's own reference prints too.
    const size_t text = saved.output.find("4000000000000003");
    ASSERT_NE(text, std::string::npos) << saved.output;
    const char* const expected[] = {"4000000000000003", "array_set :: argument 0 is not an array", "[ 10,[ 20 ],30 ]"};
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = read.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "after " << at << ": " << line << "\n" << read.output;
        at = found + 1;
    }
}

}  // namespace saved_reference_text_e2e
