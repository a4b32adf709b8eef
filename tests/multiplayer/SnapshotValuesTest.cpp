// Script values through the snapshot encoding: each kind, sharing and
// cycles, instance values and references, methods and animation curves.
#include <cmath>
#include <functional>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

// Gives null for anything but a struct, so a test can assert on the result. The pointer leads into
// the struct and is good only while the value holding it lives.
RValue* StructMember(const Val& s, const char* name)
{
    return s.Kind() == VALUE_OBJECT ? Variable(s.v.obj, name) : nullptr;
}

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal and a NaN as different
// from itself. The memcpy reads the bits without breaking the aliasing rules.
uint64_t Bits(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return bits;
}

// The table of cases is built at static initialisation, so a row stores a function and the value
// is made only once its test runs. The check gets both values, because kinds that point to objects
// cannot be compared by their raw word.
struct ValueCase {
    const char* rule;
    std::function<Val()> make;
    std::function<void(const Val& made, const Val& read)> check;
};

// Compares the whole 64-bit payload, which suits kinds that keep their value in the word itself.
// Strings, arrays and structs come back at new addresses and need their own checks.
void SameKindAndPayload(const Val& made, const Val& read)
{
    EXPECT_EQ(read.Kind(), made.Kind());
    EXPECT_EQ(read.v.v64, made.v.v64);
}

const ValueCase kValueCases[] = {
    {"a real keeps all its bits", [] { return Real(1.0 / 3.0); },
     [](const Val& made, const Val& read) {
         // One third has no finite binary form, so any rounding on the way, such as a trip through
         // float or decimal text, would change its bits.
         EXPECT_EQ(read.Kind(), VALUE_REAL);
         EXPECT_EQ(Bits(read.v.real), Bits(made.v.real));
     }},
    {"an int32 comes back", [] { return Int32(-7); }, SameKindAndPayload},
    {"an int64 comes back", [] { return Int64((int64_t(1) << 40) + 3); }, SameKindAndPayload},
    {"a bool comes back", [] { return Bool(true); }, SameKindAndPayload},
    {"null comes back", [] { return Typed(VALUE_NULL, 0); }, SameKindAndPayload},
    {"undefined comes back", [] { return Undefined(); }, SameKindAndPayload},
    {"a string comes back", [] { return Str("h\xC3\xA9llo"); },
     [](const Val&, const Val& read) { EXPECT_EQ(Text(read), "h\xC3\xA9llo"); }},
    // A texture's pointer value is a page number where the texture has no
    // entry of the data file (a surface's), and -1 where there is none.
    {"a texture's page number comes back", [] { return Typed(VALUE_PTR, 3); }, SameKindAndPayload},
    {"a texture's page number two comes back", [] { return Typed(VALUE_PTR, 6); }, SameKindAndPayload},
    {"no texture's pointer comes back", [] { return Typed(VALUE_PTR, -1); }, SameKindAndPayload},
    {"an address comes back", [] { return Typed(VALUE_PTR, 0x7f12345670); }, SameKindAndPayload},
    {"with no saved instances a reference keeps its raw id",
     [] { return Typed(VALUE_REF, int64_t(kInstanceRefTag | 123456)); }, SameKindAndPayload},
    {"a null array comes back empty", [] { return Typed(VALUE_ARRAY, 0); },
     [](const Val&, const Val& read) {
         // What was written had no array behind it, but the reader makes an empty one, so code
         // using the result finds a real array of length 0.
         ASSERT_EQ(read.Kind(), VALUE_ARRAY);
         ASSERT_NE(read.v.arr, nullptr);
         EXPECT_EQ(read.v.arr->length, 0);
     }},
    {"an array held twice comes back once, counted twice",
     [] {
         // Both members hold the same array, so the second is written as a reference to the first
         // and the reader must not build it again.
         const Val shared = ArrayOf({Real(1), Str("two")});
         return StructWith({{"a", shared}, {"b", shared}});
     },
     [](const Val&, const Val& read) {
         RValue* a = StructMember(read, "a");
         RValue* b = StructMember(read, "b");
         ASSERT_TRUE(a && b);
         ASSERT_EQ(RValue_Kind(a), VALUE_ARRAY);
         EXPECT_EQ(a->arr, b->arr);
         // One count for each member. A third would mean that the reader had kept a hold of its
         // own, and the array would never be freed.
         EXPECT_EQ(a->arr->refCount, 2);
         EXPECT_STREQ(RValue_Text(&a->arr->items[1]), "two");
     }},
    {"a struct that holds itself comes back with the cycle",
     [] {
         // The struct is put into itself after it is made, so the reader meets a reference to an
         // object whose members it is still reading.
         Val s = StructWith({{"n", Real(5)}});
         SetVariable(s.v.obj, "me", s);
         return s;
     },
     [](const Val&, const Val& read) {
         ASSERT_EQ(read.Kind(), VALUE_OBJECT);
         RValue* me = StructMember(read, "me");
         ASSERT_NE(me, nullptr);
         EXPECT_EQ(me->obj, read.v.obj);
         EXPECT_EQ(StructMember(read, "n")->real, 5);
         EXPECT_STREQ(read.v.obj->className, "___struct___");
     }},
};

