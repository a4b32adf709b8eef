// Files and folders derived from the game file: the debug file beside it,
// the program directory and the save area.
#include <filesystem>
#include <fstream>

#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GamePaths.h"
#include "host/system/SavePath.h"
#include "host/system/UserFolder.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

using namespace lxdata;

class DebugInfoFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. The dot in the folder name matters too: one
        // test below relies on it being taken for the start of an extension.
        m_dir = std::filesystem::temp_directory_path() / ("lx_debug.d_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Lets go of the loaded debug data before its folder is deleted.
        DebugInfo_Free();
        std::filesystem::remove_all(m_dir);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile((m_dir / name).string(), bytes);
    }

    ConsoleCapture consoles;
    std::filesystem::path m_dir;
};

// A code index picks an entry, and the entry picks a record. Code 0 holds 1 and finds B, and code
// 1 holds 0 and finds A. Code 2 holds 5, past the three records, code 3 leads to the empty one,
// and 4 and -1 lie outside the entries. Those four give null.
TEST_F(DebugInfoFile, FindsTheRecordOfACodeIndexWithinItsTables)
{
    DebugFileDesc desc;
    desc.entryIndexes = {1, 0, 5, 2};
    desc.records = {{'A', 0, 0, 0}, {'B', 0, 0, 0}, {}};
    Write("game.vxdebug", BuildDebugFile(desc));
    // The name of the debug file comes from the game file's path with its extension replaced. The
    // game file itself is not written here.
    DebugInfo_LoadBeside((m_dir / "game.win").c_str());
    ASSERT_NE(DebugInfo_FindCode(0), nullptr);
    EXPECT_EQ(*DebugInfo_FindCode(0), 'B');
    EXPECT_EQ(*DebugInfo_FindCode(1), 'A');
    EXPECT_EQ(DebugInfo_FindCode(2), nullptr) << "entry index outside the records";
    EXPECT_EQ(DebugInfo_FindCode(3), nullptr) << "a record at offset 0";
    EXPECT_EQ(DebugInfo_FindCode(4), nullptr);
    EXPECT_EQ(DebugInfo_FindCode(-1), nullptr);
    EXPECT_NE(consoles.debug.Text().find("Process Chunk: DBGI   "), std::string::npos);
}

TEST_F(DebugInfoFile, ADotInADirectoryNameTakesTheExtension)
{
    DebugFileDesc desc;
    desc.entryIndexes = {0};
    desc.records = {{'C', 0, 0, 0}};
    // The path ends in "/data" without an extension, so its last dot is the one in the folder
    // name. Cutting there leaves ".../lx_debug", and the debug file is looked for beside the
    // folder, not in it.
    Write("../lx_debug.vxdebug", BuildDebugFile(desc));
    DebugInfo_LoadBeside((m_dir / "data").c_str());
    ASSERT_NE(DebugInfo_FindCode(0), nullptr);
    EXPECT_EQ(*DebugInfo_FindCode(0), 'C');
    // This file lies outside m_dir, so TearDown would leave it behind.
    std::filesystem::remove(m_dir.parent_path() / "lx_debug.vxdebug");
}

TEST_F(DebugInfoFile, TablesThatDoNotFitAreDropped)
{
    DebugFileDesc desc;
    desc.entryIndexes = {0};
    desc.records = {{'D', 0, 0, 0}};
    std::vector<uint8_t> bytes = BuildDebugFile(desc);
    const uint32_t huge = 0x40000000;
    // The count now asks for far more entries than the file holds, so the whole file must be
    // refused: even code 0, whose data is intact, is not found.
    memcpy(bytes.data() + 16, &huge, 4);  // the DBGI code count
    Write("game.vxdebug", bytes);
    DebugInfo_LoadBeside((m_dir / "game.win").c_str());
    EXPECT_EQ(DebugInfo_FindCode(0), nullptr);
    EXPECT_NE(consoles.error.Text().find("Ignoring the corrupt debug file"), std::string::npos);
}

