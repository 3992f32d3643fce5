#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/Archive.h"

namespace {

std::string Stored(const std::string& s) {
    Archive ar;
    ar.WriteString(s);
    return std::string(ar.Bytes().begin(), ar.Bytes().end());
}

std::string Load(const std::string& bytes) {
    Archive ar(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string s = ar.ReadString();
    EXPECT_EQ(ar.Remaining(), 0u);
    return s;
}

}  // namespace

TEST(Archive, TextLengthForms) {
    struct Case {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, std::string("\x00", 1)},
        {1, "\x01"},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0x1234, "\xFF\x34\x12"},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {0xFFFF, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        for (size_t i = 0; i < c.length; ++i) text[i] = char('a' + i % 26);
        const std::string bytes = Stored(text);
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Load(bytes), text) << c.length;
    }
    // A reader takes a length in a longer form than needed, too.
    EXPECT_EQ(Load(std::string("\xFF\x03\x00" "abc", 6)), "abc");
    EXPECT_EQ(Load(std::string("\xFF\xFF\xFF\x02\x00\x00\x00" "ab", 9)), "ab");
}

TEST(Archive, WideTextForm) {
    // Marker 0xFFFE, then the length again, then 16-bit characters.
    EXPECT_EQ(Load(std::string("\xFF\xFE\xFF\x03" "a\0\xE9\0\x01\x20", 10)), "a\xE9?");
    EXPECT_EQ(Load(std::string("\xFF\xFE\xFF\xFF\x02\x00" "a\0b\0", 10)), "ab");
}

TEST(Archive, NumbersAreLittleEndian) {
    Archive ar;
    ar.WriteInt32(-2);
    ar.WriteInt32(0x01020304);
    ar.WriteFloat(1.0f);
    const std::string bytes(ar.Bytes().begin(), ar.Bytes().end());
    EXPECT_EQ(bytes, std::string("\xFE\xFF\xFF\xFF\x04\x03\x02\x01\x00\x00\x80\x3F", 12));
    Archive in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadInt32(), 0x01020304);
    EXPECT_EQ(in.ReadFloat(), 1.0f);
    EXPECT_THROW(in.ReadInt32(), ArchiveError);
}

TEST(Archive, ReadsNeverPassTheBytesPresent) {
    const std::string cases[] = {
        "",                                       // no length at all
        "\x05" "abcd",                            // one byte short
        "\xFF\x10",                               // a cut 16-bit length
        std::string("\xFF\x00\x01", 3),           // 256 announced, none there
        "\xFF\xFF\xFF\x00\x00\x00",               // a cut 32-bit length
        "\xFF\xFF\xFF\xF0\xFF\xFF\x7F" "abc",     // two gigabytes announced
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF",           // the 64-bit form this archive never had
        "\xFF\xFE\xFF\x04" "a\0b\0",              // wide text, two characters short
        "\xFF\xFE\xFF\xFF\xFE\xFF\x01",           // the wide marker twice
    };
    for (const std::string& c : cases) {
        Archive ar(reinterpret_cast<const uint8_t*>(c.data()), c.size());
        EXPECT_THROW(ar.ReadString(), ArchiveError) << c.size();
    }
}

TEST(Archive, ThroughAFileAcrossItsBuffer) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Values that straddle the 64 KB buffer at odd offsets, and a text longer than it.
    std::vector<float> floats(30001);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) * 0.5f;
    const std::string big(100000, 'b');
    {
        Archive out(f);
        out.WriteString("odd");
        out.WriteFloats(floats.data(), floats.size());
        out.WriteString(big);
        out.WriteInt32(-5);
        out.Flush();
    }
    const long size = std::ftell(f);
    std::rewind(f);
    Archive in(f, uint64_t(size));
    EXPECT_EQ(in.ReadString(), "odd");
    std::vector<float> back(floats.size());
    in.ReadFloats(back.data(), back.size());
    EXPECT_EQ(back, floats);
    EXPECT_EQ(in.ReadString(), big);
    EXPECT_EQ(in.ReadInt32(), -5);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_THROW(in.ReadInt32(), ArchiveError);
    std::fclose(f);
}

TEST(Archive, AFileShorterThanAnnouncedFailsCleanly) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite("\x03" "ab", 1, 3, f);
    std::rewind(f);
    Archive in(f, 100);  // the file shrank after its size was taken
    EXPECT_THROW(in.ReadString(), ArchiveError);
    std::fclose(f);
}

// A failed file access carries the system's message; a file that only ends early does not.
TEST(Archive, FailedFileAccessCarriesTheSystemsMessage) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite("\x03" "ab", 1, 3, f);
    std::rewind(f);
    Archive shorter(f, 100);
    try {
        shorter.ReadString();
        ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
        EXPECT_FALSE(e.FileAccess);
        EXPECT_EQ(e.SystemMessage, "");
    }
    std::fclose(f);
    // Reading a stream open only for writing fails in the system.
    FILE* w = std::fopen("/dev/null", "w");
    ASSERT_NE(w, nullptr);
    Archive unreadable(w, 8);
    try {
        unreadable.ReadInt32();
        ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.FileAccess);
        EXPECT_EQ(e.SystemMessage, std::strerror(EBADF));
    }
    std::fclose(w);
    // Writing to a full device.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    Archive out(full);
    out.WriteInt32(1);
    try {
        out.Flush();
        ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.FileAccess);
        EXPECT_EQ(e.SystemMessage, std::strerror(ENOSPC));
    }
    std::fclose(full);
}
