// Shared fixtures of the ds tests: builtins called through the builtin table
// with values that release themselves, the consoles and script errors
// collected, and every structure freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Support/Support_DS.h"
#include "Platform/Console.h"
#include "tests/code/ScriptTestSupport.h"

namespace dstest {

// A value that owns what it holds.
struct Val {
    RValue v;

    Val() { RValue_SetUndefined(&v); }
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

    uint32_t Kind() const { return v.kind; }
    bool IsUndefined() const { return v.kind == VALUE_UNDEFINED; }
};

inline Val Typed(uint32_t kind, int64_t payload)
{
    Val value;
    value.v.v64 = payload;
    value.v.kind = kind;
    return value;
}

inline Val Real(double d)
{
    Val value;
    RValue_SetReal(&value.v, d);
    return value;
}

inline Val Str(const char* text)
{
    Val value;
    RValue_SetString(&value.v, text);
    return value;
}

inline Val Bool(bool b)
{
    Val value = Real(b ? 1.0 : 0.0);
    value.v.kind = VALUE_BOOL;
    return value;
}

inline Val Int32(int32_t n)
{
    return Typed(VALUE_INT32, uint32_t(n));
}
inline Val Int64(int64_t n)
{
    return Typed(VALUE_INT64, n);
}

inline Val ArrayOf(std::initializer_list<Val> elements)
{
    Val array;
    array.v.arr = Array_Create();
    array.v.kind = VALUE_ARRAY;
    int32_t i = 0;
    for (const Val& element : elements)
        Array_SetElement(&array.v, &element.v, nullptr, i++);
    return array;
}

// A struct value without prototype: the collector sees it, nothing else does.
inline Val NewStruct()
{
    return Typed(VALUE_OBJECT,
                 reinterpret_cast<intptr_t>(VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false)));
}

// Calls a builtin as compiled code does: by the id Function_Find gives.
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

inline double Number(const Val& value)
{
    return value.Kind() == VALUE_REAL ? value.v.real : -12345.678;
}

inline std::string Text(const Val& value)
{
    const char* text = RValue_Text(&value.v);
    return text ? text : "<not a string>";
}

class CollectingConsole : public tagIConsole {
public:
    void OutputV(const char* format, va_list args) override
    {
        char line[4096];
        vsnprintf(line, sizeof(line), format, args);
        text += line;
    }
    std::string text;
};

// The ds family registered once, the consoles and errors collected, the
// precision and grid checks as at start-up, and every structure freed after.
class DsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("ds_exists", &id))
            DS_Init();
        m_savedDebug = g_pDebugConsole;
        m_savedOutput = g_pOutputConsole;
        g_pDebugConsole = &debug;
        g_pOutputConsole = &output;
        g_DsPrecision = 1e-08;
        DS_SetGridAccess(true);
    }

    void TearDown() override
    {
        DS_FreeAll();
        g_pDebugConsole = m_savedDebug;
        g_pOutputConsole = m_savedOutput;
    }

    // A new structure of each kind by its create builtin.
    static double NewList() { return Number(Call("ds_list_create")); }
    static double NewMap() { return Number(Call("ds_map_create")); }
    static double NewGrid(int w, int h) { return Number(Call("ds_grid_create", {Real(w), Real(h)})); }

    ErrorCapture errors;
    CollectingConsole debug;
    CollectingConsole output;

private:
    tagIConsole* m_savedDebug = nullptr;
    tagIConsole* m_savedOutput = nullptr;
};

}  // namespace dstest
