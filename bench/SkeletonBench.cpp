// Reading a 2 MB skeleton JSON (200 bones, 50 animations) into skeleton
// data, next to RapidJSON's DOM reader parsing the same text in the same
// binary. Goal: the read within 4x of RapidJSON's parse.
// Reading an atlas of 50,000 regions and a skeleton whose one slot holds a
// region attachment on each.
// Posing a 60-bone skeleton whose three tracks each mix two animations:
// update, apply and world transforms. Goal: under 40 us a pose on one core,
// with no memory taken after the first pose.
// Posing 100 instances' states of that skeleton, each one frame on: the
// frame step turned into seconds, update, apply, root, world transforms and
// bounds. Goal: under 5 ms a game frame on one core.
// Drawing 200 posed skeletons of that kind (60 regions each) offscreen per
// frame, beside a minimal hand-written GL loop drawing the same textured
// triangles in the same binary. Goal: the engine within 2x of the loop.
// Point collisions against a posed skeleton with eight bounding polygons: ns
// per test. Goal: under 500 ns.
// Loading a skeleton sprite from a version-3 payload in the game data (60
// bones, two 1024 x 1024 PNG pages): unscrambling, the atlas, the skeleton
// data and the two page textures. Goal: under 5 ms. The pages' PNG decoding,
// which the textures leave to their first use, is timed apart.
// skeleton_animation_get_frame and skeleton_animation_set through the
// builtin table, on an instance showing a 60-bone skeleton sprite: ns per
// call. Goal: under 200 ns for the getter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <rapidjson/document.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Slot.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/IO/Files/MemoryStream.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"
#include "tools/gamedata/SkeletonPayload.h"
#include "tools/gamedata/SkeletonText.h"

