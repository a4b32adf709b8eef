// Sprites that play a sequence of their own, on instances and on sprite
// elements: the head moves at the sequence's speed, the frames track gives
// the image, a script's image_index moves the head, a wrap runs Animation
// End, and the messages the head crosses go out as sprite events.
#include <limits>
#include <utility>

#include "Files/Code/GC/GC.h"
#include "Files/Room/Room_Scroll.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/sequence/SequenceRoomSupport.h"
#include "tests/sequence/SequenceTestData.h"

namespace {

using namespace lxdata;
using namespace seqtest;

// This id also reaches the log: the listeners write self's id, so entries such as "end:100001"
// name the instance that heard the event.
constexpr int32_t kPlaced = 100001;
constexpr int32_t kAnimationEnd = 7;

// Starts a room with one instance and one sprite element that both play sprite 0, so a test can
// step either one alone or both through Run_Step. CInstance_AnimateImage moves the instance's
// head, and Room_UpdateLayers moves the element's. Crossed message keys wait in
// g_SequenceSpriteQueue until a broadcast turns them into events, which the room's object logs in
// g_TestEvents.
class OwnSequenceAnimation : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // One frame of the own sequence a game frame: images 0, 1 and 2 from 0, 2
        // and 4, or from 6, 8 and 10; messages at 1.5 and 6.5.
        SpriteDesc frames = SpriteWithFrames("spr_frames", {0, 1, 2}, 1, SEQUENCE_SPEED_PER_FRAME);
        // The key at 1.5 holds two messages, so crossing it queues one record but sends two
        // events, "one" and then "two".
        frames.sequence->messages = {KeyAt(1.5f, {{2, SequenceWord::Text("one"), SequenceWord::Text("two")}}, 0.0f),
                                     KeyAt(6.5f, {{1, SequenceWord::Text("late")}}, 0.0f)};
        // List order gives the sprite indices the tests use: 0 is spr_frames and 1 is spr_late,
        // whose images have their keys at 6, 8 and 10.
        startSprites = {frames, SpriteWithFrames("spr_late", {0, 1, 2}, 1, SEQUENCE_SPEED_PER_FRAME, 6)};
        RoomDesc room = RoomWith({Placed(0, kPlaced)});
        LayerDesc instances;
        instances.name = "Instances";
        instances.id = 6;
        instances.instances = {kPlaced};
        LayerDesc assets;
        assets.name = "Assets";
        assets.id = 7;
        assets.type = 3;
        LayerSpriteDesc shown;
        shown.name = "shown";
        assets.sprites = {shown};
        room.layers = {instances, assets};
        // The flag is static and outlives a test object, so it is reset here in case an earlier
        // test left it set.
        s_deleteOnHearing = false;
        auto heard = [](CInstance* self, VXObjectBase*) {
            g_TestEvents.log.push_back(EventEntry("event_type") + ":" + EventEntry("element_id") + ":" +
                                       EventEntry("message") + ":" + std::to_string(self->id));
            // The exchange clears the flag before the deletion starts, so one armed flag deletes
            // the sprite once and later messages are just logged.
            if (!std::exchange(s_deleteOnHearing, false))
                return;
            ASSERT_TRUE(Sprite_Delete(0));
            GC_Collect(GC_LOAD_GENERATION);
            GC_WaitForThread();
        };
        Start({ObjectNamed("obj", {Log(EVENT_OTHER, kAnimationEnd, "end"), On(EVENT_OTHER, kBroadcast, heard)})},
              {room});
        // The instance comes into being with the room, so it can be looked up only after Start.
        placed = Instance_FindById(kPlaced);
        placed->SetSpriteIndex(0);
    }

    void TearDown() override
    {
        // The base fixture is torn down while the sprites still exist, and they are freed after
        // it.
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    // The room's sprite element.
    static CLayerSpriteElement* SpriteElement()
    {
        // Returns the first match in list order. The kind check is what makes the static_cast
        // valid, and a room without a sprite element gives null, which callers have to test.
        for (CLayer* layer = Room_Current->layerHead; layer; layer = layer->next) {
            for (CLayerElement* element = layer->elementHead; element; element = element->next) {
                if (element->kind == LAYER_ELEMENT_SPRITE)
                    return static_cast<CLayerSpriteElement*>(element);
            }
        }
        return nullptr;
    }

    CInstance* placed = nullptr;
    // The next sprite event's listener deletes the sprite and collects.
    static inline bool s_deleteOnHearing = false;
};

