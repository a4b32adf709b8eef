/*
 * Backs the compiled event and script code with helpers for string constants, missing arguments,
 * variable writes, element reads, and arithmetic and comparison on values whose kind is known only
 * at run time. The header's inline versions settle real numbers themselves and fall through to the
 * ByKind functions here. Writes come in pairs: the Plain form takes no collector root, so it suits
 * only values that hold no reference. String constants have to be made before the code that reads
 * them runs, and freed after it.
 */
#include "game/GameSupport.h"

#include <cmath>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Variable/Variable_Target.h"
#include "Platform/ErrorPrint.h"

void GameConstant_Make(RValue* constant, const char* text)
{
    RValue_CreateString(constant, text);
}

// Frees only a string and leaves the constant undefined, so a second call finds nothing to free.
void GameConstant_Free(RValue* constant)
{
    if (RValue_Kind(constant) == VALUE_STRING)
        RValue_Free(constant);
    RValue_SetUndefined(constant);
}

// The answer points either into args or at undefinedValue, so both must outlive its use.
// undefinedValue is overwritten without being freed and must own nothing on entry.
const RValue* Game_Argument(int argc, RValue** args, int k, RValue* undefinedValue)
{
    RValue_SetUndefined(undefinedValue);
    return k < argc ? args[k] : undefinedValue;
}

void Game_WriteOwnPlain(VXObjectBase* self, int32_t id, const RValue* value)
{
    RValue_Assign(self->GetMemberForWrite(id), value);
}

void Game_WriteOwn(VXObjectBase* self, int32_t id, const RValue* value)
{
    GCRoot_Push(self);
    RValue_Assign(self->GetMemberForWrite(id), value);
    // Balances the single push above; an early exit added between them would leave self rooted.
    GCRoot_Pop(1);
}

void Game_WriteOnObjectPlain(int32_t object, int32_t id, const RValue* value)
{
    Variable_SetOnTarget(object, id, ARRAY_INDEX_NO_INDEX, value);
}

void Game_WriteOnObject(int32_t object, int32_t id, const RValue* value)
{
    GCRoot_Push(Instance_ResolveTarget(object));
    Variable_SetOnTarget(object, id, ARRAY_INDEX_NO_INDEX, value);
    GCRoot_Pop(1);
}

void Game_ReadLocalElement0(RValue* out, const RValue* local)
{
    // An array kind with a null pointer is reported the same way as a value that is no array.
    if (RValue_Kind(local) != VALUE_ARRAY || !local->arr) {
        Error_Print("trying to index variable that is not an array");
        // The old content of out goes first, so a failed read gives undefined and not a stale
        // element.
        RValue_Free(out);
        RValue_SetUndefined(out);
        return;
    }
    const int32_t length = Array_GetLength(local->arr);
    if (length < 1) {
        Error_Print("index out of bounds request %d maximum size is %d", 0, length);
        RValue_Free(out);
        RValue_SetUndefined(out);
        return;
    }
    RValue_Assign(out, Array_GetItemPtr(local->arr, 0));
}

void Game_IncrementByKind(RValue* counter)
{
    switch (RValue_Kind(counter)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool keeps its truth in the real field, so true becomes the real number 2.
        RValue_SetReal(counter, counter->real + 1.0);
        break;
    case VALUE_STRING: {
        // The number is read before the text is freed: "5" becomes the real 6.
        const double number = RValue_GetReal(counter);
        RValue_Free(counter);
        RValue_SetReal(counter, number + 1.0);
        break;
    }
    case VALUE_INT32:
        // Adding as unsigned makes the largest integer wrap to the smallest without signed
        // overflow.
        counter->v32 = int32_t(uint32_t(counter->v32) + 1u);
        break;
    case VALUE_INT64:
        counter->v64 = int64_t(uint64_t(counter->v64) + 1u);
        break;
    default: {
        const RValue one = Game_Real(1.0);
        RValue_OperatorTypeError("++", counter, &one);
        break;
    }
    }
}

bool Game_BelowByKind(const RValue* i, const RValue* n)
{
    const int order = RValue_Compare(i, n, g_MathEpsilon, true);
    // -2 is the answer for values that cannot be ordered; it is negative too, so it has to be
    // excluded or a loop would take it for "below".
    return order < 0 && order != -2;
}

bool Game_Equal(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, g_MathEpsilon, true) == 0;
}

int32_t Game_ModInt(double value, double divisor)
{
    // fmod keeps the sign of value: 250 mod 100 is 50, and -7 mod 3 is -1.
    return Real_ToInt32(std::fmod(value, divisor));
}

int32_t Game_DivInt(double value, int64_t divisor)
{
    // The fraction is dropped before the division, so 250.9 by 100 gives 2. The divisor must not
    // be zero.
    return int32_t(Real_ToInt64(value) / divisor);
}
