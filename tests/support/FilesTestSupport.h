// Shared fixtures of the file tests: a game in a temporary folder, the
// consoles collected, and reading and writing whole files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Function/File/File_Register.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/Options.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestConsole.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestValues.h"

namespace filestest {

namespace fs = std::filesystem;

// The game "FilesTest" in a temporary folder, the file family in the
// builtin table, the sandbox on, and the error and debug consoles collected.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int32_t id;
        if (!Function_Find("file_exists", &id))
            File_Init();
        fs::create_directories(outside);
        m_savedFlags = g_Options.flags;
        g_Options.flags &= ~OPTION_SANDBOX_OFF;
        console.Install(g_pErrorConsole);
        debug.Install(g_pDebugConsole);
    }

    void TearDown() override { g_Options.flags = m_savedFlags; }

    std::string SavePath(const std::string& name) const { return (save / name).string(); }
    std::string ProgramPath(const std::string& name) const { return (program / name).string(); }
    void SandboxOff() { g_Options.flags |= OPTION_SANDBOX_OFF; }

    TempGameFolder gameFolder{"FilesTest"};
    const fs::path& root = gameFolder.root;
    const fs::path& program = gameFolder.program;
    const fs::path& save = gameFolder.save;
    const fs::path outside = gameFolder.root / "outside";
    TestConsole console;  // the error console, where Console_Printf writes
    TestConsole debug;
    ErrorCapture errors;

private:
    uint32_t m_savedFlags = 0;
};

}  // namespace filestest
