// The result becomes a struct: the setter Files/Code/Result.h has no match for.
#pragma once

#include "Files/Code/Value/RValue.h"

inline void Graphics_SetStructResult(RValue& result, VXObjectBase* object)
{
    RValue_Free(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
