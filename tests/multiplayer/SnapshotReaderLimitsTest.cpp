// The reader on bytes it cannot trust: snapshots cut short or claiming more
// than they hold end the read with false, having made no more than the
// bytes could describe; preferences from other players carry only plain data.
#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Value/PointerValue.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

// Callers subtract two readings taken around a read, so only the difference counts and whatever
// was in use before the read drops out.
int64_t HeapInUse()
{
    return MemoryManager_DumpUsage(nullptr, nullptr, true);
}

// What a read may make of the bytes: a few objects for every byte, and no more.
int64_t Allowance(size_t bytes)
{
    // The fixed 64 KiB lets even an empty input pay for the reader's own bookkeeping; 100 bytes
    // give 65536 + 6400 = 71936. The cast keeps the sum signed, so it compares correctly with a
    // heap difference that may be negative.
    return 64 * 1024 + 64 * int64_t(bytes);
}

// The read helpers here wrap each read in the same heap check, so a test that goes through them
// checks both the result and the memory the read took.
class SnapshotReaderLimitsTest : public RollbackStateTest {
protected:
    // A room whose instances hold every kind of value the format carries.
    std::vector<uint8_t> RichSection()
    {
        StartWith({Placed(kManaged, 100001), Placed(kKeeper, 100002), Placed(kPlain, 100003)});
        CInstance* a = Find(100001);
        CInstance* b = Find(100002);
        // Called for its effect on the instance, not its result: the first record then has the
        // path block that the variable count offset in CountsTheBytesCannotHoldEndWithFalse steps
        // over.
        a->PathState();
        Val s;
        RValue_NewStruct(&s.v);
        s.v.obj->SetupAsStruct();
        // The struct now holds itself, so the section has a cycle, and cuts can fall inside a
        // reference back to an object that is still being read.
        SetVariable(s.v.obj, "me", s);
        SetVariable(s.v.obj, "text", Str("inside"));
        SetVariable(a, "s", s);
        // Mixes a number, a text, an array value with no array behind it and the struct that "s"
        // already holds, so one list covers plain items, a null and a shared object.
        SetVariable(a, "list", ArrayOf({Real(1), Str("two"), Typed(VALUE_ARRAY, 0), s}));
        SetVariable(a, "other", Object(b));
        SetVariable(a, "ref", Typed(VALUE_REF, int64_t(kInstanceRefTag | 100002)));
        SetVariable(b, "shared", s);
        SetVariable(b, "wide", Int64(-5));
        CAnimCurve* curve = AnimCurveManager_Create();
        auto* channel = new CAnimCurveChannel();
        auto* point = new CCurvePoint();
        // SetPoints and SetChannels take an array of pointers and a count; the address of a single
        // pointer with 1 serves as an array of one.
        channel->SetPoints(&point, 1);
        curve->SetChannels(&channel, 1);
        SetVariable(b, "curve", Object(curve));
        const Snapshot snapshot = Save();
        // The instance list starts 8 bytes into a snapshot, and the last 72 bytes are not part of
        // it. Both ends have to go: with the tail left on, a cut inside it would still leave a
        // whole list, and the read would rightly return true.
        return std::vector<uint8_t>(snapshot.bytes.begin() + 8, snapshot.bytes.end() - 72);
    }

    // Reads the bytes as an instance section; the heap must not grow past the allowance.
    bool ReadSection(const std::vector<uint8_t>& bytes)
    {
        ReadBuffer in(bytes);
        std::vector<CInstance*> instances;
        // Taken after the buffer is set up, so the storage of the input itself is not charged to
        // the read.
        const int64_t before = HeapInUse();
        const bool whole = Rollback_ReadInstanceList(&in.buffer, &instances);
        // Measured while the instances are still held. After the free below, a read that had built
        // far too much could look cheap.
        EXPECT_LE(HeapInUse() - before, Allowance(bytes.size())) << bytes.size() << " bytes";
        // Runs after a failed read too, because the list can already hold instances decoded before
        // the bytes ran out.
        Rollback_FreeInstanceList(&instances);
        return whole;
    }

    // The same check for a single value in a chosen mode; the value read is still held when the
    // heap is measured, so what it keeps is counted.
    bool ReadLimited(const std::vector<uint8_t>& bytes, RollbackReadMode mode)
    {
        Val read;
        const int64_t before = HeapInUse();
        const bool whole = ReadValue(bytes, &read, mode);
        EXPECT_LE(HeapInUse() - before, Allowance(bytes.size()));
        return whole;
    }
};

