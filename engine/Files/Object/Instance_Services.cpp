/*
 * Fills the script runtime's global table of function pointers with the engine's own functions, so
 * that runtime code reaches instances, variables and names through the table.
 */
#include "Files/Object/Instance_Services.h"

#include "Files/Code/RuntimeServices.h"
#include "Files/Extension/Extension.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_With.h"
#include "Files/Object/Object.h"
#include "Files/Variable/Variable_Target.h"

namespace {

// Gives -1 when the object is not an instance.
int32_t InstanceId(const VXObjectBase* object)
{
    const CInstance* instance = Instance_FromObject(object);
    return instance ? instance->id : -1;
}

}  // namespace

void Instance_InstallRuntimeServices()
{
    // A reference, so the assignments land in the global table itself.
    RuntimeServices& s = g_RuntimeServices;
    s.firstOfTarget = Instance_FirstOfTarget;
    s.instanceId = InstanceId;
    s.beginWith = Instance_BeginWith;
    s.getOnTarget = Variable_GetOnTargetVM;
    s.setOnTarget = Variable_SetOnTarget;
    s.describeTarget = Variable_DescribeTarget;
    s.objectName = Object_GetName;
    s.findExtensionFunction = Extension_FindFunction;
}
