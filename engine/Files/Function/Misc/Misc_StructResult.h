// A builtin's result that is a new struct, which the body then fills.
#pragma once

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"

// Releases what the result held first, as the setters of Result.h do.
inline VXObjectBase* Result_SetNewStruct(RValue& result)
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    RValue_Free(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
    return object;
}
