// The sequence and animation-curve builtins through the builtin table:
// sequences found by struct, name and index, their setters' rules, tracks
// and their keyframes as ds_maps, objects made by type, the data file's
// sequences and curves kept from destruction, channels found and evaluated,
// and the rows of both families among the resource family's.
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Lumbrix/GameHeader.h"
#include "tests/sequence/SequenceTestData.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/FamilyOrder.h"

namespace {

using namespace lxdata;
using namespace seqtest;

// Two curves of the data file: "ac_two" with channels "a" (0 to 10) and "b",
// and "ac_other".
std::vector<AnimCurveDesc> DataCurves()
{
    // Channel "a" rises in a straight line, so halfway gives 5; "b" stays at 1. The order fixes
    // the curve numbers, 0 for ac_two and 1 for ac_other.
    AnimCurveDesc two;
    two.name = "ac_two";
    two.channels = {AnimCurveChannelDesc{std::string("a"), 0, 16, {{0, 0}, {1, 10}}, std::nullopt},
                    AnimCurveChannelDesc{std::string("b"), 0, 16, {{0, 1}, {1, 1}}, std::nullopt}};
    AnimCurveDesc other;
    other.name = "ac_other";
    return {two, other};
}

// Sequence 0 "seq_data" of 60 frames, its tracks listed last first as the
// file stores them; sequence 1 nested in it.
SequenceDesc DataSequence()
{
    // The tests reach these tracks by name, but they also rely on the stored order and on the
    // exact key values, so a change here shows up in several of them.
    SequenceDesc sequence;
    sequence.name = "seq_data";
    // The key's words are its value, 1.5, and, in the last place, the number of a curve in the
    // file's curve table, here 1. That curve is separate from the three the track carries as its
    // own resources below.
    SequenceTrackDesc curved = TrackOf("RealTrack", "curved", {KeyAt(0, {{SequenceWord(1.5f), 0, 1}})});
    for (int i = 0; i < 3; ++i)
        curved.resources.push_back({std::string("LXAnimCurve"), AnimCurveDesc{}});
    // The children are stored last first too, so the loaded list begins with "first".
    SequenceTrackDesc group = TrackOf("GroupTrack", "group");
    group.children = {TrackOf("BoolTrack", "second"), TrackOf("BoolTrack", "first")};
    // Object 6 appears in two keys so that the object listing has a duplicate to drop. In the text
    // key, 0x0201 packs both alignments: the low byte 1 is horizontal and the high byte 2 is
    // vertical.
    sequence.tracks = {
        TrackOf("InstanceTrack", "objects", {KeyAt(0, {{6}}), KeyAt(1, {{2}}), KeyAt(2, {{6}})}),
        TrackOf("TextTrack", "text", {KeyAt(0, {{SequenceWord::Text("hi"), 1, 0x0201, 4}})}),
        TrackOf("StringTrack", "string",
                {KeyAt(0, {{SequenceWord::Text("words")}}), KeyAt(4, {{SequenceWord::Text("more")}})}),
        TrackOf("SequenceTrack", "nested", {KeyAt(3, {{1}}, 2)}),
        group,
        curved,
    };
    return sequence;
}

std::vector<uint8_t> DataGame()
{
    GameDataFile file = GameWith();
    file.Add("ACRV", BuildAnimCurves({DataCurves()[0], DataCurves()[1]}));
    // The inner sequence has to exist as number 1, because the "nested" track's key refers to it
    // by that index.
    SequenceDesc inner;
    inner.name = "seq_inner";
    file.Add("SEQN", BuildSequences({DataSequence(), inner}));
    file.AddStringTable();
    return file.Build();
}

// Loads a game with two sequences and two curves for each test, then drives the builtins by name
// through Call and compares their results with the managers' own objects. Many builtins answer -1
// for success and failure alike, so the tests also read the recorded errors or look at the state
// that was left behind.
class SequenceBuiltins : public SequenceTest {
protected:
    void SetUp() override
    {
        // Set before the load, so that a load that gives up throws into the test instead of ending
        // the process.
        GameData_SetExitFunction(ThrowInsteadOfExit);
        Load(DataGame());
    }

