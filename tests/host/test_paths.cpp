#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/paths.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_paths_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Scn" / "Demo");
        std::ofstream(dir_ / "Scn" / "Demo" / "Demo.LWS") << "x";
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path dir_, old_;
};

TEST_F(PathsTest, ResolvesBackslashNamesWhateverTheirCase) {
    struct { const char* in; const char* out; } cases[] = {
        {"scn\\demo\\demo.lws", "Scn/Demo/Demo.LWS"},
        {"SCN\\DEMO\\DEMO.LWS", "Scn/Demo/Demo.LWS"},
        {"\\scn\\demo\\demo.lws", "Scn/Demo/Demo.LWS"},     // leading backslash: the working folder
        {"scn\\demo\\new.cfg", "Scn/Demo/new.cfg"},          // a new file keeps its own case
        {"data\\log.blf", "data/log.blf"},                   // nothing exists: unchanged
        {"scn//demo\\\\demo.lws", "Scn/Demo/Demo.LWS"},      // doubled separators
    };
    for (const auto& c : cases) EXPECT_EQ(host::ResolvePath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, OpensAndTestsExistence) {
    EXPECT_TRUE(host::FileExists("scn\\DEMO\\demo.lws"));
    EXPECT_FALSE(host::FileExists("scn\\demo\\missing.lws"));
    FILE* f = host::OpenFile("SCN\\demo\\DEMO.lws", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

TEST_F(PathsTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    ASSERT_TRUE(host::MakeParentDirs("shots\\deep\\pic00000.bmp"));
    EXPECT_TRUE(fs::is_directory("shots/deep"));
    const char first[] = "first version, longer";
    const char second[] = "second";
    ASSERT_TRUE(host::WriteFileAtomic("shots\\deep\\a.txt", first, sizeof first - 1));
    ASSERT_TRUE(host::WriteFileAtomic("SHOTS\\DEEP\\A.TXT", second, sizeof second - 1));
    std::ifstream in("shots/deep/a.txt");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "second");
    EXPECT_EQ(Names("shots/deep"), std::vector<std::string>{"a.txt"});
    // A folder that cannot exist: the write fails and reports it.
    int err = 0;
    EXPECT_FALSE(host::WriteFileAtomic("shots\\deep\\a.txt\\inner", second, 1, &err));
    EXPECT_EQ(err, ENOTDIR);
    // A folder where the file should be: the system's reason, and the folder stays.
    fs::create_directories("shots/deep/b.txt/x");
    EXPECT_FALSE(host::WriteFileAtomic("shots\\deep\\b.txt", second, 1, &err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_TRUE(fs::is_directory("shots/deep/b.txt/x"));
    EXPECT_EQ(Names("shots/deep"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A save of a link writes the file at the end of its chain and leaves every link as it
// was; the temporary is made beside that file, not beside the link.
TEST_F(PathsTest, AtomicWriteThroughLinksKeepsTheLinks) {
    fs::create_directories("store/deep");
    fs::create_directories("links");
    std::ofstream("store/deep/real.cfg") << "old";
    fs::permissions("store/deep/real.cfg", fs::perms(0640));
    struct Link { const char* at; const char* to; } links[] = {
        {"config.cfg", "links/hop"},                  // relative to the working folder
        {"links/hop", "../store/deep/real.cfg"},      // relative to its own folder
    };
    for (const Link& l : links) fs::create_symlink(l.to, l.at);
    // An absolute link at the end of another chain.
    fs::create_symlink(fs::absolute("store/deep/real.cfg"), "abs.cfg");
    const char text[] = "new content";
    ASSERT_TRUE(host::WriteFileAtomic("config.cfg", text, sizeof text - 1));
    for (const Link& l : links) {
        EXPECT_TRUE(fs::is_symlink(l.at)) << l.at;
        EXPECT_EQ(fs::read_symlink(l.at), l.to) << l.at;
    }
    EXPECT_EQ(Read("store/deep/real.cfg"), "new content");
    // The replaced file keeps its permissions.
    EXPECT_EQ(fs::status("store/deep/real.cfg").permissions() & fs::perms::all, fs::perms(0640));
    ASSERT_TRUE(host::WriteFileAtomic("ABS.CFG", "x", 1));
    EXPECT_TRUE(fs::is_symlink("abs.cfg"));
    EXPECT_EQ(Read("store/deep/real.cfg"), "x");
    EXPECT_EQ(Names("store/deep"), std::vector<std::string>{"real.cfg"});
    EXPECT_EQ(Names("links"), std::vector<std::string>{"hop"});
    // A link to a file that does not exist yet: the file is made where it points.
    fs::create_symlink("store/new.txt", "dangling.txt");
    ASSERT_TRUE(host::WriteFileAtomic("dangling.txt", "y", 1));
    EXPECT_TRUE(fs::is_symlink("dangling.txt"));
    EXPECT_EQ(Read("store/new.txt"), "y");
    // Links that lead round in a circle: refused with the system's reason, nothing made.
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    int err = 0;
    EXPECT_FALSE(host::WriteFileAtomic("loop1", "z", 1, &err));
    EXPECT_EQ(err, ELOOP);
    EXPECT_TRUE(fs::is_symlink("loop1"));
    EXPECT_EQ(host::SaveTarget("loop1"), "");
}

// Two saves of one file under way at once each write a temporary of their own; the one
// committed last is the file, and neither leaves anything behind.
TEST_F(PathsTest, SavesUnderWayAtOnceDoNotShareATemporary) {
    host::AtomicFile a, b;
    ASSERT_TRUE(a.Open("shared.dat"));
    ASSERT_TRUE(b.Open("shared.dat"));
    std::fputs("first writer", a.File());
    std::fputs("second", b.File());
    // Nothing at the name yet (the temporaries are unnamed where the file system allows).
    EXPECT_FALSE(fs::exists("shared.dat"));
    ASSERT_TRUE(b.Commit());
    ASSERT_TRUE(a.Commit());
    EXPECT_EQ(Read("shared.dat"), "first writer");
    // One given up leaves the file as it is.
    host::AtomicFile c;
    ASSERT_TRUE(c.Open("shared.dat"));
    std::fputs("dropped", c.File());
    c.Abort();
    EXPECT_EQ(Read("shared.dat"), "first writer");
    EXPECT_EQ(Names("."), (std::vector<std::string>{"Scn", "shared.dat"}));
}

// ---- names that are not regular files, files the user may not write, killed saves ----

namespace {

// Something other than a regular file at a name: what it is, and how to make it.
struct Node {
    const char* what;
    int error;  // what an open or save of it gives
    bool (*make)(const char* name);
};
bool MakeFifo(const char* n) { return mkfifo(n, 0666) == 0; }
// A link to the system's device, or, as root (who could replace it if a save went wrong), to
// a device node of the same numbers in this folder.
bool LinkDevice(const char* n, const char* system, unsigned minor) {
    if (geteuid() != 0) return symlink(system, n) == 0;
    const std::string own = std::string(n) + ".dev";
    return mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 && symlink(own.c_str(), n) == 0;
}
bool LinkZero(const char* n) { return LinkDevice(n, "/dev/zero", 5); }
bool LinkNull(const char* n) { return LinkDevice(n, "/dev/null", 3); }
// A device of this folder's own (the zero device's numbers); only root may make one.
bool MakeDevice(const char* n) { return mknod(n, S_IFCHR | 0666, makedev(1, 5)) == 0; }
bool MakeFolder(const char* n) { return mkdir(n, 0755) == 0; }
// A link to a link to a pipe.
bool LinkChainFifo(const char* n) {
    return mkfifo("chain.fifo", 0666) == 0 && symlink("chain.fifo", "chain.hop") == 0 && symlink("chain.hop", n) == 0;
}
bool MakeSocket(const char* n) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", n);
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    return ok;
}
const Node kNodes[] = {
    {"a pipe", host::ENOTREGULAR, MakeFifo},
    {"a link to the zero device", host::ENOTREGULAR, LinkZero},
    {"a link to the null device", host::ENOTREGULAR, LinkNull},
    {"a device node", host::ENOTREGULAR, MakeDevice},
    {"a socket", host::ENOTREGULAR, MakeSocket},
    {"a folder", EISDIR, MakeFolder},
    {"a link chain ending at a pipe", host::ENOTREGULAR, LinkChainFifo},
};

// The kind and device numbers at the end of a name's links: the same node after a refusal.
std::string NodeOf(const char* n) {
    struct stat st{};
    if (stat(n, &st) != 0) return "gone";
    return std::to_string(st.st_mode & S_IFMT) + ":" + std::to_string(st.st_rdev) + ":" + std::to_string(st.st_ino);
}

// Runs f in a child process that must end within a few seconds (a blocked open would hang
// the test otherwise); its exit status.
template <class F>
int InChild(F f, int seconds = 10) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(unsigned(seconds));
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Every open and every save of a name that is, or links to, anything but a regular file is
// refused at once with the reason, and the node stays the node it was.
TEST_F(PathsTest, NamesThatAreNotRegularFilesAreRefusedUntouched) {
    const char* const modes[] = {"rb", "rb+", "wb", "ab", "r", "w+"};
    for (const Node& n : kNodes) {
        if (!n.make("node")) {
            EXPECT_EQ(n.make, MakeDevice) << n.what << ": cannot be made";
            std::printf("(skipped: %s cannot be made here)\n", n.what);
            continue;
        }
        const std::string before = NodeOf("node");
        for (const char* mode : modes) {
            // In a child: a blocking open of a pipe would never return.
            const int rc = InChild([&] {
                errno = 0;
                FILE* f = host::OpenFile("NODE", mode);
                if (f) return 1;
                return errno == n.error ? 0 : 2;
            });
            EXPECT_EQ(rc, 0) << n.what << " opened with " << mode;
            EXPECT_EQ(NodeOf("node"), before) << n.what << " after " << mode;
        }
        const int rc = InChild([&] {
            int err = 0;
            if (host::WriteFileAtomic("node", "new", 3, &err)) return 1;
            return err == n.error ? 0 : 2;
        });
        EXPECT_EQ(rc, 0) << n.what << " saved";
        EXPECT_EQ(NodeOf("node"), before) << n.what << " after a save";
        // The end of the links, as the engine removes an old log: refused, not removed.
        EXPECT_FALSE(host::RemoveRegularFile(host::SaveTarget("node"))) << n.what << " removed";
        EXPECT_EQ(NodeOf("node"), before) << n.what << " after a removal";
        // A module log of that name, as the programs remove them when they start: it stays.
        EXPECT_FALSE(host::RemoveFile("NODE")) << n.what << " removed as a log";
        EXPECT_EQ(NodeOf("node"), before) << n.what << " after its removal as a log";
        for (const std::string& name : Names("."))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << n.what << ": left " << name;
        fs::remove_all("node");
        fs::remove("node.dev");
        fs::remove("chain.hop");
        fs::remove("chain.fifo");
    }
    // A regular file still opens in every mode; "w" empties it.
    std::ofstream("plain.txt") << "text";
    for (const char* mode : modes) {
        FILE* f = host::OpenFile("plain.txt", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fclose(f);
    }
    EXPECT_EQ(Read("plain.txt"), "");
    EXPECT_STREQ(host::ErrorText(host::ENOTREGULAR), "Not a regular file");
    // A regular log goes, whatever the case of its name; one named through a link goes and
    // the link stays, as a new log is written through it.
    EXPECT_TRUE(host::RemoveFile("PLAIN.TXT"));
    EXPECT_FALSE(fs::exists("plain.txt"));
    std::ofstream("real.log") << "old";
    fs::create_symlink("real.log", "linked.log");
    EXPECT_TRUE(host::RemoveFile("LINKED.LOG"));
    EXPECT_FALSE(fs::exists("real.log"));
    EXPECT_TRUE(fs::is_symlink("linked.log"));
}

// A save keeps the owner, group and mode of the file it replaces. Root gives them to the
// new file; a user who may write another's file (through its group) but may not give it
// that owner writes it in place, as a plain write would, through a link too, longer or
// shorter than before. Every case as the other user needs root to set up: skipped without.
TEST_F(PathsTest, ASaveKeepsTheOwnerGroupAndModeOfTheFileItReplaces) {
    struct Case {
        const char* what;
        uid_t owner;   // of the file; 0 for the test's own user
        gid_t group;   // of the file; 0 for the test's own group
        mode_t mode;
        uid_t saver;   // 0: the test's own user saves
        bool linked;
        const char* old;
    };
    const uid_t me = geteuid();
    const Case cases[] = {
        {"the user's own file", 0, 0, 0640, 0, false, "the old text"},
        {"the user's own file with odd bits", 0, 0, 0751, 0, false, "x"},
        {"another user's file saved by root", 1234, 1235, 0664, 0, false, "the old text"},
        {"another user's group-writable file", 1234, 1234, 0664, 2345, false, "a much longer old text than the new one"},
        {"another user's file through a link", 1234, 1234, 0660, 2345, true, "old"},
        {"the user's file of a group not the user's", 2345, 1234, 0640, 2345, false, "the old text"},
    };
    const bool root = me == 0;
    fs::create_directories("shared");
    chmod("shared", 0777);
    for (const Case& c : cases) {
        if ((c.owner || c.group || c.saver) && !root) {
            std::printf("(skipped: %s needs root to set up)\n", c.what);
            continue;
        }
        fs::remove_all("shared");
        fs::create_directories("shared");
        chmod("shared", 0777);
        std::ofstream("shared/f.ldb") << c.old;
        if ((c.owner || c.group) && chown("shared/f.ldb", c.owner, c.group) != 0) FAIL() << "chown";
        chmod("shared/f.ldb", c.mode);
        if (c.linked) fs::create_symlink("f.ldb", "shared/l.ldb");
        struct stat was{};
        ASSERT_EQ(stat("shared/f.ldb", &was), 0);
        const std::string name = c.linked ? "shared/l.ldb" : "shared/f.ldb";
        const int rc = InChild([&] {
            if (c.saver) {
                // The saver is in the file's group, which lets it write the file.
                const gid_t groups[] = {1234};
                if (setgroups(1, groups) != 0 || setgid(c.saver) != 0 || setuid(c.saver) != 0) return 3;
            }
            int err = 0;
            if (!host::WriteFileAtomic(name.c_str(), "replaced", 8, &err)) return 10 + err % 100;
            return 0;
        });
        if (rc == 3) {
            std::printf("(skipped: %s: no other user can be taken on here)\n", c.what);
            continue;
        }
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_EQ(Read("shared/f.ldb"), "replaced") << c.what;
        struct stat now{};
        ASSERT_EQ(stat("shared/f.ldb", &now), 0);
        EXPECT_EQ(now.st_uid, was.st_uid) << c.what;
        EXPECT_EQ(now.st_gid, was.st_gid) << c.what;
        EXPECT_EQ(now.st_mode & 07777, c.mode) << c.what;
        if (c.linked) EXPECT_TRUE(fs::is_symlink("shared/l.ldb")) << c.what;
        for (const std::string& n : Names("shared")) EXPECT_EQ(n.find(".tmp"), std::string::npos) << c.what << ": " << n;
    }
}

// A file made anew in the place of one removed (the results log) takes over the removed one's
// owner where the system allows, else its group, and its mode.
TEST_F(PathsTest, ANewFileInThePlaceOfARemovedOneTakesItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root to set up";
    struct Case { const char* what; uid_t saver; host::FileOwner like; const char* expected; };
    const Case cases[] = {
        {"made by root", 0, {1234, 1235, 0640}, "1234:1235 640"},
        {"made by a member of the group", 2345, {1234, 1234, 0664}, "2345:1234 664"},
    };
    fs::create_directories("shared");
    chmod("shared", 0777);
    for (const Case& c : cases) {
        fs::remove("shared/new.log");
        const int rc = InChild([&] {
            if (c.saver) {
                const gid_t groups[] = {1234};
                if (setgroups(1, groups) != 0 || setgid(c.saver) != 0 || setuid(c.saver) != 0) return 3;
            }
            return host::WriteFileAtomic("shared/new.log", "log", 3, nullptr, &c.like) ? 0 : 1;
        });
        if (rc == 3) GTEST_SKIP() << "no other user can be taken on here";
        ASSERT_EQ(rc, 0) << c.what;
        struct stat st{};
        ASSERT_EQ(stat("shared/new.log", &st), 0);
        EXPECT_EQ(std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
                      std::to_string((st.st_mode >> 6 & 7) * 100 + (st.st_mode >> 3 & 7) * 10 + (st.st_mode & 7)),
                  c.expected)
            << c.what;
        host::FileOwner seen;
        ASSERT_TRUE(host::OwnerOf("shared/new.log", &seen));
        EXPECT_EQ(seen.gid, c.like.gid) << c.what;
    }
}

// A save does only what a plain write could: a file the user may not write is refused
// with the system's reason and stays byte for byte; root, whose plain write succeeds, is
// not refused; a new file needs only the folder's permission.
TEST_F(PathsTest, ASaveOfAFileTheUserMayNotWriteIsRefused) {
    struct Case { const char* what; mode_t mode; bool linked; };
    const Case cases[] = {
        {"read-only file", 0444, false},
        {"no permission at all", 0000, false},
        {"read-only file through a link", 0444, true},
    };
    const bool root = geteuid() == 0;
    // Another user's view: a folder everybody may write, the file owned by nobody.
    fs::create_directories("shared");
    chmod("shared", 0777);
    const uid_t user = root ? 65534 : geteuid();
    for (const Case& c : cases) {
        fs::remove_all("shared/f.cfg");
        fs::remove_all("shared/l.cfg");
        std::ofstream("shared/f.cfg") << "the user's own";
        if (root && chown("shared/f.cfg", user, user) != 0) FAIL() << "chown";
        chmod("shared/f.cfg", c.mode);
        if (c.linked) fs::create_symlink("f.cfg", "shared/l.cfg");
        const std::string name = c.linked ? "shared/l.cfg" : "shared/f.cfg";
        const int rc = InChild([&] {
            if (root && (setgid(user) != 0 || setuid(user) != 0)) return 3;
            int err = 0;
            if (host::WriteFileAtomic(name.c_str(), "replaced", 8, &err)) return 1;
            return err == EACCES ? 0 : 2;
        });
        if (rc == 3) GTEST_SKIP() << "no other user can be taken on here";
        EXPECT_EQ(rc, 0) << c.what;
        struct stat st {};
        ASSERT_EQ(lstat("shared/f.cfg", &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(st.st_uid, user) << c.what;
        // Unless root, even the owner cannot read a file of mode 0000: let it in to look.
        chmod("shared/f.cfg", 0600);
        EXPECT_EQ(Read("shared/f.cfg"), "the user's own") << c.what;
        for (const std::string& n : Names("shared")) EXPECT_EQ(n.find(".tmp"), std::string::npos) << c.what << ": " << n;
        // A file that is not there yet: the folder's permission is enough.
        const int fresh = InChild([&] {
            if (root && (setgid(user) != 0 || setuid(user) != 0)) return 3;
            return host::WriteFileAtomic("shared/new.cfg", "n", 1) ? 0 : 1;
        });
        EXPECT_EQ(fresh, 0) << c.what;
        fs::remove("shared/new.cfg");
    }
    if (root) {
        // As root a plain write of a read-only file succeeds, and so does the save.
        chmod("shared/f.cfg", 0444);
        EXPECT_TRUE(host::WriteFileAtomic("shared/f.cfg", "by root", 7));
        EXPECT_EQ(Read("shared/f.cfg"), "by root");
    }
}

// A save killed before it is done leaves nothing that piles up: its temporary has no name
// (or, where the file system gives none, is removed by the next save of the same file).
// Temporaries of processes that still run, and of other files, stay.
TEST_F(PathsTest, KilledSavesLeaveNothingThatPilesUp) {
    std::ofstream("x.dat") << "kept";
    for (int i = 0; i < 5; ++i) {
        const int rc = InChild([] {
            host::AtomicFile out;
            if (!out.Open("x.dat")) return 1;
            std::fputs("half", out.File());
            std::fflush(out.File());
            raise(SIGKILL);
            return 2;
        });
        EXPECT_EQ(rc, 128 + SIGKILL);
    }
    EXPECT_EQ(Read("x.dat"), "kept");
    // Named temporaries as a save on a file system without unnamed files leaves them.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadName = "x.dat.tmp" + std::to_string(dead) + "-1";
    const std::string liveName = "x.dat.tmp" + std::to_string(getppid()) + "-3";
    const std::vector<std::string> others = {liveName, "y.dat.tmp" + std::to_string(dead) + "-1",
                                             "x.dat.tmp" + std::to_string(dead), "x.dat.tmpabc-1"};
    std::ofstream(deadName) << "stale";
    for (const std::string& o : others) std::ofstream(o) << "other";
    ASSERT_TRUE(host::WriteFileAtomic("x.dat", "saved", 5));
    EXPECT_EQ(Read("x.dat"), "saved");
    EXPECT_FALSE(fs::exists(deadName));
    std::vector<std::string> want = others;
    want.push_back("Scn");
    want.push_back("x.dat");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names("."), want);
}
