/*
 * Finds the first object that a variable's target stands for and returns text that names it: an
 * instance's object name, a fixed word for an accessor pair or a method, or the class name for the
 * rest. When no object or no class name is found, it also sets g_VariableNotFound.
 */
#include <cstring>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Variable/Variable_Target.h"

const char* Variable_DescribeTarget(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t)
{
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    VXObjectBase* object = InstanceIterator_Get(&it);
    if (!object) {
        g_VariableNotFound = true;
        return "<unknown_object>";
    }
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        // The instance itself was found, so a missing object name gives the placeholder text but
        // leaves g_VariableNotFound alone.
        const char* name = Object_GetName(static_cast<CInstance*>(object)->objectIndex);
        return name ? name : "<unknown_object>";
    }
    if (object->objectKind == OBJECT_KIND_ACCESSOR_PAIR)
        return "accessor";
    if (object->objectKind == OBJECT_KIND_METHOD)
        return "function";
    const char* name = object->className;
    if (!name) {
        g_VariableNotFound = true;
        return "<unknown_object>";
    }
    if (strncmp(name, "lxl_Script", 10) == 0)
        name += 11;
    return strncmp(name, "___struct___", 12) == 0 ? "struct" : name;
}
