/*
 * Builds vertex formats one element at a time and keeps the finished ones in a hash table by id.
 * One format can be under construction at a time: begin allocates it, the add calls append to it,
 * and end gives it an id and hands it to the table. Lookups go through a one-entry cache, which
 * has to be dropped whenever the format it points at is freed. Deletion and the final cleanup
 * flush the vertex batch before they free anything.
 */
#include "Files/VertexBuffer/VertexFormat.h"

#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

VertexFormat* g_VertexFormatCache = nullptr;

namespace {

constexpr int32_t kFormatBuckets = 128;
constexpr int32_t kFormatMaxUsage = 14;

struct FormatBuilder {
    VertexFormat* format = nullptr;
    uint32_t nextBit = 0;
};

FormatBuilder g_FormatBuilder;
// Not lowered by a delete or by VertexFormat_FreeAll, so ids are not reused while the count stays
// below 0x1000000.
int32_t g_FormatCounter = 0;

// The table is constructed on first use, so it does not depend on the order in which globals are
// initialised.
CHash<VertexFormat>& FormatTable()
{
    static CHash<VertexFormat> table(kFormatBuckets);
    return table;
}

void FormatFree(VertexFormat* format)
{
    VertexFormat_FreeElements(format);
    MemoryManager_Free(format->elements);
    MemoryManager_Free(format);
}

// Float3, colour and float2 added in turn get offsets 0, 12 and 16 and bits 1, 2 and 4, which
// leaves stride 24 and element mask 7.
void FormatAppend(int32_t type, int32_t usage)
{
    VertexFormat* format = g_FormatBuilder.format;
    const int32_t offset = format->stride;
    format->elements = MemoryManager_GrowArray(format->elements, uint64_t(format->elementCount) + 1, __FILE__,
                                               __LINE__);
    const int32_t bit = int32_t(g_FormatBuilder.nextBit);
    format->elements[format->elementCount++] = {offset, type, usage, bit};
    format->elementMask |= bit;
    format->stride = offset + VertexFormat_TypeSize(type);
    format->usageMask |= 1 << usage;
    // After the 32nd element the bit is shifted out and nextBit becomes 0, which
    // VertexFormat_AddFixed takes as full.
    g_FormatBuilder.nextBit <<= 1;
}

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1:
    case VERTEX_TYPE_COLOUR:
    case VERTEX_TYPE_UBYTE4:
        return 4;
    case VERTEX_TYPE_FLOAT2:
        return 8;
    case VERTEX_TYPE_FLOAT3:
        return 12;
    case VERTEX_TYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

VertexFormat* VertexFormat_FindInTable(int32_t id)
{
    // A miss stores null, so the next VertexFormat_Find searches the table again.
    g_VertexFormatCache = FormatTable().Find(id);
    return g_VertexFormatCache;
}

void VertexFormat_FreeAll()
{
    VertexBuilder_Flush();
    CHash<VertexFormat>& table = FormatTable();
    // FormatFree touches the format and not the node, so node->next can still be read after it.
    for (int32_t b = 0; b <= table.mask; ++b)
        for (CHash<VertexFormat>::Node* node = table.buckets[b].first; node; node = node->next)
            FormatFree(node->value);
    table.Clear(false);
    // The cached format was freed in the loop, and VertexFormat_Find would read its id.
    g_VertexFormatCache = nullptr;
    // A format left unfinished goes with the game too.
    if (g_FormatBuilder.format)
        MemoryManager_Free(g_FormatBuilder.format->elements);
    MemoryManager_Free(g_FormatBuilder.format);
    g_FormatBuilder = {};
}

bool VertexFormat_Begin()
{
    if (g_FormatBuilder.format) {
        Error_Print("vertex_format_begin(): Can't start a new format, still creating another one.");
        return false;
    }
    g_FormatBuilder.format = static_cast<VertexFormat*>(LX_ALLOC(sizeof(VertexFormat), true));
    g_FormatBuilder.nextBit = 1;
    return true;
}

void VertexFormat_AddFixed(const char* builtin, int32_t type, int32_t usage)
{
    if (!g_FormatBuilder.format) {
        Error_Print("%s(): haven't started a new format.", builtin);
        return;
    }
    if (g_FormatBuilder.nextBit == 0) {
        Error_Print("%s(): Too many elements", builtin);
        return;
    }
    FormatAppend(type, usage);
}

void VertexFormat_AddCustom(int32_t type, int32_t usage)
{
    if (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4) {
        Error_Print("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > kFormatMaxUsage) {
        Error_Print("vertex_format_add_custom(): illegal usage");
        return;
    }
    if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES)
        usage = VERTEX_USAGE_TEXCOORD;
    if (g_FormatBuilder.format)
        FormatAppend(type, usage);
}

int32_t VertexFormat_End()
{
    VertexFormat* format = g_FormatBuilder.format;
    if (!format) {
        Error_Print("vertex_format_end(): Can't end format, you haven't started one yet.");
        return -1;
    }
    format->id = VERTEX_FORMAT_ID_BASE | g_FormatCounter++;
    FormatTable().Insert(format->id, format);
    VertexFormat_BuildElements(format);
    // The table owns the format now; a pointer left here would block the next begin and be freed a
    // second time by VertexFormat_FreeAll.
    g_FormatBuilder = {};
    return format->id;
}

void VertexFormat_Delete(int32_t id)
{
    VertexBuilder_Flush();
    VertexFormat* format = FormatTable().Find(id);
    if (!format)
        return;
    // Must happen before the free, since VertexFormat_Find reads the id through this pointer.
    if (g_VertexFormatCache == format)
        g_VertexFormatCache = nullptr;
    FormatTable().Remove(id, false);
    FormatFree(format);
}

const VertexFormat* VertexFormat_Building()
{
    return g_FormatBuilder.format;
}
