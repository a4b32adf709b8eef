// sampledata: writes sample game data files for the runner.
//   sampledata minimal FILE     a minimal valid game (GEN8, OPTN, STRG)
//   sampledata scripted FILE    every chunk the loader reads itself
//   sampledata seeds DIRECTORY  the loader fuzz harness's seed corpus
//   sampledata vector-seeds DIRECTORY  the vector payload harness's seeds
//   sampledata skeleton-atlas-seeds DIRECTORY  the atlas harness's seeds
//   sampledata skeleton-json-seeds DIRECTORY   the skeleton JSON harness's seeds
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"
#include "tools/gamedata/SkeletonText.h"

namespace {

int Usage()
{
    fprintf(stderr,
            "usage: sampledata minimal FILE | scripted FILE | seeds DIRECTORY | vector-seeds DIRECTORY | "
            "skeleton-atlas-seeds DIRECTORY | skeleton-json-seeds DIRECTORY\n");
    return 2;
}

int Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (lxdata::WriteFile(path, bytes))
        return 0;
    fprintf(stderr, "sampledata: cannot write %s\n", path.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "minimal")
        return Write(argv[2], lxdata::MinimalGame());
    if (command == "scripted")
        return Write(argv[2], lxdata::ScriptedGame());
    using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    const std::pair<const char*, Seeds (*)()> corpora[] = {
        {"seeds", lxdata::FuzzSeeds},
        {"vector-seeds", lxdata::VectorFuzzSeeds},
        {"skeleton-atlas-seeds", lxdata::SkeletonAtlasFuzzSeeds},
        {"skeleton-json-seeds", lxdata::SkeletonJsonFuzzSeeds},
    };
    Seeds seeds;
    for (const auto& [name, make] : corpora) {
        if (command == name)
            seeds = make();
    }
    if (seeds.empty())
        return Usage();
    for (const auto& [name, bytes] : seeds) {
        if (const int failed = Write(std::string(argv[2]) + "/" + name, bytes))
            return failed;
    }
    return 0;
}
