// The script members of curves, channels and points: reads, writes, new
// stamps, and misuse that reports its message and changes nothing.
#include "tests/sequence/SequenceTestSupport.h"

namespace {

// Every test starts from a curve with two channels: a linear one with points (0, 0) and (1, 10),
// which is also kept as channel, and a smooth one with a single point. The curve has no name.
class AnimCurveMembers : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        curve = new CAnimCurve();
        CAnimCurveChannel* made[2] = {NewChannel(ANIMCURVE_LINEAR, 16, {{0, 0}, {1, 10}}),
                                      NewChannel(ANIMCURVE_SMOOTH, 8, {{0, 1}})};
        curve->SetChannels(made, 2);
        channel = made[0];
    }

    CAnimCurve* curve = nullptr;
    CAnimCurveChannel* channel = nullptr;
};

TEST_F(AnimCurveMembers, ObjectsCarryTheirClassesAndKinds)
{
    const std::pair<VXObjectBase*, const char*> classes[] = {
        {curve, "AnimationCurve"}, {channel, "AnimationCurveChannel"}, {channel->points[0], "CurvePoint"}};
    for (const auto& [object, name] : classes) {
        EXPECT_STREQ(object->className, name);
        ASSERT_NE(object->prototype, nullptr);
        // The prototype's class name is the object's own with "Prototype" added, so a curve's is
        // "AnimationCurvePrototype".
        EXPECT_EQ(object->prototype->className, std::string(name) + "Prototype");
    }
    EXPECT_EQ(curve->objectKind, 11);
    EXPECT_EQ(channel->objectKind, 12);
    EXPECT_EQ(channel->points[0]->objectKind, 13);
    // A second curve must get the very same prototype object, which is why the pointers are
    // compared.
    EXPECT_EQ((new CAnimCurve())->prototype, curve->prototype) << "one prototype per class";
}

TEST_F(AnimCurveMembers, ReadsGiveNamesNumbersAndLists)
{
    EXPECT_EQ(Text(ReadMember(curve, "name")), "");
    // Read without an index, a list property gives an array of all its objects; with an index it
    // gives the object itself, not an array of one.
    EXPECT_EQ(ObjectsOf(ReadMember(curve, "channels")),
              (std::vector<VXObjectBase*>{curve->channels[0], curve->channels[1]}));
    EXPECT_EQ(ReadMember(curve, "channels", 1).v.obj, curve->channels[1]);
    EXPECT_EQ(Number(ReadMember(channel, "type")), 0);
    EXPECT_EQ(Number(ReadMember(channel, "iterations")), 16);
    EXPECT_EQ(ObjectsOf(ReadMember(channel, "points")),
              (std::vector<VXObjectBase*>{channel->points[0], channel->points[1]}));
    EXPECT_EQ(Number(ReadMember(channel->points[1], "posx")), 1);
    EXPECT_EQ(Number(ReadMember(channel->points[1], "value")), 10);
    EXPECT_TRUE(errors->Messages().empty());
}

