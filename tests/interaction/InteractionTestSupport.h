// Calling the interaction family's builtins by name, with values that
// release themselves, and dialogs answered from a scripted list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "host/dialogs/Dialogs.h"

// Owns one RValue and frees it at the end. It starts as undefined so that freeing is valid even
// when nothing was stored. Copying is ruled out, as two owners would free the same value; a move
// takes the value over and leaves the source undefined.
struct Value {
    RValue v;
    Value() { RValue_SetUndefined(&v); }
    ~Value() { RValue_Free(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    Value(Value&& other) noexcept : v(other.v) { RValue_SetUndefined(&other.v); }
};

inline Value Num(double d)
{
    Value value;
    RValue_SetReal(&value.v, d);
    return value;
}

inline Value Str(const char* text)
{
    Value value;
    RValue_SetString(&value.v, text);
    return value;
}

// Registers the family once per process, then calls the builtin as compiled code does.
inline Value Call(const char* name, std::initializer_list<const Value*> args = {})
{
    int32_t id = -1;
    // One builtin of the family stands for all: if it is found, the family is registered already.
    if (!Function_Find("mouse_check_button_pressed", &id))
        InitInteractionFunctions();
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue*> argv;
    // The builtin gets pointers to the caller's values, not copies, so the arguments must live
    // until the call returns.
    for (const Value* arg : args)
        argv.push_back(const_cast<RValue*>(&arg->v));
    Value result;
    // Called without a self or other instance.
    Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

inline double NumberOf(const Value& value)
{
    // A value of another kind gives a number that no test expects, so the comparison fails instead
    // of passing by chance.
    return RValue_Kind(&value.v) == VALUE_REAL ? value.v.real : -12345.0;
}

inline bool IsUndefined(const Value& value)
{
    return RValue_Kind(&value.v) == VALUE_UNDEFINED;
}

inline std::string TextOf(const Value& value)
{
    const char* text = RValue_Text(&value.v);
    return text ? text : "<not a string>";
}

// Every dialog of the test answered from these lines (LX_DIALOG_ANSWERS).
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(const std::string& lines)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_answers_XXXXXX").string();
        // mkstemp creates the file and writes its real name over the X's in pattern. The
        // descriptor is not needed, as the stream below opens the file by name.
        const int fd = mkstemp(pattern.data());
        close(fd);
        m_path = pattern;
        // The temporary stream closes at the end of this statement, so the lines are in the file
        // before the provider is made.
        std::ofstream(m_path, std::ios::binary) << lines;
        const char* old = getenv("LX_DIALOG_ANSWERS");
        // Remembers whether the variable was set at all, since an empty value and an unset one are
        // restored differently.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        // Set before the provider is created, so that it is already in place if creation looks at
        // it.
        setenv("LX_DIALOG_ANSWERS", m_path.c_str(), 1);
        host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    }
    ~ScriptedAnswers()
    {
        // The provider goes first, then the variable, then the file, so nothing is left pointing
        // at a removed file.
        host::Dialogs_SetProvider(nullptr);
        if (m_had)
            setenv("LX_DIALOG_ANSWERS", m_old.c_str(), 1);
        else
            unsetenv("LX_DIALOG_ANSWERS");
        std::filesystem::remove(m_path);
    }

private:
    std::string m_path;
    std::string m_old;
    bool m_had = false;
};
