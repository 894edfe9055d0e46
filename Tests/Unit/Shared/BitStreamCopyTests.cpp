// Moving runs of bits between streams at every alignment, checked bit by bit
// against the positions they must land on.
#include "Shared/Public/BitStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
    // Takes the low bit of each generator value; with the fixed seed used below, a failing case
    // reruns with exactly the same bits.
    std::vector<bool> RandomBits(std::mt19937& random, std::size_t count)
    {
        std::vector<bool> bits(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            bits[i] = (random() & 1) != 0;
        }
        return bits;
    }

    // Builds streams one bit at a time through WriteBit, so the expected layout never depends on
    // the bulk copy paths under test.
    void WriteEach(BitStream& stream, const std::vector<bool>& bits)
    {
        for (const bool bit : bits)
        {
            stream.WriteBit(bit);
        }
    }

    // A failed ReadBit is a non-fatal failure and still pushes false, so the result always holds
    // count entries and vector comparisons stay meaningful.
    std::vector<bool> ReadEach(BitStream& stream, std::size_t count)
    {
        std::vector<bool> bits;
        for (std::size_t i = 0; i < count; ++i)
        {
            bool bit = false;
            EXPECT_TRUE(stream.ReadBit(bit));
            bits.push_back(bit);
        }
        return bits;
    }

    TEST(BitStreamCopy, RunsLandBitForBitAtEveryAlignment)
    {
        std::mt19937 random(7);
        // Offsets 0 to 8 cover every bit position inside a byte plus a whole byte, for both the
        // source and the destination.
        for (std::size_t sourceOffset = 0; sourceOffset < 9; ++sourceOffset)
        {
            for (std::size_t destinationOffset = 0; destinationOffset < 9; ++destinationOffset)
            {
                // Lengths sit on both sides of byte and 64-bit edges: 65 is one 64-bit word plus
                // one bit, and 0 must copy nothing and still succeed.
                for (const std::size_t length : {0u, 1u, 7u, 8u, 63u, 64u, 65u, 130u, 517u})
                {
                    // The prefix is skipped before the run is read; lead fills the destination
                    // before the copy, so the run lands at bit destinationOffset.
                    const std::vector<bool> prefix = RandomBits(random, sourceOffset);
                    const std::vector<bool> run = RandomBits(random, length);
                    const std::vector<bool> lead = RandomBits(random, destinationOffset);

                    BitStream source;
                    WriteEach(source, prefix);
                    WriteEach(source, run);
                    source.SetReadOffset(sourceOffset);

                    BitStream destination;
                    WriteEach(destination, lead);
                    ASSERT_TRUE(source.ReadBitsInto(destination, length));
                    // Nothing left unread shows ReadBitsInto consumed exactly length bits past the
                    // prefix.
                    EXPECT_EQ(source.BitsUnread(), 0u);
                    destination.WriteBit(true); // the next write lands right after the run

                    // Lead, run and the marker bit: for 3, 65 and the marker, 69 bits.
                    ASSERT_EQ(destination.BitsWritten(), destinationOffset + length + 1);
                    EXPECT_EQ(ReadEach(destination, destinationOffset), lead);
                    EXPECT_EQ(ReadEach(destination, length), run)
                        << "from bit " << sourceOffset << " to bit " << destinationOffset << ", " << length << " bits";
                    // Finding the marker straight after the run shows the write cursor stopped
                    // exactly at the run's end.
                    EXPECT_EQ(ReadEach(destination, 1), std::vector<bool>{true});

                    // The same run as a whole stream appended, and as raw bytes.
                    BitStream whole;
                    WriteEach(whole, lead);
                    BitStream runOnly;
                    WriteEach(runOnly, run);
                    // Appending a stream that holds only the run must produce a stream equal to
                    // the bit-by-bit copy.
                    whole.WriteStream(runOnly);
                    whole.WriteBit(true);
                    EXPECT_EQ(whole, destination);

                    // Rounds length up to whole bytes plus one spare, all bits set: 517 bits gives
                    // 65 + 1 = 66 bytes, so WriteBits must take only length bits for fromRaw to
                    // equal runOnly.
                    std::vector<std::uint8_t> raw((length + 7) / 8 + 1, 0xFF);
                    // The earlier copy consumed the run, so the read offset goes back to its
                    // start.
                    source.SetReadOffset(sourceOffset);
                    ASSERT_TRUE(source.ReadBits(raw.data(), length));
                    BitStream fromRaw;
                    fromRaw.WriteBits(raw.data(), length);
                    EXPECT_EQ(fromRaw, runOnly);
                }
            }
        }
    }
}

namespace
{
    TEST(BitStreamCompressed, LengthsTakeTheirWidthsAndReadBack)
    {
        struct Case
        {
            std::uint32_t value;
            std::size_t bits;
        };
        // Each value must take exactly the listed width, for example 16 takes 12 bits and 65536
        // takes 26; boundary values sit on both sides of each width.
        const Case cases[] = {{0, 8},        {15, 8},        {16, 12},        {255, 12},        {256, 19},
                              {65535, 19},   {65536, 26},    {1u << 24, 33},  {0xFFFFFFFF, 33}, {0x00120034, 26}};
        for (const Case& c : cases)
        {
            BitStream stream;
            stream.WriteBit(true); // off the byte boundary
            stream.WriteCompressed(c.value);
            // One is subtracted for the leading bit written to start off the byte boundary.
            EXPECT_EQ(stream.BitsWritten() - 1, c.bits) << c.value;
            bool first = false;
            std::uint32_t back = 0;
            ASSERT_TRUE(stream.ReadBit(first));
            ASSERT_TRUE(stream.ReadCompressed(back));
            EXPECT_EQ(back, c.value);

            // Cut anywhere short, it yields nothing and moves nothing.
            for (std::size_t keep = 1; keep < stream.BitsWritten(); ++keep)
            {
                BitStream cut = stream;
                cut.SetWriteOffset(keep);
                cut.SetReadOffset(1);
                // The sentinel 7 shows a failed read writes nothing into its output.
                std::uint32_t value = 7;
                EXPECT_FALSE(cut.ReadCompressed(value));
                EXPECT_EQ(value, 7u);
                EXPECT_EQ(cut.ReadOffset(), 1u);
            }
        }
    }

    TEST(BitStreamCompressed, NumbersLieLittleEndianFromTheMostSignificantBit)
    {
        BitStream stream;
        stream.Write<std::uint16_t>(0x1234);
        stream.WriteBit(true);
        stream.Write<std::uint16_t>(0x1234);
        // Little-endian 0x1234 gives 34 12; the set bit and the second value follow from bit 16
        // onward, and the last byte is a partly filled byte.
        const std::vector<std::uint8_t> expected = {0x34, 0x12, 0x9A, 0x09, 0x00};
        EXPECT_EQ(std::vector<std::uint8_t>(stream.Bytes().begin(), stream.Bytes().end()), expected);

        // A read past the end fails and leaves the offset.
        std::uint32_t tooWide = 0;
        // From bit 17 only 16 bits remain, too few for a 32-bit value.
        stream.SetReadOffset(17);
        EXPECT_FALSE(stream.Read(tooWide));
        EXPECT_EQ(stream.ReadOffset(), 17u);

        // A stream over received bytes keeps its own copy.
        std::vector<std::uint8_t> received = {1, 2, 3};
        // Changing received after construction must not show through the stream.
        BitStream copy(received);
        received[0] = 9;
        std::uint8_t first = 0;
        ASSERT_TRUE(copy.Read(first));
        EXPECT_EQ(first, 1);
    }
}
