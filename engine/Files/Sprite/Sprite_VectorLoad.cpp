// Vector sprites: loading a ".vxs" file, the size, box and origin a parse
// leaves, and freeing the parsed data with its textures.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/MemoryManager.h"

namespace {

// A float truncated toward zero, kept within the integer range.
int32_t VectorLoad_Int(float value)
{
    // Written as a negated comparison so that NaN lands here as well and yields 0. The limit is
    // the largest float below 2^31; converting anything bigger to int32_t would be undefined.
    if (!(std::fabs(value) < 2147483520.0f))
        return value > 0.0f ? INT32_MAX : value < 0.0f ? INT32_MIN : 0;
    return int32_t(value);
}

}  // namespace

// Returns false for a null path, an unreadable file or refused data. The sprite type changes only
// after a successful parse.
bool CSprite::LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin)
{
    if (!path)
        return false;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveOrBundleFile(path, &size);
    if (!data)
        return false;
    const char* error = nullptr;
    // A negative size becomes 0, which ParseVectorData refuses.
    const bool loaded = ParseVectorData(data, size_t(std::max(size, 0)), xorigin, yorigin, &error);
    // The buffer belongs to this function and is released on both outcomes, so it comes before the
    // check of the result.
    MemoryManager_Free(data);
    if (!loaded)
        return false;
    type = SPRITE_TYPE_VECTOR;
    return true;
}

// Expects vector_frames to be set, and width and height too when hasMasks is true.
void CSprite::FinishVectorData(bool hasMasks, int32_t xorigin, int32_t yorigin)
{
    const VectorFrameTable& table = *vector_frames;
    if (!hasMasks) {
        // Without masks the size comes from the table's bounds, truncated: 31.9 becomes 31.
        width = VectorLoad_Int(table.right);
        height = VectorLoad_Int(table.bottom);
        if (!vector)
            use_mask = false;
    }
    if (!vector || use_mask) {
        bbox_left = table.left;
        bbox_top = table.top;
        bbox_right = table.right;
        bbox_bottom = table.bottom;
        xoffset = xorigin;
        yoffset = yorigin;
        if (!vector) {
            preload = true;
            bbox_mode = SPRITE_BBOX_AUTOMATIC;
        }
    }
    num_subimages = int32_t(table.frames.size());
    transparent = true;
    const float ox = float(xoffset), oy = float(yoffset);
    float radius = 0.0f;
    // The farthest box corner from the origin gives the radius, so xoffset and yoffset must be
    // final here. A box of 30 by 40 with its origin at a corner gives 50.
    for (const float cx : {bbox_left, bbox_right}) {
        for (const float cy : {bbox_top, bbox_bottom})
            radius = std::max(radius, std::sqrt((cx - ox) * (cx - ox) + (cy - oy) * (cy - oy)));
    }
    cull_radius = VectorLoad_Int(radius);
}

void CSprite::FreeVectorData()
{
    for (VectorItem& item : vector_shapes) {
        for (VectorSubshape& subshape : item.subshapes) {
            for (VectorFillStyle& style : subshape.fills) {
                if (style.texture >= 0)
                    GR_Texture_Free(style.texture);
            }
        }
        if (item.texture >= 0)
            GR_Texture_Free(item.texture);
    }
    // The items go right after their textures, so a second call finds nothing to free twice.
    vector_shapes.clear();
    vector_frames.reset();
}
