// Matrix builtins: 16-element arrays built, combined and applied, the three
// rendering matrices, the script's own matrix stack, and the flushes of the
// vertex batch that a change of matrices may need.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics3D/Graphics3D_Rows.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_MatrixStack.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/ErrorPrint.h"

namespace {

// Pi / 180 as a float: a field of view of 60 degrees becomes about 1.0472 radians.
constexpr float kMatrixRadiansPerDegree = 0.017453292f;

// Hands a matrix to the script as 16 numbers, read in one run from m[0][0], so the rows follow
// each other and m[1][3] lands at element 7. ReadMatrix uses the same order, which lets a matrix
// go out to a script and come back unchanged.
void SetMatrixResult(RValue& result, const Matrix& matrix)
{
    Array_CreateFromReals(result, &matrix.m[0][0], 16);
}

// Gives null for a value that is not an array, so callers need one null test to refuse a wrong
// type. The pointer is borrowed from the value; no reference is taken here.
const RefDynamicArrayOfRValue* MatrixArrayOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// Null counts as length 0, so a comparison with 16 also refuses a missing array.
int32_t MatrixArrayLength(const RefDynamicArrayOfRValue* array)
{
    return array ? Array_GetLength(array) : 0;
}

// The 16 elements of a matrix, copied out of the array before any is converted.
Matrix ReadMatrix(const ArgItems& items)
{
    Matrix matrix;
    // Element i goes to row i / 4 and column i % 4: element 6 fills m[1][2]. The items must hold
    // at least 16 values, which callers make sure of by testing the array length first. Each
    // number is narrowed to float.
    for (int32_t i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = float(RValue_GetReal(&items.Values()[i]));
    return matrix;
}

// Tests a range, so it relies on MATRIX_VIEW being the lowest kind and MATRIX_WORLD the highest,
// with no gaps between them. A new kind has to be numbered inside these bounds to be accepted.
bool ValidMatrixKind(int32_t kind)
{
    if (kind >= MATRIX_VIEW && kind <= MATRIX_WORLD)
        return true;
    Error_Print("Illegal matrix type");
    return false;
}

void F_MatrixGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    if (!ValidMatrixKind(kind))
        return;
    Matrix matrix;
    Matrix_Get(kind, &matrix);
    SetMatrixResult(result, matrix);
}

void F_MatrixSet(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    if (!ValidMatrixKind(kind))
        return;
    // The count is tested before args[1] is touched, so a missing matrix and a value of the wrong
    // type end in the same error.
    const RefDynamicArrayOfRValue* array = argc >= 2 ? MatrixArrayOf(&args[1]) : nullptr;
    if (!array) {
        Error_Print("Illegal argument type, expecting matrix");
        return;
    }
    if (MatrixArrayLength(array) != 16) {
        Error_Print("Illegal matrix");
        return;
    }
    // ArgItems is a temporary that lives until the whole statement ends, so the copied values
    // outlast the conversion in ReadMatrix.
    const Matrix matrix = ReadMatrix(ArgItems(array, 16));
    // Only a new world matrix marks the view as changed, and it does so before the matrix is
    // stored; the other kinds go straight to Matrix_Set.
    if (kind == MATRIX_WORLD)
        Graphics_MarkViewChanged();
    Matrix_Set(kind, matrix);
}

void F_MatrixBuildIdentity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Matrix matrix;
    Matrix_Identity(&matrix);
    SetMatrixResult(result, matrix);
}

