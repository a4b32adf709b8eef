// The FONT chunk: a list of font records whose glyph records and texture
// page entries stay in the game data and are used in place.
#include "Files/Font/Font_Load.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Value/RValue.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// From this format version on, the size is a float and the ascender fields exist.
constexpr int32_t kAscenderVersion = 17;

float RecordFloat(const uint8_t* p)
{
    float value;
    memcpy(&value, p, 4);
    return value;
}

// A glyph record with its kerning pairs, inside the file and aligned for
// its 16-bit fields.
FontGlyph* ReadGlyph(uint32_t offset)
{
    if (offset % 2 != 0)
        GameData_Fail("font glyph record at odd offset %u", offset);
    auto* glyph = reinterpret_cast<FontGlyph*>(GameData_At(offset, sizeof(FontGlyph), "font glyph record"));
    if (glyph->pairCount < 0)
        GameData_Fail("font glyph with %d kerning pairs", glyph->pairCount);
    GameData_At(offset, sizeof(FontGlyph) + 4 * uint64_t(glyph->pairCount), "font kerning pairs");
    return glyph;
}

}  // namespace

void CFontLX::LoadFromRecord(uint8_t* record)
{
    const bool newLayout = g_GameHeader.formatVersion >= kAscenderVersion;
    const uint32_t countAt = newLayout ? 48 : 40;
    GameData_Check(record, countAt + 4, "font record");
    faceName = String_Duplicate(GameData_String(GameData_ReadU32(record + 4), "font face name"));
    size = std::fabs(newLayout ? RecordFloat(record + 8) : float(GameData_ReadS32(record + 8)));
    bold = GameData_ReadU32(record + 12) != 0;
    italic = GameData_ReadU32(record + 16) != 0;
    const uint32_t range = GameData_ReadU32(record + 20);
    first = range & 0xFFFF;
    if ((range >> 16) & 0xFF)
        charset = int32_t((range >> 16) & 0xFF);
    if (range >> 24)
        antialias = int32_t(range >> 24) - 1;
    last = GameData_ReadS32(record + 24);
    const uint32_t entryOffset = GameData_ReadU32(record + 28);
    if (entryOffset) {
        // Font_CheckEntries later makes sure it is one of TPAG's.
        entry = GR_TPE_AtFileOffset(entryOffset, "font texture page entry");
        textureWidth = entry->w;
        textureHeight = entry->h;
    }
    xScale = RecordFloat(record + 32);
    yScale = RecordFloat(record + 36);
    if (newLayout) {
        ascenderOffset = GameData_ReadS32(record + 40);
        ascender = GameData_ReadS32(record + 44);
    }
    const uint32_t count = GameData_ReadU32(record + countAt);
    const uint8_t* offsets = record + countAt + 4;
    GameData_Check(offsets, 4 * uint64_t(count), "font glyph offsets");
    glyphs = static_cast<FontGlyph**>(LX_ALLOC(sizeof(FontGlyph*) * std::max<uint64_t>(count, 1), true));
    // An empty glyph slot is left out, so that the table stays searchable.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(offsets + 4 * uint64_t(i));
        if (!offset)
            continue;
        FontGlyph* glyph = ReadGlyph(offset);
        glyphs[glyphCount++] = glyph;
        lineHeight = std::max<int32_t>(lineHeight, glyph->height);
    }
}

bool Font_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "font count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "font records");
    Font_SetCount(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            continue;
        uint8_t* record = GameData_At(offset, 8, "font record");
        const char* name = GameData_String(GameData_ReadU32(record), "font name");
        // In the table before it is read, so that a corrupt record leaves nothing behind.
        auto* font = new CFontLX();
        Font_SetSlot(int32_t(i), font, name ? String_Duplicate(name) : nullptr);
        font->LoadFromRecord(record);
    }
    return true;
}

void Font_CheckEntries()
{
    for (int32_t i = 0; i < Font_SlotCount(); ++i) {
        if (const CFontLX* font = Font_Get(i))
            GR_TPE_CheckFromData(font->entry, "font", i);
    }
}
