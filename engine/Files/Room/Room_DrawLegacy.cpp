#include "Files/Room/Room_DrawLegacy.h"

#include <algorithm>

#include "Files/Background/Background_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Room/Room.h"

namespace {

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
    for (const RoomBackground& background : room->backgrounds) {
        if (!background.visible || background.foreground != foreground)
            continue;
        if (CBackground* image = Background_Get(background.index))
            image->DrawTiled(background.x, background.y, background.xscale, background.yscale, background.htiled,
                             background.vtiled, rect, uint32_t(background.blend), background.alpha);
    }
}

// The instances from the deepest, with the particle systems of greater depth before each.
void DrawByDepth(CRoom* room)
{
    const bool setDepth = room->tileCount > 0 || !room->activeTail;
    float particleDepth = ParticleSystem_GetMaxDepth();
    auto drawParticlesAbove = [&](float depth, bool all) {
        while (particleDepth > kNoParticleDepth && (all || particleDepth > depth)) {
            if (setDepth)
                GR_SetDrawDepth(std::min(particleDepth, kItemDepthLimit));
            ParticleSystem_DrawAtDepth(particleDepth);
            particleDepth = ParticleSystem_GetNextDepthBelow(particleDepth);
        }
    };
    for (CInstance* instance = room->activeTail; instance; instance = instance->previousInstance) {
        drawParticlesAbove(instance->depth, false);
        if ((instance->instanceFlags & kLegacyDrawStateMask) != INSTANCE_FLAG_VISIBLE || !instance->object)
            continue;
        if (setDepth)
            GR_SetDrawDepth(std::min(instance->depth, kItemDepthLimit));
        Instance_Draw(instance);
    }
    drawParticlesAbove(0.0f, true);
    VertexBuilder_Flush();
}

}  // namespace

void DrawLegacyRoom(CRoom* room, const GR_Area& rect)
{
    GR_SetDrawDepth(kBackgroundDepth);
    DrawBackgrounds(room, rect, false);
    DrawByDepth(room);
    GR_SetDrawDepth(kForegroundDepth);
    DrawBackgrounds(room, rect, true);
    GR_SetDrawDepth(kAfterForegroundDepth);
}
