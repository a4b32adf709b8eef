/*
 * Prints a block row by row, building each row as one string so that it reaches the console in a
 * single call.
 */
#include "Files/Networking/Console_HexDump.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "Platform/Console.h"

namespace {

constexpr int32_t kRowBytes = 16;

void Append(std::string* row, const char* format, unsigned value)
{
    // The longest piece is the offset, 8 digits and " :: ", which takes 13 bytes with its zero.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    *row += text;
}

}  // namespace

void Console_HexDump(const uint8_t* block, int32_t length)
{
    for (int32_t offset = 0; offset < length; offset += kRowBytes) {
        // The last row may be short: 20 bytes give rows of 16 and 4.
        const int32_t count = length - offset < kRowBytes ? length - offset : kRowBytes;
        std::string row;
        Append(&row, "%08x :: ", unsigned(offset));
        for (int32_t i = 0; i < count; ++i)
            Append(&row, " %02x", block[offset + i]);
        row += "\t";
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t byte = block[offset + i];
            Append(&row, " %c", std::isalnum(byte) ? byte : '.');
        }
        row += "\n";
        g_pDebugConsole->Output("%s", row.c_str());
    }
}
