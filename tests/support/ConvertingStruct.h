// A struct whose "toString" or "valueOf" runs test code, as a game's method
// runs when a builtin converts the struct it was handed as an argument.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/ScriptRef.h"
#include "tests/support/TestValues.h"

class ConvertingStruct {
public:
    // The hook's value is what the method returns.
    ConvertingStruct(const char* method, std::function<Val()> hook)
    {
        JS_NewPlainObject(&m_value.v);
        Val function = Object(Function_CreateNative(Run, 0, false));
        JS_PutProperty(m_value.v.obj, &function.v, method, false);
        Hooks()[m_value.v.obj] = std::move(hook);
    }
    ~ConvertingStruct() { Hooks().erase(m_value.v.obj); }
    ConvertingStruct(const ConvertingStruct&) = delete;
    ConvertingStruct& operator=(const ConvertingStruct&) = delete;

    // The struct, to pass as an argument.
    operator const Val&() const { return m_value; }  // NOLINT: stands for the struct

private:
    static std::map<VXObjectBase*, std::function<Val()>>& Hooks()
    {
        static std::map<VXObjectBase*, std::function<Val()>> hooks;
        return hooks;
    }

    static void Run(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
    {
        const auto found = Hooks().find(self);
        if (found == Hooks().end())
            return;
        const Val value = found->second();
        RValue_Copy(&result, &value.v);
    }

    Val m_value;
};
