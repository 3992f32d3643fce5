/*
 * Simulates a CD drive whose clock is the count of presented frames, so a play ends after a fixed
 * number of presents. All calls share the one state g_cd: a device must be opened and switched to
 * TMSF before a play is accepted, the play computes its end count, and the poll compares that
 * count with the present one and posts the end notice.
 */
#include "cdfake.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../backend.h"
#include "../host.h"
#include "switches.h"

namespace host::headless {
namespace {

CdDriveState g_cd;
int g_lastDevice = 0;

// Clears the target after posting, so a play yields at most one notice. Callers must run it before
// they store a new window in g_cd.notify.
void Notify(uint32_t how) {
    if (g_cd.notify) PostMessage(g_cd.notify, MM_MCINOTIFY, how, g_cd.device);
    g_cd.notify = 0;
}

bool IsOpen(int device) { return g_cd.tracks > 0 && device != 0 && device == g_cd.device; }

int COpen(const char*) {
    if (g_cd.tracks <= 0 || g_cd.device != 0) return 0;
    // Ids keep rising, even across SetCdDrive, so the id of a closed device does not match a later
    // one in IsOpen.
    g_cd.device = ++g_lastDevice;
    g_cd.timeFormat = MCI_FORMAT_MSF;   // the drive's own until told otherwise
    g_cd.playing = g_cd.paused = false;
    g_cd.notify = 0;
    return g_cd.device;
}
bool CStop(int device) {
    if (!IsOpen(device)) return false;
    // A paused play still has playing set, so stopping it also sends the aborted notice.
    if (g_cd.playing) Notify(MCI_NOTIFY_ABORTED);
    g_cd.playing = g_cd.paused = false;
    return true;
}
bool CClose(int device) {
    if (!CStop(device)) return false;
    g_cd.device = 0;
    return true;
}
bool CSetTimeFormat(int device, uint32_t format) {
    if (!IsOpen(device) || format != MCI_FORMAT_TMSF || FailNow("cdtimeformat")) return false;
    g_cd.timeFormat = format;
    return true;
}
int CTrackCount(int device) { return IsOpen(device) ? g_cd.tracks : 0; }
bool CPlay(int device, int from, int to, WindowId notify) {
    if (!IsOpen(device) || g_cd.timeFormat != MCI_FORMAT_TMSF || FailNow("cdplay")) return false;
    // The end track is exclusive: on a disc of 5 tracks, from 2 to 4 plays tracks 2 and 3, and 6
    // is the highest end allowed.
    if (from < 1 || to <= from || to > g_cd.tracks + 1) return false;
    if (g_cd.playing) Notify(MCI_NOTIFY_SUPERSEDED);
    g_cd.playing = true;
    g_cd.paused = false;
    g_cd.fromTrack = from;
    g_cd.toTrack = to;
    // From 2 to 4 at 30 frames a track ends 60 presents from now.
    g_cd.endsAt = PresentCount() + uint64_t(to - from) * uint64_t(g_cd.framesPerTrack);
    g_cd.notify = notify;
    ++g_cd.playsStarted;
    return true;
}
bool CPause(int device) {
    if (!IsOpen(device) || !g_cd.playing || g_cd.paused) return false;
    uint64_t now = PresentCount();
    // The counts are unsigned, so a play already past its end must give 0 instead of wrapping to a
    // huge remainder.
    g_cd.framesLeft = g_cd.endsAt > now ? g_cd.endsAt - now : 0;
    g_cd.paused = true;
    return true;
}
bool CResume(int device, WindowId notify) {
    if (!IsOpen(device) || !g_cd.paused || FailNow("cdresume")) return false;
    g_cd.endsAt = PresentCount() + g_cd.framesLeft;
    g_cd.paused = false;
    g_cd.notify = notify;
    return true;
}
bool CSetVolume(uint32_t v) {
    if (g_cd.tracks <= 0) return false;
    g_cd.volume = v;
    return true;
}
bool CGetVolume(uint32_t* v) {
    if (g_cd.tracks <= 0 || !v) return false;
    *v = g_cd.volume;
    return true;
}
void CPoll() {
    if (!g_cd.playing || g_cd.paused || PresentCount() < g_cd.endsAt) return;
    g_cd.playing = false;
    Notify(MCI_NOTIFY_SUCCESSFUL);
}

const CdBackend kCd = {COpen, CClose, CSetTimeFormat, CTrackCount, CPlay, CPause, CResume, CStop,
                       CSetVolume, CGetVolume, CPoll};

}  // namespace

void SetCdDrive(int tracks, int framesPerTrack) {
    // Replacing the whole state also closes an open device and drops a running play without a
    // notice.
    g_cd = CdDriveState{};
    g_cd.tracks = tracks > 0 ? tracks : 0;
    g_cd.framesPerTrack = framesPerTrack > 0 ? framesPerTrack : 0;
    g_cd.volume = 0xFFFFFFFFu;
}

void ResetCd() {
    int tracks = 0, frames = 30;
    if (const char* e = std::getenv("LUMENFALL_CD")) {
        for (const char* p = e; *p;) {
            if (std::strncmp(p, "tracks:", 7) == 0) tracks = std::atoi(p + 7);
            else if (std::strncmp(p, "frames:", 7) == 0) frames = std::atoi(p + 7);
            const char* comma = std::strchr(p, ',');
            if (!comma) break;
            p = comma + 1;
        }
    }
    SetCdDrive(tracks, frames);
}

const CdDriveState& CdDrive() { return g_cd; }

}  // namespace host::headless

namespace host {
const CdBackend* HeadlessCd() { return &headless::kCd; }
}