// Captures only the console and starts no room, since the rows of the table need no instances.
class SnapshotValueTable : public ::testing::TestWithParam<ValueCase> {
protected:
    ConsoleCapture consoles;
};

TEST_P(SnapshotValueTable, RoundTrip)
{
    // The original stays alive until the check has run, because the check compares against it.
    const Val made = GetParam().make();
    Val read;
    ASSERT_TRUE(ReadValue(WriteValue(made.v), &read));
    GetParam().check(made, read);
    EXPECT_EQ(consoles.error.Text(), "");
}

// Each row becomes a test of its own, so a new kind needs only a new row in the table.
INSTANTIATE_TEST_SUITE_P(Kinds, SnapshotValueTable, ::testing::ValuesIn(kValueCases));

class SnapshotValuesTest : public RollbackStateTest { };

TEST_F(SnapshotValuesTest, AKindTheFormatDoesNotCarryIsReportedAndReadsUndefined)
{
    const std::vector<uint8_t> bytes = WriteValue(Typed(VALUE_VEC3, 0).v);
    // Only the kind word is written, with no payload after it. The reader relies on this: it turns
    // the word into undefined, returns true and carries on with the next value.
    EXPECT_EQ(bytes, Bytes().Put<uint32_t>(VALUE_VEC3).data);
    // Takes the writer's report out of the capture, so the text compared at the end is the
    // reader's alone.
    EXPECT_EQ(consoles.error.Take(), "Can't serialize RValue with kind=4 (vec3).\n");
    Val read = Real(1);
    EXPECT_TRUE(ReadValue(bytes, &read));
    EXPECT_TRUE(read.IsUndefined());
    EXPECT_EQ(consoles.error.Text(), "Invalid RValue in deserialisation.\n");
}

// Pointer values a game makes of numbers and texts, at and above 2^62 where
// the engine's references have their words, and of a live reference's word,
// and the reference itself: each comes back from a state as the pointer
// value of the same word, alone, in an array and as a struct's member, and
// names nothing.
TEST_F(SnapshotValuesTest, PointerValuesComeBackAsTheirWordsAndNameNothing)
{
    StartWith({});
    const Val b = ArrayOf({Real(10), ArrayOf({Real(20)}), Real(30)});
    const Val q = Call("array_get", {b, Real(1), Bool(true)});
    // 2^62 is 4611686018427387904. The made words start there and reach up to INT64_MAX, and
    // 4.7e18 also lies above it, so plain numbers fall in the range where real references have
    // their words.
    const int64_t high = int64_t(1) << 62;
    // The last two entries carry the same word, once made from the number of the reference and
    // once as the reference itself; both must end up as a pointer value that names nothing.
    const Val made[] = {
        Call("ptr", {Int64(high)}),
        Call("ptr", {Int64(high + 1)}),
        Call("ptr", {Int64(high + (int64_t(1) << 40))}),
        Call("ptr", {Int64(INT64_MAX)}),
        Call("ptr", {Real(4.7e18)}),
        Call("ptr", {Str("4000000000001000")}),
        Call("ptr", {Call("int64", {q})}),
        q,
    };
    for (const Val& v : made) {
        const std::string word = std::to_string(v.v.v64);
        const struct {
            // The holder is encoded whole, so the pointer passes through the reader as an
            // outermost value, as an array item and as a struct member.
            const char* where;
            Val holder;
        } holders[] = {{"alone", v}, {"in an array", ArrayOf({v})}, {"as a member", StructWith({{"inner", v}})}};
        for (const auto& [where, holder] : holders) {
            Val read;
            ASSERT_TRUE(ReadValue(WriteValue(holder.v), &read)) << word << " " << where;
            const RValue* back = &read.v;
            if (read.Kind() == VALUE_ARRAY)
                back = Array_GetItemPtr(read.v.arr, 0);
            else if (read.Kind() == VALUE_OBJECT)
                back = Variable(read.v.obj, "inner");
            ASSERT_NE(back, nullptr) << word << " " << where;
            EXPECT_EQ(RValue_Kind(back), VALUE_PTR) << word << " " << where;
            EXPECT_EQ(back->v64, v.v.v64) << word << " " << where;
            EXPECT_EQ(PointerValue_Cell(back), nullptr) << word << " " << where;
            // A copy is passed on, so the call works on a value of its own and the one inside the
            // decoded holder stays as it was read.
            Val copy;
            RValue_Copy(&copy.v, back);
            Call("array_set", {copy, Real(0), Real(777)});
            // The reference was made for element 1 of b, the inner array. Had the value read still
            // led there, the call above would have turned its 20 into 777.
            EXPECT_EQ(b.v.arr->items[1].arr->items[0].real, 20) << word << " " << where;
        }
    }
    EXPECT_EQ(consoles.error.Text(), "");
}

