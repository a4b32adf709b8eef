// Outside text as skeleton JSON on the sample atlas: read into skeleton data
// or refused with an error text; data that is read poses, bounds and clips
// under every skin and plays every animation, mixed and across its events,
// without leaving its arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonClipping.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "tools/gamedata/SkeletonText.h"

namespace {

// Walks the slots in draw order, because a clipping attachment affects the slots that come after
// it. Regions and meshes are worked out just while a clip is open; outside one they are skipped.
void Draw(Skeleton* skeleton, SkeletonClipping* clipper)
{
    // Two triangles over the four corners of a region, whose x and y pairs fill the 8 floats of
    // world.
    static const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    float world[8];
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        Slot* slot = skeleton->drawOrder[i];
        Attachment* attachment = slot->attachment;
        if (attachment && attachment->type == ATTACHMENT_CLIPPING)
            SkeletonClipping_ClipStart(clipper, slot, static_cast<ClippingAttachment*>(attachment));
        if (attachment && attachment->type == ATTACHMENT_REGION && SkeletonClipping_IsClipping(clipper)) {
            auto* region = static_cast<RegionAttachment*>(attachment);
            RegionAttachment_ComputeWorldVertices(region, slot->bone, world);
            SkeletonClipping_ClipTriangles(clipper, world, quad, 6, region->uvs);
        }
        if (attachment && attachment->type == ATTACHMENT_MESH && SkeletonClipping_IsClipping(clipper)) {
            auto* mesh = static_cast<MeshAttachment*>(attachment);
            // Holds vertexCount floats, not pairs, so the call below must write no more than that.
            std::vector<float> points(size_t(mesh->vertexCount));
            VertexAttachment_ComputeWorldVertices(mesh, slot, points.data());
            SkeletonClipping_ClipTriangles(clipper, points.data(), mesh->triangles, mesh->triangleCount, mesh->uvs);
        }
        // Reached for every slot, even an empty one, so that the clipper is told of each slot
        // passed.
        SkeletonClipping_ClipEnd(clipper, slot);
    }
    // Closes a clip still open after the last slot, as the same clipper serves the next skin.
    SkeletonClipping_ClipEndAll(clipper);
}

// Reads what a listener reads of the event.
void CountEvent(AnimationState* state, int32_t, TrackEntry* entry, const SkeletonEvent* event)
{
    *static_cast<int64_t*>(state->rendererObject) += entry->trackIndex + int64_t(strlen(event->data->name)) +
        (event->stringValue ? 1 : 0);
}

// Each animation in turn on three tracks, mixing from the one before, moved
// forwards and backwards across its keys.
void Play(Skeleton* skeleton, SkeletonData* skeletonData)
{
    AnimationStateData* mixes = AnimationStateData_Create(skeletonData);
    AnimationState* state = AnimationState_Create(mixes);
    int64_t events = 0;
    // CountEvent casts this pointer back to int64_t, so it must be set before the first update and
    // point to a value that outlives the state.
    state->rendererObject = &events;
    state->listener = CountEvent;
    mixes->defaultMix = 0.25f;
    for (int32_t i = 0; i < skeletonData->animationCount; ++i) {
        Animation* animation = skeletonData->animations[i];
        // Animation 4, for example, goes to track 1 and loops, taking over from animation 1, which
        // did not loop.
        AnimationState_SetAnimation(state, i % 3, animation, i % 2 == 0);
        // The time passed runs to 0.1, 0.5, 0.2 and 1.7 seconds: the first step ends inside the
        // 0.25 second mix, the second beyond it, and the third goes back.
        for (float seconds : {0.1f, 0.4f, -0.3f, 1.5f}) {
            AnimationState_Update(state, seconds);
            AnimationState_Apply(state, skeleton);
            Skeleton_UpdateWorldTransform(skeleton);
        }
    }
    // Track 0 fades to nothing over 0.2 seconds and is applied at 0.1, so the state is disposed
    // with that mix half done.
    AnimationState_SetEmptyAnimation(state, 0, 0.2f);
    AnimationState_Update(state, 0.1f);
    AnimationState_Apply(state, skeleton);
    AnimationState_Dispose(state);
    AnimationStateData_Dispose(mixes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    // The text is built once, but each input parses its own atlas from it, since the atlas is
    // disposed at the end.
    static const std::string atlasText = lxdata::SkeletonAtlasText(lxdata::SkeletonSample());
    Atlas* atlas = Atlas_Parse(atlasText.data(), int32_t(atlasText.size()), "");
    SkeletonJson* json = SkeletonJson_Create(atlas);
    SkeletonData* skeletonData = SkeletonJson_ReadData(json, reinterpret_cast<const char*>(data), int32_t(size));
    // Stands in for a check of skeletonData: without a skeleton the whole block is skipped, while
    // the disposals after it run either way.
    if (Skeleton* skeleton = Skeleton_Create(skeletonData)) {
        SkeletonBounds* bounds = SkeletonBounds_Create();
        SkeletonClipping* clipper = SkeletonClipping_Create();
        // Starts at -1 for a pass with no skin: two skins give three passes.
        for (int32_t i = -1; i < skeletonData->skinCount; ++i) {
            Skeleton_SetSkin(skeleton, i < 0 ? nullptr : skeletonData->skins[i]);
            // The slots take their attachments after the skin is set, and the bones get their
            // world transforms before the bounds and the drawing use them.
            Skeleton_SetSlotsToSetupPose(skeleton);
            Skeleton_UpdateWorldTransform(skeleton);
            SkeletonBounds_Update(bounds, skeleton);
            SkeletonBounds_ContainsPoint(bounds, 1.0f, 2.0f);
            SkeletonBounds_IntersectsSegment(bounds, -50.0f, -50.0f, 50.0f, 60.0f);
            Draw(skeleton, clipper);
        }
        // Plays under the skin the loop set last.
        Play(skeleton, skeletonData);
        SkeletonClipping_Dispose(clipper);
        SkeletonBounds_Dispose(bounds);
        Skeleton_Dispose(skeleton);
    }
    // The data goes after the skeleton built on it, and the atlas last, as the reader was created
    // on it.
    SkeletonData_Dispose(skeletonData);
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
    return 0;
}
