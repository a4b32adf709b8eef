// The slots whose attachments hold a point, topmost first, for skeleton_find_slot.
#include <vector>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Slot.h"
#include "Files/Object/Instance.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"

namespace {

// Which side of the edge u to v the point lies on.
float Side(const float* u, const float* v, float px, float py)
{
    // The sign tells the side and 0 means on the line. For u (0, 0), v (10, 0) and the point (5,
    // 5) the result is 0 * 5 - 10 * 5 = -50.
    return (v[1] - u[1]) * (px - u[0]) - (v[0] - u[0]) * (py - u[1]);
}

// The point must lie strictly on the positive side of every edge, so this covers a convex outline
// wound one way. The square (0,0), (0,10), (10,10), (10,0) gives 50 for each edge at (5, 5). The
// sign wanted is the opposite of that in InsideTriangle and InsideRegion.
bool InsideBoundingBox(const float* points, int32_t count, float px, float py)
{
    for (int32_t k = 0; k < count; ++k) {
        const float* a = points + k * 2;
        // The remainder closes the outline: with 4 points, the edge from point 3 goes back to
        // point 0.
        const float* b = points + ((k + 1) % count) * 2;
        // Negating the comparison makes a NaN coordinate count as outside.
        if (!((px - a[0]) * (b[1] - a[1]) - (py - a[1]) * (b[0] - a[0]) > 0.0f))
            return false;
    }
    return true;
}

// A point on an edge gives 0 and counts as outside, and the corners must be wound so that the
// inside is negative.
bool InsideTriangle(const float* a, const float* b, const float* c, float px, float py)
{
    return Side(a, b, px, py) < 0.0f && Side(b, c, px, py) < 0.0f && Side(c, a, px, py) < 0.0f;
}

bool InsideMesh(const MeshAttachment* mesh, const float* points, float px, float py)
{
    // triangleCount counts corner indices, three to a triangle. With 7 of them t takes 0 and 3,
    // and the odd one left is not read.
    for (int32_t t = 0; t + 2 < mesh->triangleCount; t += 3) {
        const uint16_t* corner = mesh->triangles + t;
        if (InsideTriangle(points + corner[0] * 2, points + corner[1] * 2, points + corner[2] * 2, px, py))
            return true;
    }
    return false;
}

bool InsideRegion(const float* points, float px, float py)
{
    for (int32_t k = 0; k < 4; ++k) {
        if (!(Side(points + k * 2, points + ((k + 1) % 4) * 2, px, py) < 0.0f))
            return false;
    }
    return true;
}

// Works out the attachment's outline in world coordinates and tests the point against it by type.
// The slot must have an attachment, which FindSlots checks first; types other than these three
// hold no point.
bool SlotHolds(const Slot& slot, float px, float py)
{
    const Attachment* attachment = slot.attachment;
    switch (attachment->type) {
    case ATTACHMENT_REGION: {
        float* points = Skeleton_GetVertexBuffer(4);
        if (!points)
            return false;
        RegionAttachment_ComputeWorldVertices(static_cast<const RegionAttachment*>(attachment), slot.bone, points);
        return InsideRegion(points, px, py);
    }
    case ATTACHMENT_MESH:
    case ATTACHMENT_BOUNDING_BOX: {
        const auto* shape = static_cast<const VertexAttachment*>(attachment);
        // vertexCount counts single coordinates, so half of it is the number of points: 8
        // coordinates make 4 points.
        float* points = Skeleton_GetVertexBuffer(shape->vertexCount / 2);
        if (!points)
            return false;
        VertexAttachment_ComputeWorldVertices(shape, &slot, points);
        if (attachment->type == ATTACHMENT_MESH)
            return InsideMesh(static_cast<const MeshAttachment*>(attachment), points, px, py);
        return InsideBoundingBox(points, shape->vertexCount / 2, px, py);
    }
    default:
        return false;
    }
}

void AppendName(CDS_List* list, const char* name)
{
    RValue value;
    RValue_SetUndefined(&value);
    RValue_SetString(&value, name);
    list->Add(&value);
    RValue_Free(&value);
}

// The named animation and skin on the instance's state, each when given.
void PrepareOwn(SkeletonInstance* record, const char* animation, const char* skin)
{
    // A null name leaves the instance's present animation alone. What is set here stays on the
    // instance after the search.
    if (animation)
        SkeletonInstance_SetAnimation(record, animation, true, nullptr);
    if (skin)
        SkeletonInstance_SetSkinByName(record, skin);
}

// The draw order runs from back to front, so hits are gathered in that order and appended in
// reverse: body, arm, hand go into the list as hand, arm, body.
void FindSlots(const SkeletonInstance* record, float px, float py, int32_t index)
{
    std::vector<const char*> found;
    const Skeleton* skeleton = record->skeleton;
    // Without a skeleton the loop does not run and nothing is appended.
    for (int32_t i = 0; skeleton && i < skeleton->slotCount; ++i) {
        const Slot& slot = *skeleton->drawOrder[i];
        if (slot.attachment && SlotHolds(slot, px, py))
            found.push_back(slot.data->name);
    }
    DsMutexGuard lock;
    // Looked up again by index, because the lock was let go after the list was cleared and the
    // list may be gone by now.
    CDS_List* list = DS_List(index);
    if (!list)
        return;
    for (auto name = found.rbegin(); name != found.rend(); ++name)
        AppendName(list, *name);
}

}  // namespace

// The list is emptied before anything else, so a search without hits leaves it empty. The
// instance's own skeleton is posed when it has one, otherwise a temporary one made from the
// sprite.
void SkeletonSprite_FindSlotsAtPoint(SkeletonSprite* sprite, CInstance* instance, const char* animation,
                                     const char* skin, const SkeletonPose& pose, float px, float py, int32_t list)
{
    {
        DsMutexGuard lock;
        if (CDS_List* cleared = DS_List(list))
            cleared->Clear();
    }
    SkeletonInstance* record = instance ? instance->GetSkeleton() : nullptr;
    // Zero-filled because SkeletonInstance_Free runs on it at the end even when the instance's own
    // record was used and this one was never set up.
    SkeletonInstance temporary = {};
    if (record) {
        PrepareOwn(record, animation, skin);
    } else {
        SkeletonInstance_Init(&temporary, sprite);
        record = &temporary;
        // Unlike in PrepareOwn, the names are passed on here even when null.
        SkeletonInstance_SetAnimation(record, animation, true, nullptr);
        SkeletonInstance_SetSkinByName(record, skin);
    }
    {
        const SkeletonOwnerScope owner(instance);
        const SkeletonPoseScope hold(record);
        Bone_SetYDown(true);
        SkeletonInstance_Pose(record, pose.frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle, nullptr,
                              nullptr);
        // The record may have been deleted during the pose, and must then not be read.
        if (!hold.deleted)
            FindSlots(record, px, py, list);
    }
    // The braces above end both scopes before the temporary record they refer to is freed.
    SkeletonInstance_Free(&temporary);
}
