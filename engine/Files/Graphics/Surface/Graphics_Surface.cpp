/*
 * Keeps the surfaces, each a record in a hash map keyed by id that names a texture page, and uses
 * them as render targets, pixel sources and images to draw. g_Surfaces holds the ids bound to the
 * target slots and a stack of saved views. Setting slot 0 pushes the viewport, view, culling flag
 * and all bound ids, and Surface_ResetTarget pops them, so each set needs its own reset. Pending
 * vertices are flushed before a target changes or a texture is freed or read by Surface_GetPixels.
 * Drawing goes by the record's page to the texture functions.
 */
#include "Files/Graphics/Surface/Graphics_Surface.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_ViewServices.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

SurfaceState g_Surfaces;
bool g_SurfaceDepth = true;

namespace {

constexpr int32_t kBuckets = 128;
constexpr float kSurfaceDegreesToRadians = 0.017453292f;

CHash<Surface>& Map()
{
    // Made on first use, so it does not depend on the order in which globals are constructed.
    static CHash<Surface> map(kBuckets);
    return map;
}

// The walk reads node->next after visit returns, so visit must not remove nodes from the map;
// freeing the record itself is fine. The mask is also the last bucket's index, hence the <=.
template <typename Visit>
void ForEachSurface(Visit visit)
{
    CHash<Surface>& map = Map();
    for (int32_t b = 0; b <= map.mask; ++b)
        for (CHash<Surface>::Node* node = map.buckets[b].first; node; node = node->next)
            if (node->value)
                visit(node->value);
}

void Record_Remove(int32_t id)
{
    // Looked up before the removal, after which the id no longer leads to the record. The texture
    // is not freed here.
    Surface* surface = Map().Find(id);
    Map().Remove(id, false);
    MemoryManager_Free(surface);
}

// Nodes and records, without touching textures.
void Map_Clear()
{
    ForEachSurface([](Surface* surface) { MemoryManager_Free(surface); });
    Map().Clear(false);
}

D3DTexture* SurfacePageTexture(const Surface* surface)
{
    return surface ? GR_Texture_Get(surface->page) : nullptr;
}

bool CameraCase()
{
    // Chooses whether views are set and restored through the camera hooks of
    // g_GraphicsViewServices or through Graphics_SetView.
    return g_GameVersion2;
}

void Entry_Push()
{
    // No bound is checked here: SetTarget makes sure of a free entry first.
    SurfaceStackEntry& entry = g_Surfaces.stack[g_Surfaces.stackCount++];
    const host::d3d11::D3D11_VIEWPORT& viewport = g_Display.viewport;
    entry.viewport[0] = int32_t(viewport.TopLeftX);
    entry.viewport[1] = int32_t(viewport.TopLeftY);
    entry.viewport[2] = int32_t(viewport.Width);
    entry.viewport[3] = int32_t(viewport.Height);
    // The hook is asked only in the camera case; when it returns false, the plain view rectangle
    // is saved instead.
    if (!CameraCase() || !g_GraphicsViewServices.saveCameraView(entry)) {
        const float area[5] = {g_ViewRect.x, g_ViewRect.y, g_ViewRect.width, g_ViewRect.height, g_ViewRect.angle};
        memcpy(entry.viewArea, area, sizeof(area));
    }
    entry.noCulling = g_NoCulling;
    // Every slot is saved, not just slot 0, so one reset also undoes the other slots set since
    // this push.
    memcpy(entry.targets, g_Surfaces.targets, sizeof(entry.targets));
}

void View_Set(float x, float y, float width, float height, float angle)
{
    if (CameraCase())
        g_GraphicsViewServices.setCameraView(x, y, width, height, angle);
    else
        Graphics_SetView(x, y, width, height, angle);
}

void View_Restore(const SurfaceStackEntry& entry)
{
    // The viewport comes back in both cases; only the view goes by way of the camera hook.
    Graphics_SetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
    const float* area = entry.viewArea;
    if (!CameraCase()) {
        Graphics_SetView(area[0], area[1], area[2], area[3], area[4]);
        return;
    }
    g_GraphicsViewServices.restoreCameraView(entry);
}

}  // namespace

