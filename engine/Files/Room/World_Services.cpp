/*
 * Connects lower-level code to the room, object, camera, layer and sequence code by filling tables
 * of function pointers. The small local functions adapt engine data to the shape a table entry
 * needs, and the other entries point straight at existing functions. Two of the adapters form a
 * pair that stores the active camera's view in a surface-stack entry and later puts it back. The
 * tables are global, so the installation has to run before anything calls through them.
 */
#include "Files/Room/World_Services.h"

#include <cstring>

#include "Files/Camera/CameraManager.h"
#include "Files/Camera/Camera_View.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Graphics/Graphics_ViewServices.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_With.h"
#include "Files/Object/Object.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sprite/Sprite_Info.h"
#include "Files/Variable/Variable_Target.h"

namespace {

// An object that is not an instance gives -1.
int32_t InstanceId(const VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    return instance ? instance->id : -1;
}

// Never null, so the two functions below can keep null for "does not apply" and an empty string
// for an instance without a name.
const char* ObjectNameOf(const CInstance* instance)
{
    return instance->object && instance->object->name ? instance->object->name : "";
}

// Decides by the flag on the instance's object, whereas UnmanagedReferenceName looks at the flag
// on the instance itself.
const char* ManagedObjectName(const VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    if (!instance || !instance->object || !(instance->object->flags & OBJECT_MANAGED))
        return nullptr;
    return ObjectNameOf(instance);
}

const char* UnmanagedReferenceName(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_REF)
        return nullptr;
    // The instance id is the low 32 bits of the reference, and the upper half is dropped:
    // 0x5000186A0 gives 0x186A0, which is 100000.
    const CInstance* instance = Instance_FindById(int32_t(uint32_t(value->v64)));
    if (!instance || (instance->instanceFlags & INSTANCE_FLAG_MANAGED))
        return nullptr;
    return ObjectNameOf(instance);
}

bool SaveCameraView(SurfaceStackEntry& entry)
{
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (!camera)
        return false;
    // RestoreCameraView reads these five back by position, so the order must be the same in both.
    // Without an active camera the entry is left unwritten and the result is false.
    const float area[5] = {camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(), camera->GetViewHeight(),
                           camera->GetViewAngle()};
    memcpy(entry.viewArea, area, sizeof(area));
    camera->GetViewMat(&entry.view);
    camera->GetProjMat(&entry.projection);
    return true;
}

void RestoreCameraView(const SurfaceStackEntry& entry)
{
    const float* area = entry.viewArea;
    CCamera* camera = g_CameraManager.GetActiveCamera();
    // The area is set even when no camera is active; only the matrices need one. They are put back
    // before Apply, so that it works on the saved pair.
    Camera_SetViewArea(area[0], area[1], area[2], area[3], area[4], camera);
    if (!camera)
        return;
    camera->SetViewMat(entry.view);
    camera->SetProjMat(entry.projection);
    camera->Apply();
}

bool CameraIsNot2D()
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    return camera && !camera->Is2D();
}

// The GUI pass draws in window space again once its last surface is reset.
void AfterLastTargetReset()
{
    if (g_DrawingGUI)
        GUI_SetupForDrawing();
}

// The room's size, or view 0's port when the room shows views and view 0 is visible.
bool OverlayRoomSize(int32_t* width, int32_t* height)
{
    const CRoom* room = Room_Current;
    // With no current room the outputs stay unwritten, so the caller has to check the result.
    if (!room)
        return false;
    const RoomView& view = room->views[0];
    const bool port = room->viewsEnabled && view.visible;
    *width = port ? view.wport : room->width;
    *height = port ? view.hport : room->height;
    return true;
}

bool ObjectMarker()
{
    return g_ObjectSpriteMarker != 0;
}

}  // namespace

// Only stores pointers and calls none of the functions it stores, so a second run just writes the
// same values again.
void World_InstallServices()
{
    RuntimeServices& s = g_RuntimeServices;
    s.firstOfTarget = Instance_FirstOfTarget;
    s.instanceId = InstanceId;
    s.beginWith = Instance_BeginWith;
    s.getOnTarget = Variable_GetOnTargetVM;
    s.setOnTarget = Variable_SetOnTarget;
    s.describeTarget = Variable_DescribeTarget;
    s.objectName = Object_GetName;
    s.findExtensionFunction = Extension_FindFunctionId;
    s.callExtensionFunction = Extension_CallFunction;
    s.managedObjectName = ManagedObjectName;
    s.unmanagedReferenceName = UnmanagedReferenceName;
    GraphicsViewServices& v = g_GraphicsViewServices;
    v.saveCameraView = SaveCameraView;
    v.setCameraView = Camera_SetDefaultView;
    v.restoreCameraView = RestoreCameraView;
    v.cameraIsNot2D = CameraIsNot2D;
    v.afterLastTargetReset = AfterLastTargetReset;
    DebugOverlayServices& o = g_DebugOverlayServices;
    o.roomSize = OverlayRoomSize;
    o.objectMarker = ObjectMarker;
    o.drawAudioPanel = AudioDebug_Draw;
    // A member function needs its object, so a lambda without captures names the global one when
    // the panel is drawn.
    o.drawSyncGroupPanel = [] { g_OggAudio.DrawSyncGroupDebug(); };
    Layer_InstallEffectServices();
    g_SpriteInfoLookups.sequenceSpeed = Sequence_SpriteSpeed;
    g_SpriteInfoLookups.addSequenceMembers = Sequence_AddSpriteInfo;
    g_SpriteFramesLookup = Sequence_SpriteFrames;
}