TEST_F(SnapshotReaderLimitsTest, EverySectionCutShortEndsWithFalse)
{
    const std::vector<uint8_t> section = RichSection();
    // The uncut section has to read first; otherwise the failures below could come from a section
    // that was wrong from the start.
    ASSERT_TRUE(ReadSection(section));
    // Goes byte by byte from an empty input to one byte short, so cuts fall inside fields as well
    // as between them.
    for (size_t length = 0; length < section.size(); ++length)
        EXPECT_FALSE(ReadSection(std::vector<uint8_t>(section.begin(), section.begin() + std::ptrdiff_t(length))))
            << "cut at " << length;
}

TEST_F(SnapshotReaderLimitsTest, ALoadOfASectionCutShortEndsWithFalse)
{
    const std::vector<uint8_t> section = RichSection();
    Snapshot snapshot = Save();
    // Keeps the 8 bytes before the list and half of the list: a section of 1000 bytes leaves 508,
    // so the load has to fail partway through the instances.
    snapshot.bytes.resize(8 + section.size() / 2);
    EXPECT_FALSE(Load(snapshot));
    // Here the instance bytes stay whole and only the id list is cut, so the failure can only come
    // from reading the ids.
    Snapshot noList = Save();
    noList.ids.resize(6);
    EXPECT_FALSE(Load(noList)) << "a list that does not hold its count";
}

TEST_F(SnapshotReaderLimitsTest, CountsTheBytesCannotHoldEndWithFalse)
{
    const std::vector<uint8_t> section = RichSection();
    // The instance count, then the first record's variable count (after its path block).
    for (size_t at : {size_t(0), size_t(4 + 188 + 52 + 10)}) {
        std::vector<uint8_t> claimed = section;
        // Positive, so a check for negative counts does not catch it, and so close to the top of
        // int32 that multiplying it by an element size of two or more no longer fits in 32 signed
        // bits.
        const int32_t huge = 0x7FFFFFF0;
        // The second offset is 4 + 188 + 52 + 10 = 254, which is not a multiple of four, so the
        // count is copied bytewise instead of stored through an int32 pointer. The offsets follow
        // the record layout: if the fixed part of a record changes size, they must change too, or
        // the write hits another field.
        memcpy(claimed.data() + at, &huge, 4);
        EXPECT_FALSE(ReadSection(claimed)) << "count at " << at;
    }
}

// Builds arrays of length one, each holding the next, with undefined innermost. A level takes 4 +
// 1 + 4 + 4 = 13 bytes and the end 4, so depth 1001 gives 13017 bytes. Each level has its own
// RefID, as each is a new object.
std::vector<uint8_t> NestedArrays(int32_t depth)
{
    Bytes b;
    for (int32_t i = 0; i < depth; ++i)
        b.Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(ROLLBACK_REF_NEW).Put<int32_t>(i).Put<int32_t>(1);
    b.Put<uint32_t>(VALUE_UNDEFINED);
    return b.data;
}

// Writes a struct value up to its variable count; the caller appends that many pairs of variable
// id and value. The zero after the kind says that an object follows, where a 1 means there is
// none.
std::vector<uint8_t> StructHead(int32_t refId, int32_t count)
{
    Bytes b;
    b.Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(0).Put<int32_t>(OBJECT_KIND_STRUCT);
    b.Put<uint8_t>(ROLLBACK_REF_NEW).Put<int32_t>(refId).Put<int32_t>(count);
    return b.data;
}

// The report is the exact console text expected from a read in State mode; an empty one means the
// read fails without saying anything.
struct MalformedValue {
    const char* rule;
    std::vector<uint8_t> bytes;
    const char* report;
};

