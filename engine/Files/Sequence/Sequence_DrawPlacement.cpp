/*
 * Holds back one 2-D transform in a file-wide global so that sprite corners can be computed here
 * without touching the world matrix. SequencePlacementScope multiplies a transform into it,
 * SequenceWorldScope empties it into the world matrix, and SequenceDraw_PlacedSprite reads it.
 * Both scopes copy the old state and put it back when destroyed, so nested scopes must end in the
 * reverse order of their creation.
 */
#include "Files/Sequence/Sequence_DrawPlacement.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"

namespace {

constexpr Matrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

Matrix g_placement = kIdentity;
bool g_placementIsIdentity = true;

bool IsIdentity(const Matrix& m)
{
    // Exact comparison: a matrix off by a rounding error counts as not identity, which only costs
    // a world matrix change.
    return std::equal(&m.m[0][0], &m.m[0][0] + 16, &kIdentity.m[0][0]);
}

// x' = a x + c y + tx, y' = b x + d y + ty, z and w kept.
bool IsPlanar(const Matrix& m)
{
    return m.m[0][2] == 0.0f && m.m[0][3] == 0.0f && m.m[1][2] == 0.0f && m.m[1][3] == 0.0f && m.m[2][0] == 0.0f &&
        m.m[2][1] == 0.0f && m.m[2][2] == 1.0f && m.m[2][3] == 0.0f && m.m[3][2] == 0.0f && m.m[3][3] == 1.0f;
}

void SetPlacement(const Matrix& m)
{
    g_placement = m;
    g_placementIsIdentity = IsIdentity(m);
}

// world := transform x world, the old world into saved.
void PushWorld(const Matrix& transform, Matrix* saved)
{
    Matrix_Get(MATRIX_WORLD, saved);
    Matrix world;
    Matrix_Multiply(&world, transform, *saved);
    Matrix_Set(MATRIX_WORLD, world);
}

}  // namespace

SequencePlacementScope::SequencePlacementScope(const Matrix& transform) : savedPlacement(g_placement)
{
    Matrix combined;
    Matrix_Multiply(&combined, transform, g_placement);
    if (IsPlanar(combined)) {
        SetPlacement(combined);
        return;
    }
    // combined already contains the outer placement, so the placement restarts at identity below;
    // otherwise that part would be applied twice.
    PushWorld(combined, &savedWorld);
    worldSet = true;
    SetPlacement(kIdentity);
}

SequencePlacementScope::~SequencePlacementScope()
{
    if (worldSet)
        Matrix_Set(MATRIX_WORLD, savedWorld);
    SetPlacement(savedPlacement);
}

SequenceWorldScope::SequenceWorldScope() : savedPlacement(g_placement)
{
    if (g_placementIsIdentity)
        return;
    PushWorld(g_placement, &savedWorld);
    worldSet = true;
    SetPlacement(kIdentity);
}

SequenceWorldScope::~SequenceWorldScope()
{
    if (!worldSet)
        return;
    Matrix_Set(MATRIX_WORLD, savedWorld);
    SetPlacement(savedPlacement);
}

bool SequenceDraw_PlacedSprite(const CSprite& sprite, float frame, float x, float y, uint32_t colour, float alpha)
{
    if (sprite.type != SPRITE_TYPE_BITMAP || !sprite.HasEntries() || (sprite.nineslice && sprite.nineslice->enabled))
        return false;
    // True although nothing is drawn: the sprite is dealt with, whereas false marks one that needs
    // the world matrix.
    if (sprite.num_subimages < 1 || (sprite.sequence && frame < 0.0f))
        return true;
    // floor takes -0.5 to -1, where a plain cast would give 0.
    const int32_t f = sprite.WrapFrame(int32_t(std::floor(frame)));
    const TexturePageEntry* entry = sprite.GetFrameEntry(f);
    if (!entry)
        return false;
    // The entry's crop rectangle, as the sprite's own draws place it.
    const float left = x + float(entry->x_offset);
    const float top = y + float(entry->y_offset);
    const float right = left + float(std::max<int16_t>(entry->crop_width, 1));
    const float bottom = top + float(std::max<int16_t>(entry->crop_height, 1));
    const Matrix& m = g_placement;
    // Row vectors, with the translation in row 3: a scale of 2 and a translation of (10, 20) take
    // the corner (3, 4) to (16, 28).
    auto px = [&](float cx, float cy) { return cx * m.m[0][0] + cy * m.m[1][0] + m.m[3][0]; };
    auto py = [&](float cx, float cy) { return cx * m.m[0][1] + cy * m.m[1][1] + m.m[3][1]; };
    // All four corners are transformed, clockwise from the top left, so rotation and shear carry
    // through.
    sprite.DrawPos(f, px(left, top), py(left, top), px(right, top), py(right, top), px(right, bottom),
                   py(right, bottom), px(left, bottom), py(left, bottom), colour, alpha);
    return true;
}
