// The events of an animation state: the keys each update sweeps across,
// forwards, backwards and round a loop, as the listener sees them, and a
// listener that changes the state under the update.
#include <string>
#include <vector>

#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Drives walk and idle through AnimationState_Update and checks which events reach the listener,
// in what order and with what values. The fixture hangs its log on the state's renderer object and
// installs Hear, which appends a copy of each event and then runs the log's reaction, if one is
// set. Two tables feed the looped tests: sweeps of time with the names expected, and reactions
// with the number of events expected. Cases in a loop share one state and one log, so each sets
// its animation anew and empties the log before the update it checks.
struct Heard {
    int32_t type;
    TrackEntry* entry;
    std::string name;
    int32_t integer;
    float number;
    std::string text;
};

// What a listener heard, found through the state's renderer object, and
// what it does to the state when it hears.
struct EarLog {
    std::vector<Heard> heard;
    void (*reaction)(AnimationState* state) = nullptr;
};

void Hear(AnimationState* state, int32_t type, TrackEntry* entry, const SkeletonEvent* event)
{
    // The cast holds only while rendererObject points to an EarLog, as SetUp makes it.
    auto* log = static_cast<EarLog*>(state->rendererObject);
    // A std::string cannot be built from null, so an event without a string is logged as empty
    // text.
    log->heard.push_back({type, entry, event->data->name, event->intValue, event->floatValue,
                          event->stringValue ? event->stringValue : ""});
    // The reaction runs last: it may dispose of the state, and the event that set it off is
    // already counted.
    if (log->reaction)
        log->reaction(state);
}

class AnimationEvents : public SampleAnimationState {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the next lines write through state.
        SampleAnimationState::SetUp();
        state->rendererObject = &log;
        state->listener = Hear;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Heard& heard : log.heard)
            names.push_back(heard.name);
        return names;
    }

    EarLog log;
};

struct SweepCase {
    const char* name;
    bool loop;
    std::vector<float> before;  // updates whose events are not checked
    float update;
    std::vector<std::string> heard;
};

// walk lasts 1.2 s with "step" at 0.5 s and "shout" at 1 s.
const SweepCase kSweeps[] = {
    {"from 0.4 to 0.6", false, {0.4f}, 0.2f, {"step"}},
    {"from 0.6 back to 0.4", false, {0.6f}, -0.2f, {"step"}},
    {"from a key on", false, {0.5f}, 0.1f, {"step"}},
    {"from a key back to before it", false, {0.5f}, -0.1f, {}},
    {"across both keys, backwards", false, {1.1f}, -1.0f, {"shout", "step"}},
    {"past the end without a loop", false, {0.9f}, 5.0f, {"shout"}},
    {"on after the end without a loop", false, {2.0f}, 1.0f, {}},
    {"across the end of a loop", true, {0.9f}, 0.9f, {"shout", "step"}},
    {"back across the start of a loop", true, {0.3f}, -0.9f, {"shout"}},
    {"round a loop twice", true, {0.1f}, 2.4f, {"step", "shout", "step", "shout"}},
    {"by nothing", true, {0.5f}, 0.0f, {}},
};

TEST_F(AnimationEvents, AnUpdateFiresTheKeysItSweepsOncePerCrossingInOrder)
{
    for (const SweepCase& sweep : kSweeps) {
        SCOPED_TRACE(sweep.name);
        AnimationState_SetAnimation(state, 0, walk, sweep.loop);
        for (float seconds : sweep.before)
            AnimationState_Update(state, seconds);
        // The updates that lead up to the start may fire too: reaching 0.9 already logs "step".
        log.heard.clear();
        AnimationState_Update(state, sweep.update);
        EXPECT_EQ(Names(), sweep.heard);
    }
}

