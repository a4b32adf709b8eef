// The script face of nine-slice objects: the margins, the enabled flag and
// the tile modes read and written through the "NineSlice" properties.
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Sprite/NineSlice.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// Writes nine-slice properties the way a script does and checks the fields behind them. A name
// becomes a variable slot, GetMemberForWrite gives the place to write for that slot, and
// RValue_StoreElement stores into it, after which the tests read the slice's own fields. Refused
// writes report through a collector that the fixture installs for each test, while the message
// about an invalid mode is looked for in the debug console.
int32_t SliceSlot(const char* name)
{
    return Variable_FindOrAllocSlot(nullptr, name);
}

void Write(CNineSliceData* slice, const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NO_INDEX)
{
    RValue_StoreElement(slice->GetMemberForWrite(SliceSlot(name)), &value, slice, index);
}

// Global because the report function is a plain function and can capture nothing. Messages add up
// until the next SetUp, so the tests search for a part of the text.
std::string g_ScriptErrors;

void CollectScriptError(const char* message)
{
    g_ScriptErrors += message;
}

class NineSliceScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ScriptErrors.clear();
        Error_SetReportFunction(CollectScriptError);
        slice = new CNineSliceData();
    }
    void TearDown() override
    {
        delete slice;
        Error_SetReportFunction(nullptr);
    }

    CNineSliceData* slice = nullptr;
    ConsoleCapture consoles;
};

TEST_F(NineSliceScript, MarginsAndEnabledAreProperties)
{
    EXPECT_STREQ(slice->className, "NineSlice");
    slice->dirty = false;
    // The fraction is dropped, not rounded: 12.9 becomes 12.
    Write(slice, "left", Real(12.9).v);
    EXPECT_EQ(slice->left, 12);
    EXPECT_TRUE(slice->dirty);
    EXPECT_EQ(slice->GetMemberForRead(SliceSlot("left"))->real, 12.0);
    slice->dirty = false;
    Write(slice, "enabled", Real(1).v);
    EXPECT_TRUE(slice->enabled);
    EXPECT_FALSE(slice->dirty) << "the flag does not touch the geometry";
    // A margin takes no index, so the write is refused and top keeps its 0.
    Write(slice, "top", Real(3).v, 2);
    EXPECT_NE(g_ScriptErrors.find("trying to index a property which is not an array"), std::string::npos);
    EXPECT_EQ(slice->top, 0);
}

TEST_F(NineSliceScript, TileModesComeAsAnArrayOrOneByOne)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, 5);
    // The last mode, 5, is out of range and is stored as 0, stretch; the four before it are kept.
    const double modes[5] = {1, 1, 1, 1, 5};
    for (int32_t i = 0; i < 5; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), modes[i]);
    RValue value;
    value.arr = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    Write(slice, "tilemode", value);
    EXPECT_EQ(std::vector<int32_t>(std::begin(slice->tilemode), std::end(slice->tilemode)),
              (std::vector<int32_t>{1, 1, 1, 1, 0}));
    EXPECT_NE(consoles.debug.Text().find(
                  "Invalid mode (5) passed to tilemode property in nineslice, defaulting to stretch mode\n"),
              std::string::npos);
    Write(slice, "tilemode", Real(2).v, 4);
    EXPECT_EQ(slice->tilemode[4], 2);
    Write(slice, "tilemode", Real(2).v, 5);
    EXPECT_NE(g_ScriptErrors.find("trying to access index 5 from an array with 5 elements"), std::string::npos);
    // The value still refers to this array, so the next write offers only 3 items.
    Array_Resize(array, 3);
    Write(slice, "tilemode", value);
    EXPECT_NE(g_ScriptErrors.find("Array passed to tilemode property is too small - should have 5 elements"),
              std::string::npos);
}

// An item whose valueOf empties the array: the modes are those the array
// held when the write began, read from no freed item.
TEST_F(NineSliceScript, TileModesAreTheItemsTheArrayHeldWhenTheWriteBegan)
{
    Val value(ArrayOf({Real(0), Real(1), Real(1), Real(1), Real(1)}));
    const ConvertingStruct emptying("valueOf", [&] {
        Array_Resize(value.v.arr, 0);
        return Real(2);
    });
    // Item 0 becomes the struct, whose conversion gives 2 and empties the array. The four ones
    // after it must still arrive, so the write has to hold its own copies of the items.
    RValue_Copy(Array_GetItemPtr(value.v.arr, 0), &static_cast<const Val&>(emptying).v);
    Write(slice, "tilemode", value.v);
    EXPECT_EQ(std::vector<int32_t>(std::begin(slice->tilemode), std::end(slice->tilemode)),
              (std::vector<int32_t>{2, 1, 1, 1, 1}));
    EXPECT_EQ(Array_GetLength(value.v.arr), 0);
}

}  // namespace
