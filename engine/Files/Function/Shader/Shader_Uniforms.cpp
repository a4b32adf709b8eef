// Setting the current game shader's uniforms from numbers, arrays and the
// world matrix. Every setter first applies a shader chosen since, so that the
// values reach the shader the next draws use.
#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Shader/Shader_Rows.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Turns script arguments into plain blocks of numbers and hands them to the shader module's
// uniform setters. The plain builtins collect up to four numbers on the stack. The array builtins
// check the argument with UniformArrayOf, read the handle, apply a changed shader, measure the
// array, and leave the copying to UniformsSetFromArray, which gets the reader and the setter as
// parameters.
constexpr int32_t kUniformMaxValues = 4;
constexpr int32_t kUniformMatrixValues = 16;

void UniformsPrepare()
{
    if (Shader_IsChanged())
        Shader_Apply();
}

// At most four values after the handle.
int32_t UniformValueCount(int argc)
{
    // With argc 3 this gives 2, and with argc 7 it gives 4. With argc 0 the -1 is raised to 0, so
    // the loops that use it do not run.
    return std::clamp(argc - 1, 0, kUniformMaxValues);
}

// The array of the second argument; null, after reporting, for any other value.
const RefDynamicArrayOfRValue* UniformArrayOf(int argc, const RValue* args)
{
    // The count is tested first, so args[1] is not touched when it was not passed. An array value
    // with a null pointer is refused as well.
    if (argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY && args[1].arr)
        return args[1].arr;
    Error_Print("Illegal argument type");
    return nullptr;
}

// The array's first count elements, read as 32-bit values from copies, handed to the setter.
template <typename Value, typename Read>
void UniformsSetFromArray(int32_t handle, const RefDynamicArrayOfRValue* array, int32_t count, Read read,
                          bool (*set)(int32_t, int32_t, const void*))
{
    // Converting an element may run script code that changes the array, so the loop reads from
    // items and not from the live array.
    const ArgItems items(array, count);
    // The count is widened to 64 bits before 1 is added, so the size cannot overflow. The extra
    // element keeps the size above zero: 4 floats ask for 20 bytes.
    auto* values = static_cast<Value*>(LX_ALLOC(sizeof(Value) * (uint64_t(count) + 1), true));
    for (int32_t i = 0; i < count; ++i)
        values[i] = read(items.Values(), i);
    set(handle, count, values);
    // The block is gone once the setter returns, so a setter passed in here must not keep the
    // pointer.
    MemoryManager_Free(values);
}

// count: the values, 16 a matrix.
bool UniformsSetMatrices(int32_t handle, int32_t count, const void* values)
{
    // Adapts the matrix setter to the signature UniformsSetFromArray expects: a count of 32
    // becomes 2 matrices.
    return Shader_SetUniformMatrix(handle, count / kUniformMatrixValues, static_cast<const float*>(values));
}

void F_ShaderSetUniformF(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    UniformsPrepare();
    const int32_t count = UniformValueCount(argc);
    // Zeroed, so places the script gave no number for hold 0.
    float values[kUniformMaxValues] = {};
    for (int32_t i = 0; i < count; ++i)
        values[i] = Arg_GetFloat(args, 1 + i);
    // The row accepts any number of arguments, even none, so the handle goes through
    // Arg_FirstOrUndefined, which is told argc, and is not read from args directly.
    Shader_SetUniformFValues(Arg_GetInt32(Arg_FirstOrUndefined(argc, args), 0), count, values);
}

void F_ShaderSetUniformI(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    UniformsPrepare();
    // Numbers after the fourth are ignored.
    const int32_t count = UniformValueCount(argc);
    int32_t values[kUniformMaxValues] = {};
    for (int32_t i = 0; i < count; ++i)
        values[i] = Arg_GetInt32(args, 1 + i);
    Shader_SetUniformI(Arg_GetInt32(Arg_FirstOrUndefined(argc, args), 0), count, values);
}

void F_ShaderSetUniformFArray(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const RefDynamicArrayOfRValue* array = UniformArrayOf(argc, args);
    if (!array)
        return;
    // The handle is read before the array is measured: its conversion may resize the array.
    const int32_t handle = Arg_GetInt32(args, 0);
    // Comes after the type check, so a call with a wrong second argument returns without applying
    // a shader.
    UniformsPrepare();
    const int32_t length = Array_GetLength(array);
    if (length == 0) {
        Error_Print("Illegal array count");
        return;
    }
    UniformsSetFromArray<float>(handle, array, length, Arg_GetFloat, Shader_SetUniformF);
}

void F_ShaderSetUniformIArray(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const RefDynamicArrayOfRValue* array = UniformArrayOf(argc, args);
    if (!array)
        return;
    // Read before the length is taken, as in the float version, because the conversion may change
    // the array.
    const int32_t handle = Arg_GetInt32(args, 0);
    UniformsPrepare();
    const int32_t length = Array_GetLength(array);
    if (length == 0) {
        Error_Print("Illegal array count");
        return;
    }
    UniformsSetFromArray<int32_t>(handle, array, length, Arg_GetInt32, Shader_SetUniformF);
}

void F_ShaderSetUniformMatrix(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    UniformsPrepare();
    Matrix world;
    // Takes the world matrix as it is now; a later change to it needs another call.
    Matrix_Get(MATRIX_WORLD, &world);
    Shader_SetUniformMatrix(Arg_GetInt32(args, 0), 1, &world.m[0][0]);
}

void F_ShaderSetUniformMatrixArray(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const RefDynamicArrayOfRValue* array = UniformArrayOf(argc, args);
    if (!array)
        return;
    const int32_t handle = Arg_GetInt32(args, 0);
    UniformsPrepare();
    // Whole matrices only: 35 elements give 2 matrices, so 32 are sent and the last 3 ignored,
    // while 15 give 0 and are reported.
    const int32_t matrices = Array_GetLength(array) / kUniformMatrixValues;
    if (matrices == 0) {
        Error_Print("Illegal array count");
        return;
    }
    UniformsSetFromArray<float>(handle, array, matrices * kUniformMatrixValues, Arg_GetFloat, UniformsSetMatrices);
}

}  // namespace

const BuiltinRow kShaderUniformsRows[] = {
    {"shader_set_uniform_f", F_ShaderSetUniformF, BUILTIN_ANY_ARGUMENTS, 0},
    {"shader_set_uniform_i", F_ShaderSetUniformI, BUILTIN_ANY_ARGUMENTS, 0},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, 0},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, 0},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, 0},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, 0},
};
const std::span<const BuiltinRow> g_ShaderUniformsRows = kShaderUniformsRows;
