// Surface builtins: make, free, bind, copy, read back, save and draw
// off-screen render targets, and save the screen.
#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Function_ArgReaders.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/WindowView.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Shared by CheckSurface and by the part-drawing builtins, which report a missing surface from the
// draw call's own return value.
constexpr const char* kNoSurface = "Trying to use non-existing surface.";
// Colour used by the drawing forms that take no colour argument.
constexpr uint32_t kSurfaceWhite = 0xFFFFFF;

// Goes from surface id to its texture page and then to the texture. An unknown id gives null, so a
// caller that dereferences the result must have checked the surface first.
D3DTexture* TextureOf(int32_t id)
{
    const Surface* surface = Surface_Get(id);
    return surface ? GR_Texture_Get(surface->page) : nullptr;
}

// True when the surface exists; else the message.
bool CheckSurface(int32_t id)
{
    if (Surface_Exists(id))
        return true;
    // The message goes in as an argument to a fixed format, so it is never read as a format string
    // itself.
    Error_Print("%s", kNoSurface);
    return false;
}

// One pixel, red in the low byte and alpha on top; 0 when nothing was read.
uint32_t ReadPixel(int32_t id, int32_t x, int32_t y)
{
    // Geometry still waiting in the vertex builder has to be drawn first, or the read would miss
    // it.
    VertexBuilder_Flush();
    uint8_t* pixels = GR_D3D_ReadPixels(TextureOf(id), x, y, 1, 1);
    // The rectangle is one pixel wide and high, so the buffer holds four bytes.
    if (!pixels)
        return 0;
    // Each byte is widened to unsigned before shifting, so a high alpha cannot run into a sign
    // bit. Bytes 0x11, 0x22, 0x33, 0xFF give 0xFF332211.
    const uint32_t value = uint32_t(pixels[0]) | uint32_t(pixels[1]) << 8 | uint32_t(pixels[2]) << 16 |
                           uint32_t(pixels[3]) << 24;
    // The read hands over its buffer, so it is released here once the value has been packed.
    MemoryManager_Free(pixels);
    return value;
}

// Reads a rectangle of the surface and writes it as a PNG with its alpha unchanged, unlike
// SaveScreenRect. When nothing can be read, no file is written.
void SaveRect(int32_t id, const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // As in ReadPixel, pending geometry must reach the surface before its pixels are fetched.
    VertexBuilder_Flush();
    uint8_t* pixels = GR_D3D_ReadPixels(TextureOf(id), x, y, width, height);
    if (!pixels)
        return;
    write_png_file(fileName, pixels, width, height);
    MemoryManager_Free(pixels);
}

void CopyRect(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t width,
              int32_t height)
{
    // Leaving here is balanced: no render state has been pushed and no target needs resetting.
    if (!Surface_SetTarget(0, dest))
        return;
    // Blending off: the destination rectangle becomes a copy of the source.
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    // The size of the whole destination goes along with the rectangle, since the copy call takes
    // both the target's dimensions and the position within it.
    const D3DTexture* target = TextureOf(dest);
    GR_D3D_CopyTextureToTarget(target->width, target->height, x, y, TextureOf(source), sx, sy, width, height);
    // Undo in reverse order: the render states come back first, then the previous target. Every
    // path past the successful Surface_SetTarget must reach both calls, or later drawing would
    // keep the copy's settings.
    g_RenderStateManager.PopState();
    Surface_ResetTarget();
}

// A rectangle of the back buffer as an opaque PNG.
void SaveScreenRect(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    uint8_t* pixels = GR_D3D_ReadScreenPixels(x, y, width, height);
    if (!pixels)
        return;
    // Alpha is the fourth byte of each pixel, so a 2 by 2 image sets bytes 3, 7, 11 and 15. The
    // factors are widened to size_t before multiplying, so the byte count is not computed in
    // 32-bit int.
    for (size_t i = 3; i < size_t(width) * size_t(height) * 4; i += 4)
        pixels[i] = 255;
    write_png_file(fileName, pixels, width, height);
    MemoryManager_Free(pixels);
}

// Common end of both tiled builtins. The tiling is bounded by the current room's width and height,
// starting from zero, with both direction flags on.
void SurfaceBuiltins_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    // The room supplies the bounds, so without one nothing is drawn. This comes before the surface
    // check, so a missing surface is not reported either.
    if (!Room_Current)
        return;
    if (!CheckSurface(id))
        return;
    Surface_DrawTiled(id, x, y, xscale, yscale, true, true, 0.0f, 0.0f, float(Room_Current->width),
                      float(Room_Current->height), colour, alpha);
}

}  // namespace

