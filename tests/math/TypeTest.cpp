/*
 * These tests pin down the script built-ins that classify a value, from the is_ tests through
 * typeof and instanceof, and also check that vxAsm has no effect. Each one builds values with the
 * shared helpers, passes them to a built-in by name through Call, and compares the returned value
 * with a table or a literal. Kind words that no helper makes are built directly with Typed.
 * Wherever a question must stay quiet or must complain, the messages gathered in m_errors are
 * checked too, so the order of calls matters before each look at the last message.
 */
#include <cmath>
#include <limits>

#include "Files/Code/Value/Method.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

class TypeTest : public BuiltinsTest {
protected:
    // The kind is fixed at allocation and the class name set afterwards, which lets a test combine
    // the two freely, a null name included.
    VXObjectBase* NewObject(int32_t kind, const char* className)
    {
        VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, kind, false);
        object->className = className;
        return object;
    }

    // The target is an unnamed struct, so the "weakref" that instanceof gives can't come from a
    // class name.
    VXObjectBase* NewWeakRef() { return WeakRef_Create(NewObject(OBJECT_KIND_STRUCT, nullptr)); }
};

// A body for method values. The tests only classify the method, so it hands the result back as it
// came.
RValue& Nothing(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

// Fills elements 0 to count - 2 with their own index and puts odd last, so ArrayOfReals(16,
// Str("1")) holds 0 to 14 and then a string. A check that stopped before the final element would
// miss it.
Val ArrayOfReals(int count, const Val& odd = Real(1))
{
    Val a = ArrayOf({});
    for (int32_t i = 0; i < count; ++i) {
        const Val v = i == count - 1 ? odd : Real(i);
        Array_SetElement(&a.v, &v.v, nullptr, i);
    }
    return a;
}

TEST_F(TypeTest, EachTestReadsTheKindWord)
{
    // Every case runs against all of these names, so a name left out of trueFor is expected to
    // answer 0.
    const char* const tests[] = {"is_real",  "is_string", "is_array", "is_ptr",  "is_vec3",   "is_undefined",
                                 "is_int32", "is_vec4",   "is_int64", "is_bool", "is_numeric"};
    // Unused places in trueFor are null. A real with an extra high bit in its kind word still
    // counts as numeric but no longer as is_real, and a ref is numeric although no other test here
    // accepts it.
    const struct {
        Val value;
        const char* trueFor[3];
    } cases[] = {
        {Real(1), {"is_real", "is_numeric"}},
        {Bool(true), {"is_bool", "is_numeric"}},
        {Str("1"), {"is_string"}},
        {ArrayOf({}), {"is_array"}},
        {Typed(VALUE_PTR, 0), {"is_ptr"}},
        {Typed(VALUE_VEC3, 0), {"is_vec3"}},
        {Undefined(), {"is_undefined"}},
        {Int32(1), {"is_int32", "is_numeric"}},
        {Typed(VALUE_VEC4, 0), {"is_vec4"}},
        {Int64(1), {"is_int64", "is_numeric"}},
        {Typed(VALUE_REF, 3), {"is_numeric"}},
        {Typed(VALUE_REAL | 0x1000000, 0), {"is_numeric"}},
    };
    for (const auto& c : cases) {
        for (const char* test : tests) {
            bool expected = false;
            // The null check has to come first, because a std::string must not be built from a
            // null pointer.
            for (const char* name : c.trueFor)
                expected = expected || (name && std::string(name) == test);
            const Val result = Call(test, {c.value});
            // The answer is a real 1 or 0, never a bool value, even from is_bool.
            EXPECT_EQ(result.Kind(), VALUE_REAL);
            EXPECT_EQ(result.v.real, expected ? 1.0 : 0.0) << test << " of kind word " << c.value.v.kind;
        }
    }
}

TEST_F(TypeTest, StructsMethodsAndMatrices)
{
    const Val instance = Object(NewObject(OBJECT_KIND_INSTANCE, nullptr));
    const Val plain = Object(NewObject(OBJECT_KIND_STRUCT, "Object"));
    const Val weak = Object(NewWeakRef());
    Val method;
    RValue_NewMethod(&method.v, Nothing, nullptr);
    // A method is also a struct, and so is a weak reference, but an instance is not. An object
    // value holding null answers 0 to both questions instead of being followed.
    const struct {
        Val value;
        double isStruct;
        double isMethod;
    } cases[] = {{instance, 0, 0}, {plain, 1, 0},           {weak, 1, 0},
                 {method, 1, 1},   {Object(nullptr), 0, 0}, {Real(100003), 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Number(Call("is_struct", {c.value})), c.isStruct) << Show(c.value);
        EXPECT_EQ(Number(Call("is_method", {c.value})), c.isMethod) << Show(c.value);
    }

    // A matrix is an array of 16 numbers or a value of the vec44 kind. An int64 may stand among
    // the reals, but a bool may not, although is_numeric accepts one.
    EXPECT_EQ(Number(Call("is_matrix", {ArrayOfReals(16)})), 1);
    EXPECT_EQ(Number(Call("is_matrix", {ArrayOfReals(16, Int64(5))})), 1);
    EXPECT_EQ(Number(Call("is_matrix", {ArrayOfReals(15)})), 0);
    EXPECT_EQ(Number(Call("is_matrix", {ArrayOfReals(16, Str("1"))})), 0);
    EXPECT_EQ(Number(Call("is_matrix", {ArrayOfReals(16, Bool(true))})), 0);
    EXPECT_EQ(Number(Call("is_matrix", {Typed(VALUE_VEC44, 0)})), 1);
}

TEST_F(TypeTest, NaNAndInfinityReadQuietly)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Number(Call("is_nan", {Real(std::nan(""))})), 1);
    EXPECT_EQ(Number(Call("is_nan", {Real(inf)})), 0);
    EXPECT_EQ(Number(Call("is_nan", {Str("abc")})), 0);
    EXPECT_EQ(Number(Call("is_infinity", {Real(-inf)})), 1);
    EXPECT_EQ(Number(Call("is_infinity", {Real(std::nan(""))})), 0);
    EXPECT_EQ(Number(Call("is_infinity", {ArrayOf({})})), 0);
    // Text and arrays can't be read as a number, yet asking about them must leave no message and
    // neither error flag set, or a later call would see the leftovers.
    EXPECT_TRUE(m_errors.Messages().empty());
    EXPECT_FALSE(g_ErrorSuppressed);
    EXPECT_FALSE(g_ErrorPending);
}

