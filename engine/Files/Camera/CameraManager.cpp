/*
 * Owns the cameras in a growable array of slots, where placing a camera sets its id to the slot
 * number and a null slot is free. Lookups by id try the last slot found, then the borrowed
 * pointers of the current room's views, then the whole array. Because a freed slot's id can be
 * given out again, Camera_Destroy first wipes the id from the default camera and from the views of
 * rooms and room copies, and only then has the manager delete it. RoomStart fills the view
 * pointers; RoomEnd settles which room-owned cameras survive, then clears those pointers.
 */
#include "Files/Camera/CameraManager.h"

#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Platform/MemoryManager.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

void CCameraManager::Grow(int32_t newCapacity)
{
    auto* grown = static_cast<CCamera**>(LX_REALLOC(slots, sizeof(CCamera*) * uint64_t(newCapacity)));
    // The reallocated tail is not cleared by itself, and a null entry is what marks a slot free.
    for (int32_t i = capacity; i < newCapacity; ++i)
        grown[i] = nullptr;
    slots = grown;
    capacity = newCapacity;
}

void CCameraManager::Place(CCamera* camera, int32_t slot)
{
    slots[slot] = camera;
    camera->id = slot;
    cachedIndex = slot;
}

int32_t CCameraManager::ScanForId(int32_t id)
{
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i] && slots[i]->id == id) {
            cachedIndex = i;
            return i;
        }
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id)
{
    if (cachedIndex >= 0 && slots[cachedIndex] && slots[cachedIndex]->id == id)
        return slots[cachedIndex];
    for (CCamera* camera : viewCameras) {
        if (camera && camera->id == id)
            return camera;
    }
    if (id == -1)
        return nullptr;
    const int32_t slot = ScanForId(id);
    return slot >= 0 ? slots[slot] : nullptr;
}

CCamera* CCameraManager::SetActiveCamera(int32_t id)
{
    activeCamera = GetCamera(id);
    return activeCamera;
}

int32_t CCameraManager::FindIndex(int32_t id)
{
    if (id == -1)
        return -1;
    if (cachedIndex >= 0 && slots[cachedIndex] && slots[cachedIndex]->id == id)
        return cachedIndex;
    return ScanForId(id);
}

void CCameraManager::PlaceInFreeSlot(CCamera* camera)
{
    for (int32_t i = searchStart; i < capacity; ++i) {
        if (!slots[i]) {
            Place(camera, i);
            return;
        }
    }
    // Taken before Grow changes capacity: a full array of 4 becomes 8 and the camera gets slot 4.
    const int32_t slot = capacity;
    Grow(capacity ? capacity * 2 : 1);
    Place(camera, slot);
}

CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    PlaceInFreeSlot(camera);
    return camera;
}