TEST(ProgramDirectory, IsTheGameFilesFolderOrTheCurrentOne)
{
    char* saved = g_GameFilePath;
    // The global is a plain char pointer, so the paths are writable local arrays. The old pointer
    // has to return before they go out of scope.
    char path[] = "/games/demo/data.win";
    g_GameFilePath = path;
    EXPECT_STREQ(GetProgramDirectory(), "/games/demo/");
    // A name without a slash has no folder to cut off, so the current one is given, again with its
    // closing slash.
    char bare[] = "data.win";
    g_GameFilePath = bare;
    EXPECT_STREQ(GetProgramDirectory(), "./");
    g_GameFilePath = saved;
}

TEST(SavePath, GameNamesMustBeOneFolder)
{
    // Neither kind of slash, no dot folder and no empty name may pass, since the name is appended
    // to the save folder and could otherwise lead out of it.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../up"})
        EXPECT_FALSE(host::SavePath_IsFolderName(bad)) << bad;
    EXPECT_TRUE(host::SavePath_IsFolderName("My Game"));
}

TEST(SavePath, UsesTheXdgDataOrConfigFolder)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", "/tmp/data");
    environment.Set("XDG_CONFIG_HOME", "/tmp/config");
    // The second argument picks the root: false for the data folder, true for the configuration
    // folder.
    EXPECT_EQ(host::SavePath_ForGame("Demo", false), "/tmp/data/Demo/");
    EXPECT_EQ(host::SavePath_ForGame("Demo", true), "/tmp/config/Demo/");
    // A refused game name gives an empty path and not the bare root.
    EXPECT_EQ(host::SavePath_ForGame("..", false), "");
    // The XDG rules accept only absolute paths, so a relative one counts as unset and the default
    // under HOME applies.
    environment.Set("XDG_DATA_HOME", "relative");
    environment.Set("HOME", "/home/player");
    EXPECT_EQ(host::SavePath_ForGame("Demo", false), "/home/player/.local/share/Demo/");
}

TEST(SavePath, ARedirectStandsInForTheEnvironmentUntilEmptied)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", "/tmp/data");
    environment.Set("XDG_CONFIG_HOME", "/tmp/config");
    // Both roots are replaced while the environment stays set, which shows that the redirect comes
    // first.
    host::UserFolder_Redirect("/run/game/data", "/run/game/config");
    EXPECT_EQ(host::SavePath_ForGame("Demo", false), "/run/game/data/Demo/");
    EXPECT_EQ(host::SavePath_ForGame("Demo", true), "/run/game/config/Demo/");
    // Two empty paths end the redirect, and the variables count again.
    host::UserFolder_Redirect({}, {});
    EXPECT_EQ(host::SavePath_ForGame("Demo", false), "/tmp/data/Demo/");
    EXPECT_EQ(host::SavePath_ForGame("Demo", true), "/tmp/config/Demo/");
}

TEST(SavePrePend, FollowsTheRoamingFlagAndIsCached)
{
    ConsoleCapture consoles;
    ResetLoaderState();
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", "/tmp/roam");
    GameHeaderDesc header;
    header.gameName = "Roamer";
    // This flag moves the save area to the configuration folder, so that variable is the one set
    // above.
    header.flags = GAME_FLAG_ROAMING_SAVES;
    LoadedImage image(GameWith(header).Build());
    ASSERT_TRUE(LoadImage(image));
    // An earlier call may have stored a path, which would be returned in place of the one for this
    // game.
    GetSavePrePend_Reset();
    EXPECT_STREQ(GetSavePrePend(), "/tmp/roam/Roamer/");
    EXPECT_NE(consoles.debug.Text().find("SavePrePend = /tmp/roam/Roamer/\n"), std::string::npos);
    // The answer must stay the same after the environment changes, because the first call stored
    // it.
    environment.Set("XDG_CONFIG_HOME", "/tmp/elsewhere");
    EXPECT_STREQ(GetSavePrePend(), "/tmp/roam/Roamer/");
    // Drops this game's path so that later callers work out their own.
    GetSavePrePend_Reset();
    ResetLoaderState();
}

}  // namespace