// Binds to slot 0 and turns the outcome into 1 or 0. F_SurfaceSetTarget goes through here too, so
// both routes give the same answer.
int32_t LXL_surface_set_target(int32_t id)
{
    return Surface_SetTarget(0, id) ? 1 : 0;
}

// Counterpart of LXL_surface_set_target; 0 tells the caller that the reset did not succeed.
int32_t LXL_surface_reset_target()
{
    return Surface_ResetTarget() ? 1 : 0;
}

void F_SurfaceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t width = I(args, 0);
    const int32_t height = I(args, 1);
    // Dimensions are checked before anything is created, so 0 by 64 prints the error and returns
    // 0. There is no upper limit here, unlike in F_SurfaceResize.
    if (width < 1 || height < 1) {
        Error_Print("Can't create a surface with either a width or height with a value less than or equal to zero");
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Surface_Create(width, height, -1));
}

// Takes no arguments into account: it reports the call as unsupported and answers -1, creating
// nothing.
void F_SurfaceCreateExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Error_Print("surface_create_ext() not supported");
    Result_SetReal(result, -1.0);
}

void F_SurfaceFree(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    // A negative id is ignored without a message, so a script may free a variable that still holds
    // -1.
    if (id < 0)
        return;
    // A bound target must stay alive until it is reset; freeing it here would leave the target
    // stack naming a surface that is gone.
    if (Surface_IsTarget(id)) {
        Error_Print("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                    "surface stack.");
        return;
    }
    Surface_Free(id, false);
}

void F_SurfaceExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Surface_Exists(I(args, 0)) ? 1.0 : 0.0);
}

void F_SurfaceGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Surface_GetWidth(I(args, 0)));
}

void F_SurfaceGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Surface_GetHeight(I(args, 0)));
}

void F_SurfaceGetTexture(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The result is the surface's texture page stored as a pointer value, or the real -1 when the
    // surface is missing. The two cases therefore differ in value type as well as in number.
    const Surface* surface = Surface_Get(I(args, 0));
    if (!surface) {
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetPointer(result, surface->page);
}

void F_SurfaceSetTarget(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, LXL_surface_set_target(I(args, 0)));
}

void F_SurfaceSetTargetExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t slot = I(args, 0);
    // Slots run up to 3; a higher number answers 0 without trying to bind.
    if (slot > 3) {
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Surface_SetTarget(slot, I(args, 1)) ? 1.0 : 0.0);
}

void F_SurfaceResetTarget(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, LXL_surface_reset_target());
}

void F_SurfaceGetTarget(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Surface_GetTarget());
}

void F_SurfaceGetTargetExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Surface_GetTargetExt(I(args, 0)));
}

void F_SurfaceGetPixelExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    if (!CheckSurface(id))
        return;
    // The full 32-bit value, alpha included. It is unsigned, so an opaque pixel gives a large
    // positive number, not a negative one.
    Result_SetReal(result, ReadPixel(id, I(args, 1), I(args, 2)));
}

void F_SurfaceGetPixel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    // A missing surface prints the message and answers 0, which is also what black gives.
    if (!CheckSurface(id)) {
        Result_SetReal(result, 0.0);
        return;
    }
    // Masks the alpha off: 0xFF332211 becomes 0x332211.
    Result_SetReal(result, ReadPixel(id, I(args, 1), I(args, 2)) & 0xFFFFFF);
}

void F_SurfaceCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Arguments are the destination and its position, then the source. Both surfaces are checked
    // before CopyRect, which uses their textures without checking again.
    const int32_t dest = I(args, 0);
    if (!CheckSurface(dest))
        return;
    const int32_t source = I(args, 3);
    if (!CheckSurface(source))
        return;
    // The whole source is copied, from its corner at (0, 0) and at its own size.
    CopyRect(dest, I(args, 1), I(args, 2), source, 0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t dest = I(args, 0);
    if (!CheckSurface(dest))
        return;
    const int32_t source = I(args, 3);
    if (!CheckSurface(source))
        return;
    // Arguments 4 to 7 choose the source rectangle as x, y, width and height, which are passed on
    // without clipping here.
    CopyRect(dest, I(args, 1), I(args, 2), source, I(args, 4), I(args, 5), I(args, 6), I(args, 7));
}

void F_SurfaceSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    if (!CheckSurface(id))
        return;
    // The sizes are asked for only after the check, so the rectangle covers an existing surface
    // exactly.
    SaveRect(id, Arg_GetString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void F_SurfaceSavePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    if (!CheckSurface(id))
        return;
    // The rectangle comes from the script as x, y, width and height, not as two corners.
    SaveRect(id, Arg_GetString(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5));
}

