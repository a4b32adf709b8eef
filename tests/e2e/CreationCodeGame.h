// Games of one room holding one instance of each object, whose events' code
// is given as assembler text and runs as bytecode.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// An object: its name, and its events (type, subtype 0) with their code.
struct BytecodeObject {
    std::string name;
    std::vector<std::pair<int32_t, std::string>> events;
};

// The data file, the instances made in the objects' order with ids from
// 100001; a failure to assemble fails the test.
std::vector<uint8_t> BytecodeObjectsGame(const std::vector<BytecodeObject>& objects, uint16_t locals);

// One object, whose create event runs create.
std::vector<uint8_t> CreationCodeGame(const std::string& create, uint16_t locals);
