// Matrix builtins: 16-element arrays built, combined and applied, the three
// rendering matrices, and the script's own matrix stack.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Function_ArrayResult.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Platform/ErrorPrint.h"

namespace {

// Pi / 180 in single precision: 90 degrees becomes about 1.5707963. The trigonometric functions of
// the standard library take radians, while scripts pass degrees.
constexpr float kRadiansPerDegree = 0.017453292f;
// The highest index of the stack, not its size. The array has 51 entries: the base at index 0 and
// room for 50 pushes above it.
constexpr int32_t kStackTop = 50;

// The current matrix is entries[depth], with depth kept between 0 and kStackTop. There is thus a
// top entry even when the stack counts as empty.
struct MatrixStackState {
    Matrix entries[kStackTop + 1];
    int32_t depth = 0;
};
// One stack for the whole program, shared by all the stack builtins below. Its base entry gets the
// identity from ResetStack, so MatrixStack_Init has to run before a script pushes onto it or reads
// its top.
MatrixStackState MatrixStack;

// Copies 16 floats starting at m[0][0] into a script array, row after row: m[3][0] becomes element
// 12. ReadMatrix uses the same layout, so a matrix survives the trip out and back.
void SetMatrix(RValue& result, const Matrix& matrix)
{
    Array_CreateFromReals(result, &matrix.m[0][0], 16);
}

// Gives null for a value of another kind, which callers turn into their own error message. The
// pointer is borrowed from the value; no reference is taken here.
const RefDynamicArrayOfRValue* ArrayOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// A null array counts as length 0, so it fails a test for 16 elements without a separate check.
int32_t Matrix_LengthOf(const RefDynamicArrayOfRValue* array)
{
    return array ? Array_GetLength(array) : 0;
}

// The 16 elements of an array known to hold them.
Matrix ReadMatrix(const RefDynamicArrayOfRValue* array)
{
    // The caller must have checked the length, since elements 0 to 15 are read without a test.
    // Element 6 lands in m[1][2], from 6 / 4 and 6 % 4. Script numbers are doubles, so they lose
    // precision here.
    Matrix matrix;
    for (int32_t i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = float(RValue_GetReal(&array->items[i]));
    return matrix;
}

// Accepts the range from MATRIX_VIEW to MATRIX_WORLD inclusive, which relies on these two being
// the lowest and highest of the matrix constants. Callers return at once on false, as the error is
// already printed.
bool ValidKind(int32_t kind)
{
    if (kind >= MATRIX_VIEW && kind <= MATRIX_WORLD)
        return true;
    Error_Print("Illegal matrix type");
    return false;
}

// Only the base entry is rewritten. Old matrices above it may stay, because a push fills its entry
// before depth reaches it.
void ResetStack()
{
    MatrixStack.depth = 0;
    Matrix_Identity(&MatrixStack.entries[0]);
}

// Angles are in degrees. The translation sits in the fourth row, where F_MatrixTransformVertex
// picks it up. With all angles 0 and all scales 1 the upper part becomes the identity and only x,
// y, z remain.
Matrix BuildTransform(float x, float y, float z, float xr, float yr, float zr, float xs, float ys, float zs)
{
    const float cx = std::cos(xr * kRadiansPerDegree), sx = std::sin(xr * kRadiansPerDegree);
    const float cy = std::cos(yr * kRadiansPerDegree), sy = std::sin(yr * kRadiansPerDegree);
    const float cz = std::cos(zr * kRadiansPerDegree), sz = std::sin(zr * kRadiansPerDegree);
    return Matrix{{{(cz * cy + sz * sx * sy) * xs, (cz * sx * sy - sz * cy) * ys, sy * cx * zs, 0.0f},
                   {sz * cx * xs, cz * cx * ys, -sx * zs, 0.0f},
                   {(sz * sx * cy - cz * sy) * xs, (cz * sx * cy + sz * sy) * ys, cy * cx * zs, 0.0f},
                   {x, y, z, 1.0f}}};
}

}  // namespace

void MatrixStack_Init()
{
    ResetStack();
}

// On an illegal kind result is left as the caller passed it, since nothing is written before the
// check succeeds.
void F_MatrixGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    if (!ValidKind(kind))
        return;
    Matrix matrix;
    Matrix_Get(kind, &matrix);
    SetMatrix(result, matrix);
}

