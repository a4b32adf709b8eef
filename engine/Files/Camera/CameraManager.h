// Every camera of the run, numbered by its slot; the active camera and the
// cameras of the current room's views.
#pragma once

#include <cstdint>

#include "Files/Camera/Camera.h"

class CInstance;
class IBuffer;
class CRoom;
struct RoomView;

// Entry 0 of the view cameras is the default camera, 1 + i that of view i.
constexpr int32_t CAMERA_VIEW_ENTRIES = 9;

// The one manager lives for the whole run; its slots are made with the first camera.
class CCameraManager {
public:
    // The camera with that id (its slot), or null.
    CCamera* GetCamera(int32_t id);
    CCamera* GetActiveCamera() const { return activeCamera; }
    // Makes GetCamera(id) active, also when that is null; returns it.
    CCamera* SetActiveCamera(int32_t id);
    // The slot of the camera with that id, or -1.
    int32_t FindIndex(int32_t id);
    // A camera with the initial values in the first empty slot from the search start.
    CCamera* CreateCamera();
    // A camera showing a room's view: its area, border, speed and target.
    CCamera* CreateFromView(const RoomView& view);
    // A room-owned copy of a camera, or null when there is none with that id.
    CCamera* CloneCamera(int32_t id);
    // Places a read camera at a slot (-1: as CreateCamera does); a camera there is destroyed first.
    void AddCamera(CCamera* camera, int32_t index);
    // A camera whose script is running is destroyed when the script returns.
    void DestroyCamera(int32_t id);
    // The default camera and the current room's view cameras; nothing without a room.
    void RefreshViewCameras();
    // Destroys every camera; capacity and search start stay.
    void FreeAll();
    // Game end: the slots go with the cameras, so that a game run after this
    // one numbers its cameras from slot 0 again.
    void Release();
    // The view cameras, and the scratch instance when there is none yet.
    void RoomStart();
    // Game end: the scratch instance is let go of.
    void ReleaseScratchInstance();
    // The ending room's view cameras are kept when it is persistent; the
    // room-owned cameras that are not kept are destroyed.
    void RoomEnd(const CRoom* endingRoom);
    // Later cameras take slots after those made so far (the rooms' view cameras).
    // Every slot in the saved game state: 0 for an empty one, else 1 and the camera.
    void Serialise(IBuffer* buffer) const;
    // Destroys every camera and places the read ones at their ids; false,
    // changing nothing, when the section is not whole.
    bool Deserialise(IBuffer* buffer);
    // Walks the section to its end without reading it in; false when it is not whole.
    static bool SkipSerialised(IBuffer* buffer);
    void FreezeCreatedSlots() { searchStart = cachedIndex > 0 ? cachedIndex : 0; }

    CCamera* activeCamera = nullptr;
    // Self and other of camera scripts; made at room start.
    CInstance* scratchInstance = nullptr;
    CCamera** slots = nullptr;
    CCamera* viewCameras[CAMERA_VIEW_ENTRIES] = {};
    int32_t capacity = 0;
    int32_t searchStart = 0;
    int32_t cachedIndex = -1;

private:
    int32_t ScanForId(int32_t id);
    void Grow(int32_t newCapacity);
    void Place(CCamera* camera, int32_t slot);
    void PlaceInFreeSlot(CCamera* camera);
};

extern CCameraManager g_CameraManager;
// The camera drawn through when views are off; -1 until Camera_CreateDefault.
extern int32_t g_DefaultCameraId;

// camera_destroy: the default and the rooms' views that name the camera
// name none from now on, so that a camera made later in its slot is not
// taken for it; then the manager destroys it. Nothing for an unknown id.
void Camera_Destroy(int32_t id);