namespace {

// The first two size the skeleton for the JSON reading; kPoseBones and kPoseAnimations size the
// smaller one for posing, drawing and the builtins. Six animations are the least that
// BM_SkeletonPose can use, as it takes two for each of three tracks.
constexpr int kBones = 200;
constexpr int kAnimations = 50;
constexpr int kRegions = 40;
constexpr int kPoseBones = 60;
constexpr int kPoseAnimations = 6;
constexpr int32_t kPageSide = 1024;

// One keyframe: a time in seconds and the named numbers it sets. A number left out is simply not
// written by the caller, as with the second scale key in Description.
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
    // The result depends on the two counts alone, with no random numbers, so every run and every
    // benchmark that passes the same counts works on the same skeleton.
    lxdata::SkeletonDesc s;
    lxdata::SkeletonPageDesc page{"page.png", 512, 512, {}};
    // Forty regions fill a grid of 64-pixel cells, eight to a row. Region 39 lies at x = 448, y =
    // 256, so the grid fits the 512-pixel page, and the 60-pixel size leaves a gap of 4 between
    // neighbours.
    for (int i = 0; i < kRegions; ++i) {
        lxdata::SkeletonRegionDesc region;
        region.name = "image" + std::to_string(i);
        region.x = (i % 8) * 64;
        region.y = (i / 8) * 64;
        region.width = region.height = 60;
        // Every third region is marked as stored rotated, so that path is exercised too. The
        // regions are square, so turning one does not make it overlap its neighbours.
        region.rotated = i % 3 == 0;
        page.regions.push_back(region);
    }
    s.pages = {page};
    s.skins.resize(1);
    s.skins[0].name = "default";
    for (int i = 0; i < boneCount; ++i) {
        lxdata::SkeletonBoneDesc bone;
        bone.name = "bone" + std::to_string(i);
        // A binary tree laid out as in a heap: bone 5 hangs from bone 2, and bone 59 goes up
        // through 29, 14, 6 and 2 to bone 0. A parent's index is always lower than its child's, so
        // parents come first in the list.
        bone.parent = i == 0 ? "" : "bone" + std::to_string((i - 1) / 2);
        bone.length = 20.5f + float(i % 7);
        bone.x = float(i % 13) * 1.25f;
        bone.y = float(i % 5) * -2.5f;
        // Angles run from -180 to 179. Bone 10 gets 370 % 360 - 180 = -170.
        bone.rotation = float(i * 37 % 360) - 180.0f;
        s.bones.push_back(bone);
        lxdata::SkeletonSlotDesc slot;
        slot.name = "slot" + std::to_string(i);
        slot.bone = bone.name;
        // Every slot can use the same attachment name because each attachment below also names its
        // slot.
        slot.attachment = "picture";
        s.slots.push_back(slot);
        lxdata::SkeletonAttachmentDesc picture;
        picture.slot = slot.name;
        picture.name = "picture";
        // The path picks the region. There are more bones than regions, so they wrap around: bone
        // 45 shows image5, which bone 5 shows as well.
        picture.path = "image" + std::to_string(i % kRegions);
        picture.x = 10.25f;
        picture.rotation = float(i % 90);
        s.skins[0].attachments.push_back(picture);
    }
    // An animation has a rotation and a position timeline for each bone and a scale timeline for
    // every fourth. With 200 bones that is 200 + 200 + 50 = 450 timelines, and 22,500 over 50
    // animations, which makes up most of the JSON's size; with 60 bones it is 135.
    for (int a = 0; a < animationCount; ++a) {
        lxdata::SkeletonAnimationDesc animation;
        animation.name = "animation" + std::to_string(a);
        for (int i = 0; i < boneCount; ++i) {
            const std::string bone = "bone" + std::to_string(i);
            // Between 0.125 and 89.125 degrees, and different from one animation to the next, so
            // that mixing two animations has something to blend.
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

// Built on the first call and kept for the whole run. The benchmark library calls a benchmark
// function several times, and the skeleton read and the RapidJSON parse have to see the same text
// for their times to be comparable.
const Texts& BenchTexts()
{
    static const Texts texts = [] {
        // main does not start the memory manager, so each path that needs it does so itself before
        // its first engine allocation.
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
    // Parsed once outside the loop: this benchmark measures the JSON alone. The reader is created
    // on this atlas, so the atlas is disposed of after it.
    Atlas* atlas = Atlas_Parse(texts.atlas.data(), int32_t(texts.atlas.size()), "");
    SkeletonJson* json = SkeletonJson_Create(atlas);
    SkeletonData_Dispose(SkeletonJson_ReadData(json, texts.json.data(), int32_t(texts.json.size())));
    for (auto _ : state) {
        SkeletonData* data = SkeletonJson_ReadData(json, texts.json.data(), int32_t(texts.json.size()));
        // A null result means the read failed, and the reader holds the message. The text is the
        // benchmark's own, so a failure here points at the writer or the reader, not at the input.
        if (!data) {
            state.SkipWithError(SkeletonJson_GetError(json));
            break;
        }
        benchmark::DoNotOptimize(data->animationCount);
        // Freeing the data is inside the timed loop, just as RapidJSON's document is destroyed at
        // the end of each pass below.
        SkeletonData_Dispose(data);
    }
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
    // With the bytes set, the report shows throughput, which can be read directly against
    // BM_RapidJsonParse.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texts.json.size()));
    state.counters["megabytes"] = double(texts.json.size()) / (1 << 20);
}

void BM_RapidJsonParse(benchmark::State& state)
{
    const std::string& text = BenchTexts().json;
    // A temporary document parsed and dropped before timing, to match the untimed read in
    // BM_SkeletonRead.
    rapidjson::Document().Parse(text.c_str(), text.size());
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// One bone and slot holding 50,000 region attachments, each on a region of
// its own of a 50,000-region atlas.
constexpr int kManyRegions = 50000;

// Made to show how finding a region by name scales. Searching the list from the start for each
// attachment would take about 50,000 * 50,000 / 2 = 1.25 billion name comparisons.
const Texts& ManyRegionTexts()
{
    static const Texts texts = [] {
        MemoryManager_Init();
        lxdata::SkeletonDesc s;
        lxdata::SkeletonPageDesc page{"page.png", 256, 256, {}};
        s.bones.resize(1);
        s.bones[0].name = "root";
        s.slots.resize(1);
        s.slots[0].name = "slot";
        s.slots[0].bone = "root";
        s.skins.resize(1);
        s.skins[0].name = "default";
        for (int i = 0; i < kManyRegions; ++i) {
            lxdata::SkeletonRegionDesc region;
            region.name = "image" + std::to_string(i);
            // Gives each region its own position on the page: region 49,999 is at x = 79, y = 195,
            // inside the 256-pixel side.
            region.x = i % 256;
            region.y = i / 256;
            page.regions.push_back(region);
            lxdata::SkeletonAttachmentDesc picture;
            picture.slot = "slot";
            // No path is set here; the attachment carries the name of its region instead.
            picture.name = region.name;
            s.skins[0].attachments.push_back(picture);
        }
        s.pages = {page};
        return Texts{lxdata::SkeletonAtlasText(s), lxdata::SkeletonJsonText(s)};
    }();
    return texts;
}

// Goal: the atlas and skeleton read in well under a second.
void BM_SkeletonReadManyRegions(benchmark::State& state)
{
    const Texts& texts = ManyRegionTexts();
    for (auto _ : state) {
        // Unlike BM_SkeletonRead, the atlas is parsed inside the loop, since its 50,000 regions
        // are part of what is being timed.
        Atlas* atlas = Atlas_Parse(texts.atlas.data(), int32_t(texts.atlas.size()), "");
        SkeletonJson* json = SkeletonJson_Create(atlas);
        SkeletonData* data = SkeletonJson_ReadData(json, texts.json.data(), int32_t(texts.json.size()));
        if (!data) {
            state.SkipWithError(SkeletonJson_GetError(json));
            break;
        }
        benchmark::DoNotOptimize(data->skinCount);
        SkeletonData_Dispose(data);
        SkeletonJson_Dispose(json);
        Atlas_Dispose(atlas);
    }
    state.counters["regions"] = kManyRegions;
}

// Takes the total that the usage dump returns; the null arguments stand where an output would be
// given. A difference between two calls shows growth, not allocations that were freed in between.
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
    // Must be set before the second round of AnimationState_SetAnimation, which starts the mixes.
    // One million seconds at 1/60 of a second a pose is 60 million poses, so no mix finishes and
    // drops its older animation during the run.
    mixes->defaultMix = 1e6f;
    for (int32_t track = 0; track < 3; ++track)
        AnimationState_SetAnimation(animations, track, data->animations[track], true);
    // Lets the first three animations move on by 0.3 seconds, halfway to their keys at 0.6, before
    // the next three start. The two sides of each mix are then at different times.
    AnimationState_Update(animations, 0.3f);
    for (int32_t track = 0; track < 3; ++track)
        AnimationState_SetAnimation(animations, track, data->animations[track + 3], true);
    // The order matters: the state's time advances, the animations then write the bones' local
    // values, and the world transforms are worked out from those last.
    const auto pose = [&] {
        AnimationState_Update(animations, 1.0f / 60.0f);
        AnimationState_Apply(animations, skeleton);
        Skeleton_UpdateWorldTransform(skeleton);
    };
    // One pose outside the loop lets buffers that are made on first use be allocated. The byte
    // count is taken after it, so anything above zero in the counter is memory that later poses
    // took and kept.
    pose();
    const int64_t before = BytesInUse();
    for (auto _ : state) {
        pose();
        benchmark::DoNotOptimize(skeleton->bones[kPoseBones - 1].worldX);
    }
    state.counters["bytes_taken_after_first_pose"] = double(BytesInUse() - before);
    // Users go before what they use: the state before its mix table, the skeleton before its data,
    // and the reader before the atlas.
    AnimationState_Dispose(animations);
    AnimationStateData_Dispose(mixes);
    Skeleton_Dispose(skeleton);
    SkeletonData_Dispose(data);
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
}

// A skeleton sprite read straight from a description, without page textures.
class DescribedSprite {
public:
    // The texts are members initialised before the body runs, so the parsers read from strings
    // that live as long as the sprite. The null and size results are not examined here; the
    // descriptions come from this program.
    explicit DescribedSprite(const lxdata::SkeletonDesc& description)
        : m_atlas(lxdata::SkeletonAtlasText(description)), m_json(lxdata::SkeletonJsonText(description))
    {
        sprite.atlas = Atlas_Parse(m_atlas.data(), int32_t(m_atlas.size()), "");
        sprite.json = SkeletonJson_Create(sprite.atlas);
        sprite.data = SkeletonJson_ReadData(sprite.json, m_json.data(), int32_t(m_json.size()));
    }
    // Runs before the strings are destroyed, and takes the data, the reader and the atlas in the
    // reverse of the order they were made.
    ~DescribedSprite()
    {
        SkeletonData_Dispose(sprite.data);
        SkeletonJson_Dispose(sprite.json);
        Atlas_Dispose(sprite.atlas);
    }
    // A copy would share the three pointers and dispose of them twice.
    DescribedSprite(const DescribedSprite&) = delete;
    DescribedSprite& operator=(const DescribedSprite&) = delete;

    // Instances are made with a pointer to this member, so the object has to outlive them. That is
    // why the benchmarks declare it before their instances and delete those before it goes out of
    // scope.
    SkeletonSprite sprite = {};

private:
    std::string m_atlas;
    std::string m_json;
};

// Outside layer mode without a room: 30 frames a second.
void BM_SkeletonInstancePose(benchmark::State& state)
{
    constexpr int kInstances = 100;
    MemoryManager_Init();
    const DescribedSprite described(Description(kPoseBones, kPoseAnimations));
    std::vector<SkeletonInstance*> records;
    // Each record has its own animation state and skeleton, while all of them share one sprite.
    for (int i = 0; i < kInstances; ++i)
        records.push_back(SkeletonInstance_New(&described.sprite));
    float frame = 0.0f;
    for (auto _ : state) {
        // The frame number rises by one on each pass and is the same for all the records. One
        // iteration is thus one game frame of 100 poses, and its time is the figure to hold
        // against the 5 ms goal.
        frame += 1.0f;
        for (SkeletonInstance* record : records)
            SkeletonInstance_Pose(record, frame, 100.0f, 200.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr);
        benchmark::DoNotOptimize(records.back()->skeleton->bones[kPoseBones - 1].worldX);
    }
    for (SkeletonInstance* record : records)
        SkeletonInstance_Delete(record);
}

// Eight polygons of eight points each, on every seventh bone.
lxdata::SkeletonDesc WithBoundingBoxes(lxdata::SkeletonDesc description)
{
    // The highest bone used is 7 * 7 = 49, so the description passed in needs at least 50 bones.
    // It is taken by value, so the caller's copy is not changed.
    for (int i = 0; i < 8; ++i) {
        lxdata::SkeletonSlotDesc slot;
        slot.name = "box" + std::to_string(i);
        slot.bone = "bone" + std::to_string(i * 7);
        slot.attachment = "box";
        description.slots.push_back(slot);
        lxdata::SkeletonAttachmentDesc box;
        box.slot = slot.name;
        box.name = "box";
        box.type = "bounding_box";
        // A regular octagon of radius 12 around (5, 0) in the bone's own space: point 0 is (17, 0)
        // and point 2 is about (5, 12). The coordinates go in as x, y pairs, sixteen numbers for
        // each box.
        for (int k = 0; k < 8; ++k) {
            const float turn = float(k) * 3.14159265f / 4;
            box.vertices.push_back(std::cos(turn) * 12 + 5);
            box.vertices.push_back(std::sin(turn) * 12);
        }
        description.skins[0].attachments.push_back(box);
    }
    return description;
}

void BM_SkeletonPointCollision(benchmark::State& state)
{
    MemoryManager_Init();
    const DescribedSprite described(WithBoundingBoxes(Description(kPoseBones, kPoseAnimations)));
    SkeletonInstance* record = SkeletonInstance_New(&described.sprite);
    // The same values pose the record here and go into each test below, so the loop times tests
    // against an unchanged pose.
    const SkeletonPose pose = {3, 300, 300, 1, 1, 0};
    SkeletonInstance_Pose(record, pose.frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle, nullptr, nullptr);
    // Read after the pose, which is what fills the bounds. The test points are spread over this
    // rectangle.
    const float minX = record->bounds->minX, minY = record->bounds->minY;
    const float width = record->bounds->maxX - minX, height = record->bounds->maxY - minY;
    int64_t hits = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        // A small generator whose unsigned arithmetic wraps at 32 bits. It costs little inside the
        // timed loop and gives the same points on each run.
        seed = seed * 1664525u + 1013904223u;
        // Bits 16 to 23 choose x and bits 8 to 15 choose y, each as one of 256 steps from the
        // lower to the upper bound, both included. A byte of 51 lands 51 / 255 = 0.2 of the way
        // across.
        const float px = minX + float(seed >> 16 & 0xFF) / 255.0f * width;
        const float py = minY + float(seed >> 8 & 0xFF) / 255.0f * height;
        hits += SkeletonInstance_CollidePoint(record, pose, px, py) ? 1 : 0;
    }
    // The share of points inside a polygon. A value near 0 or 1 would mean that the test is timed
    // on just one outcome. The max keeps the division valid if no iteration ran.
    state.counters["hit_share"] = double(hits) / double(std::max<int64_t>(state.iterations(), 1));
    SkeletonInstance_Delete(record);
}

constexpr int kDrawWidth = 1280;
constexpr int kDrawHeight = 720;
constexpr int kDrawnSkeletons = 200;

// Filled by the two draw benchmarks and compared in main, which prints nothing unless both have
// run.
FrameTimes g_engineDraw;
FrameTimes g_rawDraw;

// A page of noise, so that its PNG is as large as a real page's.
std::vector<uint8_t> PagePNG(uint32_t seed)
{
    // Noise hardly compresses, whereas a flat page would shrink to almost nothing and make the
    // load and the decode look too cheap. The seed sets the whole page, so different seeds give
    // different pages.
    std::vector<uint32_t> pixels(size_t(kPageSide) * kPageSide);
    for (uint32_t& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        // The three colour bytes come from the generator's upper 24 bits, and the alpha is fixed
        // at 255.
        pixel = (seed >> 8) | 0xFF000000u;
    }
    MemoryStream stream;
    MemoryStream_Init(&stream, 1 << 20);
    PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), kPageSide, kPageSide, &stream);
    // Copied out up to the write position, and before the stream releases its buffer.
    std::vector<uint8_t> png(stream.data, stream.data + stream.position);
    MemoryStream_Free(&stream);
    return png;
}

// The payload's record as the game data holds it: the loader reads it in place.
struct GameDataPayload {
    // The encoded pages are kept beside the finished payload because the raw GL loop and the page
    // decode benchmark read them directly.
    std::vector<uint8_t> pages[2];
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Building the pages and the payload is slow and happens once. The registration with the game data
// is outside the initialiser, so it is repeated on each call and the payload is the current image
// whenever a benchmark asks for it.
const GameDataPayload& BenchPayload()
{
    static const GameDataPayload payload = [] {
        MemoryManager_Init();
        lxdata::SkeletonDesc description = Description(kPoseBones, kPoseAnimations);
        // The described page must have the size of the PNG that goes with it, so both are set to
        // kPageSide. The second page is copied after this and inherits it.
        description.pages[0].width = description.pages[0].height = kPageSide;
        lxdata::SkeletonPageDesc second = description.pages[0];
        second.name = "page2.png";
        // Keeps region names unique across the pages. The attachments still name image0 to
        // image39, which are on the first page, so the second page adds to the load but none of
        // the drawn regions come from it.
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
        // An allocation that is kept for the rest of the process, as game data would be: the
        // sprite reads it in place, so it must not move or go away.
        made.data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(made.data, bytes.data(), bytes.size());
        return made;
    }();
    GameData_SetImage(payload.data, payload.size);
    return payload;
}

// The payload opens with 20 bytes: 8 that are skipped here and then three 4-byte words, handed on
// after the data as they stand. The rest, from byte 20, is what the loader reads. The words are
// copied with memcpy, so the data need not be aligned. Returns the loader's success.
bool LoadPayload(SkeletonSprite* sprite, const GameDataPayload& payload)
{
    uint32_t words[3];
    memcpy(words, payload.data + 8, sizeof(words));
    return SkeletonSprite_LoadFromData(sprite, payload.data + 20, payload.size - 20, words[0], words[1], words[2]);
}

void BM_SkeletonSpriteLoad(benchmark::State& state)
{
    const GameDataPayload& payload = BenchPayload();
    SkeletonSprite* sprite = SkeletonSprite_Create();
    const auto load = [&] { return LoadPayload(sprite, payload); };
    // An untimed load that checks the payload first. After SkipWithError the benchmark loop below
    // does not run its body, so a failing load is reported and not timed.
    if (!load())
        state.SkipWithError(Skeleton_LastErrorText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(load());
        // Empties the sprite so that the next pass loads from the beginning; the freeing is part
        // of the time. The sprite object itself stays until SkeletonSprite_Delete.
        SkeletonSprite_Free(sprite);
    }
    SkeletonSprite_Delete(sprite);
    state.counters["payload_megabytes"] = double(payload.size) / (1 << 20);
}

// The skeletons of the draw benchmark, posed across the target.
std::vector<SkeletonInstance*> PosedSkeletons(const SkeletonSprite* sprite)
{
    // Positions, frames and angles come from the index alone, so the engine benchmark and the raw
    // GL one get the same scene. The caller owns the records and has to delete them before the
    // sprite.
    std::vector<SkeletonInstance*> records;
    for (int i = 0; i < kDrawnSkeletons; ++i) {
        SkeletonInstance* record = SkeletonInstance_New(sprite);
        // x falls between 100 and 1179 and y between 100 and 619, a margin of at least 100 from
        // each edge. Skeleton 20 is at x = 1940 % 1080 + 100 = 960, y = 1220 % 520 + 100 = 280.
        const float x = float((i * 97) % (kDrawWidth - 200) + 100), y = float((i * 61) % (kDrawHeight - 200) + 100);
        SkeletonInstance_Pose(record, float(i % 30), x, y, 0.5f, 0.5f, float(i % 360), nullptr, nullptr);
        records.push_back(record);
    }
    return records;
}

void BM_SkeletonDrawEngine(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, kDrawWidth, kDrawHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    SkeletonSprite* sprite = SkeletonSprite_Create();
    LoadPayload(sprite, BenchPayload());
    // Posed once, before the clock starts: the loop measures drawing and leaves out the animation.
    const std::vector<SkeletonInstance*> records = PosedSkeletons(sprite);
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        for (const SkeletonInstance* record : records)
            SkeletonInstance_DrawSkeleton(sprite, record->skeleton, 0xFFFFFF, 1.0f);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engineDraw.Add(Bench_Now() - start, int64_t(state.iterations()));
    // The records were made from the sprite, so they are deleted before it, and the device is shut
    // down last.
    for (SkeletonInstance* record : records)
        SkeletonInstance_Delete(record);
    SkeletonSprite_Delete(sprite);
    GR_D3D_Shutdown();
}

// The triangles the drawer makes for the posed skeletons, in clip space.
std::vector<VertexTextured> SkeletonTriangles(const SkeletonSprite* sprite)
{
    // Makes its own set of records and deletes them before returning. The result is plain vertex
    // data, so the sprite can go as well once this is done.
    const std::vector<SkeletonInstance*> records = PosedSkeletons(sprite);
    std::vector<VertexTextured> out;
    float corners[8];
    for (const SkeletonInstance* record : records) {
        for (int32_t i = 0; i < record->skeleton->slotCount; ++i) {
            const Slot& slot = *record->skeleton->drawOrder[i];
            // Empty slots and attachments of other types have no rectangle to draw, and the type
            // must be checked before the cast below.
            if (!slot.attachment || slot.attachment->type != ATTACHMENT_REGION)
                continue;
            const auto* region = static_cast<const RegionAttachment*>(slot.attachment);
            RegionAttachment_ComputeWorldVertices(region, slot.bone, corners);
            // Turns the four corners into two triangles that share corners 0 and 2. Each corner
            // has its x and y next to each other, so corner k starts at index k * 2, in the
            // texture coordinates as well as in the positions.
            for (int k : {0, 1, 2, 2, 3, 0})
                out.push_back({region->uvs[k * 2], region->uvs[k * 2 + 1], 0xFFFFFFFFu,
                               corners[k * 2] / kDrawWidth * 2 - 1, 1 - corners[k * 2 + 1] / kDrawHeight * 2, 0.0f});
        }
    }
    for (SkeletonInstance* record : records)
        SkeletonInstance_Delete(record);
    return out;
}

void BM_SkeletonDrawRawGL(benchmark::State& state)
{
    // Given the state so that a failure can be reported there; a null scene then just ends the
    // benchmark.
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kDrawWidth, kDrawHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(VertexTextured));
    if (!scene)
        return;
    const GameDataPayload& payload = BenchPayload();
    int32_t width = 0, height = 0;
    const uint8_t* texels = PNG_Load(payload.pages[0].data(), uint32_t(payload.pages[0].size()), false, &width,
                                     &height);
    // The texels are uploaded before PNG_FreeDecoder, which releases the decoder's memory. One
    // page is enough, since all the drawn regions are on the first.
    scene->SetTexture(width, height, reinterpret_cast<const uint32_t*>(texels));
    PNG_FreeDecoder();
    // The runtime alone, without a device, for the triangles.
    SkeletonSprite* sprite = SkeletonSprite_Create();
    LoadPayload(sprite, payload);
    const std::vector<VertexTextured> vertices = SkeletonTriangles(sprite);
    SkeletonSprite_Delete(sprite);
    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        // The vertices are sent again on each frame although they do not change, because the
        // engine also passes its vertices through a batch every frame. Uploading them once would
        // make the loop an unfair yardstick.
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(VertexTextured));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_rawDraw.Add(Bench_Now() - start, int64_t(state.iterations()));
    // 200 skeletons of 60 regions, with two triangles each, come to 24,000.
    state.counters["triangles"] = double(vertices.size() / 3);
}

