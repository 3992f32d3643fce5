// The sdl backend's CD drive: the machine's drive through libcdio, played through the
// drive's analog output. The end of a play is seen by asking the drive for its audio
// status, at most every quarter second, while the program looks at its messages.
#include <cdio/cdio.h>
#include <cdio/audio.h>
#include <cdio/mmc.h>

#include "../backend.h"
#include "../host.h"

namespace host {
namespace {

// One drive at a time: this is non-null exactly while g_device holds a nonzero id, and the calls
// that take a device test both through IsOpen.
CdIo_t* g_drive = nullptr;
// g_lastDevice keeps counting across closes, so an id kept from an earlier open does not match the
// next one.
int g_device = 0, g_lastDevice = 0;
bool g_timeFormatSet = false;
bool g_playing = false, g_paused = false;
WindowId g_notify = 0;
uint32_t g_lastPoll = 0;

constexpr uint32_t kPollMs = 250;

// Clearing the window after the post means one request is answered at most once.
void Notify(uint32_t how) {
    if (g_notify) PostMessage(g_notify, MM_MCINOTIFY, how, g_device);
    g_notify = 0;
}

bool IsOpen(int device) { return g_drive && device != 0 && device == g_device; }

// An unreadable track count becomes 0, with which CPlay refuses every range.
int DiscTracks() {
    track_t n = cdio_get_num_tracks(g_drive);
    return n == CDIO_INVALID_TRACK ? 0 : int(n);
}

int COpen(const char* element) {
    if (g_drive) return 0;
    g_drive = cdio_open(element && *element ? element : nullptr, DRIVER_DEVICE);
    if (!g_drive) return 0;
    g_device = ++g_lastDevice;
    g_timeFormatSet = g_playing = g_paused = false;
    g_notify = 0;
    return g_device;
}
// Succeeds on an open but idle device without calling the drive, which CClose relies on.
bool CStop(int device) {
    if (!IsOpen(device)) return false;
    if (g_playing) {
        cdio_audio_stop(g_drive);
        Notify(MCI_NOTIFY_ABORTED);
    }
    g_playing = g_paused = false;
    return true;
}
bool CClose(int device) {
    if (!CStop(device)) return false;
    cdio_destroy(g_drive);
    g_drive = nullptr;
    g_device = 0;
    return true;
}
bool CSetTimeFormat(int device, uint32_t format) {
    if (!IsOpen(device) || format != MCI_FORMAT_TMSF) return false;
    g_timeFormatSet = true;
    return true;
}
int CTrackCount(int device) { return IsOpen(device) ? DiscTracks() : 0; }
// Tracks count from 1 and the one at to is not played: with ten tracks, 3 to 4 plays the third and
// 3 to 11 runs to the lead-out.
bool CPlay(int device, int from, int to, WindowId notify) {
    if (!IsOpen(device) || !g_timeFormatSet) return false;
    int tracks = DiscTracks();
    if (from < 1 || to <= from || to > tracks + 1) return false;
    // The disc's own numbering may start above 1: with a first track of 5, from = 3 means track 7.
    track_t first = cdio_get_first_track_num(g_drive);
    msf_t start, end;
    if (!cdio_get_track_msf(g_drive, track_t(first + from - 1), &start)) return false;
    track_t last = to == tracks + 1 ? track_t(CDIO_CDROM_LEADOUT_TRACK) : track_t(first + to - 1);
    if (!cdio_get_track_msf(g_drive, last, &end)) return false;
    // Must come before g_notify is overwritten, so the notice reaches the window of the earlier
    // play.
    if (g_playing) Notify(MCI_NOTIFY_SUPERSEDED);
    if (cdio_audio_play_msf(g_drive, &start, &end) != DRIVER_OP_SUCCESS) {
        g_playing = g_paused = false;
        return false;
    }
    g_playing = true;
    g_paused = false;
    g_notify = notify;
    g_lastPoll = TickCount();
    return true;
}
bool CPause(int device) {
    if (!IsOpen(device) || !g_playing || g_paused) return false;
    if (cdio_audio_pause(g_drive) != DRIVER_OP_SUCCESS) return false;
    // g_playing stays true during a pause, so CStop still stops the drive and reports the abort.
    g_paused = true;
    return true;
}
bool CResume(int device, WindowId notify) {
    if (!IsOpen(device) || !g_paused) return false;
    if (cdio_audio_resume(g_drive) != DRIVER_OP_SUCCESS) return false;
    g_paused = false;
    g_notify = notify;
    return true;
}
bool CSetVolume(uint32_t v) {
    if (!g_drive) return false;
    cdio_audio_volume_t vol{};
    // Each 16-bit half keeps only its high byte: 0x8000FFFF gives level 255 for channel 0 and 128
    // for channel 1.
    vol.level[0] = uint8_t((v & 0xFFFF) >> 8);
    vol.level[1] = uint8_t(v >> 24);
    return cdio_audio_set_volume(g_drive, &vol) == DRIVER_OP_SUCCESS;
}
// Multiplying by 257 stretches 0..255 over 0..65535, so a half set as 0x8000 reads back as 0x8080.
bool CGetVolume(uint32_t* v) {
    cdio_audio_volume_t vol{};
    if (!g_drive || cdio_audio_get_volume(g_drive, &vol) != DRIVER_OP_SUCCESS) return false;
    *v = uint32_t(vol.level[0]) * 257u | (uint32_t(vol.level[1]) * 257u) << 16;
    return true;
}
void CPoll() {
    if (!g_drive || !g_playing || g_paused) return;
    uint32_t now = TickCount();
    // Unsigned subtraction keeps the interval right when the tick count wraps around.
    if (now - g_lastPoll < kPollMs) return;
    g_lastPoll = now;
    cdio_subchannel_t sub{};
    // A failed read proves no end of play, so the state stays and the next interval asks again.
    if (cdio_audio_read_subchannel(g_drive, &sub) != DRIVER_OP_SUCCESS) return;
    if (sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY || sub.audio_status == CDIO_MMC_READ_SUB_ST_PAUSED) return;
    g_playing = false;
    Notify(sub.audio_status == CDIO_MMC_READ_SUB_ST_ERROR ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL);
}

// The entries are matched by position, so their order must follow the fields of CdBackend.
const CdBackend kCd = {COpen, CClose, CSetTimeFormat, CTrackCount, CPlay, CPause, CResume, CStop,
                       CSetVolume, CGetVolume, CPoll};

}  // namespace

const CdBackend* SdlCd() { return &kCd; }

}  // namespace host
