// 4x4 matrices as the renderer uses them: 16 floats row after row, applied to
// row vectors (p' = p x M, translation in the fourth row), left-handed.
// Builders and arithmetic only; nothing here touches the device.
#pragma once

struct Matrix {
    float m[4][4];  // m[row][column]
};

struct Vector3 {
    float x, y, z;
};

void Matrix_Identity(Matrix* dst);
// dst = a x b; dst may be a or b.
void Matrix_Multiply(Matrix* dst, const Matrix& a, const Matrix& b);
Matrix* Matrix_MultiplyRet(Matrix* dst, const Matrix& a, const Matrix& b);
// Inverts in place; false, with the matrix unchanged, when the determinant is exactly 0.
bool Matrix_Invert(Matrix* matrix);

void Matrix_BuildLookAt(Matrix* dst, const Vector3& eye, const Vector3& target, const Vector3& up);
// Identity when width or height is 0 or near equals far.
void Matrix_BuildOrtho(Matrix* dst, float width, float height, float nearZ, float farZ);
void Matrix_BuildPerspective(Matrix* dst, float width, float height, float nearZ, float farZ);
// fov in radians; identity when fov or aspect is 0 or near equals far.
void Matrix_BuildPerspectiveFov(Matrix* dst, float fov, float aspect, float nearZ, float farZ);
void Matrix_BuildRotationZ(Matrix* dst, float degrees);
// Scale, then rotation about x, y and z (degrees), then translation.
void Matrix_BuildTransform(Matrix* dst, const Vector3& position, const Vector3& degrees, const Vector3& scale);
// The point p x M (w = 1), without the division by w.
Vector3 Matrix_TransformPoint(const Matrix& matrix, const Vector3& point);
