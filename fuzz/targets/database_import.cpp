// A result database from another machine, imported into the shipped database (with and
// without its duplicates, chosen by the input's first byte).
#include "browser_fuzz.h"
#include "fuzz_util.h"
#include "model/Database.h"
#include "model/Error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in{data, size};
    const bool duplicates = in.U8() & 1;
    fuzz::WriteBytes("import.ldb", in.data, in.size);
    fuzz::RemoveFolder("Data");
    fuzz::CopyDemo("data");   // the shipped database, as the browser found it at start
    try {
        CDatabase db(fuzz::BlankAnalysis());
        db.LoadDatabase(fuzz::RunFolder().string());
        db.ImportFile("import.ldb", duplicates);
        db.AdjustIndexEntrys();
    } catch (const CError&) {
        // The browser's fatal error box; a damaged file may end it, as long as memory holds.
    }
    return 0;
}
