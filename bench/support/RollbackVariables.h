// The variables the rollback benchmarks give every instance of the room: eight
// reals, an array they all share and a struct of their own.
#pragma once

#include <string>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"

constexpr int32_t BENCH_ROLLBACK_REALS = 8;

inline void Bench_SetReal(VXObjectBase* object, const char* name, double value)
{
    RValue real;
    RValue_SetReal(&real, value);
    object->AddRValue(name, &real, 0);
}

inline void Bench_GiveRollbackVariables()
{
    RValue shared;
    shared.arr = Array_Create();
    shared.flags = 0;
    shared.kind = VALUE_ARRAY;
    Array_Resize(shared.arr, 16);
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        for (int32_t v = 0; v < BENCH_ROLLBACK_REALS; ++v)
            Bench_SetReal(instance, ("field" + std::to_string(v)).c_str(), instance->id * 0.5 + v);
        instance->AddRValue("shared", &shared, 0);
        RValue own;
        RValue_NewStruct(&own);
        own.obj->SetupAsStruct();
        Bench_SetReal(own.obj, "hp", 100);
        Bench_SetReal(own.obj, "speed", 2.5);
        instance->AddRValue("own", &own, 0);
    }
    RValue_Free(&shared);
}
