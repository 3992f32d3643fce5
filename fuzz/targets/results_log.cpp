// The results log "data\log.blf" as the browser reads it after a run, then scored.
#include "browser_fuzz.h"
#include "fuzz_util.h"
#include "model/Error.h"
#include "model/YourSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("Data\\log.blf", data, size);
    CYourSystem ys(fuzz::BlankAnalysis());
    try {
        if (ys.ReadData(fuzz::RunFolder().string())) {
            ys.FindMinMaxFrames();
            ys.Fingerprint();
        }
    } catch (const CError&) {
        // A log the browser cannot take ends it with its error box; no fault of memory.
    }
    return 0;
}
