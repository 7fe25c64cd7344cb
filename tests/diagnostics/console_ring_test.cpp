/*
 * Checks the ring's layout and index arithmetic by writing through a ring and inspecting the raw
 * block underneath. The block is 65536 data bytes, then a 32-bit write index and a 32-bit read
 * index. Equal indexes mean an empty ring, so one data byte stays unused to tell full from empty.
 */
#include "diagnostics/console_ring.h"

#include <gtest/gtest.h>

#include "support/console_block.h"

namespace pelmora {
namespace {

using test::HeapBlock;

TEST(ConsoleRing, DataThenLittleEndianWriteAndReadIndexesAtTheEndOfTheBlock) {
    HeapBlock block;
    ConsoleRing ring = block.Ring();
    ring.Write("AB");
    EXPECT_EQ(block.Bytes()[0], 'A');
    EXPECT_EQ(block.Bytes()[1], 'B');
    // The explicit length 4 keeps the zero bytes, which would otherwise end the string.
    EXPECT_EQ(block.IndexBytes(65536), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(block.IndexBytes(65540), std::string("\x00\x00\x00\x00", 4));

    // The server's read index, set byte by byte as its process would leave it.
    block.PokeIndex(65540, 0x0102);
    block.PokeIndex(65536, 0x0100);
    EXPECT_EQ(ring.ReadIndex(), 0x0102);
    EXPECT_EQ(ring.WriteIndex(), 0x0100);
    // One byte just fits: room is 0x0102 - 0x0100 - 1 = 1.
    ring.Write("x");
    EXPECT_EQ(block.Bytes()[0x100], 'x');
    EXPECT_EQ(block.IndexBytes(65536), std::string("\x01\x01\x00\x00", 4));
}

TEST(ConsoleRing, WrapsAtTheEndOfTheData) {
    HeapBlock block;
    block.PokeIndex(65536, 65534);
    block.PokeIndex(65540, 65534);
    ConsoleRing ring = block.Ring();
    // The bytes land at 65534, 65535 and 0, which leaves the write index at 1.
    ring.Write("xyz");
    EXPECT_EQ(block.Bytes()[65534], 'x');
    EXPECT_EQ(block.Bytes()[65535], 'y');
    EXPECT_EQ(block.Bytes()[0], 'z');
    EXPECT_EQ(ring.WriteIndex(), 1);
    EXPECT_EQ(block.Drain(), "xyz");
    EXPECT_EQ(ring.ReadIndex(), 1);
}

TEST(ConsoleRing, FullRingDropsBytesOneByOneAndTakesLaterOnesOnceThereIsRoom) {
    HeapBlock block;
    block.PokeIndex(65540, 3);  // full once the write index reaches 2
    ConsoleRing ring = block.Ring();
    ring.Write("abcdef");
    EXPECT_EQ(ring.WriteIndex(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 3), std::string("ab\0", 3));

    // 65535 bytes at most: a fresh ring takes that many and not one more.
    HeapBlock big;
    ConsoleRing r2 = big.Ring();
    r2.Write(std::string(70000, 'q'));
    EXPECT_EQ(r2.WriteIndex(), 65535);
    // The server takes two; the next write fills exactly those two places.
    uint8_t b;
    ASSERT_TRUE(r2.Read(b));
    ASSERT_TRUE(r2.Read(b));
    // Writing resumes at 65535 with the read index at 2, so Z is dropped: storing it would make
    // the indexes equal and the ring look empty.
    r2.Write("XYZ");
    EXPECT_EQ(r2.WriteIndex(), 1);
    EXPECT_EQ(big.Bytes()[65535], 'X');
    EXPECT_EQ(big.Bytes()[0], 'Y');
}

TEST(ConsoleRing, DamagedIndexesFromTheOtherProcessStayInsideTheBlock) {
    HeapBlock block;
    block.PokeIndex(65536, 0x7FFFFFF0);
    block.PokeIndex(65540, -5);
    ConsoleRing ring = block.Ring();
    // Only the range is pinned, not which value a damaged index becomes.
    EXPECT_GE(ring.WriteIndex(), 0);
    EXPECT_LT(ring.WriteIndex(), 65536);
    EXPECT_GE(ring.ReadIndex(), 0);
    EXPECT_LT(ring.ReadIndex(), 65536);
    ring.Write("ok");  // must not write outside the data
    uint8_t b;
    EXPECT_TRUE(ring.Read(b));
}

TEST(ConsoleRing, ResetAndDropUnread) {
    HeapBlock block;
    ConsoleRing ring = block.Ring();
    ring.Write("pending");
    uint8_t b;
    ring.Read(b);
    // The write index falls back from 7 to 1; the read index stays put.
    ring.DropUnread();
    EXPECT_EQ(ring.WriteIndex(), ring.ReadIndex());
    EXPECT_EQ(ring.ReadIndex(), 1);
    // Both indexes are 1 here, so the zeros below must come from Reset.
    ring.Reset();
    EXPECT_EQ(block.IndexBytes(65536), std::string(4, '\0'));
    EXPECT_EQ(block.IndexBytes(65540), std::string(4, '\0'));
}

}  // namespace
}  // namespace pelmora
