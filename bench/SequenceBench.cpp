// Animation curves: evaluating a warm 100-point smooth channel (1,585
// samples) next to std::lower_bound and one interpolation over the same
// samples, and reading a 10 MB writer-made ACRV chunk. Sequences: reading a
// 10 MB writer-made SEQN chunk of many tracks and keyframes, and one of a
// single track (or message list) of 100,000 keyframes, in frame order and
// reversed. Keyframe stores: the
// keyframes one looping step crosses as it wraps (two runs) in a store of
// 1,000 keyframes, next to two std::upper_bound calls over the same frames.
// Playing: one step of 10,000 sequence elements of a room, and of 1,000
// elements playing a sequence of 20 graphic tracks with real and colour
// children, moving and standing still. Parameter channels: a lookup on a
// 1,000-key linear track next to std::lower_bound and one lerp over the same points.
// Events: a broadcast of 1,000 queued messages to 100 instances with a
// broadcast handler; the message pass of 1,000 and of 4,000 elements each
// crossing eight messages that no sequence listens to, and again while
// instances hear them and one sequence of no element listens, whose ratios
// are printed at the end (goal: within 5, linear in the elements); eight
// messages to 1,000 and to 8,000 elements whose method switches its
// instance's sequence at each (goal: within 16 times, printed at the end).
// Removals: 2,000 and 20,000 elements removed by their own message methods,
// by the first element's method, half of twice as many by plain code, and
// by the Create events of the instances their first uses make, in the
// thread's processor time, each run after a sweep of the caches (goal:
// within 14 times, printed at the end). Ending a room of 2,000 and of
// 20,000 elements whose clean-up methods leave follow-ups (goal: within 15
// times, printed at the end).
// Track paths:
// finding one of 10,000 8-item paths in an instance-track map, next to
// std::unordered_map with the same hash.
// Script members: a keyframe's "frame" through its accessors next to a plain
// struct member.
// Sequence-element builtins: setting and reading the head of elements of a
// running room through the builtin table.
// Drawing: one frame of 500 sequence elements of 10 graphic tracks each
// (5,000 quads of a 16 x 16 sprite) drawn offscreen into a 1280 x 720 target
// by DrawSequenceElement, beside a minimal hand-written GL loop drawing the
// same quads (one upload, one draw); both end each frame by reading one
// pixel back. The ratio of their frame times is printed at the end (goal:
// within 2 times the loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Layer/Layer_Register.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Draw.h"
#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/Sequence_Update.h"
#include "Files/Sequence/TrackPath.h"
#include "Platform/MemoryManager.h"
#include "bench/support/BenchGame.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/QuietLoad.h"
#include "bench/support/RawGL.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int kPoints = 100;
constexpr int kLookups = 1 << 16;
constexpr uint32_t kChunkBytes = 10u << 20;

std::vector<std::pair<float, float>> WavyPoints()
{
    std::mt19937 random(20261213);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < kPoints; ++i)
        points.emplace_back(float(i) / (kPoints - 1), float(random() % 1000) / 10.0f);
    return points;
}

CAnimCurveChannel* WarmChannel()
{
    static CAnimCurveChannel* channel = [] {
        Bench_QuietLoad();
        auto* made = new CAnimCurveChannel();
        GC_AddRoot(made);
        made->type = ANIMCURVE_SMOOTH;
        std::vector<CCurvePoint*> points;
        for (const auto& [x, y] : WavyPoints()) {
            points.push_back(new CCurvePoint());
            points.back()->posx = x;
            points.back()->value = y;
        }
        made->SetPoints(points.data(), int32_t(points.size()));
        made->Evaluate(0.5f);
        made->Evaluate(0.5f);
        return made;
    }();
    return channel;
}

// Positions spread over 0..1 in an order the branch predictor cannot learn.
const std::vector<float>& Lookups()
{
    static const std::vector<float> xs = [] {
        std::mt19937 random(7);
        std::vector<float> values(kLookups);
        for (float& x : values)
            x = float(random() % 100000) / 100000.0f;
        return values;
    }();
    return xs;
}

void BM_ChannelEvaluate(benchmark::State& state)
{
    CAnimCurveChannel* channel = WarmChannel();
    if (channel->cache.size() != 1585)
        state.SkipWithError("unexpected sample count");
    const std::vector<float>& xs = Lookups();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : xs)
            sum += channel->Evaluate(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_ChannelEvaluate);

// The floor: the same samples searched with std::lower_bound, one lerp.
void BM_LowerBoundLerp(benchmark::State& state)
{
    const std::vector<CurveSample> samples = WarmChannel()->cache;
    const std::vector<float>& xs = Lookups();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : xs) {
            auto b = std::lower_bound(samples.begin() + 1, samples.end() - 1, x,
                                      [](const CurveSample& s, float value) { return s.x < value; });
            const CurveSample& a = *(b - 1);
            sum += a.x == b->x ? a.y : a.y + (x - a.x) / (b->x - a.x) * (b->y - a.y);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_LowerBoundLerp);

constexpr int kKeyframes = 1000;
constexpr float kKeyframeSpacing = 10.0f;
constexpr float kSequenceLength = kKeyframes * kKeyframeSpacing;

CKeyFrameStore<CGraphicTrackKey>* BigStore()
{
    static CKeyFrameStore<CGraphicTrackKey>* store = [] {
        Bench_QuietLoad();
        auto* made = new CKeyFrameStore<CGraphicTrackKey>();
        GC_AddRoot(made);
        for (int i = 0; i < kKeyframes; ++i)
            made->AddKeyframe(float(i) * kKeyframeSpacing, kKeyframeSpacing / 2, false, false, nullptr);
        return made;
    }();
    return store;
}

// Steps that wrap: from the second half of the sequence round to the first.
const std::vector<std::pair<float, float>>& WrappingSteps()
{
    static const std::vector<std::pair<float, float>> steps = [] {
        std::mt19937 random(11);
        std::vector<std::pair<float, float>> made(kLookups);
        for (auto& [from, to] : made) {
            from = kSequenceLength / 2 + float(random() % 50000) / 10.0f;
            to = float(random() % 50000) / 10.0f;
        }
        return made;
    }();
    return steps;
}

void BM_FindKeyframesInRangeLooped(benchmark::State& state)
{
    CKeyFrameStore<CGraphicTrackKey>* store = BigStore();
    const std::vector<std::pair<float, float>>& steps = WrappingSteps();
    const int64_t usedBefore = MemoryManager_DumpUsage(nullptr, nullptr, true);
    for (auto _ : state) {
        int32_t sum = 0;
        for (const auto& [from, to] : steps) {
            int32_t firsts[2];
            int32_t lasts[2];
            store->FindKeyframesInRange(SEQUENCE_LOOP, 1.0f, kSequenceLength, from, to, 1.0f, firsts, lasts, true,
                                        true);
            sum += firsts[0] + lasts[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bytes_allocated"] = double(MemoryManager_DumpUsage(nullptr, nullptr, true) - usedBefore);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_FindKeyframesInRangeLooped);

// The floor: the two positions searched with std::upper_bound over the
// store's own keyframes.
void BM_TwoUpperBounds(benchmark::State& state)
{
    CKeyFrameStore<CGraphicTrackKey>* store = BigStore();
    const std::vector<std::pair<float, float>>& steps = WrappingSteps();
    Keyframe<CGraphicTrackKey>** begin = store->keyframes;
    Keyframe<CGraphicTrackKey>** end = begin + store->count;
    auto byFrame = [](float value, const Keyframe<CGraphicTrackKey>* keyframe) { return value < keyframe->frame; };
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [from, to] : steps) {
            sum += std::upper_bound(begin, end, from, byFrame) - begin;
            sum += std::upper_bound(begin, end, to, byFrame) - begin;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_TwoUpperBounds);

// Named curves of one 100-point bezier channel each, filling 10 MB.
const std::vector<uint8_t>& CurveGame()
{
    static const std::vector<uint8_t> bytes = [] {
        lxdata::AnimCurveChannelDesc channel;
        channel.type = 2;
        for (const auto& [x, y] : WavyPoints())
            channel.points.push_back({x, y, -0.01f, 0, 0.01f, 0});
        const uint32_t curveBytes = 4 + 12 + 16 + 24 * kPoints;
        std::vector<std::optional<lxdata::AnimCurveDesc>> curves(kChunkBytes / curveBytes);
        for (size_t i = 0; i < curves.size(); ++i)
            curves[i] = lxdata::AnimCurveDesc{"curve" + std::to_string(i), {channel}};
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({})).Add("OPTN", lxdata::BuildOptions({}));
        file.Add("ACRV", lxdata::BuildAnimCurves(curves));
        file.AddStringTable();
        return file.Build();
    }();
    return bytes;
}

// Times LoadGameData over the game, made afresh before each load.
void TimeLoads(benchmark::State& state, const std::vector<uint8_t>& game)
{
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    Bench_QuietLoad();
    auto* data = static_cast<uint8_t*>(LX_ALLOC(game.size(), false));
    auto prepare = [&] {
        memcpy(data, game.data(), game.size());
        GameData_PreScan(data, uint32_t(game.size()));
    };
    auto release = [] {
        Sequence_FreeAll();
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        GameData_Free();
        Function_FreeTable();
        g_pGlobalObject = nullptr;
    };
    // The first load also grows the collector's table and the heap.
    prepare();
    LoadGameData();
    release();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadGameData());
        state.PauseTiming();
        release();
        state.ResumeTiming();
    }
    MemoryManager_Free(data);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game.size()));
}

