// The default text of a plain struct holds the struct while its members'
// texts run: a member's toString that drops the struct from the only array
// holding it and collects leaves the walk reading the struct's later members.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ConvertingStruct.h"

namespace {

std::string TextOf(const RValue& value)
{
    char* text = RValue_ToNewString(&value);
    std::string result(text);
    MemoryManager_Free(text);
    return result;
}

TEST(StructTextTest, AStructDroppedByItsMembersTextIsHeldUntilItsTextEnds)
{
    Val outer = ArrayOf({Real(0)});
    Val dropped;
    JS_NewPlainObject(&dropped.v);
    const ConvertingStruct dropping("toString", [&] {
        Val zero = Real(0);
        Array_SetElement(&outer.v, &zero.v, nullptr, 0);
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        // New structs take the memory a freed struct left.
        for (int i = 0; i < 64; ++i) {
            Val filler;
            JS_NewPlainObject(&filler.v);
            Val number = Real(i);
            JS_PutProperty(filler.v.obj, &number.v, "c", false);
        }
        return Val("t");
    });
    JS_PutProperty(dropped.v.obj, const_cast<RValue*>(&static_cast<const Val&>(dropping).v), "structTextDropper",
                   false);
    Val five = Real(5);
    JS_PutProperty(dropped.v.obj, &five.v, "structTextAfter", false);
    Array_SetElement(&outer.v, &dropped.v, nullptr, 0);
    // Names no other test uses get ids in this order: the members' texts run in it.
    // Only the array holds the struct; the collector holds the array and the member.
    const RValue roots[] = {outer.v, static_cast<const Val&>(dropping).v};
    const GCHeldValues held(roots, 2);
    dropped = Val();

    EXPECT_EQ(TextOf(outer.v), "[ { structTextDropper : t, structTextAfter : 5 } ]");
    EXPECT_EQ(TextOf(outer.v), "[ 0 ]");
}

}  // namespace
