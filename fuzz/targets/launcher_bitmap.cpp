// A launcher picture ("IMAGES\B1.BMP"), read and decoded as the launcher loads it.
#include "Launcher.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("IMAGES\\B1.BMP", data, size);
    delete ReadBitmapFile("IMAGES\\B1.BMP");
    return 0;
}
