#include "Files/Graphics/Surface/Graphics_SurfaceCopy.h"

#include <algorithm>
#include <iterator>

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

namespace {

// Where the copied rectangle lands in the target and where it is read in
// the source.
struct SurfaceCopyArea {
    int32_t x, y, sourceX, sourceY, width, height;
};

// One axis of the copy: the part of [from, from + size) inside the source's
// [0, sourceSize) whose place from `to` on lies inside the target's
// [0, targetSize), worked out in 64 bits; false when nothing is left.
bool SurfaceCopy_ClipAxis(int64_t to, int64_t from, int64_t size, int64_t sourceSize, int64_t targetSize,
                          int32_t* placed, int32_t* read, int32_t* kept)
{
    const int64_t start = std::max({int64_t(0), -from, -to});
    const int64_t end = std::min({size, sourceSize - from, targetSize - to});
    if (end <= start)
        return false;
    *placed = int32_t(to + start);
    *read = int32_t(from + start);
    *kept = int32_t(end - start);
    return true;
}

// A source bound as a render target cannot be sampled while it is drawn
// into: its pixels go through memory instead.
bool SurfaceCopy_SourceIsTarget(int32_t source)
{
    return std::find(std::begin(g_Surfaces.targets), std::end(g_Surfaces.targets), source) !=
        std::end(g_Surfaces.targets);
}

void SurfaceCopy_ThroughMemory(D3DTexture* target, D3DTexture* source, const SurfaceCopyArea& area)
{
    uint8_t* pixels = GR_D3D_ReadPixels(source, area.sourceX, area.sourceY, area.width, area.height);
    if (!pixels)
        return;
    GR_D3D_WritePixels(pixels, target, area.x, area.y, area.width, area.height);
    MemoryManager_Free(pixels);
}

}  // namespace

void Surface_CopyRect(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sourceX, int32_t sourceY,
                      int32_t width, int32_t height)
{
    D3DTexture* from = GR_Texture_Get(Surface_GetTexture(source));
    D3DTexture* target = GR_Texture_Get(Surface_GetTexture(dest));
    if (!from || !target)
        return;
    SurfaceCopyArea area{};
    if (!SurfaceCopy_ClipAxis(x, sourceX, width, from->width, target->width, &area.x, &area.sourceX, &area.width) ||
        !SurfaceCopy_ClipAxis(y, sourceY, height, from->height, target->height, &area.y, &area.sourceY, &area.height))
        return;
    if (!Surface_SetTarget(0, dest))
        return;
    if (SurfaceCopy_SourceIsTarget(source)) {
        SurfaceCopy_ThroughMemory(target, from, area);
        Surface_ResetTarget();
        return;
    }
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    GR_D3D_CopyTextureToTarget(target->width, target->height, area.x, area.y, from, area.sourceX, area.sourceY,
                               area.width, area.height);
    g_RenderStateManager.PopState();
    Surface_ResetTarget();
}

uint32_t Surface_GetPixel(int32_t id, int32_t x, int32_t y)
{
    VertexBuilder_Flush();
    uint8_t* pixels = GR_D3D_ReadPixels(GR_Texture_Get(Surface_GetTexture(id)), x, y, 1, 1);
    if (!pixels)
        return 0;
    const uint32_t value = uint32_t(pixels[0]) | uint32_t(pixels[1]) << 8 | uint32_t(pixels[2]) << 16 |
        uint32_t(pixels[3]) << 24;
    MemoryManager_Free(pixels);
    return value;
}
