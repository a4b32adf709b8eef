// "%.32g" without printf: 32 significant digits of the double's exact value,
// rounded half to even, trailing zeros dropped. Between 1e-24 and 1e32 the
// digits come from one product of the mantissa and a power of five in
// 128-bit integers; elsewhere std::to_chars, which is exact but slower.
#include "Files/Support/Json/Support_JsonNumber.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr int kDigits = 32;
// 5^55 is the last power of five below 2^128.
constexpr int kMaxPower = 55;

constexpr std::array<u128, kMaxPower + 1> kPowersOfFive = [] {
    std::array<u128, kMaxPower + 1> powers{};
    powers[0] = 1;
    for (int i = 1; i <= kMaxPower; ++i)
        powers[i] = powers[i - 1] * 5;
    return powers;
}();

constexpr u128 PowerOfTen(int n)
{
    u128 power = 1;
    for (int i = 0; i < n; ++i)
        power *= 10;
    return power;
}

constexpr u128 kLowest = PowerOfTen(kDigits - 1);
constexpr u128 kPastHighest = PowerOfTen(kDigits);
constexpr uint64_t kTenToSixteen = 10000000000000000ull;

// floor(m * 2^e2 * 10^p) and how the part cut off compares with one half
// (-1 below, 0 equal, 1 above); false when the product does not fit.
bool Scale(uint64_t m, int e2, int p, u128* q, int* rest)
{
    const u128 five = kPowersOfFive[size_t(p)];
    const u128 low = u128(m) * uint64_t(five);
    // m * 5^p = high * 2^64 + lowBits
    const u128 high = u128(m) * uint64_t(five >> 64) + (low >> 64);
    const auto lowBits = uint64_t(low);
    const int shift = p + e2;
    if (shift >= 0) {
        if (high >> 63)
            return false;
        const u128 whole = (high << 64) | lowBits;
        if (shift >= 127 || (whole >> (127 - shift)) != 0)
            return false;
        *q = whole << shift;
        *rest = -1;
        return true;
    }
    const int cut = -shift;
    if (cut < 64) {
        if ((high >> (64 + cut)) != 0)
            return false;
        *q = (high << (64 - cut)) | (lowBits >> cut);
        const uint64_t below = lowBits & ((uint64_t(1) << cut) - 1);
        const uint64_t half = uint64_t(1) << (cut - 1);
        *rest = below < half ? -1 : below > half ? 1 : 0;
        return true;
    }
    const int highCut = cut - 64;
    if (highCut >= 117)
        return false;
    *q = high >> highCut;
    if (highCut == 0) {
        const uint64_t half = uint64_t(1) << 63;
        *rest = lowBits < half ? -1 : lowBits > half ? 1 : 0;
        return true;
    }
    const u128 below = high & ((u128(1) << highCut) - 1);
    const u128 half = u128(1) << (highCut - 1);
    *rest = below < half ? -1 : below > half ? 1 : (lowBits != 0 ? 1 : 0);
    return true;
}

// The 32 digits of a positive finite double and its decimal exponent; false
// outside the range Scale covers.
bool Digits32(uint64_t bits, u128* digits, int* exponent)
{
    const int biased = int((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e2 = -1074;
    if (biased != 0) {
        m |= uint64_t(1) << 52;
        e2 = biased - 1075;
    }
    const int top = 63 - std::countl_zero(m) + e2;
    // floor(top * log10(2)); the exponent is this or one more.
    int k = (top * 78913) >> 18;
    int p = kDigits - 1 - k;
    if (p < 1 || p > kMaxPower)
        return false;
    u128 q;
    int rest;
    if (!Scale(m, e2, p, &q, &rest))
        return false;
    if (q >= kPastHighest) {
        ++k;
        --p;
        if (!Scale(m, e2, p, &q, &rest))
            return false;
    }
    if (q < kLowest || q >= kPastHighest)
        return false;
    if (rest > 0 || (rest == 0 && (q & 1)))
        ++q;
    if (q == kPastHighest) {
        q = kLowest;
        ++k;
    }
    *digits = q;
    *exponent = k;
    return true;
}

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

void Write8(char* out, uint32_t n)
{
    for (int i = 6; i >= 0; i -= 2) {
        memcpy(out + i, kPairs + (n % 100) * 2, 2);
        n /= 100;
    }
}

void Write16(char* out, uint64_t n)
{
    Write8(out, uint32_t(n / 100000000));
    Write8(out + 8, uint32_t(n % 100000000));
}

// "%g" with the digits and exponent: fixed from 1e-4 to below 1e32, else
// exponential; the fraction without trailing zeros.
int32_t Layout(char* out, const char* digits, int count, int exponent)
{
    char* p = out;
    if (exponent >= 0 && exponent < kDigits) {
        const int whole = exponent + 1;
        if (count <= whole) {
            memcpy(p, digits, size_t(count));
            memset(p + count, '0', size_t(whole - count));
            return int32_t(whole);
        }
        memcpy(p, digits, size_t(whole));
        p += whole;
        *p++ = '.';
        memcpy(p, digits + whole, size_t(count - whole));
        return int32_t(p - out + count - whole);
    }
    if (exponent < 0 && exponent >= -4) {
        memcpy(p, "0.000", size_t(1 - exponent));
        p += 1 - exponent;
        memcpy(p, digits, size_t(count));
        return int32_t(p - out + count);
    }
    *p++ = digits[0];
    if (count > 1) {
        *p++ = '.';
        memcpy(p, digits + 1, size_t(count - 1));
        p += count - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100)
        *p++ = char('0' + magnitude / 100);
    memcpy(p, kPairs + (magnitude % 100) * 2, 2);
    return int32_t(p + 2 - out);
}

}  // namespace

int32_t JsonNumber_Print(double d, char* out)
{
    const auto bits = std::bit_cast<uint64_t>(d);
    char* p = out;
    if (bits >> 63)
        *p++ = '-';
    const uint64_t magnitude = bits & ~(uint64_t(1) << 63);
    if (magnitude == 0) {
        *p = '0';
        return int32_t(p + 1 - out);
    }
    u128 q;
    int exponent;
    if (!Digits32(magnitude, &q, &exponent)) {
        const std::to_chars_result printed = std::to_chars(
            p, out + JSON_NUMBER_TEXT_MAX, std::bit_cast<double>(magnitude), std::chars_format::general, kDigits);
        return int32_t(printed.ptr - out);
    }
    char digits[kDigits];
    const auto upper = uint64_t(q / kTenToSixteen);
    Write16(digits, upper);
    Write16(digits + 16, uint64_t(q - u128(upper) * kTenToSixteen));
    int count = kDigits;
    while (digits[count - 1] == '0')
        --count;
    return int32_t(p - out) + Layout(p, digits, count, exponent);
}
