// Collision tests against the bounding-box polygons of a posed skeleton.
#include <algorithm>
#include <cmath>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Sprite/Sprite.h"

namespace {

// Tests points, lines, rectangles, ellipses, sprite masks and other skeletons against the polygons
// in a record's bounds. A collision test opens a SkeletonPoseScope, poses the record through
// PoseRecord and only then reads the bounds, because the pose can rewrite them and can run script
// code that deletes the record. The scope has to outlive the last read of the bounds. Ellipses and
// sprite masks are walked pixel by pixel over the overlap of two boxes. The min/max, count and
// polygon queries do not pose; they rebuild the bounds from the skeleton as it stands.
constexpr float kPi = 3.1415927f;
constexpr float kUnturned = 0.0001f;

// Poses the held record as the drawing shows it; false when there is
// nothing to test, or when script code run by the pose deleted the record.
bool PoseRecord(const SkeletonPoseScope& hold, const SkeletonPose& pose, CInstance* instance = nullptr)
{
    SkeletonInstance* record = hold.record;
    if (!record->skeleton || !record->bounds)
        return false;
    // Set before the pose, which is where the bones' world transforms are computed.
    Bone_SetYDown(true);
    // With a null instance the pose returns at once if nothing has changed, and it never runs the
    // animation update event.
    SkeletonInstance_Pose(record, pose.frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle, instance, nullptr);
    // Read after the pose, since the flag can change while events run; on false the callers leave
    // the bounds alone.
    return !hold.deleted;
}

// The world transforms and bounds of the pose as it stands.
void UpdateBounds(SkeletonInstance* record, bool worldTransforms)
{
    // Polygon positions follow the bones, so callers that hand out coordinates pass true; the
    // count query needs no positions and passes false.
    if (worldTransforms)
        Skeleton_UpdateWorldTransform(record->skeleton);
    SkeletonBounds_Update(record->bounds, record->skeleton);
}

bool Contains(const SkeletonBounds* bounds, float x, float y)
{
    return SkeletonBounds_ContainsPoint(bounds, x, y) != nullptr;
}

bool Meets(const SkeletonBounds* bounds, float x1, float y1, float x2, float y2)
{
    return SkeletonBounds_IntersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

// Whether the ellipse's pixel falls inside the bounds' box as the pose turns it.
bool InTurnedBox(const SkeletonBounds* bounds, const SkeletonPose& pose, float i, float j)
{
    const float w = bounds->maxX - bounds->minX;
    const float h = bounds->maxY - bounds->minY;
    const float ex = pose.x - bounds->minX;
    const float ey = pose.y - bounds->minY;
    if (pose.xscale == 1.0f && pose.yscale == 1.0f && std::fabs(pose.angle) < kUnturned) {
        // pose.x - ex gives minX back, so the pose's position drops out here. With minX 10.5 and
        // maxX 30.5 the origin is int(10.0) = 10 and w is 20, so columns 10 to 29 pass.
        const float u = i - float(int32_t(pose.x - ex - 0.5f));
        const float v = j - float(int32_t(pose.y - ey - 0.5f));
        return u >= 0.0f && u < w && v >= 0.0f && v < h;
    }
    const float r = -pose.angle * kPi / 180.0f;
    const float s = std::sin(r), c = std::cos(r);
    // Turns the pixel back by the pose's angle about its position, divides out the scale, then
    // adds ex to measure from the box's left edge.
    const float u = std::floor(((j - pose.y) * s + (i - pose.x) * c) / pose.xscale + ex);
    const float v = std::floor(((j - pose.y) * c - (i - pose.x) * s) / pose.yscale + ey);
    return u >= 0.0f && u < w && v >= 0.0f && v < h;
}

// The other sprite's mask pixel under the room pixel (i, j).
bool MaskPixel(const CSprite* sprite, const uint8_t* bits, const SkeletonPose& pose, float i, float j)
{
    const float r = -pose.angle * kPi / 180.0f;
    const float s = std::sin(r), c = std::cos(r);
    // Undoes the other pose to reach mask coordinates. At angle 90, scale 1 and xoffset 8, a pixel
    // 5 above the pose's position has s = -1 and c = 0, so mx is 5 + 8 = 13 and my is yoffset.
    const int32_t mx = int32_t(((j - pose.y) * s + (i - pose.x) * c) / pose.xscale + float(sprite->xoffset));
    const int32_t my = int32_t(((j - pose.y) * c - (i - pose.x) * s) / pose.yscale + float(sprite->yoffset));
    // Rejects pixels off the mask before TestMaskBit is asked for them.
    if (mx < 0 || my < 0 || mx >= sprite->width || my >= sprite->height)
        return false;
    return sprite->TestMaskBit(mx, my, bits);
}

}  // namespace

bool SkeletonInstance_GetBoundingBox(SkeletonInstance* record, int32_t box[4], const SkeletonPose& pose)
{
    // Bounds without polygons are answered before the pose, so no script code runs for them.
    if (!record->bounds || record->bounds->count == 0)
        return false;
    const SkeletonPoseScope hold(record);
    // Passing the current owner lets its animation update event move bones before the box is read,
    // even when the pose itself is unchanged.
    if (!PoseRecord(hold, pose, g_CurrentSkeletonOwner))
        return false;
    const SkeletonBounds* bounds = record->bounds;
    // Adding a half before the cast rounds positive coordinates to the nearest integer: 10.4 gives
    // 10 and 10.6 gives 11.
    box[0] = int32_t(bounds->minX + 0.5f);
    box[1] = int32_t(bounds->minY + 0.5f);
    box[2] = int32_t(bounds->maxX + 0.5f);
    box[3] = int32_t(bounds->maxY + 0.5f);
    return true;
}

bool SkeletonInstance_GetMinMax(SkeletonInstance* record, float* minX, float* minY, float* maxX, float* maxY)
{
    if (!record->skeleton || !record->bounds)
        return false;
    UpdateBounds(record, true);
    const SkeletonBounds* bounds = record->bounds;
    // Checked after the update, which refills the bounds; the four outputs stay unwritten on
    // failure.
    if (bounds->count == 0)
        return false;
    *minX = bounds->minX;
    *minY = bounds->minY;
    *maxX = bounds->maxX;
    *maxY = bounds->maxY;
    return true;
}

int32_t SkeletonInstance_GetBoundsCount(SkeletonInstance* record)
{
    if (!record->skeleton || !record->bounds)
        return 0;
    UpdateBounds(record, false);
    return record->bounds->count;
}

bool SkeletonInstance_GetBounds(SkeletonInstance* record, int32_t index, const char** name, int32_t* points,
                                float** coordinates)
{
    if (!record->skeleton || !record->bounds)
        return false;
    UpdateBounds(record, true);
    const SkeletonBounds* bounds = record->bounds;
    if (index < 0 || index >= bounds->count)
        return false;
    const BoundsPolygon& polygon = bounds->polygons[index];
    // The caller owns this copy, which later updates of the bounds cannot change. At least one
    // float is requested, so that null means a failed allocation and not an empty polygon.
    float* copy = SKELETON_NEW_ARRAY(float, std::max(polygon.count, 1));
    if (!copy)
        return false;
    // The polygon's count is in floats, two to a point: 8 floats make 4 points. The name is handed
    // out as the attachment's own pointer, not as a copy.
    std::copy_n(polygon.vertices, polygon.count, copy);
    *name = bounds->attachments[index]->name;
    *points = polygon.count / 2;
    *coordinates = copy;
    return true;
}

bool SkeletonInstance_CollidePoint(SkeletonInstance* record, const SkeletonPose& pose, float px, float py)
{
    const SkeletonPoseScope hold(record);
    // The && keeps the bounds from being read when the pose fails or the record is deleted.
    return PoseRecord(hold, pose) && Contains(record->bounds, px, py);
}

bool SkeletonInstance_CollideLine(SkeletonInstance* record, const SkeletonPose& pose, float x1, float y1, float x2,
                                  float y2)
{
    const SkeletonPoseScope hold(record);
    return PoseRecord(hold, pose) && Meets(record->bounds, x1, y1, x2, y2);
}

bool SkeletonInstance_CollideRectangle(SkeletonInstance* record, const SkeletonPose& pose, float x1, float y1, float x2,
                                       float y2)
{
    const SkeletonPoseScope hold(record);
    if (!PoseRecord(hold, pose))
        return false;
    const SkeletonBounds* b = record->bounds;
    // The diagonal goes first, then the four edges. It finds a small polygon round the centre that
    // touches no edge: for 0,0 to 10,10, one round 5,5.
    return Meets(b, x1, y1, x2, y2) || Meets(b, x1, y1, x2, y1) || Meets(b, x2, y1, x2, y2) ||
        Meets(b, x2, y2, x1, y2) || Meets(b, x1, y2, x1, y1);
}

bool SkeletonInstance_CollideEllipse(SkeletonInstance* record, const SkeletonPose& pose, float left, float top,
                                     float right, float bottom)
{
    const SkeletonPoseScope hold(record);
    if (!PoseRecord(hold, pose))
        return false;
    const SkeletonBounds* bounds = record->bounds;
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float rx = (right - left) / 2.0f, ry = (bottom - top) / 2.0f;
    // Only whole pixels in both boxes are visited; if the boxes do not overlap, a start exceeds
    // its end and the loops do nothing.
    const int32_t x0 = std::max(int32_t(bounds->minX), int32_t(left));
    const int32_t x1 = std::min(int32_t(bounds->maxX), int32_t(right));
    const int32_t y0 = std::max(int32_t(bounds->minY), int32_t(top));
    const int32_t y1 = std::min(int32_t(bounds->maxY), int32_t(bottom));
    for (int32_t j = y0; j <= y1; ++j) {
        for (int32_t i = x0; i <= x1; ++i) {
            const float dx = (float(i) - cx) / rx, dy = (float(j) - cy) / ry;
            // With left 0 and right 10, cx and rx are 5, so pixel 0 on the centre row gives
            // exactly 1 and still counts. When a radius and its distance are both 0 the sum is
            // NaN, which fails this comparison, so the pixel is tested too.
            if (dx * dx + dy * dy > 1.0f)
                continue;
            if (InTurnedBox(bounds, pose, float(i), float(j)) && Contains(bounds, float(i), float(j)))
                return true;
        }
    }
    return false;
}

bool SkeletonInstance_CollideSkeleton(SkeletonInstance* record, const SkeletonPose& pose, SkeletonInstance* other,
                                      const SkeletonPose& otherPose)
{
    const SkeletonPoseScope hold(record);
    // Both scopes open before either pose, because script code run by the first pose could delete
    // the other record.
    const SkeletonPoseScope holdOther(other);
    // The second pose can delete the first record after its own check has passed, hence the last
    // test.
    if (!PoseRecord(hold, pose) || !PoseRecord(holdOther, otherPose) || hold.deleted)
        return false;
    const SkeletonBounds* theirs = other->bounds;
    for (int32_t p = 0; p < theirs->count; ++p) {
        const BoundsPolygon& polygon = theirs->polygons[p];
        const int32_t points = polygon.count / 2;
        for (int32_t k = 0; k < points; ++k) {
            const float* a = polygon.vertices + k * 2;
            // The modulo joins the last point to the first: of 4 points, edge 3 runs from point 3
            // to point 0. A polygon without points never enters the loop, so there is no modulo by
            // zero.
            const float* b = polygon.vertices + ((k + 1) % points) * 2;
            if (Meets(record->bounds, a[0], a[1], b[0], b[1]))
                return true;
        }
    }
    return false;
}

bool SkeletonInstance_CollideSprite(SkeletonInstance* record, const SkeletonPose& pose, const CSprite* other,
                                    const SpriteBox& otherBox, int32_t otherFrame, const SkeletonPose& otherPose)
{
    const SkeletonPoseScope hold(record);
    // The sprite is checked first, so that one without subimages costs no pose and runs no events.
    if (!other || other->num_subimages <= 0 || !PoseRecord(hold, pose))
        return false;
    const SkeletonBounds* bounds = record->bounds;
    const uint8_t* bits = other->GetMaskBits(otherFrame);
    const int32_t x0 = int32_t(std::max(bounds->minX, otherBox.left));
    const int32_t x1 = int32_t(std::min(bounds->maxX, otherBox.right));
    const int32_t y0 = int32_t(std::max(bounds->minY, otherBox.top));
    const int32_t y1 = int32_t(std::min(bounds->maxY, otherBox.bottom));
    for (int32_t j = y0; j <= y1; ++j) {
        for (int32_t i = x0; i <= x1; ++i) {
            // A pixel counts only where a set mask bit and a polygon coincide, so overlapping
            // boxes alone are no hit.
            if (MaskPixel(other, bits, otherPose, float(i), float(j)) && Contains(bounds, float(i), float(j)))
                return true;
        }
    }
    return false;
}
