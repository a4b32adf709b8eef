// The binary form of values and the instance record of the game-state
// stream: round trips, the exact layout, and records that do not lie whole
// in the buffer.
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Code/Value/Array.h"
#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::ArrayOf;
using dstest::Int32;
using dstest::Int64;
using dstest::Real;
using dstest::Str;
using dstest::Text;
using dstest::Typed;

// Values and a whole instance are written to a growing buffer, the cursor is put back to the
// start, and the result of reading is compared with what went in. This helper does that for single
// values; the layout test looks at the written bytes instead, and the refusal tests feed cut or
// altered bytes to the reader. A refused read must return false and leave both its target and the
// cursor as they were.
Val SavedAndLoaded(const Val& value, int32_t alignment = 4)
{
    // Starting at size 0, the buffer's used size is just what the write produced, which the cursor
    // check below relies on.
    Buffer_Standard buffer(0, BUFFER_GROW, alignment);
    RValue_Serialise(&value.v, &buffer);
    // Writing leaves the cursor behind the value, so it has to go back before the read.
    buffer.Seek(BUFFER_SEEK_START, 0);
    Val back;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(RValue_Deserialise(&back.v, &buffer));
    EXPECT_EQ(buffer.cursor, buffer.usedSize) << "the read ends where the write ended";
    return back;
}

TEST_F(BufferTest, EveryKindWithAPayloadComesBackAsItWent)
{
    // 1 << 60 does not fit in 32 bits, so a payload narrowed to an int on the way would show.
    const Val values[] = {Real(-2.5), dstest::Bool(true),  Int32(-7), Int64(int64_t(1) << 60), Typed(VALUE_REF, 0x5678),
                          Val(),      Typed(VALUE_NULL, 0)};
    for (const Val& value : values) {
        const Val back = SavedAndLoaded(value);
        EXPECT_EQ(back.v.kind, value.v.kind);
        // Comparing the raw 64-bit word checks every kind bit for bit, the real included, without
        // a conversion that could hide a difference.
        EXPECT_EQ(back.v.v64, value.v.v64) << "kind " << value.v.kind;
    }
    // Strings and arrays are checked by content, since their payload refers to storage that is
    // made anew by the read.
    EXPECT_EQ(Text(SavedAndLoaded(Str("saved"))), "saved");
    // Covers a number, an array inside an array and an empty array, so the reader must recurse and
    // also accept a count of 0.
    const Val nested = SavedAndLoaded(ArrayOf({Int32(1), ArrayOf({Str("in")}), ArrayOf({})}));
    ASSERT_EQ(nested.v.kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(nested.v.arr), 3);
    const RValue* inner = Array_GetItemPtr(nested.v.arr, 1);
    ASSERT_EQ(inner->kind, VALUE_ARRAY);
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(inner->arr, 0)), "in");
    EXPECT_EQ(Array_GetLength(Array_GetItemPtr(nested.v.arr, 2)->arr), 0);
}

// A struct has lost its object, and a saved address names nothing in this
// run; either may have been changed in the file.
TEST_F(BufferTest, AStructOrAPointerIsReadBackAsUndefined)
{
    EXPECT_EQ(SavedAndLoaded(dstest::NewStruct()).v.kind, VALUE_UNDEFINED);
    // Null, an ordinary-looking address and all bits set: the answer must not depend on the word.
    for (const int64_t word : {int64_t(0), int64_t(0x1234), int64_t(-1)}) {
        const Val back = SavedAndLoaded(Typed(VALUE_PTR, word));
        EXPECT_EQ(back.v.kind, VALUE_UNDEFINED);
        // The saved word must not linger under the undefined kind.
        EXPECT_EQ(back.v.v64, 0);
    }
}

TEST_F(BufferTest, TheLayoutIsTheKindWordThenThePayloadAtTheAlignment)
{
    // With alignment 8 the 4-byte kind is followed by 4 bytes of padding, and the payload starts
    // at byte 8.
    Buffer_Standard buffer(0, BUFFER_GROW, 8);
    const Val value = Real(1.0);
    RValue_Serialise(&value.v, &buffer);
    // The length is given because the text is full of zero bytes and would otherwise end at the
    // first. The real 1.0 is 0x3FF0000000000000, so in little-endian order only the last two
    // bytes, F0 3F, are not zero.
    const std::string expected("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xF0\x3F", 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), size_t(buffer.usedSize)), expected);
}

