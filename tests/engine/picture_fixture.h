// A temporary folder as working folder, a memory manager as the library's, and little
// helpers to write pictures and pools byte by byte.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "platform/MemoryManager.h"

namespace picfix {

namespace fs = std::filesystem;

// Builds file contents in memory; each writer returns the object itself, so that the fields of a
// record can be chained in file order.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    // The low byte goes first: 0x1234 is stored as 34 12. Higher bits are dropped by U8.
    Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    Bytes& Text(const char* s, size_t n) { for (size_t i = 0; i < n; ++i) U8(uint8_t(s[i])); return *this; }
    Bytes& Raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    Bytes& Fill(size_t n, uint8_t v) { b.insert(b.end(), n, v); return *this; }
    size_t size() const { return b.size(); }
};

// The 16 bytes of a picture header.
inline Bytes TbfHead(const char* magic, int depth, int compression, uint32_t size, int width, int height) {
    Bytes h;
    // 3 + 1 + 2 + 2 + 4 + 2 + 2 bytes make the 16. The size is written as given, not checked
    // against the data that follows.
    h.Text(magic, 3).U8(0).U16(uint16_t(depth)).U16(uint16_t(compression)).U32(size).U16(uint16_t(width)).U16(uint16_t(height));
    return h;
}

// A pool of the given entries (each the whole data of one chunk), with its offset table.
inline Bytes Pool(const std::vector<Bytes>& entries, uint16_t type = 21, const char* magic = "CVD") {
    Bytes p;
    // The pool's head takes 8 bytes: magic, a zero, type and entry count.
    p.Text(magic, 3).U8(0).U16(type).U16(uint16_t(entries.size()));
    std::vector<uint32_t> offsets;
    for (const Bytes& e : entries) {
        p.U32(uint32_t(e.size())).U16(1);
        // Taken after the 6 bytes of size and U16(1), so an offset points at the entry's data. The
        // first is 8 + 6 = 14; after 10 bytes of data the second is 30.
        offsets.push_back(uint32_t(p.size()));
        p.Raw(e.b);
    }
    // The table stands behind the last entry, one 32-bit offset per entry in the same order.
    for (uint32_t o : offsets) p.U32(o);
    return p;
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // A bare file name has no parent folder to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lf_pictures_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
        memory_ = new MemoryManager();
        memory_->SetMessageMode(0);
        // The earlier manager is kept so that TearDown can put it back.
        savedMemory_ = LibMemory;
        LibMemory = memory_;
        ErrorCode = 0;
    }
    void TearDown() override {
        // The global pointer is switched back before the delete, so it does not point at a
        // destroyed manager.
        LibMemory = savedMemory_;
        delete memory_;
        // An error raised by one test must not show up in the next.
        ErrorCode = 0;
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_, old_;
    MemoryManager* memory_ = nullptr;
    MemoryManager* savedMemory_ = nullptr;
};

}  // namespace picfix
