/*
 * Compares two texts byte by byte, the unbounded form running the bounded loop with the largest
 * possible n.
 */
#include "Files/Base/Text_Compare.h"

namespace {

int32_t LowerAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
}

}  // namespace

int32_t Text_CompareNoCase(const char* a, const char* b)
{
    return Text_CompareNoCaseN(a, b, SIZE_MAX);
}

int32_t Text_CompareNoCaseN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const int32_t ca = LowerAscii(a[i]);
        const int32_t cb = LowerAscii(b[i]);
        // Either text's end stops the loop, as a difference or as equal zeros.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}