void BM_SkeletonPageDecode(benchmark::State& state)
{
    const GameDataPayload& payload = BenchPayload();
    // One pass decodes both pages, so the time stands for a whole sprite. Freeing the decoder
    // after each page means that no pass starts with buffers left by the one before.
    for (auto _ : state) {
        for (const std::vector<uint8_t>& page : payload.pages) {
            int32_t width = 0;
            int32_t height = 0;
            benchmark::DoNotOptimize(PNG_Load(page.data(), uint32_t(page.size()), false, &width, &height));
            PNG_FreeDecoder();
        }
    }
}

// An instance of a new object in a room of its own, showing a skeleton
// sprite of the pose benchmarks' skeleton; the graphics family registered.
CInstance* SkeletonHolder()
{
    // Made on the first call and shared by both builtin benchmarks, each of which may enter
    // several times. It is never torn down, as later runs use the same room, object and sprite.
    static CInstance* holder = nullptr;
    if (holder)
        return holder;
    MemoryManager_Init();
    // The global object is created in the load generation and remembered there, so that the
    // collector keeps it; new allocations then go back to generation 0.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
    InitGraphicFunctions();
    // Static because the sprite table and the instance keep pointing at it after this function
    // returns.
    static const DescribedSprite described(Description(kPoseBones, kPoseAnimations));
    const int32_t index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Get(index);
    sprite->type = SPRITE_TYPE_SKELETON;
    sprite->skeleton = const_cast<SkeletonSprite*>(&described.sprite);
    // The room is made current before the instance is created, as the instance needs one to belong
    // to.
    Room_Current = new CRoom();
    holder = Command_CreateInstanceDepth(Object_AddInternal(), 0.0f, 0.0f, 0, nullptr, nullptr);
    // Comes last, once the sprite has its type and its skeleton, so that the instance sees a
    // complete skeleton sprite.
    holder->SetSpriteIndex(index);
    return holder;
}

