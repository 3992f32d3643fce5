// The CD player over the headless host's fake drive: a disc of a few tracks, each of
// which plays for a set number of presented frames. The end notices come back as
// MM_MCINOTIFY through the window's message table, as the run loop dispatches them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/headless/cdfake.h"
#include "host/headless/headless.h"
#include "platform/CdAudio.h"
#include "platform/NormalWin.h"

namespace {

constexpr int kFramesPerTrack = 10;

class Cd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        host::headless::SetCdDrive(5, kFramesPerTrack);
        host::WindowDesc d;
        d.width = 32;
        d.height = 24;
        window_ = host::CreateWindow(d);
        ASSERT_NE(window_, 0);
        page_.assign(32 * 24, 0);
        NormalWin::SetHandler(host::MM_MCINOTIFY, nullptr);
        ErrorCode = 0;
    }
    void TearDown() override {
        NormalWin::SetHandler(host::MM_MCINOTIFY, nullptr);
        host::headless::SetFailures("");
        host::headless::SetCdDrive(0, 0);
        host::Quit();
    }
    // Presents n frames, dispatching every message after each, as the run loop does.
    // Returns the MM_MCINOTIFY messages seen.
    std::vector<host::Message> Frames(int n) {
        std::vector<host::Message> notices;
        for (int i = 0; i < n; ++i) {
            host::Present(window_, page_.data(), 32, 24, 32);
            host::Message m;
            while (host::PeekMessage(&m)) {
                if (m.message == host::MM_MCINOTIFY) notices.push_back(m);
                DispatchMessage(m);
            }
        }
        return notices;
    }
    static const host::headless::CdDriveState& Drive() { return host::headless::CdDrive(); }

    host::WindowId window_ = 0;
    std::vector<uint32_t> page_;
};

}  // namespace

TEST_F(Cd, OpenPlaysTheRangeAndTheRepeatsRunThroughTheNotices) {
    CdAudio cd;
    cd.SetWindow(window_);
    ASSERT_EQ(cd.Open(nullptr, 2, 2, 2), 1);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_NE(cd.GetDevice(), kCdNoDevice);
    EXPECT_EQ(Drive().timeFormat, uint32_t(host::MCI_FORMAT_TMSF));
    EXPECT_EQ(Drive().fromTrack, 2);
    EXPECT_EQ(Drive().toTrack, 4);   // tracks 2 and 3: up to the start of track 4
    EXPECT_EQ(cd.GetRepeatCount(), 2);

    // Two tracks of 10 frames each: the first play ends after 20 frames and starts the
    // second, which ends 20 frames later and stops the player.
    EXPECT_TRUE(Frames(19).empty());
    auto first = Frames(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].window, window_);
    EXPECT_EQ(first[0].wParam, uintptr_t(host::MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(first[0].lParam, intptr_t(cd.GetDevice()));
    EXPECT_EQ(cd.IsPlaying(), 1);
    EXPECT_EQ(cd.GetRepeatCount(), 1);
    EXPECT_EQ(Drive().playsStarted, 2);
    EXPECT_TRUE(Drive().playing);
    EXPECT_EQ(Frames(20).size(), 1u);
    EXPECT_EQ(cd.IsPlaying(), 0);
    EXPECT_EQ(cd.GetRepeatCount(), 0);
    EXPECT_FALSE(Drive().playing);
    EXPECT_TRUE(Frames(50).empty());
    EXPECT_EQ(Drive().playsStarted, 2);
}

TEST_F(Cd, RepeatCountsZeroOneAndEndless) {
    struct Case { int count; int plays; };   // plays seen within 100 one-track plays
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{255, 10}}) {
        host::headless::SetCdDrive(5, kFramesPerTrack);
        CdAudio cd;
        cd.SetWindow(window_);
        ASSERT_EQ(cd.Open(nullptr, 1, 1, c.count), 1) << c.count;
        Frames(10 * kFramesPerTrack - 1);
        EXPECT_EQ(Drive().playsStarted, c.plays) << c.count;
        if (c.count == 255) {
            EXPECT_EQ(cd.IsPlaying(), 1);
            EXPECT_EQ(cd.GetRepeatCount(), 255);
            cd.Stop();
            EXPECT_FALSE(Drive().playing);
            Frames(3 * kFramesPerTrack);
            EXPECT_EQ(Drive().playsStarted, 10);
        }
    }
}

