// The browser's own result database "\Data\Database.ldb", read at start (and rewritten
// when it was converted), then saved as the browser saves at its end.
#include "browser_fuzz.h"
#include "fuzz_util.h"
#include "model/Database.h"
#include "model/Error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("Data\\Database.ldb", data, size);
    try {
        CDatabase db(fuzz::BlankAnalysis());
        db.LoadDatabase(fuzz::RunFolder().string());
        db.RemoveDuplicates();
        db.SaveDatabase(fuzz::RunFolder().string());
    } catch (const CError&) {
        // The browser's fatal error box; a damaged file may end it, as long as memory holds.
    }
    // The database and the backups its saves kept: each input starts without them.
    fuzz::RemoveFolder("Data");
    return 0;
}
