// The font table: a count, a capacity and two parallel arrays, the fonts and
// their names (both owned). Appends grow the arrays five slots at a time.
#include "Files/Font/Font_Table.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Load.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Slots from count up to capacity hold null in both arrays, and count never exceeds capacity. A
// slot below count may be empty as well, so code that walks the table has to test the font
// pointer.
struct FontTable {
    int32_t count = 0;
    int32_t capacity = 0;
    CFontLX** fonts = nullptr;
    char** names = nullptr;
};

FontTable g_Fonts;
// Outlives the table: emptying or freeing the fonts leaves the library running.
FT_Library g_FreeType = nullptr;

void Table_Grow(int32_t capacity)
{
    g_Fonts.fonts = static_cast<CFontLX**>(LX_REALLOC(g_Fonts.fonts, sizeof(CFontLX*) * uint64_t(capacity)));
    g_Fonts.names = static_cast<char**>(LX_REALLOC(g_Fonts.names, sizeof(char*) * uint64_t(capacity)));
    // The reallocated tail has no defined content, and Slot_Empty would delete and free whatever
    // it found there.
    for (int32_t i = g_Fonts.capacity; i < capacity; ++i) {
        g_Fonts.fonts[i] = nullptr;
        g_Fonts.names[i] = nullptr;
    }
    g_Fonts.capacity = capacity;
}

void Slot_Empty(int32_t index)
{
    delete g_Fonts.fonts[index];
    g_Fonts.fonts[index] = nullptr;
    MemoryManager_Free(g_Fonts.names[index]);
    g_Fonts.names[index] = nullptr;
}

void Table_Empty()
{
    for (int32_t i = 0; i < g_Fonts.count; ++i)
        Slot_Empty(i);
    MemoryManager_Free(g_Fonts.fonts);
    MemoryManager_Free(g_Fonts.names);
    // Back to zero counts and null arrays, so that the next Table_Grow allocates afresh instead of
    // reallocating freed blocks.
    g_Fonts = FontTable{};
}

bool FontTable_InTable(int32_t index)
{
    return index >= 0 && index < g_Fonts.count;
}

}  // namespace

// Can be called repeatedly: FreeType starts once, a failed start is tried again on the next call,
// and the table is emptied each time.
void Font_Init()
{
    if (!g_FreeType) {
        const FT_Error error = FT_Init_FreeType(&g_FreeType);
        if (error) {
            g_pDebugConsole->Output("Error while initialising FreeType %d\n", error);
            g_FreeType = nullptr;
        }
    }
    Table_Empty();
}

FT_LibraryRec_* Font_FreeTypeLibrary()
{
    return g_FreeType;
}

CFontLX* Font_Get(int32_t index)
{
    return FontTable_InTable(index) ? g_Fonts.fonts[index] : nullptr;
}

bool Font_Exists(int32_t index)
{
    return Font_Get(index) != nullptr;
}

// The returned name still belongs to the table and is gone once the slot is emptied.
const char* Font_GetName(int32_t index)
{
    if (!Font_Exists(index) || !g_Fonts.names[index])
        return "<undefined>";
    return g_Fonts.names[index];
}

// The lowest index wins when names repeat, and the comparison is case-sensitive.
int32_t Font_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < g_Fonts.count; ++i) {
        if (g_Fonts.fonts[i] && g_Fonts.names[i] && strcmp(g_Fonts.names[i], name) == 0)
            return i;
    }
    return -1;
}

int32_t Font_Count()
{
    int32_t fonts = 0;
    for (int32_t i = 0; i < g_Fonts.count; ++i)
        fonts += g_Fonts.fonts[i] ? 1 : 0;
    return fonts;
}

int32_t Font_SlotCount()
{
    return g_Fonts.count;
}

// Discards the whole table first, then leaves count empty slots for Font_SetSlot to fill. A count
// of zero or less leaves no slots.
void Font_SetCount(int32_t count)
{
    Table_Empty();
    if (count > 0)
        Table_Grow(count);
    g_Fonts.count = count > 0 ? count : 0;
}

// For an index in the table, the slot takes ownership of both pointers. The name must come from
// the memory manager, which later frees it, and the font must not be the one already in the slot,
// as that one is deleted first.
void Font_SetSlot(int32_t index, CFontLX* font, char* name)
{
    if (!FontTable_InTable(index))
        return;
    Slot_Empty(index);
    g_Fonts.fonts[index] = font;
    g_Fonts.names[index] = name;
}

int32_t Font_Append(CFontLX* font)
{
    if (!font->valid) {
        delete font;
        return -1;
    }
    // New fonts go at the end even when earlier slots are empty. With 5 slots all in use, the
    // capacity becomes 10 and the new index is 5.
    if (g_Fonts.count == g_Fonts.capacity)
        Table_Grow(g_Fonts.count + 5);
    const int32_t index = g_Fonts.count++;
    char name[32];
    snprintf(name, sizeof(name), "__newfont%d", index);
    g_Fonts.fonts[index] = font;
    g_Fonts.names[index] = String_Duplicate(name);
    return index;
}

bool Font_Replace(int32_t index, CFontLX* font)
{
    if (!FontTable_InTable(index) || !font->valid) {
        delete font;
        return false;
    }
    delete g_Fonts.fonts[index];
    g_Fonts.fonts[index] = font;
    return true;
}

int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    // Ownership passes straight on: Font_Append deletes the font if its constructor left it
    // invalid.
    return Font_Append(new CFontLX(fileName, size, bold, italic, first, last));
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index))
        return false;
    Slot_Empty(index);
    return true;
}

void Font_FreeAll()
{
    // The cache pages are released while the fonts still exist; Table_Empty deletes them right
    // after.
    for (int32_t i = 0; i < g_Fonts.count; ++i) {
        if (g_Fonts.fonts[i])
            g_Fonts.fonts[i]->FreeCachePage();
    }
    Table_Empty();
}
