// GameInput's description and comparison, the bit vector, and an assertion
// ending the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/dialogs/Dialogs.h"
#include "multiplayer/lib/BitVector.h"
#include "multiplayer/lib/GameInput.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"

namespace {

using rollbacktest::MakeInput;

struct DescribeCase {
    bool showFrame;
    // Counts the terminating zero: a capacity of 12 leaves room for the 11 characters of "(size:2,
    // bi".
    size_t capacity;
    const char* text;
};

TEST(GameInputDescribe, ListsEachByteLowestBitFirst)
{
    // 0x82 has bits 1 and 7 set, so with the lowest bit first it reads 01000001, and 0x01 reads
    // 10000000.
    const GameInput input = MakeInput(3, 7, {0x01, 0x82});
    const DescribeCase cases[] = {
        {true, 1024, "(gen: 3, frame: 7, size: 2, bits: 10000000 01000001)"},
        {false, 1024, "(size:2, bits: 10000000 01000001)"},
        {false, 12, "(size:2, bi"},
    };
    for (const DescribeCase& c : cases) {
        char text[1024];
        input.Describe(text, c.capacity, c.showFrame);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(GameInputEquals, BitsOnlyIgnoresGenerationAndFrame)
{
    const GameInput a = MakeInput(0, 4, {0x11, 0x22});
    EXPECT_TRUE(a.Equals(MakeInput(0, 4, {0x11, 0x22}), false));
    EXPECT_FALSE(a.Equals(MakeInput(1, 4, {0x11, 0x22}), false));
    EXPECT_FALSE(a.Equals(MakeInput(0, 5, {0x11, 0x22}), false));
    EXPECT_TRUE(a.Equals(MakeInput(1, 5, {0x11, 0x22}), true));
    EXPECT_FALSE(a.Equals(MakeInput(0, 4, {0x11, 0x23}), true));
    // The size counts even when only the bits are compared: an additional zero byte makes the
    // inputs differ.
    EXPECT_FALSE(a.Equals(MakeInput(0, 4, {0x11, 0x22, 0x00}), true));
}

TEST(BitVector, NibblesAndBitsRoundTrip)
{
    // Starting from ones shows that zero bits are really cleared, and that bits past the last one
    // written keep their value.
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int32_t offset = 0;
    BitVector_SetBit(bytes, &offset);
    BitVector_ClearBit(bytes, &offset);
    // Writes eight bits, not four, so the offset goes from 2 to 10 and the value spans two bytes.
    BitVector_WriteNibble(bytes, 0xA5, &offset);
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(bytes[0], 0x95);  // 1, 0, then 1, 0, 1, 0, 0, 1 of 0xA5 from bit 2
    // The top two bits of 0xA5, 0 and then 1, land in bits 0 and 1; the six bits above them are
    // still ones.
    EXPECT_EQ(bytes[1], 0xFE);
    offset = 0;
    EXPECT_EQ(BitVector_ReadBit(bytes, &offset), 1);
    EXPECT_EQ(BitVector_ReadBit(bytes, &offset), 0);
    EXPECT_EQ(BitVector_ReadNibble(bytes, &offset), 0xA5);
    EXPECT_EQ(offset, 10);
}

// Shows message boxes on standard error, where the death test reads them.
class StderrDialogs : public host::DialogProvider {
public:
    void ShowMessage(const char* caption, const char* text) override
    {
        fprintf(stderr, "[box %s] %s\n", caption, text);
    }
    int ShowErrorDialog(const char*, const char*, bool) override { return host::kErrorDialogAbort; }
    bool OpenFile(const char*, const std::vector<host::FileFilter>&, std::string*) override { return false; }
};

// Body of the death test, run in the child process. The empty input has size 0, so Equals fails
// its assertion on the sizes and the process ends there.
void CompareWithEmptyInput()
{
    host::Dialogs_SetProvider(std::make_unique<StderrDialogs>());
    GameInput empty{};
    empty.Equals(MakeInput(0, 0, {1}), true);
}

TEST(RollbackAssertDeathTest, ReportsTheConditionAndExitsWithOne)
{
    // The threadsafe style starts the test program afresh for the child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern wants the assertion's own line first and the message box after it, both on
    // standard error.
    EXPECT_EXIT(CompareWithEmptyInput(), ::testing::ExitedWithCode(1),
                "Assertion: size && other.size @ [^\n]*GameInput.cpp:[0-9]+ \\(pid:[0-9]+\\)\n"
                "\\[box Rollback Assertion Failed\\] Assertion: size && other.size @ ");
}

}  // namespace
