// The array access builtins read their indices before they look at the
// array they are handed: a cell reference (array_get for writing) whose
// cell an index's conversion overwrites is no array any more, and is
// reported as any argument that is no array.
#include <string>

#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

class ArrayCellArgumentsTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        g_pCurrentSelf = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }
};

TEST_F(ArrayCellArgumentsTest, ACellOverwrittenByAConversionIsNoArray)
{
    const struct {
        const char* builtin;
        int argc;
        int converted;  // the position of the struct
        const char* message;
    } rows[] = {
        {"array_get_2D", 3, 1, "array_get_2D :: argument 0 is not an array"},
        {"array_get_2D", 3, 2, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D_pre", 4, 1, "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_post", 4, 2, "array_set_2d_post :: argument 0 is not an array"},
        {"array_set_2D", 4, 1, "array_set_2d :: argument 0 is not an array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.builtin) + " " + std::to_string(row.converted));
        Val outer = ArrayOf({Real(1), ArrayOf({ArrayOf({Real(7)})})});
        const Val cell = Call("array_get", {outer, Real(1), Bool(true)});
        ASSERT_EQ(cell.Kind(), VALUE_PTR);
        const ConvertingStruct overwriting("valueOf", [&] {
            Call("array_set", {outer, Real(1), Real(5)});
            return Val(0.0);
        });
        std::vector<Val> args(size_t(row.argc), Real(0));
        args[0] = cell;
        args[size_t(row.converted)] = overwriting;
        m_errors.Clear();
        const Val result = Call(row.builtin, args);
        EXPECT_TRUE(result.IsUndefined());
        EXPECT_EQ(m_errors.Last(), row.message);
        EXPECT_EQ(Number(Call("array_get", {outer, Real(1)})), 5.0);
    }
}

}  // namespace
