/*
 * Keeps a fixed array of matrices in which depth is the index of the top entry, so there is always
 * at least one entry and depth 0 counts as empty.
 */
#include "Files/Graphics/Graphics_MatrixStack.h"

#include <cstdint>

namespace {

// The highest index, not the count: the array has 51 entries.
constexpr int32_t kMatrixStackTop = 50;

struct MatrixStackState {
    Matrix entries[kMatrixStackTop + 1];
    int32_t depth = 0;
};
MatrixStackState MatrixStack;

}  // namespace

void MatrixStack_Clear()
{
    MatrixStack.depth = 0;
    Matrix_Identity(&MatrixStack.entries[0]);
}

bool MatrixStack_IsEmpty()
{
    return MatrixStack.depth == 0;
}

bool MatrixStack_IsFull()
{
    return MatrixStack.depth == kMatrixStackTop;
}

void MatrixStack_Push()
{
    MatrixStack.entries[MatrixStack.depth + 1] = MatrixStack.entries[MatrixStack.depth];
    ++MatrixStack.depth;
}

void MatrixStack_PushTransform(const Matrix& transform)
{
    // The new transform is the left factor, so it applies before those already stacked.
    Matrix_Multiply(&MatrixStack.entries[MatrixStack.depth + 1], transform, MatrixStack.entries[MatrixStack.depth]);
    ++MatrixStack.depth;
}

void MatrixStack_Pop()
{
    if (MatrixStack.depth == 0) {
        // The bottom entry may have been replaced by MatrixStack_SetTop, so it is reset to the
        // identity.
        MatrixStack_Clear();
        return;
    }
    --MatrixStack.depth;
}

const Matrix& MatrixStack_Top()
{
    return MatrixStack.entries[MatrixStack.depth];
}

void MatrixStack_SetTop(const Matrix& matrix)
{
    MatrixStack.entries[MatrixStack.depth] = matrix;
}
