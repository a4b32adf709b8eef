// Reading a 2 MB skeleton JSON (200 bones, 50 animations) into skeleton
// data, next to RapidJSON's DOM reader parsing the same text in the same
// binary. Goal: the read within 4x of RapidJSON's parse.
// Posing a 60-bone skeleton whose three tracks each mix two animations:
// update, apply and world transforms. Goal: under 40 us a pose on one core,
// with no memory taken after the first pose.
// Posing 100 instances' states of that skeleton, each one frame on: the
// frame step turned into seconds, update, apply, root, world transforms and
// bounds. Goal: under 5 ms a game frame on one core.
// Loading a skeleton sprite from a version-3 payload in the game data (60
// bones, two 1024 x 1024 PNG pages): unscrambling, the atlas, the skeleton
// data and the two page textures. Goal: under 5 ms. The pages' PNG decoding,
// which the textures leave to their first use, is timed apart.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/MemoryStream.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/SkeletonPayload.h"
#include "tools/gamedata/SkeletonText.h"

namespace {

constexpr int kBones = 200;
constexpr int kAnimations = 50;
constexpr int kRegions = 40;
constexpr int kPoseBones = 60;
constexpr int kPoseAnimations = 6;
constexpr int32_t kPageSide = 1024;

lxdata::SkeletonKeyDesc Key(float time, std::vector<std::pair<std::string, float>> numbers)
{
    lxdata::SkeletonKeyDesc key;
    key.time = time;
    key.numbers = std::move(numbers);
    return key;
}

lxdata::SkeletonTimelineDesc Timeline(const std::string& target, const char* kind,
                                      std::vector<lxdata::SkeletonKeyDesc> keys)
{
    lxdata::SkeletonTimelineDesc timeline;
    timeline.target = target;
    timeline.kind = kind;
    timeline.keys = std::move(keys);
    return timeline;
}

// A tree of bones, a slot with a region per bone, and animations keying
// every bone's rotation and position and every fourth bone's scale.
lxdata::SkeletonDesc Description(int boneCount, int animationCount)
{
    lxdata::SkeletonDesc s;
    lxdata::SkeletonPageDesc page{"page.png", 512, 512, {}};
    for (int i = 0; i < kRegions; ++i) {
        lxdata::SkeletonRegionDesc region;
        region.name = "image" + std::to_string(i);
        region.x = (i % 8) * 64;
        region.y = (i / 8) * 64;
        region.width = region.height = 60;
        region.rotated = i % 3 == 0;
        page.regions.push_back(region);
    }
    s.pages = {page};
    s.skins.resize(1);
    s.skins[0].name = "default";
    for (int i = 0; i < boneCount; ++i) {
        lxdata::SkeletonBoneDesc bone;
        bone.name = "bone" + std::to_string(i);
        bone.parent = i == 0 ? "" : "bone" + std::to_string((i - 1) / 2);
        bone.length = 20.5f + float(i % 7);
        bone.x = float(i % 13) * 1.25f;
        bone.y = float(i % 5) * -2.5f;
        bone.rotation = float(i * 37 % 360) - 180.0f;
        s.bones.push_back(bone);
        lxdata::SkeletonSlotDesc slot;
        slot.name = "slot" + std::to_string(i);
        slot.bone = bone.name;
        slot.attachment = "picture";
        s.slots.push_back(slot);
        lxdata::SkeletonAttachmentDesc picture;
        picture.slot = slot.name;
        picture.name = "picture";
        picture.path = "image" + std::to_string(i % kRegions);
        picture.x = 10.25f;
        picture.rotation = float(i % 90);
        s.skins[0].attachments.push_back(picture);
    }
    for (int a = 0; a < animationCount; ++a) {
        lxdata::SkeletonAnimationDesc animation;
        animation.name = "animation" + std::to_string(a);
        for (int i = 0; i < boneCount; ++i) {
            const std::string bone = "bone" + std::to_string(i);
            const float turn = float((i * 7 + a * 3) % 90) + 0.125f;
            animation.bones.push_back(
                Timeline(bone, "rotation",
                         {Key(0, {{"rotation", 0}}), Key(0.6f, {{"rotation", turn}}), Key(1.2f, {{"rotation", 0}})}));
            animation.bones.push_back(
                Timeline(bone, "position", {Key(0, {{"x", 0}, {"y", 0}}), Key(0.6f, {{"x", 1.5f}, {"y", -2.25f}})}));
            if (i % 4 == 0)
                animation.bones.push_back(Timeline(
                    bone, "scale", {Key(0, {{"scale_x", 1}, {"scale_y", 1}}), Key(1.2f, {{"scale_x", 1.1f}})}));
        }
        s.animations.push_back(animation);
    }
    return s;
}

struct Texts {
    std::string atlas;
    std::string json;
};

const Texts& BenchTexts()
{
    static const Texts texts = [] {
        MemoryManager_Init();
        const lxdata::SkeletonDesc description = Description(kBones, kAnimations);
        return Texts{lxdata::SkeletonAtlasText(description), lxdata::SkeletonJsonText(description)};
    }();
    return texts;
}

// One untimed read first: the allocator's pages are then in place, as in a running game.
void BM_SkeletonRead(benchmark::State& state)
{
    const Texts& texts = BenchTexts();
    Atlas* atlas = Atlas_Parse(texts.atlas.data(), int32_t(texts.atlas.size()), "");
    SkeletonJson* json = SkeletonJson_Create(atlas);
    SkeletonData_Dispose(SkeletonJson_ReadData(json, texts.json.data(), int32_t(texts.json.size())));
    for (auto _ : state) {
        SkeletonData* data = SkeletonJson_ReadData(json, texts.json.data(), int32_t(texts.json.size()));
        if (!data) {
            state.SkipWithError(SkeletonJson_GetError(json));
            break;
        }
        benchmark::DoNotOptimize(data->animationCount);
        SkeletonData_Dispose(data);
    }
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texts.json.size()));
    state.counters["megabytes"] = double(texts.json.size()) / (1 << 20);
}

