// Start-up finds the game file through the resolvers: the program's own
// files first, else the save area.
#include "Files/Option/Options_Ini.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/Options.h"
#include "Platform/MemoryManager.h"
#include "tests/support/FilesTestSupport.h"
#include "tests/support/InteractionTestSupport.h"

namespace {

using namespace filestest;

class RunnerLoadGameTest : public FileTest {
protected:
    void TearDown() override
    {
        RunnerLoadGame_Free();
        Options_FreeIni();
        DebugInfo_Free();
        MemoryManager_Free(g_GameState.workingDirectory);
        g_GameState.workingDirectory = nullptr;
        FileTest::TearDown();
    }

    void LoadByName(const char* name)
    {
        m_name = name;
        char* saved = g_GameFilePath;
        g_GameFilePath = m_name.data();
        RunnerLoadGame();
        g_GameFilePath = saved;
    }

    std::string m_name;
};

// The container and a game header chunk of four bytes.
const std::string kGame = std::string("FORM\x0C\0\0\0GEN8\x04\0\0\0\0\0\0\0", 20);

TEST_F(RunnerLoadGameTest, AGameNamedInTheCurrentFolderIsReadFromTheProgramFolder)
{
    WriteFile(ProgramPath("game.win"), kGame);
    LoadByName("game.win");
    ASSERT_EQ(g_GameDataSize, kGame.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_GameData), g_GameDataSize), kGame);
    EXPECT_TRUE(g_GameFileInBundle);
    EXPECT_NE(debug.Text().find("RunnerLoadGame() - " + ProgramPath("game.win") + "\n"), std::string::npos);
    EXPECT_NE(debug.Text().find("Checking if INIFile exists at " + ProgramPath("options.ini")), std::string::npos);
    EXPECT_EQ(debug.Text().find("not in bundle"), std::string::npos);
}

TEST_F(RunnerLoadGameTest, AGameOnlyInTheSaveAreaIsReadFromThere)
{
    WriteFile(SavePath("game.win"), kGame);
    LoadByName("game.win");
    ASSERT_EQ(g_GameDataSize, kGame.size());
    EXPECT_FALSE(g_GameFileInBundle);
    EXPECT_NE(debug.Text().find("not in bundle\nRunnerLoadGame() - " + SavePath("game.win") + "\n"), std::string::npos);
    EXPECT_NE(debug.Text().find("Loaded File " + SavePath("game.win") + "(20)\n"), std::string::npos);
}

// The working directory is the folder of the game file as it was named, made
// once: a later load keeps the first.
TEST_F(RunnerLoadGameTest, TheWorkingDirectoryIsTheGameFilesFolder)
{
    WriteFile(ProgramPath("game.win"), kGame);
    const std::string named = ProgramPath("game.win");
    LoadByName(named.c_str());
    const std::string folder = named.substr(0, named.rfind('/') + 1);
    ASSERT_NE(g_GameState.workingDirectory, nullptr);
    EXPECT_EQ(std::string(g_GameState.workingDirectory), folder);
    EXPECT_NE(debug.Text().find("####!!!!$$$$$$ pwd - " + folder + "\n"), std::string::npos);

    RunnerLoadGame_Free();
    LoadByName("game.win");
    EXPECT_EQ(std::string(g_GameState.workingDirectory), folder);
}

// A game file the user picks in the open dialog, when none was named, gives
// the working directory as a named one does.
TEST_F(RunnerLoadGameTest, AGameFileChosenInTheDialogGivesTheWorkingDirectoryToo)
{
    const std::string picked = ProgramPath("game.win");
    WriteFile(picked, kGame);
    ScriptedAnswers answers(picked + "\n");
    char* saved = g_GameFilePath;
    g_GameFilePath = nullptr;
    RunnerLoadGame();
    EXPECT_STREQ(g_GameFilePath, picked.c_str());
    MemoryManager_Free(g_GameFilePath);
    g_GameFilePath = saved;
    ASSERT_EQ(g_GameDataSize, kGame.size());
    ASSERT_NE(g_GameState.workingDirectory, nullptr);
    EXPECT_EQ(std::string(g_GameState.workingDirectory), picked.substr(0, picked.rfind('/') + 1));
}

}  // namespace
