// Positions, counts and offsets of the ds_list, ds_grid and buffer builtins
// past 32 bits: out of range as the largest (or smallest) 32-bit value is,
// never the small position its low 32 bits would give. A wrap buffer takes
// an offset modulo its size, the whole offset, not its low 32 bits.
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::Call;
using dstest::Int64;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using dstest::Text;
using dstest::Val;

// Each row runs one builtin on a fresh list, grid or buffer and turns the result, with the
// contents left behind where that matters, into one string. The test adds the last error message
// and compares such strings for different positions, so no expected value is written out: a huge
// position must read exactly like the 32-bit limit and unlike the small position. The helpers make
// and destroy their own containers, so one call cannot affect the next except through the second
// buffer used for copies.
constexpr double kTwoTo32 = 4294967296.0;

// The "s:" prefix keeps a string apart from a number with the same digits. Numbers get six
// decimals, so 5 shows as "5.000000".
std::string Shown(const Val& v)
{
    switch (RValue_Kind(&v.v)) {
    case VALUE_STRING:
        return "s:" + Text(v);
    case VALUE_UNDEFINED:
        return "undefined";
    default:
        return std::to_string(RValue_GetReal(&v.v));
    }
}

// A list of 10, 11, 12 after the call, as text.
std::string ListAfter(const char* builtin, const Val& position, bool withValue)
{
    // The value written by the setters is 9, which is none of the three items, so a write at any
    // position shows in the text.
    const Val list = Real(Number(Call("ds_list_create")));
    Call("ds_list_add", {list, Real(10), Real(11), Real(12)});
    const Val result = withValue ? Call(builtin, {list, position, Real(9)}) : Call(builtin, {list, position});
    std::string shown = Shown(result) + " [";
    // The size is asked again on every pass because the call may have inserted or deleted an item.
    // The cap of 8 keeps the text short if the list has grown far beyond that.
    for (int32_t i = 0; i < int32_t(Number(Call("ds_list_size", {list}))) && i < 8; ++i)
        shown += Shown(Call("ds_list_find_value", {list, Real(i)})) + ",";
    Call("ds_list_destroy", {list});
    return shown + "]";
}

// The bytes 0..7 of a buffer of that type after the call, and its result.
std::string BufferAfter(int type, const std::function<Val(const Val& buffer)>& call)
{
    // Alignment 1 lets every byte offset be used as it is. The bytes become 1 to 8, all different
    // from each other and from the 99 and 77 that the rows write, so the text shows which byte was
    // touched.
    const Val buffer = Real(NewBuffer(8, type, 1));
    for (int i = 0; i < 8; ++i)
        Call("buffer_poke", {buffer, Real(i), Real(BUFFER_U8), Real(i + 1)});
    // The call runs here, after the buffer is filled and before its bytes are read back, so both
    // its result and its side effects are in the text.
    std::string shown = Shown(call(buffer)) + " [";
    for (int i = 0; i < 8; ++i)
        shown += Shown(Call("buffer_peek", {buffer, Real(i), Real(BUFFER_U8)})) + ",";
    Call("buffer_delete", {buffer});
    return shown + "]";
}

struct OffsetRow {
    // Not only a label for the trace: the test also uses the "buffer_" prefix, and the exact name
    // "buffer_fill size", to decide which rows get the wrap check.
    const char* name;
    // The type is the kind of buffer to make, fixed or wrap; list and grid rows ignore it.
    std::function<std::string(const Val& at, int type)> row;
};

