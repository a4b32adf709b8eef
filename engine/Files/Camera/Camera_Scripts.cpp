// The camera's per-frame update and its scripts, which run with the
// manager's scratch instance as self and other.
#include <cmath>
#include <exception>

#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Object.h"
#include "Files/Script/Script.h"

namespace {

constexpr uint32_t kNotFollowable = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_DEFERRED;
constexpr int32_t kFirstInstanceId = 100000;

CInstance* FindTarget(int32_t target)
{
    if (target >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(target);
        return instance && (instance->instanceFlags & kNotFollowable) == 0 ? instance : nullptr;
    }
    const CObject* object = Object_Find(target);
    if (!object)
        return nullptr;
    for (const ObjectInstanceNode* node = object->allInstances.head; node; node = node->next)
        if ((node->instance->instanceFlags & kNotFollowable) == 0)
            return node->instance;
    return nullptr;
}

// After the camera's outermost script: a destroy it asked for is done now. True when it was.
bool CameraScript_FinishPendingDestroy(CCamera* camera)
{
    if (camera->scriptDepth > 0 || !camera->destroyPending)
        return false;
    g_CameraManager.DestroyCamera(camera->id);
    return true;
}

// Counts a running script of the camera. When a script exception leaves
// it, a destroy the script asked for is done before the exception goes on.
class CameraScriptDepth {
public:
    explicit CameraScriptDepth(CCamera* camera) : m_camera(camera), m_exceptions(std::uncaught_exceptions())
    {
        ++camera->scriptDepth;
    }
    ~CameraScriptDepth()
    {
        --m_camera->scriptDepth;
        if (std::uncaught_exceptions() > m_exceptions)
            CameraScript_FinishPendingDestroy(m_camera);
    }
    CameraScriptDepth(const CameraScriptDepth&) = delete;
    CameraScriptDepth& operator=(const CameraScriptDepth&) = delete;

private:
    CCamera* m_camera;
    int m_exceptions;
};

}  // namespace

// The script runs on its own copy of the value, so that replacing the
// script from inside it frees nothing in use; a destroy of this camera from
// inside it waits until it returns.
bool CCamera::RunScript(const RValue* script, bool* destroyed)
{
    const int32_t savedResource = Run_CurrentResourceId;
    Run_CurrentResourceId = id;
    CInstance* self = g_CameraManager.scratchInstance;
    ScopedRValue held;
    RValue_Assign(&held.value, script);
    // A struct that is no method runs nothing and is never converted: its
    // "valueOf" could destroy this camera before the script begins.
    const bool isStruct = RValue_Kind(&held.value) == VALUE_OBJECT;
    const bool isMethod = isStruct && held.value.obj && held.value.obj->IsMethod();
    const int32_t index = isStruct ? 0 : RValue_GetInt32(&held.value);
    const bool ran = isStruct || index != -1;
    if (ran) {
        ScopedRValue result;
        CameraScriptDepth depth(this);
        if (isMethod) {
            GCRootScope root(held.value.obj);
            Method_CallIfMethod(self, &result.value, &held.value, 0, nullptr);
        } else if (self && !isStruct) {
            Script_Execute(index, self, self, 0, &result.value, nullptr);
        }
    }
    Run_CurrentResourceId = savedResource;
    *destroyed = CameraScript_FinishPendingDestroy(this);
    return ran;
}

bool CCamera::RunBeginScript()
{
    bool destroyed = false;
    RunScript(&beginScript, &destroyed);
    return !destroyed;
}

bool CCamera::RunEndScript()
{
    bool destroyed = false;
    RunScript(&endScript, &destroyed);
    return !destroyed;
}

void CCamera::Update()
{
    bool destroyed = false;
    const bool ran = RunScript(&updateScript, &destroyed);
    if (destroyed)
        return;
    if (!ran && target >= 0) {
        if (CInstance* instance = FindTarget(target)) {
            if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
                Compute_BoundingBox(instance, true);
            Follow(instance->x, instance->y);
        }
    }
    if (viewDirty)
        RebuildView();
}