void BM_RapidJsonParse(benchmark::State& state)
{
    const std::string& text = BenchTexts().json;
    rapidjson::Document().Parse(text.c_str(), text.size());
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

int64_t BytesInUse()
{
    return MemoryManager_DumpUsage(nullptr, nullptr, true);
}

// Each track mixes from one animation to the next over a mix longer than the
// run, so every pose blends six animations.
void BM_SkeletonPose(benchmark::State& state)
{
    MemoryManager_Init();
    const lxdata::SkeletonDesc description = Description(kPoseBones, kPoseAnimations);
    const std::string atlasText = lxdata::SkeletonAtlasText(description);
    const std::string jsonText = lxdata::SkeletonJsonText(description);
    Atlas* atlas = Atlas_Parse(atlasText.data(), int32_t(atlasText.size()), "");
    SkeletonJson* json = SkeletonJson_Create(atlas);
    SkeletonData* data = SkeletonJson_ReadData(json, jsonText.data(), int32_t(jsonText.size()));
    Skeleton* skeleton = Skeleton_Create(data);
    AnimationStateData* mixes = AnimationStateData_Create(data);
    AnimationState* animations = AnimationState_Create(mixes);
    mixes->defaultMix = 1e6f;
    for (int32_t track = 0; track < 3; ++track)
        AnimationState_SetAnimation(animations, track, data->animations[track], true);
    AnimationState_Update(animations, 0.3f);
    for (int32_t track = 0; track < 3; ++track)
        AnimationState_SetAnimation(animations, track, data->animations[track + 3], true);
    const auto pose = [&] {
        AnimationState_Update(animations, 1.0f / 60.0f);
        AnimationState_Apply(animations, skeleton);
        Skeleton_UpdateWorldTransform(skeleton);
    };
    pose();
    const int64_t before = BytesInUse();
    for (auto _ : state) {
        pose();
        benchmark::DoNotOptimize(skeleton->bones[kPoseBones - 1].worldX);
    }
    state.counters["bytes_taken_after_first_pose"] = double(BytesInUse() - before);
    AnimationState_Dispose(animations);
    AnimationStateData_Dispose(mixes);
    Skeleton_Dispose(skeleton);
    SkeletonData_Dispose(data);
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
}

// Outside layer mode without a room: 30 frames a second.
void BM_SkeletonInstancePose(benchmark::State& state)
{
    constexpr int kInstances = 100;
    MemoryManager_Init();
    const lxdata::SkeletonDesc description = Description(kPoseBones, kPoseAnimations);
    const std::string atlasText = lxdata::SkeletonAtlasText(description);
    const std::string jsonText = lxdata::SkeletonJsonText(description);
    SkeletonSprite sprite = {};
    sprite.atlas = Atlas_Parse(atlasText.data(), int32_t(atlasText.size()), "");
    sprite.json = SkeletonJson_Create(sprite.atlas);
    sprite.data = SkeletonJson_ReadData(sprite.json, jsonText.data(), int32_t(jsonText.size()));
    std::vector<SkeletonInstance*> records;
    for (int i = 0; i < kInstances; ++i)
        records.push_back(SkeletonInstance_New(&sprite));
    float frame = 0.0f;
    for (auto _ : state) {
        frame += 1.0f;
        for (SkeletonInstance* record : records)
            SkeletonInstance_Pose(record, frame, 100.0f, 200.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(records.back()->skeleton->bones[kPoseBones - 1].worldX);
    }
    for (SkeletonInstance* record : records)
        SkeletonInstance_Delete(record);
    SkeletonData_Dispose(sprite.data);
    SkeletonJson_Dispose(sprite.json);
    Atlas_Dispose(sprite.atlas);
}

// A page of noise, so that its PNG is as large as a real page's.
std::vector<uint8_t> PagePNG(uint32_t seed)
{
    std::vector<uint32_t> pixels(size_t(kPageSide) * kPageSide);
    for (uint32_t& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        pixel = (seed >> 8) | 0xFF000000u;
    }
    MemoryStream stream;
    MemoryStream_Init(&stream, 1 << 20);
    PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), kPageSide, kPageSide, &stream);
    std::vector<uint8_t> png(stream.data, stream.data + stream.position);
    MemoryStream_Free(&stream);
    return png;
}