// A struct {m: a method of a function that is gone, bound to 3; w: an object
// of a kind that cannot be made, with a variable; after: 7}.
std::vector<uint8_t> UnmadeObjects()
{
    Bytes b;
    b.Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_STRUCT).Put<uint8_t>(0).Put<int32_t>(0);
    // Three variables follow, each as a slot and a value; the first is the method.
    b.Put<int32_t>(3).Put<int32_t>(Slot("m"));
    b.Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_METHOD).Put<uint8_t>(0).Put<int32_t>(1);
    // The -1 stands for the function that is gone. The bound 3 is in the stream all the same, so
    // the reader has to consume it although no method comes of it.
    b.Put<int32_t>(-1).Put<int32_t>(1).Put<uint32_t>(VALUE_REAL).Put(3.0).Put<int32_t>(0);
    b.Put<int32_t>(Slot("w"));
    b.Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_SEQUENCE).Put<uint8_t>(0).Put<int32_t>(2);
    // The object that cannot be made still has a variable with a text in it, which must be read
    // and thrown away.
    b.Put<int32_t>(1).Put<int32_t>(Slot("inner")).Put<uint32_t>(VALUE_STRING).Text("dropped");
    // Comes last as the probe: it reads as 7 only if the reader consumed exactly the bytes of the
    // two objects before it.
    b.Put<int32_t>(Slot("after")).Put<uint32_t>(VALUE_REAL).Put(7.0);
    return b.data;
}

TEST_F(SnapshotValuesTest, ObjectsThatCannotBeRebuiltReadUndefinedAndTheStreamStaysInStep)
{
    Val read;
    ASSERT_TRUE(ReadValue(UnmadeObjects(), &read));
    ASSERT_EQ(read.Kind(), VALUE_OBJECT);
    EXPECT_EQ(RValue_Kind(StructMember(read, "m")), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(StructMember(read, "w")), VALUE_UNDEFINED);
    ASSERT_NE(StructMember(read, "after"), nullptr);
    EXPECT_EQ(StructMember(read, "after")->real, 7.0);
    // Only the object kind is reported; a method whose function is gone turns into undefined
    // without a word.
    EXPECT_EQ(consoles.error.Text(), "No idea how to create OBJECT_KIND=8.\n");
}

