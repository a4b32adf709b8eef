#include "Files/Code/Value/NumberText.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

#include "Files/Code/Value/UnicodeCategories.inc"

constexpr char kDigitsLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kDigitsUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kDigitTableLength = 36;

constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kMantissaMask = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kSignMask = 0x8000000000000000ull;

// General categories that count as white space in number texts:
// Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
constexpr uint32_t kWhitespaceCategories = (1u << 7) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26) | (1u << 27) |
    (1u << 28) | (1u << 29);

uint64_t BitsOf(const double* value)
{
    uint64_t bits;
    memcpy(&bits, value, sizeof(bits));
    return bits;
}

// A double's exact decimal expansion has at most 767 significant digits.
constexpr int kMaxSignificantDigits = 800;
constexpr size_t kScratchSize = kMaxSignificantDigits + 16;
// Short copies move a fixed block where both sides have room for it: one
// inlined move instead of a library call per piece.
constexpr int kBlock = 32;

void CopyShort(char* out, const char* limit, const char* source, int n)
{
    if (n <= kBlock && limit - out >= kBlock)
        memcpy(out, source, kBlock);
    else
        memcpy(out, source, size_t(n));
}

void FillZeros(char* out, const char* limit, int n)
{
    if (n <= kBlock && limit - out >= kBlock)
        memset(out, '0', kBlock);
    else
        memset(out, '0', size_t(n));
}

// The digits d1...dk of a finite non-zero magnitude and its exponent p (the
// value is 0.d1...dk x 10^p), held in the scientific text "d1.d2...dke+x"
// that std::to_chars writes; both modes are correctly rounded.
struct Decimal {
    char* text;
    int count;
    int exponent;
    // The exponent's digits as written, at least two of them.
    const char* exponentDigits;
    int exponentDigitCount;
};

void Decimal_FromDouble(Decimal* out, char* scratch, double magnitude, int significantDigits)
{
    if (significantDigits > kMaxSignificantDigits)
        significantDigits = kMaxSignificantDigits;
    const std::to_chars_result result = significantDigits > 0
        ? std::to_chars(scratch, scratch + kScratchSize, magnitude, std::chars_format::scientific,
                        significantDigits - 1)
        : std::to_chars(scratch, scratch + kScratchSize, magnitude, std::chars_format::scientific);
    const char* end = result.ptr;
    const char* e = end - 3;
    while (*e != 'e')
        --e;
    int count = e == scratch + 1 ? 1 : int(e - scratch) - 1;
    // Fixed precision keeps trailing zeros; the digit string never does.
    while (count > 1 && scratch[count] == '0')
        --count;
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    out->text = scratch;
    out->count = count;
    out->exponent = (e[1] == '-' ? -exponent : exponent) + 1;
    out->exponentDigits = e + 2;
    out->exponentDigitCount = int(end - e - 2);
}

char* Layout_Exponential(char* out, const char* limit, const Decimal& d)
{
    const char* exponentDigits = d.exponentDigits;
    int exponentDigitCount = d.exponentDigitCount;
    if (exponentDigitCount > 1 && exponentDigits[0] == '0') {
        ++exponentDigits;
        --exponentDigitCount;
    }
    // p - 1 is the scientific exponent itself, sign included.
    const int mantissaLength = d.count == 1 ? 1 : d.count + 1;
    if (limit - out < mantissaLength + 2 + exponentDigitCount + 1)
        return nullptr;
    CopyShort(out, limit, d.text, mantissaLength);
    out += mantissaLength;
    *out++ = 'e';
    *out++ = d.exponent - 1 < 0 ? '-' : '+';
    for (int i = 0; i < exponentDigitCount; ++i)
        *out++ = exponentDigits[i];
    *out = '\0';
    return out;
}

char* Layout_Fixed(char* out, const char* limit, const Decimal& d)
{
    const int k = d.count;
    const int p = d.exponent;
    // The digits made contiguous by moving the first one over the point.
    const char* digits = d.text;
    if (k > 1) {
        d.text[1] = d.text[0];
        digits = d.text + 1;
    }
    if (p <= 0) {
        if (limit - out < 2 - p + k + 1)
            return nullptr;
        *out++ = '0';
        *out++ = '.';
        FillZeros(out, limit, -p);
        out += -p;
        CopyShort(out, limit, digits, k);
        out += k;
    } else if (k > p) {
        if (limit - out < k + 1 + 1)
            return nullptr;
        CopyShort(out, limit, digits, p);
        out += p;
        *out++ = '.';
        CopyShort(out, limit, digits + p, k - p);
        out += k - p;
    } else {
        if (limit - out < p + 1)
            return nullptr;
        CopyShort(out, limit, digits, k);
        out += k;
        FillZeros(out, limit, p - k);
        out += p - k;
    }
    *out = '\0';
    return out;
}

char* WriteText(char* buffer, size_t bufferSize, const char* text)
{
    const size_t length = strlen(text);
    if (length + 1 > bufferSize)
        return nullptr;
    memcpy(buffer, text, length + 1);
    return buffer + length;
}

}  // namespace

char* Number_Format(char* buffer, const double* value, int digits, size_t bufferSize)
{
    const int requested = digits > 0 ? digits : 0;
    if (bufferSize < size_t(requested) + 10)
        return nullptr;
    const uint64_t bits = BitsOf(value);
    const bool negative = (bits & kSignMask) != 0;
    if ((bits & kExponentMask) == kExponentMask) {
        if (bits & kMantissaMask)
            return WriteText(buffer, bufferSize, "NaN");
        return WriteText(buffer, bufferSize, negative ? "-Infinity" : "Infinity");
    }
    if (*value == 0.0)
        return WriteText(buffer, bufferSize, negative ? "-0" : "0");
    // Room past the text for the fixed-size reads of CopyShort.
    char scratch[kScratchSize + kBlock];
    Decimal decimal;
    Decimal_FromDouble(&decimal, scratch, negative ? -*value : *value, requested);
    char* out = buffer;
    const char* limit = buffer + bufferSize;
    if (negative)
        *out++ = '-';
    if (decimal.exponent <= -6 || decimal.exponent > decimal.count + 20)
        return Layout_Exponential(out, limit, decimal);
    return Layout_Fixed(out, limit, decimal);
}

bool Number_IsHexDigit(char c, int n)
{
    if (n > kDigitTableLength)
        n = kDigitTableLength;
    for (int i = 0; i < n; ++i) {
        if (c == kDigitsLower[i] || c == kDigitsUpper[i])
            return true;
    }
    return false;
}

bool Number_IsWhitespace(int codePoint)
{
    if (codePoint == 32 || (codePoint >= 9 && codePoint <= 13) || codePoint == 160 || codePoint == 0x2028)
        return true;
    if (codePoint <= 160 || codePoint >= 0x110000)
        return false;
    const int block = kCategoryBlockBase[codePoint / kCategoryBlockSize];
    const int category = kCategoryBlocks[block * kCategoryBlockSize + codePoint % kCategoryBlockSize];
    return (kWhitespaceCategories >> category) & 1;
}

bool Double_IsNonFinite(const double* value)
{
    return (BitsOf(value) & kExponentMask) == kExponentMask;
}