void F_SurfaceResize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const int32_t width = I(args, 1);
    const int32_t height = I(args, 2);
    // Both sides must lie within 1 to 8192; 8192 itself is accepted. On this and the other error
    // paths result stays as it was passed in.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        Error_Print("Invalid surface dimensions");
        return;
    }
    // The application surface is not resized here. The size is left in g_DrawStage with a pending
    // flag, and a second call before it is picked up replaces the first size.
    if (id == g_Surfaces.applicationSurface) {
        g_DrawStage.resizeWidth = width;
        g_DrawStage.resizeHeight = height;
        g_DrawStage.resizePending = true;
        // Reports that the request was accepted, not that the surface already has the new size.
        Result_SetReal(result, 1.0);
        return;
    }
    // Tested after the application surface branch, so a request for that surface is recorded
    // without this check.
    if (!Surface_Exists(id)) {
        Error_Print("Surface does not exist");
        return;
    }
    if (Surface_Resize(id, width, height))
        Result_SetReal(result, 1.0);
}

void F_ScreenSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The rectangle is given by its edges, so width and height are the differences: left 100 and
    // right 740 save 640 columns.
    const AppSurfaceRect rect = Window_GetAppSurfaceRect();
    SaveScreenRect(Arg_GetString(args, 0), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void F_ScreenSavePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    int32_t x = I(args, 1);
    int32_t y = I(args, 2);
    int32_t width = I(args, 3);
    int32_t height = I(args, 4);
    // Cuts off what lies left of the window: x -10 with width 100 becomes x 0 with width 90,
    // keeping the right edge where it was. Rows above the top are treated the same way.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // Cuts the far side, using the x and y already corrected above. In a window 640 wide, x 600
    // with width 100 leaves 40.
    width = std::min(width, DrawStage_WindowWidth() - x);
    height = std::min(height, DrawStage_WindowHeight() - y);
    // A rectangle wholly outside the window has shrunk to nothing or below, and no file is
    // written.
    if (width < 1 || height < 1)
        return;
    SaveScreenRect(Arg_GetString(args, 0), x, y, width, height);
}

void F_SurfaceDepthDisable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The script passes "disable" while the global stores "enabled", hence the negation;
    // F_SurfaceGetDepthDisable turns it back.
    g_SurfaceDepth = !Arg_GetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SurfaceDepth ? 0.0 : 1.0);
}

void F_DrawSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The id is checked once here, so a missing surface prints the message and the draw is
    // skipped.
    const int32_t id = I(args, 0);
    if (CheckSurface(id))
        Surface_Draw(id, F(args, 1), F(args, 2));
}

void F_DrawSurfaceExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    if (CheckSurface(id))
        Surface_DrawExt(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

void F_DrawSurfaceGeneral(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Arguments 1 to 9 are plain numbers, 10 to 13 the four colours and 14 the alpha. The readers
    // F and C must match these positions, since nothing later would notice a swap.
    const int32_t id = I(args, 0);
    if (CheckSurface(id))
        Surface_DrawGeneral(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                            F(args, 8), F(args, 9), C(args, 10), C(args, 11), C(args, 12), C(args, 13), F(args, 14));
}

void F_DrawSurfacePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No check up front: Surface_DrawPart returns false for a missing surface. Scale is fixed at
    // 1, and the alpha is the current drawing alpha.
    if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1.0f,
                          1.0f, kSurfaceWhite, GR_Draw_GetAlpha()))
        Error_Print("%s", kNoSurface);
}

void F_DrawSurfacePartExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Same call as the plain form, with scale, colour and alpha taken from arguments 7 to 10.
    if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          F(args, 7), F(args, 8), C(args, 9), F(args, 10)))
        Error_Print("%s", kNoSurface);
}

void F_DrawSurfaceStretched(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    // White together with the current drawing alpha stands in for the colour and alpha that the
    // extended form reads from arguments 5 and 6.
    if (CheckSurface(id))
        Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), kSurfaceWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    if (CheckSurface(id))
        Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

void F_DrawSurfaceTiled(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Unscaled tiles in white with the current alpha; the room and surface checks are made inside
    // the shared helper.
    SurfaceBuiltins_DrawTiled(I(args, 0), F(args, 1), F(args, 2), 1.0f, 1.0f, kSurfaceWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SurfaceBuiltins_DrawTiled(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}
