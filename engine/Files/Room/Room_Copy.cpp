// A room made from a stored one: the running copy at room start, and the
// rooms of room_duplicate and room_assign.
#include <cstring>

#include "Files/Camera/CameraManager.h"
#include "Files/Layer/Layer.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

char* RoomCopy_CopyText(const char* text)
{
    return text ? String_Duplicate(text) : nullptr;
}

}  // namespace

// A duplicated room owns copies of the record and the definitions. So does
// any copy of a room whose own copies would otherwise be shared, since that
// room may be replaced while the copy lives on.
void CRoom::CopyDefinitions(const CRoom* source)
{
    FreeDefinitions();
    const bool ownRecordCopy = duplicated || source->ownRecord;
    if (ownRecordCopy && source->record) {
        ownRecord = static_cast<uint8_t*>(LX_ALLOC(source->recordSize, false));
        memcpy(ownRecord, source->record, source->recordSize);
        record = ownRecord;
    } else {
        record = source->record;
    }
    recordSize = source->recordSize;
    RoomEntryList_Copy(&instances, source->instances, ROOM_INSTANCE_ENTRY_SIZE, duplicated || source->instances.owned);
    RoomEntryList_Copy(&tiles, source->tiles, ROOM_TILE_ENTRY_SIZE, duplicated || source->tiles.owned);
    if (duplicated)
        tileCount = tiles.count;
}

void CRoom::CopyFrom(const CRoom* source, bool clearFirst, bool instantiate)
{
    if (clearFirst)
        Clear();
    if (!source)
        return;
    MemoryManager_Free(caption);
    caption = RoomCopy_CopyText(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    MemoryManager_Free(creationCodeText);
    creationCodeText = RoomCopy_CopyText(source->creationCodeText);
    creationCode = source->creationCode;
    physicsEnabled = source->physicsEnabled;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    SetPhysicsWorld(source->physicsWorld ? CPhysicsWorld::CopySettings(*source->physicsWorld) : nullptr);
    memcpy(backgrounds, source->backgrounds, sizeof(backgrounds));
    viewsEnabled = source->viewsEnabled;
    clearWindow = source->clearWindow;
    clearDisplay = source->clearDisplay;
    for (int32_t i = 0; i < ROOM_VIEWS; ++i) {
        const int32_t surfaceId = views[i].surfaceId;
        views[i] = source->views[i];
        views[i].surfaceId = surfaceId;
        if (g_GameVersion2) {
            const CCamera* clone = g_CameraManager.CloneCamera(source->views[i].camera);
            views[i].camera = clone ? clone->id : -1;
        }
    }
    Room_CopyLayers(this, source);
    CopyDefinitions(source);
    if (instantiate)
        InstantiateDefinitions();
    else if (!duplicated)
        CopyRunningTiles(source);
    CopyInstances(source);
}
