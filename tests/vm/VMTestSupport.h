// Running hand-assembled bytecode: code objects from assembler text, a
// string table, scripts, and a process set-up with the runtime builtins, the
// math and buffer families and a few test builtins.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/RValue.h"
#include "tests/support/TestValues.h"
#include "tools/vmasm/VMAssembler.h"

// Code flags of the argument word (bits 13-15).
constexpr int32_t ARGS_NO_LOCALS = 4 << 13;

// A code object over assembled bytecode; the test owns it unless a script takes it.
CCode* VMTest_MakeCode(const std::string& text, int32_t argumentWord = 0, const char* name = "test_code");

// Installs scripts 0.. in order (the table takes the code objects).
void VMTest_SetScripts(const std::vector<CCode*>& codes);

// The builtin number of a name, failing the test when there is none.
int32_t VMTest_Builtin(const char* name);

// Makes code the one test_reenter(n) runs, n the number returned; the test
// keeps the code.
int32_t VMTest_AddReentrant(CCode* code);

// Runs the code with self = other = the test struct; the result is whatever
// ret left (undefined when nothing was returned).
void VMTest_Run(CCode* code, RValue* result, int32_t argc = 0, RValue* args = nullptr);

// Assembler text that runs body in a try block: the catch returns the
// thrown value; without a throw the code returns the string "no error".
std::string VMTest_InTry(const std::string& body);

// The "message" of an exception struct, or the text form of another value.
std::string VMTest_MessageOf(const RValue* value);

// The message of the exception the call throws, or "" when none escapes.
template <typename F>
std::string VMTest_Thrown(F call)
{
    try {
        call();
    } catch (const VXLXLException& raised) {
        return VMTest_MessageOf(&raised.value);
    }
    return "";
}

// Each test starts with errors raised as exceptions and ends with the
// exception state cleared.
class VMTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Assembles, runs and frees a code object.
    void Run(const std::string& text, RValue* result, int32_t argumentWord = 0);
    std::string ThrownBy(const std::string& text);
};

// The struct the tests run as self.
VXObjectBase* VMTest_Self();
