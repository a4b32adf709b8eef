// Values the script runtime tests share.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Variable/Variable_Names.h"

namespace scripttest {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Flags are written after RValue_SetReal, so the result carries exactly the flags asked for.
inline RValue Real(double d, uint32_t flags = 0)
{
    RValue v;
    RValue_SetReal(&v, d);
    v.flags = flags;
    return v;
}

// The returned value holds a reference to a new string record, which the caller releases with
// RValue_Free.
inline RValue Str(const char* s)
{
    RValue v;
    RValue_SetUnset(&v);
    RValue_CreateString(&v, s);
    v.flags = 0;
    return v;
}

// Wraps the bare pointer without rooting the object; the caller keeps it alive.
inline RValue ObjectValue(VXObjectBase* object, uint32_t kind = VALUE_OBJECT)
{
    RValue v;
    v.obj = object;
    v.flags = 0;
    v.kind = kind;
    return v;
}

// The text of a string value; "" for any other kind.
inline std::string Text(const RValue& v)
{
    const char* text = RValue_Text(&v);
    return text ? text : "";
}

// Allocates an id when the name is new, so asking alone registers it.
inline int32_t Slot(const char* name)
{
    return Variable_FindOrAllocSlot(nullptr, name);
}

}  // namespace scripttest