void BM_LoadAnimCurves(benchmark::State& state)
{
    TimeLoads(state, CurveGame());
}
BENCHMARK(BM_LoadAnimCurves)->Unit(benchmark::kMillisecond);

constexpr int kTracksPerSequence = 16;
constexpr int kKeyframesPerTrack = 64;

// A sequence of graphic, real and bool tracks (one with a child), each with
// keyframes of two channels, and a few messages and moments.
lxdata::SequenceDesc BenchSequence(int index)
{
    using lxdata::SequenceWord;
    lxdata::SequenceDesc sequence;
    sequence.name = "seq" + std::to_string(index);
    sequence.length = float(kKeyframesPerTrack);
    const char* kinds[] = {"LXGraphicTrack", "LXRealTrack", "LXBoolTrack"};
    for (int t = 0; t < kTracksPerSequence; ++t) {
        lxdata::SequenceTrackDesc track;
        track.typeName = kinds[t % 3];
        track.name = "track" + std::to_string(t);
        const bool real = t % 3 == 1;
        for (int k = 0; k < kKeyframesPerTrack; ++k) {
            std::vector<SequenceWord> a = real ? std::vector<SequenceWord>{SequenceWord(float(k)), 0, -1}
                                               : std::vector<SequenceWord>{k};
            track.keyframes.push_back({float(k), 1.0f, false, false, {{0, a, std::nullopt}, {1, a, std::nullopt}}});
        }
        sequence.tracks.push_back(track);
    }
    sequence.tracks[0].children = {sequence.tracks[2]};
    sequence.messages = {{1.0f, 0.0f, false, false, {{0, {1, SequenceWord::Text("hit")}, std::nullopt}}}};
    sequence.moments = {{2.0f, 0.0f, false, false, {{0, {0}, std::nullopt}}}};
    return sequence;
}

const std::vector<uint8_t>& SequenceGame()
{
    static const std::vector<uint8_t> bytes = [] {
        const uint32_t sequenceBytes = uint32_t(lxdata::BuildSequences({BenchSequence(0)}).Size());
        std::vector<std::optional<lxdata::SequenceDesc>> sequences(kChunkBytes / sequenceBytes);
        for (size_t i = 0; i < sequences.size(); ++i)
            sequences[i] = BenchSequence(int(i));
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({})).Add("OPTN", lxdata::BuildOptions({}));
        file.Add("SEQN", lxdata::BuildSequences(sequences));
        file.AddStringTable();
        return file.Build();
    }();
    return bytes;
}

// Goal: at least 50 MB/s on one core.
void BM_LoadSequences(benchmark::State& state)
{
    TimeLoads(state, SequenceGame());
}
BENCHMARK(BM_LoadSequences)->Unit(benchmark::kMillisecond);

// One sequence of one graphic track of N keyframes, or of N message
// keyframes, stored in frame order or in reverse.
enum class LongList { TrackInOrder, TrackReversed, Messages };

std::vector<uint8_t> LongListGame(LongList kind, int count)
{
    lxdata::SequenceDesc sequence;
    sequence.name = "long";
    sequence.length = float(count);
    std::vector<lxdata::SequenceKeyframeDesc> keyframes(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int frame = kind == LongList::TrackReversed ? count - 1 - k : k;
        keyframes[size_t(k)] = {float(frame), 1.0f, false, false, {{0, {frame}, std::nullopt}}};
    }
    if (kind == LongList::Messages) {
        for (lxdata::SequenceKeyframeDesc& keyframe : keyframes)
            keyframe.channels[0].words = {1, lxdata::SequenceWord::Text("hit")};
        sequence.messages = std::move(keyframes);
    } else {
        lxdata::SequenceTrackDesc track;
        track.keyframes = std::move(keyframes);
        sequence.tracks.push_back(std::move(track));
    }
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader({})).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("SEQN", lxdata::BuildSequences({sequence}));
    file.AddStringTable();
    return file.Build();
}

// Goal: 100,000 keyframes in frame order load in under a second.
void BM_LoadLongTrack(benchmark::State& state)
{
    TimeLoads(state, LongListGame(LongList::TrackInOrder, int(state.range(0))));
}
BENCHMARK(BM_LoadLongTrack)->Unit(benchmark::kMillisecond)->Arg(100000);

void BM_LoadLongTrackReversed(benchmark::State& state)
{
    TimeLoads(state, LongListGame(LongList::TrackReversed, int(state.range(0))));
}
BENCHMARK(BM_LoadLongTrackReversed)->Unit(benchmark::kMillisecond)->Arg(100000);

void BM_LoadLongMessageList(benchmark::State& state)
{
    TimeLoads(state, LongListGame(LongList::Messages, int(state.range(0))));
}
BENCHMARK(BM_LoadLongMessageList)->Unit(benchmark::kMillisecond)->Arg(100000);

constexpr int kPlayingElements = 10000;

// One layer of a new room holding the elements, each playing the sequence
// from its own head, placed where the transform is the identity.
CRoom* RoomPlaying(CSequence* sequence, int elements)
{
    if (!Layer_PoolsReady)
        Layer_InitPools();
    auto* room = new CRoom();
    CLayer* layer = Layer_Create(room, 0, "Sequences");
    for (int i = 0; i < elements; ++i) {
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        element->sequenceIndex = sequence->index;
        element->headPosition = float(i % 60);
        Layer_AddElement(room, layer, element, true);
    }
    return room;
}

// The builtin of that index, as a method the sequence holds under that name.
void SetMethodMember(CSequence* sequence, const char* name, int32_t function)
{
    RValue functionValue;
    RValue_SetReal(&functionValue, function);
    RValue method;
    RValue_SetUndefined(&method);
    Method_Create(method, &functionValue, nullptr);
    sequence->AddRValue(name, &method, 0);
}

CSequence* LoopingSequence()
{
    CSequence* sequence = SequenceManager_CreateSequence();
    sequence->loopmode = SEQUENCE_LOOP;
    sequence->length = 60.0f;
    sequence->playbackSpeedType = SEQUENCE_SPEED_PER_FRAME;
    sequence->playbackSpeed = 1.0f;
    return sequence;
}

// Elements playing a sequence without tracks.
CRoom* PlayingRoom()
{
    static CRoom* room = [] {
        Bench_QuietLoad();
        return RoomPlaying(LoopingSequence(), kPlayingElements);
    }();
    return room;
}

