// The library's file-format targets: the headless host, and the memory manager the
// readers and loaders are called on, with its message boxes off.
#pragma once
#include <cstdio>
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"

namespace fuzz {

inline MemoryManager& StartLibrary() {
    Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    return *LibMemory;
}

// Bytes a reader is given room for: 64 KB, after a music record where one is read.
inline constexpr uint32_t kRoom = 1u << 16;
inline uint8_t* Room() {
    static std::vector<uint64_t> room((sizeof(TmfMusic) + kRoom) / 8 + 1);
    return reinterpret_cast<uint8_t*>(room.data());
}

// Calls read with a stream over the input's bytes.
template <class Read>
void OverBytes(const uint8_t* data, size_t size, Read read) {
    if (FILE* f = OpenBlock(data, size)) {
        read(f);
        std::fclose(f);
    }
}

}  // namespace fuzz