TEST_F(OwnSequenceAnimation, TheImageFollowsTheFramesTrackAtTheSequencesSpeed)
{
    // The fraction is how far the head is through the current key. The first two keys last 2
    // frames, so a step adds 0.5; the key at 4 lasts until the end at 8, so position 5 gives 2 +
    // 1/4.
    const float images[] = {0.5f, 1, 1.5f, 2, 2.25f};
    for (float expected : images) {
        CInstance_AnimateImage(placed);
        EXPECT_EQ(placed->imageIndex, expected) << "at " << placed->sequencePosition;
    }
    EXPECT_EQ(placed->sequencePosition, 5);
    // The head has passed the message at 1.5, but nothing has broadcast the queue, so no event was
    // heard.
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(OwnSequenceAnimation, AScriptsImageIndexMovesTheHeadToThatFrameWithoutEvents)
{
    // Writing imageIndex directly is how a script does it; the next animation notices the changed
    // value and places the head before it steps.
    placed->imageIndex = 2;
    CInstance_AnimateImage(placed);
    EXPECT_EQ(placed->sequencePosition, 5) << "the frame's key at 4, then one step";
    EXPECT_EQ(placed->imageIndex, 2.25f);
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0) << "the move over the message at 1.5 queues nothing";
    EXPECT_TRUE(g_TestEvents.log.empty());

    // NaN matches no frame, so the head is left at 5 and takes its ordinary step to 6, where the
    // image is 2 + 2/4.
    placed->imageIndex = std::numeric_limits<float>::quiet_NaN();
    CInstance_AnimateImage(placed);
    EXPECT_EQ(placed->sequencePosition, 6) << "no frame to move to";
    EXPECT_EQ(placed->imageIndex, 2.5f);

    // Image 0 has its key at 0, so the head jumps back from 6 to 0 and then steps to 1, short of
    // the message at 1.5.
    placed->imageIndex = 0;
    CInstance_AnimateImage(placed);
    EXPECT_EQ(placed->sequencePosition, 1);
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0) << "nor does the move back";
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(OwnSequenceAnimation, AWrapRunsAnimationEnd)
{
    // With true as the last argument the value is a head position, not an image: 7.5 plus one step
    // is 8.5, which wraps at length 8 to 0.5. Placing the head must not run the event by itself.
    CInstance_SetSequenceImageIndex(placed, 7.5f, true);
    EXPECT_TRUE(g_TestEvents.log.empty());
    CInstance_AnimateImage(placed);
    EXPECT_EQ(placed->sequencePosition, 0.5f);
    EXPECT_EQ(placed->imageIndex, 0.25f);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end:100001"});
}

TEST_F(OwnSequenceAnimation, CrossedMessagesArriveAsSpriteEventsOfTheElementsThatShowTheSprite)
{
    const CLayerSpriteElement* shown = SpriteElement();
    ASSERT_NE(shown, nullptr);
    const auto* found = Room_Current->instanceMap->Find(kPlaced);
    ASSERT_TRUE(found && found->value);
    // The event's element_id is the id of the layer element that holds the instance, not the
    // instance's own id, so it is read from the room's map.
    const std::string own = std::to_string(found->value->id);
    const std::string element = std::to_string(shown->id);
    // The first step takes both heads from 0 to 1, and the second takes them to 2, over the
    // message at 1.5.
    Run_Step();
    EXPECT_TRUE(g_TestEvents.log.empty()) << "nothing crossed yet";
    Run_Step();
    // The instances animate before the layers do.
    const std::vector<std::string> heard = {
        "sprite event:" + own + ":one:100001",
        "sprite event:" + own + ":two:100001",
        "sprite event:" + element + ":one:100001",
        "sprite event:" + element + ":two:100001",
    };
    EXPECT_EQ(g_TestEvents.log, heard);
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0);
    EXPECT_EQ(g_EventData, -1);
}

// A room's end empties the queue: the next room's step hears nothing of the
// last room's elements.
TEST_F(OwnSequenceAnimation, QueuedMessagesEndWithTheRoom)
{
    Run_Step();
    // Animating by hand crosses 1.5 without the broadcast that a whole step would make, so the
    // record is still waiting when the room changes.
    CInstance_AnimateImage(placed);
    ASSERT_EQ(g_SequenceSpriteQueue.count, 1);
    SwitchRoom(0);
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0);
    Run_Step();
    for (const std::string& line : g_TestEvents.log)
        EXPECT_EQ(line.find("sprite event"), std::string::npos) << line;
}

// The queue holds its keyframes from the image animation to the broadcast:
// a sprite deleted meanwhile (in Begin Step) and a full collection leave the
// messages to go out.
TEST_F(OwnSequenceAnimation, QueuedMessagesOutliveTheirSprite)
{
    const std::string own = std::to_string(Room_Current->instanceMap->Find(kPlaced)->value->id);
    Run_Step();
    // The layers are not updated here, so the queue holds the instance's record and none from the
    // sprite element.
    CInstance_AnimateImage(placed);
    ASSERT_EQ(g_SequenceSpriteQueue.count, 1);
    ASSERT_TRUE(Sprite_Delete(0));
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    // Broadcasting reads the keyframes after their sprite is gone and collected, so this fails if
    // the queue does not keep them alive.
    Sequence_BroadcastSpriteMessages();
    Sequence_ClearSpriteMessages();
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"sprite event:" + own + ":one:100001", "sprite event:" + own + ":two:100001"}));
}

