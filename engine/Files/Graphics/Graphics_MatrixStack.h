// The script's matrix stack: its top is the transform that pushes combine
// with; popping the bottom entry leaves the identity.
#pragma once

#include "Files/Graphics/Matrix.h"

// Back to one entry, the identity.
void MatrixStack_Clear();
bool MatrixStack_IsEmpty();
bool MatrixStack_IsFull();
// A copy of the top; only while not full.
void MatrixStack_Push();
// transform x top; only while not full.
void MatrixStack_PushTransform(const Matrix& transform);
void MatrixStack_Pop();
const Matrix& MatrixStack_Top();
void MatrixStack_SetTop(const Matrix& matrix);