TEST_F(SnapshotValuesTest, AMethodComesBackForItsFunctionBoundToItsSavedSelf)
{
    // Has to be set before StartWith, so that the script is there when the room starts and index
    // 100000 has a function to name.
    startScripts = {
        {"lxl_Script_step", [](VXObjectBase*, VXObjectBase*, RValue& r, int, RValue**) -> RValue& { return r; }}};
    StartWith({});
    const Val self = StructWith({{"tag", Real(5)}});
    const Val method = Call("method", {self, Real(100000)});
    ASSERT_NE(Method_FromValue(&method.v), nullptr);
    const Val unbound = Call("method", {Undefined(), Real(100000)});
    // The struct bound to the method is also held as "owner", which lets the test tell a shared
    // self from a second copy with the same contents.
    const Val holder = StructWith({{"m", method}, {"u", unbound}, {"owner", self}});

    Val read;
    ASSERT_TRUE(ReadValue(WriteValue(holder.v), &read));
    // Both pointers lead into the value just read, so they are good only while it lives.
    const CScriptRef* m = Method_FromValue(StructMember(read, "m"));
    const CScriptRef* u = Method_FromValue(StructMember(read, "u"));
    ASSERT_TRUE(m && u);
    EXPECT_EQ(Method_GetFunctionIndex(m), 100000);
    ASSERT_EQ(RValue_Kind(&m->boundSelf), VALUE_OBJECT);
    EXPECT_EQ(m->boundSelf.obj, StructMember(read, "owner")->obj) << "the saved self, shared with the struct";
    // The method made with undefined as its self comes back with the unset kind, not with
    // undefined.
    EXPECT_EQ(RValue_Kind(&u->boundSelf), VALUE_UNSET);
}

TEST_F(SnapshotValuesTest, AChannelHeldByACurveAndAVariableComesBackAsTwo)
{
    StartWith({});
    CAnimCurve* curve = AnimCurveManager_Create();
    auto* channel = new CAnimCurveChannel();
    channel->name = String_Duplicate("x");
    auto* point = new CCurvePoint();
    point->posx = 0.5f;
    point->value = 2.0f;
    channel->SetPoints(&point, 1);
    curve->SetChannels(&channel, 1);
    curve->name = String_Duplicate("bounce");
    curve->fromDataFile = true;
    // The same channel is reachable through the curve and through a variable, and both paths are
    // written.
    const Val holder = StructWith({{"curve", Object(curve)}, {"channel", Object(channel)}});

    Val read;
    ASSERT_TRUE(ReadValue(WriteValue(holder.v), &read));
    auto* readCurve = static_cast<CAnimCurve*>(StructMember(read, "curve")->obj);
    auto* readChannel = static_cast<CAnimCurveChannel*>(StructMember(read, "channel")->obj);
    ASSERT_EQ(readCurve->objectKind, OBJECT_KIND_ANIMCURVE);
    ASSERT_EQ(readChannel->objectKind, OBJECT_KIND_ANIMCURVE_CHANNEL);
    EXPECT_NE(readCurve, curve);
    // The curve read back is registered under an index of its own, so a lookup by index finds it
    // and not the original.
    EXPECT_EQ(AnimCurveManager_GetCurve(readCurve->index), readCurve) << "a new curve of the table";
    EXPECT_STREQ(readCurve->name, "bounce");
    EXPECT_TRUE(readCurve->fromDataFile);
    ASSERT_EQ(readCurve->channels.size(), 1u);
    // Unlike arrays and structs, the sharing is not kept here: the curve's channel and the
    // variable's are two objects with equal contents.
    EXPECT_NE(readCurve->channels[0], readChannel);
    for (const CAnimCurveChannel* c : {readCurve->channels[0], readChannel}) {
        EXPECT_STREQ(c->name, "x");
        ASSERT_EQ(c->points.size(), 1u);
        // Exact comparison is sound, as 0.5 and 2.0 have exact float forms.
        EXPECT_EQ(c->points[0]->posx, 0.5f);
        EXPECT_EQ(c->points[0]->value, 2.0f);
    }
}

TEST_F(SnapshotValuesTest, AnyNonZeroFromDataFileFlagReadsAsSet)
{
    StartWith({});
    Bytes b;
    b.Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_ANIMCURVE).Put<uint8_t>(0);
    // After the name come a channel count of zero and the flag as a whole int32. The 7 shows that
    // the reader tests for non-zero and does not compare with 1.
    b.Put<int32_t>(0).Text("c").Put<int32_t>(0).Put<int32_t>(7).Put<int32_t>(0);
    Val read;
    ASSERT_TRUE(ReadValue(b.data, &read));
    ASSERT_EQ(read.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(static_cast<CAnimCurve*>(read.v.obj)->fromDataFile);
}

