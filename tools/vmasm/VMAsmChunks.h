// Assembled programs as chunks of a game data file: each program becomes a
// CODE entry whose call sites by name join the FUNC records, so that the
// loader resolves them as it does for any game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/Chunks.h"
#include "tools/vmasm/VMAssembler.h"

struct VMAsmChunks {
    std::vector<lxdata::CodeEntryDesc> code;
    lxdata::FunctionsDesc functions;
};

// Appends the program as the next CODE entry (its code index is the entry's
// position). The argument word holds the argument count and code flags.
void VMAsm_AddEntry(VMAsmChunks* chunks, const std::string& name, const VMAsmProgram& program, uint16_t locals = 0,
                    uint16_t argumentWord = 0);

// Assembles text and adds it; false with the assembler's message.
bool VMAsm_AddText(VMAsmChunks* chunks, const std::string& name, const std::string& text, std::string* error,
                   uint16_t locals = 0, uint16_t argumentWord = 0);