// A listener that deletes the sprite at the first message, with a full
// collection: the instance's second message and the element's two still go out.
TEST_F(OwnSequenceAnimation, AListenerThatDeletesTheSpriteHearsTheRestOfTheQueue)
{
    const std::string own = std::to_string(Room_Current->instanceMap->Find(kPlaced)->value->id);
    const std::string element = std::to_string(SpriteElement()->id);
    Run_Step();
    // Armed after the first step, which crosses nothing, so the deletion happens inside the
    // broadcast of the second.
    s_deleteOnHearing = true;
    Run_Step();
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{
                  "sprite event:" + own + ":one:100001",
                  "sprite event:" + own + ":two:100001",
                  "sprite event:" + element + ":one:100001",
                  "sprite event:" + element + ":two:100001",
              }));
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0);
    // One more step runs with the instance and the element still naming the deleted sprite.
    Run_Step();
}

// The frames of the queued message keyframes, and an empty queue.
std::vector<float> TakeQueued()
{
    // The frames are copied out before the clear, since the records are the queue's own.
    std::vector<float> queued;
    for (int32_t i = 0; i < g_SequenceSpriteQueue.count; ++i)
        queued.push_back(g_SequenceSpriteQueue.records[i].keyframe->frame);
    Sequence_ClearSpriteMessages();
    return queued;
}

TEST_F(OwnSequenceAnimation, EachCrossedMessageIsQueuedOnceWhateverTheLoopModeAndSpeed)
{
    struct Case {
        int32_t loopmode;
        float imageSpeed;
        float start;
        int32_t steps;
        std::vector<float> queued;
    };
    // At speed 0.5 the head lands exactly on 1.5 in its third step and leaves it in the fourth,
    // which must count as one crossing. The last row goes backwards, from 3 to 2 to 1.
    const Case cases[] = {
        {SEQUENCE_LOOP, 0.5f, 0, 8, {1.5f}},
        {SEQUENCE_PING_PONG, 0.5f, 0, 8, {1.5f}},
        {SEQUENCE_PING_PONG, 1, 0, 3, {1.5f}},
        {SEQUENCE_PING_PONG, 1, 6, 3, {6.5f}},  // 6 to 7 to 8, back to 7: crossed once
        {SEQUENCE_PING_PONG, 0, 3, 3, {}},
        {SEQUENCE_LOOP, 0, 3, 3, {}},
        {SEQUENCE_LOOP, -1, 3, 2, {1.5f}},
    };
    // The instance and the element share this sequence, so setting its loop mode once serves both
    // halves of a case.
    CSequence* own = Sprite_Get(0)->sequence;
    CLayerSpriteElement* shown = SpriteElement();
    ASSERT_NE(shown, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.loopmode << " at speed " << c.imageSpeed << " from "
                                        << c.start);
        own->loopmode = c.loopmode;
        placed->imageSpeed = c.imageSpeed;
        // Ping-pong turns the direction round at an end, so it is set forward again before the
        // next case.
        placed->sequenceHeadDirection = 1;
        CInstance_SetSequenceImageIndex(placed, c.start, true);
        shown->imageSpeed = c.imageSpeed;
        shown->headDirection = 1;
        shown->framePosition = c.start;
        Sequence_ClearSpriteMessages();
        // Instance and element are stepped and drained separately, so a message queued twice by
        // one cannot be hidden by the other.
        for (int32_t i = 0; i < c.steps; ++i)
            CInstance_AnimateImage(placed);
        EXPECT_EQ(TakeQueued(), c.queued) << "instance";
        for (int32_t i = 0; i < c.steps; ++i)
            Room_UpdateLayers(Room_Current);
        EXPECT_EQ(TakeQueued(), c.queued) << "sprite element";
    }
}

TEST_F(OwnSequenceAnimation, ASpriteChangePastTheFramesStartsAtTheFirstKey)
{
    // Image 1 is within spr_late's three frames, so the change keeps it and starts the head at 0,
    // even though the first key stands at 6.
    placed->imageIndex = 1;
    placed->SetSpriteIndex(1);
    EXPECT_EQ(placed->sequencePosition, 0) << "the index lies inside the frames";
    EXPECT_EQ(placed->imageIndex, 1);
    placed->SetSpriteIndex(0);
    // Index 5 is past the three frames, so the new sprite starts at its first key: head 6, image
    // 0.
    placed->imageIndex = 5;
    placed->SetSpriteIndex(1);
    EXPECT_EQ(placed->sequencePosition, 6);
    EXPECT_EQ(placed->imageIndex, 0);
}

TEST_F(OwnSequenceAnimation, SpriteElementsPlayTheKeyUnderTheirHead)
{
    CLayerSpriteElement* shown = SpriteElement();
    ASSERT_NE(shown, nullptr);
    // Elements show whole images, without the fractions instances get. The heads are 1 to 7 and
    // then 8, which wraps to 0; image 2 therefore lasts four updates, from 4 to 7.
    const float images[] = {0, 1, 1, 2, 2, 2, 2, 0};
    for (float expected : images) {
        Room_UpdateLayers(Room_Current);
        EXPECT_EQ(shown->imageIndex, expected) << "at " << shown->framePosition;
    }
    EXPECT_EQ(shown->framePosition, 0) << "wrapped at the end";
}

}  // namespace
