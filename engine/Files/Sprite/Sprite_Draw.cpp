// Drawing a sprite: the frame is chosen and wrapped, the draw culled
// against the visible area where it culls, and the frame handed to the
// texture page entry drawers (or the whole-page drawers for a sprite
// without entries), to the nine-slice drawer, to the vector drawer or to the
// skeleton drawer, which skeleton sprites reach without culling.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kSpriteDrawPi = 3.1415927f;
// White as the nine-slice drawer is given it, without the top byte that the other constant sets.
constexpr uint32_t kSpriteDrawWhite = 0xFFFFFF;
// The vector and skeleton drawers' colour argument of the plain draws: -1.
constexpr uint32_t kSpriteDrawPlainWhite = 0xFFFFFFFF;
constexpr const char* kNineSliceRefusal =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// A frame number as an integer; values beyond the integer range give 0.
int32_t FrameIndex(double frame)
{
    // Negated so that NaN is caught as well as infinities; casting any of these would be
    // undefined. Accepted values are truncated toward zero: 3.9 gives 3 and -0.5 gives 0.
    if (!(std::fabs(frame) < double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int32_t(frame);
}

// The number tells which draw call failed, as each numbered call site below passes its own. Zero
// leaves the number out of the message.
void ReportFailure(const char* name, int32_t number)
{
    if (number == 0)
        g_pDebugConsole->Output("Error attempting to draw sprite %s\n", name ? name : "");
    else
        g_pDebugConsole->Output("Error attempting to draw sprite (%d) %s\n", number, name ? name : "");
}

// True when a draw of radius r around (cx, cy) misses the visible area.
bool Culled(float cx, float cy, float r)
{
    if (g_NoCulling)
        return false;
    // Has to come before g_CullRect is read.
    Graphics_UpdateCullRect();
    const GR_Area& area = g_CullRect;
    // Tests the square around the circle, one side at a time. With the area's left edge at 0, cx =
    // -20 and r = 16, 16 is less than 20 and the draw is outside. A NaN makes each comparison
    // false, so such a draw is not culled.
    const bool outside = r < area.top - cy || r < cy - area.bottom || r < area.left - cx || r < cx - area.right;
    if (!outside)
        return false;
    // A camera that is not a plain 2-D one sees what the rectangle cannot tell.
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    // A draw outside the rectangle is still let through when g_GameVersion2 is set and the active
    // camera is not 2-D.
    return !(g_GameVersion2 && camera && !camera->Is2D());
}

bool NineSliceOn(const CNineSliceData* data)
{
    return data && data->enabled;
}

// The skeleton drawer with the instance as the current drawing instance.
void DrawSkeletonOf(CInstance* instance, SkeletonSprite* skeleton, float frame, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha)
{
    // It has to be a named variable: a temporary would be destroyed at the end of this statement,
    // before the draw.
    const SkeletonOwnerScope owner(instance);
    SkeletonSprite_Draw(skeleton, frame, x, y, xscale, yscale, angle, colour, alpha);
}

}  // namespace

void CSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) const
{
    ProfilerScope section(PROFILE_SPRITE_DRAW);
    // The frame count is checked before the frame is wrapped. A sequence sprite draws nothing for
    // a negative frame, while other sprites pass it on to be wrapped.
    if (num_subimages < 1 || (sequence && frame < 0.0f))
        return;
    // Skeletons leave before the cull test, so cull_radius plays no part for them.
    if (type == SPRITE_TYPE_SKELETON) {
        if (skeleton)
            SkeletonSprite_Draw(skeleton, SpriteSkeleton_DrawFrame(*this, frame), x, y, xscale, yscale, angle, colour,
                                alpha);
        return;
    }
    // Floored before the conversion, so -0.5 becomes frame -1 before wrapping. DrawInstance and
    // DrawSimple truncate instead and get 0.
    const int32_t f = WrapFrame(FrameIndex(std::floor(frame)));
    // The larger of the two scaled radii covers the sprite on both axes, and fabs handles mirrored
    // scales: a radius of 20 at scales -3 and 1 gives 60.
    const float radius = std::max(std::fabs(float(cull_radius) * xscale), std::fabs(float(cull_radius) * yscale));
    if (Culled(x, y, radius))
        return;
    if (type == SPRITE_TYPE_VECTOR) {
        DrawVector(f, float(xoffset), float(yoffset), x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (NineSliceOn(nineslice)) {
        // The nine-slice drawer takes a target size in pixels rather than scales, and the angle in
        // degrees.
        nineslice->Draw(x, y, float(width) * xscale, float(height) * yscale, angle, colour, alpha, f, this, false);
        return;
    }
    // Only the entry and page drawers take radians; the skeleton, vector and nine-slice branches
    // above pass degrees on.
    const float radians = angle * kSpriteDrawPi / 180.0f;
    // A sprite draws from its texture page entries when it has them, otherwise from whole pages.
    // Both drawers get the same arguments and return false on failure.
    const bool drawn = HasEntries()
        ? GR_TPE_DrawExt(GetFrameEntry(f), float(xoffset), float(yoffset), x, y, xscale, yscale, radians, colour, alpha)
        : GR_Texture_DrawExt(GetFramePage(f), float(xoffset), float(yoffset), x, y, xscale, yscale, radians, colour,
                             alpha);
    if (!drawn)
        ReportFailure(name, 0);
}

// Takes its placement, blend colour and alpha from the instance, which must not be null. It
// follows the same order as Draw, but skeletons are drawn with the instance set as the owner.
void CSprite::DrawInstance(CInstance* instance) const
{
    const float x = instance->x, y = instance->y;
    const float xscale = instance->imageXScale, yscale = instance->imageYScale;
    if (type == SPRITE_TYPE_SKELETON) {
        if (skeleton)
            DrawSkeletonOf(instance, skeleton, SpriteSkeleton_InstanceFrame(*this, instance), x, y, xscale, yscale,
                           instance->imageAngle, instance->imageBlend, instance->imageAlpha);
        return;
    }
    const float radius = std::max(std::fabs(float(cull_radius) * xscale), std::fabs(float(cull_radius) * yscale));
    // Also keeps a sprite without frames away from WrapFrame below.
    if (Culled(x, y, radius) || num_subimages < 1)
        return;
    const int32_t f = WrapFrame(FrameIndex(instance->GetImageIndex()));
    if (type == SPRITE_TYPE_VECTOR) {
        DrawVector(f, float(xoffset), float(yoffset), x, y, xscale, yscale, instance->imageAngle, instance->imageBlend,
                   instance->imageAlpha);
        return;
    }
    if (NineSliceOn(nineslice)) {
        nineslice->Draw(x, y, float(width) * xscale, float(height) * yscale, instance->imageAngle, instance->imageBlend,
                        instance->imageAlpha, f, this, false);
        return;
    }
    const float radians = instance->imageAngle * kSpriteDrawPi / 180.0f;
    if (HasEntries()) {
        if (!GR_TPE_DrawExt(GetFrameEntry(f), float(xoffset), float(yoffset), x, y, xscale, yscale, radians,
                            instance->imageBlend, instance->imageAlpha))
            ReportFailure(name, 3);
    } else if (!GR_Texture_DrawExt(GetFramePage(f), float(xoffset), float(yoffset), x, y, xscale, yscale, radians,
                                   instance->imageBlend, instance->imageAlpha)) {
        ReportFailure(name, 4);
    }
}

// Uses only the instance's position and image index; its scale, angle, blend colour and alpha are
// ignored, and every branch draws at scale 1, unrotated and opaque.
void CSprite::DrawInstanceSimple(CInstance* instance) const
{
    const float x = instance->x, y = instance->y;
    if (type == SPRITE_TYPE_SKELETON) {
        if (skeleton)
            DrawSkeletonOf(instance, skeleton, SpriteSkeleton_InstanceFrame(*this, instance), x, y, 1.0f, 1.0f, 0.0f,
                           kSpriteDrawPlainWhite, 1.0f);
        return;
    }
    // At scale 1 the stored radius needs no adjustment.
    if (Culled(x, y, float(cull_radius)) || num_subimages < 1)
        return;
    const float imageIndex = instance->GetImageIndex();
    if (type == SPRITE_TYPE_VECTOR) {
        DrawVector(WrapFrame(FrameIndex(imageIndex)), float(xoffset), float(yoffset), x, y, 1.0f, 1.0f, 0.0f,
                   kSpriteDrawPlainWhite, 1.0f);
        return;
    }
    if (NineSliceOn(nineslice)) {
        // The index is reduced while still fractional and truncated afterwards; the other branches
        // truncate first and then wrap.
        const int32_t f = FrameIndex(Math_FModPositive(imageIndex, float(num_subimages)));
        nineslice->Draw(x, y, float(width), float(height), 0.0f, kSpriteDrawWhite, 1.0f, f, this, false);
        return;
    }
    const int32_t f = WrapFrame(FrameIndex(imageIndex));
    if (HasEntries()) {
        // The plain drawers take no origin, so the offset is subtracted here: x = 100 with an
        // xoffset of 16 draws at 84.
        if (!GR_TPE_Draw(GetFrameEntry(f), x - float(xoffset), y - float(yoffset)))
            ReportFailure(name, 9);
    } else if (!GR_Texture_Draw(GetFramePage(f), x - float(xoffset), y - float(yoffset))) {
        ReportFailure(name, 8);
    }
}

// The same plain drawing as DrawInstanceSimple, with the frame and position given by the caller
// instead of an instance.
void CSprite::DrawSimple(float frame, float x, float y) const
{
    ProfilerScope section(PROFILE_SPRITE_DRAW_SIMPLE);
    if (num_subimages < 1 || (sequence && frame < 0.0f))
        return;
    if (type == SPRITE_TYPE_SKELETON) {
        // The frame is passed on as given, whereas Draw first runs it through
        // SpriteSkeleton_DrawFrame.
        if (skeleton)
            SkeletonSprite_Draw(skeleton, frame, x, y, 1.0f, 1.0f, 0.0f, kSpriteDrawPlainWhite, 1.0f);
        return;
    }
    const int32_t truncated = FrameIndex(frame);
    if (Culled(x, y, float(cull_radius)))
        return;
    if (type == SPRITE_TYPE_VECTOR) {
        DrawVector(WrapFrame(truncated), float(xoffset), float(yoffset), x, y, 1.0f, 1.0f, 0.0f, kSpriteDrawPlainWhite,
                   1.0f);
        return;
    }
    if (NineSliceOn(nineslice)) {
        // This branch hands over the truncated frame without wrapping it; the branches around it
        // call WrapFrame.
        nineslice->Draw(x, y, float(width), float(height), 0.0f, kSpriteDrawWhite, 1.0f, truncated, this, false);
        return;
    }
    const int32_t f = WrapFrame(truncated);
    if (HasEntries()) {
        if (!GR_TPE_Draw(GetFrameEntry(f), x - float(xoffset), y - float(yoffset)))
            ReportFailure(name, 7);
    } else if (!GR_Texture_Draw(GetFramePage(f), x - float(xoffset), y - float(yoffset))) {
        ReportFailure(name, 6);
    }
}

// Draws a rectangle of the frame. The sprite's origin is not applied, so x and y place the part
// itself, and there is no cull test.
void CSprite::DrawPart(int32_t frame, float left, float top, float partWidth, float partHeight, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) const
{
    // Vector and skeleton sprites are left out silently; only the nine-slice case below prints a
    // message.
    if (num_subimages < 1 || (sequence && frame < 0) || type != SPRITE_TYPE_BITMAP)
        return;
    if (NineSliceOn(nineslice)) {
        Error_Print(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(frame);
    if (HasEntries()) {
        if (!GR_TPE_DrawPart(GetFrameEntry(f), left, top, partWidth, partHeight, x, y, xscale, yscale, 0.0f, colour,
                             alpha))
            ReportFailure(name, 12);
    } else if (!GR_Texture_DrawPart(GetFramePage(f), left, top, partWidth, partHeight, x, y, xscale, yscale, 0.0f,
                                    colour, alpha)) {
        ReportFailure(name, 13);
    }
}

// Like DrawPart but with rotation and four colours, and it is culled by a circle around the middle
// of the part.
void CSprite::DrawGeneral(int32_t frame, float left, float top, float partWidth, float partHeight, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const
{
    if (num_subimages < 1 || (sequence && frame < 0) || type != SPRITE_TYPE_BITMAP)
        return;
    const double radians = double(angle) * 3.141592653589793 / 180.0;
    const float c = float(std::cos(radians));
    const float s = float(std::sin(radians));
    const float m = std::max(xscale, yscale);
    // The middle of the part after turning it about (x, y). At scale 1 a 40 by 20 part at angle 0
    // has its middle at (x + 20, y + 10); at angle 90 the cosine is 0 and the sine 1, which gives
    // (x + 10, y - 20).
    const float cx = x + (c * partWidth * 0.5f + s * partHeight * 0.5f) * m;
    const float cy = y - (s * partWidth * 0.5f - c * partHeight * 0.5f) * m;
    // Half the diagonal reaches every corner whatever the angle: a 30 by 40 part at scale 1 has a
    // radius of 25.
    const float radius = std::sqrt(partWidth * partWidth + partHeight * partHeight) * 0.5f *
        std::max(std::fabs(xscale), std::fabs(yscale));
    // Comes before the nine-slice check, so the refusal is printed only for draws that are not
    // culled.
    if (Culled(cx, cy, radius))
        return;
    if (NineSliceOn(nineslice)) {
        Error_Print(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(frame);
    const float angleRadians = float(radians);
    if (HasEntries()) {
        if (!GR_TPE_DrawGeneral(GetFrameEntry(f), left, top, partWidth, partHeight, x, y, xscale, yscale, angleRadians,
                                c1, c2, c3, c4, alpha))
            ReportFailure(name, 14);
    } else if (!GR_Texture_DrawGeneral(GetFramePage(f), left, top, partWidth, partHeight, x, y, xscale, yscale,
                                       angleRadians, c1, c2, c3, c4, alpha)) {
        ReportFailure(name, 15);
    }
}

// The caller gives all four corners, so neither origin, scale nor angle applies, and nothing is
// culled.
void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) const
{
    if (num_subimages < 1 || (sequence && frame < 0))
        return;
    if (NineSliceOn(nineslice)) {
        Error_Print(kNineSliceRefusal);
        return;
    }
    // There is no whole-page counterpart here: a sprite without entries draws nothing and reports
    // nothing.
    if (!HasEntries())
        return;
    if (!GR_TPE_DrawPos(GetFrameEntry(WrapFrame(frame)), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        ReportFailure(name, 5);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float drawWidth, float drawHeight, uint32_t colour,
                            float alpha) const
{
    // Sizes of zero or less draw nothing, and the width and height checks keep the divisions below
    // from dividing by zero.
    if (num_subimages < 1 || drawWidth <= 0.0f || drawHeight <= 0.0f || width < 1 || height < 1 ||
        (sequence && frame < 0) || type == SPRITE_TYPE_SKELETON)
        return;
    // The scale that brings the frame to the wanted size: a 64 pixel wide sprite drawn 96 wide
    // gets 1.5.
    const float xscale = drawWidth / float(width);
    const float yscale = drawHeight / float(height);
    if (type == SPRITE_TYPE_VECTOR) {
        // A zero origin is passed instead of the sprite's own, so x and y are the top left corner
        // of the stretched image. The bitmap branches below do the same.
        DrawVector(WrapFrame(frame), 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
        return;
    }
    if (NineSliceOn(nineslice)) {
        // The wanted size goes in directly, as this drawer works in pixels. The frame is not
        // wrapped here.
        nineslice->Draw(x, y, drawWidth, drawHeight, 0.0f, colour, alpha, frame, this, true);
        return;
    }
    const int32_t f = WrapFrame(frame);
    if (HasEntries()) {
        if (!GR_TPE_DrawExt(GetFrameEntry(f), 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha))
            ReportFailure(name, 10);
    } else if (!GR_Texture_DrawExt(GetFramePage(f), 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha)) {
        ReportFailure(name, 11);
    }
}

// There is no cull test because x and y only anchor the pattern: with tiling on, copies can be
// visible even when the one at (x, y) is not.
void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                        float alpha) const
{
    if (num_subimages < 1 || (sequence && frame < 0) || type == SPRITE_TYPE_SKELETON)
        return;
    if (type == SPRITE_TYPE_VECTOR) {
        // The vector tiler receives the frame unwrapped, together with the region.
        DrawVectorTiled(frame, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop, regionWidth, regionHeight,
                        colour, alpha);
        return;
    }
    if (NineSliceOn(nineslice)) {
        Error_Print(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(frame);
    // The entry drawer takes no region: it tiles across the visible area.
    if (HasEntries()) {
        if (!GR_TPE_DrawTiled(GetFrameEntry(f), float(xoffset), float(yoffset), x, y, xscale, yscale, htiled, vtiled,
                              colour, alpha))
            ReportFailure(name, 16);
    } else if (!GR_Texture_DrawTiled(GetFramePage(f), float(xoffset), float(yoffset), x, y, xscale, yscale, htiled,
                                     vtiled, regionLeft, regionTop, regionWidth, regionHeight, colour, alpha)) {
        ReportFailure(name, 17);
    }
}
