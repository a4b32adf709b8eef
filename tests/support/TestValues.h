// Script values in tests that release themselves, the makers of each kind,
// and builtins called as compiled code calls them (Function_Find and
// Builtin_Call).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"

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

    // The kind word as stored, with the ds marks of nested structures.
    uint32_t Kind() const { return v.kind; }
    bool IsUndefined() const { return v.kind == VALUE_UNDEFINED; }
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

inline double Number(const Val& value)
{
    return value.Kind() == VALUE_REAL ? value.v.real : -12345.678;
}

// A struct value without prototype: the collector sees it, nothing else does.
inline Val NewStruct()
{
    return Typed(VALUE_OBJECT,
                 reinterpret_cast<intptr_t>(VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false)));
}