    // The top-level track of that name.
    static CSequenceBaseTrack* Track(const char* name)
    {
        // Walks the top-level siblings only; the children of "group" are not found here.
        for (CSequenceBaseTrack* track = SequenceManager_GetSequence(0)->firstTrack; track;
             track = track->nextSibling) {
            if (strcmp(track->name, name) == 0)
                return track;
        }
        // A wrong name is marked as a test failure, but the null still goes to the caller.
        ADD_FAILURE() << "no track " << name;
        return nullptr;
    }
    // Reads through the result of Track, so the name has to be one of sequence 0's top-level
    // tracks.
    static Val TrackId(const char* name) { return Real(Track(name)->trackId); }

    // The map's entry count, and its value under the key.
    static int32_t MapSize(const Val& map) { return int32_t(Number(Call("ds_map_size", {map}))); }
    static Val MapValue(const Val& map, const char* key) { return Call("ds_map_find_value", {map, Str(key)}); }
};

TEST_F(SequenceBuiltins, ASequenceIsFoundByStructExactNameOrIndex)
{
    // The struct handed to scripts is the manager's own object, not a copy, so comparing the
    // pointers is enough.
    const Val byStruct = Call("sequence_get", {Real(0)});
    ASSERT_EQ(byStruct.Kind(), VALUE_OBJECT);
    EXPECT_EQ(byStruct.v.obj, SequenceManager_GetSequence(0));
    for (const Val& sequence : {byStruct, Str("seq_data"), Real(0)})
        EXPECT_EQ(Number(Call("sequence_get_length", {sequence})), 60);
    // Names match by case. The getter answers -1 for a wrong name, a wrong index or a struct of
    // another kind, and reports no error for them.
    EXPECT_EQ(Number(Call("sequence_get_length", {Str("SEQ_DATA")})), -1);
    EXPECT_EQ(Number(Call("sequence_get_length", {Real(7)})), -1);
    EXPECT_EQ(Number(Call("sequence_get_length", {Object(Track("group"))})), -1) << "a struct of another kind";
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(SequenceBuiltins, SettersApplyTheirRules)
{
    // A new sequence starts with an empty name and can be reached by struct or index until it is
    // given one.
    const Val made = Call("sequence_create");
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Text(Call("sequence_get_name", {made})), "");
    // The length drops its fraction, so 0.5 becomes 0 and 12.7 becomes 12, and a negative speed is
    // stored as 0. The rows share one sequence and run in order.
    struct Case {
        const char* setter;
        Val value;
        const char* getter;
        double stored;
    } cases[] = {
        {"sequence_length", Real(0.5), "sequence_get_length", 0},
        {"sequence_length", Real(12.7), "sequence_get_length", 12},
        {"sequence_fps", Real(-3), "sequence_get_fps", 0},
        {"sequence_fps", Real(24), "sequence_get_fps", 24},
        {"sequence_loopmode", Real(2), "sequence_get_loopmode", 2},
    };
    // The setter's -1 is its ordinary result, so the getter is what shows whether the value was
    // stored.
    for (const Case& c : cases) {
        EXPECT_EQ(Number(Call(c.setter, {made, c.value})), -1);
        EXPECT_EQ(Number(Call(c.getter, {made})), c.stored) << c.setter << " " << Number(c.value);
    }
    // Finding the sequence by its new name shows that lookups read the current name.
    Call("sequence_name", {made, Str("seq_new")});
    EXPECT_EQ(Text(Call("sequence_get_name", {Str("seq_new")})), "seq_new");
}

// The value is read before the sequence is looked up: a sequence its
// conversion destroys, and a collection then frees, is missing to the setter.
TEST_F(SequenceBuiltins, ASetterWhoseValueDestroysTheSequenceLeavesItAlone)
{
    // One setter converts its value to text and the other to a number, so both conversions get the
    // chance to run script code.
    for (const char* setter : {"sequence_name", "sequence_length"}) {
        SCOPED_TRACE(setter);
        const Val made = Call("sequence_create");
        // The slot number is taken while the sequence is still alive. The setter is given this
        // number too, so it has to look the sequence up itself.
        const int32_t slot = static_cast<CSequence*>(made.v.obj)->index;
        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses. The conversion frees the sequence and then returns 5 as if nothing had
        // happened.
        const ConvertingStruct destroying(setter == std::string("sequence_name") ? "toString" : "valueOf", [slot] {
            Call("sequence_destroy", {Real(slot)});
            CollectAll();
            return Val(5.0);
        });
        Call(setter, {Real(slot), destroying});
        // An empty slot shows that the conversion did run and that the setter did not bring the
        // sequence back.
        EXPECT_EQ(SequenceManager_GetSequence(slot), nullptr);
    }
}

TEST_F(SequenceBuiltins, OnlyRunTimeSequencesAreDestroyed)
{
    // Sequence 0 comes from the data file, so the call reports an error and the sequence still
    // exists afterwards.
    Call("sequence_destroy", {Real(0)});
    EXPECT_EQ(errors->Last(), "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_EQ(Number(Call("sequence_exists", {Real(0)})), 1);

    // The data file fills slots 0 and 1, so the first sequence made at run time gets 2.
    const Val made = Call("sequence_create");
    const double index = SequenceManager_GetSequence(2) == made.v.obj ? 2 : -1;
    EXPECT_EQ(index, 2) << "the lowest empty slot";
    // The script's value still holds the struct after the destruction, so existence has to be
    // answered from the manager's table: the struct and its old index both give 0.
    EXPECT_EQ(Number(Call("sequence_destroy", {made})), -1);
    EXPECT_EQ(Number(Call("sequence_exists", {made})), 0);
    EXPECT_EQ(Number(Call("sequence_exists", {Real(2)})), 0);
    EXPECT_EQ(Number(Call("sequence_exists", {Real(99)})), 0);
    EXPECT_EQ(Number(Call("sequence_exists", {Object(Track("group"))})), 0);
    Call("sequence_destroy", {Real(99)});
    EXPECT_EQ(errors->Last(), "sequence_destroy() - specified sequence not valid");
    // Unlike the getters, sequence_get reports an error when it finds nothing.
    Call("sequence_get", {Str("seq_gone")});
    EXPECT_EQ(errors->Last(), "sequence_get() - specified sequence not valid");
}

TEST_F(SequenceBuiltins, TracksListTheirIdsNamesTypesAndCurves)
{
    // The file stores "objects" first and "curved" last, and the loaded list runs the other way
    // round.
    const std::vector<double> top = NumbersOf(Call("sequence_get_tracks", {Real(0)}));
    ASSERT_EQ(top.size(), 6u);
    EXPECT_EQ(top.front(), Track("curved")->trackId) << "in list order, the last stored first";
    EXPECT_EQ(Text(Call("sequence_track_get_name", {Real(top.back())})), "objects");

    // Tracks can be named by id, as here, or by struct, as with "curved" below.
    const Val group = TrackId("group");
    const std::vector<double> children = NumbersOf(Call("sequence_track_get_tracks", {group}));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(Text(Call("sequence_track_get_name", {Real(children[0])})), "first");
    EXPECT_EQ(Number(Call("sequence_track_get_type", {group})), SEQUENCE_TRACK_GROUP);
    EXPECT_EQ(Number(Call("sequence_track_get_numkeyframes", {TrackId("string")})), 2);

    // The expected numbers come from the track's own curves, because curves embedded in a track
    // are given indices at load and are not written in the test data.
    std::vector<double> curves;
    for (const CAnimCurve* curve : Track("curved")->curves)
        curves.push_back(curve->index);
    EXPECT_EQ(curves.size(), 3u);
    EXPECT_EQ(NumbersOf(Call("sequence_track_get_animcurves", {Object(Track("curved"))})), curves);

    // No track has the id -5. The type answers -1, while the key count and the track list answer
    // plain 0, not an empty array.
    EXPECT_EQ(Number(Call("sequence_track_get_type", {Real(-5)})), -1);
    EXPECT_EQ(Number(Call("sequence_track_get_numkeyframes", {Real(-5)})), 0);
    EXPECT_EQ(Number(Call("sequence_track_get_tracks", {Real(-5)})), 0);
}

TEST_F(SequenceBuiltins, KeyframeMapsDescribeTheKeyOfTheirTrackType)
{
    // The second argument is the key's position in the track, not its frame: position 1 is the key
    // at frame 4.
    const Val string = Call("sequence_track_get_keyframe", {TrackId("string"), Real(1)});
    EXPECT_EQ(Text(MapValue(string, "value")), "more");
    EXPECT_EQ(Number(MapValue(string, "key")), 4);

    // The key was stored at frame 3 with length 2 and the single word 1, which comes back as
    // sequence_index.
    const Val nested = Call("sequence_track_get_keyframe", {TrackId("nested"), Real(0)});
    EXPECT_EQ(MapSize(nested), 5);
    EXPECT_EQ(Number(MapValue(nested, "sequence_index")), 1);
    EXPECT_EQ(Number(MapValue(nested, "length")), 2);
    EXPECT_EQ(Number(MapValue(nested, "stretch")), 0);

    // The packed alignment 0x0201 comes back as two entries, 1 for alignmentH and 2 for
    // alignmentV.
    const Val text = Call("sequence_track_get_keyframe", {TrackId("text"), Real(0)});
    EXPECT_EQ(Text(MapValue(text, "text")), "hi");
    EXPECT_EQ(Number(MapValue(text, "wrap")), 1);
    EXPECT_EQ(Number(MapValue(text, "alignmentH")), 1);
    EXPECT_EQ(Number(MapValue(text, "alignmentV")), 2);
    EXPECT_EQ(Number(MapValue(text, "font_index")), 4);

    const Val real = Call("sequence_track_get_keyframe", {TrackId("curved"), Real(0)});
    EXPECT_EQ(Number(MapValue(real, "value")), 1.5);
    EXPECT_EQ(Number(MapValue(real, "curve_index")), 1) << "the curve table's curve 1";

    // Position 2 is one past the last of two keys, -1 is before the first, and "group" has no
    // keys. The first pair is spelled out because it gives the list its element type; the bare
    // braces after it are converted to that.
    for (const auto& [track, n] : {std::pair{"string", 2}, {"string", -1}, {"group", 0}})
        EXPECT_EQ(Number(Call("sequence_track_get_keyframe", {TrackId(track), Real(n)})), -1) << track << " " << n;
    // The maps are the caller's.
    for (const Val& map : {string, nested, text, real})
        Call("ds_map_destroy", {map});
}

TEST_F(SequenceBuiltins, ObjectsAreMadeByTypeNumber)
{
    // A new track must have a key store from the start, otherwise asking for its key count would
    // have nothing to read.
    const Val track = Call("sequence_track_new", {Real(SEQUENCE_TRACK_REAL)});
    ASSERT_EQ(track.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(Call("sequence_track_get_type", {track})), SEQUENCE_TRACK_REAL);
    EXPECT_EQ(Number(Call("sequence_track_get_numkeyframes", {track})), 0) << "an empty store of its own";
    // A keyframe and its data are made by separate builtins: the first is checked by its object
    // kind, the second by its C++ class.
    EXPECT_EQ(Call("sequence_keyframe_new", {Real(16)}).v.obj->objectKind, OBJECT_KIND_KEYFRAME);
    EXPECT_NE(dynamic_cast<CMessageEventKey*>(Call("sequence_keyframedata_new", {Real(15)}).v.obj), nullptr);

    // The accepted numbers differ between the builtins: 15 makes keyframe data above, yet it is
    // refused as a track type here.
    struct Case {
        const char* name;
        int32_t type;
        const char* message;
    } cases[] = {
        {"sequence_track_new", 12, "Unsupported track type"},
        {"sequence_track_new", 15, "Unsupported track type"},
        {"sequence_keyframe_new", 8, "Unsupported keyframe type"},
        {"sequence_keyframedata_new", 11, "Unsupported keyframe type"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(Call(c.name, {Real(c.type)})), -1) << c.name << " " << c.type;
        EXPECT_EQ(errors->Last(), c.message);
    }
}

TEST_F(SequenceBuiltins, ObjectsOfInstanceTracksAreListedOnce)
{
    // The keys name objects 6, 2 and 6, and the result keeps the order of first appearance. A
    // sequence without instance tracks gives an empty array, a missing one gives -1.
    EXPECT_EQ(NumbersOf(Call("sequence_get_objects", {Str("seq_data")})), (std::vector<double>{6, 2}));
    EXPECT_EQ(NumbersOf(Call("sequence_get_objects", {Real(1)})), std::vector<double>{});
    EXPECT_EQ(Number(Call("sequence_get_objects", {Real(5)})), -1);
}

TEST_F(SequenceBuiltins, AnOverrideNeedsAnInstanceAndLeavesTheStackAsItWas)
{
    // The instance is made directly through the manager and pointed at sequence 0, without any
    // layer element to play it.
    CSequenceInstance* instance = SequenceManager_CreateInstance();
    instance->sequenceIndex = 0;
    EXPECT_EQ(Number(Call("sequence_instance_override_object", {Object(instance), Real(6), Real(2)})), -1);
    // The call has to leave nothing on the sequence stack, whose count is shared by whatever runs
    // next.
    EXPECT_EQ(g_SequenceStack.count, 0);
    // An instance whose index names no sequence is still a valid instance, so the call does
    // nothing and stays silent.
    instance->sequenceIndex = 9;
    Call("sequence_instance_override_object", {Object(instance), Real(6), Real(2)});
    EXPECT_TRUE(errors->Messages().empty()) << "no sequence is silent";

    // A sequence is not an instance of one, so the struct's kind is checked, not just that it is
    // an object.
    Call("sequence_instance_override_object", {Call("sequence_get", {Real(0)}), Real(6), Real(2)});
    EXPECT_EQ(errors->Last(), "sequence_instance_override_object() - specified sequence instance is not valid");
    Call("sequence_instance_override_object", {Object(instance), Real(6)});
    EXPECT_EQ(errors->Last(), "sequence_instance_override_object() - wrong number of arguments");
}

TEST_F(SequenceBuiltins, AWrongCountReportsTheBuiltinsOwnText)
{
    // The texts are compared literally, and the name inside one need not be the builtin's own:
    // sequence_track_get_tracks reports as sequence_track_get_numkeyframes. Scripts can see these
    // texts, so they cannot be built from the name column. The result differs as well, 0 for some
    // and -1 for the others.
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
        double result;
    } cases[] = {
        {"sequence_get_fps", {}, "sequence_get_fps() - wrong number of arguments", -1},
        {"sequence_length", {Real(0)}, "sequence_length() - wrong number of arguments", -1},
        {"sequence_track_get_numkeyframes", {}, "sequence_track_get_numkeyframes() - wrong number of arguments", 0},
        {"sequence_track_get_tracks", {}, "sequence_track_get_numkeyframes() - wrong number of arguments", 0},
        {"sequence_destroy", {}, "sequence_destroy() - requires a sequence ID or object", -1},
        {"sequence_get", {}, "sequence_get() - requires a sequence ID", -1},
        {"sequence_exists", {Real(0), Real(0)}, "sequence_exists() - requires a sequence ID or struct", -1},
        {"sequence_keyframe_new", {}, "sequencekeyframe_new() - requires a type parameter", -1},
        {"sequence_keyframedata_new", {}, "sequencekeyframedata_new() - requires a type parameter", -1},
        {"sequence_track_new", {}, "sequencetrack_new() - requires a type parameter", -1},
        {"animcurve_get", {}, "animcurve_get() - requires a curve ID", -1},
        {"animcurve_get_channel", {Real(0)}, "animcurve_get_channel() - wrong number of arguments", -1},
        {"animcurve_channel_evaluate", {Real(0)}, "animcurvechannel_evaluate() - wrong number of arguments", 0},
        {"animcurve_destroy", {}, "animcurve_destroy() - requires a curve ID or object", -1},
        {"animcurve_exists", {}, "animcurve_exists() - requires an animcurve ID or struct", -1},
    };
    // Clearing the errors before each call lets the comparison demand exactly one message, not
    // merely the right one at the end.
    for (const Case& c : cases) {
        errors->Clear();
        EXPECT_EQ(Number(Call(c.name, c.args)), c.result) << c.name;
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{c.message}) << c.name;
    }
}

