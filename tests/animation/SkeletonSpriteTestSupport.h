// Skeleton sprites for the tests: the writer's sample skeleton with a second
// atlas page, as a game-data payload or read straight into a skeleton sprite.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/SkeletonPayload.h"

namespace skeletontest {

// The sample with a second page "badge.png" (16 x 8) holding the region "badge".
inline lxdata::SkeletonDesc TwoPageSample()
{
    lxdata::SkeletonDesc skeleton = lxdata::SkeletonSample();
    lxdata::SkeletonRegionDesc badge;
    badge.name = "badge";
    badge.width = 4;
    badge.height = 4;
    skeleton.pages.push_back({"badge.png", 16, 8, {badge}});
    return skeleton;
}

inline std::vector<uint8_t> Payload(const lxdata::SkeletonDesc& skeleton, int32_t version = 3)
{
    return lxdata::BuildSkeletonPayload(lxdata::SkeletonPayloadOf(skeleton, version));
}

// A kind-2 record of the payload.
inline lxdata::SpriteDesc SkeletonRecord(const std::string& name, std::vector<uint8_t> payload)
{
    lxdata::SpriteDesc sprite;
    sprite.name = name;
    sprite.kind = 2;
    sprite.kindData = std::move(payload);
    return sprite;
}

// The texture pages in use.
inline int32_t TexturesInUse()
{
    int32_t count = 0;
    for (int32_t i = 0; i < g_TexturePageCount; ++i)
        count += g_TexturePages[i]->inUse ? 1 : 0;
    return count;
}

// A skeleton sprite read from a payload of the skeleton, freed with its textures.
class LoadedSkeleton {
public:
    explicit LoadedSkeleton(const lxdata::SkeletonDesc& skeleton = TwoPageSample())
        : sprite(SkeletonSprite_Create()), m_payload(Payload(skeleton))
    {
        const bool loaded = SkeletonSprite_LoadFromData(sprite, m_payload.data() + 20, m_payload.size() - 20,
                                                        ReadWord(8), ReadWord(12), ReadWord(16));
        EXPECT_TRUE(loaded) << Skeleton_LastErrorText();
    }
    ~LoadedSkeleton() { SkeletonSprite_Delete(sprite); }
    LoadedSkeleton(const LoadedSkeleton&) = delete;
    LoadedSkeleton& operator=(const LoadedSkeleton&) = delete;

    SkeletonSprite* sprite;

private:
    uint32_t ReadWord(size_t at) const
    {
        uint32_t value;
        memcpy(&value, m_payload.data() + at, 4);
        return value;
    }

    std::vector<uint8_t> m_payload;
};

}  // namespace skeletontest