void TimeUpdates(benchmark::State& state, CRoom* room, int64_t itemsPerUpdate)
{
    Sequence_UpdateAll(&g_SequenceManager, room);
    for (auto _ : state)
        Sequence_UpdateAll(&g_SequenceManager, room);
    state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerUpdate);
}

// Goal: under 150 ns per element.
void BM_UpdatePlayingElements(benchmark::State& state)
{
    CRoom* room = PlayingRoom();
    if (room->sequenceElementIds.count != kPlayingElements)
        state.SkipWithError("elements did not start playing");
    TimeUpdates(state, room, kPlayingElements);
}
BENCHMARK(BM_UpdatePlayingElements);

constexpr int kTreeElements = 1000;
constexpr int kGraphicTracks = 20;

template <typename Track, typename Key>
Track* ParameterTrack(const char* name, int32_t subType, void (*fill)(Key*, int))
{
    auto* track = new Track();
    track->name = String_Duplicate(name);
    track->subType = subType;
    track->interpolation = 1;
    for (int k = 0; k < 4; ++k) {
        auto* channels = new typename Keyframe<Key>::ChannelMap(1);
        for (int32_t c = 0; c < 2; ++c) {
            auto* key = new Key();
            key->channel = c;
            fill(key, k + c);
            channels->Insert(c, key);
        }
        track->GetOwnStore()->AddKeyframe(float(k * 15), 1.0f, false, false, channels);
    }
    return track;
}

// Graphic tracks, each with a moving position and a changing blend colour.
CRoom* TreeRoom()
{
    static CRoom* room = [] {
        Bench_QuietLoad();
        CSequence* sequence = LoopingSequence();
        for (int t = 0; t < kGraphicTracks; ++t) {
            auto* graphic = new CSequenceGraphicTrack();
            graphic->AddChildAtFront(ParameterTrack<CSequenceColorTrack, CColorTrackKey>(
                "blend_multiply", 10,
                [](CColorTrackKey* key, int k) { key->colour = 0xFF000000u | uint32_t(k * 40); }));
            graphic->AddChildAtFront(ParameterTrack<CSequenceRealTrack, CRealTrackKey>(
                "position", 14, [](CRealTrackKey* key, int k) { key->value = float(k * 10); }));
            sequence->AddTrackAtFront(graphic);
        }
        return RoomPlaying(sequence, kTreeElements);
    }();
    return room;
}

void SetSpeedScale(float scale)
{
    const SlotTable<CSequenceInstance>& table = g_SequenceManager.instances;
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (table.items[i])
            table.items[i]->speedScale = scale;
    }
}

// Goal: under 2 ms per update on one core; items are nodes.
void BM_UpdateTrackTrees(benchmark::State& state)
{
    CRoom* room = TreeRoom();
    SetSpeedScale(1.0f);
    TimeUpdates(state, room, int64_t(kTreeElements) * kGraphicTracks);
}
BENCHMARK(BM_UpdateTrackTrees)->Unit(benchmark::kMicrosecond);

// The head stands still: only the world matrices and the per-type work run.
// Goal: under 60 ns per node.
void BM_UpdateStillTrackTrees(benchmark::State& state)
{
    CRoom* room = TreeRoom();
    SetSpeedScale(0.0f);
    TimeUpdates(state, room, int64_t(kTreeElements) * kGraphicTracks);
}
BENCHMARK(BM_UpdateStillTrackTrees)->Unit(benchmark::kMicrosecond);

constexpr int kChannelKeys = 1000;
constexpr float kChannelKeySpacing = 10.0f;

CSequenceRealTrack* LongTrack()
{
    static CSequenceRealTrack* track = [] {
        Bench_QuietLoad();
        std::mt19937 random(5);
        auto* made = new CSequenceRealTrack();
        GC_AddRoot(made);
        made->interpolation = 1;
        for (int k = 0; k < kChannelKeys; ++k) {
            auto* channels = new Keyframe<CRealTrackKey>::ChannelMap(1);
            auto* key = new CRealTrackKey();
            key->channel = 0;
            key->value = float(random() % 1000);
            channels->Insert(0, key);
            made->GetOwnStore()->AddKeyframe(float(k) * kChannelKeySpacing, 1.0f, false, false, channels);
        }
        float warm = 0.0f;
        made->LookupChannel(0, 0.0f, kChannelKeys * kChannelKeySpacing, &warm);
        return made;
    }();
    return track;
}

const std::vector<float>& Heads()
{
    static const std::vector<float> heads = [] {
        std::mt19937 random(9);
        std::vector<float> values(kLookups);
        for (float& head : values)
            head = float(random() % 1000000) / 100.0f;
        return values;
    }();
    return heads;
}

