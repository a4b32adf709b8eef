// Script values in tests that release themselves, the makers of each kind,
// and builtins called by name as compiled code calls them (Function_Find and
// Builtin_Call).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"

// A value that owns what it holds. Numbers and strings stand for themselves
// in argument lists.
struct Val {
    RValue v;

    Val() { RValue_SetUndefined(&v); }
    Val(double d) { RValue_SetReal(&v, d); }  // NOLINT: a number is a value
    Val(const char* text)  // NOLINT: so is a string
    {
        RValue_SetUndefined(&v);
        RValue_SetString(&v, text);
    }
    Val(const std::string& text) : Val(text.c_str()) { }  // NOLINT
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

// A variable passed by reference, as compiled code passes arrays to the
// array builtins: the pointer value names the variable's cell while this
// lives, and stands for itself in argument lists.
struct Ref {
    explicit Ref(Val& target) : reference(&target.v), value(reference.Value()) { }
    operator Val() const { return value; }  // NOLINT: a reference is an argument

    CellReference reference;
    Val value;
};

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

// Calls the builtin of that name with self and other, as compiled code
// calls it; a name that is not registered fails the test.
inline Val CallOn(VXObjectBase* self, VXObjectBase* other, const char* name, std::span<const Val> args)
{
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
        ADD_FAILURE() << "no builtin " << name;
        return Val();
    }
    std::vector<RValue*> argv;
    for (const Val& arg : args)
        argv.push_back(const_cast<RValue*>(&arg.v));
    Val result;
    Builtin_Call(self, other, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

inline Val CallOn(VXObjectBase* self, VXObjectBase* other, const char* name, std::initializer_list<Val> args = {})
{
    return CallOn(self, other, name, std::span<const Val>(args.begin(), args.size()));
}

// Without self or other.
inline Val Call(const char* name, std::span<const Val> args)
{
    return CallOn(nullptr, nullptr, name, args);
}

inline Val Call(const char* name, std::initializer_list<Val> args = {})
{
    return CallOn(nullptr, nullptr, name, args);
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