// The payload's record as the game data holds it: the loader reads it in place.
struct GameDataPayload {
    std::vector<uint8_t> pages[2];
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

const GameDataPayload& BenchPayload()
{
    static const GameDataPayload payload = [] {
        MemoryManager_Init();
        lxdata::SkeletonDesc description = Description(kPoseBones, kPoseAnimations);
        description.pages[0].width = description.pages[0].height = kPageSide;
        lxdata::SkeletonPageDesc second = description.pages[0];
        second.name = "page2.png";
        for (lxdata::SkeletonRegionDesc& region : second.regions)
            region.name += "b";
        description.pages.push_back(second);
        GameDataPayload made;
        lxdata::SkeletonPayloadDesc desc;
        desc.json = lxdata::SkeletonJsonText(description);
        desc.atlas = lxdata::SkeletonAtlasText(description);
        for (uint32_t i = 0; i < 2; ++i) {
            made.pages[i] = PagePNG(i + 1);
            desc.pages.push_back({kPageSide, kPageSide, made.pages[i]});
        }
        const std::vector<uint8_t> bytes = lxdata::BuildSkeletonPayload(desc);
        made.size = uint32_t(bytes.size());
        made.data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(made.data, bytes.data(), bytes.size());
        return made;
    }();
    GameData_SetImage(payload.data, payload.size);
    return payload;
}

void BM_SkeletonSpriteLoad(benchmark::State& state)
{
    const GameDataPayload& payload = BenchPayload();
    SkeletonSprite* sprite = SkeletonSprite_Create();
    uint32_t words[3];
    memcpy(words, payload.data + 8, sizeof(words));
    const auto load = [&] {
        return SkeletonSprite_LoadFromData(sprite, payload.data + 20, payload.size - 20, words[0], words[1], words[2]);
    };
    if (!load())
        state.SkipWithError(Skeleton_LastErrorText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(load());
        SkeletonSprite_Free(sprite);
    }
    SkeletonSprite_Delete(sprite);
    state.counters["payload_megabytes"] = double(payload.size) / (1 << 20);
}

void BM_SkeletonPageDecode(benchmark::State& state)
{
    const GameDataPayload& payload = BenchPayload();
    for (auto _ : state) {
        for (const std::vector<uint8_t>& page : payload.pages) {
            int32_t width = 0;
            int32_t height = 0;
            benchmark::DoNotOptimize(PNG_Load(page.data(), uint32_t(page.size()), false, &width, &height));
            PNG_FreeDecoder();
        }
    }
}

}  // namespace

BENCHMARK(BM_SkeletonSpriteLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonPageDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonPose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonInstancePose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
