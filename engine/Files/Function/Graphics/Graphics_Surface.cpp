// Surface builtins: make, free, bind, copy, read back, save and draw
// off-screen render targets.
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_SurfaceCopy.h"
#include "Files/Graphics/Surface/Graphics_SurfaceSave.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

// Lets scripts manage surfaces by integer id and draw them. Handlers unpack their arguments, check
// the id where needed, and pass the work to the Surface_ functions, turning the outcome into a
// script real or pointer. The two LXL_ functions bind and unbind slot 0 for typed callers, and the
// matching builtins go through them. Shared state lies in globals: the surface table with the
// application surface's id, the depth switch, and the draw stage that holds a postponed resize. A
// bound surface has to be unbound before it can be freed.
int32_t LXL_surface_set_target(int32_t id)
{
    return Surface_SetTarget(0, id) ? 1 : 0;
}

// Takes no id or slot, since Surface_ResetTarget itself decides what to unbind. The 1 or 0 tells
// the script whether that succeeded.
int32_t LXL_surface_reset_target()
{
    return Surface_ResetTarget() ? 1 : 0;
}

namespace {

constexpr const char* kNoSurface = "Trying to use non-existing surface.";
constexpr uint32_t kSurfaceWhite = 0xFFFFFF;

// True when the surface exists; else the message.
bool CheckSurface(int32_t id)
{
    // The message is printed here, so callers simply return or skip the draw when this gives
    // false.
    if (Surface_Exists(id))
        return true;
    Error_Print("%s", kNoSurface);
    return false;
}

// Four reals from the argument at first on: a place and a size.
struct SurfaceRect {
    float x;
    float y;
    float width;
    float height;
};

// Reads four consecutive arguments, so RectArgs(args, 1) takes 1 to 4 and the caller's next
// argument is 5.
SurfaceRect RectArgs(const RValue* args, int first)
{
    const float x = F(args, first);
    const float y = F(args, first + 1);
    const float width = F(args, first + 2);
    return {x, y, width, F(args, first + 3)};
}

// The tiles cover the current room; nothing is drawn outside a room.
void DrawSurfaceTiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    // Tested ahead of the id, so a call without a room stays silent even when the surface does not
    // exist. The room's size is also needed below.
    if (!Room_Current)
        return;
    if (!CheckSurface(id))
        return;
    Surface_DrawTiled(id, x, y, xscale, yscale, true, true, 0.0f, 0.0f, float(Room_Current->width),
                      float(Room_Current->height), colour, alpha);
}

void F_SurfaceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t width = I(args, 0);
    const int32_t height = I(args, 1);
    // Both sides must be at least 1: 1 by 1 is accepted, 0 by 64 is refused with a result of 0.
    if (width < 1 || height < 1) {
        Error_Print("Can't create a surface with either a width or height with a value less than or equal to zero");
        Result_SetReal(result, 0.0);
        return;
    }
    const int32_t id = Surface_Create(width, height, -1);
    // The id is handed back as a real, the form in which the other builtins later receive it.
    Result_SetReal(result, id);
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGraphics, "Create %ix%i surface (id %i)", width, height, id);
}

// Reads none of its three arguments and creates nothing; the script gets -1 after the message.
void F_SurfaceCreateExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Error_Print("surface_create_ext() not supported");
    Result_SetReal(result, -1.0);
}

void F_SurfaceResize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const int32_t width = I(args, 1);
    const int32_t height = I(args, 2);
    // Accepts 1 to 8192 on each side, so 8192 passes and 8193 does not. Standing before the
    // application surface branch, the limit holds for that surface too. On refusal the result is
    // not set.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        Error_Print("Invalid surface dimensions");
        return;
    }
    // The application surface is not resized here. The size is stored in the draw stage and
    // flagged as pending, so the 1 returned means the request was accepted, not that the surface
    // already has its new size. No existence test or debug message happens on this path.
    if (id == g_Surfaces.applicationSurface) {
        g_DrawStage.resizeWidth = width;
        g_DrawStage.resizeHeight = height;
        g_DrawStage.resizePending = true;
        Result_SetReal(result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_Print("Surface does not exist");
        return;
    }
    // A failed resize leaves without setting the result or logging; 1 is returned only after
    // success.
    if (!Surface_Resize(id, width, height))
        return;
    Result_SetReal(result, 1.0);
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGraphics, "Resize surface to %ix%i (id %i)", width, height, id);
}

