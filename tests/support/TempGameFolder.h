// A game in a temporary folder, for the tests of what a game reads and
// writes: its file at <root>/program/data.win, run from that folder, with
// HOME, the data folder (where the save areas are) and the config folder
// under the root. Everything is put back, and the folder removed, when it
// goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"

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
        m_home = Replace("HOME", root / "home");
        m_data = Replace("XDG_DATA_HOME", root / "data");
        m_config = Replace("XDG_CONFIG_HOME", root / "config");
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
        Restore("HOME", m_home);
        Restore("XDG_DATA_HOME", m_data);
        Restore("XDG_CONFIG_HOME", m_config);
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(root, ignored);
    }

    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;

    // Names the game, whose save area is made at <root>/data/<name>, for a
    // folder made before the game was loaded: a folder that changes the
    // environment while a graphics device lives would race the driver's
    // thread reading it.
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
    static std::optional<std::string> Replace(const char* name, const std::filesystem::path& value)
    {
        const char* old = getenv(name);
        std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(name, value.c_str(), 1);
        return saved;
    }

    static void Restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    std::optional<std::string> m_home;
    std::optional<std::string> m_data;
    std::optional<std::string> m_config;
    std::filesystem::path m_current;
    std::string m_gamePath;
    std::string m_gameName;
    char* m_savedGamePath = nullptr;
    char* m_savedGameName = nullptr;
};
