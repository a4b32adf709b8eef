// A game of one room holding one instance, whose creation code is given as
// assembler text and runs as bytecode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The data file; a failure to assemble fails the test.
std::vector<uint8_t> CreationCodeGame(const std::string& create, uint16_t locals);
