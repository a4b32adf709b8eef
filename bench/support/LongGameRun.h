// Runs the end-to-end tests' long game (tests/e2e_game/LongGame.h) through
// WinMain, in a process of its own, for as long as its schedule says: the
// offscreen window, the silent sound output, a temporary folder for its
// files. Benchmarks that include it link the game-data writer and name the
// executable in LX_LONG_GAME_PATH.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/e2e_game/LongGameData.h"
#include "tools/gamedata/GameDataFile.h"

extern char** environ;

// What the game printed; empty when it could not be run or did not end well.
inline std::string Bench_RunLongGame(const std::vector<uint8_t>& data, const std::vector<std::string>& schedule)
{
    char folder[] = "/tmp/lxlonggameXXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string base = folder;
    std::string output;
    if (lxdata::WriteFile(base + "/game.win", data)) {
        std::vector<std::string> environment = {"HOME=" + base,
                                                "XDG_DATA_HOME=" + base + "/data",
                                                "XDG_CONFIG_HOME=" + base + "/config",
                                                "TMPDIR=" + base,
                                                "PATH=/usr/bin:/bin",
                                                "SDL_AUDIODRIVER=lx-no-such-driver"};
        environment.insert(environment.end(), schedule.begin(), schedule.end());
        std::vector<char*> environmentPointers;
        for (std::string& entry : environment)
            environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);
        std::string arguments[] = {LX_LONG_GAME_PATH, "-game", "game.win"};
        char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
        const std::string capture = base + "/output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder);
        pid_t pid = 0;
        int status = 0;
        const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environmentPointers.data()) == 0 &&
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream in(capture, std::ios::binary);
        if (ran)
            output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return output;
}
