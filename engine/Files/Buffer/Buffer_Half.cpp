// IEEE 754 binary16, the f16 type of buffers.
#include <cmath>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"

uint16_t Half_FromReal(double value)
{
    const float narrowed = float(value);
    uint32_t bits;
    memcpy(&bits, &narrowed, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF);
    const uint32_t fraction = bits & 0x7FFFFF;
    // Infinity keeps its sign; every NaN becomes the same quiet NaN and loses its payload.
    if (exponent == 0xFF)
        return uint16_t(sign | (fraction ? 0x7E00 : 0x7C00));
    if (std::fabs(narrowed) >= 65520.0f)
        return uint16_t(sign | 0x7C00);
    const int32_t halfExponent = exponent - 127 + 15;
    // 0x1000 is half of the 13 bits dropped, so ties round away from zero. The addition lets a
    // carry move into the exponent: for a float just below 2 the fraction rounds to 0x400, and
    // 0x3C00 + 0x400 = 0x4000, which is 2.
    if (halfExponent >= 1)
        return uint16_t(sign | ((uint32_t(halfExponent) << 10) + ((fraction + 0x1000) >> 13)));
    // Subnormal: truncated; below the smallest one, zero.
    const int32_t shift = 14 - halfExponent;
    if (exponent == 0 || shift > 24)
        return sign;
    return uint16_t(sign | ((fraction | 0x800000) >> shift));
}

float Half_ToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    int32_t exponent = (half >> 10) & 0x1F;
    uint32_t fraction = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | (fraction << 13);
    } else if (exponent != 0) {
        bits = sign | (uint32_t(exponent - 15 + 127) << 23) | (fraction << 13);
    } else if (fraction == 0) {
        bits = sign;
    } else {
        exponent = 1;
        // Shifts the leading one up to the hidden bit's place. For 0x0001 that takes ten steps,
        // exponent falls from 1 to -9, and the float exponent is 103, which means 2^-24.
        while (!(fraction & 0x400)) {
            fraction <<= 1;
            --exponent;
        }
        bits = sign | (uint32_t(exponent - 15 + 127) << 23) | ((fraction & 0x3FF) << 13);
    }
    float result;
    memcpy(&result, &bits, sizeof(result));
    return result;
}
