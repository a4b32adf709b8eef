// The collector proxy: what a structure holds survives collections until the
// structure lets it go.
#include "Files/Code/GC/GC.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "tests/support/DsTestSupport.h"
#include "tests/support/GlobalRoots.h"

namespace {

using namespace dstest;

// Checks object lifetimes by collecting at chosen points and then looking for an object's address
// in the collector's table. The lookup compares addresses and never follows the pointer, so it can
// be asked about an object that is already freed. Where a test builds its values in an inner
// scope, it keeps a bare pointer past that scope, which leaves the ds structure as the holder
// under test. The usual course is to collect, expect the object present, release the structure,
// collect again and expect it gone.
bool InTable(const VXObjectBase* object)
{
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

class CollectorTest : public DsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the collection last, after the global object is
        // installed, so each test starts from a heap that has just been collected.
        DsTest::SetUp();
        GC_SetStressMode(GC_STRESS_OFF);
        GC_Enable(true);
        GC_SetThreadedFreeing(false);
        InstallGlobalObject();
        Collect();
    }

    void TearDown() override
    {
        // The base teardown runs before the collection, which therefore works on what the base
        // leaves behind. Threaded freeing is switched back on only after that collection has
        // finished.
        DsTest::TearDown();
        Collect();
        GC_SetThreadedFreeing(true);
    }

    // Every generation but the oldest, to completion, the freeing finished.
    static void Collect()
    {
        GC_Collect(GC_LOAD_GENERATION - 1);
        GC_WaitForThread();
    }
};

TEST_F(CollectorTest, AnArrayInAListLivesUntilTheListIsCleared)
{
    const Val list = Real(NewList());
    VXObjectBase* array;
    {
        // This value must go out of scope before the collections below. While it lived it would
        // hold the array too, and the list would prove nothing.
        const Val value = ArrayOf({Str("kept")});
        array = value.v.arr;
        Call("ds_list_add", {list, value});
    }
    CDS_List* core = DS_List(0);
    ASSERT_NE(core->proxy, nullptr);
    EXPECT_EQ(core->proxy->objectKind, OBJECT_KIND_CONTAINER);
    Collect();
    Collect();
    EXPECT_TRUE(InTable(array));
    EXPECT_STREQ(RValue_Text(&core->items[0].arr->items[0]), "kept");
    Call("ds_list_clear", {list});
    EXPECT_EQ(core->proxy, nullptr);
    Collect();
    EXPECT_FALSE(InTable(array));
}

TEST_F(CollectorTest, NestedStructuresKeepTheirObjectsUntilDestroyed)
{
    const Val map = Real(NewMap());
    const Val list = Real(NewList());
    VXObjectBase* key;
    VXObjectBase* inList;
    {
        const Val keyArray = ArrayOf({Real(1)});
        const Val listStruct = NewStruct();
        key = keyArray.v.arr;
        inList = listStruct.v.obj;
        Call("ds_map_add", {map, keyArray, Str("by array")});
        Call("ds_list_add", {list, listStruct});
        // The list becomes a nested structure of the map, so destroying the map alone has to
        // release the struct inside the list as well.
        Call("ds_map_add_list", {map, Str("list"), list});
    }
    const Val grid = Real(NewGrid(2, 2));
    VXObjectBase* inGrid;
    {
        const Val cell = ArrayOf({});
        inGrid = cell.v.arr;
        Call("ds_grid_set", {grid, Real(1), Real(1), cell});
    }
    Collect();
    Collect();
    EXPECT_TRUE(InTable(key));
    EXPECT_TRUE(InTable(inList));
    EXPECT_TRUE(InTable(inGrid));
    Call("ds_map_destroy", {map});
    Call("ds_grid_destroy", {grid});
    Collect();
    EXPECT_FALSE(InTable(key));
    EXPECT_FALSE(InTable(inList));
    EXPECT_FALSE(InTable(inGrid));
}

TEST_F(CollectorTest, ACopyGetsAProxyOfItsOwn)
{
    const Val queue = Call("ds_queue_create");
    VXObjectBase* array;
    {
        const Val value = ArrayOf({});
        array = value.v.arr;
        Call("ds_queue_enqueue", {queue, value});
    }
    const Val copy = Call("ds_queue_create");
    Call("ds_queue_copy", {copy, queue});
    // With the source queue gone, the copy is the one structure left holding the array, so
    // survival here shows that the copy protects its elements itself.
    Call("ds_queue_destroy", {queue});
    Collect();
    EXPECT_TRUE(InTable(array));
    Call("ds_queue_clear", {copy});
    Collect();
    EXPECT_FALSE(InTable(array));
}

TEST_F(CollectorTest, AReadArrayIsKept)
{
    const Val stack = Call("ds_stack_create");
    Call("ds_stack_read",
         {stack,
          Str("67000000"
              "01000000"
              "02000000"
              "01000000"
              "00000000"
              "000000000000F03F")});
    // The collection runs before the top is fetched. Fetched earlier, the script value could keep
    // the array alive in place of the stack.
    Collect();
    const Val top = Call("ds_stack_top", {stack});
    ASSERT_EQ(top.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_TRUE(InTable(top.v.arr));
    EXPECT_EQ(top.v.arr->items[0].real, 1);
}

}  // namespace
