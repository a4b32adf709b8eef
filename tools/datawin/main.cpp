// datawin: writes the Data Generator's game data file, data.win.
//   datawin FONT OUTPUT    FONT: the TrueType face of the labels and font 0
// The file appears whole or not at all: it is written beside OUTPUT first.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "game/data/GameDataBuild.h"
#include "tools/gamedata/GameDataFile.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: datawin FONT OUTPUT\n");
        return 2;
    }
    const std::string output = argv[2];
    const std::string partial = output + ".partial";
    try {
        if (!lxdata::WriteFile(partial, zandrel::GameData_Build(argv[1]))) {
            fprintf(stderr, "datawin: cannot write %s\n", partial.c_str());
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return 1;
        }
        std::filesystem::rename(partial, output);
    } catch (const std::exception& error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        fprintf(stderr, "datawin: %s\n", error.what());
        return 1;
    }
    return 0;
}