TEST_F(SnapshotValuesTest, AnInstanceHoldingItselfIsWrittenAsMinusOneAndComesBackAsItself)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* self = Find(100001);
    SetVariable(self, "me", Object(self));
    // The instance being written is passed along, so the writer can recognise it and put -1 where
    // its id would go. Neither a reference tag nor a RefID follows, only the object index.
    EXPECT_EQ(WriteValue(*Variable(self, "me"), self),
              Bytes()
                  .Put<uint32_t>(VALUE_OBJECT)
                  .Put<int32_t>(0)
                  .Put<int32_t>(OBJECT_KIND_INSTANCE)
                  .Put<int32_t>(-1)
                  .Put<int32_t>(kManaged)
                  .data);
    const Snapshot snapshot = Save();
    // Overwritten before the load, so finding the instance again shows that the load restored it.
    SetVariable(self, "me", Real(0));
    ASSERT_TRUE(Load(snapshot));
    ASSERT_EQ(RValue_Kind(Variable(self, "me")), VALUE_OBJECT);
    EXPECT_EQ(Variable(self, "me")->obj, self);
}

TEST_F(SnapshotValuesTest, AReferenceToAnInstanceOutsideTheSavedListReadsUndefined)
{
    // The managed instances are in the saved list and the plain one is not. All three are still
    // alive at the load, so it is the list that decides which reference survives, not whether the
    // instance exists.
    StartWith({Placed(kManaged, 100001), Placed(kPlain, 100002), Placed(kManaged, 100003)});
    CInstance* a = Find(100001);
    SetVariable(a, "plain", Typed(VALUE_REF, int64_t(kInstanceRefTag | 100002)));
    SetVariable(a, "managed", Typed(VALUE_REF, int64_t(kInstanceRefTag | 100003)));
    const Snapshot snapshot = Save();
    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(RValue_Kind(Variable(a, "plain")), VALUE_UNDEFINED);
    ASSERT_EQ(RValue_Kind(Variable(a, "managed")), VALUE_REF);
    EXPECT_EQ(uint64_t(Variable(a, "managed")->v64), kInstanceRefTag | 100003);
}

TEST_F(SnapshotValuesTest, AnArraySharedByTwoInstancesIsWrittenOnceAndComesBackShared)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    const Val shared = ArrayOf({Str("shared-marker"), Real(2)});
    SetVariable(Find(100001), "list", shared);
    SetVariable(Find(100002), "list", shared);
    const Snapshot snapshot = Save();
    const std::string text(snapshot.bytes.begin(), snapshot.bytes.end());
    // The first and the last place where the text is found are the same when it was written once;
    // a second copy of the array would put them apart.
    EXPECT_EQ(text.find("shared-marker"), text.rfind("shared-marker"));

    ASSERT_TRUE(Load(snapshot));
    RValue* a = Variable(Find(100001), "list");
    RValue* b = Variable(Find(100002), "list");
    ASSERT_EQ(RValue_Kind(a), VALUE_ARRAY);
    // The test still holds the old array, so its memory cannot have been reused and a different
    // address really means a new array.
    EXPECT_NE(a->arr, shared.v.arr) << "a new array";
    EXPECT_EQ(a->arr, b->arr);
    // One count for each of the two instance variables, with none left over from the load.
    EXPECT_EQ(a->arr->refCount, 2);
}

TEST_F(SnapshotValuesTest, AnInstanceValueNamingAnInstanceRecreatedLaterInTheLoadIsFilledIn)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    SetVariable(Find(100001), "friend", Object(Find(100002)));
    const Snapshot snapshot = Save();
    // Taken away so that the load has to make it again. The record of 100001 names it before it
    // exists, so the value can only be completed later in the load.
    Remove(100002);
    ASSERT_EQ(Find(100002), nullptr);

    ASSERT_TRUE(Load(snapshot));
    // Looked up again by id, because the load makes a new instance and a pointer from before the
    // removal would not lead to it.
    CInstance* recreated = Find(100002);
    ASSERT_NE(recreated, nullptr);
    ASSERT_EQ(RValue_Kind(Variable(Find(100001), "friend")), VALUE_OBJECT);
    EXPECT_EQ(Variable(Find(100001), "friend")->obj, recreated);
}

// An instance value naming an instance that the load does not make again
// (one outside the saved list, gone by then) reads as undefined, never as a
// struct value without its object.
TEST_F(SnapshotValuesTest, AnInstanceValueNamingAnInstanceGoneByTheLoadReadsUndefined)
{
    // The plain instance is outside the saved list, so the snapshot names it in a variable but has
    // no record to make it from.
    StartWith({Placed(kManaged, 100001), Placed(kPlain, 100002)});
    SetVariable(Find(100001), "friend", Object(Find(100002)));
    const Snapshot snapshot = Save();
    Remove(100002);
    ASSERT_EQ(Find(100002), nullptr);

    // Cleared so that the comparison below sees only what the load reports.
    consoles.error.Clear();
    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(RValue_Kind(Variable(Find(100001), "friend")), VALUE_UNDEFINED);
    EXPECT_EQ(consoles.error.Take(),
              "Couldn't find instance 100002 of object 1 (plain) referenced in rollback data.\n");
}

