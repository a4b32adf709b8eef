/*
 * Draws a room without layers, from back to front: backgrounds, then instances, tiles and
 * particles by falling depth, then foregrounds. DrawLegacyRoom picks one of two walks for the
 * middle part: a three-way merge, or a shorter one when there are instances but no tiles. Both
 * start at the tail of the active list, its deepest instance, and need the tiles sorted deepest
 * first.
 */
#include "Files/Room/Room_DrawLegacy.h"

#include <algorithm>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Room/Room.h"

namespace {

// Items are capped at 11000, so even the deepest stays in front of the backgrounds at 12000.
constexpr float kBackgroundDepth = 12000.0f;
constexpr float kForegroundDepth = -12000.0f;
constexpr float kAfterForegroundDepth = -13000.0f;
constexpr float kItemDepthLimit = 11000.0f;
// Particle depths at or below this count as none.
constexpr float kNoParticleDepth = -1e8f;
constexpr uint32_t kLegacyDrawStateMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE |
    INSTANCE_FLAG_DESTROY_DEFERRED;

void DrawBackgrounds(CRoom* room, const GR_Area& rect, bool foreground)
{
    // Within one pass the slots are drawn in array order, so a later one covers an earlier one.
    for (const RoomBackground& background : room->backgrounds) {
        if (!background.visible || background.foreground != foreground)
            continue;
        if (const CBackground* image = Background_Get(background.index))
            image->DrawTiled(background.x, background.y, background.xscale, background.yscale, background.htiled,
                             background.vtiled, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                             uint32_t(background.blend), background.alpha);
    }
}

void DrawLegacyInstance(CInstance* instance)
{
    // All four flags are compared at once: visible must be set and the other three clear. A
    // visible instance that is also deactivated fails the test.
    if ((instance->instanceFlags & kLegacyDrawStateMask) == INSTANCE_FLAG_VISIBLE && instance->object)
        Instance_Draw(instance);
}

void DrawLegacyTile(const RoomTile& tile, const GR_Area& rect)
{
    const CBackground* background = Background_Get(tile.image);
    // The box test takes the scales into account, so a tile is skipped by the size it is drawn at.
    if (!background || !RoomTile_BoxMeets(rect, tile.x, tile.y, tile.width, tile.height, tile.xscale, tile.yscale))
        return;
    background->DrawPart(float(tile.left), float(tile.top), float(tile.width), float(tile.height), tile.x, tile.y,
                         tile.xscale, tile.yscale, uint32_t(tile.blend), tile.alpha);
}

void SetItemDepth(float depth)
{
    // A depth of 15000 becomes 11000. Only the draw depth is capped; the order still follows the
    // real depths.
    GR_SetDrawDepth(std::min(depth, kItemDepthLimit));
}

// Instances, visible tiles and particle depths, always the deepest next; at
// equal depths an instance comes first, then particles, then a tile.
void DrawMerged(CRoom* room, const GR_Area& rect)
{
    CInstance* instance = room->activeTail;
    const RoomTile* tile = room->runningTiles.data;
    const RoomTile* tilesEnd = tile + room->runningTiles.length;
    float particleDepth = ParticleSystem_GetMaxDepth();
    for (;;) {
        // Hidden tiles are passed over before comparing, so their depths cannot hold back an
        // instance or particles.
        while (tile != tilesEnd && !tile->visible)
            ++tile;
        const bool hasTile = tile != tilesEnd;
        const bool hasParticles = particleDepth > kNoParticleDepth;
        // With an instance, particles and a tile all at depth 100, the instance passes both >=
        // tests, the particles win the next round, and the tile comes last.
        if (instance && (!hasTile || instance->depth >= tile->depth) &&
            (!hasParticles || instance->depth >= particleDepth)) {
            SetItemDepth(instance->depth);
            DrawLegacyInstance(instance);
            instance = instance->previousInstance;
        } else if (hasParticles && (!hasTile || particleDepth >= tile->depth)) {
            SetItemDepth(particleDepth);
            ParticleSystem_DrawAtDepth(particleDepth);
            // Each round moves one of the three sources on; the loop ends when all are used up.
            particleDepth = ParticleSystem_GetNextDepthBelow(particleDepth);
        } else if (hasTile) {
            SetItemDepth(tile->depth);
            DrawLegacyTile(*tile, rect);
            ++tile;
        } else {
            return;
        }
    }
}

// The instances from the deepest, with the particle systems of greater depth before each.
void DrawInstancesAndParticles(CRoom* room)
{
    float particleDepth = ParticleSystem_GetMaxDepth();
    for (CInstance* instance = room->activeTail; instance; instance = instance->previousInstance) {
        // Strictly greater, so equal depths keep the merge's order. Instances at 50 and 10 with
        // particles at 50 and 20 draw as instance 50, particles 50, particles 20, instance 10.
        for (; particleDepth > kNoParticleDepth && particleDepth > instance->depth;
             particleDepth = ParticleSystem_GetNextDepthBelow(particleDepth))
            ParticleSystem_DrawAtDepth(particleDepth);
        DrawLegacyInstance(instance);
    }
    // Particles at or above the foremost instance's depth in drawing order remain here and are
    // drawn last.
    for (; particleDepth > kNoParticleDepth; particleDepth = ParticleSystem_GetNextDepthBelow(particleDepth))
        ParticleSystem_DrawAtDepth(particleDepth);
}

}  // namespace

void DrawLegacyRoom(CRoom* room, const GR_Area& rect)
{
    GR_SetDrawDepth(kBackgroundDepth);
    DrawBackgrounds(room, rect, false);
    if (room->runningTiles.length > 0 || !room->activeTail)
        DrawMerged(room, rect);
    else
        DrawInstancesAndParticles(room);
    // Batched items must be drawn before the foregrounds that cover them.
    VertexBuilder_Flush();
    GR_SetDrawDepth(kForegroundDepth);
    DrawBackgrounds(room, rect, true);
    // Stays in force for the draw-end event that DrawTheRoom runs next.
    GR_SetDrawDepth(kAfterForegroundDepth);
}
