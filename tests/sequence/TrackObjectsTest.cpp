// The instances and emitters a sequence instance's instance and audio
// tracks own: made on first use per key and nesting path, rewritten by
// object overrides, let go of when control ends, freed with the instance.
#include <cstdlib>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Run/Game_Save.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Sound_Load.h"
#include "Lumbrix/CommandLine.h"
#include "tests/sequence/SequenceRoomSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;

// Tests compare the masked flags with the whole constant to require both bits, and with 0 to
// require that both are gone.
constexpr uint32_t kControlled = INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED;

// These addresses stand for no real objects. The hash and the comparison work on the pointer
// values alone, so nothing may read through them.
VXObjectBase* At(uintptr_t address)
{
    return reinterpret_cast<VXObjectBase*>(address);
}

// The expected values follow from shifts that depend on the item's place: item 0 is taken left by
// 24 and right by 7, item 1 left by 23 and right by 8, and the results are XORed. So 0x40 twice
// gives 0x40000000 ^ 0x20000000 = 0x60000000, and 0x80 followed by 0x100 cancels to 0.
TEST(TrackPathKeys, HashRotatesEachAddressByItsPlaceAndEqualityComparesWholePaths)
{
    struct Case {
        std::vector<uintptr_t> items;
        uint32_t hash;
    };
    const Case cases[] = {
        {{}, 0},
        {{0x1}, 0x01000000u},
        {{0x80}, 0x80000001u},  // both halves keep bit 7
        {{0x80, 0x100}, 0},  // the second item rotates one place further
        {{0x1'0000'0040}, 0x40000000u},  // only the low 32 bits count
        {{0x40, 0x40}, 0x60000000u},
    };
    for (const Case& c : cases) {
        std::vector<VXObjectBase*> items;
        for (uintptr_t item : c.items)
            items.push_back(At(item));
        EXPECT_EQ(TrackPath_Hash(TrackPath{int32_t(items.size()), items.data()}), c.hash) << c.items.size();
    }
    // ab and ab2 are separate arrays with the same items, so equality cannot pass by comparing the
    // array addresses. The last check shows that a path differs from its own first part.
    VXObjectBase* ab[] = {At(0x10), At(0x20)};
    VXObjectBase* ab2[] = {At(0x10), At(0x20)};
    VXObjectBase* ba[] = {At(0x20), At(0x10)};
    EXPECT_TRUE(TrackPathKey::Equal(TrackPath{2, ab}, TrackPath{2, ab2}));
    EXPECT_FALSE(TrackPathKey::Equal(TrackPath{2, ab}, TrackPath{2, ba}));
    EXPECT_FALSE(TrackPathKey::Equal(TrackPath{2, ab}, TrackPath{1, ab}));
}

// Two sequences (the second to nest) and one element playing the first;
// object 0 is the one the tracks drive, with a placed instance 100001.
class TrackObjects : public SequenceRoomTest {
protected:
    // Tests call this before anything else, because instance stays null until the room has started
    // and the element is playing. The object's draw event logs the id of the instance drawn, which
    // lets a test tell the instances apart.
    void StartDriving()
    {
        auto draw = [](CInstance* self, VXObjectBase*) {
            g_TestEvents.log.push_back("draw " + std::to_string(self->id));
        };
        startSequences = {SequenceOf(SEQUENCE_LOOP, 60), SequenceOf(SEQUENCE_LOOP, 60)};
        RoomDesc room = RoomPlaying({ElementOf(0)});
        room.instances = {Placed(0, 100001)};
        Start({ObjectNamed("driven", {On(EVENT_DRAW, 0, draw)})}, {room});
        instance = Playing(0);
    }

    static CSequence* Sequence(int32_t index) { return SequenceManager_GetSequence(index); }

    // This goes through the script function, as a game would. The tests pass an object index or -3
    // as the filter, and either an object index or the id of a live instance as the replacement.
    void Override(int32_t objectFilter, int32_t replacement)
    {
        Call("sequence_instance_override_object", {Object(instance), Real(objectFilter), Real(replacement)});
    }

