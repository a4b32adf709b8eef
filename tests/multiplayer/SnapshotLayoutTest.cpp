// The byte layout of a game-state snapshot: its four parts, the instance
// record field by field, variable sections that depend only on the
// variables, not on how their maps were filled, and the listener's saves,
// which write the same bytes into a block sized by the state before.
#include <algorithm>

#include "multiplayer/Rollback_State.h"
#include "multiplayer/lib/SessionListener.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

// Pins down the bytes of a saved game state, so that equal states can be compared byte for byte.
// The tests build a small room, set values that are easy to tell apart, save, and compare with a
// byte string put together by hand in the expected order. A snapshot has two outputs: the state
// bytes, and a separate list with the ids of the saved instances. The last test compares the
// listener's own save with the same snapshot, taken with nothing changed in between.
class SnapshotLayoutTest : public RollbackStateTest { };

TEST_F(SnapshotLayoutTest, ARoomWithoutManagedInstancesHoldsTheFrameACountTheInputsAndTheRandomState)
{
    StartWith({Placed(kPlain, 100001)});
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(2);
    Run_SetFrameNumber(42);
    // The size of the inputs depends on the definitions and the player count, so it is read here
    // and not written as a number.
    const uint32_t inputBytes = Rollback_GetPreviousSyncedInputs().Size();
    ASSERT_GT(inputBytes, 0u);

    const Snapshot snapshot = Save();
    // 8 bytes of frame number, 4 of instance count, the inputs, then 72 of random state.
    ASSERT_EQ(snapshot.bytes.size(), 8 + 4 + inputBytes + 72);
    // The random bytes are copied from the snapshot itself, so this fixes their place and length
    // but not their content.
    EXPECT_EQ(snapshot.bytes,
              Bytes()
                  .Put<uint64_t>(42)
                  .Put<int32_t>(0)
                  .Raw(Rollback_GetPreviousSyncedInputs().Data(), inputBytes)
                  .Raw(snapshot.bytes.data() + 12 + inputBytes, 72)
                  .data);
    // The plain instance is left out of the list, which is just a count of 0.
    EXPECT_EQ(snapshot.ids, Bytes().Put<int32_t>(0).data);
    EXPECT_TRUE(Load(snapshot));
    // Loading a state that does not mention the instance must not remove it, because it is not
    // managed.
    EXPECT_NE(Find(100001), nullptr);
}

TEST_F(SnapshotLayoutTest, AnInstanceRecordWithAPathBlockIsWrittenFieldByField)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    ASSERT_TRUE(i->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    // The values from here on mostly differ from their neighbours, so two fields written in the
    // wrong order would show up in the comparison.
    i->sequencePosition = 1.5f;
    i->sequenceHeadSpeed = 2.5f;
    i->sequenceHeadDirection = -1.0f;
    i->imageIndex = 3.0f;
    i->imageSpeed = 0.5f;
    i->imageXScale = 2.0f;
    i->imageYScale = 3.0f;
    i->imageAngle = 45.0f;
    i->imageAlpha = 0.25f;
    i->imageBlend = 0x123456;
    i->depth = 7.0f;
    i->sortedDepth = 6.0f;
    const float motion[13] = {10.5f, 20.25f, 1, 2, 3, 4, 90, 4, 0.5f, 270, 0.125f, 0, -4};
    for (int32_t f = 0; f < 13; ++f)
        *Instance_MotionField(i, f) = motion[f];
    i->bboxLeft = 1.0f;
    i->bboxTop = 2.0f;
    i->bboxRight = 3.0f;
    i->bboxBottom = 4.0f;
    // With the dirty flag set, the box could be worked out again from the sprite and position, and
    // the four values above would be lost.
    i->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    // Gives -1, 9, 19 and so on, a different value for every alarm.
    for (int32_t a = 0; a < INSTANCE_ALARMS; ++a)
        i->alarm[a] = a * 10 - 1;
    *i->PathState() = InstancePathState{3, 0.25f, 0.125f, 2.0f, 1.5f, 30.0f, 1, 5.0f, 6.0f, 2, 7.0f, 8.0f, 1.0f};
    i->mouseOver = 5;
    i->lastFrameCount = 4.0f;
    SetVariable(i, "hp", Real(12.5));
    // Read after the assignments, because setting fields can change the flags too.
    const uint32_t flags = i->instanceFlags;

    Bytes expected;
    // These two describe where the instance is held at run time, so they are masked out of the
    // saved flags. The layer is written separately, as an id near the end of the record.
    const uint32_t unsaved = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE;
    expected.Put<int32_t>(1).Put<uint32_t>(flags & ~unsaved).Put<int32_t>(kManaged);
    expected.Put<int32_t>(-1).Put(1.5f).Put(2.5f).Put(-1.0f);
    expected.Put(3.0f).Put(0.5f).Put(2.0f).Put(3.0f).Put(45.0f).Put(0.25f);
    expected.Put<uint32_t>(0x123456).Put<int32_t>(-1).Put(7.0f).Put(6.0f);
    for (float value : motion)
        expected.Put(value);
    // The box is saved as left, right, top, bottom, not in the order the fields were set above: 1,
    // 3, 2, 4.
    expected.Put(1.0f).Put(3.0f).Put(2.0f).Put(4.0f).Put<int32_t>(0);
    for (int32_t a = 0; a < INSTANCE_ALARMS; ++a)
        expected.Put<int32_t>(a * 10 - 1);
    // The leading 1 says that a path block follows; its thirteen values come to 52 bytes.
    expected.Put<int32_t>(1).Put<int32_t>(3).Put(0.25f).Put(0.125f).Put(2.0f).Put(1.5f).Put(30.0f).Put<int32_t>(1);
    expected.Put(5.0f).Put(6.0f).Put<int32_t>(2).Put(7.0f).Put(8.0f).Put(1.0f);
    expected.Put<int32_t>(kFrontLayer).Put<int16_t>(5).Put(4.0f);
    // The variable section is a count and then, for each variable, its slot, its kind and its
    // value, so one real takes 4 + 4 + 8 = 16 bytes.
    expected.Put<int32_t>(1).Put<int32_t>(Slot("hp")).Put<uint32_t>(VALUE_REAL).Put(12.5);
    // Guards the hand-built bytes first: 4 for the count, 188 of fixed fields, 52 of path, 10 for
    // layer, mouse state and frame count, then 4 and 16 for the variables.
    ASSERT_EQ(expected.data.size(), 4 + 188 + 52 + 10 + 4 + 16u);

    const Snapshot snapshot = Save();
    // Skips the 8 bytes of frame number, so the comparison starts at the instance count.
    const std::vector<uint8_t> section(snapshot.bytes.begin() + 8,
                                       snapshot.bytes.begin() + 8 + std::ptrdiff_t(expected.data.size()));
    EXPECT_EQ(section, expected.data);
    EXPECT_EQ(snapshot.ids, Bytes().Put<int32_t>(1).Put<int32_t>(100001).data);
}

