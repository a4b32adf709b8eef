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

    // The member ids of the struct in the order its map yields them.
    static std::vector<int32_t> MemberOrder(VXObjectBase* object)
    {
        std::vector<int32_t> ids;
        for (auto& entry : *object->members)
            ids.push_back(entry.key);
        return ids;
    }

    // Members by slot ids no name has, so that the tests name no variables.
    static void SetMember(VXObjectBase* object, int32_t id, const Val& value)
    {
        RValue_Assign(object->FindOrAllocMember(id), &value.v);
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
    constexpr int32_t kFirstId = 5000000;
    constexpr int32_t kAddedId = 6000000;
    Val o = NewTextStruct();
    VXObjectBase* object = o.v.obj;
    int32_t deleted = -1;
    const ConvertingStruct changing("toString", [&] {
        for (int32_t i = 0; i < 40; ++i)
            SetMember(object, kAddedId + i, double(i));
        RValue* cell = object->FindMember(deleted);
        RValue_Free(cell);
        RValue_SetUnset(cell);
        return Val("changed");
    });
    for (int32_t i = 0; i < 20; ++i)
        SetMember(object, kFirstId + i, i == 5 ? static_cast<const Val&>(changing) : Val(double(i)));
    // The member the struct yields right after the changing one is deleted before its turn.
    const std::vector<int32_t> order = MemberOrder(object);
    const auto changingAt = std::find(order.begin(), order.end(), kFirstId + 5);
    ASSERT_NE(changingAt + 1, order.end()) << "the changing member is not the last";
    deleted = *(changingAt + 1);
    std::string expected = "{ ";
    for (const int32_t id : order) {
        if (id == deleted)
            continue;
        expected += std::string(expected.size() > 2 ? ", " : "") + Variable_GetName(0, id) + " : " +
            (id == kFirstId + 5 ? "changed" : std::to_string(id - kFirstId));
    }
    expected += " }";
    EXPECT_EQ(TextForm(o), expected);
    EXPECT_EQ(MemberOrder(object).size(), 20u + 40u);
}

TEST_F(StructTextTest, AToStringThatThrowsInsideTheTextLeavesNothingBehind)
{
    Val o = NewTextStruct();
    const ConvertingStruct throwing("toString", []() -> Val { throw std::runtime_error("toString failed"); });
    SetMember(o.v.obj, 5000000, 1.0);
    SetMember(o.v.obj, 5000001, throwing);
    EXPECT_THROW(TextForm(o), std::runtime_error);
    EXPECT_EQ(g_RValueToStringDepth, 0);
    EXPECT_FALSE(StructVisit_Contains(o.v.obj));
    Val plain = NewTextStruct();
    SetMember(plain.v.obj, 5000000, 1.0);
    EXPECT_EQ(TextForm(plain), std::string("{ ") + Variable_GetName(0, 5000000) + " : 1 }");
}

}  // namespace