void BM_LookupChannel(benchmark::State& state)
{
    CSequenceRealTrack* track = LongTrack();
    const float length = kChannelKeys * kChannelKeySpacing;
    const std::vector<float>& heads = Heads();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float head : heads) {
            float value = 0.0f;
            track->LookupChannel(0, head, length, &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_LookupChannel);

// The floor: the same points searched with std::lower_bound, one lerp.
void BM_PointsLowerBoundLerp(benchmark::State& state)
{
    CSequenceRealTrack* track = LongTrack();
    const TrackSamplePoint* begin = track->points[0];
    const TrackSamplePoint* end = begin + track->pointCounts[0];
    const std::vector<float>& heads = Heads();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float head : heads) {
            const TrackSamplePoint* b = std::lower_bound(
                begin + 1, end - 1, head, [](const TrackSamplePoint& p, float value) { return p.time < value; });
            const TrackSamplePoint* a = b - 1;
            const float f = b->time > a->time ? (head - a->time) / (b->time - a->time) : 0.0f;
            sum += (1.0f - f) * a->value + f * b->value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_PointsLowerBoundLerp);

constexpr int kBroadcastMessages = 1000;
constexpr int kListeners = 100;

int64_t g_Heard = 0;

void Hear(VXObjectBase*, VXObjectBase*)
{
    ++g_Heard;
}

void BreakLastElement(VXObjectBase*, VXObjectBase*);

// The listener's broadcast event, and the Create event of the object whose
// instances the removal benchmarks' instance tracks make.
LinkCode g_ListenerRows[2] = {{"lxl_Object_bench_Other_76", reinterpret_cast<void (*)()>(Hear), nullptr},
                              {"lxl_Object_breaker_Create_0", reinterpret_cast<void (*)()>(BreakLastElement), nullptr}};

// A room of listeners, and a keyframe of one message queued as one step's worth.
void QueueMessages()
{
    static Keyframe<CMessageEventKey>* keyframe = [] {
        lxdata::ObjectDesc listener;
        listener.name = "listener";
        listener.events = {{EVENT_OTHER, SEQUENCE_EVENT_BROADCAST_MESSAGE, 0}};
        lxdata::ObjectDesc breaker;
        breaker.name = "breaker";
        breaker.events = {{EVENT_CREATE, 0, 1}};
        static GameLinkRecord link{};
        link.codeCount = 2;
        link.code = g_ListenerRows;
        Bench_StartGame(Bench_GameData({listener, breaker}, {Bench_GridRoom("listening", kListeners, 10, 8, 8)},
                                       100000 + kListeners),
                        &link);
        auto* key = new CMessageEventKey();
        key->messageCount = 1;
        key->messages = static_cast<char**>(LX_ALLOC(sizeof(char*), false));
        key->messages[0] = String_Duplicate("hit");
        auto* channels = new Keyframe<CMessageEventKey>::ChannelMap(1);
        channels->Insert(0, key);
        auto* made = new Keyframe<CMessageEventKey>(channels);
        GC_AddRoot(made);
        return made;
    }();
    Sequence_ClearEventQueues();
    for (int i = 0; i < kBroadcastMessages; ++i)
        g_SequenceMessageQueue.Append(keyframe, i);
}

// Per message: the map made, the listeners' events run, the map destroyed.
// Goal: under 20 us per message.
void BM_BroadcastMessages(benchmark::State& state)
{
    QueueMessages();
    Sequence_BroadcastMessages();
    const int64_t heardBefore = g_Heard;
    for (auto _ : state)
        Sequence_BroadcastMessages();
    if (g_Heard - heardBefore != int64_t(state.iterations()) * kBroadcastMessages * kListeners)
        state.SkipWithError("a listener missed a message");
    state.counters["per_message"] = benchmark::Counter(double(state.iterations()) * kBroadcastMessages,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BroadcastMessages)->Unit(benchmark::kMillisecond);

constexpr int kPassKeyframes = 64;
constexpr int kPassCrossed = 8;

// A looping sequence of one message keyframe in the middle of each frame,
// whose head moves eight frames an update: every element crosses eight.
CSequence* MessagingSequence()
{
    CSequence* sequence = LoopingSequence();
    sequence->length = float(kPassKeyframes);
    sequence->playbackSpeed = float(kPassCrossed);
    for (int i = 0; i < kPassKeyframes; ++i) {
        auto* key = new CMessageEventKey();
        key->messageCount = 1;
        key->messages = static_cast<char**>(LX_ALLOC(sizeof(char*), false));
        key->messages[0] = String_Duplicate("pass");
        auto* channels = new Keyframe<CMessageEventKey>::ChannelMap(1);
        channels->Insert(0, key);
        sequence->messageEventKeyframes->AddKeyframe(float(i) + 0.5f, 1.0f, false, false, channels);
    }
    return sequence;
}

CRoom* MessagingRoom(int elements)
{
    static std::unordered_map<int, CRoom*> rooms;
    CRoom*& room = rooms[elements];
    if (!room) {
        Bench_QuietLoad();
        room = RoomPlaying(MessagingSequence(), elements);
    }
    return room;
}

FrameTimes g_messagePass[2];

// One update of a room of elements, each crossing eight messages, no
// sequence listening: the heads move, the messages are queued and
// broadcast (after BM_BroadcastMessages its 100 instances hear each one). Goal: linear in the elements, the pass of
// 4,000 within 5 times the pass of 1,000 (printed at the end).
void BM_MessagePass(benchmark::State& state)
{
    const int elements = int(state.range(0));
    CRoom* room = MessagingRoom(elements);
    CRoom* outer = Room_Current;
    // The broadcast asks the current room's sequences.
    Room_Current = room;
    // The first update makes the elements' instances.
    Sequence_UpdateAll(&g_SequenceManager, room);
    Sequence_UpdateAll(&g_SequenceManager, room);
    // A head that wraps at the end crosses one more.
    if (g_SequenceMessageQueue.count < elements * kPassCrossed)
        state.SkipWithError("the elements did not cross their messages");
    const double start = Bench_Now();
    for (auto _ : state)
        Sequence_UpdateAll(&g_SequenceManager, room);
    g_messagePass[elements == 1000 ? 0 : 1].Add(Bench_Now() - start, int64_t(state.iterations()));
    Room_Current = outer;
    state.SetItemsProcessed(int64_t(state.iterations()) * elements * kPassCrossed);
}
BENCHMARK(BM_MessagePass)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000);

FrameTimes g_listeningPass[2];

// The same pass while instances hear every message (game code runs each
// time, so the sequences are asked again) and one more sequence, played by
// no element, holds a broadcast method. Goal: linear in the elements, the
// pass of 4,000 within 5 times the pass of 1,000 (printed at the end).
void BM_MessagePassOneSequenceListening(benchmark::State& state)
{
    static const bool listening = [] {
        QueueMessages();
        Sequence_ClearEventQueues();
        int32_t abs = -1;
        Function_Find("abs", &abs);
        SetMethodMember(LoopingSequence(), "event_broadcast_message", abs);
        return true;
    }();
    const int elements = int(state.range(0));
    CRoom* room = MessagingRoom(elements);
    CRoom* outer = Room_Current;
    Room_Current = room;
    Sequence_UpdateAll(&g_SequenceManager, room);
    Sequence_UpdateAll(&g_SequenceManager, room);
    const int64_t heardBefore = g_Heard;
    const double start = Bench_Now();
    for (auto _ : state)
        Sequence_UpdateAll(&g_SequenceManager, room);
    g_listeningPass[elements == 1000 ? 0 : 1].Add(Bench_Now() - start, int64_t(state.iterations()));
    Room_Current = outer;
    if (!listening || g_Heard == heardBefore)
        state.SkipWithError("no instance heard the messages");
    state.SetItemsProcessed(int64_t(state.iterations()) * elements * kPassCrossed);
}
BENCHMARK(BM_MessagePassOneSequenceListening)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000);

constexpr int kSwitchMessages = 8;

// The "sequence" member's slot, as a script's write of it names it.
int32_t SequenceMemberSlot()
{
    static const int32_t slot = [] {
        const int32_t builtin = Variable_BuiltIn_Find("sequence");
        return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(nullptr, "sequence");
    }();
    return slot;
}

int32_t g_switchSequences[2] = {-1, -1};

// A broadcast method that turns its instance to the other listening
// sequence, through the member a script writes.
void F_BenchSwitchSequence(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    RValue_SetUndefined(&result);
    const auto* instance = static_cast<const CSequenceInstance*>(self);
    RValue other;
    RValue_SetReal(&other,
                   instance->sequenceIndex == g_switchSequences[0] ? g_switchSequences[1] : g_switchSequences[0]);
    RValue_StoreElement(self->GetMemberForWrite(SequenceMemberSlot()), &other, self, ARRAY_INDEX_NO_INDEX);
}

// Two looping sequences whose broadcast method switches between them.
void MakeSwitchingSequences()
{
    static const bool made = [] {
        QueueMessages();
        Function_Add("bench_switch_sequence", F_BenchSwitchSequence, 0, false);
        int32_t index = -1;
        Function_Find("bench_switch_sequence", &index);
        for (int32_t& sequence : g_switchSequences) {
            CSequence* switching = LoopingSequence();
            SetMethodMember(switching, "event_broadcast_message", index);
            sequence = switching->index;
        }
        return true;
    }();
    benchmark::DoNotOptimize(made);
}

FrameTimes g_switchingPass[2];

// Eight messages broadcast to a room of elements whose method switches its
// instance's sequence each time (every element hears each message): the
// pass costs in proportion to the elements. Goal: the pass of 8,000 within
// 16 times the pass of 1,000 (printed at the end).
void BM_MessagePassSwitching(benchmark::State& state)
{
    MakeSwitchingSequences();
    const int elements = int(state.range(0));
    static std::unordered_map<int, CRoom*> rooms;
    CRoom*& room = rooms[elements];
    if (!room) {
        room = RoomPlaying(SequenceManager_GetSequence(g_switchSequences[0]), elements);
        // The first update makes the elements' instances.
        Sequence_UpdateAll(&g_SequenceManager, room);
    }
    Sequence_ClearEventQueues();
    static Keyframe<CMessageEventKey>* keyframe = [] {
        auto* key = new CMessageEventKey();
        key->messageCount = 1;
        key->messages = static_cast<char**>(LX_ALLOC(sizeof(char*), false));
        key->messages[0] = String_Duplicate("switch");
        auto* channels = new Keyframe<CMessageEventKey>::ChannelMap(1);
        channels->Insert(0, key);
        auto* made = new Keyframe<CMessageEventKey>(channels);
        GC_AddRoot(made);
        return made;
    }();
    for (int i = 0; i < kSwitchMessages; ++i)
        g_SequenceMessageQueue.Append(keyframe, room->sequenceElementIds.ids[i]);
    CRoom* outer = Room_Current;
    Room_Current = room;
    const uint32_t switchesBefore = g_SequenceManager.instanceSequenceChanges;
    Sequence_BroadcastMessages();
    const double start = Bench_Now();
    for (auto _ : state)
        Sequence_BroadcastMessages();
    g_switchingPass[elements == 1000 ? 0 : 1].Add(Bench_Now() - start, int64_t(state.iterations()));
    Room_Current = outer;
    const uint64_t switched = g_SequenceManager.instanceSequenceChanges - switchesBefore;
    if (switched != uint64_t(state.iterations() + 1) * kSwitchMessages * uint64_t(elements))
        state.SkipWithError("an element missed a message");
    Sequence_ClearEventQueues();
    state.SetItemsProcessed(int64_t(state.iterations()) * elements * kSwitchMessages);
}
BENCHMARK(BM_MessagePassSwitching)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(8000);