    // The entries are copies without their paths, in whatever order the map yields them. Tests
    // with several entries therefore must not tie an entry to a certain key.
    std::vector<SequenceInstanceEntry> Entries() const
    {
        std::vector<SequenceInstanceEntry> entries;
        for (const auto& entry : instance->instanceTracks)
            entries.push_back(entry.value);
        return entries;
    }

    // Live instances of object 0 apart from the placed one.
    static std::vector<CInstance*> Made()
    {
        std::vector<CInstance*> made;
        for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance) {
            // An instance that is no longer live is left out even if it is still linked into the
            // room's list.
            if (i->id != 100001 && i->IsLive())
                made.push_back(i);
        }
        return made;
    }

    CSequenceInstance* instance = nullptr;
};

// Three keys make only two instances: the key with -1 names no object and gets neither an instance
// nor an entry. The two keys for object 0 do not share one, since each key has a path of its own.
TEST_F(TrackObjects, EachKeyGetsAnInstanceUnderControlOnTheElementsLayerOnce)
{
    StartDriving();
    Sequence(0)->AddTrackAtFront(InstanceTrack({0, 0, -1}));
    Update();
    const std::vector<CInstance*> made = Made();
    ASSERT_EQ(made.size(), 2u);
    for (CInstance* driven : made) {
        EXPECT_EQ(driven->instanceFlags & kControlled, kControlled);
        EXPECT_EQ(driven->sequenceInstance, instance);
        EXPECT_EQ(driven->layerId, kElementLayer);
        EXPECT_EQ(driven->x, 0.0f);
    }
    ASSERT_EQ(Entries().size(), 2u);
    for (const SequenceInstanceEntry& entry : Entries()) {
        EXPECT_TRUE(entry.owned);
        EXPECT_EQ(entry.objectOverride, -1);
        // Either id is accepted, as the map's order need not match the order of the room's list.
        EXPECT_TRUE(entry.instanceId == made[0]->id || entry.instanceId == made[1]->id);
    }
    Update();
    EXPECT_EQ(Made().size(), 2u) << "set up on first use only";
    EXPECT_EQ(g_SequenceStack.count, 0);
}

// Sequence 0 nests sequence 1 with two keys, so the single instance key in sequence 1 is reached
// by two paths and gets two instances. Sequence 1 also nests itself and sequence 0; both are
// already on the stack by then, so neither adds a path.
TEST_F(TrackObjects, ASequenceNestedTwiceDrivesAnInstancePerPathAndOneNestingItselfIsNotEntered)
{
    StartDriving();
    Sequence(1)->AddTrackAtFront(InstanceTrack({0}));
    Sequence(1)->AddTrackAtFront(NestingTrack({1, 0}));
    Sequence(0)->AddTrackAtFront(NestingTrack({1, 1}));
    Update();
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Made().size(), 2u);
    EXPECT_EQ(g_SequenceStack.count, 0);
}

TEST_F(TrackObjects, AnInstanceGivenBeforeTheFirstUpdateIsAdoptedAndNeverDestroyed)
{
    StartDriving();
    Sequence(0)->AddTrackAtFront(InstanceTrack({0}));
    Override(0, 100001);
    Update();
    EXPECT_TRUE(Made().empty());
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].instanceId, 100001);
    EXPECT_FALSE(Entries()[0].owned);

    // Replacing the adopted instance by an object drops it from the entry, which then holds
    // instance id -1 and override 0. The instance itself lives on, because the entry never owned
    // it.
    Override(-3, 0);
    EXPECT_TRUE(Instance_FindById(100001)->IsLive()) << "not owned";
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].objectOverride, 0);
    EXPECT_EQ(Entries()[0].instanceId, -1);

    // The instance is given again so that the entry holds it when the element is deleted;
    // otherwise its survival would show nothing.
    Override(-3, 100001);
    Layer_DeleteElement(Room_Current, Element(0)->id, false, false);
    EXPECT_TRUE(Instance_FindById(100001)->IsLive()) << "nor when its sequence instance goes";
}

