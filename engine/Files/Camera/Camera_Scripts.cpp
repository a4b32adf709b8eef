// The camera's per-frame update and its scripts, which run with the
// manager's scratch instance as self and other.
#include <cmath>

#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/JS/JSObject.h"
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

}  // namespace

bool CCamera::RunScript(const RValue* script)
{
    const int32_t savedResource = Run_CurrentResourceId;
    Run_CurrentResourceId = id;
    CInstance* self = g_CameraManager.scratchInstance;
    RValue result;
    RValue_SetUndefined(&result);
    bool ran = true;
    if (RValue_Kind(script) == VALUE_OBJECT && script->obj && script->obj->IsMethod()) {
        Method_CallIfMethod(self, &result, script, 0, nullptr);
    } else {
        const int32_t index = RValue_GetInt32(script);
        ran = index != -1;
        if (ran && self)
            Script_Execute(index, self, self, 0, &result, nullptr);
    }
    RValue_Free(&result);
    Run_CurrentResourceId = savedResource;
    return ran;
}

void CCamera::RunBeginScript()
{
    RunScript(&beginScript);
}

void CCamera::RunEndScript()
{
    RunScript(&endScript);
}

void CCamera::Update()
{
    if (!RunScript(&updateScript) && target >= 0) {
        if (CInstance* instance = FindTarget(target)) {
            if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
                Compute_BoundingBox(instance, true);
            Follow(instance->x, instance->y);
        }
    }
    if (viewDirty)
        RebuildView();
}