// ---- Removing sequence elements ----------------------------------------
// Elements removed each way, 2,000 and 20,000 of them: each element's
// message method destroys its own element; the first element's method
// destroys every element, last to first; plain code destroys every other
// element; the first use of each element makes an instance whose Create
// event destroys the last element listed. Goal: the removal of 20,000
// within 14 times that of 2,000 each way (printed at the end).

constexpr int kBreakerObject = 1;
// Runs of each size: every run makes its room and sweeps the caches first.
constexpr int kRemovalRuns = 20;

int32_t g_layerSequenceDestroy = -1;
int64_t g_ownMethodsCalled = 0;

// The element each sequence instance plays, by the instance's slot.
std::vector<int32_t> g_elementOfInstance;

void DestroyElement(int32_t id)
{
    RValue arg;
    RValue_SetReal(&arg, id);
    RValue* argv[1] = {&arg};
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, 1, g_layerSequenceDestroy, argv);
    RValue_Free(&result);
}

void BreakLastElement(VXObjectBase*, VXObjectBase*)
{
    const RoomIdList& list = Room_Current->sequenceElementIds;
    if (list.count > 0)
        DestroyElement(list.ids[list.count - 1]);
}

void F_BenchDestroyOwnElement(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    RValue_SetUndefined(&result);
    ++g_ownMethodsCalled;
    DestroyElement(g_elementOfInstance[size_t(static_cast<const CSequenceInstance*>(self)->index)]);
}

void F_BenchDestroyAllElements(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetUndefined(&result);
    const RoomIdList& list = Room_Current->sequenceElementIds;
    while (list.count > 0)
        DestroyElement(list.ids[list.count - 1]);
}

// The layer builtin's id; the family is registered first when the game has not.
int32_t LayerBuiltin(const char* name)
{
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
        LayerFunctions_Init();
        Function_Find(name, &id);
    }
    return id;
}

// A looping sequence of one message at 0.5 whose broadcast method is the
// native function, or of one instance track making a breaker, or of neither.
CSequence* RemovingSequence(const char* function, bool makesBreakers)
{
    QueueMessages();
    Sequence_ClearEventQueues();
    if (g_layerSequenceDestroy < 0)
        g_layerSequenceDestroy = LayerBuiltin("layer_sequence_destroy");
    CSequence* sequence = LoopingSequence();
    if (makesBreakers) {
        auto* track = new CSequenceInstanceTrack();
        auto* channels = new Keyframe<CInstanceTrackKey>::ChannelMap(1);
        auto* key = new CInstanceTrackKey();
        key->objectIndex = kBreakerObject;
        channels->Insert(0, key);
        track->GetOwnStore()->AddKeyframe(0.0f, 60.0f, false, false, channels);
        sequence->AddTrackAtFront(track);
        return sequence;
    }
    if (!function)
        return sequence;
    auto* key = new CMessageEventKey();
    key->messageCount = 1;
    key->messages = static_cast<char**>(LX_ALLOC(sizeof(char*), false));
    key->messages[0] = String_Duplicate("go");
    auto* channels = new Keyframe<CMessageEventKey>::ChannelMap(1);
    channels->Insert(0, key);
    sequence->messageEventKeyframes->AddKeyframe(0.5f, 1.0f, false, false, channels);
    int32_t index = -1;
    if (!Function_Find(function, &index)) {
        Function_Add(function,
                     strcmp(function, "bench_destroy_own_element") == 0 ? F_BenchDestroyOwnElement
                                                                        : F_BenchDestroyAllElements,
                     0, false);
        Function_Find(function, &index);
    }
    SetMethodMember(sequence, "event_broadcast_message", index);
    return sequence;
}

// A room of elements playing the sequence from head 0, on an instance layer
// too, so that breakers can stand on it.
CRoom* RoomOfElements(CSequence* sequence, int elements)
{
    auto* room = new CRoom();
    CLayer* layer = Layer_Create(room, 0, "Sequences");
    for (int i = 0; i < elements; ++i) {
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        element->sequenceIndex = sequence->index;
        Layer_AddElement(room, layer, element, true);
        g_elementOfInstance.resize(size_t(g_SequenceManager.instances.capacity));
        g_elementOfInstance[size_t(element->instanceId)] = element->id;
    }
    return room;
}

enum class Removal { OwnMethods, FirstMethodAll, PlainCode, FirstUses };

// The thread's own processor time: the machine's other work, and the
// collector's thread, are no part of a removal.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A step's other work between the making of the elements and their removal:
// a sweep of more memory than the caches hold, so that a run of 2,000 and
// one of 20,000 both find the elements where a game's removal finds them.
void SweepCaches()
{
    static std::vector<uint64_t> block(size_t(64) << 17);
    uint64_t sum = 0;
    for (uint64_t& word : block)
        sum += ++word;
    benchmark::DoNotOptimize(sum);
}

FrameTimes g_removals[4][2];

// Times the removal of `removed` elements the way given, a new room each
// time; the checks after each run: the elements left, and every element's
// method called once.
void TimeRemovals(benchmark::State& state, Removal way)
{
    if (!Layer_PoolsReady)
        Layer_InitPools();
    const int removed = int(state.range(0));
    const bool half = way == Removal::PlainCode || way == Removal::FirstUses;
    const int elements = half ? 2 * removed : removed;
    static CSequence* sequences[4] = {};
    CSequence*& sequence = sequences[int(way)];
    const char* methods[] = {"bench_destroy_own_element", "bench_destroy_all_elements", nullptr, nullptr};
    if (!sequence)
        sequence = RemovingSequence(methods[int(way)], way == Removal::FirstUses);
    CRoom* outer = Room_Current;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CRoom* room = RoomOfElements(sequence, elements);
        Room_Current = room;
        std::vector<int32_t> halfIds;
        for (int32_t i = 0; i < room->sequenceElementIds.count; i += 2)
            halfIds.push_back(room->sequenceElementIds.ids[i]);
        g_ownMethodsCalled = 0;
        SweepCaches();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        if (way == Removal::PlainCode) {
            for (const int32_t id : halfIds)
                DestroyElement(id);
        } else {
            Sequence_UpdateAll(&g_SequenceManager, room);
        }
        seconds += ThreadSeconds() - start;
        state.PauseTiming();
        const int left = room->sequenceElementIds.count;
        Room_Current = outer;
        delete room;
        Sequence_ClearEventQueues();
        // The instances the last run let go are freed, so that each run meets a heap of the same size.
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        state.ResumeTiming();
        if (left != elements - removed)
            state.SkipWithError("the elements were not removed");
        if (way == Removal::OwnMethods && g_ownMethodsCalled != removed)
            state.SkipWithError("an element's method was not called once");
    }
    g_removals[int(way)][removed == 2000 ? 0 : 1].Add(seconds, int64_t(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()) * removed);
}

void BM_RemoveElementsByTheirOwnMethods(benchmark::State& state)
{
    TimeRemovals(state, Removal::OwnMethods);
}
BENCHMARK(BM_RemoveElementsByTheirOwnMethods)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRemovalRuns);

void BM_RemoveElementsByTheFirstMethod(benchmark::State& state)
{
    TimeRemovals(state, Removal::FirstMethodAll);
}
BENCHMARK(BM_RemoveElementsByTheFirstMethod)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRemovalRuns);

