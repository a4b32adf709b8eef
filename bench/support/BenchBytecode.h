// Bytecode a benchmark writes as assembler text, its builtin calls bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Platform/MemoryManager.h"
#include "tools/vmasm/VMAssembler.h"

// A code object owning the words of text; text that does not assemble, or
// calls a builtin that is not registered, ends the benchmark.
inline CCode* Bench_MakeCode(const std::string& text)
{
    VMAsmProgram program;
    std::string error;
    if (!VMAsm_Assemble(text, &program, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    for (const VMAsmFunctionRef& ref : program.functions) {
        int32_t id = -1;
        if (!Function_Find(ref.name.c_str(), &id))
            abort();
        program.words[ref.operandWord] = uint32_t(id);
    }
    const size_t bytes = 4 * program.words.size();
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, program.words.data(), bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), 0, 0);
    buffer->ownsCode = true;
    auto* object = new CCode(0, 0);
    object->bytecode = buffer;
    object->name = "bench";
    return object;
}
