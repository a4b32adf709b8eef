// Fonts from font files: the file is read whole, opened with FreeType, and
// every character of the face's Unicode map below U+10000 gets a glyph
// record with its metrics and kerning at once; images are rendered into
// the glyph cache on first use.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Value/RValue.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "host/fs/Tree.h"
#include "host/system/UserFolder.h"

namespace {

bool g_AddAntialias = true;

int32_t Round26(FT_Pos value)
{
    return int32_t((value + 63) >> 6);
}

std::vector<std::string> SystemFontFolders()
{
    std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const std::string userData = host::UserFolder_Data();
    if (!userData.empty())
        folders.push_back(userData + "/fonts");
    return folders;
}

// The first path, in name order, of a file with this name under the folder.
std::string FindInFolder(const std::string& folder, const std::string& fileName)
{
    std::vector<std::string> paths;
    host::Tree_ListFiles(folder.c_str(), &paths);
    std::string found;
    for (const std::string& path : paths) {
        if (path.compare(path.rfind('/') + 1, std::string::npos, fileName) != 0)
            continue;
        if (found.empty() || path < found)
            found = path;
    }
    return found;
}

// The system and user font folders stand for the system font folder: the
// name as given, then with ".ttf". A name that could leave them is refused.
uint8_t* ReadSystemFont(const char* name, int32_t* size)
{
    if (strchr(name, '/') || strchr(name, '\\') || strstr(name, ".."))
        return nullptr;
    for (const std::string& fileName : {std::string(name), std::string(name) + ".ttf"}) {
        for (const std::string& folder : SystemFontFolders()) {
            const std::string path = FindInFolder(folder, fileName);
            if (!path.empty())
                return LoadSave_ReadWholeFile(path.c_str(), size);
        }
    }
    return nullptr;
}

uint8_t* ReadFontFile(const char* name, int32_t* size)
{
    if (!name || !*name)
        return nullptr;
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_FileExistsInBundle(name))
        return LoadSave_ReadBundleFile(name, size);
    return ReadSystemFont(name, size);
}

void LogFreeTypeError(FT_Error error, const char* what, const char* name)
{
    g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: %s%s\n", unsigned(error), int(error), what,
                            name ? name : "");
}

// The characters of the face's map in map order: all of them, with their glyph indexes.
struct MapEntry {
    FT_ULong character;
    FT_UInt index;
};

std::vector<MapEntry> WalkMap(FT_Face face)
{
    std::vector<MapEntry> map;
    FT_UInt index = 0;
    FT_ULong character = FT_Get_First_Char(face, &index);
    while (index != 0) {
        map.push_back({character, index});
        character = FT_Get_Next_Char(face, character, &index);
    }
    return map;
}

FontGlyph* FontFreeType_NewGlyph(int32_t pairCount)
{
    return static_cast<FontGlyph*>(LX_ALLOC(sizeof(FontGlyph) + 4 * uint64_t(pairCount), true));
}

constexpr int64_t kFontCellsPerPage = 4;

// Pages past a quarter of the caches' budget, each counted on the device and
// beside it, would leave no room to turn over; a device whose textures are
// smaller than the smallest page makes none.
int64_t FontFreeType_LargestPageSide()
{
    int64_t side = std::max(g_MaxTextureSize, FONT_PAGE_MIN_SIDE);
    while (side > FONT_PAGE_MIN_SIDE && 2 * side * side > g_FontCacheBudget / 4)
        side /= 2;
    return side;
}

// font_texture_page_size, halved while the page would hold more than four
// cells per character of the face, then doubled while it holds fewer than
// a few cells of the face's largest glyph. Where even the largest page holds
// fewer, glyphs get textures of their own, each of its size, and the page
// stays small: a page of a few glyphs would cost more than they do.
int32_t FontFreeType_PageSide(const FT_Size_Metrics& metrics, int32_t allCharacters)
{
    const int64_t largest = FontFreeType_LargestPageSide();
    if (Round26(metrics.height) + 4 > largest)
        return FONT_PAGE_MIN_SIDE;
    int64_t side = std::clamp<int64_t>(g_GameState.fontTexturePageSize, FONT_PAGE_MIN_SIDE, largest);
    const int64_t cellArea = int64_t(Round26(metrics.max_advance) + 4) * int64_t(Round26(metrics.height) + 4);
    while (cellArea > 0 && side > 1 && side * side / cellArea > 4 * int64_t(allCharacters))
        side /= 2;
    const int64_t cellWidth = Round26(metrics.max_advance) + 2;
    const int64_t cellHeight = Round26(metrics.height * 9 / 8) + 2;
    const auto cells = [&](int64_t s) { return ((s - 4) / cellWidth) * ((s - 4) / cellHeight); };
    while (side * 2 <= largest && cells(side) < kFontCellsPerPage)
        side *= 2;
    return int32_t(cells(side) < kFontCellsPerPage ? FONT_PAGE_MIN_SIDE : side);
}

}  // namespace