// A negative id makes a new surface under the next free id; any other id must exist and gets a new
// texture of the given size. Returns the id, or -1 on failure.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, bool quiet)
{
    Surface* surface;
    if (id < 0) {
        // Steps over ids already taken, so that Insert never meets an existing record.
        while (Map().Find(g_Surfaces.nextId))
            ++g_Surfaces.nextId;
        surface = static_cast<Surface*>(LX_ALLOC(sizeof(Surface), true));
        if (!surface)
            return -1;
        id = g_Surfaces.nextId++;
        surface->id = id;
        // Marks the record as having no texture yet, which is how the code below tells a new
        // surface from one re-made.
        surface->page = -1;
        Map().Insert(id, surface);
    } else {
        surface = Map().Find(id);
        if (!surface)
            return -1;
    }
    const bool remade = surface->page >= 0;
    // A surface re-made keeps its texture until the new one is there: without
    // room for that it stays as it was, its size, contents and record.
    const int32_t page = GR_Texture_Create(width, height, true, quiet ? TEXCREATE_QUIET >> 3 : 0, TEXKIND_RGBA8);
    if (page < 0) {
        // A new record is already in the map by now, so it is taken out again rather than left
        // without a texture.
        if (!remade)
            Record_Remove(id);
        return -1;
    }
    // Frees the old page, still named by the record, so it has to come before page is overwritten.
    // It may also reset the target if the surface is bound.
    if (remade)
        Surface_ReleaseTexture(id);
    surface->page = page;
    surface->width = width;
    surface->height = height;
    // Surface_GetWidth and Surface_GetHeight answer for the application surface from these copies,
    // so they must follow each re-make.
    if (id == g_Surfaces.applicationSurface) {
        g_Surfaces.applicationWidth = width;
        g_Surfaces.applicationHeight = height;
    }
    return id;
}

bool Surface_Exists(int32_t id)
{
    return Surface_Get(id) != nullptr;
}

Surface* Surface_Get(int32_t id)
{
    return Map().Find(id);
}

int32_t Surface_CountUsed()
{
    int32_t used = 0;
    ForEachSurface([&used](Surface*) { ++used; });
    return used;
}

// The user pointer is handed through untouched, giving a plain function its context. visit must
// not free surfaces, as that would remove nodes during the walk.
void Surface_ForEach(void (*visit)(const Surface* surface, void* user), void* user)
{
    ForEachSurface([&](const Surface* surface) { visit(surface, user); });
}

int32_t Surface_GetWidth(int32_t id)
{
    // Answered from the stored size, without looking for a record.
    if (id == g_Surfaces.applicationSurface)
        return g_Surfaces.applicationWidth;
    const Surface* surface = Surface_Get(id);
    return surface ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (id == g_Surfaces.applicationSurface)
        return g_Surfaces.applicationHeight;
    const Surface* surface = Surface_Get(id);
    return surface ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    const Surface* surface = Surface_Get(id);
    return surface ? surface->page : -1;
}

void Surface_Free(int32_t id, bool force)
{
    // The application surface is kept unless force is set; an unknown id is ignored.
    if ((id == g_Surfaces.applicationSurface && !force) || !Surface_Exists(id))
        return;
    VertexBuilder_Flush();
    // Must come before Record_Remove, since it finds the page through the record.
    Surface_ReleaseTexture(id);
    Record_Remove(id);
}

// Frees the texture but keeps the record, whose page still holds the old number: callers then
// store a new page or drop the record.
Surface* Surface_ReleaseTexture(int32_t id)
{
    Surface* surface = Surface_Get(id);
    if (!surface)
        return nullptr;
    // Looks through every slot, because a surface may be bound in one other than 0.
    if (std::find(std::begin(g_Surfaces.targets), std::end(g_Surfaces.targets), id) != std::end(g_Surfaces.targets))
        Surface_ResetTarget();
    GR_Texture_Free(surface->page);
    return surface;
}

void Surface_FreeAll()
{
    // Textures go first, in a pass of their own: releasing one looks its record up in the map, so
    // no record may be freed until all are done.
    ForEachSurface([](Surface* surface) { Surface_ReleaseTexture(surface->id); });
    Map_Clear();
    g_Surfaces.applicationSurface = SURFACE_NO_APPLICATION;
}

void Surface_ClearMap()
{
    // Unlike Surface_FreeAll, this leaves applicationSurface as it is.
    Map_Clear();
}

