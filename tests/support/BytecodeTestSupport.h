// Bytecode from assembler text for tests that run it on the engine's own
// objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "tools/vmasm/VMAssembler.h"

// Assembled words with their builtin calls bound.
inline std::vector<uint32_t> Assemble(const std::string& text)
{
    VMAsmProgram program;
    std::string error;
    EXPECT_TRUE(VMAsm_Assemble(text, &program, &error)) << error;
    for (const VMAsmFunctionRef& ref : program.functions) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(ref.name.c_str(), &id)) << ref.name;
        program.words[ref.operandWord] = uint32_t(id);
    }
    return program.words;
}
