#include "Archive.h"

#include <cstring>

void Archive::WriteInt32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    Out.insert(Out.end(), b, b + 4);
}

void Archive::WriteFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteInt32(int32_t(u));
}

void Archive::WriteString(const std::string& s) {
    const size_t n = s.size();
    if (n > 0xFFFFFFFFu) throw ArchiveError("text too long");
    if (n < 0xFF) {
        Out.push_back(uint8_t(n));
    } else if (n < 0xFFFE) {
        Out.push_back(0xFF);
        Out.push_back(uint8_t(n));
        Out.push_back(uint8_t(n >> 8));
    } else {
        const uint8_t head[3] = {0xFF, 0xFF, 0xFF};
        Out.insert(Out.end(), head, head + 3);
        WriteInt32(int32_t(uint32_t(n)));
    }
    Out.insert(Out.end(), s.begin(), s.end());
}

void Archive::Need(size_t n) const {
    if (n > InSize - Pos) throw ArchiveError("unexpected end of file");
}

uint8_t Archive::ReadU8() {
    Need(1);
    return In[Pos++];
}

uint16_t Archive::ReadU16() {
    Need(2);
    const uint16_t v = uint16_t(In[Pos] | (In[Pos + 1] << 8));
    Pos += 2;
    return v;
}

uint32_t Archive::ReadU32() {
    Need(4);
    const uint32_t v = uint32_t(In[Pos]) | (uint32_t(In[Pos + 1]) << 8) | (uint32_t(In[Pos + 2]) << 16) |
                       (uint32_t(In[Pos + 3]) << 24);
    Pos += 4;
    return v;
}

int32_t Archive::ReadInt32() { return int32_t(ReadU32()); }

float Archive::ReadFloat() {
    const uint32_t u = ReadU32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

uint32_t Archive::ReadLength(bool* wide) {
    const uint8_t b = ReadU8();
    if (b < 0xFF) return b;
    const uint16_t w = ReadU16();
    if (w == 0xFFFE) {
        if (*wide) throw ArchiveError("malformed text length");
        *wide = true;
        return ReadLength(wide);
    }
    if (w < 0xFFFF) return w;
    const uint32_t d = ReadU32();
    if (d == 0xFFFFFFFFu) throw ArchiveError("malformed text length");
    return d;
}

std::string Archive::ReadString() {
    bool wide = false;
    const uint32_t n = ReadLength(&wide);
    if (!wide) {
        Need(n);
        std::string s(reinterpret_cast<const char*>(In + Pos), n);
        Pos += n;
        return s;
    }
    if (n > (InSize - Pos) / 2) throw ArchiveError("unexpected end of file");
    std::string s;
    s.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t c = ReadU16();
        s.push_back(c < 0x100 ? char(c) : '?');
    }
    return s;
}
