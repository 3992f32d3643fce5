// A VOC sound: read from a stream over the bytes, then by name into a buffer, its header
// alone, and through the loader that sizes its block from the file.
#include "library_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryManager& m = *LibMemory;
    ErrorCode = 0;
    fuzz::OverBytes(data, size, [&](FILE* f) { m.ReadVocFrom(f, fuzz::Room(), fuzz::kRoom); });
    fuzz::WriteBytes("snd.VOC", data, size);
    m.ReadVoc("snd", fuzz::Room(), uint32_t(size % fuzz::kRoom));
    uint8_t header[VocHeaderSize];
    m.ReadVocHeader("snd", header);
    uint32_t length = 0;
    if (uint8_t* block = m.voc_adr("snd", &length)) m.Free(block);
    ErrorCode = 0;
    return 0;
}