// The keys of a map in the order its slots hold them.
std::vector<int32_t> KeysInSlotOrder(const MemberMap* map)
{
    std::vector<int32_t> keys;
    for (const auto& entry : *map)
        keys.push_back(entry.key);
    return keys;
}

TEST_F(SnapshotLayoutTest, EqualVariablesGiveEqualBytesWhateverOrderTheyWereMadeIn)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    CInstance* forward = Find(100001);
    CInstance* backward = Find(100002);
    // Two names whose ids want the same slot of a small map: which one gets
    // it depends on which came first.
    std::vector<std::string> names;
    // With 64 names and 8 possible slots, some two names must share one, so the search below
    // always finds a pair.
    for (int32_t v = 0; v < 64; ++v)
        names.push_back("v" + std::to_string(v));
    std::string first;
    std::string second;
    for (size_t a = 0; a < names.size() && second.empty(); ++a) {
        for (size_t b = a + 1; b < names.size() && second.empty(); ++b) {
            // Keeping the low three bits of the hash gives the preferred slot in a map of eight.
            if ((MemberMap::HashOf(Slot(names[a].c_str())) & 7) == (MemberMap::HashOf(Slot(names[b].c_str())) & 7)) {
                first = names[a];
                second = names[b];
            }
        }
    }
    ASSERT_FALSE(second.empty());
    SetVariable(forward, first.c_str(), Real(1));
    SetVariable(forward, second.c_str(), Str("two"));
    SetVariable(backward, second.c_str(), Str("two"));
    SetVariable(backward, first.c_str(), Real(1));
    // If both maps held their keys in the same order, equal bytes would prove nothing about
    // sorting.
    ASSERT_NE(KeysInSlotOrder(forward->members), KeysInSlotOrder(backward->members));

    const Snapshot snapshot = Save();
    const size_t sectionEnd = snapshot.bytes.size() - 72;
    // No inputs are set up here, so what lies between the 12 bytes of header and the 72 of random
    // state is the two records, of equal length.
    const size_t record = (sectionEnd - 12) / 2;
    const auto start = snapshot.bytes.begin() + 12;
    // Ids are kept in the separate list, so nothing in the records tells the two instances apart.
    EXPECT_EQ(std::vector<uint8_t>(start, start + std::ptrdiff_t(record)),
              std::vector<uint8_t>(start + std::ptrdiff_t(record), start + std::ptrdiff_t(2 * record)));
}

