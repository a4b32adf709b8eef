/*
 * Keeps the backgrounds and their names in two parallel arrays inside one table on the heap.
 * Background_SetCount gives both arrays their length and must run before Background_SetSlot fills
 * a slot; the lookups then answer by index or by name. While there is no table the count is 0, so
 * the lookups find nothing and never touch the null pointer.
 */
#include "Files/Background/Background_Table.h"

#include <cstring>

#include "Files/Background/Background.h"
#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Files/Platform/cArray.h"

namespace {

struct BackgroundTable {
    cOwningArrayDelete<CBackground*> backgrounds;
    cARRAY_MEMORY<char*> names;  // the same length as backgrounds
};

// Made on first use and deleted at shutdown, so that no static destructor
// frees memory after the memory manager is gone.
BackgroundTable* g_BackgroundTable = nullptr;

BackgroundTable& TheBackgroundTable()
{
    if (!g_BackgroundTable)
        g_BackgroundTable = new BackgroundTable();
    return *g_BackgroundTable;
}

}  // namespace

CBackground* Background_Get(int32_t index)
{
    if (index < 0 || index >= Background_Count())
        return nullptr;
    return g_BackgroundTable->backgrounds.data[index];
}

bool Background_Exists(int32_t index)
{
    return Background_Get(index) != nullptr;
}

int32_t Background_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < Background_Count(); ++i) {
        const char* candidate = g_BackgroundTable->names.data[i];
        // An empty slot is passed over whatever its name, so an index returned here has a
        // background behind it.
        if (Background_Exists(i) && candidate && strcmp(candidate, name) == 0)
            return i;
    }
    return -1;
}

const char* Background_GetName(int32_t index)
{
    if (!Background_Exists(index))
        return "<undefined>";
    const char* name = g_BackgroundTable->names.data[index];
    return name ? name : "<undefined>";
}

int32_t Background_Count()
{
    return g_BackgroundTable ? g_BackgroundTable->names.length : 0;
}

int32_t Background_GetWidth(int32_t index)
{
    const CBackground* background = Background_Get(index);
    return background ? background->GetWidth() : 0;
}

int32_t Background_GetHeight(int32_t index)
{
    const CBackground* background = Background_Get(index);
    return background ? background->GetHeight() : 0;
}

bool Background_SetCount(int32_t count)
{
    BackgroundTable& table = TheBackgroundTable();
    // The sign is tested before the cast, which would turn -1 into a huge length.
    if (count < 0 || !table.backgrounds.SetLength(uint64_t(count)))
        return false;
    if (table.names.SetLength(count))
        return true;
    // The names did not take the new length, so the backgrounds follow the length the names have.
    // Background_Count reads only the names, and an index below it must be valid in both arrays.
    table.backgrounds.SetLength(uint64_t(table.names.length));
    return false;
}

// The index is not checked here: it must lie below the count given to Background_SetCount.
void Background_SetSlot(int32_t index, CBackground* background, char* name)
{
    BackgroundTable& table = TheBackgroundTable();
    table.backgrounds.ClearElement(uint64_t(index));
    table.backgrounds.data[index] = background;
    MemoryManager_Free(table.names.data[index]);
    table.names.data[index] = name;
}

void Background_FreeAll()
{
    if (!g_BackgroundTable)
        return;
    g_BackgroundTable->backgrounds.SetLength(0);
    g_BackgroundTable->names.SetLength(0);
}

void Background_Free()
{
    // Textures go while the table can still reach its backgrounds; Background_FreeAll empties it.
    for (int32_t i = 0; i < Background_Count(); ++i) {
        if (CBackground* background = Background_Get(i))
            background->FreeTexture();
    }
    Background_FreeAll();
    delete g_BackgroundTable;
    g_BackgroundTable = nullptr;
}