void F_MatrixSet(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    if (!ValidKind(kind))
        return;
    // The count is tested before args[1] is looked at, so a call with one argument reports a wrong
    // type instead of reading past the arguments.
    const RefDynamicArrayOfRValue* array = argc >= 2 ? ArrayOf(&args[1]) : nullptr;
    if (!array) {
        Error_Print("Illegal argument type, expecting matrix");
        return;
    }
    // Exactly 16 elements are required here, whereas F_MatrixTransformVertex also takes longer
    // arrays. All checks come before the first change of state, so a refused call leaves the
    // rendering matrices as they were.
    if (Matrix_LengthOf(array) != 16) {
        Error_Print("Illegal matrix");
        return;
    }
    const Matrix matrix = ReadMatrix(array);
    if (kind == MATRIX_WORLD)
        Graphics_MarkViewChanged();
    Matrix_Set(kind, matrix);
}

void F_MatrixBuildIdentity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Matrix matrix;
    Matrix_Identity(&matrix);
    SetMatrix(result, matrix);
}

// Arguments 0 to 2 are the position, 3 to 5 the angles in degrees and 6 to 8 the scales, in the
// order of BuildTransform.
void F_MatrixBuild(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 9) {
        Error_Print("Illegal argument count or type");
        return;
    }
    SetMatrix(result, BuildTransform(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                     F(args, 6), F(args, 7), F(args, 8)));
}

// The nine arguments form three vectors of x, y and z, handed over in the order given.
void F_MatrixBuildLookAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Matrix matrix;
    Matrix_BuildLookAt(&matrix, {F(args, 0), F(args, 1), F(args, 2)}, {F(args, 3), F(args, 4), F(args, 5)},
                       {F(args, 6), F(args, 7), F(args, 8)});
    SetMatrix(result, matrix);
}

void F_MatrixBuildProjectionOrtho(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Matrix matrix;
    Matrix_BuildOrtho(&matrix, F(args, 0), F(args, 1), F(args, 2), F(args, 3));
    SetMatrix(result, matrix);
}

void F_MatrixBuildProjectionPerspective(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float width = F(args, 0);
    const float height = F(args, 1);
    // A perspective matrix divides by the width and the height, so a zero would fill it with
    // infinities. Only exact zero is refused; negative sizes go through. The test follows the
    // narrowing to float, so a double too small for a float counts as zero too.
    if (width == 0.0f || height == 0.0f) {
        Error_Print("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Matrix matrix;
    Matrix_BuildPerspective(&matrix, width, height, F(args, 2), F(args, 3));
    SetMatrix(result, matrix);
}

void F_MatrixBuildProjectionPerspectiveFov(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float fov = F(args, 0);
    const float aspect = F(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Error_Print("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    Matrix matrix;
    // The script gives the field of view in degrees and the builder gets radians, so 60 becomes
    // about 1.047. The aspect is a plain ratio and is passed on unchanged.
    Matrix_BuildPerspectiveFov(&matrix, fov * kRadiansPerDegree, aspect, F(args, 2), F(args, 3));
    SetMatrix(result, matrix);
}

void F_MatrixMultiply(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 2) {
        Error_Print("Illegal argument count expected 2 got %d", argc);
        return;
    }
    const RefDynamicArrayOfRValue* a = ArrayOf(&args[0]);
    const RefDynamicArrayOfRValue* b = ArrayOf(&args[1]);
    if (!a || !b) {
        Error_Print("Illegal argument type expected array");
        return;
    }
    if (Matrix_LengthOf(a) != 16 || Matrix_LengthOf(b) != 16) {
        Error_Print("Illegal matrix expected array with 16 elements");
        return;
    }
    Matrix product;
    // Both operands are copied out of their arrays first, so the same array may be given twice to
    // square a matrix. The order matters, as matrix products do not commute.
    Matrix_Multiply(&product, ReadMatrix(a), ReadMatrix(b));
    SetMatrix(result, product);
}

// Arrays shorter than 16 elements are refused as not a matrix.
void F_MatrixTransformVertex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    if (!array || Matrix_LengthOf(array) < 16) {
        Error_Print("Illegal argument type");
        return;
    }
    // Elements past the sixteenth are ignored.
    const Matrix m = ReadMatrix(array);
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    // The vertex is a row vector with an implied fourth component of 1, which is why the fourth
    // row is added unscaled. With an identity matrix whose m[3][0] is 10, the vertex (1, 2, 3)
    // gives (11, 2, 3). The fourth column is not used, so there is no perspective divide and the
    // answer has three elements.
    Array_CreateFromReals(result, {double(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]),
                                   double(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]),
                                   double(x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2])});
}

