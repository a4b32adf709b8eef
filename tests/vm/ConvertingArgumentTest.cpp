// A builtin whose later argument is a struct with a "toString" run by the
// interpreter keeps the texts of its earlier arguments: the builtins that
// script code calls meanwhile reset the argument scratch only down to where
// that run began.
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Method.h"
#include "tests/vm/VMTestSupport.h"

namespace {

// (script) -> a struct whose toString is that script.
void F_TestTextStruct(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    JS_NewPlainObject(&result);
    Val number(100000.0 + args[0].real);
    Val method;
    Method_Create(method.v, &number.v, nullptr);
    JS_PutProperty(result.obj, &method.v, "toString", false);
}

class ConvertingArgumentTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        int32_t id;
        if (!Function_Find("test_text_struct", &id))
            Function_Add("test_text_struct", F_TestTextStruct, 1, false);
    }

    // The value of the program, whose last push before the call is the struct.
    std::string Outcome(const std::string& pushes, const std::string& call)
    {
        std::unique_ptr<CCode> code(
            VMTest_MakeCode(pushes + "push.d 0\nconv.d.v\ncall test_text_struct 1\n" + call + "\nret.v"));
        Val result;
        VMTest_Run(code.get(), &result.v);
        return VMTest_MessageOf(&result.v);
    }
};

TEST_F(ConvertingArgumentTest, EarlierTextsSurviveTheBuiltinsTheConversionCalls)
{
    // The toString: two builtin calls, one of them handing out a text, then the result.
    const std::string toString = "push.d 7\nconv.d.v\ncall string_length 1\npopz.v\n"
                                 "push.d 1\nconv.d.v\ncall test_sum 1\npopz.v\npush.s \"";
    const struct {
        const char* returned;
        const char* before;  // pushed before the struct, the later arguments first
        const char* call;
        const char* expected;
    } rows[] = {
        {"x5x", "", "push.d 5\nconv.d.v\ncall string_pos 2", "2"},
        {"2", "push.s \"Q\"\nconv.s.v\n", "push.d 123\nconv.d.v\ncall string_replace_all 3", "1Q3"},
        {"abc", "push.d 2\nconv.d.v\n", "push.d 99\nconv.d.v\ncall string_insert 3", "a99bc"},
    };
    for (const auto& row : rows) {
        VMTest_SetScripts({VMTest_MakeCode(toString + row.returned + "\"\nconv.s.v\nret.v")});
        EXPECT_EQ(Outcome(row.before, row.call), row.expected) << row.call;
    }
}

}  // namespace
