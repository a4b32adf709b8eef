// Sprites that carry a sequence of their own: the speed builtins keep it,
// sprite_get_info describes its messages and frames, sprite elements place
// their image by its frames track, and sprite_delete lets it go once.
#include "Files/Sequence/Sequence.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_FramesTrack.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/sequence/SequenceTestData.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;

// Loads a small written game holding two sprites, one with a sequence and one without, and
// compares what the script builtins and the sprite table report for each. Each test starts with
// LoadSprites, given FramesSequence or that sequence with its tracks swapped, and then calls
// builtins by name or reads the loaded sprite directly. The sprite table outlives a single test,
// so it is emptied before every load and again in teardown.
class SpriteSequence : public SequenceTest {
protected:
    void TearDown() override
    {
        // Sprites go first: a sprite's sequence is a root for the collector, and the base teardown
        // collects and then drops the loaded image.
        Sprite_FreeAll();
        SequenceTest::TearDown();
    }

    // Sprite 0 carries the sequence, sprite 1 none.
    void LoadSprites(const SequenceDesc& sequence)
    {
        SpriteDesc own;
        own.name = "spr_own";
        own.recordVersion = 2;
        // Differs from the 15 in FramesSequence, so a returned speed tells which of the two was
        // read.
        own.speed = 5.0f;
        // Four frames, so the image numbers 0 to 3 in the frames track are all in range.
        own.frames = {"", "", "", ""};
        own.sequence = sequence;
        // A copy that differs only in name and sequence, so differing results come from the
        // sequence.
        SpriteDesc plain = own;
        plain.name = "spr_plain";
        plain.sequence.reset();
        // Load empties the sequence tables but not the sprite table.
        Sprite_FreeAll();
        GameDataFile file = GameWith();
        file.Add("SPRT", BuildSprites({own, plain}));
        file.AddStringTable();
        Load(file.Build());
    }
};

SequenceDesc FramesSequence()
{
    SequenceDesc sequence;
    sequence.playbackSpeed = 15.0f;
    sequence.playbackSpeedType = 1;
    // The frames track is described last but leads once loaded; swapping the two makes
    // Sprite_OwnFramesTrack come back empty.
    sequence.tracks = {TrackOf("GraphicTrack", "after"),
                       TrackOf("SpriteFramesTrack", "frames",
                               {KeyAt(0, {{2}}, 2), KeyAt(2, {{0}}, 4), KeyAt(6, {{3}}, 1), KeyAt(7, {{1}}, 3)})};
    // Each record gives its count first and then that many texts: two messages at frame 4, one at
    // frame 8.
    sequence.messages = {KeyAt(4, {{2, SequenceWord::Text("step"), SequenceWord::Text("land")}}),
                         KeyAt(8, {{1, SequenceWord::Text("done")}})};
    return sequence;
}

TEST_F(SpriteSequence, TheSpeedBuiltinsGoThroughTheOwnSequence)
{
    LoadSprites(FramesSequence());
    EXPECT_EQ(Number(Call("sprite_get_speed", {Real(0)})), 15);
    EXPECT_EQ(Number(Call("sprite_get_speed_type", {Real(0)})), 1);
    EXPECT_EQ(Number(Call("sprite_get_speed", {Real(1)})), 5);
    Call("sprite_set_speed", {Real(0), Real(24), Real(0)});
    // The setter writes the sequence and the sprite's own speed field alike.
    EXPECT_EQ(Sprite_Get(0)->sequence->playbackSpeed, 24.0f);
    EXPECT_EQ(Sprite_Get(0)->sequence->playbackSpeedType, 0);
    EXPECT_EQ(Sprite_Get(0)->speed, 24.0f);
    EXPECT_EQ(Number(Call("sprite_get_speed_type", {Real(0)})), 0);
}

TEST_F(SpriteSequence, InfoListsTheMessagesAndTheFramesTrack)
{
    LoadSprites(FramesSequence());
    const Val info = Call("sprite_get_info", {Real(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(ReadMember(info.v.obj, "frame_speed")), 15);
    EXPECT_EQ(Number(ReadMember(info.v.obj, "frame_type")), 1);
    const std::vector<VXObjectBase*> messages = ObjectsOf(ReadMember(info.v.obj, "messages"));
    // One entry per text rather than per keyframe: 2 + 1 = 3, so "step" and "land" both carry
    // frame 4.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(Number(ReadMember(messages[1], "frame")), 4);
    EXPECT_EQ(Text(ReadMember(messages[1], "message")), "land");
    EXPECT_EQ(Text(ReadMember(messages[2], "message")), "done");
    const std::vector<VXObjectBase*> frames = ObjectsOf(ReadMember(info.v.obj, "frame_info"));
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(Number(ReadMember(frames[1], "frame")), 2);
    EXPECT_EQ(Number(ReadMember(frames[1], "duration")), 4);
    EXPECT_EQ(Number(ReadMember(frames[2], "image_index")), 3);

    const Val plain = Call("sprite_get_info", {Real(1)});
    // Reports -1 although the sprite's own speed is 5, and leaves the lists out instead of giving
    // empty arrays.
    EXPECT_EQ(Number(ReadMember(plain.v.obj, "frame_speed")), -1);
    EXPECT_FALSE(plain.v.obj->HasMember("messages"));
    EXPECT_FALSE(plain.v.obj->HasMember("frame_info"));
}

TEST_F(SpriteSequence, OnlyALeadingFramesTrackPlacesTheImage)
{
    LoadSprites(FramesSequence());
    // The span owns nothing, so it is read before the next LoadSprites frees the sprites.
    const std::span<const SpriteFrameKey> keys = Sprite_OwnFramesTrack(*Sprite_Get(0));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3].frame, 7.0f);
    EXPECT_EQ(keys[3].length, 3.0f);
    EXPECT_TRUE(Sprite_OwnFramesTrack(*Sprite_Get(1)).empty());

    SequenceDesc trailing = FramesSequence();
    std::swap(trailing.tracks[0], trailing.tracks[1]);
    LoadSprites(trailing);
    EXPECT_TRUE(Sprite_OwnFramesTrack(*Sprite_Get(0)).empty());
    const Val info = Call("sprite_get_info", {Real(0)});
    EXPECT_FALSE(info.v.obj->HasMember("frame_info"));
}

TEST_F(SpriteSequence, DeletingTheSpriteLetsItsSequenceGo)
{
    LoadSprites(FramesSequence());
    // Watched holds the sequence only weakly, so it does not keep it alive itself.
    const Watched sequence(Sprite_Get(0)->sequence);
    CollectAll();
    EXPECT_FALSE(sequence.Freed()) << "the sprite's sequence is a root";
    EXPECT_EQ(Number(Call("sprite_delete", {Real(0)})), 1);
    CollectAll();
    EXPECT_TRUE(sequence.Freed());
    // Deleting an index that is already gone gives -1 instead of 1.
    EXPECT_EQ(Number(Call("sprite_delete", {Real(0)})), -1);
}

}  // namespace
