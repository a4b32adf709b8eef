// Where attachments lie: region corners and uvs, and points carried into
// world space by their bone.
#include <cmath>
#include <numbers>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Slot.h"

namespace {

// count is a number of floats, not points: 8 carries four x, y pairs, and an odd float at the end
// is left out. out needs room for as many floats as are read.
void ToWorld(const Bone* bone, const float* local, int32_t count, float* out)
{
    for (int32_t i = 0; i + 1 < count; i += 2) {
        const float x = local[i];
        const float y = local[i + 1];
        out[i] = bone->a * x + bone->b * y + bone->worldX;
        out[i + 1] = bone->c * x + bone->d * y + bone->worldY;
    }
}

}  // namespace

// Takes the untrimmed size as the attachment's size, so updateOffset must run afterwards for the
// corners to follow. The region must not be null.
void RegionAttachment_SetRegion(RegionAttachment* attachment, AtlasRegion* region)
{
    attachment->region = region;
    attachment->width = float(region->fullWidth);
    attachment->height = float(region->fullHeight);
    const float u = region->u;
    const float v = region->v;
    const float u2 = region->u2;
    const float v2 = region->v2;
    // Bottom-left, top-left, top-right, bottom-right of the image as shown;
    // a turned image has its top-left at the page rectangle's top-right.
    const float straight[8] = {u, v2, u, v, u2, v, u2, v2};
    // Corner by corner: the image's bottom-left is (u, v2) when straight but (u, v) when turned.
    const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
    const float* uvs = region->rotated ? turned : straight;
    for (int32_t i = 0; i < 8; ++i)
        attachment->uvs[i] = uvs[i];
}

// Works out the four corners in the bone's space, applying scale, then rotation, then the x, y
// shift. It reads region, width and height, so run it again after any of these or the pose fields
// change; ToWorld later uses only the stored offsets.
void RegionAttachment::updateOffset()
{
    const AtlasRegion* trim = region;
    // The trimmed image's share of the full one, in the attachment's units.
    float left = -width / 2.0f;
    float top = height / 2.0f;
    float right = -left;
    float bottom = -top;
    // Without a region, or with an empty full size that would divide by zero, the whole rectangle
    // is used. Otherwise, with width 100, fullWidth 50, offsetX 5 and a trimmed width of 20, unitX
    // is 2, left is -50 + 10 = -40 and right is -40 + 40 = 0.
    if (trim && trim->fullWidth > 0 && trim->fullHeight > 0) {
        const float unitX = width / float(trim->fullWidth);
        const float unitY = height / float(trim->fullHeight);
        left += float(trim->offsetX) * unitX;
        top -= float(trim->offsetY) * unitY;
        right = left + float(trim->width) * unitX;
        bottom = top - float(trim->height) * unitY;
    }
    left *= scaleX;
    right *= scaleX;
    top *= scaleY;
    bottom *= scaleY;
    const float radians = rotation * float(std::numbers::pi / 180.0);
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // The corner order must match that of the uvs set in RegionAttachment_SetRegion, since both
    // arrays are paired by index.
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int32_t i = 0; i < 8; i += 2) {
        offset[i] = corners[i] * cosine - corners[i + 1] * sine + x;
        offset[i + 1] = corners[i] * sine + corners[i + 1] * cosine + y;
    }
}

void RegionAttachment_ComputeWorldVertices(const RegionAttachment* attachment, const Bone* bone, float* out)
{
    ToWorld(bone, attachment->offset, 8, out);
}

// Uses the bone's last world transform, so update the bones first. out must hold vertexCount
// floats.
void VertexAttachment_ComputeWorldVertices(const VertexAttachment* attachment, const Slot* slot, float* out)
{
    ToWorld(slot->bone, attachment->vertices, attachment->vertexCount, out);
}

// Maps uvs given within the image (0 to 1) onto the region's page rectangle. vertexCount counts
// floats here too, so both uv arrays must hold that many.
void MeshAttachment_UpdateUVs(MeshAttachment* attachment)
{
    const AtlasRegion* region = attachment->region;
    if (!region || !attachment->regionUVs || !attachment->uvs)
        return;
    const float width = region->u2 - region->u;
    const float height = region->v2 - region->v;
    for (int32_t i = 0; i + 1 < attachment->vertexCount; i += 2) {
        const float s = attachment->regionUVs[i];
        const float t = attachment->regionUVs[i + 1];
        // Turned a quarter clockwise, the image's left edge is the page rectangle's top.
        attachment->uvs[i] = region->u + (region->rotated ? 1.0f - t : s) * width;
        // For a turned region the image's bottom-left, s = 0 and t = 1, lands on (u, v), the same
        // corner RegionAttachment_SetRegion gives.
        attachment->uvs[i + 1] = region->v + (region->rotated ? s : t) * height;
    }
}
