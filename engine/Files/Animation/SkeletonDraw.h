// Drawing skeleton sprites: a posed skeleton's attachments as triangles in
// the renderer's vertex batch, with per-slot blending and the tint-black
// shader constant, the bounds as lines for debugging, and the sprite draws
// that pose an instance's state or a state made for the call.
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonData.h"

class CInstance;
class CSprite;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonInstance;
struct SkeletonSprite;

// The blend factors of the render state manager for a slot's blend mode.
struct SkeletonBlendFactors {
    uint32_t source, destination;
};
SkeletonBlendFactors SkeletonBlend_Factors(SkeletonBlendMode mode, bool premultiplied);

// The shared buffer of world vertices (x, y pairs), holding at least `count`
// pairs; it only grows, to powers of two, aligned to 128 bytes.
float* Skeleton_GetVertexBuffer(int32_t count);

// Every slot's region, mesh or clipped geometry in draw order, coloured by
// the skeleton, slot, attachment and draw colour (red in the low byte).
void SkeletonInstance_DrawSkeleton(SkeletonSprite* sprite, const Skeleton* skeleton, uint32_t colour, float alpha);
// The bounds' box and every polygon as lines in the draw colour.
void SkeletonBounds_Draw(const SkeletonBounds* bounds);

// The sprite draw: the current skeleton owner's state posed with the owner,
// else a default pose of a state made for the call.
void SkeletonSprite_Draw(SkeletonSprite* sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
// draw_skeleton: the named (else first) animation and skin on the
// instance's own state when it has one, else on a state made for the call.
void SkeletonSprite_DrawPose(SkeletonSprite* sprite, const char* animation, const char* skin, float frame, float x,
                             float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                             CInstance* instance);
// draw_skeleton_time: the pose at a time in seconds.
void SkeletonSprite_DrawTime(SkeletonSprite* sprite, const char* animation, const char* skin, float time, float x,
                             float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// draw_skeleton_instance: a copy of the source's state with its created
// attachments, posed with the named animation and skin.
void SkeletonSprite_DrawInstance(SkeletonSprite* sprite, const SkeletonInstance* source, const char* animation,
                                 const char* skin, float frame, float x, float y, float xscale, float yscale,
                                 float angle, uint32_t colour, float alpha);
// draw_skeleton_collision: only the bounds, timed by the given sprite.
void SkeletonSprite_DrawCollision(SkeletonSprite* sprite, const char* animation, float frame, float x, float y,
                                  float xscale, float yscale, float angle, const CSprite* timing);