TEST_F(Cd, ARangePastTheLastTrackIsCutAtTheEndOfTheDisc) {
    CdAudio cd;
    cd.SetWindow(window_);
    // Tracks 4 to 8 on a disc of 5: tracks 4 and 5 play, to the end of the disc.
    ASSERT_EQ(cd.Open(nullptr, 4, 5, 1), 1);
    EXPECT_EQ(cd.GetEndTrack(), 6);
    EXPECT_EQ(Drive().toTrack, 6);
    EXPECT_TRUE(Frames(2 * kFramesPerTrack - 1).empty());
    EXPECT_EQ(Frames(1).size(), 1u);
    EXPECT_EQ(cd.IsPlaying(), 0);

    // A range ending exactly at the end of the disc stays as it is.
    ASSERT_EQ(cd.Open(nullptr, 1, 5, 1), 1);
    EXPECT_EQ(cd.GetEndTrack(), 6);
    // A first track past the end cannot be played.
    ErrorCode = 0;
    EXPECT_EQ(cd.Open(nullptr, 6, 1, 1), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(cd.GetErrorInfo(), "Can't start playing");
}

TEST_F(Cd, PauseHoldsTheEndAndResumeCarriesOn) {
    CdAudio cd;
    cd.SetWindow(window_);
    ASSERT_EQ(cd.Open(nullptr, 1, 1, 1), 1);
    Frames(4);
    cd.Pause();
    EXPECT_EQ(cd.GetPauseState(), 1);
    EXPECT_TRUE(Drive().paused);
    EXPECT_TRUE(Frames(30).empty());
    cd.Pause();   // already paused: nothing
    cd.Resume();
    EXPECT_EQ(cd.GetPauseState(), -1);
    EXPECT_EQ(ErrorCode, 0);
    // 6 frames were left of the track.
    EXPECT_TRUE(Frames(5).empty());
    EXPECT_EQ(Frames(1).size(), 1u);
    EXPECT_EQ(cd.IsPlaying(), 0);

    // A drive that refuses to resume.
    ASSERT_EQ(cd.Play(1), 1);
    cd.Pause();
    host::headless::SetFailures("cdresume");
    cd.Resume();
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(cd.GetErrorInfo(), "Can't start resume");
    EXPECT_EQ(cd.GetPauseState(), 1);
}

TEST_F(Cd, StopAndSupersededPlaysGiveNoticesThatAreIgnored) {
    CdAudio cd;
    cd.SetWindow(window_);
    ASSERT_EQ(cd.Open(nullptr, 1, 2, 3), 1);
    Frames(3);
    ASSERT_EQ(cd.Play(2), 1);   // stops the running play first: its notice says aborted
    auto notices = Frames(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, uintptr_t(host::MCI_NOTIFY_ABORTED));
    EXPECT_EQ(cd.GetRepeatCount(), 2);
    EXPECT_EQ(cd.IsPlaying(), 1);
    cd.Stop();
    notices = Frames(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, uintptr_t(host::MCI_NOTIFY_ABORTED));
    EXPECT_EQ(cd.IsPlaying(), 0);
    EXPECT_EQ(Drive().playsStarted, 2);
    EXPECT_TRUE(Frames(50).empty());

    // A successful notice of another device changes nothing.
    ASSERT_EQ(cd.Play(1), 1);
    host::PostMessage(window_, host::MM_MCINOTIFY, host::MCI_NOTIFY_SUCCESSFUL, cd.GetDevice() + 1);
    Frames(1);
    EXPECT_EQ(cd.IsPlaying(), 1);
    EXPECT_EQ(cd.GetRepeatCount(), 1);
}

TEST_F(Cd, OpenFailures) {
    struct Case { const char* name; bool window; int tracks; const char* fail; int16_t code; const char* info; };
    const Case cases[] = {
        {"no window yet", false, 5, "", 20, "HWND is missing"},
        {"no drive", true, 0, "", 8, "Open CD-Audio Device"},
        {"a drive that refuses the track format", true, 5, "cdtimeformat", 8, "Set Time Format"},
    };
    for (const Case& c : cases) {
        host::headless::SetCdDrive(c.tracks, kFramesPerTrack);
        host::headless::SetFailures(c.fail);
        CdAudio cd;
        if (c.window) cd.SetWindow(window_);
        ErrorCode = 0;
        EXPECT_EQ(cd.Open(nullptr, 1, 1, 1), 0) << c.name;
        EXPECT_EQ(ErrorCode, c.code) << c.name;
        EXPECT_STREQ(cd.GetErrorInfo(), c.info) << c.name;
        EXPECT_EQ(cd.IsPlaying(), 0) << c.name;
        EXPECT_FALSE(Drive().playing) << c.name;
        host::headless::SetFailures("");
    }
    // The device of the failed open above was closed by its player's destructor.
    EXPECT_EQ(Drive().device, 0);
    {
        // A second open closes the first device.
        CdAudio cd;
        cd.SetWindow(window_);
        ASSERT_EQ(cd.Open(nullptr, 1, 1, 1), 1);
        uint16_t first = cd.GetDevice();
        ASSERT_EQ(cd.Open(nullptr, 2, 1, 1), 1);
        EXPECT_NE(cd.GetDevice(), first);
        EXPECT_EQ(Drive().device, int(cd.GetDevice()));
    }
    EXPECT_EQ(Drive().device, 0);
}

TEST_F(Cd, EveryCallWithoutADevice) {
    CdAudio cd;
    cd.SetWindow(window_);
    ErrorCode = 0;
    EXPECT_EQ(cd.Play(1), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(cd.GetErrorInfo(), "Can't start playing");
    ErrorCode = 0;
    cd.Pause();
    EXPECT_EQ(cd.GetPauseState(), -1);
    cd.Resume();
    cd.Stop();
    cd.Close();
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(cd.IsPlaying(), 0);
    EXPECT_EQ(cd.GetDevice(), kCdNoDevice);
    EXPECT_EQ(CdAudio::OnNotify(window_, host::MCI_NOTIFY_SUCCESSFUL, 1), 0);
    EXPECT_EQ(Drive().playsStarted, 0);

    // Without a drive there is no volume control either.
    host::headless::SetCdDrive(0, 0);
    cd.SetVolume(200);
    EXPECT_EQ(cd.GetVolume(), 0);

    // Without a window Play says so.
    CdAudio lone;
    EXPECT_EQ(lone.Play(1), 0);
    EXPECT_STREQ(lone.GetErrorInfo(), "HWND is missing");
}

TEST_F(Cd, VolumeIsSetOnBothChannels) {
    CdAudio cd;
    struct Case { int set; uint32_t raw; int get; };
    for (const Case& c : {Case{300, 0xFFFFFFFFu, 255}, Case{255, 0xFFFFFFFFu, 255}, Case{128, 0x80808080u, 128},
                          Case{1, 0x01010101u, 1}, Case{0, 0, 0}, Case{-5, 0, 0}}) {
        cd.SetVolume(c.set);
        EXPECT_EQ(Drive().volume, c.raw) << c.set;
        EXPECT_EQ(cd.GetVolume(), c.get) << c.set;
    }
}

TEST_F(Cd, DestructorStopsAndClosesTheDevice) {
    {
        CdAudio cd;
        cd.SetWindow(window_);
        ASSERT_EQ(cd.Open(nullptr, 1, 3, 255), 1);
        EXPECT_TRUE(Drive().playing);
    }
    EXPECT_FALSE(Drive().playing);
    EXPECT_EQ(Drive().device, 0);
    // Its aborted notice finds no player, and nothing plays again.
    auto notices = Frames(40);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, uintptr_t(host::MCI_NOTIFY_ABORTED));
    EXPECT_EQ(Drive().playsStarted, 1);
}
