// Builtins that read the items of an array argument: converting an item (or
// another argument) runs a struct's "valueOf", which may shrink or grow the
// array. The items are read as they were when the call began, and nothing
// freed is touched.
#include <functional>
#include <vector>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Graphics/RenderStateManager.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

// Drives array builtins through the builtin table while one of their own arguments resizes the
// array being read. Each table row builds its arguments around a struct whose conversion calls
// Array_Resize on the row's array, so the resize happens in the middle of the call. The test then
// checks that the array has its new length and, where the row has a check, that the outcome
// matches the items held before the resize. The fixture registers the builtin groups it needs and
// resets the render state and the matrix stack on both sides of a test, since the rows change
// both.
class ArrayItemArguments : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        int32_t id;
        // A group may already be registered by an earlier test, so one of its names stands for the
        // whole group. The id itself is not used.
        if (!Function_Find("make_colour_rgb", &id)) {
            InitGraphicFunctions();
            Graphics3D_Init();
        }
        if (!Function_Find("shader_set", &id))
            InitShaderFunctions();
        if (!Function_Find("sprite_prefetch_multi", &id))
            InitResourceFunctions();
        g_RenderStateManager.SetDefaults();
        Call("matrix_stack_clear");
    }
    // The rows leave state behind, such as a colour write mask of {1, 0, 1, 0}, which later tests
    // must not inherit.
    void TearDown() override
    {
        g_RenderStateManager.SetDefaults();
        Call("matrix_stack_clear");
        BuiltinsTest::TearDown();
    }
};

// A value that is not an array gives an empty list, so a comparison fails instead of reading the
// wrong member of the value.
std::vector<double> ItemReals(const Val& value)
{
    std::vector<double> out;
    for (int32_t i = 0; value.Kind() == VALUE_ARRAY && i < Array_GetLength(value.v.arr); ++i)
        out.push_back(RValue_GetReal(&value.v.arr->items[i]));
    return out;
}

// An array of these items.
Val ArrayOfItems(const std::vector<double>& items)
{
    Val array = ArrayOf({});
    for (size_t i = 0; i < items.size(); ++i) {
        const Val item = items[i];
        Array_SetElement(&array.v, &item.v, nullptr, int32_t(i));
    }
    return array;
}

// The reals with the struct in place of the first.
Val WithStructFirst(const std::vector<double>& items, const Val& changing)
{
    Val array = ArrayOfItems(items);
    // The struct sits at index 0 so that its conversion comes up before the later items are read.
    // With a resize to 0, those items are already gone from the array at that point.
    Array_SetElement(&array.v, &changing.v, nullptr, 0);
    return array;
}

// A scale by 2, 3 and 4. The rows that use it convert the struct to 2, the value it replaces, so
// results can be compared with this list directly.
const std::vector<double> kScale = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};

struct ItemsRow {
    const char* builtin;
    double converted;  // what the struct's "valueOf" gives
    // The call's arguments; changed is the array the conversion resizes.
    std::function<std::vector<Val>(const Val& changing, Val& changed)> arguments;
    // What the call left, read after it.
    std::function<void(const Val& result)> check;
};

TEST_F(ArrayItemArguments, AnArrayResizedByAConversionIsReadAsItWas)
{
    // A row with a null check relies on the length test after the call and on the call returning
    // at all.
    const ItemsRow rows[] = {
        {"matrix_set", 2,
         [](const Val& s, Val& changed) {
             // changed has to be filled before the argument list is built, because the list takes
             // its value at that moment.
             changed = WithStructFirst(kScale, s);
             return std::vector<Val>{2.0, changed};
         },
         nullptr},
        {"matrix_transform_vertex", 2,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst(kScale, s);
             return std::vector<Val>{changed, 1.0, 1.0, 1.0};
         },
         [](const Val& result) {
             // The vertex (1, 1, 1) scaled by 2, 3 and 4.
             EXPECT_EQ(ItemReals(result), (std::vector<double>{2, 3, 4}));
         }},
        // The second matrix's item resizes the first.
        {"matrix_multiply", 2,
         [](const Val& s, Val& changed) {
             // Identity times the scale is the scale itself, so damage to the first matrix would
             // show in the product.
             changed = Call("matrix_build_identity");
             return std::vector<Val>{changed, WithStructFirst(kScale, s)};
         },
         [](const Val& result) { EXPECT_EQ(ItemReals(result), kScale); }},
        {"matrix_stack_push", 2,
         [](const Val& s, Val& changed) {
             // The stack was just cleared, so the push multiplies by the identity and the top
             // equals the pushed matrix.
             changed = WithStructFirst(kScale, s);
             return std::vector<Val>{changed};
         },
         [](const Val&) { EXPECT_EQ(ItemReals(Call("matrix_stack_top")), kScale); }},
        {"gpu_set_colourwriteenable", 1,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst({1, 0, 1, 0}, s);
             return std::vector<Val>{changed};
         },
         [](const Val&) {
             EXPECT_EQ(ItemReals(Call("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 1, 0}));
         }},
        {"gpu_set_fog", 1,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst({1, 255, 0, 100}, s);
             return std::vector<Val>{changed};
         },
         [](const Val&) {
             // The colour 255 reads back with full alpha added: 0xFF000000 + 0xFF = 4278190335.
             EXPECT_EQ(ItemReals(Call("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 0, 100}));
         }},
        {"shader_set_uniform_f_array", 1,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst({1, 2, 3}, s);
             return std::vector<Val>{-1.0, changed};
         },
         nullptr},
        // The handle is converted after the array is checked, before it is measured.
        {"shader_set_uniform_i_array", -1,
         [](const Val& s, Val& changed) {
             // Here the struct is the handle, so the array holds plain numbers and its length is
             // what changes under the call.
             changed = ArrayOfItems({1, 2, 3});
             return std::vector<Val>{s, changed};
         },
         nullptr},
        {"shader_set_uniform_matrix_array", 2,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst(kScale, s);
             return std::vector<Val>{-1.0, changed};
         },
         nullptr},
        {"sprite_prefetch_multi", -5,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst({-5, -6, -7}, s);
             return std::vector<Val>{changed};
         },
         [](const Val& result) { EXPECT_EQ(Number(result), 0); }},
        {"sprite_flush_multi", -5,
         [](const Val& s, Val& changed) {
             changed = WithStructFirst({-5, -6, -7}, s);
             return std::vector<Val>{changed};
         },
         [](const Val& result) { EXPECT_EQ(Number(result), 0); }},
    };
    // Emptied, and grown past what the block held.
    for (const int32_t length : {0, 100}) {
        for (const ItemsRow& row : rows) {
            // The rows share the checks below, so a failure needs the builtin and the length to be
            // told apart.
            SCOPED_TRACE(std::string(row.builtin) + " resized to " + std::to_string(length));
            // The matrix_stack_push row would otherwise multiply onto what the previous pass of
            // the table left.
            Call("matrix_stack_clear");
            Val changed;
            // Captures changed by reference while it is still empty. The row's arguments function
            // fills it, and the resize runs only once the builtin converts the struct, so this
            // order of declarations matters.
            const ConvertingStruct changing("valueOf", [&] {
                Array_Resize(changed.v.arr, length);
                return Val(row.converted);
            });
            const std::vector<Val> arguments = row.arguments(changing, changed);
            const Val result = Call(row.builtin, arguments);
            // Shows that the conversion really ran: the rows start with 3, 4 or 16 items, never 0
            // or 100.
            EXPECT_EQ(Array_GetLength(changed.v.arr), length);
            if (row.check)
                row.check(result);
        }
    }
}

}  // namespace