void Font_SetAddAntialias(bool enabled)
{
    g_AddAntialias = enabled;
}

bool Font_GetAddAntialias()
{
    return g_AddAntialias;
}

bool Font_SizeUsable(float size)
{
    return std::isfinite(size) && std::fabs(size) <= FONT_MAX_SIZE;
}

CFontLX::CFontLX(const char* fileName, float pointSize, bool isBold, bool isItalic, int32_t firstChar, int32_t lastChar)
{
    faceName = String_Duplicate(fileName);
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = uint32_t(std::max(firstChar, 0)) & 0xFFFF;
    last = std::min(lastChar, 255);
    antialias = g_AddAntialias ? 3 : 0;
    ownsGlyphs = true;
    if (!Font_SizeUsable(pointSize)) {
        g_pDebugConsole->Output("FreeType :: font size %g is not usable\n", double(pointSize));
        valid = false;
        return;
    }
    fileData = ReadFontFile(fileName, &fileSize);
    if (!fileData) {
        g_pDebugConsole->Output("FreeType :: unable to find font file %s\n", fileName ? fileName : "");
        valid = false;
        return;
    }
    valid = LoadFreeTypeFace();
}

bool CFontLX::LoadFreeTypeFace()
{
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(Font_FreeTypeLibrary(), fileData, fileSize, 0, &face);
    if (error) {
        LogFreeTypeError(error, "Unable to open font file ", faceName);
        return false;
    }
    cache.face = face;
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 96, 96);
    if (error) {
        LogFreeTypeError(error, "Unable to set font pixel size", nullptr);
        return false;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error) {
        LogFreeTypeError(error, "Unable to select unicode font character map", nullptr);
        return false;
    }
    const std::vector<MapEntry> map = WalkMap(face);
    std::vector<MapEntry> kerned;
    for (const MapEntry& mapped : map) {
        if (mapped.character >= first && mapped.character <= FT_ULong(std::max(last, 0)))
            kerned.push_back(mapped);
    }
    const int32_t allCharacters = 1 + int32_t(map.size());
    glyphCount = 1 +
        int32_t(std::count_if(map.begin(), map.end(), [](const MapEntry& e) { return e.character < 0x10000; }));
    glyphs = static_cast<FontGlyph**>(LX_ALLOC(sizeof(FontGlyph*) * uint64_t(glyphCount), true));

    // Entry 0: a space that draws nothing, whatever the face maps to U+0020.
    glyphs[0] = FontFreeType_NewGlyph(0);
    glyphs[0]->character = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        glyphs[0]->advance = int16_t(Round26(face->glyph->metrics.horiAdvance));

    const FT_Size_Metrics& metrics = face->size->metrics;
    int32_t next = 1;
    std::vector<FontKerningPair> pairs;
    for (const MapEntry& mapped : map) {
        if (mapped.character >= 0x10000)
            continue;
        FT_Load_Glyph(face, mapped.index, FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics glyphMetrics = face->glyph->metrics;
        pairs.clear();
        const bool inRange = mapped.character >= first && int64_t(mapped.character) <= last;
        if (FT_HAS_KERNING(face) && inRange) {
            for (const MapEntry& before : kerned) {
                FT_Vector kerning;
                if (FT_Get_Kerning(face, before.index, mapped.index, FT_KERNING_DEFAULT, &kerning) == 0 &&
                    kerning.x != 0)
                    pairs.push_back({int16_t(before.character), int16_t(Round26(kerning.x))});
            }
        }
        FontGlyph* glyph = FontFreeType_NewGlyph(int32_t(pairs.size()));
        glyph->character = uint16_t(mapped.character);
        glyph->x = -1;
        glyph->y = -1;
        glyph->width = int16_t(Round26(glyphMetrics.width));
        glyph->height = int16_t(Round26(metrics.ascender + glyphMetrics.height - glyphMetrics.horiBearingY));
        glyph->advance = int16_t(Round26(glyphMetrics.horiAdvance));
        glyph->offset = int16_t(Round26(glyphMetrics.horiBearingX));
        glyph->pairCount = int16_t(pairs.size());
        if (!pairs.empty())
            memcpy(FontGlyph_Pairs(glyph), pairs.data(), pairs.size() * sizeof(FontKerningPair));
        glyphs[next++] = glyph;
    }
    std::stable_sort(glyphs, glyphs + glyphCount,
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
    lineHeight = Round26(metrics.height);

    const int32_t side = FontFreeType_PageSide(metrics, allCharacters);
    if (!cache.Setup(side, side, face, glyphs, glyphCount))
        return false;
    page = cache.page;
    texelPad = 0.0f;
    return true;
}
