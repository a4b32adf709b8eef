// What the network harnesses share: a quiet console, and the events their
// packets post freed after each input.
#pragma once

#include "Files/Code/GC/GC.h"
#include "Files/IO/AsyncRequest.h"
#include "Platform/Console.h"

namespace netfuzz {

inline void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
}

// Input as two reads: the first byte says where the second starts.
inline size_t Cut(const uint8_t* data, size_t size)
{
    return size == 0 ? 0 : 1 + data[0] % size;
}

}  // namespace netfuzz