void BM_RemoveHalfTheElementsByPlainCode(benchmark::State& state)
{
    TimeRemovals(state, Removal::PlainCode);
}
BENCHMARK(BM_RemoveHalfTheElementsByPlainCode)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRemovalRuns);

void BM_RemoveElementsFromFirstUses(benchmark::State& state)
{
    TimeRemovals(state, Removal::FirstUses);
}
BENCHMARK(BM_RemoveElementsFromFirstUses)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRemovalRuns);

// ---- Ending a room of elements that leave a follow-up -------------------
// 2,000 and 20,000 elements whose clean-up method makes another element on
// their layer, as an effect that leaves a trail does; the room ends as the
// runner ends it (run-time data released, then the layers cleared). Goal:
// 20,000 within 15 times 2,000 (printed at the end).

constexpr int kEndingRuns = 10;

int32_t g_layerSequenceCreate = -1;
int32_t g_followUpLayer = -1;
int32_t g_followUpSequence = -1;
int64_t g_followUpsAsked = 0;

void F_BenchLeaveFollowUp(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetUndefined(&result);
    ++g_followUpsAsked;
    RValue args[4];
    RValue_SetReal(&args[0], g_followUpLayer);
    RValue_SetReal(&args[1], 0);
    RValue_SetReal(&args[2], 0);
    RValue_SetReal(&args[3], g_followUpSequence);
    RValue* argv[4] = {&args[0], &args[1], &args[2], &args[3]};
    RValue made;
    RValue_SetUndefined(&made);
    Builtin_Call(nullptr, nullptr, &made, 4, g_layerSequenceCreate, argv);
    RValue_Free(&made);
}

// A looping sequence whose clean-up method leaves a follow-up.
CSequence* TrailingSequence()
{
    static CSequence* sequence = [] {
        // The game the removals run in.
        QueueMessages();
        Sequence_ClearEventQueues();
        g_layerSequenceCreate = LayerBuiltin("layer_sequence_create");
        CSequence* made = LoopingSequence();
        int32_t index = -1;
        Function_Add("bench_leave_follow_up", F_BenchLeaveFollowUp, 0, false);
        Function_Find("bench_leave_follow_up", &index);
        SetMethodMember(made, "event_clean_up", index);
        return made;
    }();
    return sequence;
}

FrameTimes g_endings[2];

void BM_EndRoomOfElementsLeavingFollowUps(benchmark::State& state)
{
    const int elements = int(state.range(0));
    CSequence* sequence = TrailingSequence();
    g_followUpSequence = sequence->index;
    CRoom* outer = Room_Current;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CRoom* room = RoomOfElements(sequence, elements);
        g_followUpLayer = room->layerHead->id;
        Room_Current = room;
        const int32_t alive = g_SequenceManager.instances.count;
        g_followUpsAsked = 0;
        SweepCaches();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        Room_ReleaseLayerRuntime(room);
        delete room;
        seconds += ThreadSeconds() - start;
        state.PauseTiming();
        Room_Current = outer;
        const int32_t left = g_SequenceManager.instances.count;
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        state.ResumeTiming();
        if (g_followUpsAsked != elements || alive - left != elements)
            state.SkipWithError("every element's clean-up was not run once");
    }
    g_endings[elements == 2000 ? 0 : 1].Add(seconds, int64_t(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()) * elements);
}
BENCHMARK(BM_EndRoomOfElementsLeavingFollowUps)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kEndingRuns);

constexpr int kPaths = 10000;
constexpr int kPathItems = 8;

// Paths as the set-up makes them: a few sequences and tracks shared at the
// front, keyframes and keys of their own at the end; items are addresses
// in one heap block. Each path twice: the copy a map keeps, and the stack
// a lookup compares with it.
struct PathSet {
    std::vector<VXObjectBase*> kept;
    std::vector<VXObjectBase*> looked;
    std::vector<int> order;

    TrackPath Kept(int i) { return TrackPath{kPathItems, &kept[size_t(i) * kPathItems]}; }
    TrackPath Looked(int i) { return TrackPath{kPathItems, &looked[size_t(i) * kPathItems]}; }
};

PathSet& Paths()
{
    static PathSet paths = [] {
        Bench_QuietLoad();
        static std::vector<uint8_t> heap(size_t(kPaths) * kPathItems * 64);
        PathSet made;
        const int shared[] = {2500, 625, 125, 25};
        for (int i = 0; i < kPaths; ++i) {
            for (int k = 0; k < kPathItems; ++k) {
                const int slot = k < 4 ? k * kPaths + i / shared[k] : i * kPathItems + k;
                made.kept.push_back(reinterpret_cast<VXObjectBase*>(&heap[size_t(slot % (kPaths * kPathItems)) * 64]));
            }
        }
        made.looked = made.kept;
        std::mt19937 random(13);
        for (int i = 0; i < kLookups; ++i)
            made.order.push_back(int(random() % kPaths));
        return made;
    }();
    return paths;
}

void BM_InstanceTrackLookup(benchmark::State& state)
{
    PathSet& paths = Paths();
    SequenceInstanceMap map(8);
    for (int i = 0; i < kPaths; ++i)
        map.Insert(paths.Kept(i), SequenceInstanceEntry{nullptr, -1, i, true});
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i : paths.order)
            sum += map.Find(paths.Looked(i))->value.instanceId;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_InstanceTrackLookup);

struct PathHash {
    size_t operator()(TrackPath path) const { return TrackPath_Hash(path) & 0x7FFFFFFFu; }
};
struct PathEqual {
    bool operator()(TrackPath a, TrackPath b) const { return TrackPathKey::Equal(a, b); }
};

// The floor: the same keys and hash in std::unordered_map.
void BM_UnorderedMapPathLookup(benchmark::State& state)
{
    PathSet& paths = Paths();
    std::unordered_map<TrackPath, SequenceInstanceEntry, PathHash, PathEqual> map;
    for (int i = 0; i < kPaths; ++i)
        map.emplace(paths.Kept(i), SequenceInstanceEntry{nullptr, -1, i, true});
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i : paths.order)
            sum += map.find(paths.Looked(i))->second.instanceId;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_UnorderedMapPathLookup);
// ---- Instance tracks ----------------------------------------------------
// One step of a sequence whose 1,000 instance tracks each move, turn and
// scale an instance of their own. Goal: under 500 us per step on one core.

constexpr int kDrivenInstances = 1000;

// The current room holds the instances; the returned room plays the sequence
// whose instance-track map names them, set up as its first update would.
CRoom* InstanceTrackRoom()
{
    static CRoom* room = [] {
        Bench_QuietLoad();
        if (!g_pGlobalObject) {
            g_GC.allocationGeneration = GC_LOAD_GENERATION;
            GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
            g_GC.allocationGeneration = 0;
        }
        Room_Current = new CRoom();
        const int32_t object = Object_AddInternal();
        CSequence* sequence = LoopingSequence();
        struct Driven {
            CSequenceBaseTrack* track;
            Keyframe<CInstanceTrackKey>* keyframe;
            CInstanceTrackKey* key;
            int32_t instanceId;
        };
        std::vector<Driven> driven;
        for (int i = 0; i < kDrivenInstances; ++i) {
            auto* track = new CSequenceInstanceTrack();
            track->AddChildAtFront(ParameterTrack<CSequenceRealTrack, CRealTrackKey>(
                "scale", 15, [](CRealTrackKey* key, int k) { key->value = 1.0f + 0.25f * float(k); }));
            track->AddChildAtFront(ParameterTrack<CSequenceRealTrack, CRealTrackKey>(
                "rotation", 8, [](CRealTrackKey* key, int k) { key->value = 30.0f * float(k); }));
            track->AddChildAtFront(ParameterTrack<CSequenceRealTrack, CRealTrackKey>(
                "position", 14, [](CRealTrackKey* key, int k) { key->value = 10.0f * float(k); }));
            auto* channels = new Keyframe<CInstanceTrackKey>::ChannelMap(1);
            auto* key = new CInstanceTrackKey();
            key->objectIndex = object;
            channels->Insert(0, key);
            track->GetOwnStore()->AddKeyframe(0.0f, 60.0f, false, false, channels);
            sequence->AddTrackAtFront(track);
            CInstance* instance = Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
            driven.push_back({track, track->GetOwnStore()->keyframes[0], key, instance ? instance->id : -1});
        }
        CRoom* playing = RoomPlaying(sequence, 1);
        const SlotTable<CSequenceInstance>& table = g_SequenceManager.instances;
        for (int32_t i = 0; i < table.capacity; ++i) {
            CSequenceInstance* instance = table.items[i];
            if (!instance || instance->sequenceIndex != sequence->index)
                continue;
            instance->initialised = true;
            for (const Driven& d : driven) {
                auto* items = static_cast<VXObjectBase**>(LX_ALLOC(4 * sizeof(VXObjectBase*), false));
                items[0] = sequence;
                items[1] = d.track;
                items[2] = d.keyframe;
                items[3] = d.key;
                instance->instanceTracks.Insert(TrackPath{4, items},
                                                SequenceInstanceEntry{d.key, -1, d.instanceId, false});
            }
        }
        return playing;
    }();
    return room;
}

