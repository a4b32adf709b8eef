/*
 * Resizes, zero-fills and releases a byte block held in one vector.
 */
#include "multiplayer/InputBuffer.h"

void InputBuffer::Resize(uint32_t size)
{
    if (size == m_bytes.size())
        return;
    m_bytes.assign(size, 0);
}

void InputBuffer::Free()
{
    m_bytes.clear();
    // clear() alone would keep the capacity.
    m_bytes.shrink_to_fit();
}
