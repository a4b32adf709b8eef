// The datagrams of reliable UDP and the numbers received from a sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Networking/Reliable/Reliable_Datagram.h"
#include "Files/Networking/Reliable/Reliable_Received.h"

namespace {

// Pins down the byte layout of reliable datagrams and the bookkeeping that tells a repeated number
// from a new one. The first group builds datagrams, seals them and hands them to Reliable_Read,
// whose verdict decides which other fields are worth checking. The CRC table is filled before each
// of those tests because sealing and reading both depend on the checksum. The second group drives
// a ReliableReceived with times passed in by hand, so no real clock is involved.
class ReliableFormat : public testing::Test {
protected:
    void SetUp() override { CRC32_InitTable(); }

    static std::vector<uint8_t> Sealed(ReliableType type, int32_t sequence, std::vector<uint8_t> rest)
    {
        std::vector<uint8_t> datagram(RELIABLE_HEADER_SIZE);
        Reliable_WriteHeader(datagram.data(), type, sequence);
        datagram.insert(datagram.end(), rest.begin(), rest.end());
        // Sealing comes last because the CRC covers the appended bytes too; data() is fetched anew
        // since the insert may have moved the buffer.
        Reliable_Seal(datagram.data(), int32_t(datagram.size()));
        return datagram;
    }
};

TEST_F(ReliableFormat, DataCarriesItsNumberAndPayload)
{
    // Four different bytes in the number make a wrong byte order show: the low byte, 0x04, must
    // come first, at offset 8.
    const std::vector<uint8_t> datagram = Sealed(RELIABLE_DATA, 0x01020304, {'h', 'i'});
    EXPECT_EQ(datagram[4], 1);
    EXPECT_EQ(datagram[8], 0x04) << "little-endian";
    uint32_t crc;
    memcpy(&crc, datagram.data(), 4);
    // The CRC leaves out its own word: of these 14 bytes (12 of header, 2 of payload) it covers
    // the last 10.
    EXPECT_EQ(crc, CRC32_Update(datagram.data() + 4, int32_t(datagram.size()) - 4));
    const ReliableDatagram read = Reliable_Read(datagram.data(), int32_t(datagram.size()));
    EXPECT_EQ(read.verdict, ReliableVerdict::Data);
    EXPECT_EQ(read.sequence, 0x01020304);
    ASSERT_EQ(read.payloadLength, 2);
    EXPECT_EQ(memcmp(read.payload, "hi", 2), 0);
}

TEST_F(ReliableFormat, PlainPayloadStartsAtEight)
{
    // A plain datagram has no sequence number, so its 11 bytes are 8 of header and 3 of payload.
    std::vector<uint8_t> datagram = {0, 0, 0, 0, RELIABLE_PLAIN, 0, 0, 0, 'a', 'b', 'c'};
    Reliable_Seal(datagram.data(), int32_t(datagram.size()));
    const ReliableDatagram read = Reliable_Read(datagram.data(), int32_t(datagram.size()));
    EXPECT_EQ(read.verdict, ReliableVerdict::Plain);
    EXPECT_EQ(read.payloadLength, 3);
    // The payload points into the caller's buffer, which must therefore outlive the
    // ReliableDatagram.
    EXPECT_EQ(read.payload, datagram.data() + 8);
}

TEST_F(ReliableFormat, AnAcknowledgementListsWholeNumbers)
{
    // Eight bytes at four per number give two entries; 9 is the acknowledgement's own number and
    // not part of the list.
    const std::vector<uint8_t> datagram = Sealed(RELIABLE_ACK, 9, {7, 0, 0, 0, 8, 0, 0, 0});
    const ReliableDatagram read = Reliable_Read(datagram.data(), int32_t(datagram.size()));
    ASSERT_EQ(read.verdict, ReliableVerdict::Ack);
    EXPECT_EQ(read.sequence, 9);
    ASSERT_EQ(read.ackCount, 2);
    EXPECT_EQ(Reliable_AckAt(datagram.data(), 0), 7);
    EXPECT_EQ(Reliable_AckAt(datagram.data(), 1), 8);
}

TEST_F(ReliableFormat, DamagedShortOrUnknownDatagramsAreRefused)
{
    std::vector<uint8_t> flipped = Sealed(RELIABLE_DATA, 1, {1, 2, 3});
    // Byte 13 is the second payload byte, changed after sealing so that the stored CRC no longer
    // fits.
    flipped[13] ^= 0x40;
    // Ten bytes satisfy the plain header of 8 but not the 12 that data needs. The CRC is made
    // valid so that only the length can cause the refusal.
    std::vector<uint8_t> shortData = {0, 0, 0, 0, RELIABLE_DATA, 0, 0, 0, 1, 0};
    Reliable_Seal(shortData.data(), int32_t(shortData.size()));
    std::vector<uint8_t> unknown = {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
    Reliable_Seal(unknown.data(), int32_t(unknown.size()));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        ReliableVerdict verdict;
    } cases[] = {
        {"flipped bit", flipped, ReliableVerdict::BadCrc},
        {"under the plain header", {1, 2, 3, 4, 0, 0, 0}, ReliableVerdict::Malformed},
        {"data under its header", shortData, ReliableVerdict::Malformed},
        {"ack list of 3 bytes", Sealed(RELIABLE_ACK, 2, {1, 2, 3}), ReliableVerdict::Malformed},
        {"unknown type", unknown, ReliableVerdict::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reliable_Read(c.bytes.data(), int32_t(c.bytes.size())).verdict, c.verdict);
    }
}

TEST(ReliableReceived, KnowsANumberForTheSpanAfterItWasLastSeen)
{
    ReliableReceived received;
    EXPECT_TRUE(ReliableReceived_Record(&received, 5, 0xC0FFEE, 100));
    EXPECT_FALSE(ReliableReceived_Record(&received, 5, 0xC0FFEE, 200)) << "seen again: known from 200 on";
    // What is counted is sightings, not numbers: the one at 100 goes, while the one at 200 keeps 5
    // known.
    EXPECT_EQ(ReliableReceived_ForgetUntil(&received, 150), 1u);
    EXPECT_FALSE(ReliableReceived_Record(&received, 5, 0xC0FFEE, 300)) << "still known";
    // The bound is inclusive, so the sightings at 200 and 300 both go.
    EXPECT_EQ(ReliableReceived_ForgetUntil(&received, 300), 2u);
    EXPECT_TRUE(ReliableReceived_Record(&received, 5, 0xC0FFEE, 400)) << "forgotten";
    EXPECT_EQ(ReliableReceived_Held(received), 1u);
}

TEST(ReliableReceived, AKnownNumberWithAnotherCrcIsAnotherDatagram)
{
    ReliableReceived received;
    EXPECT_TRUE(ReliableReceived_Record(&received, 9, 0xAAAA, 100));
    EXPECT_FALSE(ReliableReceived_Record(&received, 9, 0xAAAA, 100)) << "a copy in the same moment";
    EXPECT_TRUE(ReliableReceived_Record(&received, 9, 0xBBBB, 100)) << "a sender counting again";
    EXPECT_FALSE(ReliableReceived_Record(&received, 9, 0xBBBB, 200)) << "and its copy";
    // One CRC is kept per number, the latest: 0xBBBB took the place of 0xAAAA, which now counts as
    // new.
    EXPECT_TRUE(ReliableReceived_Record(&received, 9, 0xAAAA, 300));
}

TEST(ReliableReceived, KnowsEveryNumberHoweverManyCameBetween)
{
    ReliableReceived received;
    for (uint32_t sequence = 1; sequence <= 5000; ++sequence)
        ASSERT_TRUE(ReliableReceived_Record(&received, sequence, 0xC0FFEE, sequence));
    EXPECT_FALSE(ReliableReceived_Record(&received, 1, 0xC0FFEE, 6000));
    // Drops the sighting of 1 at time 1; the one at 6000 still holds the number.
    EXPECT_EQ(ReliableReceived_ForgetEarliest(&received), 1u);
    EXPECT_FALSE(ReliableReceived_Record(&received, 1, 0xC0FFEE, 6001)) << "seen since its earliest sighting";
    // The earliest sighting left is that of 2 at time 2, so 2 becomes new again.
    EXPECT_EQ(ReliableReceived_ForgetEarliest(&received), 1u);
    EXPECT_TRUE(ReliableReceived_Record(&received, 2, 0xC0FFEE, 6002));
    EXPECT_TRUE(ReliableReceived_Record(&received, 0xFFFFFFFFu, 0xC0FFEE, 6003));
    EXPECT_FALSE(ReliableReceived_Record(&received, 0xFFFFFFFFu, 0xC0FFEE, 6004)) << "a number past the signed range";
}

// Numbers a sender picks to fall in one bucket of a table that places them by
// their own value (multiples of its bucket count): spread all the same.
TEST(ReliableReceived, NumbersMadeToShareABucketAreSpread)
{
    ReliableReceived received;
    uint32_t sequence = 0;
    while (received.known.size() < 3000)
        ReliableReceived_Record(&received, ++sequence, 0xC0FFEE, 1);
    const size_t buckets = received.known.bucket_count();
    // Keeps the total below the bucket count so the table need not grow: with 5000 buckets and
    // 3000 held, 1999 are added, making 4999.
    const size_t crafted = std::min<size_t>(2000, buckets - received.known.size() - 1);
    for (size_t k = 1; k <= crafted; ++k)
        ReliableReceived_Record(&received, uint32_t(k * buckets), 0xC0FFEE, 2);
    // After a rehash, multiples of the old count would no longer share a bucket even when placed
    // by value, and the check below would prove nothing.
    ASSERT_EQ(received.known.bucket_count(), buckets) << "laid out as when the numbers were picked";
    size_t longest = 0;
    for (size_t k = 1; k <= crafted; ++k)
        longest = std::max(longest, received.known.bucket_size(received.known.bucket(uint32_t(k * buckets))));
    EXPECT_LT(longest, 16u) << crafted << " numbers picked";
}

// A sender that sent many once and now a few keeps the room of a few.
TEST(ReliableReceived, GivesBackTheRoomOfWhatItForgot)
{
    ReliableReceived received;
    for (uint32_t sequence = 1; sequence <= 20000; ++sequence)
        ReliableReceived_Record(&received, sequence, 0xC0FFEE, 1);
    ReliableReceived_Record(&received, 50000, 0xC0FFEE, 2);
    EXPECT_EQ(ReliableReceived_ForgetUntil(&received, 1), 20000u);
    EXPECT_EQ(ReliableReceived_Held(received), 1u);
    // Erasing entries does not shrink a standard hash table's bucket array, so the room must be
    // given back explicitly, without losing the entry that remains.
    EXPECT_LT(received.known.bucket_count(), 100u);
    EXPECT_FALSE(ReliableReceived_Record(&received, 50000, 0xC0FFEE, 3)) << "what it holds is still known";
}

}  // namespace
