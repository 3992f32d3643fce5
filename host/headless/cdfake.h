// The headless backend's CD drive: a disc of a given number of tracks, each of which
// "plays" for a given number of presented frames. Set from LUMENFALL_CD (see headless.h)
// or directly by tests. LUMENFALL_FAIL services: "cdtimeformat", "cdplay", "cdresume".
#pragma once
#include <cstdint>

#include "../hostfwd.h"

namespace host::headless {

struct CdDriveState {
    int tracks;               // 0: no drive
    int framesPerTrack;
    int device;               // id of the open device, 0 when closed
    uint32_t timeFormat;
    bool playing, paused;
    int fromTrack, toTrack;   // the range of the last play
    uint64_t endsAt;          // present count at which the running play ends
    uint64_t framesLeft;      // while paused
    WindowId notify;
    int playsStarted;         // play commands accepted since the drive was set
    uint32_t volume;
};

void ResetCd();                                   // back to what LUMENFALL_CD gives
void SetCdDrive(int tracks, int framesPerTrack);  // tracks 0: no drive
const CdDriveState& CdDrive();

}  // namespace host::headless