void BM_UpdateInstanceTracks(benchmark::State& state)
{
    CRoom* room = InstanceTrackRoom();
    TimeUpdates(state, room, kDrivenInstances);
    const CInstance* driven = Room_Current->activeHead;
    if (!driven || !(driven->instanceFlags & INSTANCE_FLAG_SEQUENCE_CONTROLLED) || driven->imageXScale == 1.0f)
        state.SkipWithError("the tracks drove no instance");
}
BENCHMARK(BM_UpdateInstanceTracks)->Unit(benchmark::kMicrosecond);
// ---- Script members: a keyframe's "frame" read and written through its
// accessors, next to the same read and write of a plain struct member
// through the same member machinery. Goal: within 1.3 times the plain member.

constexpr int kMemberAccesses = 1 << 16;

int32_t FrameSlot()
{
    const int32_t builtin = Variable_BuiltIn_Find("frame");
    return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(nullptr, "frame");
}

// One read and one write of the member per access, the cell found each time.
void TimeMemberAccesses(benchmark::State& state, VXObjectBase* object)
{
    const int32_t slot = FrameSlot();
    RValue read;
    RValue written;
    RValue_SetUndefined(&read);
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kMemberAccesses; ++i) {
            RValue_GetIndexed(&read, object->GetMemberForWrite(slot), object, ARRAY_INDEX_NO_INDEX, false, false);
            sum += read.real;
            RValue_SetReal(&written, double(i & 1023));
            RValue_StoreElement(object->GetMemberForWrite(slot), &written, object, ARRAY_INDEX_NO_INDEX);
        }
        benchmark::DoNotOptimize(sum);
    }
    RValue_Free(&read);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMemberAccesses);
}

void BM_KeyframeFrameMember(benchmark::State& state)
{
    static Keyframe<CGraphicTrackKey>* keyframe = [] {
        Bench_QuietLoad();
        auto* made = new Keyframe<CGraphicTrackKey>();
        GC_AddRoot(made);
        return made;
    }();
    TimeMemberAccesses(state, keyframe);
}
BENCHMARK(BM_KeyframeFrameMember);

// The floor: a struct whose "frame" is a plain member.
void BM_PlainFrameMember(benchmark::State& state)
{
    static VXObjectBase* plain = [] {
        Bench_QuietLoad();
        VXObjectBase* made = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        made->SetupAsStruct();
        made->AddReal("frame", 0.0, FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE);
        GC_AddRoot(made);
        return made;
    }();
    TimeMemberAccesses(state, plain);
}
BENCHMARK(BM_PlainFrameMember);
// ---- Sequence-element builtins ----
// layer_sequence_headpos and layer_sequence_get_headpos through the builtin
// table in a running room of 1,000 sequence elements, the element id changing
// every call. Goal: under 300 ns per call.

constexpr int32_t kElementBuiltinElements = 1000;

// The running room's element ids in a stride, so that no cache holds the next one.
const std::vector<int32_t>& ElementBuiltinIds()
{
    static const std::vector<int32_t> ids = [] {
        Bench_QuietLoad();
        int32_t id = -1;
        if (!Function_Find("layer_sequence_headpos", &id))
            LayerFunctions_Init();
        Room_Current = RoomPlaying(LoopingSequence(), kElementBuiltinElements);
        std::vector<int32_t> made;
        for (CLayerElement* element = Room_Current->layerHead->elementHead; element; element = element->next)
            made.push_back(element->id);
        std::vector<int32_t> strided;
        for (size_t i = 0; i < made.size(); ++i)
            strided.push_back(made[(i * 379) % made.size()]);
        return strided;
    }();
    return ids;
}

void TimeElementBuiltin(benchmark::State& state, const char* name, int32_t argc)
{
    const std::vector<int32_t>& ids = ElementBuiltinIds();
    const auto* first = static_cast<CLayerSequenceElement*>(Layer_FindTargetElement(ids[0], LAYER_ELEMENT_SEQUENCE));
    if (!first || !SequenceManager_GetInstance(first->instanceId)) {
        state.SkipWithError("the elements of the running room do not play");
        return;
    }
    int32_t function = -1;
    Function_Find(name, &function);
    RValue args[2];
    RValue_SetReal(&args[1], 12.5);
    RValue* argv[] = {&args[0], &args[1]};
    RValue result;
    RValue_SetUndefined(&result);
    size_t next = 0;
    for (auto _ : state) {
        RValue_SetReal(&args[0], ids[next]);
        next = next + 1 == ids.size() ? 0 : next + 1;
        Builtin_Call(nullptr, nullptr, &result, argc, function, argv);
        RValue_Free(&result);
    }
}

void BM_LayerSequenceHeadpos(benchmark::State& state)
{
    TimeElementBuiltin(state, "layer_sequence_headpos", 2);
}
BENCHMARK(BM_LayerSequenceHeadpos);

void BM_LayerSequenceGetHeadpos(benchmark::State& state)
{
    TimeElementBuiltin(state, "layer_sequence_get_headpos", 1);
}
BENCHMARK(BM_LayerSequenceGetHeadpos);
// ---- end of the sequence-element builtins ----

constexpr int32_t kDrawWidth = 1280;
constexpr int32_t kDrawHeight = 720;
constexpr int32_t kDrawElements = 500;
constexpr int32_t kDrawTracks = 10;
constexpr int32_t kDrawSide = 16;
constexpr int32_t kDrawColumns = 25;
constexpr uint32_t kDrawTexel = 0xFF3080C0u;

FrameTimes g_sequenceDraw;
FrameTimes g_rawDraw;

// Where each element stands: a grid over the target, whole pixels.
std::pair<int32_t, int32_t> DrawnElementAt(int32_t i)
{
    return {8 + (i % kDrawColumns) * 50, 8 + (i / kDrawColumns) * 35};
}