// Reals and bools among other kinds and an unset cell: the pairs go in slot
// order without the unset one, the same bytes whether the buffer has room
// for the section or grows at every write, and they read back as they were.
TEST_F(SnapshotLayoutTest, AVariableSectionOfMixedKindsIsTheSameIntoRoomOrAGrowingBuffer)
{
    const Val own = StructWith({{"a", Real(1.5)},
                                {"b", Bool(true)},
                                {"c", Str("mid")},
                                {"d", Real(-2)},
                                {"e", Real(9)},
                                {"f", Int32(4)},
                                {"g", Real(0.25)}});
    VXObjectBase* object = own.v.obj;
    // Leaves the cell in the struct but without a value, unlike a variable that was never made.
    RValue_SetUnset(Variable(object, "e"));
    std::vector<std::pair<int32_t, const char*>> written;
    for (const char* name : {"a", "b", "c", "d", "f", "g"})
        written.emplace_back(Slot(name), name);
    // Slots need not follow the alphabet, so the expected order is found by sorting on the slot.
    std::sort(written.begin(), written.end());
    Bytes expected;
    // The count at the end of this header is 6, since the unset "e" is not written.
    expected.Put<uint32_t>(own.v.kind).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_STRUCT);
    expected.Put<uint8_t>(ROLLBACK_REF_NEW).Put<int32_t>(0).Put<int32_t>(int32_t(written.size()));
    for (const auto& [slot, name] : written) {
        const RValue* cell = Variable(object, name);
        // The branches below depend on the kind: text for a string, 4 bytes for the integer, 8 for
        // the rest. The bool also goes through the last branch and is written as 1.0.
        expected.Put<int32_t>(slot).Put<uint32_t>(cell->kind);
        if (RValue_Kind(cell) == VALUE_STRING)
            expected.Text("mid");
        else if (RValue_Kind(cell) == VALUE_INT32)
            expected.Put<int32_t>(4);
        else
            expected.Put(cell->real);
    }

    EXPECT_EQ(WriteValue(own.v), expected.data) << "a buffer with no room grows at every write";
    // 4096 bytes are more than the section needs, so this run never has to grow the buffer.
    Buffer_Standard roomy(4096, BUFFER_GROW, 1);
    RollbackSerialiser s;
    RollbackSerialiser_Init(&s, {});
    RollbackSerialiser_WriteValue(&s, &roomy, nullptr, &own.v);
    RollbackSerialiser_Destroy(&s);
    EXPECT_EQ(Used(roomy), expected.data);

    Val back;
    ASSERT_TRUE(ReadValue(expected.data, &back));
    for (const auto& [slot, name] : written) {
        const RValue* cell = Variable(back.v.obj, name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(cell->kind, Variable(object, name)->kind) << name;
    }
    EXPECT_EQ(Variable(back.v.obj, "a")->real, 1.5);
    EXPECT_EQ(Variable(back.v.obj, "b")->real, 1.0);
    EXPECT_STREQ(RValue_Text(Variable(back.v.obj, "c")), "mid");
    EXPECT_EQ(Variable(back.v.obj, "d")->real, -2.0);
    EXPECT_EQ(Variable(back.v.obj, "f")->v32, 4);
    EXPECT_EQ(Variable(back.v.obj, "g")->real, 0.25);
    // The unset variable comes back as absent, not as an unset cell.
    EXPECT_EQ(Variable(back.v.obj, "e"), nullptr);
}

// A state far larger than the last one outgrows its block, and one far
// smaller leaves most of it unused: the bytes are the snapshot either way.
TEST_F(SnapshotLayoutTest, TheListenersSavesAreTheSnapshotWhicheverWayTheStateSizeChanges)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002), Placed(kPlain, 100003)});
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(2);
    Run_SetFrameNumber(7);
    // Both frame counters are set to 7, so the listener's save and the snapshot agree on the frame
    // they write.
    g_Rollback.currentFrame = 7;
    SessionListener* listener = Rollback_GetListener();
    // The first save sets a small size, the second needs over 600000 bytes for the two texts, and
    // the third shrinks back to a few.
    for (const size_t length : {size_t(1), size_t(300000), size_t(3)}) {
        for (int32_t id : {100001, 100002})
            SetVariable(Find(id), "text", Str(std::string(length, 'x').c_str()));
        uint8_t* state = nullptr;
        uint8_t* list = nullptr;
        int32_t size = 0;
        int32_t listSize = 0;
        ASSERT_TRUE(listener->SaveGameState(&state, &size, &list, &listSize));
        const Snapshot expected = Save();
        EXPECT_EQ(std::vector<uint8_t>(state, state + size), expected.bytes) << length;
        EXPECT_EQ(std::vector<uint8_t>(list, list + listSize), expected.ids) << length;
        listener->FreeBuffer(state);
        listener->FreeBuffer(list);
    }
    // The frame was set by hand without a session, so it is put back for whatever runs next.
    g_Rollback.currentFrame = 0;
}

}  // namespace
