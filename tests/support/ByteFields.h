// Reading back what a writer put down field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The fields of bytes written in order, read back one by one; past the end
// they read as zero.
struct ByteFields {
    std::string bytes;
    size_t at = 0;

    template <typename T>
    T Next()
    {
        T value{};
        if (at + sizeof value <= bytes.size())
            memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    uint32_t U32() { return Next<uint32_t>(); }
    int32_t S32() { return Next<int32_t>(); }
    uint64_t U64() { return Next<uint64_t>(); }
    float F32() { return Next<float>(); }
    double F64() { return Next<double>(); }
    uint16_t U16() { return Next<uint16_t>(); }
    std::string String()
    {
        const uint32_t length = U32();
        const std::string text = bytes.substr(at, length ? length - 1 : 0);
        at += length;
        return text;
    }
    bool AtEnd() const { return at == bytes.size(); }
};
