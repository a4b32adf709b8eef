/*
 * Builds whole game files in memory: each function fills descriptions, has them turned into chunk
 * bodies and lets GameDataFile join them. Code entries and the variable and function records are
 * tied together by label names such as "main:var0", so a renamed label must change on both sides.
 * FuzzSeeds runs the sample builders and adds a shortened copy of the scripted game.
 */
#include "tools/gamedata/Samples.h"

#include <cstring>

#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace lxdata {

namespace {

// Two variable reads, each an instruction and its variable word, around a
// call whose argument word (the second) becomes the function id.
CodeEntryDesc MainCode()
{
    // The numbers beside the labels are word indexes: 0 and 4 are the variable instructions, while
    // 3 is the call's argument word, not its opcode at 2.
    return {"lxl_Script_main",
            {0xC0000000u, 0x00000000u, 0xD9000000u, 0x00000000u, 0xC0000000u, 0x00000000u},
            {{0, "main:var0"}, {3, "main:call0"}, {4, "main:var1"}}};
}

}  // namespace

std::vector<uint8_t> MinimalGame()
{
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader({})).Add("OPTN", BuildOptions({})).AddStringTable();
    return file.Build();
}

std::vector<uint8_t> ScriptedGame()
{
    GameHeaderDesc header;
    header.gameName = "Scripted";
    header.displayName = "Scripted Game";
    header.flags = 0x400;
    OptionsDesc options;
    options.constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}, {"@@SleepMargin", "4"}};
    VariablesDesc variables;
    variables.globalCount = 1;
    variables.instanceCount = 1;
    variables.maxLocals = 1;
    // One variable with two references, matching the two reads in MainCode.
    variables.variables = {{"score", -1, 0, {"main:var0", "main:var1"}, {}}};
    FunctionsDesc functions;
    functions.functions = {{"lxl_Script_main", {"main:call0"}, {}, {}}};
    functions.codeLocals = {{"lxl_Script_main", {"i"}}};
    // Each language lists its texts in step with the keys, so a second key needs a second text in
    // both.
    LanguagesDesc languages{{"hello"}, {{"English", "GB", {"Hello"}}, {"Deutsch", "DE", {"Hallo"}}}};
    // Each tagged asset is one word with a number in the top byte: (1 << 24) | 3 is 0x01000003,
    // and (0 << 24) | 1 is plain 1.
    TagsDesc tags{1, {"enemy", "boss"}, {{(1 << 24) | 3, {"enemy"}}, {(0 << 24) | 1, {"enemy", "boss"}}}};

    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions(options));
    file.Add("LANG", BuildLanguages(languages));
    file.Add("SCPT", BuildScripts({{"lxl_Script_main", 1, false}}));
    // Index 0 is the only entry of the CODE chunk below.
    file.Add("GLOB", BuildCodeIndexList({0})).Add("LXEN", BuildCodeIndexList({}));
    file.Add("FEAT", BuildFeatures({"Feature A"}));
    file.Add("TAGS", BuildTags(tags));
    file.Add("TPAG", BuildTexturePages({{"page0", 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}}));
    file.Add("CODE", BuildCode({MainCode()}, true));
    file.Add("VARI", BuildVariables(variables)).Add("FUNC", BuildFunctions(functions));
    // The font's strings still reach this table although FONT is added later, because Build
    // collects from all chunks before it fills the table.
    file.AddStringTable();
    file.Add("TXTR", BuildTextures({{0, 0, RawImage(2, 2, 0xFFFFFFFFu)}}));
    FontDesc font;
    font.name = "fnt_main";
    font.face = "Main";
    // Must equal the name given to the TPAG entry above. The glyphs split its 2 x 2 image into two
    // columns, 'a' at x 0 and 'b' at x 1.
    font.entry = "page0";
    font.glyphs = {FontGlyphDesc{'a', 0, 0, 1, 2, 1, 0, {}}, FontGlyphDesc{'b', 1, 0, 1, 2, 1, 0, {{'a', -1}}}};
    file.Add("FONT", BuildFonts({17, {font, std::nullopt}}));
    return file.Build();
}

std::vector<uint8_t> OldBytecodeGame()
{
    GameHeaderDesc header;
    header.formatVersion = 14;
    OptionsDesc options;
    // Nothing here derives the layout from the header's version: the three newLayout flags and the
    // false passed to BuildCode have to be kept in step by hand.
    options.newLayout = false;
    VariablesDesc variables;
    variables.newLayout = false;
    variables.variables = {{"score", -1, 0, {"old:var0"}, {}}};
    FunctionsDesc functions;
    functions.newLayout = false;
    // In this format the call's label sits on the instruction word itself, index 5, not on the
    // argument word after it as in MainCode.
    functions.functions = {{"lxl_Script_main", {"old:call0"}, {}, {}}};
    // An old comparison (0x13), a push with an 8-byte argument (0x40 | type 0), a call.
    CodeEntryDesc code{"lxl_Script_main",
                       {0x13000000u, 0x40000000u, 0x11111111u, 0x22222222u, 0x00000000u, 0x1A000000u, 0x00000000u},
                       {{1, "old:var0"}, {5, "old:call0"}}};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions(options));
    file.Add("SCPT", BuildScripts({{"lxl_Script_main", 0, false}}));
    file.Add("CODE", BuildCode({code}, false));
    // No table is placed, so Build appends one after FUNC.
    file.Add("VARI", BuildVariables(variables)).Add("FUNC", BuildFunctions(functions));
    return file.Build();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzSeeds()
{
    // The scripted game cut after its header chunks, the length word kept right.
    std::vector<uint8_t> cut = ScriptedGame();
    // Halving by bytes can end inside a chunk, whose size then runs past the end while the outer
    // length still agrees: a cut of 1000 bytes stores 992.
    cut.resize(cut.size() / 2);
    const uint32_t length = uint32_t(cut.size() - 8);
    memcpy(cut.data() + 4, &length, 4);
    return {{"minimal.win", MinimalGame()},
            {"scripted.win", ScriptedGame()},
            {"old_bytecode.win", OldBytecodeGame()},
            {"cut.win", cut},
            {"world.win", WorldGame()},
            {"backgrounds.win", BackgroundsGame()},
            {"paths.win", PathsGame()},
            {"anim_curves.win", AnimCurvesGame()},
            {"sequences.win", SequencesGame()}};
}

}  // namespace lxdata
