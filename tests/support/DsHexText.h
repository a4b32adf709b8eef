// The hex text a ds text holds, built field by field in little-endian order,
// so a test can write texts the writer would never make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Value/RValue.h"
#include "tests/support/TestValues.h"

namespace dstest {

class HexText {
public:
    HexText& I32(int32_t v) { return Bytes(&v, 4); }
    HexText& F64(double d) { return Bytes(&d, 8); }
    HexText& I64(int64_t v) { return Bytes(&v, 8); }
    HexText& Word(uint64_t w) { return Bytes(&w, 8); }
    // A pointer value: its kind, then its word.
    HexText& Pointer(uint64_t w) { return I32(VALUE_PTR).Word(w); }
    HexText& Text(const std::string& s)
    {
        I32(int32_t(s.size()));
        return Bytes(s.data(), s.size());
    }
    HexText& Raw(const std::string& hex)
    {
        text += hex;
        return *this;
    }
    Val Value() const { return Str(text.c_str()); }

    std::string text;

private:
    HexText& Bytes(const void* data, size_t size)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        for (size_t i = 0; i < size; ++i) {
            const uint8_t byte = static_cast<const uint8_t*>(data)[i];
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        return *this;
    }
};

}  // namespace dstest
