// A pool of sound, music and other chunks: the first byte chooses the entry, which is
// read by the chunk readers (into buffers of fixed room) and the chunk loader.
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"

namespace {
constexpr uint32_t kCapacity = 1u << 16;
std::vector<uint64_t> g_buffer((sizeof(TmfMusic) + kCapacity) / 8 + 1);
uint8_t* Buffer() { return reinterpret_cast<uint8_t*>(g_buffer.data()); }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in{data, size};
    const int entry = int(in.U8());
    MemoryManager& m = *LibMemory;
    FILE* pool = OpenBlock(in.data, in.size);
    if (!pool) return 0;
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadChunk(pool, Buffer(), kCapacity);
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadVocChunk(pool, Buffer(), kCapacity);
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadTmfChunk(pool, reinterpret_cast<TmfMusic*>(Buffer()), kCapacity);
    ErrorCode = 0;
    if (uint8_t* block = m.chunk_adr(pool, entry)) m.Free(block);
    std::fclose(pool);
    ErrorCode = 0;
    return 0;
}