TEST_F(BufferTest, AValueThatDoesNotLieWholeInTheBufferChangesNothing)
{
    // Alignment 1 means no padding: the kind is in bytes 0 to 3 and the array's count in bytes 4
    // to 7, which the edits below depend on.
    Buffer_Standard good(0, BUFFER_GROW, 1);
    const Val array = ArrayOf({Real(1), Real(2)});
    RValue_Serialise(&array.v, &good);
    const std::string whole(reinterpret_cast<char*>(good.data), size_t(good.usedSize));
    std::string huge = whole;
    // Bytes 4 to 7 together become 0x0FFFFFFF, a count of 268435455 that is still positive as a
    // signed integer.
    huge[4] = '\xFF';
    huge[5] = '\xFF';
    huge[6] = '\xFF';
    huge[7] = '\x0F';  // a count no buffer of this size can hold
    // Each 8-byte header is an array of one element, and that element is the next header. After
    // 2000 of them the innermost element is missing, so the value never completes.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += std::string("\x02\0\0\0\x01\0\0\0", 8);
    // The first case lacks only its last byte; the last case ends inside the kind word itself.
    const std::string cases[] = {whole.substr(0, whole.size() - 1), huge, deep, std::string("\x01\0", 2)};
    for (const std::string& bytes : cases) {
        // Sized to the bytes exactly, so the value runs out where the buffer does.
        Buffer_Standard buffer(int32_t(bytes.size()), BUFFER_FIXED, 1);
        memcpy(buffer.data, bytes.data(), bytes.size());
        // The target starts with a value of its own, so a partly stored result could not go
        // unnoticed.
        Val kept = Str("kept");
        EXPECT_FALSE(RValue_Deserialise(&kept.v, &buffer));
        EXPECT_EQ(Text(kept), "kept");
        EXPECT_EQ(buffer.cursor, 0);
    }
}

TEST_F(BufferTest, AnInstanceRecordCarriesItsFieldsPathStateAndVariables)
{
    StartWithListener();
    CInstance* source = Instance_FindById(100001);
    // The numbers here are exact in a float, so the checks after loading can compare for equality.
    source->x = 12.5f;
    source->vspeed = -3.0f;
    source->imageBlend = 0x123456;
    source->SetAlarm(3, 9);
    source->SetPathSpeed(2.0f);
    source->SetPathStartX(40.0f);
    source->layerId = 77;
    source->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    {
        // Keeps the instance rooted while the variable's cell and array are allocated.
        GCRootScope sourceRoot(source);
        RValue* cell = source->FindOrAllocMember(100003);
        RValue_Free(cell);
        const Val saved = ArrayOf({Str("kept"), Real(4)});
        RValue_CopyIntoObject(cell, &saved.v);
    }
    Buffer_Standard buffer(0, BUFFER_GROW, 4);
    source->Serialise(&buffer);

    // Made with a different id, 100050, so finding 100001 after the read proves the id came from
    // the record.
    CInstance* target = new CInstance(0, 0, 100050, 0, false);
    GCRootScope keep(target);
    buffer.Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(target->Deserialise(&buffer, false));
    EXPECT_EQ(buffer.cursor, buffer.usedSize);
    EXPECT_EQ(target->id, 100001);
    EXPECT_EQ(target->x, 12.5f);
    EXPECT_EQ(target->vspeed, -3.0f);
    EXPECT_EQ(target->imageBlend, 0x123456u);
    EXPECT_EQ(target->GetAlarm(3), 9);
    // Fatal on failure, because the next lines read through the pointer.
    ASSERT_NE(target->pathState, nullptr);
    EXPECT_EQ(target->pathState->pathSpeed, 2.0f);
    EXPECT_EQ(target->pathState->pathStartX, 40.0f);
    EXPECT_EQ(target->layerId, 77);
    EXPECT_TRUE(target->instanceFlags & INSTANCE_FLAG_PERSISTENT);
    const RValue* variable = target->FindMember(100003);
    ASSERT_NE(variable, nullptr);
    ASSERT_EQ(variable->kind, VALUE_ARRAY);
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(variable->arr, 0)), "kept");

    // Cut anywhere, the record is refused whole.
    for (int32_t cut : {4, 100, buffer.usedSize - 1}) {
        Buffer_Standard part(cut, BUFFER_FIXED, 4);
        memcpy(part.data, buffer.data, size_t(cut));
        // The successful read left 12.5 here. Setting 1 first means that a refused read which
        // still stored the field would be caught.
        target->x = 1.0f;
        EXPECT_FALSE(target->Deserialise(&part, false)) << cut;
        EXPECT_EQ(target->x, 1.0f) << cut;
        EXPECT_EQ(part.cursor, 0);
    }
    // The test made this instance with new, so it also unlinks it itself.
    CInstance_Unlink(target);
}

}  // namespace
