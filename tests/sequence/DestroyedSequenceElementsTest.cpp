// Elements of a sequence made at run time that is destroyed while they play
// it: they read no sequence and stand still, also once a new sequence takes
// the destroyed one's index, which only its own elements play.
#include "Files/Run/Run_Frame.h"
#include "tests/sequence/SequenceRoomSupport.h"

namespace destroyedsequence {

using seqtest::kElementLayer;

constexpr int32_t kOldElements = 5;

class DestroyedSequenceElements : public seqtest::SequenceRoomTest {
protected:
    void SetUp() override
    {
        SequenceRoomTest::SetUp();
        StartPlaying({}, {});
        // A frame of the timeline each update.
        g_GameSpeed.fps.store(30.0);
    }

    static Val MadeSequence(double length)
    {
        Val sequence = Call("sequence_create");
        Call("sequence_length", {sequence, Real(length)});
        return sequence;
    }
    static double Element(const Val& sequence)
    {
        return Number(Call("layer_sequence_create", {Real(kElementLayer), Real(0), Real(0), sequence}));
    }
    static double Head(double element) { return Number(Call("layer_sequence_get_headpos", {Real(element)})); }
    static void Updates(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Update();
    }
};

TEST_F(DestroyedSequenceElements, NeverPlayTheSequenceMadeNextInTheirSequencesIndex)
{
    const Val old = MadeSequence(30);
    const int32_t index = static_cast<CSequence*>(old.v.obj)->index;
    std::vector<double> elements;
    for (int32_t i = 0; i < kOldElements; ++i)
        elements.push_back(Element(old));
    Updates(15);
    const double stoppedAt = Head(elements[0]);
    EXPECT_GT(stoppedAt, 0.0);

    Call("sequence_destroy", {old});
    CollectAll();
    Updates(15);
    const Val next = MadeSequence(5);
    ASSERT_EQ(static_cast<CSequence*>(next.v.obj)->index, index);
    EXPECT_EQ(Call("sequence_instance_exists", {next}).v.real, 0.0) << "the old elements place none";
    const double own = Element(next);
    EXPECT_EQ(Call("sequence_instance_exists", {next}).v.real, 1.0);
    Updates(7);

    for (const double element : elements) {
        EXPECT_EQ(Number(Call("layer_sequence_get_length", {Real(element)})), -1);
        EXPECT_EQ(Number(Call("layer_sequence_get_sequence", {Real(element)})), -1);
        EXPECT_EQ(Head(element), stoppedAt);
    }
    EXPECT_EQ(Number(Call("layer_sequence_get_length", {Real(own)})), 5);
    EXPECT_EQ(Call("layer_sequence_get_sequence", {Real(own)}).v.obj, next.v.obj);
    EXPECT_GT(Head(own), 0.0);

    // A head placed on an old element is held to no length of the new sequence.
    const Val oldInstance = Call("layer_sequence_get_instance", {Real(elements[0])});
    WriteMember(oldInstance.v.obj, "headPosition", Real(20));
    EXPECT_EQ(Head(elements[0]), 20);
    Call("layer_sequence_headpos", {Real(elements[1]), Real(20)});
    EXPECT_EQ(Head(elements[1]), 20);
}

// An element made in a room that is not running names the sequence until
// the room starts: it starts with none when its sequence was destroyed and
// another took the index meanwhile.
TEST_F(DestroyedSequenceElements, AnElementOfAStoredRoomStartsWithNoSequence)
{
    const Val old = MadeSequence(30);
    Call("layer_set_target_room", {Real(0)});
    const double stored = Element(old);
    Call("layer_reset_target_room");
    Call("sequence_destroy", {old});
    const Val next = MadeSequence(5);
    Call("room_restart");
    ASSERT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(Number(Call("layer_sequence_get_length", {Real(stored)})), -1);
    EXPECT_EQ(Number(Call("layer_sequence_get_sequence", {Real(stored)})), -1);
    EXPECT_EQ(Number(Call("sequence_exists", {next})), 1);
}

}  // namespace destroyedsequence
