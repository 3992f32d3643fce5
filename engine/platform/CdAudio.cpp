/*
 * Plays a range of CD tracks a given number of times. Open needs the window from SetWindow, and
 * ends in Play; when the range has played through, the notice sent to that window reaches
 * OnNotify, which starts Play again or stops. The handler is static and finds its player through
 * one shared pointer, so only the player started last is served.
 */
#include "platform/CdAudio.h"

#include "platform/NormalWin.h"

namespace {

// The player whose end notices the message table's handler serves.
CdAudio* g_notified = nullptr;

}  // namespace

CdAudio::CdAudio()
    : device_(kCdNoDevice), firstTrack_(0), endTrack_(0), repeatCount_(0), pauseState_(-1), playing_(0),
      window_(0) {}

CdAudio::~CdAudio() {
    if (device_ != kCdNoDevice) Close();
    // A notice handled after this must not reach a deleted player.
    if (g_notified == this) g_notified = nullptr;
}

void CdAudio::SetWindow(host::WindowId window) { window_ = window; }

int CdAudio::Open(const char* element, int firstTrack, int trackCount, int repeatCount) {
    if (!window_) {
        ErrorCode = 20;
        SetErrorInfo("HWND is missing");
        return 0;
    }
    if (device_ != kCdNoDevice) Close();
    int device = host::CdOpen(element);
    if (device == 0) {
        ErrorCode = 8;
        SetErrorInfo("Open CD-Audio Device");
        return 0;
    }
    // Stored before the format is set, so that Close can still release the device if that call
    // fails.
    device_ = uint16_t(device);
    if (!host::CdSetTimeFormat(device_, host::MCI_FORMAT_TMSF)) {
        ErrorCode = 8;
        SetErrorInfo("Set Time Format");
        return 0;
    }
    firstTrack_ = firstTrack;
    endTrack_ = firstTrack + trackCount;
    // A range past the last track would make the drive refuse the whole play: it ends at
    // the end of the disc instead.
    int tracks = host::CdTrackCount(device_);
    // The end is exclusive: first track 2 with a count of 5 gives 7, which a disc of 4 tracks cuts
    // to 5.
    if (endTrack_ > tracks + 1) endTrack_ = tracks + 1;
    return Play(repeatCount);
}

int CdAudio::Play(int repeatCount) {
    if (playing_) Stop();
    if (!window_) {
        ErrorCode = 20;
        SetErrorInfo("HWND is missing");
        return 0;
    }
    if (device_ == kCdNoDevice || !host::CdPlay(device_, firstTrack_, endTrack_, window_)) {
        ErrorCode = 20;
        SetErrorInfo("Can't start playing");
        return 0;
    }
    playing_ = 1;
    repeatCount_ = repeatCount < 1 ? 1 : repeatCount;
    pauseState_ = -1;
    g_notified = this;
    NormalWin::SetHandler(host::MM_MCINOTIFY, OnNotify);
    return playing_;
}

void CdAudio::Pause() {
    if (!playing_ || pauseState_ == 1) return;
    host::CdPause(device_);
    pauseState_ = 1;
}

void CdAudio::Resume() {
    if (pauseState_ != 1) return;
    // On failure the state stays paused, so Resume can be tried again.
    if (!host::CdResume(device_, window_)) {
        ErrorCode = 20;
        SetErrorInfo("Can't start resume");
        return;
    }
    pauseState_ = -1;
}

void CdAudio::Stop() {
    if (!playing_) return;
    host::CdStop(device_);
    pauseState_ = -1;
    playing_ = 0;
}

void CdAudio::Close() {
    Stop();
    if (device_ != kCdNoDevice) host::CdClose(device_);
    device_ = kCdNoDevice;
}

void CdAudio::SetVolume(int volume) {
    if (volume > 255) volume = 255;
    if (volume < 0) volume = 0;
    // Spreads 0 to 255 over the full 16 bits: 128 becomes 32896 and 255 becomes 65535, the same
    // for both channels.
    uint32_t channel = uint32_t(volume) * 257u;
    host::CdSetVolume(channel | channel << 16);
}

int CdAudio::GetVolume() {
    uint32_t volume = 0;
    if (!host::CdGetVolume(&volume)) return 0;
    return int((volume & 0xFFFF) / 257);
}

int CdAudio::OnNotify(host::WindowId, uintptr_t wParam, intptr_t lParam) {
    CdAudio* cd = g_notified;
    if (!cd || cd->device_ == kCdNoDevice || lParam != intptr_t(cd->device_) || wParam != host::MCI_NOTIFY_SUCCESSFUL)
        return 0;
    // A count of 3 goes to 2, then 1, each restarting the range, and stops at 0 after the third
    // pass.
    if (cd->repeatCount_ != kCdEndless) --cd->repeatCount_;
    if (cd->repeatCount_ != 0) cd->Play(cd->repeatCount_);
    else cd->Stop();
    return 0;
}