// Loading a game makes the name tables anew, and "name" may then get
// another id: the curves made from then on read their members under it.
TEST_F(AnimCurveMembers, CurvesMadeAfterTheNameTablesAreMadeAnewReadTheirMembers)
{
    // Reads once under the old id, so that an id remembered from this read would be out of date
    // after the tables are made anew.
    EXPECT_EQ(Text(ReadMember(curve, "name")), "");
    Variable_InitNameTables(g_VarGlobalCount, g_VarInstanceCount, 0);
    // Takes a slot before the curve's members ask for theirs, so that "name" need not get the same
    // id as before.
    Variable_FindOrAllocSlot(nullptr, "taken before the curve's members");
    auto* later = new CAnimCurve();
    later->name = String_Duplicate("later");
    EXPECT_EQ(Text(ReadMember(later, "name")), "later");
    EXPECT_EQ(Number(ReadMember(NewChannel(ANIMCURVE_LINEAR, 16, {{0, 0}}), "iterations")), 16);
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(AnimCurveMembers, WritesStoreAndTakeANewStamp)
{
    struct Case {
        VXObjectBase* object;
        const char* member;
        Val value;
    };
    CAnimCurveChannel* other = curve->channels[1];
    const Case cases[] = {
        {curve, "name", Str("ac_fade")},  {curve, "channels", ArrayOf({Object(other)})},
        {channel, "name", Str("alpha")},  {channel, "type", Real(2)},
        {channel, "iterations", Real(4)}, {channel, "points", ArrayOf({Object(other->points[0])})},
    };
    // Fills the channel's cache first; without this the check below that it is empty would prove
    // nothing.
    channel->Evaluate(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The cast holds because each object in the table is a curve or a channel.
        auto* object = static_cast<CSequenceBaseClass*>(c.object);
        // Taken right before the write, so a stamp left from when the object was made is too old
        // to pass. A stamp equal to the counter at this moment is accepted.
        const int32_t before = g_SequenceChangeCounter;
        WriteMember(object, c.member, c.value);
        EXPECT_GE(object->changeStamp, before);
    }
    EXPECT_STREQ(curve->name, "ac_fade");
    // The array replaces the whole list, so only the second channel is left on the curve. The
    // first is no longer in it but is still written to by the later cases through its own pointer.
    EXPECT_EQ(curve->channels, std::vector<CAnimCurveChannel*>{other});
    EXPECT_STREQ(channel->name, "alpha");
    EXPECT_EQ(channel->type, ANIMCURVE_BEZIER);
    EXPECT_EQ(channel->iterations, 4);
    EXPECT_EQ(channel->points, std::vector<CCurvePoint*>{other->points[0]});
    EXPECT_TRUE(channel->cache.empty()) << "a new shape empties the cache";
    EXPECT_TRUE(errors->Messages().empty());
}

// A class's members read and write only an object of the class: the
// class's shared prototype (where a static read that the statics lack
// looks), a struct whose prototype is the class's and an object of another
// class given it report that the property cannot be read or written, and
// no getter or setter runs on them.
TEST_F(AnimCurveMembers, MembersServeOnlyAnObjectOfTheirClass)
{
    curve->name = String_Duplicate("curve");
    Val plain;
    RValue_NewStruct(&plain.v);
    plain.v.obj->prototype = curve->prototype;
    CCurvePoint* point = channel->points[1];
    CAnimCurveChannel* other = curve->channels[1];
    // With a point's prototype, looking up "value" on this channel finds the point's member. If
    // its getter or setter ran, it would treat a channel as a point.
    other->prototype = point->prototype;
    const struct {
        const char* name;
        VXObjectBase* object;
        const char* member;
    } strangers[] = {
        {"the curve's prototype", curve->prototype, "name"},
        {"a struct whose prototype is the curve's", plain.v.obj, "name"},
        {"a channel whose prototype is a point's", other, "value"},
    };
    for (const auto& c : strangers) {
        SCOPED_TRACE(c.name);
        const int32_t id = MemberSlot(c.member);
        errors->Clear();
        Val out;
        // The same slot is first read and then written on each object, which is why exactly two
        // messages are expected, in this order.
        Variable_GetOnObject(c.object, id, ARRAY_INDEX_NO_INDEX, &out.v, false, false);
        EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
        const Val written = Real(9);
        Variable_SetOnObject(c.object, id, ARRAY_INDEX_NO_INDEX, &written.v);
        EXPECT_EQ(errors->Messages(), (std::vector<std::string>{"Unable to get property", "Unable to set property"}));
    }
    // The channel gets its own prototype back, taken from its sibling, before its members are read
    // again below.
    other->prototype = channel->prototype;
    // The writes of 9 must not have reached the real objects that share these prototypes either:
    // the curve keeps its name and the point its 10.
    EXPECT_STREQ(curve->name, "curve");
    EXPECT_EQ(point->value, 10.0f);
    EXPECT_EQ(Text(ReadMember(curve, "name")), "curve");
    EXPECT_EQ(Number(ReadMember(other, "iterations")), 8);
}

TEST_F(AnimCurveMembers, MisuseReportsItsMessageAndChangesNothing)
{
    // The index ARRAY_INDEX_NO_INDEX means the property as a whole. For a read the value is
    // unused.
    struct Case {
        const char* name;
        VXObjectBase* object;
        const char* member;
        bool write;
        int32_t index;
        Val value;
        const char* message;
    };
    // In the list with a number among the channels, entry 0 is a good channel and only entry 1 is
    // wrong. The list must therefore be refused as a whole and not kept up to the bad entry, which
    // the comparison with the saved lists after the loop shows.
    const Case cases[] = {
        {"ChannelOutsideTheList", curve, "channels", false, 5, Val(),
         "Trying to access entry 5 in an array with 2 elements"},
        {"PointOutsideTheList", channel, "points", false, -1, Val(),
         "Trying to access entry -1 in an array with 2 elements"},
        {"ANumberAmongTheChannels", curve, "channels", true, ARRAY_INDEX_NO_INDEX, ArrayOf({Object(channel), Real(3)}),
         "Entry 1 in array passed to channels property is not an animation curve channel"},
        {"AChannelAmongThePoints", channel, "points", true, ARRAY_INDEX_NO_INDEX, ArrayOf({Object(channel)}),
         "Entry 0 in array passed to points property is not a point"},
        {"OneChannelWritten", curve, "channels", true, 0, Object(channel),
         "Can't currently set an individual element of the channels property"},
        {"OnePointWritten", channel, "points", true, 1, Object(channel->points[0]),
         "Can't currently set an individual element of the points property"},
        {"IndexedName", curve, "name", false, 0, Val(), "trying to index a property which is not an array"},
        {"IndexedType", channel, "type", true, 2, Real(1), "trying to index a property which is not an array"},
        {"IndexedValue", channel->points[0], "value", true, 0, Real(1),
         "trying to index a property which is not an array"},
    };
    const std::vector<CAnimCurveChannel*> channels = curve->channels;
    const std::vector<CCurvePoint*> points = channel->points;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        // The counter is shared by all objects, so comparing it shows that no object took a new
        // stamp, not just the one written to.
        const int32_t counter = g_SequenceChangeCounter;
        if (c.write)
            WriteMember(c.object, c.member, c.value, c.index);
        else
            ReadMember(c.object, c.member, c.index);
        // Compares the full list, so a case that reports its message twice, or a second one with
        // it, fails too.
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(g_SequenceChangeCounter, counter) << "no new stamp";
    }
    EXPECT_EQ(curve->channels, channels);
    EXPECT_EQ(channel->points, points);
    EXPECT_EQ(channel->type, ANIMCURVE_LINEAR);
    EXPECT_EQ(channel->points[0]->value, 0.0f);
    errors->Clear();
    // Unlike an array with a wrong entry, a plain number written to a list property is dropped
    // without a message.
    WriteMember(curve, "channels", Real(4));
    EXPECT_TRUE(errors->Messages().empty()) << "a value that is no array is ignored";
    EXPECT_EQ(curve->channels, channels);
}

}  // namespace
