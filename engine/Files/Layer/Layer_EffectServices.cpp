// The world's answers to layer effects: sprites, the running event and the
// active camera.
#include "Files/Camera/CameraManager.h"
#include "Files/Effect/Effect_Services.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

bool InDrawEvent()
{
    // Draw events with another subtype answer false.
    return Run_CurrentEventType == EVENT_DRAW && Run_CurrentEventSubtype == 0;
}

// Fills the area in the order x, y, width, height, angle. Without an active camera it returns
// false and leaves the array untouched.
bool CameraView(float area[5])
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    if (!camera)
        return false;
    area[0] = camera->GetViewX();
    area[1] = camera->GetViewY();
    area[2] = camera->GetViewWidth();
    area[3] = camera->GetViewHeight();
    area[4] = camera->GetViewAngle();
    return true;
}

bool SpriteTexture(int32_t index, int64_t* texture, int32_t* width, int32_t* height)
{
    // The index is checked before the lookup, so an index without a sprite gives false. Sprites
    // that are not bitmaps are refused too, and in both cases the outputs stay unwritten. The
    // texture is that of frame 0.
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (!sprite || sprite->type != SPRITE_TYPE_BITMAP)
        return false;
    *texture = sprite->GetFrameTexture(0);
    *width = sprite->width;
    *height = sprite->height;
    return true;
}

}  // namespace

void Layer_InstallEffectServices()
{
    // The effect code reaches the world through these function pointers alone, so it needs no link
    // to sprites, events or cameras.
    EffectServices& s = g_EffectServices;
    s.findSprite = Sprite_Find;
    s.inDrawEvent = InDrawEvent;
    s.cameraView = CameraView;
    s.spriteTexture = SpriteTexture;
}
