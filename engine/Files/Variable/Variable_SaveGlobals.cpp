// The game's global variables are the first ids of the named-variable
// space, one per global the game data declares; each is saved as a value,
// unset when the game never wrote it.
#include "Files/Variable/Variable_SaveGlobals.h"

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"

namespace {

// The smallest serialised value: its kind word.
constexpr int64_t kSmallestValue = 4;

bool Globals_SaveValue(IBuffer* buffer, int32_t id)
{
    RValue* cell = g_pGlobalObject ? g_pGlobalObject->FindMember(id) : nullptr;
    RValue unset;
    RValue_SetUnset(&unset);
    return RValue_Serialise(cell ? cell : &unset, buffer);
}

// Walks the values and the marks without keeping them, up to the end of the section.
bool GlobalsSection_Skip(IBuffer* buffer, int32_t count)
{
    bool whole = true;
    for (int32_t i = 0; whole && i < count; ++i)
        whole = RValue_SkipSerialised(buffer);
    BufferItemReader in{buffer, whole};
    const int32_t marks = in.Count(4);
    for (int32_t i = 0; i < marks; ++i)
        in.S32();
    return in.whole;
}

// The same, with the cursor left where it was.
bool GlobalsSection_Whole(IBuffer* buffer, int32_t count)
{
    const int32_t start = buffer->cursor, phase = buffer->wrapPhase;
    const bool whole = GlobalsSection_Skip(buffer, count);
    buffer->cursor = start;
    buffer->wrapPhase = phase;
    return whole;
}

void Globals_LoadValue(IBuffer* buffer, int32_t id)
{
    RValue value;
    RValue_SetUndefined(&value);
    RValue_Deserialise(&value, buffer);
    if (RValue_Kind(&value) == VALUE_UNSET && !g_pGlobalObject->FindMember(id))
        return;
    RValue* cell = g_pGlobalObject->FindOrAllocMember(id);
    RValue_Free(cell);
    {
        // The global object is older than what the load made: the barrier remembers it.
        GCRootScope root(g_pGlobalObject);
        RValue_CopyIntoObject(cell, &value);
    }
    RValue_Free(&value);
}

void Globals_LoadMarks(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    Variable_FreeGlobalMarks();
    if (count == 0)
        return;
    g_GlobalMarks = static_cast<uint8_t*>(LX_ALLOC(uint64_t(count), true));
    g_GlobalMarkCount = count;
    for (int32_t i = 0; i < count; ++i)
        g_GlobalMarks[i] = in.S32() > 0 ? 1 : 0;
}

}  // namespace

bool Variable_SaveGlobals(IBuffer* buffer)
{
    BufferItems_PutS32(buffer, g_VarGlobalCount);
    for (int32_t i = 0; i < g_VarGlobalCount; ++i) {
        if (!Globals_SaveValue(buffer, VARIABLE_ID_BASE + i))
            return false;
    }
    BufferItems_PutS32(buffer, g_GlobalMarks ? g_GlobalMarkCount : 0);
    for (int32_t i = 0; g_GlobalMarks && i < g_GlobalMarkCount; ++i)
        BufferItems_PutS32(buffer, g_GlobalMarks[i]);
    return true;
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    const int32_t count = in.S32();
    if (!in.whole || count != g_VarGlobalCount) {
        g_pErrorConsole->Output("Save game format has changed\n");
        return false;
    }
    if (count > BufferItems_Left(buffer) / kSmallestValue || !GlobalsSection_Whole(buffer, count) ||
        (count > 0 && !g_pGlobalObject))
        return false;
    for (int32_t i = 0; i < count; ++i)
        Globals_LoadValue(buffer, VARIABLE_ID_BASE + i);
    Globals_LoadMarks(buffer);
    return true;
}

bool Variable_SkipGlobals(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    const int32_t count = in.Count(kSmallestValue);
    return in.whole && GlobalsSection_Skip(buffer, count);
}
