// The serialising archive of the database file: a flat little-endian stream of 32-bit
// integers, 32-bit floats and length-prefixed texts. A storing archive collects bytes in
// memory; a loading archive reads from bytes in memory and checks every read against the
// bytes present.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A read beyond the bytes present or a malformed text length.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    // A storing archive.
    Archive() : Storing(true) {}
    // A loading archive over bytes that must outlive it.
    Archive(const uint8_t* data, size_t size) : Storing(false), In(data), InSize(size) {}

    bool IsStoring() const { return Storing; }
    bool IsLoading() const { return !Storing; }

    void WriteInt32(int32_t v);
    void WriteFloat(float v);
    // Length below 255: one byte; below 0xFFFE: 0xFF and 16 bits; otherwise 0xFF, 0xFFFF
    // and 32 bits; then the bytes, no terminator.
    void WriteString(const std::string& s);

    int32_t ReadInt32();
    float ReadFloat();
    // Also takes the wide-text form (marker 0xFFFE, a length, then 16-bit characters),
    // which becomes single bytes ('?' for characters beyond one byte).
    std::string ReadString();

    const std::vector<uint8_t>& Bytes() const { return Out; }
    size_t Remaining() const { return InSize - Pos; }
    size_t Position() const { return Pos; }

private:
    void Need(size_t n) const;
    uint32_t ReadU32();
    uint16_t ReadU16();
    uint8_t ReadU8();
    uint32_t ReadLength(bool* wide);

    bool Storing;
    std::vector<uint8_t> Out;
    const uint8_t* In = nullptr;
    size_t InSize = 0;
    size_t Pos = 0;
};