CCamera* CCameraManager::CreateFromView(const RoomView& view)
{
    CCamera* camera = CreateCamera();
    camera->viewX = view.xview;
    camera->viewY = view.yview;
    camera->viewWidth = view.wview;
    camera->viewHeight = view.hview;
    camera->speedX = float(view.hspeed);
    camera->speedY = float(view.vspeed);
    camera->borderX = float(view.hborder);
    camera->borderY = float(view.vborder);
    camera->target = view.object;
    camera->angle = 0.0f;
    camera->BuildOrthoView(view.xview + view.wview * 0.5f, view.yview + view.hview * 0.5f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id)
{
    // Stays valid when CreateCamera grows the array, as only the slot pointers move, not the
    // cameras.
    const CCamera* source = GetCamera(id);
    if (!source)
        return nullptr;
    CCamera* copy = CreateCamera();
    copy->viewX = source->viewX;
    copy->viewY = source->viewY;
    copy->viewWidth = source->viewWidth;
    copy->viewHeight = source->viewHeight;
    copy->speedX = source->speedX;
    copy->speedY = source->speedY;
    copy->borderX = source->borderX;
    copy->borderY = source->borderY;
    copy->angle = source->angle;
    copy->target = source->target;
    // Through the setters, so that the copy gets a proxy of its own for a method.
    copy->SetBeginScript(&source->beginScript);
    copy->SetEndScript(&source->endScript);
    copy->SetUpdateScript(&source->updateScript);
    // Copied instead of rebuilt from the rectangle, so matrices set by hand carry over.
    copy->SetViewMat(source->viewMatrix);
    copy->SetProjMat(source->projectionMatrix);
    copy->roomOwned = true;
    copy->keep = source->keep;
    return copy;
}

// Takes ownership of camera: -1 picks a free slot, and any other negative index deletes it.
void CCameraManager::AddCamera(CCamera* camera, int32_t index)
{
    if (index == -1) {
        PlaceInFreeSlot(camera);
        return;
    }
    if (index < 0) {
        delete camera;
        return;
    }
    // Doubles when that is enough, else leaves some to spare: with capacity 8, index 10 gives 16
    // and index 40 gives 56.
    if (index >= capacity)
        Grow(index < capacity * 2 ? capacity * 2 : index + 16);
    if (slots[index])
        DestroyCamera(index);
    slots[index] = camera;
    camera->id = index;
}

void CCameraManager::DestroyCamera(int32_t id)
{
    const int32_t slot = FindIndex(id);
    if (slot < 0)
        return;
    CCamera* camera = slots[slot];
    // Destroyed from its own script: done when that script returns.
    if (camera->scriptDepth > 0) {
        camera->destroyPending = true;
        return;
    }
    // Borrowed pointers go before the delete. The slot and the cache must also be cleared before
    // RefreshViewCameras, whose lookups would otherwise read the freed camera.
    if (activeCamera == camera)
        activeCamera = nullptr;
    for (CCamera*& entry : viewCameras) {
        if (entry == camera)
            entry = nullptr;
    }
    delete camera;
    slots[slot] = nullptr;
    if (cachedIndex == slot)
        cachedIndex = -1;
    RefreshViewCameras();
}

void CCameraManager::RefreshViewCameras()
{
    if (!Room_Current)
        return;
    for (CCamera*& entry : viewCameras)
        entry = nullptr;
    // Gathered aside so that no lookup reads a half-filled list. Entry 0 is the default camera and
    // entry 1 + i belongs to view i.
    CCamera* found[CAMERA_VIEW_ENTRIES];
    found[0] = GetCamera(g_DefaultCameraId);
    for (int32_t i = 0; i < ROOM_VIEWS; ++i)
        found[1 + i] = GetCamera(Room_Current->views[i].camera);
    for (int32_t i = 0; i < CAMERA_VIEW_ENTRIES; ++i)
        viewCameras[i] = found[i];
}

// Deletes directly, without DestroyCamera's wait for running scripts, and keeps the slot array for
// reuse.
void CCameraManager::FreeAll()
{
    for (int32_t i = 0; i < capacity; ++i) {
        delete slots[i];
        slots[i] = nullptr;
    }
    for (CCamera*& entry : viewCameras)
        entry = nullptr;
    activeCamera = nullptr;
    cachedIndex = -1;
}

void CCameraManager::Release()
{
    FreeAll();
    MemoryManager_Free(slots);
    slots = nullptr;
    capacity = 0;
    searchStart = 0;
    g_DefaultCameraId = -1;
}

void CCameraManager::RoomStart()
{
    RefreshViewCameras();
    // One instance serves all rooms until it is released, and the engine root keeps the collector
    // from taking it.
    if (scratchInstance || !Object_Exists(g_InternalObjectIndex))
        return;
    scratchInstance = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, scratchInstance);
}

void CCameraManager::ReleaseScratchInstance()
{
    if (!scratchInstance)
        return;
    CInstance_Unlink(scratchInstance);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, nullptr);
    scratchInstance = nullptr;
}

void CCameraManager::RoomEnd(const CRoom* endingRoom)
{
    if (endingRoom) {
        for (const RoomView& view : endingRoom->views) {
            // Only cameras named by the room's views take on its persistence; the others keep the
            // flag they had.
            if (CCamera* camera = view.camera != -1 ? GetCamera(view.camera) : nullptr)
                camera->keep = endingRoom->persistent;
        }
    }
    for (int32_t i = searchStart; i < capacity; ++i) {
        if (slots[i] && slots[i]->roomOwned && !slots[i]->keep)
            DestroyCamera(slots[i]->id);
    }
    // Cleared after the loop, because DestroyCamera refills the list while a room is current.
    for (CCamera*& entry : viewCameras)
        entry = nullptr;
}

namespace {

void ForgetInViews(CRoom* room, int32_t id)
{
    if (!room)
        return;
    for (RoomView& view : room->views) {
        if (view.camera == id)
            view.camera = -1;
    }
}

}  // namespace

void Camera_Destroy(int32_t id)
{
    if (g_CameraManager.FindIndex(id) < 0)
        return;
    if (g_DefaultCameraId == id)
        g_DefaultCameraId = -1;
    ForgetInViews(Room_Current, id);
    // Room copies and the room table hold views of their own, so each is searched apart from the
    // current room.
    for (int32_t i = 0; i < Run_RoomCopyCount(); ++i)
        ForgetInViews(Run_GetRoomCopy(i), id);
    for (int32_t i = 0; i < Room_Count(); ++i)
        ForgetInViews(Room_Get(i), id);
    g_CameraManager.DestroyCamera(id);
}
