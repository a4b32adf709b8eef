// The writer's sample skeleton read by the runtime, with its page hooks
// recording what they were given, and an animation state to play it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/Skeleton_Error.h"
#include "tools/gamedata/SkeletonText.h"

namespace animationtest {

// What the page hooks saw: the paths of made pages, the names of disposed ones.
struct PageLog {
    std::vector<std::string> made;
    std::vector<std::string> disposed;
};

inline PageLog g_Pages;

inline void RecordPage(AtlasPage* page, const char* path)
{
    g_Pages.made.push_back(path);
    page->rendererObject = intptr_t(g_Pages.made.size());
}

inline void RecordDisposal(AtlasPage* page)
{
    g_Pages.disposed.push_back(page->name);
}

inline Atlas* ParseAtlas(const std::string& text, const char* directory = "")
{
    return Atlas_Parse(text.data(), int32_t(text.size()), directory);
}

// The sample's atlas, data and one skeleton made from it.
class SampleSkeleton : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Pages = {};
        Atlas_SetPageHooks(RecordPage, RecordDisposal);
        Read(lxdata::SkeletonSample());
    }

    void TearDown() override
    {
        Skeleton_Dispose(skeleton);
        SkeletonData_Dispose(data);
        SkeletonJson_Dispose(json);
        Atlas_Dispose(atlas);
        Atlas_SetPageHooks(nullptr, nullptr);
        Bone_SetYDown(false);
    }

    void Read(const lxdata::SkeletonDesc& description)
    {
        atlas = ParseAtlas(lxdata::SkeletonAtlasText(description));
        ASSERT_NE(atlas, nullptr) << Skeleton_LastErrorText();
        json = SkeletonJson_Create(atlas);
        const std::string text = lxdata::SkeletonJsonText(description);
        data = SkeletonJson_ReadData(json, text.data(), int32_t(text.size()));
        ASSERT_NE(data, nullptr) << SkeletonJson_GetError(json);
        skeleton = Skeleton_Create(data);
        ASSERT_NE(skeleton, nullptr);
    }

    Atlas* atlas = nullptr;
    SkeletonJson* json = nullptr;
    SkeletonData* data = nullptr;
    Skeleton* skeleton = nullptr;
};

// The sample with an animation state for its skeleton, and its animations.
class SampleAnimationState : public SampleSkeleton {
protected:
    void SetUp() override
    {
        SampleSkeleton::SetUp();
        mixes = AnimationStateData_Create(data);
        state = AnimationState_Create(mixes);
        ASSERT_NE(state, nullptr);
        walk = SkeletonData_FindAnimation(data, "walk");
        idle = SkeletonData_FindAnimation(data, "idle");
    }

    void TearDown() override
    {
        AnimationState_Dispose(state);
        AnimationStateData_Dispose(mixes);
        SampleSkeleton::TearDown();
    }

    AnimationStateData* mixes = nullptr;
    AnimationState* state = nullptr;
    Animation* walk = nullptr;
    Animation* idle = nullptr;
};

}  // namespace animationtest
