// Instances as results of the game-control builtins: a ref whose low 32
// bits hold the id, the real noone when none was found, and the _list forms
// that hand a query's instances to a script's ds_list.
#pragma once

#include <cstdint>

#include "Files/Code/Result.h"
#include "Files/Collision/Collision_ListOrder.h"
#include "Files/Object/Instance.h"
#include "Files/Support/DS/Support_DSList.h"

constexpr uint64_t INSTANCE_REF_TAG = uint64_t(0x7FF80000) << 32;
constexpr int32_t INSTANCE_NOONE = -4;

inline RValue InstanceRef_Make(int32_t id)
{
    RValue value;
    value.v64 = int64_t(INSTANCE_REF_TAG | uint32_t(id));
    value.flags = 0;
    value.kind = VALUE_REF;
    return value;
}

inline void Result_SetInstanceRef(RValue& result, int32_t id)
{
    RValue_Free(&result);
    result = InstanceRef_Make(id);
}

// A found instance as a ref, or the real noone.
inline void Result_SetFoundInstance(RValue& result, const CInstance* instance)
{
    if (instance)
        Result_SetInstanceRef(result, instance->id);
    else
        Result_SetReal(result, INSTANCE_NOONE);
}

// The query fills a list of its own, whose instances are appended to the
// script's list in the order found, or nearest to (x, y) first; the result
// is how many were found. Without the script's list nothing is asked.
template <typename Query>
void Result_SetListQuery(RValue& result, int32_t listIndex, bool ordered, float x, float y, Query query)
{
    CDS_List* destination = DsList_Get(listIndex);
    if (!destination)
        return;
    CDS_List found;
    query(&found);
    Result_SetReal(result, found.Size());
    for (int32_t id : Collision_ListIds(&found, ordered, x, y)) {
        const RValue value = InstanceRef_Make(id);
        destination->Add(&value);
    }
}