std::vector<MalformedValue> MalformedValues()
{
    // Takes the head by value, so it can be extended and returned without touching the caller's
    // bytes.
    auto with = [](std::vector<uint8_t> head, const Bytes& tail) {
        head.insert(head.end(), tail.data.begin(), tail.data.end());
        return head;
    };
    // The first case claims 0x10000000 items and brings 8 bytes for them. Its 21 bytes allow 65536
    // + 1344 = 66880 bytes of heap, while room for the claimed items at even one byte each would
    // be 256 MiB, so the length must be checked before anything is allocated. In the case of
    // another kind, RefID 0 is the enclosing struct, while the member asks for an array.
    return {
        {"an array longer than the bytes left",
         Bytes().Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(0).Put<int32_t>(0).Put<int32_t>(0x10000000).Put(0.0).data, ""},
        {"a negative array length",
         Bytes().Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(0).Put<int32_t>(0).Put<int32_t>(-3).data, ""},
        {"a string without its zero byte", Bytes().Put<uint32_t>(VALUE_STRING).Put<uint8_t>('a').data, ""},
        {"more variables than the bytes left", StructHead(0, 0x1000000), ""},
        {"a seen RefID that names nothing read before",
         Bytes().Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(ROLLBACK_REF_SEEN).Put<int32_t>(4).data,
         "RefID 4 has no object (malformed input?).\n"},
        {"a seen RefID that names an object of another kind",
         with(StructHead(0, 1),
              Bytes().Put<int32_t>(100001).Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(ROLLBACK_REF_SEEN).Put<int32_t>(0)),
         "RefID 0 has no object (malformed input?).\n"},
        {"an unknown reference kind", Bytes().Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(9).Put<int32_t>(0).data,
         "Invalid ReferenceKind 9 (malformed input?).\n"},
        {"a root tag for an array", Bytes().Put<uint32_t>(VALUE_ARRAY).Put<uint8_t>(ROLLBACK_REF_ROOT).data,
         "Invalid ReferenceKind 2 (malformed input?).\n"},
        {"more channels than the bytes left",
         Bytes()
             .Put<uint32_t>(VALUE_OBJECT)
             .Put<int32_t>(0)
             .Put<int32_t>(OBJECT_KIND_ANIMCURVE)
             .Put<uint8_t>(0)
             .Put<int32_t>(0)
             .Text("c")
             .Put<int32_t>(0x1000000)
             .Put<int32_t>(0)
             .data,
         ""},
        {"more points than the bytes left",
         Bytes()
             .Put<uint32_t>(VALUE_OBJECT)
             .Put<int32_t>(0)
             .Put<int32_t>(OBJECT_KIND_ANIMCURVE_CHANNEL)
             .Put<uint8_t>(0)
             .Put<int32_t>(0)
             .Text("x")
             .Put<int32_t>(0)
             .Put<int32_t>(16)
             .Put<int32_t>(0x1000000)
             .data,
         ""},
        {"values nested deeper than the reader goes", NestedArrays(1001),
         "Values nested more than 1000 deep (malformed input?).\n"},
    };
}

TEST_F(SnapshotReaderLimitsTest, MalformedValuesEndWithFalse)
{
    StartWith({});
    // 999 arrays around the undefined make 1000 values and are accepted, so the 1001 arrays in the
    // table fail for their depth and not for the way they are encoded.
    ASSERT_TRUE(ReadLimited(NestedArrays(999), RollbackReadMode::State));
    for (const MalformedValue& malformed : MalformedValues()) {
        // Cleared in each round, because the Preferences read at the end of the previous round may
        // have left text behind.
        consoles.error.Clear();
        EXPECT_FALSE(ReadLimited(malformed.bytes, RollbackReadMode::State)) << malformed.rule;
        EXPECT_EQ(consoles.error.Text(), malformed.report) << malformed.rule;
        // Only the result is compared here: preferences can turn a value away for its kind before
        // they reach the malformed part, so the report need not match.
        EXPECT_FALSE(ReadLimited(malformed.bytes, RollbackReadMode::Preferences)) << malformed.rule;
    }
}

TEST_F(SnapshotReaderLimitsTest, TheWriterRefusesValuesNestedDeeperThanTheReaderGoes)
{
    StartWith({});
    Val nested = Real(1);
    // With a limit of 1000 the loop adds 999 arrays around the number, which is 1000 values deep
    // and still fits; the array added after the first read makes 1001 and must be refused.
    for (int32_t i = 1; i < ROLLBACK_MAX_NESTING; ++i)
        nested = ArrayOf({nested});
    Val back;
    EXPECT_TRUE(ReadValue(WriteValue(nested.v), &back)) << "as deep as the reader goes";
    nested = ArrayOf({nested});
    consoles.error.Clear();
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    RollbackSerialiser s;
    RollbackSerialiser_Init(&s, {});
    // Calls the serialiser directly, since the test needs its return value; the serialiser is
    // destroyed after the failure as after a success.
    EXPECT_FALSE(RollbackSerialiser_WriteValue(&s, &buffer, nullptr, &nested.v));
    RollbackSerialiser_Destroy(&s);
    EXPECT_EQ(consoles.error.Text(), "Values nested more than 1000 deep.\n");
}