void F_SurfaceFree(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    // Negative ids are ignored without a message, so a script may free an id that holds -1.
    if (id < 0)
        return;
    // A surface still bound as a target must not disappear under the drawing that goes to it, so
    // the call is refused and the surface stays. The script has to reset the target first and then
    // free it again.
    if (Surface_IsTarget(id)) {
        Error_Print("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                    "surface stack.");
        return;
    }
    Surface_Free(id, false);
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGraphics, "Free surface (id %i)", id);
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
    // The lookup doubles as the existence test. A missing surface gives the real -1 without a
    // message, so scripts can test the result.
    const Surface* surface = Surface_Get(I(args, 0));
    if (!surface) {
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetPointer(result, surface->page);
}

void F_SurfaceGetTarget(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Surface_GetTarget());
}

void F_SurfaceSetTarget(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, LXL_surface_set_target(I(args, 0)));
}

void F_SurfaceGetTargetExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Surface_GetTargetExt(I(args, 0)));
}

// The general form of surface_set_target, which always uses slot 0.
void F_SurfaceSetTargetExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t slot = I(args, 0);
    // Slots above 3 are turned down with 0 before the surface code sees them, so 3 is the highest
    // slot a script can bind.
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

void F_SurfaceDepthDisable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Stored the other way round from the script's argument: disabling with true sets the global
    // to false. F_SurfaceGetDepthDisable inverts it again, so the script reads back what it set.
    // Change both together.
    g_SurfaceDepth = !Arg_GetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SurfaceDepth ? 0.0 : 1.0);
}

void F_DrawSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const float x = F(args, 1);
    const float y = F(args, 2);
    if (CheckSurface(id))
        Surface_Draw(id, x, y);
}

// All arguments are read before the id is checked, so their conversion takes place even when
// nothing is drawn.
void F_DrawSurfaceExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const float x = F(args, 1);
    const float y = F(args, 2);
    const float xscale = F(args, 3);
    const float yscale = F(args, 4);
    const float angle = F(args, 5);
    const uint32_t colour = C(args, 6);
    const float alpha = F(args, 7);
    if (CheckSurface(id))
        Surface_DrawExt(id, x, y, xscale, yscale, angle, colour, alpha);
}

// Shares its drawing call with the ext form, giving white and the current draw alpha where that
// one reads arguments 5 and 6.
void F_DrawSurfaceStretched(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const SurfaceRect rect = RectArgs(args, 1);
    if (CheckSurface(id))
        Surface_DrawStretched(id, rect.x, rect.y, rect.width, rect.height, kSurfaceWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const SurfaceRect rect = RectArgs(args, 1);
    const uint32_t colour = C(args, 5);
    const float alpha = F(args, 6);
    if (CheckSurface(id))
        Surface_DrawStretched(id, rect.x, rect.y, rect.width, rect.height, colour, alpha);
}

void F_DrawSurfacePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No CheckSurface here: Surface_DrawPart reports failure through its return value, and the
    // same message is printed then. Scales of 1, white and the draw alpha replace arguments 7 to
    // 10 of the ext form.
    if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1.0f,
                          1.0f, kSurfaceWhite, GR_Draw_GetAlpha()))
        Error_Print("%s", kNoSurface);
}

void F_DrawSurfacePartExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!Surface_DrawPart(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          F(args, 7), F(args, 8), C(args, 9), F(args, 10)))
        Error_Print("%s", kNoSurface);
}

void F_DrawSurfaceGeneral(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    // Arguments 1 to 4 describe the part of the surface; the place, scales and angle follow at 5
    // to 9, the four colours at 10 to 13 and alpha at 14.
    const SurfaceRect part = RectArgs(args, 1);
    const float x = F(args, 5);
    const float y = F(args, 6);
    const float xscale = F(args, 7);
    const float yscale = F(args, 8);
    const float angle = F(args, 9);
    const uint32_t c1 = C(args, 10);
    const uint32_t c2 = C(args, 11);
    const uint32_t c3 = C(args, 12);
    const uint32_t c4 = C(args, 13);
    const float alpha = F(args, 14);
    if (CheckSurface(id))
        Surface_DrawGeneral(id, part.x, part.y, part.width, part.height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                            alpha);
}

