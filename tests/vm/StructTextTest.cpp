// The default text of a struct whose member's "toString" changes the struct
// being written: the members it had when the text began, less those deleted
// before their turn; and a "toString" that throws leaves nothing behind.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Named.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/vm/VMTestSupport.h"

namespace {

class StructTextTest : public VMTest {
protected:
    // A struct whose text is the default one.
    Val NewTextStruct()
    {
        Val made;
        JS_NewPlainObject(&made.v);
        made.v.obj->prototype = m_prototype.v.obj;
        return made;
    }

    // The text the string builtin gives.
    static std::string TextForm(const Val& value)
    {
        char* text = RValue_ToNewString(&value.v);
        std::string form = text;
        MemoryManager_Free(text);
        return form;
    }

    // The names of the struct's members in the order its map yields them.
    static std::vector<std::string> MemberOrder(VXObjectBase* object)
    {
        std::vector<std::string> names;
        for (auto& entry : *object->members)
            names.emplace_back(Variable_GetName(0, entry.key));
        return names;
    }

private:
    Val m_prototype = [] {
        Val prototype;
        JS_NewPlainObject(&prototype.v);
        Val method = Object(Function_CreateNative(Struct_DefaultToString, 0, false));
        JS_PutProperty(prototype.v.obj, &method.v, "toString", false);
        return prototype;
    }();
};

TEST_F(StructTextTest, AMemberThatAddsAndDeletesMembersLeavesTheTextOfThoseItHad)
{
    Val o = NewTextStruct();
    VXObjectBase* object = o.v.obj;
    std::string deleted;
    const ConvertingStruct changing("toString", [&] {
        for (int i = 0; i < 40; ++i)
            object->AddReal(("x" + std::to_string(i)).c_str(), i, 0);
        Variable_StructRemove(object, deleted.c_str());
        return Val("changed");
    });
    for (int i = 0; i < 20; ++i) {
        const std::string name = "m" + std::to_string(i);
        if (i == 5)
            object->AddRValue(name.c_str(), &static_cast<const Val&>(changing).v, 0);
        else
            object->AddReal(name.c_str(), i, 0);
    }
    // The member the struct yields right after the changing one is deleted before its turn.
    const std::vector<std::string> order = MemberOrder(object);
    const auto changingAt = std::find(order.begin(), order.end(), "m5");
    ASSERT_NE(changingAt + 1, order.end()) << "the changing member is not the last";
    deleted = *(changingAt + 1);
    std::string expected = "{ ";
    for (const std::string& name : order) {
        if (name == deleted)
            continue;
        expected += (expected.size() > 2 ? ", " : "") + name + " : " + (name == "m5" ? "changed" : name.substr(1));
    }
    expected += " }";
    EXPECT_EQ(TextForm(o), expected);
    EXPECT_EQ(MemberOrder(object).size(), 20u - 1u + 40u);
}

TEST_F(StructTextTest, AToStringThatThrowsInsideTheTextLeavesNothingBehind)
{
    Val o = NewTextStruct();
    const ConvertingStruct throwing("toString", []() -> Val { throw std::runtime_error("toString failed"); });
    o.v.obj->AddReal("a", 1, 0);
    o.v.obj->AddRValue("b", &static_cast<const Val&>(throwing).v, 0);
    EXPECT_THROW(TextForm(o), std::runtime_error);
    EXPECT_EQ(g_RValueToStringDepth, 0);
    EXPECT_FALSE(StructVisit_Contains(o.v.obj));
    Val plain = NewTextStruct();
    plain.v.obj->AddReal("a", 1, 0);
    EXPECT_EQ(TextForm(plain), "{ a : 1 }");
}

}  // namespace