void F_MatrixStackPush(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Tested before anything else, so that entries[depth + 1] below is at most the last entry,
    // index 50.
    if (MatrixStack.depth == kStackTop) {
        Error_Print("matrix_stack_push() - stack is full");
        return;
    }
    const Matrix& top = MatrixStack.entries[MatrixStack.depth];
    // A push without argument duplicates the top. A script can then change the copy and get the
    // old matrix back with a pop.
    if (argc == 0) {
        MatrixStack.entries[MatrixStack.depth + 1] = top;
        ++MatrixStack.depth;
        return;
    }
    const RefDynamicArrayOfRValue* array = ArrayOf(&args[0]);
    if (!array) {
        Error_Print("matrix_stack_push() - argument must be matrix");
        return;
    }
    if (Matrix_LengthOf(array) != 16) {
        Error_Print("matrix_stack_push() - matrix not valid");
        return;
    }
    // The new matrix is the left operand and the current top the right one, so each entry already
    // holds the product of those pushed below it. The product goes into the next entry, so top is
    // still intact while it is read, and depth rises only once the entry is filled.
    Matrix_Multiply(&MatrixStack.entries[MatrixStack.depth + 1], ReadMatrix(array), top);
    ++MatrixStack.depth;
}

void F_MatrixStackPop(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Popping an empty stack is no error: it puts the identity back into the base, which also
    // undoes a matrix_stack_set made there.
    if (MatrixStack.depth == 0) {
        ResetStack();
        return;
    }
    --MatrixStack.depth;
}

void F_MatrixStackSet(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const RefDynamicArrayOfRValue* array = argc == 1 ? ArrayOf(&args[0]) : nullptr;
    if (!array) {
        Error_Print("matrix_stack_set() - expects matrix");
        return;
    }
    if (Matrix_LengthOf(array) != 16) {
        Error_Print("matrix_stack_set() - Illegal matrix");
        return;
    }
    // Replaces the top without multiplying it by the entry below, and leaves depth alone. On an
    // empty stack this overwrites the base, so later pushes build on the new matrix.
    MatrixStack.entries[MatrixStack.depth] = ReadMatrix(array);
}

void F_MatrixStackClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    ResetStack();
}

void F_MatrixStackTop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // There is an entry at each depth, so this needs no check for an empty stack; the base is
    // returned then.
    SetMatrix(result, MatrixStack.entries[MatrixStack.depth]);
}

void F_MatrixStackIsEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Looks at depth alone. A stack whose base was changed by matrix_stack_set still counts as
    // empty.
    Result_SetReal(result, MatrixStack.depth == 0 ? 1.0 : 0.0);
}
