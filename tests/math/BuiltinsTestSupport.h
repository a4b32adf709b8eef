// Calling builtins as compiled code does (Function_Find + Builtin_Call),
// with values that release themselves, and a fixture that frees the arrays
// a test made.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Function/Math/Math_Register.h"
#include "tests/code/ScriptTestSupport.h"

// A value that owns what it holds.
struct Val {
    RValue v;

    Val() { RValue_SetUndefined(&v); }
    explicit Val(const RValue& raw) { v = raw; }
    Val(const Val& other)
    {
        RValue_SetUndefined(&v);
        RValue_Copy(&v, &other.v);
    }
    Val& operator=(const Val& other)
    {
        if (this != &other)
            RValue_Copy(&v, &other.v);
        return *this;
    }
    ~Val() { RValue_Free(&v); }

    uint32_t Kind() const { return RValue_Kind(&v); }
};

// Calls a builtin by name with argument values of any count.
inline Val CallWith(const char* name, const std::vector<Val>& args)
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> argv;
    for (const Val& arg : args)
        argv.push_back(const_cast<RValue*>(&arg.v));
    Val result;
    Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

inline Val Real(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return Val(v);
}

inline Val Str(const char* text)
{
    Val s;
    RValue_SetString(&s.v, text);
    return s;
}

inline Val Undefined()
{
    return Val();
}

inline Val Typed(uint32_t kind, int64_t payload)
{
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return Val(v);
}

inline Val Bool(bool b)
{
    RValue v;
    v.real = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return Val(v);
}

inline Val Int32(int32_t n)
{
    return Typed(VALUE_INT32, uint32_t(n));
}

inline Val Int64(int64_t n)
{
    return Typed(VALUE_INT64, n);
}

inline Val Object(VXObjectBase* object)
{
    return Typed(VALUE_OBJECT, reinterpret_cast<intptr_t>(object));
}

// A pointer value naming a variable, as compiled code passes arrays by reference.
inline Val Ref(Val& target)
{
    return Typed(VALUE_PTR, reinterpret_cast<intptr_t>(&target.v));
}

inline Val ArrayOf(std::initializer_list<Val> elements)
{
    Val a;
    a.v.arr = Array_Create();
    a.v.kind = VALUE_ARRAY;
    int32_t i = 0;
    for (const Val& element : elements)
        Array_SetElement(&a.v, &element.v, nullptr, i++);
    return a;
}

inline Val Call(const char* name, std::initializer_list<Val> args = {})
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> argv;
    for (const Val& arg : args)
        argv.push_back(const_cast<RValue*>(&arg.v));
    Val result;
    Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

inline std::string Text(const Val& value)
{
    const char* text = RValue_Text(&value.v);
    return text ? text : "<not a string>";
}

// The text string() gives, for comparing arrays and mixed results at a glance.
inline std::string Show(const Val& value)
{
    return Text(Call("string", {value}));
}

inline double Number(const Val& value)
{
    return value.Kind() == VALUE_REAL ? value.v.real : -12345.678;
}

// Registers the family once per process and frees the arrays a test made.
class BuiltinsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("is_bool", &id))
            InitMathFunctions();
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            if (g_GC.table.objects && g_GC.table.objects[i])
                m_before.insert(g_GC.table.objects[i]);
        }
        m_savedSelf = g_pCurrentSelf;
        m_savedEpsilon = g_MathEpsilon;
    }

    void TearDown() override
    {
        g_pCurrentSelf = m_savedSelf;
        g_MathEpsilon = m_savedEpsilon;
    }

    // The arrays a test made are freed after its values are gone (members
    // of derived fixtures and locals), so the sanitizer build sees every
    // element reference released once. Other objects stay with the collector.
    ~BuiltinsTest() override { FreeArraysMade(); }

    // Frees the arrays made since the test began; no value may hold them any more.
    void FreeArraysMade()
    {
        std::vector<VXObjectBase*> made;
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            VXObjectBase* object = g_GC.table.objects ? g_GC.table.objects[i] : nullptr;
            if (object && object->objectKind == OBJECT_KIND_ARRAY && !m_before.count(object))
                made.push_back(object);
        }
        for (VXObjectBase* object : made)
            Array_Resize(static_cast<RefDynamicArrayOfRValue*>(object), 0);
        for (VXObjectBase* object : made)
            VXObjectBase_Release(object, false);
    }

    ErrorCapture m_errors;

private:
    std::unordered_set<VXObjectBase*> m_before;
    VXObjectBase* m_savedSelf = nullptr;
    double m_savedEpsilon = 0;
};
