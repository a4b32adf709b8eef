// Fixture of the conversion tests: values of every kind, arrays, and plain
// objects with native methods; everything a test makes through it is
// released at its end (shared objects made on first use stay).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "tests/support/ReleaseObjects.h"
#include "tests/support/ScriptTestSupport.h"

inline RValue MakeReal(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

inline RValue MakeKind(uint32_t kind, int64_t payload = 0)
{
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}

inline RValue MakeInt32(int32_t n)
{
    RValue v = MakeKind(VALUE_INT32);
    v.v32 = n;
    return v;
}

inline RValue MakeBool(bool b)
{
    RValue v = MakeReal(b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
    return v;
}

inline RValue MakeObjectValue(VXObjectBase* object)
{
    return MakeKind(VALUE_OBJECT, reinterpret_cast<int64_t>(object));
}

inline std::string TextOf(const RValue& v)
{
    const char* text = RValue_Text(&v);
    return text ? text : "<no text>";
}

inline bool SameBits(double a, double b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

class ConvertFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Shared prototypes made on first use root themselves here.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
    }

    void TearDown() override
    {
        for (RValue& v : m_values)
            RValue_Free(&v);
        // Structs drop their references to arrays while every array is still
        // alive; then the arrays drop their elements before any is deleted.
        ReleaseObjects(m_objects, false);
        for (RefDynamicArrayOfRValue* array : m_arrays)
            Array_Resize(array, 0);
        for (RefDynamicArrayOfRValue* array : m_arrays)
            VXObjectBase_Release(array, false);
    }

    // A string value owned by the fixture.
    const RValue& String(const char* text)
    {
        RValue& v = m_values.emplace_back();
        RValue_SetUndefined(&v);
        RValue_SetString(&v, text);
        return v;
    }

    // An array of the given values (each copied), owned by the fixture.
    RValue& Array(std::initializer_list<RValue> items)
    {
        RValue& a = m_values.emplace_back();
        RValue_SetUndefined(&a);
        a.arr = Array_Create();
        a.kind = VALUE_ARRAY;
        m_arrays.push_back(a.arr);
        Array_AddRef(a.arr);
        Array_Resize(a.arr, int32_t(items.size()));
        int32_t i = 0;
        for (const RValue& item : items)
            RValue_Copy(&a.arr->items[i++], &item);
        return a;
    }

    // A plain object whose named members are native methods.
    VXObjectBase* Object(std::initializer_list<std::pair<const char*, BuiltinFunction>> methods = {})
    {
        RValue v;
        JS_NewPlainObject(&v);
        m_objects.push_back(v.obj);
        for (const auto& [name, function] : methods)
            v.obj->AddObject(name, Function(function), 0);
        return v.obj;
    }

    // A native function object.
    VXObjectBase* Function(BuiltinFunction function)
    {
        VXObjectBase* native = Function_CreateNative(function, 0, false);
        m_objects.push_back(native);
        return native;
    }

    ErrorCapture m_errors;

private:
    std::deque<RValue> m_values;
    std::vector<RefDynamicArrayOfRValue*> m_arrays;
    std::vector<VXObjectBase*> m_objects;
};
