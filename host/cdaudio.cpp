// CD audio calls, handed to the drive of the backend that runs.
#include <cstring>

#include "backend.h"
#include "host.h"

namespace host {
namespace {

// Looks the drive up again on each call, so a change of backend takes effect at once. The name is
// tested first: with "none" the result must be null, while the test of Kind() alone would hand out
// the headless drive for anything that is not Sdl.
const CdBackend* Cd() {
    if (std::strcmp(BackendName(), "none") == 0) return nullptr;
    return Kind() == BackendKind::Sdl ? SdlCd() : HeadlessCd();
}

}  // namespace

// Without a drive this gives 0, the value the headless drive also uses for a refused open.
int CdOpen(const char* element) { const CdBackend* cd = Cd(); return cd ? cd->Open(element) : 0; }
bool CdClose(int device) { const CdBackend* cd = Cd(); return cd && cd->Close(device); }
bool CdSetTimeFormat(int device, uint32_t format) { const CdBackend* cd = Cd(); return cd && cd->SetTimeFormat(device, format); }
int CdTrackCount(int device) { const CdBackend* cd = Cd(); return cd ? cd->TrackCount(device) : 0; }
bool CdPlay(int device, int from, int to, WindowId notify) {
    const CdBackend* cd = Cd();
    return cd && cd->Play(device, from, to, notify);
}
bool CdPause(int device) { const CdBackend* cd = Cd(); return cd && cd->Pause(device); }
bool CdResume(int device, WindowId notify) { const CdBackend* cd = Cd(); return cd && cd->Resume(device, notify); }
bool CdStop(int device) { const CdBackend* cd = Cd(); return cd && cd->Stop(device); }
bool CdSetVolume(uint32_t volume) { const CdBackend* cd = Cd(); return cd && cd->SetVolume(volume); }
// A null volume pointer fails here, before the drive is asked.
bool CdGetVolume(uint32_t* volume) { const CdBackend* cd = Cd(); return cd && volume && cd->GetVolume(volume); }

}  // namespace host
