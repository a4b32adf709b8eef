#include "Files/Room/Room_Scroll.h"

#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Run/GameHeader.h"

void Room_UpdateLayers(CRoom* room)
{
    if (!g_GameVersion2 || !room)
        return;
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
    }
}

void CRoom::ScrollBackgrounds()
{
    for (RoomBackground& background : backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}