TEST_F(BufferTest, PositionsAndOffsetsPast32BitsAreOutOfRange)
{
    // The other side of the copies in the buffer_copy row. It lives through the whole test, so
    // that row refills it before each use.
    const Val other = Real(NewBuffer(8, BUFFER_FIXED, 1));
    const OffsetRow cases[] = {
        {"ds_list_find_value", [](const Val& at, int) { return ListAfter("ds_list_find_value", at, false); }},
        {"ds_list_set", [](const Val& at, int) { return ListAfter("ds_list_set", at, true); }},
        {"ds_list_set_post", [](const Val& at, int) { return ListAfter("ds_list_set_post", at, true); }},
        {"ds_list_insert", [](const Val& at, int) { return ListAfter("ds_list_insert", at, true); }},
        {"ds_list_replace", [](const Val& at, int) { return ListAfter("ds_list_replace", at, true); }},
        {"ds_list_delete", [](const Val& at, int) { return ListAfter("ds_list_delete", at, false); }},
        {"ds_list_is_map", [](const Val& at, int) { return ListAfter("ds_list_is_map", at, false); }},
        {"ds_list_mark_as_list", [](const Val& at, int) { return ListAfter("ds_list_mark_as_list", at, false); }},
        {"ds_grid_get",
         [](const Val& at, int) {
             // The 5 sits in the middle cell, so a position cut down to 1 would find it.
             const Val grid = Real(Number(Call("ds_grid_create", {Real(3), Real(3)})));
             Call("ds_grid_set", {grid, Real(1), Real(1), Real(5)});
             // The position is tried as the column, then as the row, since each is converted on
             // its own.
             const std::string shown = Shown(Call("ds_grid_get", {grid, at, Real(1)})) +
                 Shown(Call("ds_grid_get", {grid, Real(1), at}));
             Call("ds_grid_destroy", {grid});
             return shown;
         }},
        {"ds_grid_set_region",
         [](const Val& at, int) {
             const Val grid = Real(Number(Call("ds_grid_create", {Real(3), Real(3)})));
             // The region is one column over rows 0 to 2. A column wrongly taken as 1 would put
             // three 5s in the grid and add 15 to the sum.
             Call("ds_grid_set_region", {grid, at, Real(0), at, Real(2), Real(5)});
             const std::string shown = Shown(Call("ds_grid_get_sum", {grid, Real(0), Real(0), Real(2), Real(2)}));
             Call("ds_grid_destroy", {grid});
             return shown;
         }},
        {"buffer_peek",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) { return Call("buffer_peek", {b, at, Real(BUFFER_U8)}); });
         }},
        {"buffer_poke",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) {
                 return Call("buffer_poke", {b, at, Real(BUFFER_U8), Real(99)});
             });
         }},
        {"buffer_seek",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) {
                 // The seek is judged by where it leaves the cursor, so its own result is dropped
                 // and buffer_tell answers for it.
                 Call("buffer_seek", {b, Real(BUFFER_SEEK_START), at});
                 return Call("buffer_tell", {b});
             });
         }},
        {"buffer_fill",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) {
                 return Call("buffer_fill", {b, at, Real(BUFFER_U8), Real(99), Real(2)});
             });
         }},
        {"buffer_fill size",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) {
                 // Here the position is the count. The fill starts at 5, so a count cut down to 1
                 // or 2 would fit in the 8 bytes and visibly write 99.
                 return Call("buffer_fill", {b, Real(5), Real(BUFFER_U8), Real(99), at});
             });
         }},
        {"buffer_copy",
         [&other](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) {
                 // The copy back at the end of the previous run changed this buffer, so all 8
                 // bytes are set to 77 again.
                 Call("buffer_fill", {other, Real(0), Real(BUFFER_U8), Real(77), Real(8)});
                 // The position is used first as the destination offset and then as the source
                 // offset. The first copy shows in the bytes, the second in the returned result.
                 Call("buffer_copy", {other, Real(0), Real(2), b, at});
                 return Call("buffer_copy", {b, at, Real(2), other, Real(0)});
             });
         }},
        {"buffer_md5",
         [](const Val& at, int type) {
             return BufferAfter(type, [&](const Val& b) { return Call("buffer_md5", {b, at, Real(2)}); });
         }},
    };
    for (const OffsetRow& r : cases) {
        SCOPED_TRACE(r.name);
        const auto shown = [&](const Val& at, int type) {
            // Cleared first, so that the message added below can only come from this run of the
            // row.
            errors.Clear();
            const std::string result = r.row(at, type);
            return result + " | " + errors.Last();
        };
        // Both values are valid positions in the 3-item list, the 3 x 3 grid and the 8-byte
        // buffer, so a wrapped position would do real work.
        for (const double small : {1.0, 2.0}) {
            // 2^32 + 1 is 4294967297, whose low 32 bits are 1. A double holds it exactly.
            const std::string high = shown(Real(kTwoTo32 + small), BUFFER_FIXED);
            EXPECT_EQ(high, shown(Real(INT32_MAX), BUFFER_FIXED)) << small;
            // The same position as a 64-bit integer value, which need not take the same conversion
            // as a real.
            EXPECT_EQ(shown(Int64(int64_t(kTwoTo32 + small)), BUFFER_FIXED), high) << small;
            // Without this check the equalities above would also hold for a builtin that ignored
            // its position.
            EXPECT_NE(high, shown(Real(small), BUFFER_FIXED)) << "acts on the wrapped position " << small;
            // The negative side: -2^32 + 1 also has 1 in its low 32 bits, yet must act as the
            // smallest 32-bit value.
            EXPECT_EQ(shown(Real(-kTwoTo32 + small), BUFFER_FIXED), shown(Real(INT32_MIN), BUFFER_FIXED)) << small;
        }
        // A wrap buffer of 8 bytes takes 3 x 2^32 + 5 as 5, not as the largest 32-bit offset.
        if (std::string(r.name).rfind("buffer_", 0) == 0 && std::string(r.name) != "buffer_fill size") {
            // 2^32 is a multiple of 8, so the remainder is 5. Limited to INT32_MAX first, the
            // offset would leave 7 and the texts would differ.
            EXPECT_EQ(shown(Real(kTwoTo32 * 3 + 5), BUFFER_WRAP), shown(Real(5), BUFFER_WRAP));
        }
    }
}

}  // namespace
