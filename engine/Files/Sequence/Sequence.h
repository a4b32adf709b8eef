// A sequence: an animation asset of the sequence table, or a sprite's own.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceBaseClass.h"

class CSequence : public CSequenceBaseClass {
public:
    CSequence();
    ~CSequence() override;

    // Its slot in the sequence table.
    int32_t index = 0;
    // Owned; null for none.
    char* name = nullptr;
    // Read from the game data file.
    bool fromDataFile = false;
};
