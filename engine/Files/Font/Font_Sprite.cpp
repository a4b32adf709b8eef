// Sprite fonts: one glyph per frame of a sprite of the game data, for the
// characters of a UTF-8 map, with a space added when the map has none.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint16_t kSpace = 0x20;
constexpr uint32_t kLastGlyphCharacter = 0xFFFF;

// A character of the map and the frame that draws it.
struct SpriteGlyphSource {
    uint16_t character;
    int32_t frame;
};

constexpr int64_t kLastCharacter = 0x10FFFF;

// Consecutive characters from first, one per frame of the sprite; false, with
// a console line, when the last would lie past U+10FFFF. A first character of
// 0 or below gives an empty map, as a character 0 ends any map.
bool ConsecutiveMap(const char* caller, int32_t spriteIndex, int32_t first, std::string* map)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    const int32_t frames = sprite ? sprite->num_subimages : 0;
    if (frames <= 0 || first <= 0)
        return true;
    if (int64_t(first) + frames - 1 > kLastCharacter) {
        g_pDebugConsole->Output("%s: %d frames from character %d reach past U+10FFFF\n", caller, frames, first);
        return false;
    }
    for (int32_t i = 0; i < frames; ++i) {
        char bytes[8] = {};
        char* cursor = bytes;
        UTF8_PutChar(&cursor, uint32_t(first + i));
        map->append(bytes, size_t(cursor - bytes));
    }
    return true;
}

FontGlyph* FontSprite_NewGlyph(uint16_t character, int16_t frame, int16_t height, int16_t advance, int16_t offset)
{
    auto* glyph = static_cast<FontGlyph*>(LX_ALLOC(sizeof(FontGlyph), true));
    *glyph = {character, 0, 0, frame, height, advance, offset, 0};
    return glyph;
}

CFontLX* NewSpriteFont(int32_t spriteIndex, const char* map, bool proportional, int32_t separation)
{
    auto* font = new CFontLX();
    font->LoadFromSprite(spriteIndex, map, proportional, separation);
    return font;
}

}  // namespace

void CFontLX::LoadFromSprite(int32_t spriteIndex, const char* map, bool proportional, int32_t separation)
{
    const CSprite* source = Sprite_Get(spriteIndex);
    if (!source || !source->HasEntries() || !map) {
        valid = false;
        return;
    }
    faceName = String_Duplicate(source->name);
    sprite = spriteIndex;
    ownsGlyphs = true;
    std::vector<uint32_t> characters;
    for (const char* cursor = map; *cursor;)
        characters.push_back(UTF8_GetChar(&cursor));
    const bool addSpace = std::find(characters.begin(), characters.end(), kSpace) == characters.end();
    const int32_t frames = source->num_subimages;
    const int32_t mapped = std::min<int32_t>(frames, int32_t(characters.size()));
    // A glyph holds 16 bits of its character: one past U+FFFF gets none, so
    // that its frame is not drawn for the character its low bits name.
    std::vector<SpriteGlyphSource> sources;
    for (int32_t j = 0; j < mapped; ++j) {
        if (characters[size_t(j)] <= kLastGlyphCharacter)
            sources.push_back({uint16_t(characters[size_t(j)]), j});
    }
    if (addSpace)
        sources.push_back({kSpace, mapped});
    const int32_t count = int32_t(sources.size());
    glyphCount = count;
    glyphs = static_cast<FontGlyph**>(LX_ALLOC(sizeof(FontGlyph*) * uint64_t(std::max(count, 1)), true));
    int32_t widest = -999;
    for (int32_t j = 0; j < count; ++j) {
        const SpriteGlyphSource& glyph = sources[size_t(j)];
        int32_t advance = int32_t(float(source->width + separation));
        int32_t offset = 0;
        if (glyph.frame < frames && proportional) {
            const SpriteBox rect = source->GetFrameRect(glyph.frame);
            advance = int32_t(rect.right - rect.left + float(separation));
            offset = -int32_t(rect.left);
        }
        glyphs[j] = FontSprite_NewGlyph(glyph.character, int16_t(glyph.frame), int16_t(source->height),
                                        int16_t(advance), int16_t(offset));
        if (glyph.character != kSpace)
            widest = std::max(widest, advance);
    }
    if (addSpace)
        glyphs[count - 1]->advance = int16_t(widest);
    std::stable_sort(glyphs, glyphs + count,
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
    lineHeight = source->height;
    first = glyphs[0]->character;
    last = int32_t(first) + glyphCount;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    std::string map;
    if (!ConsecutiveMap("font_add_sprite", sprite, first, &map))
        return -1;
    return Font_AddSpriteExt(sprite, map.c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    return Font_Append(NewSpriteFont(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    std::string map;
    if (!ConsecutiveMap("font_replace_sprite", sprite, first, &map))
        return false;
    return Font_ReplaceSpriteExt(index, sprite, map.c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    if (index < 0 || index >= Font_SlotCount())
        return false;
    return Font_Replace(index, NewSpriteFont(sprite, map, proportional, separation));
}
