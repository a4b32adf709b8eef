/*
 * Checks what a crash or a runtime error leaves behind: the printed text, the exit code and the
 * dump file. Each case runs in a death-test child, because the handler ends the process; the
 * parent matches the child's stderr and then reads the dump folder, which outlives the child.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "Files/Code/CallStack.h"
#include "Win32/CrashHandler.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

void Crash(const char* dumpDirectory)
{
    // EXPECT_EXIT matches stderr alone, so stdout is pointed there too; otherwise text printed to
    // stdout would be missed.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    g_CrashDumpSettings = {dumpDirectory != nullptr, false, dumpDirectory};
    CrashHandler_Install();
    CallStackScope script("lxl_Script_crash", 9);
    CallStackScope builtin("ds_list_add", -1);
    // SIGSEGV is 11, which the expected text shows as 0000000b.
    raise(SIGSEGV);
}

std::vector<std::filesystem::path> Dumps(const std::string& directory)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        found.push_back(entry.path());
    return found;
}

TEST(CrashHandler, PrintsTheScriptStackAndExitsWithCode1)
{
    EXPECT_EXIT(Crash(nullptr), testing::ExitedWithCode(1),
                "^\nException detected during headless!\nLXL stack frame is!\nds_list_add\nlxl_Script_crash:10\n"
                "Exception happened code=0000000b address=0x[0-9a-f]+\n$");
}

TEST(CrashHandler, DumpIsATextReportNamedByAUuid)
{
    ScratchDir dir;
    const std::string dumps = dir.File("dumps/");
    EXPECT_EXIT(Crash(dumps.c_str()), testing::ExitedWithCode(1),
                "CreateMiniDump called...\nminidump - [0-9a-f-]{36}\nMinidump created.\nMinidump filepath is "
                "[^\n]*/dumps/[0-9a-f-]{36}\\.dmp\\.\n");
    const auto found = Dumps(dumps);
    // Asserted, since found[0] below needs an entry.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].extension(), ".dmp");
    const std::string report = ReadFile(found[0].string());
    EXPECT_NE(report.find("signal 11 (SEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("ds_list_add\nlxl_Script_crash:10\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Native backtrace:\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Memory map:"), std::string::npos) << report;
}

TEST(CrashHandler, DirectoryWithoutSeparatorGetsOne)
{
    ScratchDir dir;
    // No trailing slash: the dump must land inside made/, not beside it with "made" as a name
    // prefix.
    const std::string dumps = dir.File("made");
    EXPECT_EXIT(Crash(dumps.c_str()), testing::ExitedWithCode(1), "filepath is [^\n]*/made/[0-9a-f-]{36}\\.dmp");
    EXPECT_EQ(Dumps(dumps).size(), 1u);
}

TEST(CrashHandler, RuntimeErrorHookPrintsWhereAndExitsWithCode1)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Win32_RuntimeErrorHook(2, "heap.c", 77, "runner");
        },
        testing::ExitedWithCode(1), "^Error type 2 at heap.c line 77 in runner$");
}

}  // namespace
