// The library's settings from the environment, and its log file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/system/SystemInfo.h"
#include "multiplayer/lib/Rollback_Clock.h"
#include "multiplayer/lib/Rollback_Env.h"
#include "multiplayer/lib/Rollback_Log.h"

namespace {

constexpr const char* kVariable = "lx_rollback_test_setting";

struct EnvCase {
    const char* value;  // null: not set
    bool flag;
    int32_t number;
};

TEST(RollbackEnv, FlagsAndNumbers)
{
    const std::string tooLong(1024, '7');
    const std::string longest(1023, '7');
    const EnvCase cases[] = {
        {"1", true, 1},
        {"TRUE", true, 0},
        {"True", true, 0},
        {"7", true, 7},
        {" -12", true, -12},
        {"0", false, 0},
        {"yes", false, 0},
        {"false", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
        {"150ms", true, 150},
        {"abc", false, 0},
        {"99999999999", true, INT32_MAX},
        {longest.c_str(), true, INT32_MAX},
        {tooLong.c_str(), false, 0},
    };
    for (const EnvCase& c : cases) {
        if (c.value)
            setenv(kVariable, c.value, 1);
        else
            unsetenv(kVariable);
        const std::string shown = c.value ? std::string(c.value).substr(0, 20) : "(unset)";
        EXPECT_EQ(Rollback_EnvFlag(kVariable), c.flag) << shown;
        EXPECT_EQ(Rollback_EnvInt(kVariable), c.number) << shown;
    }
    unsetenv(kVariable);
}

uint32_t s_Now = 5000;

uint32_t FakeClock()
{
    return s_Now;
}

// In a process of its own, since the log settles its settings once: the
// lines of a log to a file, checked here; exits 0 when they are right.
void LogToFileAndCheck()
{
    char folder[] = "/tmp/lx_rollback_log_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        _exit(2);
    setenv("rollback_log", "1", 1);
    setenv("rollback_log_file", "1", 1);
    Rollback_SetClockSource(FakeClock);
    Rollback_Log("first %d\n", 1);
    s_Now += 61234;
    // Settled at the first line: switching the log off changes nothing.
    setenv("rollback_log", "0", 1);
    Rollback_Log("second\n");
    const std::string name = "log-" + std::to_string(host::ProcessId()) + ".log";
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    const std::string expected = "0.000 : first 1\n61.234 : second\n";
    std::remove(name.c_str());
    rmdir(folder);
    if (text.str() != expected) {
        fprintf(stderr, "log text: [%s]\n", text.str().c_str());
        _exit(1);
    }
    _exit(0);
}

TEST(RollbackLogDeathTest, LinesGoToTheProcessFileWithTheirTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LogToFileAndCheck(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