TEST_F(SequenceBuiltins, ChannelsAreFoundByNameOrPosition)
{
    const Val two = Call("animcurve_get", {Real(0)});
    ASSERT_EQ(two.Kind(), VALUE_OBJECT);
    // Starts from no errors, so the check below covers just the lookups in between.
    errors->Clear();
    EXPECT_EQ(Call("animcurve_get_channel", {two, Str("b")}).v.obj, AnimCurveManager_GetCurve(0)->channels[1]);
    // Channel names match by case, and an unknown name or curve gives -1 here without an error.
    EXPECT_EQ(Number(Call("animcurve_get_channel", {two, Str("B")})), -1);
    EXPECT_EQ(Number(Call("animcurve_get_channel", {Real(9), Real(0)})), -1);
    EXPECT_EQ(Number(Call("animcurve_get_channel_index", {Real(0), Str("b")})), 1);
    EXPECT_TRUE(errors->Messages().empty());

    // A position past the end is an error, while an unknown name is not.
    // animcurve_get_channel_index does report an unknown curve, and it takes a name only, so even
    // a valid position such as 0 is refused.
    struct Case {
        const char* name;
        Val curve;
        Val channel;
        const char* message;
    } cases[] = {
        {"animcurve_get_channel", two, Real(5), "animcurve_get_channel() - specified channel index out of range"},
        {"animcurve_get_channel", Call("sequence_get", {Real(0)}), Real(0),
         "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
        {"animcurve_get_channel_index", Real(9), Str("a"), "animcurve_get() - specified curve not valid"},
        {"animcurve_get_channel_index", two, Real(0),
         "animcurve_get_channel() - second parameter must be channel name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(Call(c.name, {c.curve, c.channel})), -1) << c.message;
        EXPECT_EQ(errors->Last(), c.message);
    }
}

TEST_F(SequenceBuiltins, EvaluationClampsItsPosition)
{
    // Channel 0 is "a", which runs from 0 at position 0 to 10 at position 1.
    const Val channel = Call("animcurve_get_channel", {Real(0), Real(0)});
    EXPECT_FLOAT_EQ(Number(Call("animcurve_channel_evaluate", {channel, Real(0.5)})), 5);
    // Position 2 is past the curve's end and is clamped to 1, which gives 10 instead of continuing
    // the line to 20.
    EXPECT_FLOAT_EQ(Number(Call("animcurve_channel_evaluate", {channel, Real(2)})), 10);
    // A curve struct is not a channel: the result is 0, not the -1 of the other curve lookups, so
    // the error text is what tells it from a real 0.
    EXPECT_EQ(Number(Call("animcurve_channel_evaluate", {Call("animcurve_get", {Real(0)}), Real(0)})), 0);
    EXPECT_EQ(errors->Last(), "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
}

TEST_F(SequenceBuiltins, OnlyRunTimeCurvesAreDestroyed)
{
    // Destroying answers -1 whether it is refused or done, so the error and the existence check
    // tell the two apart.
    EXPECT_EQ(Number(Call("animcurve_destroy", {Real(0)})), -1);
    EXPECT_EQ(errors->Last(), "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(Number(Call("animcurve_exists", {Real(0)})), 1);

    // A curve made at run time goes through the same steps, found by struct before and gone after,
    // even though the value still holds the struct.
    const Val made = Call("animcurve_create");
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(Call("animcurve_exists", {made})), 1);
    EXPECT_EQ(Number(Call("animcurve_destroy", {made})), -1);
    EXPECT_EQ(Number(Call("animcurve_exists", {made})), 0);
    EXPECT_EQ(Number(Call("animcurve_exists", {Real(99)})), 0);
    Call("animcurve_destroy", {Real(99)});
    EXPECT_EQ(errors->Last(), "animcurve_destroy() - specified curve not valid");

    // These two take no arguments and make loose objects that belong to no curve yet.
    EXPECT_EQ(Call("animcurve_channel_new").v.obj->objectKind, OBJECT_KIND_ANIMCURVE_CHANNEL);
    EXPECT_EQ(Call("animcurve_point_new").v.obj->objectKind, OBJECT_KIND_ANIMCURVE_POINT);
}

// The rows between the asset rows and the effect rows of a version 2 game.
constexpr FamilyRow kSequenceCurveRows[] = {
    {"asset_get_type", 1},
    {"sequence_length", 2},
    {"sequence_fps", 2},
    {"sequence_loopmode", 2},
    {"sequence_name", 2},
    {"sequence_get_length", 1},
    {"sequence_get_fps", 1},
    {"sequence_get_loopmode", 1},
    {"sequence_get_name", 1},
    {"sequence_get_tracks", 1},
    {"sequence_track_get_name", 1},
    {"sequence_track_get_type", 1},
    {"sequence_track_get_animcurves", 1},
    {"sequence_track_get_numkeyframes", 1},
    {"sequence_track_get_keyframe", 2},
    {"sequence_track_get_tracks", 1},
    {"animcurve_get", 1},
    {"animcurve_get_channel", 2},
    {"animcurve_get_channel_index", 2},
    {"animcurve_channel_evaluate", 2},
    {"sequence_create", 0},
    {"sequence_destroy", 1},
    {"sequence_get", 1},
    {"sequence_exists", 1},
    {"animcurve_create", 0},
    {"animcurve_destroy", 1},
    {"animcurve_exists", 1},
    {"animcurve_channel_new", 0},
    {"animcurve_point_new", 0},
    {"sequence_keyframe_new", 1},
    {"sequence_keyframedata_new", 1},
    {"sequence_track_new", 1},
    {"sequence_get_objects", 1},
    {"sequence_instance_override_object", 3},
    {"fx_create", 1},
};

TEST_F(SequenceBuiltins, TheRowsStandBetweenTheAssetAndEffectRowsOfVersion2GamesOnly)
{
    // The first and last rows of the table belong to the neighbouring families, so the order check
    // also fixes where this block begins and ends.
    EXPECT_TRUE(RegisteredInOrder(kSequenceCurveRows));
    // The version flag is a global that later tests read, so it is kept and put back at the end.
    const bool saved = g_GameVersion2;
    // The table has to be emptied first; otherwise the rows registered for version 2 would still
    // be found after the second registration.
    Function_FreeTable();
    g_GameVersion2 = false;
    InitResourceFunctions();
    // Skips the two neighbours, asset_get_type at 0 and fx_create at 34, and leaves the 33 rows
    // from 1 to 33. The count is written by hand, so it must grow with the table or the last new
    // row goes unchecked.
    for (const FamilyRow& row : std::span(kSequenceCurveRows).subspan(1, 33)) {
        int32_t id = -1;
        EXPECT_FALSE(Function_Find(row.name, &id)) << row.name;
    }
    // The other tests of the process register their families again.
    Function_FreeTable();
    g_GameVersion2 = saved;
}

}  // namespace
