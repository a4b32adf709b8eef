/*
 * Builds, combines and applies 4x4 matrices for row vectors: view, projection, rotation and
 * transform builders, plus multiplication, inversion and the transform of a point. No state is
 * kept between calls; the result goes through the pointer passed in or comes back by value. The
 * builders start from Matrix_Identity or Zero and then set the cells they need, except
 * Matrix_BuildTransform, which writes all sixteen at once. Because vectors stand on the left, a x
 * b applies a first and b second.
 */
#include "Files/Graphics/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kMatrixDegreesToRadians = 0.017453292f;

Vector3 Subtract(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Matrix_Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A vector of length 0 comes back unchanged instead of being divided by 0, so Matrix_BuildLookAt
// gets a zero axis there, not NaN.
Vector3 Normalise(const Vector3& v)
{
    const float length = std::sqrt(Matrix_Dot(v, v));
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

void Zero(Matrix* dst)
{
    memset(dst, 0, sizeof(*dst));
}

}  // namespace

void Matrix_Identity(Matrix* dst)
{
    Zero(dst);
    for (int i = 0; i < 4; ++i)
        dst->m[i][i] = 1.0f;
}

void Matrix_Multiply(Matrix* dst, const Matrix& a, const Matrix& b)
{
    // Built in a local, because writing into dst directly would change a or b while later cells
    // still read them.
    Matrix product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            product.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                a.m[r][3] * b.m[3][c];
        }
    }
    *dst = product;
}

// Returns dst so that the product can be used inside a larger expression.
Matrix* Matrix_MultiplyRet(Matrix* dst, const Matrix& a, const Matrix& b)
{
    Matrix_Multiply(dst, a, b);
    return dst;
}

