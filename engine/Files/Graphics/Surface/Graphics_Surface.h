// Surfaces: render-target texture pages behind numbered handles, and the
// stack that binding a surface as the draw target pushes: it saves the
// viewport, the view or camera, the matrices, the culling switch and the
// four target slots, and popping it restores them.
#pragma once

#include <cstdint>

#include "Files/Graphics/Matrix.h"

class IBitmap;

struct Surface {
    int32_t id;
    int32_t page;  // -1 while it is re-made
    int32_t width;
    int32_t height;
};

constexpr int32_t SURFACE_NO_APPLICATION = int32_t(0xFEEEDEAD);
constexpr int32_t SURFACE_STACK_SIZE = 17;
constexpr int32_t SURFACE_TARGET_SLOTS = 4;

struct SurfaceStackEntry {
    int32_t viewport[4];
    float viewArea[5];  // x, y, width, height, angle
    Matrix view;
    Matrix projection;
    bool noCulling;
    int32_t targets[SURFACE_TARGET_SLOTS];
};

struct SurfaceState {
    int32_t nextId = 0;
    int32_t applicationSurface = SURFACE_NO_APPLICATION;
    int32_t applicationWidth = 0;
    int32_t applicationHeight = 0;
    int32_t targets[SURFACE_TARGET_SLOTS] = {-1, -1, -1, -1};
    SurfaceStackEntry stack[SURFACE_STACK_SIZE];
    int32_t stackCount = 0;
};
extern SurfaceState g_Surfaces;

// surface_depth_disable sets it to the negation of its argument; surfaces
// made while it is set get a depth buffer.
extern bool g_SurfaceDepth;

// id < 0: a new surface; otherwise the existing one is re-made at the new
// size. -1 on failure, which leaves no new record behind; a surface that the
// device has no room to re-make keeps its texture and size. Quiet when the
// device had no room for it just before: the failure is not reported again.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, bool quiet = false);
bool Surface_Exists(int32_t id);
Surface* Surface_Get(int32_t id);
// The surfaces that exist, the application surface among them.
int32_t Surface_CountUsed();
// Every surface record, in the map's order.
void Surface_ForEach(void (*visit)(const Surface* surface, void* user), void* user);
// -1 for none; the application surface answers from its stored size.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// The application surface only with force.
void Surface_Free(int32_t id, bool force);
Surface* Surface_ReleaseTexture(int32_t id);
void Surface_FreeAll();
// Frees every record without touching textures (the page table goes with them).
void Surface_ClearMap();
// False (the surface as it was) while it is a target, or when the device has
// no room for the new size.
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
bool Surface_IsTarget(int32_t id);
bool Surface_SetTarget(int32_t slot, int32_t id);
// Target 0 as Surface_SetTarget makes it, but the viewport, the view and the
// camera stay: what is drawn lands where it would have in the previous
// target. Reset with Surface_ResetTarget.
bool Surface_SetTargetKeepingView(int32_t id);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int32_t slot);
// A new 32-bit image of the rectangle; the part outside the surface is 0.
// Null when the memory or the device has no room for it.
IBitmap* Surface_GetPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// surface_save: the whole surface as a PNG file.
bool Surface_Save(int32_t id, const char* fileName);

// Angles in degrees.
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                       float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour,
                       float alpha);