TEST_F(SnapshotReaderLimitsTest, PreferencesHoldOnlyPlainData)
{
    StartWith({});
    Val plain;
    RValue_NewStruct(&plain.v);
    plain.v.obj->SetupAsStruct();
    SetVariable(plain.v.obj, "name", Str("p"));
    // One item for each of five plain kinds; the length of 5 checked below shows that none was
    // dropped on the way.
    SetVariable(plain.v.obj, "list", ArrayOf({Real(1), Int32(2), Int64(3), Bool(true), Undefined()}));
    SetVariable(plain.v.obj, "none", Typed(VALUE_NULL, 0));
    Val read;
    ASSERT_TRUE(ReadValue(WriteValue(plain.v), &read, RollbackReadMode::Preferences));
    ASSERT_EQ(read.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(RValue_Text(Variable(read.v.obj, "name")), "p");
    EXPECT_EQ(Variable(read.v.obj, "list")->arr->length, 5);

    // The bytes are the same for each object kind except for the kind field, so the kind is what
    // tells the cases apart.
    auto object = [](int32_t kind) {
        return Bytes()
            .Put<uint32_t>(VALUE_OBJECT)
            .Put<int32_t>(0)
            .Put<int32_t>(kind)
            .Put<uint8_t>(0)
            .Put<int32_t>(0)
            .Put<int32_t>(0)
            .Put<int32_t>(0)
            .data;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"a pointer", WriteValue(Typed(VALUE_PTR, 0x1234).v)},
        {"an instance reference", WriteValue(Typed(VALUE_REF, int64_t(kInstanceRefTag | 100001)).v)},
        {"a vector", Bytes().Put<uint32_t>(VALUE_VEC3).data},
        {"an instance", object(OBJECT_KIND_INSTANCE)},
        {"a method", object(OBJECT_KIND_METHOD)},
        {"a curve", object(OBJECT_KIND_ANIMCURVE)},
        {"a channel", object(OBJECT_KIND_ANIMCURVE_CHANNEL)},
        {"a point", object(OBJECT_KIND_ANIMCURVE_POINT)},
    };
    for (const auto& [what, bytes] : refused) {
        // Starts as a number, so finding undefined afterwards shows that the failed read reset the
        // value and did not just leave it alone.
        Val value = Real(1);
        EXPECT_FALSE(ReadValue(bytes, &value, RollbackReadMode::Preferences)) << what;
        EXPECT_TRUE(value.IsUndefined()) << what;
        // Wraps the refused value as the only member of a struct that would be allowed by itself,
        // so the check has to apply to members as well as to the outermost value.
        std::vector<uint8_t> nested = StructHead(0, 1);
        const int32_t slot = Slot("inner");
        nested.insert(nested.end(), reinterpret_cast<const uint8_t*>(&slot),
                      reinterpret_cast<const uint8_t*>(&slot) + 4);
        nested.insert(nested.end(), bytes.begin(), bytes.end());
        EXPECT_FALSE(ReadValue(nested, &value, RollbackReadMode::Preferences)) << what << " inside a struct";
    }
    consoles.error.Clear();
}