// The inverse by cofactors of the 2x2 minors of the upper and lower halves.
bool Matrix_Invert(Matrix* matrix)
{
    const float(&m)[4][4] = matrix->m;
    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3. Each s is paired with
    // the c of the two other columns: s0 (columns 0 and 1) with c5 (columns 2 and 3). For a
    // diagonal of 2, 4, 1, 1, s0 is 8 and c5 is 1, so the determinant is 8 and r[0][0] becomes 4 x
    // 1 / 8 = 0.5.
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // An exact test: a determinant that is tiny but not 0 still gets inverted, with very large
    // cells.
    if (determinant == 0.0f)
        return false;
    const float k = 1.0f / determinant;
    // A separate result, since m refers to the caller's matrix and each cell below still reads it.
    Matrix inverse;
    float(&r)[4][4] = inverse.m;
    r[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * k;
    r[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * k;
    r[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * k;
    r[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * k;
    r[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * k;
    r[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * k;
    r[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * k;
    r[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * k;
    r[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * k;
    r[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * k;
    r[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * k;
    r[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * k;
    r[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * k;
    r[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * k;
    r[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * k;
    r[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * k;
    *matrix = inverse;
    return true;
}

void Matrix_BuildLookAt(Matrix* dst, const Vector3& eye, const Vector3& target, const Vector3& up)
{
    // Left-handed axes: z points from eye to target, x is up x z and y is z x x. The last step
    // makes y square to both even when up leans towards z.
    const Vector3 z = Normalise(Subtract(target, eye));
    const Vector3 x = Normalise(Cross(Normalise(up), z));
    const Vector3 y = Normalise(Cross(z, x));
    Zero(dst);
    const Vector3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        // Each axis fills a column, so a row vector's dot product with it gives that view
        // coordinate. The fourth row moves eye to the origin: with eye (0, 0, -10) looking at the
        // origin, m[3][2] is 10 and the target lands at depth 10.
        dst->m[0][c] = axes[c].x;
        dst->m[1][c] = axes[c].y;
        dst->m[2][c] = axes[c].z;
        dst->m[3][c] = -Matrix_Dot(axes[c], eye);
    }
    dst->m[3][3] = 1.0f;
}

void Matrix_BuildOrtho(Matrix* dst, float width, float height, float nearZ, float farZ)
{
    Matrix_Identity(dst);
    if (width == 0.0f || height == 0.0f || nearZ == farZ)
        return;
    dst->m[0][0] = 2.0f / width;
    dst->m[1][1] = 2.0f / height;
    // Maps depth nearZ to 0 and farZ to 1. With 1 and 101 the cells are 0.01 and -0.01, so z = 101
    // gives 1.01 - 0.01 = 1.
    dst->m[2][2] = 1.0f / (farZ - nearZ);
    dst->m[3][2] = nearZ / (nearZ - farZ);
}

void Matrix_BuildPerspective(Matrix* dst, float width, float height, float nearZ, float farZ)
{
    Matrix_Identity(dst);
    if (width == 0.0f || height == 0.0f || nearZ == farZ)
        return;
    // Clears the identity again, because m[3][3] must be 0 for w to be the depth alone.
    Zero(dst);
    // Width and height are measured on the near plane: at z = nearZ, x = width / 2 gives 1 after
    // the division by w.
    dst->m[0][0] = 2.0f * nearZ / width;
    dst->m[1][1] = 2.0f * nearZ / height;
    dst->m[2][2] = farZ / (farZ - nearZ);
    dst->m[2][3] = 1.0f;
    dst->m[3][2] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildPerspectiveFov(Matrix* dst, float fov, float aspect, float nearZ, float farZ)
{
    Matrix_Identity(dst);
    if (fov == 0.0f || aspect == 0.0f || nearZ == farZ)
        return;
    Zero(dst);
    // fov spans the height: a right angle gives s = 1, and an aspect of 2 then halves the x scale
    // to 0.5.
    const float s = 1.0f / std::tan(fov * 0.5f);
    dst->m[0][0] = s / aspect;
    dst->m[1][1] = s;
    dst->m[2][2] = farZ / (farZ - nearZ);
    dst->m[2][3] = 1.0f;
    dst->m[3][2] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildRotationZ(Matrix* dst, float degrees)
{
    const float radians = degrees * kMatrixDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Zero(dst);
    dst->m[0][0] = c;
    // On row vectors, 90 degrees takes (1, 0) to (0, -1), which is upwards where y grows
    // downwards.
    dst->m[0][1] = -s;
    dst->m[1][0] = s;
    dst->m[1][1] = c;
    dst->m[2][2] = 1.0f;
    dst->m[3][3] = 1.0f;
}

void Matrix_BuildTransform(Matrix* dst, const Vector3& position, const Vector3& degrees, const Vector3& scale)
{
    const float xr = degrees.x * kMatrixDegreesToRadians;
    const float yr = degrees.y * kMatrixDegreesToRadians;
    const float zr = degrees.z * kMatrixDegreesToRadians;
    const float cx = std::cos(xr), sx = std::sin(xr);
    const float cy = std::cos(yr), sy = std::sin(yr);
    const float cz = std::cos(zr), sz = std::sin(zr);
    // Each factor multiplies one column of the upper three rows; the position row stays unscaled.
    // With x and y angles of 0 the turn matches Matrix_BuildRotationZ.
    const float xs = scale.x, ys = scale.y, zs = scale.z;
    *dst = Matrix{{{(cz * cy + sz * sx * sy) * xs, (cz * sx * sy - sz * cy) * ys, sy * cx * zs, 0.0f},
                   {sz * cx * xs, cz * cx * ys, -sx * zs, 0.0f},
                   {(sz * sx * cy - cz * sy) * xs, (cz * sx * cy + sz * sy) * ys, cy * cx * zs, 0.0f},
                   {position.x, position.y, position.z, 1.0f}}};
}

Vector3 Matrix_TransformPoint(const Matrix& matrix, const Vector3& point)
{
    const float(&m)[4][4] = matrix.m;
    return {point.x * m[0][0] + point.y * m[1][0] + point.z * m[2][0] + m[3][0],
            point.x * m[0][1] + point.y * m[1][1] + point.z * m[2][1] + m[3][1],
            point.x * m[0][2] + point.y * m[1][2] + point.z * m[2][2] + m[3][2]};
}