TEST_F(AnimationEvents, TheListenerSeesTheKeysValuesOverTheEventsDefaults)
{
    TrackEntry* entry = AnimationState_SetAnimation(state, 3, walk, false);
    AnimationState_Update(state, 1.1f);
    // Fatal on a mismatch, because both elements are indexed below.
    ASSERT_EQ(log.heard.size(), 2u);
    const Heard& step = log.heard[0];
    EXPECT_EQ(step.type, ANIMATION_EVENT_KEYED);
    EXPECT_EQ(step.entry, entry);
    EXPECT_EQ(step.entry->trackIndex, 3);
    EXPECT_EQ(step.name, "step");
    EXPECT_EQ(step.integer, 1);
    EXPECT_FLOAT_EQ(step.number, 0.5f);
    EXPECT_EQ(step.text, "left") << "the event data's string";
    const Heard& shout = log.heard[1];
    EXPECT_EQ(shout.integer, 7);
    EXPECT_FLOAT_EQ(shout.number, 2.5f) << "the event data's float";
    EXPECT_EQ(shout.text, "loud");
}

TEST_F(AnimationEvents, WithoutAListenerNothingIsToldOrKeptForLater)
{
    state->listener = nullptr;
    AnimationState_SetAnimation(state, 0, walk, false);
    // This crosses "step" at 0.5 with no one listening; the second update goes from 0.6 to 1.2 and
    // may bring "shout" alone.
    AnimationState_Update(state, 0.6f);
    state->listener = Hear;
    AnimationState_Update(state, 0.6f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"shout"}));
}

TEST_F(AnimationEvents, OnlyATracksCurrentEntryFiresEvents)
{
    // The mix of 1 s outlasts the 0.2 s update, so walk is still mixing out as it goes from 0.4 to
    // 0.6.
    ASSERT_TRUE(AnimationStateData_SetMixByName(mixes, "walk", "idle", 1.0f));
    AnimationState_SetAnimation(state, 0, walk, false);
    AnimationState_Update(state, 0.4f);
    AnimationState_SetAnimation(state, 0, idle, false);
    AnimationState_Update(state, 0.2f);
    EXPECT_TRUE(log.heard.empty()) << "walk, mixing out, crossed 0.5 s";
}

struct Reaction {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the reactions get walk from
    // track 0 rather than from the fixture.
    void (*react)(AnimationState* state);
    // Counts the triggering event too. The far track gives 3: both events on track 0, then "step"
    // on track 40, where the reaction replaces that entry before its "shout".
    size_t heard;
};

// Each listener changes the state at the first event of an update that
// crosses both of walk's: the old entry then falls silent.
const Reaction kReactions[] = {
    {"clears the track", [](AnimationState* s) { AnimationState_ClearTrack(s, 0); }, 1},
    {"sets another animation",
     [](AnimationState* s) { AnimationState_SetAnimation(s, 0, s->tracks[0]->animation, false); }, 1},
    {"empties the track", [](AnimationState* s) { AnimationState_SetEmptyAnimation(s, 0, 0.5f); }, 1},
    {"sets a track far above",
     [](AnimationState* s) { AnimationState_SetAnimation(s, 40, s->tracks[0]->animation, false); }, 3},
    {"updates the state again", [](AnimationState* s) { AnimationState_Update(s, 0.0f); }, 2},
    {"drops the listener", [](AnimationState* s) { s->listener = nullptr; }, 1},
};

TEST_F(AnimationEvents, AListenerMayChangeTheStateUnderTheUpdate)
{
    for (const Reaction& reaction : kReactions) {
        SCOPED_TRACE(reaction.name);
        // Track 40 of an earlier case would otherwise keep playing and add its events to the
        // count.
        for (int32_t i = 0; i < state->trackCount; ++i)
            AnimationState_ClearTrack(state, i);
        state->listener = Hear;
        AnimationState_SetAnimation(state, 0, walk, false);
        // Assigning in place keeps the address that rendererObject holds.
        log = {};
        log.reaction = reaction.react;
        AnimationState_Update(state, 1.1f);
        EXPECT_EQ(log.heard.size(), reaction.heard);
    }
}

TEST_F(AnimationEvents, AStateDisposedByItsListenerGoesWhenTheUpdateEnds)
{
    AnimationState_SetAnimation(state, 0, walk, false);
    log.reaction = [](AnimationState* s) { AnimationState_Dispose(s); };
    AnimationState_Update(state, 1.1f);
    EXPECT_EQ(log.heard.size(), 1u);
    // The state is gone by now, so the fixture must not keep a pointer to it; the log is the
    // fixture's own and stays readable.
    state = nullptr;
}

}  // namespace
}  // namespace animationtest
