// Raw and whole files and text pools: each reader by name, into buffers of fixed room or
// blocks the loaders size from the file. The input's size chooses the text asked for.
#include "library_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryManager& m = *LibMemory;
    fuzz::WriteBytes("texts.tcf", data, size);
    ErrorCode = 0;
    m.ReadRaw("texts.tcf", fuzz::Room(), uint32_t(size % fuzz::kRoom));
    m.ReadWholeFile("texts.tcf", fuzz::Room(), fuzz::kRoom);
    if (uint8_t* block = m.void_adr("texts.tcf")) m.Free(block);
    char text[64];
    m.ReadText("texts.tcf", int(size % 5), text, sizeof text);
    m.ReadEntryBlock("texts.tcf", fuzz::Room(), fuzz::kRoom);
    if (uint8_t* block = m.SteAdr("texts.tcf")) m.Free(block);
    if (TextTable* table = m.SteIndexedADr("texts.tcf")) m.Free(table);
    ErrorCode = 0;
    return 0;
}
