// The CD drives behind the host: the headless fake as LUMENFALL_CD sets it up, and the sdl
// backend's libcdio drive when the drive named is not there (no machine here has a drive).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/headless/headless.h"
#include "host/host.h"

namespace {

std::vector<host::Message> Notices() {
    std::vector<host::Message> out;
    host::Message m;
    while (host::PeekMessage(&m))
        if (m.message == host::MM_MCINOTIFY) out.push_back(m);
    return out;
}

}  // namespace

TEST(HeadlessCdDrive, TheEnvironmentSetsTheDiscAndTheFramesOfATrack) {
    ::setenv("LUMENFALL_HOST", "headless", 1);
    ::setenv("LUMENFALL_CD", "tracks:3,frames:4", 1);
    ASSERT_TRUE(host::Init());
    host::WindowId w = host::CreateWindow(host::WindowDesc{});
    std::vector<uint32_t> page(640 * 480, 0);
    int device = host::CdOpen(nullptr);
    ASSERT_NE(device, 0);
    EXPECT_EQ(host::CdOpen(nullptr), 0);   // one open device at a time
    EXPECT_EQ(host::CdTrackCount(device), 3);
    // The drive counts in its own format until told TMSF.
    EXPECT_FALSE(host::CdPlay(device, 1, 4, w));
    EXPECT_FALSE(host::CdSetTimeFormat(device, host::MCI_FORMAT_MSF));
    ASSERT_TRUE(host::CdSetTimeFormat(device, host::MCI_FORMAT_TMSF));
    for (auto [from, to] : {std::pair{0, 2}, std::pair{2, 2}, std::pair{3, 2}, std::pair{1, 5}, std::pair{4, 5}})
        EXPECT_FALSE(host::CdPlay(device, from, to, w)) << from << "-" << to;
    ASSERT_TRUE(host::CdPlay(device, 1, 4, w));   // the whole disc: 12 frames
    for (int i = 0; i < 11; ++i) {
        host::Present(w, page.data(), 640, 480, 640);
        ASSERT_TRUE(Notices().empty()) << i;
    }
    host::Present(w, page.data(), 640, 480, 640);
    auto n = Notices();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].window, w);
    EXPECT_EQ(n[0].wParam, uintptr_t(host::MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(n[0].lParam, intptr_t(device));
    // A play replaced by another says superseded; a stopped one aborted.
    ASSERT_TRUE(host::CdPlay(device, 1, 2, w));
    ASSERT_TRUE(host::CdPlay(device, 2, 3, w));
    ASSERT_TRUE(host::CdStop(device));
    n = Notices();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].wParam, uintptr_t(host::MCI_NOTIFY_SUPERSEDED));
    EXPECT_EQ(n[1].wParam, uintptr_t(host::MCI_NOTIFY_ABORTED));
    EXPECT_TRUE(host::CdClose(device));
    EXPECT_FALSE(host::CdClose(device));
    host::Quit();
    ::unsetenv("LUMENFALL_CD");
    ASSERT_TRUE(host::Init());
    EXPECT_EQ(host::CdOpen(nullptr), 0);   // unset: no drive
    host::Quit();
}

TEST(SdlCdDrive, ADriveThatIsNotThereDoesNotOpen) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("LUMENFALL_HOST", "sdl", 1);
    ASSERT_TRUE(host::Init());
    ASSERT_EQ(host::Kind(), host::BackendKind::Sdl);
    EXPECT_EQ(host::CdOpen("/nonexistent/lumenfall-cdrom"), 0);
    // Every call on a device that is not open fails without touching a drive.
    for (int device : {0, 1, 0xFFFF}) {
        EXPECT_FALSE(host::CdSetTimeFormat(device, host::MCI_FORMAT_TMSF));
        EXPECT_EQ(host::CdTrackCount(device), 0);
        EXPECT_FALSE(host::CdPlay(device, 1, 2, 1));
        EXPECT_FALSE(host::CdPause(device));
        EXPECT_FALSE(host::CdResume(device, 1));
        EXPECT_FALSE(host::CdStop(device));
        EXPECT_FALSE(host::CdClose(device));
    }
    uint32_t volume = 7;
    EXPECT_FALSE(host::CdSetVolume(0xFFFFFFFFu));
    EXPECT_FALSE(host::CdGetVolume(&volume));
    EXPECT_EQ(volume, 7u);
    host::Quit();
    ::setenv("LUMENFALL_HOST", "headless", 1);
}
