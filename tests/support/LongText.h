// A read-only text of any length, one byte repeated, that costs a few
// megabytes of memory whatever its length: one block of the byte is mapped
// over and over, then a block that ends the text. Tests of the string limit
// hand such texts to the code that must refuse them before copying.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "Files/Code/Value/RValue.h"

class LongText {
public:
    LongText(uint64_t length, char fill) : m_length(length)
    {
        const uint64_t full = length / kBlock;
        const uint64_t rest = length % kBlock;
        m_mapped = (full + 1) * kBlock;
        const int file = memfd_create("long text", 0);
        EXPECT_GE(file, 0);
        EXPECT_EQ(ftruncate(file, 2 * kBlock), 0);
        auto* blocks = static_cast<char*>(mmap(nullptr, 2 * kBlock, PROT_WRITE, MAP_SHARED, file, 0));
        memset(blocks, fill, kBlock + rest);
        munmap(blocks, 2 * kBlock);
        m_text = static_cast<char*>(
            mmap(nullptr, m_mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        for (uint64_t i = 0; i <= full; ++i)
            mmap(m_text + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, file,
                 i < full ? 0 : off_t(kBlock));
        close(file);
        // A record that no release frees, for values that hold the text.
        m_record.text = m_text;
        m_record.length = int32_t(length <= uint64_t(INT32_MAX) ? length : 0);
        m_record.refCount = 1 << 30;
    }
    ~LongText() { munmap(m_text, m_mapped); }
    LongText(const LongText&) = delete;
    LongText& operator=(const LongText&) = delete;

    const char* Text() const { return m_text; }
    uint64_t Length() const { return m_length; }

    // A string value of the text; the record outlives every value that holds it.
    RValue Value()
    {
        RefString_AddRef(&m_record);
        RValue value;
        value.str = &m_record;
        value.flags = 0;
        value.kind = VALUE_STRING;
        return value;
    }

private:
    static constexpr uint64_t kBlock = uint64_t(1) << 22;

    uint64_t m_length;
    uint64_t m_mapped = 0;
    char* m_text = nullptr;
    RefString m_record{nullptr};
};