// Calls the builtin on the holder, the arguments changed before each call;
// they are reals or strings they borrow, which stay theirs.
void CallSkeletonBuiltin(benchmark::State& state, const char* name, std::vector<RValue> args,
                         void (*vary)(std::vector<RValue>& args, int64_t iteration))
{
    // The holder comes first because making it registers the graphics functions, among which
    // Function_Find then looks up the name.
    CInstance* holder = SkeletonHolder();
    int32_t id = -1;
    if (!holder->GetSkeleton() || !Function_Find(name, &id)) {
        state.SkipWithError("no skeleton state or no such builtin");
        return;
    }
    // The pointers lead into args, so vary may assign to the elements but must not add or remove
    // any: a reallocation would leave argv pointing at freed memory.
    std::vector<RValue*> argv;
    for (RValue& arg : args)
        argv.push_back(&arg);
    int64_t iteration = 0;
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        // Runs inside the timed loop, so it has to stay cheap. It receives 0 on the first call of
        // each run.
        vary(args, iteration++);
        Builtin_Call(holder, nullptr, &result, int32_t(argv.size()), id, argv.data());
        benchmark::DoNotOptimize(result.real);
    }
    RValue_Free(&result);
    // The rate is calls per second, and kInvert turns it over into seconds per call: 1,000,000
    // calls in 0.15 s give 1.5e-7, which the console shows with the suffix n as 150n.
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