// Overriding with an object, not an instance, leaves the entries in place with id -1. The update
// that follows must respect that and not fill them again.
TEST_F(TrackObjects, AnObjectGivenAfterTheFirstUpdateDestroysTheMadeInstancesAndMakesNone)
{
    StartDriving();
    Sequence(0)->AddTrackAtFront(InstanceTrack({0, 0}));
    Update();
    Override(7, 0);
    EXPECT_EQ(Made().size(), 2u) << "a filter of another object matches no key";
    Override(0, 0);
    EXPECT_TRUE(Made().empty());
    for (const SequenceInstanceEntry& entry : Entries()) {
        EXPECT_EQ(entry.objectOverride, 0);
        EXPECT_EQ(entry.instanceId, -1);
    }
    Update();
    EXPECT_TRUE(Made().empty());
}

// Ending control is not the same as freeing: the driven instance stays live and its entry still
// names it, but both flags and the pointer back to the sequence instance are cleared.
TEST_F(TrackObjects, ReleasingControlClearsTheFlagsAndOwnerButKeepsTheEntries)
{
    StartDriving();
    Sequence(0)->AddTrackAtFront(InstanceTrack({0}));
    Update();
    SequenceInstance_SetInstancesControlled(instance, false);
    CInstance* driven = Made().at(0);
    EXPECT_EQ(driven->instanceFlags & kControlled, 0u);
    EXPECT_EQ(driven->sequenceInstance, nullptr);
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].instanceId, driven->id);
}

TEST_F(TrackObjects, AnInstanceASequenceDroveIsDrawnByItsLayerAfterALoad)
{
    StartDriving();
    IO_VirtualKeyCreateSlots();
    Sequence(0)->AddTrackAtFront(InstanceTrack({0}));
    Update();
    // The id is kept and not the pointer, because the instance is looked up afresh once the load
    // has run.
    const int32_t driven = Made().at(0)->id;
    const std::string drawn = "draw " + std::to_string(driven);
    // The log is emptied first, so the count covers this one pass over the layers. Exactly one
    // draw is asked for, so an instance drawn twice would fail too.
    auto drawsDriven = [&] {
        g_TestEvents.log.clear();
        DrawLayers(GR_Area{0, 0, 64, 64});
        return std::count(g_TestEvents.log.begin(), g_TestEvents.log.end(), drawn) == 1;
    };
    EXPECT_FALSE(drawsDriven()) << "its sequence draws it";
    const int32_t buffer = Buffer_Create(256, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveBuffer(buffer));
    ASSERT_TRUE(Game_LoadBuffer(buffer));
    // Game_LoadBuffer only queues the load; the state changes when the queue is processed here, so
    // the checks must come after it.
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(Instance_FindById(driven)->instanceFlags & kControlled, 0u);
    EXPECT_TRUE(drawsDriven());
    Buffer_Free(buffer);
    IO_VirtualKeyFreeSlots();
}

// The same room with audio on the silent device, or off.
class AudioTracks : public TrackObjects {
protected:
    void SetUp() override
    {
        TrackObjects::SetUp();
        // SDL reads this variable when its audio starts, so it has to be set before StartSounding
        // calls Audio_Init. The last argument replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
    }

    void TearDown() override
    {
        // The mixer reads the sounds from the loaded game: it stops first.
        Audio_Shutdown();
        TrackObjects::TearDown();
        // The option and the environment variable belong to the whole process, so they are cleared
        // here to keep them from reaching later tests.
        g_CommandLine.noAudio = false;
        unsetenv("SDL_AUDIODRIVER");
    }

    void StartSounding(bool audioOff)
    {
        // Set before the room and the audio start, so both run under the chosen setting from the
        // beginning.
        g_CommandLine.noAudio = audioOff;
        StartDriving();
        Audio_Init();
        Audio_Prepare();
    }

    // The ids are copied out, so a test can still ask after the emitters once the map is empty or
    // the sequence instance is gone.
    std::vector<int32_t> Emitters() const
    {
        std::vector<int32_t> emitters;
        for (const auto& entry : instance->audio)
            emitters.push_back(entry.value.emitterId);
        return emitters;
    }
};

