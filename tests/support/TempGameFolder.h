// A game in a temporary folder, for the tests of what a game reads and
// writes: its file at <root>/program/data.win, run from that folder, with
// the user's data folder (where the save areas are) and config folder under
// the root. The folders are redirected in the process, not through the
// environment, which a graphics driver's threads read at any time.
// Everything is put back, and the folder removed, when it goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "host/system/UserFolder.h"

class TempGameFolder {
public:
    // A named game has its save area made at <root>/data/<name>; without a
    // name, the game the test loads names itself.
    explicit TempGameFolder(const char* gameName = nullptr)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_game_XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        program = root / "program";
        for (const char* folder : {"program", "home", "config"})
            std::filesystem::create_directories(root / folder);
        host::UserFolder_Redirect((root / "data").string(), (root / "config").string());
        m_current = std::filesystem::current_path();
        std::filesystem::current_path(program);
        m_gamePath = (program / "data.win").string();
        m_savedGamePath = g_GameFilePath;
        g_GameFilePath = m_gamePath.data();
        if (gameName)
            NameGame(gameName);
        GetSavePrePend_Reset();
    }

    ~TempGameFolder()
    {
        ForgetGameName();
        g_GameFilePath = m_savedGamePath;
        std::filesystem::current_path(m_current);
        host::UserFolder_Redirect({}, {});
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(root, ignored);
    }

    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;

    // Names the game, whose save area is made at <root>/data/<name>, for a
    // folder made before the game was loaded.
    void NameGame(const char* gameName)
    {
        m_savedGameName = g_GameHeader.gameName;
        m_gameName = gameName;
        g_GameHeader.gameName = m_gameName.data();
        save = root / "data" / m_gameName;
        std::filesystem::create_directories(save);
        GetSavePrePend_Reset();
    }

    // Gives the header back the name it had, before the loader frees it.
    void ForgetGameName()
    {
        GetSavePrePend_Reset();
        if (m_gameName.empty())
            return;
        g_GameHeader.gameName = m_savedGameName;
        m_gameName.clear();
    }

    std::filesystem::path root;
    std::filesystem::path program;
    std::filesystem::path save;

private:
    std::filesystem::path m_current;
    std::string m_gamePath;
    std::string m_gameName;
    char* m_savedGamePath = nullptr;
    char* m_savedGameName = nullptr;
};
