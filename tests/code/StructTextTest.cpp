// The default text of a plain struct holds the struct while its members'
// texts run: a member's toString that drops the struct from the only array
// holding it and collects leaves the walk reading the struct's later members.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GlobalRoots.h"

namespace {

std::string StructText_Of(const RValue& value)
{
    char* text = RValue_ToNewString(&value);
    std::string result(text);
    MemoryManager_Free(text);
    return result;
}

TEST(StructTextTest, AStructDroppedByItsMembersTextIsHeldUntilItsTextEnds)
{
    InstallGlobalObject();
    Val outer = ArrayOf({::Real(0)});
    // A struct whose text is the default one, as every plain struct's is.
    Val dropped;
    JS_NewPlainObject(&dropped.v);
    Val prototype;
    JS_NewPlainObject(&prototype.v);
    Val text = Typed(VALUE_OBJECT, reinterpret_cast<intptr_t>(Function_CreateNative(Struct_DefaultToString, 0, false)));
    JS_PutProperty(prototype.v.obj, &text.v, "toString", false);
    dropped.v.obj->prototype = prototype.v.obj;
    // The collector holds the array and, until the array holds it, the struct.
    const RValue roots[] = {outer.v, dropped.v};
    std::optional<GCHeldValues> held(std::in_place, roots, 2);
    const ConvertingStruct dropping("toString", [&] {
        Val zero = ::Real(0);
        Array_SetElement(&outer.v, &zero.v, nullptr, 0);
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        // New structs take the memory a freed struct left.
        for (int i = 0; i < 64; ++i) {
            Val filler;
            JS_NewPlainObject(&filler.v);
            Val number = ::Real(i);
            JS_PutProperty(filler.v.obj, &number.v, "c", false);
        }
        return Val("t");
    });
    // Two members that drop the struct: whichever the walk takes first, the
    // other is read after the collection.
    for (const char* name : {"structTextDropper", "structTextAfter"})
        JS_PutProperty(dropped.v.obj, const_cast<RValue*>(&static_cast<const Val&>(dropping).v), name, false);
    Array_SetElement(&outer.v, &dropped.v, nullptr, 0);
    held.reset();
    // From here only the array holds the struct, and the struct its members.
    const GCHeldValues array(&outer.v, 1);
    dropped = Val();

    EXPECT_THAT(StructText_Of(outer.v),
                testing::AnyOf("[ { structTextDropper : t, structTextAfter : t } ]",
                               "[ { structTextAfter : t, structTextDropper : t } ]"));
    EXPECT_EQ(StructText_Of(outer.v), "[ 0 ]");
}

}  // namespace