// The key with -1 gets no entry, while the two keys with 3 get an emitter each, since entries go
// by path and not by value.
TEST_F(AudioTracks, EachKeyGetsAnEmitterAndFreeingReleasesThem)
{
    StartSounding(false);
    Sequence(0)->AddTrackAtFront(AudioTrack({3, -1, 3}));
    Update();
    const std::vector<int32_t> emitters = Emitters();
    ASSERT_EQ(emitters.size(), 2u);
    for (const auto& entry : instance->audio) {
        EXPECT_EQ(entry.value.soundId, -1);
        EXPECT_EQ(entry.value.direction, 1);
        EXPECT_TRUE(Audio_EmitterExists(entry.value.emitterId));
    }
    SequenceInstance_ReleaseAudio(instance);
    EXPECT_EQ(instance->audio.count, 0);
    for (int32_t emitter : emitters)
        EXPECT_FALSE(Audio_EmitterExists(emitter));
}

TEST_F(AudioTracks, AudioOffMakesNoEntries)
{
    StartSounding(true);
    Sequence(0)->AddTrackAtFront(AudioTrack({3}));
    Update();
    EXPECT_EQ(instance->audio.count, 0);
}

TEST_F(AudioTracks, PathsOfEqualHashKeepEntriesOfTheirOwn)
{
    StartSounding(false);
    Sequence(0)->AddTrackAtFront(AudioTrack({3}));
    CSequenceBaseTrack* track = Sequence(0)->firstTrack;
    auto* store = static_cast<CKeyFrameStore<CAudioTrackKey>*>(track->GetKeyframeStore());
    Keyframe<CAudioTrackKey>* keyframe = store->keyframes[0];
    // Bit 19 of the keyframe's address and bit 20 of the key's land on the
    // same bit of the hash: a path with both flipped hashes alike.
    VXObjectBase* key = keyframe->GetFirstKeyData();
    auto flipped = [](VXObjectBase* item, uintptr_t bit) {
        return reinterpret_cast<VXObjectBase*>(reinterpret_cast<uintptr_t>(item) ^ bit);
    };
    // The items stand in the order in which evaluation stacks them: sequence, track, keyframe,
    // key. In any other order the update would not find this path in the map.
    VXObjectBase* real[] = {Sequence(0), track, keyframe, key};
    VXObjectBase* fake[] = {Sequence(0), track, flipped(keyframe, 1u << 19), flipped(key, 1u << 20)};
    // Checked first, since the test proves nothing unless the hashes collide. By the shifts in the
    // hash table test, item 2 goes right by 9 and item 3 by 10, so bits 19 and 20 both land on bit
    // 10 and cancel.
    ASSERT_EQ(SequenceAudioMap::HashOf(TrackPath{4, real}), SequenceAudioMap::HashOf(TrackPath{4, fake}));
    // The false path is put in before the update. A lookup that went by hash alone would take this
    // entry for the real key's, and the count would stay at 1.
    TrackPathMap_Put(instance->audio, TrackPath{4, fake}, SequenceAudioEntry{-1, 1, -1});
    Update();
    ASSERT_EQ(instance->audio.count, 2);
    EXPECT_EQ(instance->audio.Find(TrackPath{4, fake})->value.emitterId, -1);
    EXPECT_TRUE(Audio_EmitterExists(instance->audio.Find(TrackPath{4, real})->value.emitterId));
}

TEST_F(AudioTracks, DestroyingTheInstanceFreesTheEmittersAndTheMadeInstancesOnce)
{
    StartSounding(false);
    Sequence(0)->AddTrackAtFront(AudioTrack({3}));
    Sequence(0)->AddTrackAtFront(InstanceTrack({0}));
    Update();
    const std::vector<int32_t> emitters = Emitters();
    ASSERT_EQ(emitters.size(), 1u);
    // The watch is set up while the instance is still alive. Its release is checked only after the
    // collection, whereas the emitter and the made instance must be gone as soon as the element is
    // deleted.
    Watched watched(instance);
    Layer_DeleteElement(Room_Current, Element(0)->id, false, false);
    EXPECT_FALSE(Audio_EmitterExists(emitters[0]));
    EXPECT_TRUE(Made().empty());
    CollectAll();
    EXPECT_TRUE(watched.Freed());
}

}  // namespace
