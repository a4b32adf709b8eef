// The instance fixture with the builtin variables registered, and reads and
// writes of a variable by name as script code makes them.
#pragma once

#include <string>

#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/InstancesTestSupport.h"

// Each access by name goes through Id, which turns the name into a number. Read passes that number
// to the builtin getter, while Write uses it to choose between the object access layer and the
// variable's own setter. Real and Text are checked forms of Read, and WriteReal and WriteText wrap
// a plain value for Write. The names resolve against the table that SetUp fills, so the helpers
// belong between SetUp and TearDown.
class VariablesTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
    }

    // Undoes SetUp in reverse order, so the instance fixture goes last.
    void TearDown() override
    {
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        InstancesTest::TearDown();
    }

    // An unknown name fails the test without stopping it, and the negative id still goes back to
    // the caller.
    static int32_t Id(const char* name)
    {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }

    // The value read; the caller frees it.
    static RValue Read(VXObjectBase* self, const char* name, int32_t index = ARRAY_INDEX_NO_INDEX,
                       bool* found = nullptr)
    {
        RValue out{};
        const bool ok = Variable_BuiltIn_Get(self, Id(name), index, &out);
        if (found)
            *found = ok;
        return out;
    }

    static double Real(VXObjectBase* self, const char* name, int32_t index = ARRAY_INDEX_NO_INDEX)
    {
        const RValue out = Read(self, name, index);
        EXPECT_EQ(RValue_Kind(&out), VALUE_REAL) << name;
        return out.real;
    }

    static std::string Text(VXObjectBase* self, const char* name)
    {
        RValue out = Read(self, name);
        EXPECT_EQ(RValue_Kind(&out), VALUE_STRING) << name;
        // Copied into the std::string before RValue_Free releases the value; a null text reads as
        // empty.
        std::string text = RValue_Text(&out) ? RValue_Text(&out) : "";
        RValue_Free(&out);
        return text;
    }

    // An instance variable goes through the access layer; a game variable
    // through its setter, as the interpreter writes it.
    static bool Write(VXObjectBase* self, const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NO_INDEX)
    {
        const int32_t id = Id(name);
        // Ids below the count are instance variables; the others index the table for their own
        // setter.
        if (id < g_BuiltinInstanceVariableCount)
            return Variable_SetOnObject(self, id, index, &value);
        const BuiltinVariableRecord& record = g_BuiltinVariables[id];
        if (record.writable)
            return record.setter(self, index, &value);
        Error_Print("unable to set built in variable %s\n", record.name);
        return false;
    }

    static bool WriteReal(VXObjectBase* self, const char* name, double x, int32_t index = ARRAY_INDEX_NO_INDEX)
    {
        RValue value{};
        RValue_SetReal(&value, x);
        return Write(self, name, value, index);
    }

    static bool WriteText(VXObjectBase* self, const char* name, const char* text)
    {
        RValue value{};
        RValue_SetString(&value, text);
        // The result is kept so that the string can be freed before returning.
        const bool ok = Write(self, name, value);
        RValue_Free(&value);
        return ok;
    }

    // Needs a current room, since Room_Current is followed unchecked.
    static CInstance* First() { return Room_Current->activeHead; }
};
