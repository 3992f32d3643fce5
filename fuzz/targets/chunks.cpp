// A pool of sound, music and other chunks: the first byte chooses the entry, which is
// read by the chunk readers (into buffers of fixed room) and the chunk loader.
#include "library_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in{data, size};
    const int entry = int(in.U8());
    MemoryManager& m = *LibMemory;
    FILE* pool = OpenBlock(in.data, in.size);
    if (!pool) return 0;
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadChunk(pool, fuzz::Room(), fuzz::kRoom);
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadVocChunk(pool, fuzz::Room(), fuzz::kRoom);
    ErrorCode = 0;
    if (m.SeekPoolEntry(pool, entry) >= 0) m.ReadTmfChunk(pool, reinterpret_cast<TmfMusic*>(fuzz::Room()), fuzz::kRoom);
    ErrorCode = 0;
    if (uint8_t* block = m.chunk_adr(pool, entry)) m.Free(block);
    std::fclose(pool);
    ErrorCode = 0;
    return 0;
}
