/*
 * Copies the captured output and last error into a reply, and lists the texture pages and surfaces
 * that exist. The two texts are only read here, not cleared.
 */
#include "Files/DebugRemote/DebugWriters.h"

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"

namespace {

// Carries the reply and the running count through the void pointer of Surface_ForEach, whose
// callback captures nothing.
struct SurfaceTally {
    IBuffer* buffer;
    uint32_t surfaces;
};

}  // namespace

void Debug_WriteOutputText(IBuffer* buffer)
{
    Debug_WriteString(buffer, Debug_OutputText());
}

void Debug_WriteLastError(IBuffer* buffer)
{
    const char* text = Debug_LastError();
    Debug_WriteString(buffer, text ? text : "");
}

void Debug_WriteTexturesAndSurfaces(IBuffer* buffer, bool want)
{
    // The two counts are known only after the walks, so their place is remembered and patched at
    // the end.
    const int32_t countsAt = buffer->cursor;
    Debug_WriteU32(buffer, 0);
    Debug_WriteU32(buffer, 0);
    if (!want)
        return;
    uint32_t pages = 0;
    for (int32_t page = 0; page < g_TexturePageCount; ++page) {
        // Page numbers may have gaps, which is why each index is written out.
        if (!GR_Texture_Exists(page) || !GR_Texture_Get(page))
            continue;
        Debug_WriteS32(buffer, page);
        ++pages;
    }
    SurfaceTally tally{buffer, 0};
    Surface_ForEach(
        [](const Surface* surface, void* user) {
            auto* written = static_cast<SurfaceTally*>(user);
            Debug_WriteS32(written->buffer, surface->id);
            Debug_WriteS32(written->buffer, surface->page);
            ++written->surfaces;
        },
        &tally);
    Debug_PatchU32(buffer, countsAt, pages);
    Debug_PatchU32(buffer, countsAt + 4, tally.surfaces);
}