// Bytes that would name what they cannot: a struct value without its
// object, bare or as a member, in a game state and in preferences, reads as
// undefined; the word of an element reference that this process made, bare,
// with marks above the kind and in an array, and the word of a cell passed
// by reference, read as the pointer values they were, which name nothing.
// The array the word names keeps its element.
TEST_F(SnapshotReaderLimitsTest, NoValueReadNamesAnObjectOrAReferenceOfThisRun)
{
    StartWith({});
    const Val b = ArrayOf({Real(10), ArrayOf({Real(20)}), Real(30)});
    // With true as the third argument the call returns a reference to element 1 instead of its
    // value, which is why the kind is a pointer.
    const Val q = Call("array_get", {b, Real(1), Bool(true)});
    ASSERT_EQ(q.Kind(), VALUE_PTR);
    // Points into the storage of b, so it stays valid only while that array is not resized; the
    // cell holds the inner array [20].
    RValue* inner = &b.v.arr->items[1];
    const CellReference passed(inner);
    // Encodes a struct with one variable, "inner", so the loop below can look up the same name for
    // each case made here.
    const auto member = [](const Bytes& value) {
        std::vector<uint8_t> bytes = StructHead(0, 1);
        const int32_t slot = Slot("inner");
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&slot), reinterpret_cast<const uint8_t*>(&slot) + 4);
        bytes.insert(bytes.end(), value.data.begin(), value.data.end());
        return bytes;
    };
    const Bytes nullObject = Bytes().Put<uint32_t>(VALUE_OBJECT).Put<int32_t>(1);
    const Bytes word = Bytes().Put<uint32_t>(VALUE_PTR).Put(uint64_t(q.v.v64));
    const Bytes marked = Bytes().Put<uint32_t>(VALUE_PTR | 0x80000000u).Put(uint64_t(q.v.v64));
    const Bytes cell = Bytes().Put<uint32_t>(VALUE_PTR).Put(uint64_t(passed.Value().v64));
    const Bytes inArray = Bytes()
                              .Put<uint32_t>(VALUE_ARRAY)
                              .Put<uint8_t>(ROLLBACK_REF_NEW)
                              .Put<int32_t>(1)
                              .Put<int32_t>(1)
                              .Put<uint32_t>(VALUE_PTR)
                              .Put(uint64_t(q.v.v64));
    // Stands for a value that should be undefined, both where the read succeeds without an object
    // and where preferences refuse it.
    const uint64_t none = 0;
    const struct {
        const char* rule;
        std::vector<uint8_t> bytes;
        RollbackReadMode mode;
        bool whole;
        uint64_t word;  // of the pointer value read; none for undefined
    } cases[] = {
        {"a null object in a state", nullObject.data, RollbackReadMode::State, true, none},
        {"a null object in preferences", nullObject.data, RollbackReadMode::Preferences, true, none},
        {"a null object as a member in a state", member(nullObject), RollbackReadMode::State, true, none},
        {"a null object as a member in preferences", member(nullObject), RollbackReadMode::Preferences, true, none},
        {"the reference's word", word.data, RollbackReadMode::State, true, uint64_t(q.v.v64)},
        {"the reference's word with a mark", marked.data, RollbackReadMode::State, true, uint64_t(q.v.v64)},
        {"the reference's word in an array", inArray.data, RollbackReadMode::State, true, uint64_t(q.v.v64)},
        {"the reference's word as a member", member(word), RollbackReadMode::State, true, uint64_t(q.v.v64)},
        {"the reference's word in preferences", word.data, RollbackReadMode::Preferences, false, none},
        {"the passed cell's word", cell.data, RollbackReadMode::State, true, uint64_t(passed.Value().v64)},
    };
    for (const auto& row : cases) {
        Val read = Real(1);
        EXPECT_EQ(ReadValue(row.bytes, &read, row.mode), row.whole) << row.rule;
        // Steps into the struct or array to reach the value under test. A refused read, or a null
        // object read bare, leaves undefined, and then the value itself is checked.
        const RValue* held = &read.v;
        if (read.Kind() == VALUE_OBJECT && read.v.obj)
            held = Variable(read.v.obj, "inner");
        else if (read.Kind() == VALUE_ARRAY)
            held = Array_GetItemPtr(read.v.arr, 0);
        ASSERT_NE(held, nullptr) << row.rule;
        Val value;
        RValue_Copy(&value.v, held);
        if (row.word == none) {
            EXPECT_EQ(value.Kind(), VALUE_UNDEFINED) << row.rule;
        } else {
            EXPECT_EQ(RValue_Kind(&value.v), VALUE_PTR) << row.rule;
            EXPECT_EQ(uint64_t(value.v.v64), row.word) << row.rule;
            EXPECT_EQ(PointerValue_Cell(&value.v), nullptr) << row.rule;
        }
        // If the value still named the cell, this would store 777 at index 0 of the inner array;
        // the 20 must survive.
        Call("array_set", {value, Real(0), Real(777)});
        EXPECT_EQ(inner->arr->items[0].real, 20) << row.rule;
    }
    consoles.error.Clear();
}

TEST_F(SnapshotReaderLimitsTest, PreferencesDropTheMarksAboveTheKind)
{
    StartWith({});
    Val read;
    // The top bit is set above the kind of a real. Preferences must return the bare kind, while
    // the same bytes read in the default mode below keep the bit.
    ASSERT_TRUE(
        ReadValue(Bytes().Put<uint32_t>(VALUE_REAL | 0x80000000u).Put(2.0).data, &read, RollbackReadMode::Preferences));
    EXPECT_EQ(read.Kind(), VALUE_REAL);
    ASSERT_TRUE(ReadValue(Bytes().Put<uint32_t>(VALUE_REAL | 0x80000000u).Put(2.0).data, &read));
    EXPECT_EQ(read.Kind(), VALUE_REAL | 0x80000000u) << "a snapshot keeps the whole kind word";
}

}  // namespace
