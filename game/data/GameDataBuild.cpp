// The file's chunks in the order the loader needs them: the header first,
// scripts before anything that names them, texture page entries before the
// textures that rewrite their page numbers.
#include "game/data/GameDataBuild.h"

#include "game/data/CodeTable.h"
#include "game/data/GameDataParts.h"
#include "game/data/Layout.h"
#include "tools/gamedata/GameDataFile.h"

namespace zandrel {

namespace {

lxdata::GameHeaderDesc Header()
{
    lxdata::GameHeaderDesc header;
    header.formatVersion = 17;
    header.configName = "Default";
    header.lastInstanceId = kLastInstanceId;
    header.gameName = "ZandrelDataGenerator";
    // Format major version 2: layers, and every builtin the game calls is registered.
    header.majorVersion = 2;
    header.windowWidth = kRoomWidth;
    header.windowHeight = kRoomHeight;
    header.flags = 0x20;  // the arrow cursor from the start
    header.displayName = "Zandrel Data Generator";
    header.roomOrder = {0};
    header.gameSpeed = 60.0f;
    return header;
}

lxdata::OptionsDesc Options()
{
    lxdata::OptionsDesc options;
    options.constants = {{"VersionMajor", "1"}, {"VersionMinor", "1"}};
    return options;
}

// The code is compiled into the runner: each entry only names its row.
std::vector<lxdata::CodeEntryDesc> CodeEntries()
{
    std::vector<lxdata::CodeEntryDesc> entries;
    for (std::string_view name : kCodeNames)
        entries.push_back({std::string(name), {}, {}});
    return entries;
}

// Each script's record names its body; its file's top level runs at start
// and defines the script's method variable.
std::vector<lxdata::ScriptDesc> Scripts()
{
    std::vector<lxdata::ScriptDesc> scripts;
    for (std::string_view name : kScriptNames) {
        const std::string body = "lxl_Script_" + std::string(name);
        scripts.push_back({body, CodeIndex(body), false});
    }
    return scripts;
}

std::vector<int32_t> GlobalScripts()
{
    std::vector<int32_t> indexes;
    for (std::string_view name : kScriptNames)
        indexes.push_back(CodeIndex("lxl_GlobalScript_" + std::string(name)));
    return indexes;
}

}  // namespace

std::vector<uint8_t> GameData_Build(const std::string& fontPath)
{
    Graphics graphics = Zandrel_Graphics(fontPath);
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(Header()));
    file.Add("OPTN", lxdata::BuildOptions(Options()));
    file.Add("SPRT", lxdata::BuildSprites(graphics.sprites));
    file.Add("SCPT", lxdata::BuildScripts(Scripts()));
    file.Add("GLOB", lxdata::BuildCodeIndexList(GlobalScripts()));
    file.Add("FONT", lxdata::BuildFonts(graphics.fonts));
    file.Add("OBJT", lxdata::BuildObjects(Zandrel_Objects()));
    file.Add("ROOM", lxdata::BuildRooms({Zandrel_Room()}));
    file.Add("TPAG", lxdata::BuildTexturePages(graphics.entries));
    file.Add("CODE", lxdata::BuildCode(CodeEntries(), true));
    file.AddStringTable();
    file.Add("TXTR", lxdata::BuildTextures(graphics.textures));
    return file.Build();
}

}  // namespace zandrel