RValue BenchReal(double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    return v;
}

RValue BenchString(const char* text)
{
    RValue v;
    // A local RValue starts with no defined contents, so it is given a kind before the string
    // setter works on it.
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}

void BM_SkeletonGetFrameBuiltin(benchmark::State& state)
{
    // Asks about track 0. The argument stays the same, so the function that varies it does nothing
    // and the time is that of the call.
    CallSkeletonBuiltin(state, "skeleton_animation_get_frame", {BenchReal(0)}, [](std::vector<RValue>&, int64_t) {});
}

// Alternating between two animations, each call starts one anew.
void BM_SkeletonAnimationSetBuiltin(benchmark::State& state)
{
    // Static, so that the strings outlive every run that borrows them. Both names exist, since the
    // holder's skeleton has animations 0 to 5.
    static const RValue names[2] = {BenchString("animation0"), BenchString("animation1")};
    // The real 0 only reserves the argument's place: it is replaced before the first call. Even
    // iterations set animation0 and odd ones animation1.
    CallSkeletonBuiltin(state, "skeleton_animation_set", {BenchReal(0)},
                        [](std::vector<RValue>& args, int64_t iteration) { args[0] = names[iteration & 1]; });
}

}  // namespace

BENCHMARK(BM_SkeletonGetFrameBuiltin)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SkeletonAnimationSetBuiltin)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SkeletonSpriteLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonPageDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonPose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonInstancePose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonPointCollision)->Unit(benchmark::kNanosecond);
// The two draw benchmarks are measured in wall time, as rendering may use threads other than the
// one whose CPU time would be counted.
BENCHMARK(BM_SkeletonDrawEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkeletonDrawRawGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkeletonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonReadManyRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // With one of the two filtered out there is nothing to compare, and the check also avoids
    // dividing by an empty result. The ratio uses each side's best figure: 6 ms against 4 ms
    // prints 1.500, within the goal.
    if (g_engineDraw.frames && g_rawDraw.frames)
        printf("skeleton draw: engine %.2f ms/frame, hand-written GL %.2f ms/frame: ratio %.3f (goal <= 2)\n",
               g_engineDraw.best * 1000, g_rawDraw.best * 1000, g_engineDraw.best / g_rawDraw.best);
    return 0;
}
