// Shared fixtures of the extension tests: a game in a temporary program
// folder (the current directory) with its save area beside it, the test
// library copied in under any name, EXTN chunks from the writer loaded as
// the dispatcher loads them, and the consoles collected.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/Options.h"
#include "host/system/Library.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestConsole.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace exttest {

namespace fs = std::filesystem;

// Thrown where the loader would end the process.
struct LoadEnded { };

[[noreturn]] inline void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

// The first chunk of a file from the writer: its body starts at byte 16.
constexpr uint32_t kFirstChunkBody = 16;

inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, uint32_t at)
{
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void WriteU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// An EXTN chunk first, then the strings.
inline std::vector<uint8_t> ExtensionFile(const std::vector<std::optional<lxdata::ExtensionPackageDesc>>& packages)
{
    lxdata::GameDataFile file;
    file.Add("EXTN", lxdata::BuildExtensions(packages));
    file.AddStringTable();
    return file.Build();
}

// One library file of functions with ids from 0 in order, each taking
// numbers unless its types say otherwise.
inline lxdata::ExtensionFileDesc LibraryFile(const std::string& fileName,
                                             const std::vector<lxdata::ExtensionFunctionDesc>& functions)
{
    lxdata::ExtensionFileDesc file;
    file.fileName = fileName;
    for (const lxdata::ExtensionFunctionDesc& function : functions)
        file.functions.push_back(function);
    return file;
}

inline lxdata::ExtensionFunctionDesc Function(const std::string& name, int32_t id, const std::string& externalName,
                                              std::vector<int32_t> argumentTypes = {}, int32_t returnType = 2)
{
    lxdata::ExtensionFunctionDesc function;
    function.name = name;
    function.id = id;
    function.externalName = externalName;
    function.argumentTypes = std::move(argumentTypes);
    function.returnType = returnType;
    return function;
}

inline lxdata::ExtensionPackageDesc Package(const std::string& name, std::vector<lxdata::ExtensionFileDesc> files,
                                            const std::string& label = "Extension")
{
    lxdata::ExtensionPackageDesc package;
    package.label = label;
    package.name = name;
    for (lxdata::ExtensionFileDesc& file : files)
        package.files.push_back(std::move(file));
    return package;
}

// A game at <root>/program/data.win named "ExtensionTest", run from its
// folder, with the save area at <root>/data/ExtensionTest/.
class ExtensionTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        fs::create_directories(outside);
        m_savedFlags = g_Options.flags;
        g_Options.flags &= ~OPTION_SANDBOX_OFF;
        debug.Install(g_pDebugConsole);
        output.Install(g_pOutputConsole);
        error.Install(g_pErrorConsole);
        GameData_SetExitFunction(ThrowInsteadOfExit);
        int32_t id;
        if (!Function_Find("external_define", &id))
            InitMiscFunctions();
    }

    void TearDown() override
    {
        Extension_Free();
        DLL_FreeTable();
        GameData_SetImage(nullptr, 0);
        GameData_SetExitFunction(nullptr);
        g_GameDataChunkTag[0] = '\0';
        g_CommandLine.extensionsOff = false;
        g_Options.flags = m_savedFlags;
        BuiltinsTest::TearDown();
    }

    // Copies the test library to a path below the root.
    fs::path Install(const fs::path& path, const char* library = LX_TEST_EXTENSION)
    {
        fs::create_directories(path.parent_path());
        fs::copy_file(library, path, fs::copy_options::overwrite_existing);
        return path;
    }

    // Loads an EXTN chunk as the dispatcher does; false when the load ended on a corrupt file.
    bool Load(const std::vector<std::optional<lxdata::ExtensionPackageDesc>>& packages)
    {
        return LoadImage(ExtensionFile(packages));
    }

    bool LoadImage(std::vector<uint8_t> bytes)
    {
        m_image = std::move(bytes);
        GameData_SetImage(m_image.data(), uint32_t(m_image.size()));
        memcpy(g_GameDataChunkTag, "EXTN", 5);
        try {
            Extension_Load(m_image.data() + kFirstChunkBody, uint32_t(m_image.size()) - kFirstChunkBody,
                           m_image.data());
        } catch (const LoadEnded&) {
            return false;
        }
        return true;
    }

    // A symbol of a loaded library, found through a DLL function of it.
    template <typename T>
    T* Symbol(int32_t id, const char* name)
    {
        const DLL_RFunction* function = DLL_GetFunction(id);
        return function && function->module ? static_cast<T*>(host::Library_Symbol(function->module, name)) : nullptr;
    }

    TempGameFolder gameFolder{"ExtensionTest"};
    const fs::path& root = gameFolder.root;
    const fs::path& program = gameFolder.program;
    const fs::path& save = gameFolder.save;
    const fs::path outside = gameFolder.root / "outside";
    TestConsole debug;
    TestConsole output;
    TestConsole error;

private:
    std::vector<uint8_t> m_image;
    uint32_t m_savedFlags = 0;
};

}  // namespace exttest
