/*
 * Settles which game file to run, checks it and reads it whole into g_GameData. RunnerLoadGame is
 * the entry point, and the link filler has to be set before it runs. On the way it loads the
 * options and debug files that lie beside the game. Failing to find, check or read the game file
 * shows a message box and ends the process, so a caller that gets control back has the file in
 * memory.
 */
#include "Files/Runner/Runner_Form.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Dialog/Dialog_GameFile.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Option/Options_Ini.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_FormCheck.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/RunnerExit.h"
#include "Window/MessageBox.h"

uint8_t* g_GameData = nullptr;
uint32_t g_GameDataSize = 0;
// Tells where the last load looked: true for the game's own files, false for the save area.
bool g_GameFileInBundle = false;

namespace {

GameLinkFiller g_LinkFiller = nullptr;

// Does not return, which is why the cases in CheckGameFile that call it need no break.
[[noreturn]] void FailToFindGame(const char* path)
{
    char message[1024];
    snprintf(message, sizeof(message), "Unable to find game!!: %s", path ? path : "");
    Win32_MessageBox(message);
    Runner_Exit(1);
}

[[noreturn]] void FailToLoadGame(const char* message)
{
    Win32_MessageBox(message);
    Runner_Exit(1);
}

// Ends the process when the file cannot be a game the runner loads, each
// fault under its own heading; the file is not read whole for this.
void CheckGameFile(const char* path)
{
    // Runs before the whole file is read, so a file that is too large or cut short is turned away
    // without allocating memory for it.
    const FormCheck check = Form_CheckFile(path);
    const auto fileSize = static_cast<unsigned long long>(check.fileSize);
    char message[2400];
    switch (check.result) {
    case FORM_CHECK_OK:
        return;
    case FORM_CHECK_UNREADABLE:
        g_pOutputConsole->Output("FAILED to load File %s\n", path);
        FailToFindGame(g_GameFilePath);
    case FORM_CHECK_NOT_FORM:
        g_pErrorConsole->Output("%s is not a game data file: it does not start with FORM\n", path);
        FailToFindGame(g_GameFilePath);
    case FORM_CHECK_TOO_LARGE:
        // This case and the two after it only build the text; they share the call behind the
        // switch.
        snprintf(message, sizeof(message), "Game file too large: %s holds %llu bytes, the runner reads at most %llu",
                 path, fileSize, static_cast<unsigned long long>(LOADSAVE_MAX_WHOLE_FILE));
        break;
    case FORM_CHECK_WRONG_SIZE:
        snprintf(message, sizeof(message),
                 "Game file of unexpected size: %s holds %llu bytes, its header gives %llu (cut short or padded)", path,
                 fileSize, static_cast<unsigned long long>(check.formSize));
        break;
    case FORM_CHECK_NO_HEADER:
        snprintf(message, sizeof(message), "Game file without a game header: %s has no GEN8 chunk", path);
        break;
    }
    FailToLoadGame(message);
}

// No game file given: the user picks one, except under "-headless".
void AskForGameFile()
{
    // A headless run gets null without opening a dialog, and so ends in the same failure as a
    // cancelled one.
    char* chosen = g_CommandLine.headless ? nullptr : File_OpenGameDialog();
    if (!chosen)
        FailToFindGame("");
    MemoryManager_Free(g_GameFilePath);
    g_GameFilePath = chosen;
}

void FillGameLink()
{
    // Fills the record once: a later load keeps the one that exists. Without a filler g_pGameLink
    // stays null, and code that tests it, such as the check of code indexes, skips its work.
    if (!g_LinkFiller || g_pGameLink)
        return;
    g_pGameLink = new GameLinkRecord{};
    g_LinkFiller(g_pGameLink);
}

}  // namespace

void Runner_SetGameLinkFiller(GameLinkFiller filler)
{
    g_LinkFiller = filler;
}

void RunnerLoadGame()
{
    g_pDebugConsole->Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath : "");
    FillGameLink();
    // The path must be settled before the working directory is set up and the file is looked for,
    // since both rely on it.
    if (!g_GameFilePath || !*g_GameFilePath)
        AskForGameFile();
    // The game's folder, also for a file the user picked.
    Variable_InitWorkingDirectory();
    // The game's own files first, else the save area.
    char path[2048];
    g_GameFileInBundle = LoadSave_FileExistsInBundle(g_GameFilePath);
    if (g_GameFileInBundle) {
        LoadSave_ResolveReadPath(path, sizeof(path), g_GameFilePath);
    } else {
        LoadSave_ResolveWritePath(path, sizeof(path), g_GameFilePath);
        g_pDebugConsole->Output("not in bundle\n");
    }
    g_pDebugConsole->Output("RunnerLoadGame() - %s\n", path);
    if (*path) {
        Options_LoadIniBeside(path);
        DebugInfo_LoadBeside(path);
    }
    g_pDebugConsole->Output("Reading File %s\n", path);
    // The old image goes before the new one is read, so the two are not held in memory together.
    // Pointer and size are cleared at once and do not describe freed memory if the load fails.
    MemoryManager_Free(g_GameData);
    g_GameData = nullptr;
    g_GameDataSize = 0;
    CheckGameFile(path);
    int32_t size = 0;
    g_GameData = LoadSave_ReadWholeFile(path, &size);
    // The earlier check does not rule this out: the read can still fail, for instance when memory
    // runs out.
    if (!g_GameData) {
        g_pOutputConsole->Output("FAILED to load File %s\n", path);
        FailToFindGame(g_GameFilePath);
    }
    g_GameDataSize = uint32_t(size);
    g_pDebugConsole->Output("Loaded File %s(%d)\n", path, int(g_GameDataSize));
    g_pDebugConsole->Output("IFF wad found\n");
}

void RunnerLoadGame_Free()
{
    MemoryManager_Free(g_GameData);
    // Cleared so that a later load or a second call does not free the same block again.
    g_GameData = nullptr;
    g_GameDataSize = 0;
}