void F_DrawSurfaceTiled(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DrawSurfaceTiled(I(args, 0), F(args, 1), F(args, 2), 1.0f, 1.0f, kSurfaceWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DrawSurfaceTiled(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

void F_SurfaceSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    if (!CheckSurface(id))
        return;
    // The whole surface is the rectangle from 0, 0 with its own size. The id must be checked
    // before this, as both size queries depend on it.
    Surface_SaveRect(id, fileName, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void F_SurfaceSavePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    const int32_t x = I(args, 2);
    const int32_t y = I(args, 3);
    const int32_t width = I(args, 4);
    const int32_t height = I(args, 5);
    if (!CheckSurface(id))
        return;
    // The rectangle goes on as the script gave it, with no clamping to the surface's size here.
    Surface_SaveRect(id, fileName, x, y, width, height);
}

void F_SurfaceGetPixel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const int32_t x = I(args, 1);
    const int32_t y = I(args, 2);
    if (!CheckSurface(id)) {
        Result_SetReal(result, 0.0);
        return;
    }
    // Only the low 24 bits are returned: a pixel of 0xFF000080 gives 128. F_SurfaceGetPixelExt
    // returns the value without this mask.
    Result_SetReal(result, Surface_GetPixel(id, x, y) & 0xFFFFFF);
}

void F_SurfaceGetPixelExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = I(args, 0);
    const int32_t x = I(args, 1);
    const int32_t y = I(args, 2);
    // Leaves the result unset for a missing surface, while F_SurfaceGetPixel sets it to 0.
    if (!CheckSurface(id))
        return;
    Result_SetReal(result, Surface_GetPixel(id, x, y));
}

void F_SurfaceCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t dest = I(args, 0);
    const int32_t x = I(args, 1);
    const int32_t y = I(args, 2);
    const int32_t source = I(args, 3);
    // The destination is tested first and the test stops at the first failure, so two missing
    // surfaces still give one message.
    if (!CheckSurface(dest) || !CheckSurface(source))
        return;
    // Copies the source from 0, 0 at its full size; x and y are the place in the destination.
    Surface_CopyRect(dest, x, y, source, 0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t dest = I(args, 0);
    const int32_t x = I(args, 1);
    const int32_t y = I(args, 2);
    const int32_t source = I(args, 3);
    const int32_t left = I(args, 4);
    const int32_t top = I(args, 5);
    const int32_t width = I(args, 6);
    const int32_t height = I(args, 7);
    if (!CheckSurface(dest) || !CheckSurface(source))
        return;
    // The same copy with the source rectangle chosen by the script, from arguments 4 to 7, passed
    // on unclamped.
    Surface_CopyRect(dest, x, y, source, left, top, width, height);
}

}  // namespace

// Each count must reach past the highest argument its handler reads: draw_surface_general reads up
// to 14 and is listed with 15.
const BuiltinRow kGraphicsSurfaceRows[] = {
    {"surface_create", F_SurfaceCreate, 2, 0},
    {"surface_create_ext", F_SurfaceCreateExt, 3, 0},
    {"surface_resize", F_SurfaceResize, 3, 0},
    {"surface_free", F_SurfaceFree, 1, 0},
    {"surface_exists", F_SurfaceExists, 1, 0},
    {"surface_get_width", F_SurfaceGetWidth, 1, 0},
    {"surface_get_height", F_SurfaceGetHeight, 1, 0},
    {"surface_get_texture", F_SurfaceGetTexture, 1, 0},
    {"surface_get_target", F_SurfaceGetTarget, 0, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1, 0},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1, 0},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2, 0},
    {"surface_reset_target", F_SurfaceResetTarget, 0, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1, 0},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, 0},
    {"draw_surface", F_DrawSurface, 3, 0},
    {"draw_surface_ext", F_DrawSurfaceExt, 8, 0},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5, 0},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 0},
    {"draw_surface_part", F_DrawSurfacePart, 7, 0},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11, 0},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15, 0},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3, 0},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 0},
    {"surface_save", F_SurfaceSave, 2, 0},
    {"surface_save_part", F_SurfaceSavePart, 6, 0},
    {"surface_getpixel", F_SurfaceGetPixel, 3, 0},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3, 0},
    {"surface_copy", F_SurfaceCopy, 4, 0},
    {"surface_copy_part", F_SurfaceCopyPart, 8, 0},
};
// The span only views the array, and takes its length from it, so a new row needs no count changed
// here.
const std::span<const BuiltinRow> g_GraphicsSurfaceRows = kGraphicsSurfaceRows;
