#include "Files/Collision/Collision_PointQuery.h"

#include <xmmintrin.h>

#include <cmath>

#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/Options.h"

namespace {

constexpr uint32_t kPointNeverCollides = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;
constexpr float kPointNoAngle = 0.0001f;

// The object last walked, good while no instance list or object changed.
struct PointObjectCache {
    int32_t target = -1;
    uint64_t change = 0;
    const CObject* object = nullptr;
};
PointObjectCache g_PointObjectCache;

const CObject* PointQuery_Object(int32_t target)
{
    PointObjectCache& cache = g_PointObjectCache;
    if (cache.target != target || cache.change != g_ObjectInstanceListsChange) {
        cache.object = Object_Find(target);
        cache.target = target;
        cache.change = g_ObjectInstanceListsChange;
    }
    return cache.object;
}

// Collision_RoundToInt in one conversion: the processor's rounds halves to
// even as the default rounding mode does, and gives INT32_MIN for NaN and
// for values beyond the int32 range, as the truncation there does.
int32_t PointQuery_Round(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}

// Below this size every step of the unscaled mapping is exact in floats.
constexpr int64_t kPointExact = int64_t(1) << 21;

// The frame pixel under room pixel p on one axis of an unrotated instance at
// the rounded position origin, as CSprite::CollisionPoint maps it, or -1
// outside the frame. Unscaled and small, (p - (origin - 0.5)) + offset is
// exact: the pixel is p - origin + offset, found without floats.
[[gnu::always_inline]] inline int32_t PointQuery_Pixel(int32_t p, int32_t origin, float scale, int32_t offset,
                                                       int32_t size)
{
    const int64_t distance = int64_t(p) - origin;
    if (scale == 1.0f && distance > -kPointExact && distance < kPointExact && offset > -kPointExact &&
        offset < kPointExact) {
        const int64_t pixel = distance + offset;
        return pixel >= 0 && pixel < size ? int32_t(pixel) : -1;
    }
    const float delta = float(double(p) - (double(origin) - 0.5));
    const float local = delta / scale + float(offset);
    // Also outside for NaN.
    if (!(local >= 0.0f && local < float(size)))
        return -1;
    const int32_t pixel = int32_t(local);
    return pixel < size ? pixel : -1;
}

// CSprite::GetMaskBits with frame 0 of built masks read inline: frame 0
// is the first mask whether or not the frames have masks of their own.
[[gnu::always_inline]] inline const uint8_t* PointQuery_MaskBits(const CSprite& sprite, int32_t frame)
{
    if (frame == 0 && sprite.masks_built && !sprite.masks.empty())
        return sprite.masks.front().data();
    return sprite.GetMaskBits(frame);
}

[[gnu::always_inline]] inline bool PointQuery_MaskSolid(const CSprite& sprite, const CInstance* c, int32_t px,
                                                        int32_t py)
{
    const int32_t column = PointQuery_Pixel(px, PointQuery_Round(c->x), c->imageXScale, sprite.xoffset, sprite.width);
    const int32_t row = PointQuery_Pixel(py, PointQuery_Round(c->y), c->imageYScale, sprite.yoffset, sprite.height);
    if (column < 0 || row < 0)
        return false;
    const uint8_t* bits = PointQuery_MaskBits(sprite, int32_t(c->imageIndex));
    if (!bits)
        return true;
    return (bits[int64_t(row) * Sprite_MaskStride(sprite.width) + (column >> 3)] & (0x80 >> (column & 7))) != 0;
}

// CInstance::CollisionPoint, which still answers for rotated masks and for
// skeletons, whose box and shapes are those of their pose.
bool PointQuery_Hits(CInstance* c, float px, float py, bool precise, float margin)
{
    const CSprite* shown = Sprite_Get(c->spriteIndex);
    if (shown && shown->type == SPRITE_TYPE_SKELETON)
        return c->CollisionPoint(px, py, precise);
    if (c->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(c, true);
    // Written so that a box with a NaN meets nothing.
    if (!(px < c->bboxRight + margin && c->bboxLeft <= px && py < c->bboxBottom + margin && c->bboxTop <= py))
        return false;
    if (c->instanceFlags & kPointNeverCollides)
        return false;
    const CSprite* sprite = c->maskIndex >= 0 ? Sprite_Get(c->maskIndex) : shown;
    if (!sprite || sprite->num_subimages <= 0)
        return false;
    if (sprite->rotated_rect || std::fabs(c->imageAngle) >= kPointNoAngle)
        return c->CollisionPoint(px, py, precise);
    if (!precise || !sprite->use_mask)
        return true;
    return PointQuery_MaskSolid(*sprite, c, PointQuery_Round(px), PointQuery_Round(py));
}

}  // namespace

CInstance* Collision_PointFirst(VXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme)
{
    if (target < 0 || target >= TARGET_FIRST_ID)
        return Command_CollisionPoint(self, x, y, target, precise, notme, nullptr);
    if (!Room_Current)
        return nullptr;
    const CObject* object = PointQuery_Object(target);
    if (!object)
        return nullptr;
    const CInstance* me = notme ? Instance_FromObject(self) : nullptr;
    const float margin = (g_Options.flags & OPTION_COLLISION_SWITCH) ? 1.0f : -0.00001f;
    for (const ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        CInstance* candidate = node->instance;
        if (!candidate->IsLive() || candidate == me)
            continue;
        const bool hit = PointQuery_Hits(candidate, x, y, precise, margin);
        // The last candidate's answer is selected rather than branched on:
        // over random alpha that branch would miss half the time.
        if (!node->next)
            return reinterpret_cast<CInstance*>(reinterpret_cast<uintptr_t>(candidate) & (uintptr_t(0) - hit));
        if (hit)
            return candidate;
    }
    return nullptr;
}
