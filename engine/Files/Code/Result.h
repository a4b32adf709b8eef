// Setting a builtin's result, which the caller hands in as undefined.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

// Each setter releases what the result held first, so a body may set it
// more than once.
inline void Result_SetUndefined(RValue& result)
{
    RValue_Free(&result);
    RValue_SetUndefined(&result);
}

inline void Result_SetNull(RValue& result)
{
    RValue_Free(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

inline void Result_SetReal(RValue& result, double value)
{
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

inline void Result_SetBool(RValue& result, bool value)
{
    RValue_Free(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

inline void Result_SetInt32(RValue& result, int32_t value)
{
    RValue_Free(&result);
    result.v64 = 0;
    result.v32 = value;
    result.flags = 0;
    result.kind = VALUE_INT32;
}

inline void Result_SetInt64(RValue& result, int64_t value)
{
    RValue_Free(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = VALUE_INT64;
}

inline void Result_SetPointer(RValue& result, intptr_t value)
{
    RValue_Free(&result);
    result.v64 = int64_t(value);
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// A copy of the text.
inline void Result_SetString(RValue& result, const char* text)
{
    RValue_SetString(&result, text);
}

// A string of count bytes; past the string limit the result stays as it
// is, after the report.
inline void Result_SetBytes(RValue& result, const char* bytes, size_t count)
{
    RefString* record = RefString::Bytes(bytes, count);
    if (!record)
        return;
    RValue_Free(&result);
    result.str = record;
    result.flags = 0;
    result.kind = VALUE_STRING;
}

// The result takes over a text block made by the memory manager; null leaves it as it is.
inline void Result_SetText(RValue& result, char* text)
{
    if (text)
        RValue_SetStringAdopt(&result, text);
}

// The result takes over a new string record; null leaves it as it is.
inline void Result_SetRecord(RValue& result, RefString* record)
{
    if (!record)
        return;
    RValue_Free(&result);
    result.str = record;
    result.flags = 0;
    result.kind = VALUE_STRING;
}

// The result takes over a new array's reference.
inline void Result_SetArray(RValue& result, RefDynamicArrayOfRValue* array)
{
    RValue_Free(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

// The result refers to an object (a struct, a method, an instance).
inline void Result_SetObject(RValue& result, VXObjectBase* object)
{
    RValue_Free(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// A new empty struct, which the body then fills.
inline VXObjectBase* Result_SetNewStruct(RValue& result)
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    Result_SetObject(result, object);
    return object;
}

// A value released when the scope ends, also when a script exception leaves it.
struct ScopedRValue {
    RValue value;

    ScopedRValue() { RValue_SetUndefined(&value); }
    ~ScopedRValue() { RValue_Free(&value); }
    ScopedRValue(const ScopedRValue&) = delete;
    ScopedRValue& operator=(const ScopedRValue&) = delete;
};

// A text block of the memory manager freed when the scope ends.
struct ScopedText {
    char* text;

    explicit ScopedText(char* block) : text(block) { }
    ~ScopedText() { MemoryManager_Free(text); }
    ScopedText(const ScopedText&) = delete;
    ScopedText& operator=(const ScopedText&) = delete;
};
