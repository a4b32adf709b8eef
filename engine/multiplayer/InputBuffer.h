// A byte block with its size: the input blocks of the rollback inputs.
#pragma once

#include <cstdint>
#include <vector>

class InputBuffer {
public:
    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    // A new size gives a new zero-filled block; the same size keeps the bytes.
    void Resize(uint32_t size);
    void Free();

private:
    std::vector<uint8_t> m_bytes;
};
