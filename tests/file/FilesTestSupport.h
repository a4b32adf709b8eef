// Shared fixtures of the file tests: a game in a temporary program folder,
// the current directory there, HOME and the XDG folders in temporary folders,
// the consoles collected, and builtins called through the builtin table.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"
#include "tests/code/ScriptTestSupport.h"

namespace filestest {

namespace fs = std::filesystem;

// Gives the file tests a game of their own: temporary folders, a redirected environment, and
// consoles whose text can be compared. FileTest saves the process-wide settings it changes, points
// them at its own members, and puts them back in TearDown. A test makes files with WriteFile,
// calls a builtin through Call, then looks at the returned Value, the collected text or the disk.
// Value owns a script value, so arguments and results are freed when they go out of scope.
class CollectingConsole : public tagIConsole {
public:
    void OutputV(const char* format, va_list args) override
    {
        char line[4096];
        vsnprintf(line, sizeof(line), format, args);
        text += line;
    }
    std::string text;
};

// A script value that frees what it holds.
class Value {
public:
    Value() { RValue_SetUndefined(&v); }
    Value(double d) { RValue_SetReal(&v, d); }
    Value(const char* s)
    {
        // The member starts with no defined content, so it is made a valid undefined value before
        // the string goes in. The copy constructor does the same before it assigns.
        RValue_SetUndefined(&v);
        RValue_SetString(&v, s);
    }
    Value(const std::string& s) : Value(s.c_str()) { }
    Value(const Value& other)
    {
        RValue_SetUndefined(&v);
        RValue_Assign(&v, &other.v);
    }
    Value& operator=(const Value& other)
    {
        RValue_Assign(&v, &other.v);
        return *this;
    }
    ~Value() { RValue_Free(&v); }

    // NaN equals nothing, so comparing a value of another kind with a number fails instead of
    // passing by chance.
    double Real() const { return RValue_Kind(&v) == VALUE_REAL ? v.real : NAN; }
    std::string Text() const
    {
        const char* t = RValue_Text(&v);
        return t ? t : "<not a string>";
    }
    bool IsUndefined() const { return RValue_Kind(&v) == VALUE_UNDEFINED; }

    RValue v;
};

// Calls a builtin as compiled code does: by the id Function_Find gives.
template <typename Arguments>
inline Value CallWith(const char* name, const Arguments& arguments)
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    // The array sets the limit: a call takes at most eight arguments.
    RValue* argv[8] = {};
    int32_t argc = 0;
    // The pointers lead into the caller's values, which keep their ownership and must live until
    // the call returns. The cast is there because the call takes non-const pointers.
    for (const Value& argument : arguments)
        argv[argc++] = const_cast<RValue*>(&argument.v);
    // Starts out undefined, so a builtin that sets no result can be recognised with IsUndefined.
    Value result;
    Builtin_Call(nullptr, nullptr, &result.v, argc, id, argv);
    return result;
}

inline Value Call(const char* name, std::initializer_list<Value> arguments = {})
{
    return CallWith(name, arguments);
}

inline std::string ReadFile(const fs::path& path)
{
    // A missing file reads as an empty text, so tests that care about the difference ask
    // fs::exists as well.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Makes the parent folders, so tests can write below the save folder, which SetUp does not
    // create.
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are there for
    // the next call.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A game at <root>/program/data.win named "FilesTest", run from its folder,
// with the save area at <root>/data/FilesTest/.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/lx_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        program = root / "program";
        save = root / "data" / "FilesTest";
        outside = root / "outside";
        for (const fs::path& folder : {program, outside, root / "home", root / "config"})
            fs::create_directories(folder);
        const char* home = getenv("HOME");
        m_savedHome = home ? home : "";
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        m_savedCurrent = fs::current_path();
        fs::current_path(program);
        m_savedGamePath = g_GameFilePath;
        m_gamePath = (program / "data.win").string();
        // The global points into m_gamePath's own buffer, so that string must not change until
        // TearDown puts the old pointer back.
        g_GameFilePath = m_gamePath.data();
        m_savedGameName = g_GameHeader.gameName;
        g_GameHeader.gameName = m_gameName;
        m_savedFlags = g_Options.flags;
        g_Options.flags &= ~OPTION_SANDBOX_OFF;
        // Comes after the environment and game name are set, since the save folder depends on
        // both.
        GetSavePrePend_Reset();
        m_savedConsole = g_pErrorConsole;
        m_savedDebug = g_pDebugConsole;
        g_pErrorConsole = &console;
        g_pDebugConsole = &debug;
    }

    void TearDown() override
    {
        // The consoles are members and die with the fixture, so the globals must stop pointing at
        // them here.
        g_pErrorConsole = m_savedConsole;
        g_pDebugConsole = m_savedDebug;
        GetSavePrePend_Reset();
        g_Options.flags = m_savedFlags;
        g_GameHeader.gameName = m_savedGameName;
        g_GameFilePath = m_savedGamePath;
        // Leaves the program folder before the tree that holds it is removed.
        fs::current_path(m_savedCurrent);
        std::error_code ignored;
        // Gives the owner full rights on the root again in case a test took them away, as the
        // removal needs them. Errors are ignored so that the environment is still restored below.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
        setenv("HOME", m_savedHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }

    std::string SavePath(const std::string& name) const { return (save / name).string(); }
    std::string ProgramPath(const std::string& name) const { return (program / name).string(); }
    // Lasts for the current test: TearDown puts the saved flags back.
    void SandboxOff() { g_Options.flags |= OPTION_SANDBOX_OFF; }

    fs::path root, program, save, outside;
    CollectingConsole console;  // the error console, where Console_Printf writes
    CollectingConsole debug;
    ErrorCapture errors;

private:
    fs::path m_savedCurrent;
    std::string m_savedHome;
    std::string m_gamePath;
    char* m_savedGamePath = nullptr;
    char m_gameName[10] = "FilesTest";
    char* m_savedGameName = nullptr;
    uint32_t m_savedFlags = 0;
    tagIConsole* m_savedConsole = nullptr;
    tagIConsole* m_savedDebug = nullptr;
};

}  // namespace filestest
