// Values and captures the script runtime tests share.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"

namespace scripttest {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline RValue Real(double d, uint32_t flags = 0)
{
    RValue v;
    RValue_SetReal(&v, d);
    v.flags = flags;
    return v;
}

inline RValue Str(const char* s)
{
    RValue v;
    RValue_SetUnset(&v);
    RValue_CreateString(&v, s);
    v.flags = 0;
    return v;
}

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

inline int32_t Slot(const char* name)
{
    return Variable_FindOrAllocSlot(nullptr, name);
}

// Collects what the error console receives while alive.
class ErrorConsoleCapture : public tagIConsole {
public:
    ErrorConsoleCapture() : m_saved(g_pErrorConsole) { g_pErrorConsole = this; }
    ~ErrorConsoleCapture() override { g_pErrorConsole = m_saved; }
    ErrorConsoleCapture(const ErrorConsoleCapture&) = delete;
    ErrorConsoleCapture& operator=(const ErrorConsoleCapture&) = delete;

    void OutputV(const char* format, va_list args) override
    {
        char text[256];
        vsnprintf(text, sizeof(text), format, args);
        m_text += text;
    }
    std::string Take() { return std::exchange(m_text, std::string()); }

private:
    tagIConsole* m_saved;
    std::string m_text;
};

}  // namespace scripttest
