// Packets as rows of hex and text on the log console ("-networkdebug").
#pragma once

#include <cstdint>

// Each row of up to 16 bytes: its offset, the bytes in hex, a tab, then the
// bytes as text with every byte but a letter or digit shown as ".".
void Console_HexDump(const uint8_t* block, int32_t length);