TEST_F(SnapshotValuesTest, RealsAndInstanceFieldsComeBackExactly)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    // Neither 1.1 nor one third has an exact binary form, so equality after the load shows that
    // the floats travelled as bits and were not converted.
    i->x = 1.1f;
    i->imageAngle = 1.0f / 3.0f;
    SetVariable(i, "r", Real(0.1));
    const Snapshot snapshot = Save();
    // Changed after the save; otherwise a load that did nothing would pass as well.
    i->x = 0;
    i->imageAngle = 0;
    SetVariable(i, "r", Real(0));
    ASSERT_TRUE(Load(snapshot));
    EXPECT_EQ(i->x, 1.1f);
    EXPECT_EQ(i->imageAngle, 1.0f / 3.0f);
    EXPECT_EQ(Bits(Variable(i, "r")->real), Bits(0.1));
}

TEST_F(SnapshotValuesTest, AStaleBoundingBoxIsBroughtUpToDateBySaving)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    // A value no real box here would have, so a box that was never worked out again is easy to
    // tell.
    i->bboxLeft = i->bboxRight = i->bboxTop = i->bboxBottom = -999.0f;
    // Moving the instance only marks the box as stale; the old numbers stay in place until
    // something asks for it.
    i->SetPosition(40.0f, 50.0f);
    ASSERT_TRUE(i->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    const Snapshot snapshot = Save();
    // Saving changes the live instance here: it works out the box and clears the mark, so the
    // snapshot does not carry the stale numbers.
    EXPECT_FALSE(i->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_NE(i->bboxLeft, -999.0f);

    // Starts 8 bytes in, where the instance list begins. Reading it this way makes separate
    // instances to compare with the live one, which a load would have overwritten.
    ReadBuffer in(snapshot.bytes, 8);
    std::vector<CInstance*> decoded;
    ASSERT_TRUE(Rollback_ReadInstanceList(&in.buffer, &decoded));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0]->bboxLeft, i->bboxLeft);
    EXPECT_EQ(decoded[0]->bboxBottom, i->bboxBottom);
    EXPECT_EQ(decoded[0]->x, 40.0f);
    EXPECT_EQ(decoded[0]->objectIndex, kManaged);
    Rollback_FreeInstanceList(&decoded);
}

TEST_F(SnapshotValuesTest, DetachedInstancesAreFreedWithTheValuesThatHoldThem)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* live = Find(100001);
    Val own;
    RValue_NewStruct(&own.v);
    own.v.obj->SetupAsStruct();
    SetVariable(own.v.obj, "dispose", Object(live));
    // Closes a ring: the instance holds the struct and the struct holds the instance, so the
    // decoded copy has to be wired up in the same way.
    SetVariable(live, "own", own);
    const Snapshot snapshot = Save();

    ReadBuffer in(snapshot.bytes, 8);
    std::vector<CInstance*> decoded;
    ASSERT_TRUE(Rollback_ReadInstanceList(&in.buffer, &decoded));
    ASSERT_EQ(decoded.size(), 1u);
    const RValue* held = Variable(Variable(decoded[0], "own")->obj, "dispose");
    // The link must lead to the decoded copy. If it led to the live instance, freeing the copy or
    // collecting its struct could reach the instance still in the room.
    ASSERT_EQ(held->obj, decoded[0]) << "the struct names the detached instance";
    // While it exists, the decoded copy is listed under its object beside the live instance, which
    // makes two; freeing the list has to take it out again.
    EXPECT_EQ(ObjectIds(kManaged).size(), 2u);
    Rollback_FreeInstanceList(&decoded);
    EXPECT_EQ(ObjectIds(kManaged), (std::vector<int32_t>{100001}));
    // Collects up to the oldest generation and waits for the collector's thread, so the struct
    // left behind by the freed copy is dealt with before the live instance is checked.
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
    EXPECT_EQ(Find(100001), live);
}

}  // namespace
