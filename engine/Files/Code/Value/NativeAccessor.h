// The array index that native class accessors receive: a getter gets it
// first, a setter after the value.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

inline int32_t NativeAccessor_GetterIndex(int argc, RValue** args)
{
    return (argc > 0 && args && args[0]) ? int32_t(args[0]->v64) : ARRAY_INDEX_NO_INDEX;
}

inline int32_t NativeAccessor_SetterIndex(RValue** args)
{
    return args && args[1] ? int32_t(args[1]->v64) : ARRAY_INDEX_NO_INDEX;
}

// Reports an index on a property that is no array; true when it did.
inline bool NativeAccessor_RefuseIndex(int32_t index)
{
    if (index == ARRAY_INDEX_NO_INDEX)
        return false;
    Error_Print("trying to index a property which is not an array");
    return true;
}

// A real member's new value: a real as it is, any other kind converted.
inline double NativeAccessor_Real(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_GetReal(value);
}

// The accessor pair of a member that is no array, from a read and a write of
// the object's class.
template <typename Object, void (*Read)(Object*, RValue&)>
RValue& NativeAccessor_Get(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Read(static_cast<Object*>(self), result);
    return result;
}

template <typename Object, void (*Write)(Object*, const RValue*)>
RValue& NativeAccessor_Set(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        Write(static_cast<Object*>(self), args[0]);
    return result;
}