TEST_F(TypeTest, TypeofNamesTheKind)
{
    Val method;
    RValue_NewMethod(&method.v, Nothing, nullptr);
    // A struct with a class name is still "struct" here, since the class is instanceof's business,
    // while a method gets its own name even though is_struct accepts it. A kind outside the known
    // set reads "unknown".
    const struct {
        Val value;
        const char* name;
    } cases[] = {
        {Real(1), "number"},
        {Str(""), "string"},
        {ArrayOf({}), "array"},
        {Typed(VALUE_PTR, 0), "ptr"},
        {Typed(VALUE_VEC3, 0), "vec3"},
        {Undefined(), "undefined"},
        {method, "method"},
        {Object(NewObject(OBJECT_KIND_STRUCT, "Point")), "struct"},
        {Int32(1), "int32"},
        {Typed(VALUE_VEC4, 0), "vec4"},
        {Typed(VALUE_VEC44, 0), "vec44"},
        {Int64(1), "int64"},
        {Typed(VALUE_ACCESSOR, 0), "accessor"},
        {Typed(VALUE_NULL, 0), "null"},
        {Bool(true), "bool"},
        {Typed(VALUE_ITERATOR, 0), "iterator"},
        {Typed(VALUE_REF, 0), "ref"},
        {Typed(77, 0), "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call("typeof", {c.value})), c.name);
    // Kept out of the table because an unset argument gives undefined and a message instead of a
    // name.
    RValue unset;
    RValue_SetUnset(&unset);
    EXPECT_EQ(Call("typeof", {Val(unset)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Last(), "typeof : argument is unset");
}

TEST_F(TypeTest, InstanceofNamesTheClass)
{
    // The global object is an unnamed struct like the one expected to read "<unknown>", so only
    // its identity with g_pGlobalObject can make it "global".
    VXObjectBase* global = NewObject(OBJECT_KIND_STRUCT, nullptr);
    VXObjectBase* savedGlobal = g_pGlobalObject;
    g_pGlobalObject = global;
    Val method;
    RValue_NewMethod(&method.v, Nothing, nullptr);
    // After the prefix "lxl_Script" one more character is dropped, whatever it is, so both
    // "_Point" and "XPoint" leave "Point" and the bare prefix leaves an empty name. What remains
    // of an anonymous struct, "___struct___12", is shortened to "struct".
    const struct {
        Val value;
        const char* name;
    } cases[] = {
        {Object(NewObject(OBJECT_KIND_STRUCT, "lxl_Script_Point")), "Point"},
        {Object(NewObject(OBJECT_KIND_STRUCT, "lxl_ScriptXPoint")), "Point"},
        {Object(NewObject(OBJECT_KIND_STRUCT, "lxl_Script")), ""},
        {Object(NewObject(OBJECT_KIND_STRUCT, "lxl_Script____struct___12")), "struct"},
        {Object(NewObject(OBJECT_KIND_STRUCT, "Vector")), "Vector"},
        {Object(NewObject(OBJECT_KIND_STRUCT, nullptr)), "<unknown>"},
        {Object(global), "global"},
        {Object(NewObject(OBJECT_KIND_INSTANCE, "obj")), "instance"},
        {Object(NewObject(OBJECT_KIND_ACCESSOR_PAIR, nullptr)), "accessor"},
        {method, "function"},
        {Object(NewWeakRef()), "weakref"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call("instanceof", {c.value})), c.name);
    g_pGlobalObject = savedGlobal;
    EXPECT_EQ(Call("instanceof", {Real(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("instanceof", {Object(nullptr)}).Kind(), VALUE_UNDEFINED);
    // An object value can also hold a collector container, which has no class to name, so the
    // answer is undefined without a message.
    GCObjectContainer* container = new GCObjectContainer();
    EXPECT_EQ(Call("instanceof", {Object(container)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(m_errors.Messages().empty());
    // Two arguments and none at all are answered with the same message.
    Call("instanceof", {Real(1), Real(2)});
    EXPECT_EQ(m_errors.Last(), "too many arguments to instanceof");
    Call("instanceof", {});
    EXPECT_EQ(m_errors.Last(), "too many arguments to instanceof");
}

TEST_F(TypeTest, VxAsmDoesNothing)
{
    // The text is ignored, but its type is still checked, so undefined is reported as a wrong
    // argument.
    EXPECT_EQ(Call("vxAsm", {Str("mov a, b")}).Kind(), VALUE_UNDEFINED);
    Call("vxAsm", {Undefined()});
    EXPECT_EQ(m_errors.Last(), "vxAsm argument 1 incorrect type (undefined) expecting a String (VXGS)");
}

}  // namespace
