/*
 * Builds a script array from native numbers: the overloads share one template that creates the
 * array, gives it the current owner, sizes it once, fills it in order and hands it to the result.
 */
#include "Files/Code/Value/Array_FromReals.h"

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"

namespace {

template <typename T>
void CreateFromReals(RValue& result, const T* values, int32_t count)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // A negative count is raised to 0 here because Array_Resize refuses negative lengths; the loop
    // below then does nothing.
    Array_Resize(array, count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), double(values[i]));
    Result_SetArray(result, array);
}

}  // namespace

void Array_CreateFromReals(RValue& result, std::initializer_list<double> values)
{
    CreateFromReals(result, values.begin(), int32_t(values.size()));
}

void Array_CreateFromReals(RValue& result, const float* values, int32_t count)
{
    CreateFromReals(result, values, count);
}

void Array_CreateFromReals(RValue& result, const double* values, int32_t count)
{
    CreateFromReals(result, values, count);
}
