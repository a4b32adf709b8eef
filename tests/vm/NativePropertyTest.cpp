// The native properties of an engine class read and write the object of
// that class they are read on, and nothing else: not the class's shared
// prototype, which a static read falls back to, nor a struct that came by
// the prototype, whatever game code does.
#include <memory>
#include <string>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Named.h"
#include "Files/Script/Script.h"
#include "tests/vm/VMTestSupport.h"

namespace native_property_test {

class NativePropertyTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        m_curve = new CAnimCurve();
        GC_AddRoot(m_curve);
        m_curve->name = String_Duplicate("curve");
        m_selfPrototype = VMTest_Self()->prototype;
        m_name = std::to_string(Variable_IdForRead("name"));
    }

    void TearDown() override
    {
        VMTest_Self()->prototype = m_selfPrototype;
        GC_RemoveRoot(m_curve);
        VXObjectBase_Release(m_curve, false);
        VMTest::TearDown();
    }

    // The value, or the error, of script 0 called with the curve as self.
    std::string CallOnCurve()
    {
        Val curve;
        curve.v.obj = m_curve;
        curve.v.flags = 0;
        curve.v.kind = VALUE_OBJECT;
        std::unique_ptr<CCode> caller(VMTest_MakeCode("push.v -13 0\npush.d 100000\nconv.d.v\ncallv 0\nret.v", 1));
        Val result;
        const std::string thrown = VMTest_Thrown([&] { VMTest_Run(caller.get(), &result.v, 1, &curve.v); });
        if (!thrown.empty())
            return "error " + thrown;
        if (RValue_Kind(&result.v) == VALUE_REAL)
            return "real " + std::to_string(int(result.v.real));
        return RValue_Kind(&result.v) == VALUE_STRING ? std::string("string ") + RValue_Text(&result.v)
                                                       : "kind " + std::to_string(RValue_Kind(&result.v));
    }

    CAnimCurve* m_curve = nullptr;
    VXObjectBase* m_selfPrototype = nullptr;
    std::string m_name;
};

// A constructor called on another self than its caller's gives that self
// its prototype back, and leaves the caller's alone.
TEST_F(NativePropertyTest, AConstructorOnAnotherSelfGivesThatSelfItsPrototypeBack)
{
    CCode* constructor = VMTest_MakeCode("push.s \"made\"\nconv.s.v\nret.v");
    constructor->codeFlags |= CODE_INDEX_CONSTRUCTOR;
    VMTest_SetScripts({constructor});
    VXObjectBase* curvePrototype = m_curve->prototype;
    EXPECT_EQ(CallOnCurve(), "string made");
    EXPECT_EQ(m_curve->prototype, curvePrototype);
    EXPECT_EQ(VMTest_Self()->prototype, m_selfPrototype);
}

// Script 0 run on the curve reads or writes its name, as a member and as a
// static (a read the statics lack falls back to self's prototype; a write
// makes the static), and the name of a struct whose prototype is the
// curve's is read and written: only the curve's own name is.
TEST_F(NativePropertyTest, ANativePropertyServesOnlyAnObjectOfItsClass)
{
    const std::string name = m_name;
    const struct {
        const char* what;
        std::string program;
        const char* outcome;
    } cases[] = {
        {"self.name", "push.v -1 " + name + "\nret.v", "string curve"},
        {"self.name = \"set\"", "push.s \"set\"\nconv.s.v\npop.v.v -1 " + name + "\npush.v -1 " + name + "\nret.v",
         "string set"},
        {"a static name", "push.v -16 " + name + "\nret.v", "error Unable to get property"},
        {"a static name = 1", "push.d 1\nconv.d.v\npop.v.v -16 " + name + "\npush.v -16 " + name + "\nret.v",
         "real 1"},
    };
    for (const auto& c : cases) {
        VMTest_SetScripts({VMTest_MakeCode(c.program)});
        EXPECT_EQ(CallOnCurve(), c.outcome) << c.what;
    }
    EXPECT_STREQ(m_curve->name, "set");

    Val plain;
    JS_NewPlainObject(&plain.v);
    plain.v.obj->prototype = m_curve->prototype;
    std::unique_ptr<CCode> read(VMTest_MakeCode("push.v -13 0\npush.v -9 " + name + "\nret.v", 1));
    std::unique_ptr<CCode> write(
        VMTest_MakeCode("push.d 1\nconv.d.v\npush.v -13 0\npop.v.v -9 " + name + "\npush.d 0\nconv.d.v\nret.v", 1));
    Val result;
    EXPECT_EQ(VMTest_Thrown([&] { VMTest_Run(read.get(), &result.v, 1, &plain.v); }), "Unable to get property");
    EXPECT_EQ(VMTest_Thrown([&] { VMTest_Run(write.get(), &result.v, 1, &plain.v); }), "Unable to set property");
}

}  // namespace native_property_test