void F_MatrixBuild(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // All nine numbers are required, since args[0] to args[8] are read below as three groups of
    // three.
    if (argc != 9) {
        Error_Print("Illegal argument count or type");
        return;
    }
    Matrix matrix;
    Matrix_BuildTransform(&matrix, {F(args, 0), F(args, 1), F(args, 2)}, {F(args, 3), F(args, 4), F(args, 5)},
                          {F(args, 6), F(args, 7), F(args, 8)});
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildLookAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Matrix matrix;
    Matrix_BuildLookAt(&matrix, {F(args, 0), F(args, 1), F(args, 2)}, {F(args, 3), F(args, 4), F(args, 5)},
                       {F(args, 6), F(args, 7), F(args, 8)});
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionOrtho(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Matrix matrix;
    Matrix_BuildOrtho(&matrix, F(args, 0), F(args, 1), F(args, 2), F(args, 3));
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionPerspective(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float width = F(args, 0);
    const float height = F(args, 1);
    // Only an exact zero is refused, because a perspective scale divides by both sizes. Negative
    // sizes pass through to Matrix_BuildPerspective.
    if (width == 0.0f || height == 0.0f) {
        Error_Print("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Matrix matrix;
    Matrix_BuildPerspective(&matrix, width, height, F(args, 2), F(args, 3));
    SetMatrixResult(result, matrix);
}

void F_MatrixBuildProjectionPerspectiveFov(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float fov = F(args, 0);
    const float aspect = F(args, 1);
    // The test is made on the angle in degrees, before it is converted. The aspect is a plain
    // ratio and is passed on unconverted.
    if (fov == 0.0f || aspect == 0.0f) {
        Error_Print("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    Matrix matrix;
    Matrix_BuildPerspectiveFov(&matrix, fov * kMatrixRadiansPerDegree, aspect, F(args, 2), F(args, 3));
    SetMatrixResult(result, matrix);
}

void F_MatrixMultiply(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 2) {
        Error_Print("Illegal argument count expected 2 got %d", argc);
        return;
    }
    const RefDynamicArrayOfRValue* a = MatrixArrayOf(&args[0]);
    const RefDynamicArrayOfRValue* b = MatrixArrayOf(&args[1]);
    if (!a || !b) {
        Error_Print("Illegal argument type expected array");
        return;
    }
    // The type test above must come first, so that a wrong type gets its own message instead of
    // being reported as length 0.
    if (MatrixArrayLength(a) != 16 || MatrixArrayLength(b) != 16) {
        Error_Print("Illegal matrix expected array with 16 elements");
        return;
    }
    // Both are copied before either is converted: a conversion may resize the other.
    const ArgItems first(a, 16);
    const ArgItems second(b, 16);
    Matrix product;
    // The first argument is the left operand. Matrix products depend on order, so swapping the two
    // gives a different result.
    Matrix_Multiply(&product, ReadMatrix(first), ReadMatrix(second));
    SetMatrixResult(result, product);
}

// Arrays shorter than 16 elements are refused as not a matrix.
void F_MatrixTransformVertex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RefDynamicArrayOfRValue* array = MatrixArrayOf(&args[0]);
    // Unlike the other matrix builtins, which insist on exactly 16, this one accepts longer
    // arrays: with 20 elements, the first 16 form the matrix and the last four are ignored.
    if (!array || MatrixArrayLength(array) < 16) {
        Error_Print("Illegal argument type");
        return;
    }
    const Matrix matrix = ReadMatrix(ArgItems(array, 16));
    // The point is read after the matrix and worked out in float; the moved coordinates are
    // widened to double only for the resulting array of three.
    const Vector3 point = {F(args, 1), F(args, 2), F(args, 3)};
    const Vector3 moved = Matrix_TransformPoint(matrix, point);
    Array_CreateFromReals(result, {double(moved.x), double(moved.y), double(moved.z)});
}

void F_DrawTextureFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The vertex batch goes out before the textures are flushed, since vertices still waiting in
    // it may draw with them.
    VertexBuilder_Flush();
    GR_Texture_FlushAll(false);
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGraphics, "Flushed all textures");
    Result_SetReal(result, 0.0);
}

void F_DrawFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Sends the vertex batch only; textures stay as they are, unlike in F_DrawTextureFlush.
    VertexBuilder_Flush();
    Result_SetReal(result, 0.0);
}

void F_MatrixStackPush(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Fullness is tested before the argument, so on a full stack even a bad argument gets this
    // message, and nothing is pushed.
    if (MatrixStack_IsFull()) {
        Error_Print("matrix_stack_push() - stack is full");
        return;
    }
    // Without an argument this is a plain push; with one, the matrix is checked and goes through
    // MatrixStack_PushTransform instead.
    if (argc == 0) {
        MatrixStack_Push();
        return;
    }
    const RefDynamicArrayOfRValue* array = MatrixArrayOf(&args[0]);
    if (!array) {
        Error_Print("matrix_stack_push() - argument must be matrix");
        return;
    }
    if (MatrixArrayLength(array) != 16) {
        Error_Print("matrix_stack_push() - matrix not valid");
        return;
    }
    MatrixStack_PushTransform(ReadMatrix(ArgItems(array, 16)));
}

void F_MatrixStackPop(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    MatrixStack_Pop();
}

void F_MatrixStackSet(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Exactly one argument is accepted. Any other count leaves array null and ends in the same
    // error as a value that is not an array.
    const RefDynamicArrayOfRValue* array = argc == 1 ? MatrixArrayOf(&args[0]) : nullptr;
    if (!array) {
        Error_Print("matrix_stack_set() - expects matrix");
        return;
    }
    if (MatrixArrayLength(array) != 16) {
        Error_Print("matrix_stack_set() - Illegal matrix");
        return;
    }
    MatrixStack_SetTop(ReadMatrix(ArgItems(array, 16)));
}

void F_MatrixStackClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    MatrixStack_Clear();
}

void F_MatrixStackTop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The script gets the numbers in an array of its own, so editing it does not alter the stack;
    // matrix_stack_set has to be called to put a changed matrix back.
    SetMatrixResult(result, MatrixStack_Top());
}

void F_MatrixStackIsEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, MatrixStack_IsEmpty() ? 1.0 : 0.0);
}

}  // namespace

// matrix_stack_push is listed with 0 although it also takes a matrix: its argument is optional,
// and the function decides by argc.
const BuiltinRow kGraphics3DMatrixRows[] = {
    {"matrix_get", F_MatrixGet, 1, 0},
    {"matrix_set", F_MatrixSet, 2, 0},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 0},
    {"matrix_build", F_MatrixBuild, 9, 0},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 0},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, 0},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, 0},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, 0},
    {"matrix_multiply", F_MatrixMultiply, 2, 0},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 0},
    {"draw_texture_flush", F_DrawTextureFlush, 0, 0},
    {"draw_flush", F_DrawFlush, 0, 0},
    {"matrix_stack_push", F_MatrixStackPush, 0, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1, 0},
    {"matrix_stack_clear", F_MatrixStackClear, 0, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 0},
};
// The span takes its length from the array, so a row added above is included without a count to
// update.
const std::span<const BuiltinRow> g_Graphics3DMatrixRows = kGraphics3DMatrixRows;