// Saved entries count as well as the current slots, since a later reset would bind those ids
// again.
bool Surface_IsTarget(int32_t id)
{
    for (int32_t i = 0; i < g_Surfaces.stackCount; ++i)
        for (int32_t target : g_Surfaces.stack[i].targets)
            if (target == id)
                return true;
    for (int32_t target : g_Surfaces.targets)
        if (target == id)
            return true;
    return false;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (Surface_IsTarget(id)) {
        Error_Print("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                    "the surface stack.");
        return false;
    }
    VertexBuilder_Flush();
    // Creating under an existing id re-makes it in place, so the id stays valid and the old
    // texture survives a failure.
    return Surface_Create(width, height, id) >= 0;
}

namespace {

// With keepView the viewport, the view and the camera stay as they are.
bool SetTarget(int32_t slot, int32_t id, bool keepView)
{
    // The unsigned comparison rejects negative slots too.
    if (uint32_t(slot) >= uint32_t(SURFACE_TARGET_SLOTS))
        return false;
    // Setting the surface already bound needs no device work, but in slot 0 it still takes a stack
    // entry.
    const bool changed = id != g_Surfaces.targets[slot];
    if (changed) {
        if (!GR_D3D_HasDevice())
            return false;
        VertexBuilder_Flush();
    }
    const Surface* surface = Surface_Get(id);
    if (!surface) {
        Error_Print("Trying to set a surface target that does not exist.");
        return false;
    }
    D3DTexture* texture = SurfacePageTexture(surface);
    if (!texture)
        return false;
    if (g_Surfaces.stackCount >= SURFACE_STACK_SIZE) {
        Error_Print("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    // Other slots push nothing; the reset of slot 0 puts them back.
    if (slot != 0) {
        if (!changed)
            return true;
        g_Surfaces.targets[slot] = id;
        return GR_D3D_SetRenderTarget(slot, texture);
    }
    // Saved before anything changes. Setting surface 5 twice leaves two entries: the first reset
    // finds the same ids bound and leaves the device alone, the second pops the device targets.
    Entry_Push();
    if (!changed)
        return true;
    if (!GR_D3D_PushTargets()) {
        Error_Print("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, texture))
        return false;
    if (!keepView) {
        // The new target is drawn over its whole area, one unit a pixel, with no rotation.
        Graphics_SetViewport(0, 0, surface->width, surface->height);
        View_Set(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
    }
    g_Surfaces.targets[0] = id;
    Graphics_MarkViewChanged();
    return true;
}

}  // namespace

bool Surface_SetTarget(int32_t slot, int32_t id)
{
    return SetTarget(slot, id, false);
}

bool Surface_SetTargetKeepingView(int32_t id)
{
    return SetTarget(0, id, true);
}

bool Surface_ResetTarget()
{
    if (g_Surfaces.stackCount == 0) {
        Error_Print("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    // Only the count drops below, so this reference still reads the saved entry when View_Restore
    // needs it.
    const SurfaceStackEntry& entry = g_Surfaces.stack[g_Surfaces.stackCount - 1];
    bool changed = false;
    // Any differing slot means the device targets must be popped; if none differs, only the count,
    // ids and culling flag are restored.
    for (int32_t slot = SURFACE_TARGET_SLOTS - 1; slot >= 0 && !changed; --slot)
        changed = entry.targets[slot] != g_Surfaces.targets[slot];
    if (changed) {
        // Both failures return before the count drops, so the entry stays on the stack.
        if (!GR_D3D_HasDevice())
            return false;
        VertexBuilder_Flush();
        if (!GR_D3D_PopTargets())
            return false;
    }
    --g_Surfaces.stackCount;
    memcpy(g_Surfaces.targets, entry.targets, sizeof(entry.targets));
    g_NoCulling = entry.noCulling;
    if (changed) {
        View_Restore(entry);
        Graphics_MarkViewChanged();
    }
    // Last, so that the GUI pass draws at its own view and scale again, never
    // at the view saved before it.
    if (g_Surfaces.stackCount == 0)
        g_GraphicsViewServices.afterLastTargetReset();
    return true;
}

int32_t Surface_GetTarget()
{
    return g_Surfaces.targets[0];
}

int32_t Surface_GetTargetExt(int32_t slot)
{
    // A slot out of range gives -1.
    return slot >= 0 && slot < SURFACE_TARGET_SLOTS ? g_Surfaces.targets[slot] : -1;
}

IBitmap* Surface_GetPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!GR_D3D_HasDevice())
        return nullptr;
    // Drawing still pending must reach the texture before it is read back.
    VertexBuilder_Flush();
    D3DTexture* texture = SurfacePageTexture(Surface_Get(id));
    if (!texture || width <= 0 || height <= 0)
        return nullptr;
    if (!Bitmap_SizeAllowed(width, height)) {
        g_pDebugConsole->Output("Cannot grab %d x %d pixels from a surface: a side is larger than %d\n", width, height,
                                int32_t(BITMAP_MAX_SIDE));
        return nullptr;
    }
    // Only logged, not refused. The sums are 64-bit so that a large x plus width cannot overflow.
    if (x < 0 || y < 0 || int64_t(x) + width > texture->width || int64_t(y) + height > texture->height)
        g_pDebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
                                y, width, height);
    // The read-back leaves what lies outside the surface 0; a rectangle wholly
    // outside has none.
    uint8_t* pixels = GR_D3D_ReadPixels(texture, x, y, width, height);
    // Tells an expected lack of pixels from a failed read. On a texture 100 wide, x = -20 with
    // width 10 is wholly outside (-10 <= 0) and still gives an image; x = 95 is partly inside, so
    // no pixels there means failure.
    const bool outside = x >= texture->width || y >= texture->height || int64_t(x) + width <= 0 ||
        int64_t(y) + height <= 0;
    if (!pixels && !outside)
        return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    // Copied row by row, as the bitmap gives each row's address through Lock while the pixels read
    // back are packed at width x 4 bytes.
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out;
        int32_t pitch;
        bitmap->Lock(row, &out, &pitch);
        // No memory for the image: none is made.
        if (!out) {
            delete bitmap;
            bitmap = nullptr;
            break;
        }
        if (pixels)
            memcpy(out, pixels + size_t(row) * size_t(width) * 4, size_t(width) * 4);
        bitmap->Unlock(out);
    }
    // Reached after the break as well, so the pixels are freed whether or not a bitmap is
    // returned. The bitmap passes to the caller.
    MemoryManager_Free(pixels);
    return bitmap;
}

bool Surface_Save(int32_t id, const char* fileName)
{
    const Surface* surface = Surface_Get(id);
    D3DTexture* texture = SurfacePageTexture(surface);
    if (!texture)
        return false;
    uint8_t* pixels = GR_D3D_ReadPixels(texture, 0, 0, surface->width, surface->height);
    // Nothing is written when the read-back gave no pixels, and the result is then false.
    const bool saved = pixels && write_png_file(fileName, pixels, surface->width, surface->height);
    MemoryManager_Free(pixels);
    return saved;
}

void Surface_Draw(int32_t id, float x, float y)
{
    // An unknown id draws nothing and reports nothing, as in the other draw functions except
    // Surface_DrawPart.
    if (const Surface* surface = Surface_Get(id))
        GR_Texture_Draw(surface->page, x, y);
}

// The angle is given in degrees and converted, since the texture functions take radians.
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha)
{
    if (const Surface* surface = Surface_Get(id))
        GR_Texture_DrawExt(surface->page, 0.0f, 0.0f, x, y, xscale, yscale, angle * kSurfaceDegreesToRadians, colour,
                           alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    // Sizes of 0 or less draw nothing, which also keeps the divisions below from dividing by 0. A
    // width of 200 for a surface 100 wide gives a scale of 2.
    if (!surface || width <= 0.0f || height <= 0.0f || surface->width <= 0 || surface->height <= 0)
        return;
    GR_Texture_DrawExt(surface->page, 0.0f, 0.0f, x, y, width / float(surface->width), height / float(surface->height),
                       0.0f, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha)
{
    const Surface* surface = Surface_Get(id);
    // A missing surface is reported here and the call returns false; otherwise the result is that
    // of the texture draw.
    if (!surface) {
        Error_Print("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_DrawPart(surface->page, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    // Four colours are passed on in the order c1 to c4, with one alpha for all of them.
    if (const Surface* surface = Surface_Get(id))
        GR_Texture_DrawGeneral(surface->page, left, top, width, height, x, y, xscale, yscale,
                               angle * kSurfaceDegreesToRadians, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                       float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour,
                       float alpha)
{
    // Drawn with its origin at the top-left corner (0, 0); the tiling flags and region go on to
    // the texture function unchanged.
    if (const Surface* surface = Surface_Get(id))
        GR_Texture_DrawTiled(surface->page, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, regionX, regionY,
                             regionWidth, regionHeight, colour, alpha);
}