// A 16 x 16 sprite, a sequence of graphic tracks showing it, and a room of
// elements playing that sequence on one asset layer.
std::vector<uint8_t> SequenceDrawGame()
{
    lxdata::SpriteDesc sprite;
    sprite.name = "square";
    sprite.width = sprite.height = kDrawSide;
    sprite.bboxRight = sprite.bboxBottom = kDrawSide - 1;
    sprite.frames = {"frame"};
    lxdata::SequenceDesc sequence;
    sequence.name = "tracks";
    sequence.length = 60.0f;
    sequence.playbackSpeed = 1.0f;
    sequence.playbackSpeedType = 1;
    for (int32_t t = 0; t < kDrawTracks; ++t) {
        lxdata::SequenceTrackDesc track;
        track.keyframes = {{0.0f, 60.0f, false, false, {{0, {0}, std::nullopt}}}};
        sequence.tracks.push_back(track);
    }
    lxdata::LayerDesc layer;
    layer.name = "Assets";
    layer.id = 1;
    layer.type = 3;
    for (int32_t i = 0; i < kDrawElements; ++i) {
        lxdata::LayerSequenceDesc element;
        std::tie(element.x, element.y) = DrawnElementAt(i);
        layer.sequences.push_back(element);
    }
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = kDrawWidth;
    room.height = kDrawHeight;
    room.layers = {layer};
    lxdata::GameHeaderDesc header;
    header.windowWidth = kDrawWidth;
    header.windowHeight = kDrawHeight;
    header.roomOrder = {0};
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("SPRT", lxdata::BuildSprites({sprite}));
    file.Add("TPAG",
             lxdata::BuildTexturePages(
                 {{"frame", 0, 0, kDrawSide, kDrawSide, 0, 0, kDrawSide, kDrawSide, kDrawSide, kDrawSide, 0}}));
    file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(kDrawSide, kDrawSide, kDrawTexel)}}));
    file.Add("OBJT", lxdata::BuildObjects({})).Add("SEQN", lxdata::BuildSequences({sequence}));
    file.Add("ROOM", lxdata::BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}

struct DrawnElement {
    CLayer* layer;
    CLayerSequenceElement* element;
};

// The device, then the game with its room started and its elements evaluated once.
std::vector<DrawnElement> StartSequenceDrawGame()
{
    MemoryManager_Init();
    Bench_QuietLoad();
    if (!GR_D3D_Init(nullptr, kDrawWidth, kDrawHeight, 0))
        return {};
    static GameLinkRecord link{};
    Bench_StartGame(SequenceDrawGame(), &link);
    Sequence_UpdateAll(&g_SequenceManager, Room_Current);
    std::vector<DrawnElement> drawn;
    const auto& ids = Room_Current->sequenceElementIds;
    for (int32_t i = 0; i < ids.count; ++i) {
        CLayer* layer = nullptr;
        auto* element = static_cast<CLayerSequenceElement*>(Layer_FindElement(Room_Current, ids.ids[i], &layer));
        drawn.push_back({layer, element});
    }
    return drawn;
}

void SetDrawCounters(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawSequenceElements(benchmark::State& state)
{
    const std::vector<DrawnElement> drawn = StartSequenceDrawGame();
    if (drawn.size() != size_t(kDrawElements)) {
        state.SkipWithError("no software OpenGL 4.5 core device, or the elements did not start");
        return;
    }
    const GR_Area rect{0.0f, 0.0f, float(kDrawWidth), float(kDrawHeight)};
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        for (const DrawnElement& d : drawn)
            DrawSequenceElement(rect, d.layer, d.element);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_sequenceDraw.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetDrawCounters(state);
    GR_D3D_Shutdown();
}

// The engine's textured vertex: u, v, colour, x, y, z.
struct DrawVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Each element's tracks as quads in clip space, one over another.
std::vector<DrawVertex> SequenceClipQuads()
{
    std::vector<DrawVertex> vertices;
    vertices.reserve(size_t(kDrawElements) * kDrawTracks * 6);
    for (int32_t i = 0; i < kDrawElements; ++i) {
        const auto [x, y] = DrawnElementAt(i);
        const float x0 = float(x) * 2.0f / kDrawWidth - 1.0f, x1 = float(x + kDrawSide) * 2.0f / kDrawWidth - 1.0f;
        const float y0 = 1.0f - float(y) * 2.0f / kDrawHeight, y1 = 1.0f - float(y + kDrawSide) * 2.0f / kDrawHeight;
        const DrawVertex tl{0, 0, 0xFFFFFFFFu, x0, y0, 0}, tr{1, 0, 0xFFFFFFFFu, x1, y0, 0};
        const DrawVertex br{1, 1, 0xFFFFFFFFu, x1, y1, 0}, bl{0, 1, 0xFFFFFFFFu, x0, y1, 0};
        for (int32_t t = 0; t < kDrawTracks; ++t)
            vertices.insert(vertices.end(), {tl, tr, br, br, bl, tl});
    }
    return vertices;
}

void BM_RawGLSequenceQuads(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kDrawWidth, kDrawHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(DrawVertex));
    if (!scene)
        return;
    const std::vector<DrawVertex> vertices = SequenceClipQuads();
    const std::vector<uint32_t> texels(size_t(kDrawSide) * kDrawSide, kDrawTexel);
    scene->SetTexture(kDrawSide, kDrawSide, texels.data());
    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(DrawVertex));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_rawDraw.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetDrawCounters(state);
}

// Last: the drawing game replaces whatever game the benchmarks above loaded.
BENCHMARK(BM_DrawSequenceElements)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLSequenceQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_messagePass[0].frames && g_messagePass[1].frames)
        printf("message pass of 1,000 elements %.3f ms, of 4,000 %.3f ms: ratio %.2f, fastest runs ratio %.2f "
               "(goal <= 5)\n",
               g_messagePass[0].PerFrame() * 1000, g_messagePass[1].PerFrame() * 1000,
               g_messagePass[1].PerFrame() / g_messagePass[0].PerFrame(),
               g_messagePass[1].best / g_messagePass[0].best);
    if (g_listeningPass[0].frames && g_listeningPass[1].frames)
        printf("message pass with one sequence listening, of 1,000 elements %.3f ms, of 4,000 %.3f ms: ratio %.2f, "
               "fastest runs ratio %.2f (goal <= 5)\n",
               g_listeningPass[0].PerFrame() * 1000, g_listeningPass[1].PerFrame() * 1000,
               g_listeningPass[1].PerFrame() / g_listeningPass[0].PerFrame(),
               g_listeningPass[1].best / g_listeningPass[0].best);
    if (g_switchingPass[0].frames && g_switchingPass[1].frames)
        printf("message pass with a switching method, of 1,000 elements %.3f ms, of 8,000 %.3f ms: ratio %.2f, "
               "fastest runs ratio %.2f (goal <= 16)\n",
               g_switchingPass[0].PerFrame() * 1000, g_switchingPass[1].PerFrame() * 1000,
               g_switchingPass[1].PerFrame() / g_switchingPass[0].PerFrame(),
               g_switchingPass[1].best / g_switchingPass[0].best);
    const char* removals[] = {"by their own methods", "by the first element's method", "half by plain code",
                              "from first uses"};
    for (int way = 0; way < 4; ++way) {
        const FrameTimes* times = g_removals[way];
        if (times[0].frames && times[1].frames)
            printf("removing elements %s, 2,000 %.3f ms, 20,000 %.3f ms: ratio %.2f, fastest runs ratio %.2f "
                   "(goal <= 14)\n",
                   removals[way], times[0].PerFrame() * 1000, times[1].PerFrame() * 1000,
                   times[1].PerFrame() / times[0].PerFrame(), times[1].best / times[0].best);
    }
    if (g_endings[0].frames && g_endings[1].frames)
        printf("ending a room of elements leaving follow-ups, 2,000 %.3f ms, 20,000 %.3f ms: ratio %.2f, fastest "
               "runs ratio %.2f (goal <= 15)\n",
               g_endings[0].PerFrame() * 1000, g_endings[1].PerFrame() * 1000,
               g_endings[1].PerFrame() / g_endings[0].PerFrame(), g_endings[1].best / g_endings[0].best);
    if (g_sequenceDraw.frames && g_rawDraw.frames)
        printf("sequence elements %.2f ms/frame, hand-written GL %.2f ms/frame: ratio %.3f, fastest runs %.2f and "
               "%.2f ms/frame: ratio %.3f (goal <= 2)\n",
               g_sequenceDraw.PerFrame() * 1000, g_rawDraw.PerFrame() * 1000,
               g_sequenceDraw.PerFrame() / g_rawDraw.PerFrame(), g_sequenceDraw.best * 1000, g_rawDraw.best * 1000,
               g_sequenceDraw.best / g_rawDraw.best);
    return 0;
}
