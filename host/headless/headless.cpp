// Headless backend: windows and pages in memory, input and box answers from a script,
// an optional stepping clock. Deterministic; what CI and the tests run on.
#include "headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>

#include "../backend.h"
#include "../host.h"
#include "../paths.h"
#include "cdfake.h"

namespace host::headless {
namespace {

// A window id is its index in g_windows plus 1. Destroying one only clears alive, so the ids of
// the others stay valid and none is reused until BQuit empties the list.
struct Window { bool alive; int width, height; std::string title; int format; };
std::vector<Window> g_windows;
// Keyed by the present count at which a message falls due. Entries with equal keys keep their
// order of insertion, which puts a key's down message before its up message.
std::multimap<uint64_t, Message> g_script;
std::vector<int> g_answers;
size_t g_nextAnswer = 0;
std::vector<BoxRecord> g_boxes;   // the newest kBoxesKept
uint64_t g_boxCount = 0;
// A step of 0 means the clock is not stepped; the counter is the running sum of the steps and of
// AdvanceClock.
int64_t g_step = 0, g_counter = 0;
bool g_fixedTime = false;
SystemTime g_time{};
// Kept with a comma at both ends, or empty, so that FailNow can search for whole names.
std::string g_fail;
bool g_haveDialogAnswer = false;
std::string g_dialogAnswer;
bool g_capture = false;
std::vector<uint32_t> g_frame;
int g_frameW = 0, g_frameH = 0;
std::string g_dumpDir;
std::string g_lastWave;
bool g_wavePlaying = false;   // a wave was started and not stopped since
std::vector<FileDialogRecord> g_fileDialogs;
int g_screens = 1;
// The first is the setting, the second the countdown that each present reloads from it.
int g_latency = 0, g_looksLeft = 0;
std::vector<uint32_t> g_menuAnswers;
size_t g_nextMenuAnswer = 0;
std::vector<MenuRecord> g_menus;

// The filter list up to its closing empty text, NULs kept.
std::string FilterText(const char* filter) {
    std::string t;
    if (!filter) return t;
    for (const char* p = filter; *p; p += std::strlen(p) + 1) t.append(p, std::strlen(p) + 1);
    return t;
}
std::atomic<bool> g_holdPeriodic{false};
uint64_t g_presented = 0;
uint64_t g_formats = 0;   // bit n: layout of n bits per pixel offered
std::vector<uint32_t> g_converted;

// The range test comes first because shifting a 64-bit value by 64 or more, or by a negative
// count, is undefined.
bool Offered(int f) { return f >= 0 && f < 64 && ((g_formats >> f) & 1u); }

// The layout a mode of that depth gets: its own, its partner of the same size (15 and 16,
// 24 and 32), else the deepest the display has, as a desktop of one depth gives every mode.
int FormatFor(int bits) {
    if (Offered(bits)) return bits;
    const int partner = bits == 16 ? 15 : bits == 15 ? 16 : bits == 32 ? 24 : bits == 24 ? 32 : 0;
    if (partner && Offered(partner)) return partner;
    // With only 16 offered, a request for 32 finds neither itself nor 24 and ends here with 16.
    for (int f : {32, 24, 16, 15, 8, 4})
        if (Offered(f)) return f;
    return 32;
}

// What a screen of that layout makes of a 0x00RRGGBB pixel.
uint32_t Reduce(uint32_t c, int format) {
    // Low bits the layout cannot hold become zero and are not filled in again: white turns into
    // 0x00F8F8F8 at 15 bits and 0x00F8FCF8 at 16, where green keeps one bit more.
    return format == 15 ? (c & 0x00F8F8F8u) : format == 16 ? (c & 0x00F8FCF8u) : (c & 0x00FFFFFFu);
}

// Tries names first, then function keys, single characters and last a number, so "5" is the digit
// key (0x35) and not code 5.
int ParseVk(const std::string& s) {
    static const struct { const char* n; int vk; } names[] = {
        {"ESC", VK_ESCAPE}, {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
        {"TAB", VK_TAB}, {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"UP", VK_UP}, {"DOWN", VK_DOWN},
        {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"HOME", VK_HOME}, {"END", VK_END}, {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE}, {"ADD", VK_ADD}, {"SUBTRACT", VK_SUBTRACT}, {"BACK", VK_BACK}};
    for (const auto& n : names)
        if (s == n.n) return n.vk;
    // Needs two characters, so a lone "F" remains the letter key. "F13" passes this test but not
    // the range below, and ends as 0 from strtol.
    if (s.size() >= 2 && s[0] == 'F' && s[1] >= '1' && s[1] <= '9') {
        int f = std::atoi(s.c_str() + 1);
        if (f >= 1 && f <= 12) return VK_F1 + f - 1;
    }
    // Virtual key codes of letters are the uppercase ASCII codes, hence the shift by 32.
    if (s.size() == 1) return (s[0] >= 'a' && s[0] <= 'z') ? s[0] - 32 : s[0];
    // Base 0 accepts both decimal and prefixed hex: "0x41" gives 65.
    return int(std::strtol(s.c_str(), nullptr, 0));
}

int ParseAnswer(const std::string& s) {
    if (s == "OK") return IDOK;
    if (s == "CANCEL") return IDCANCEL;
    if (s == "YES") return IDYES;
    if (s == "NO") return IDNO;
    if (s == "ABORT") return IDABORT;
    if (s == "RETRY") return IDRETRY;
    if (s == "IGNORE") return IDIGNORE;
    if (s == "ESCAPE") return BoxEscape;
    // Other text is read as a button number, so "2" gives 2; a word that is not known gives 0.
    return std::atoi(s.c_str());
}

// Drops blanks wherever they stand, and empty items: "5:ESC, 12:F1," gives two items. Null gives
// an empty list, so a getenv result can be passed straight in.
std::vector<std::string> Split(const char* s) {
    std::vector<std::string> out;
    if (!s) return out;
    std::string cur;
    for (const char* p = s;; ++p) {
        if (*p == ',' || *p == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else if (*p != ' ') {
            cur += *p;
        }
    }
    return out;
}

// Runs on each pump and after each present, so a message scripted for count 0 goes out on the
// first pump, before anything is shown.
void RunScript() {
    // Messages scripted for frames already presented become due now.
    while (!g_script.empty() && g_script.begin()->first <= g_presented) {
        // Copied out because the erase below destroys the entry.
        Message m = g_script.begin()->second;
        g_script.erase(g_script.begin());
        // Window 0 means the first living window. It is resolved when the message falls due, since
        // keys from the environment are scripted before a window exists; with none alive the
        // message is posted to 0.
        if (m.window == 0 && !g_windows.empty()) {
            for (size_t i = 0; i < g_windows.size(); ++i)
                if (g_windows[i].alive) { m.window = WindowId(i + 1); break; }
        }
        PostMessage(m.window, m.message, m.wParam, m.lParam);
    }
}

Window* Find(WindowId w) {
    // Rejects 0, negative, unknown and destroyed ids alike. The pointer holds only until g_windows
    // grows, as push_back may move the elements.
    if (w <= 0 || size_t(w) > g_windows.size() || !g_windows[size_t(w) - 1].alive) return nullptr;
    return &g_windows[size_t(w) - 1];
}

// ---- backend functions ---------------------------------------------------------------------
bool BInit() { Reset(); return true; }
void BQuit() { g_windows.clear(); }
WindowId BCreateWindow(const WindowDesc& d) {
    // A new window starts with the layout a 32-bit mode would get, the same one BDesktop reports.
    g_windows.push_back(Window{true, d.width, d.height, d.title ? d.title : "", FormatFor(32)});
    return WindowId(g_windows.size());
}
void BDestroyWindow(WindowId w) { if (Window* win = Find(w)) win->alive = false; }
void BSetTitle(WindowId w, const char* t) { if (Window* win = Find(w)) win->title = t ? t : ""; }
void BShow(WindowId, bool) {}
void BClientSize(WindowId w, int* cw, int* ch) {
    Window* win = Find(w);
    *cw = win ? win->width : -1;
    *ch = win ? win->height : -1;
}
void BPump() { RunScript(); }
// The standard sizes at each depth offered; a 15-bit layout is a 16-bit mode, as drivers list it.
int BEnumModes(DisplayMode* out, int max) {
    DisplayMode all[64];
    int n = StandardDisplayModes(all, 64), count = 0;
    for (int bits : {16, 24, 32}) {
        // With 15 and 24 offered, the list holds the sizes at 16 and then at 24 bits.
        if (!Offered(bits) && !(bits == 16 && Offered(15))) continue;
        // Only the 32-bit entries of the standard list are taken, as a source of sizes; otherwise
        // a size listed at two depths would come out twice for each depth here.
        for (int i = 0; i < n && count < max; ++i)
            if (all[i].bitsPerPixel == 32) out[count++] = DisplayMode{all[i].width, all[i].height, bits};
    }
    return count;
}
int32_t BSetMode(WindowId w, int width, int height, int bits) {
    if (width <= 0 || height <= 0) return DDERR_INVALIDMODE;
    // The stored format may differ from the depth asked for; later captures are reduced to it. An
    // unknown window changes nothing, yet a valid size still succeeds.
    if (Window* win = Find(w)) { win->width = width; win->height = height; win->format = FormatFor(bits); }
    return DD_OK;
}
int BFormat(WindowId w) {
    Window* win = Find(w);
    return win ? win->format : FormatFor(32);
}
// The desktop has the layout a new window gets.
void BDesktop(DisplayMode* m) { *m = DisplayMode{1920, 1080, FormatFor(32)}; }
// Keeps (or dumps) the frame as the screen shows it.
void Capture(WindowId w, const uint32_t* px, int width, int height, int pitch) {
    const int format = BFormat(w);
    // The kept frame has no gaps between rows, while the source advances by pitch, which counts
    // pixels and not bytes.
    g_frame.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g_frame[size_t(y) * size_t(width) + size_t(x)] = Reduce(px[size_t(y) * size_t(pitch) + size_t(x)], format);
    g_frameW = width;
    g_frameH = height;
    if (!g_dumpDir.empty()) {
        char name[600];
        // The present was counted before the capture, so subtracting 1 names the first frame
        // 00000.
        std::snprintf(name, sizeof name, "%s/frame%05llu.ppm", g_dumpDir.c_str(), (unsigned long long)(g_presented - 1));
        if (FILE* f = std::fopen(name, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            for (uint32_t c : g_frame) {
                unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
}
// The count goes up first, since both the dump's file name and the script depend on it. The script
// runs last, so messages due at this count are queued before the caller continues.
void BPresent(WindowId w, const uint32_t* px, int width, int height, int pitch) {
    ++g_presented;
    g_looksLeft = g_latency;
    if (px && (g_capture || !g_dumpDir.empty())) Capture(w, px, width, height, pitch);
    RunScript();
}
// Pages of the other layouts become 0x00RRGGBB first, only when someone looks.
void BPresentPixels(WindowId w, const void* pixels, int width, int height, int bytesPerLine, int format) {
    ++g_presented;
    g_looksLeft = g_latency;
    if (pixels && width > 0 && height > 0 && (g_capture || !g_dumpDir.empty())) {
        g_converted.resize(size_t(width) * size_t(height));
        PixelsToRgb(pixels, width, height, bytesPerLine, format, g_converted.data());
        // The converted rows are packed, so their pitch is the width.
        Capture(w, g_converted.data(), width, height, width);
    }
    RunScript();
}
int BMessageBox(WindowId owner, const char* text, const char* caption, unsigned type) {
    // A scripted Escape takes the box's Cancel (or OK in a box of OK alone); in a box
    // without either it presses nothing, the box stays and takes the next answer.
    int answer = 0, escapes = 0;
    // Repeats only while a scripted Escape has no button to press. For a Yes/No box, the answers
    // ESCAPE, NO give IDNO with one escape recorded. When the script runs out, the first button
    // ends the loop.
    for (bool answered = false; !answered;) {
        answered = true;
        if (g_nextAnswer < g_answers.size()) {
            answer = g_answers[g_nextAnswer++];
            if (answer == BoxEscape) {
                answer = BoxEscapeAnswer(type);
                if (answer == 0) {
                    ++escapes;
                    answered = false;
                }
            }
        } else {
            BoxButton b[3];
            BoxButtons(type, b);
            answer = b[0].answer;
        }
    }
    // Leaves one place free, so the push below brings the record to at most kBoxesKept. The oldest
    // boxes go first; g_boxCount still counts them.
    if (g_boxes.size() >= kBoxesKept) g_boxes.erase(g_boxes.begin(), g_boxes.end() - (kBoxesKept - 1));
    g_boxes.push_back(BoxRecord{caption, text, type, answer, owner, escapes});
    ++g_boxCount;
    // Line breaks become a written \n, so that a box takes one line in the log.
    std::string flat;
    for (const char* p = text; *p; ++p) flat += (*p == '\n') ? std::string("\\n") : std::string(1, *p);
    if (escapes) std::fprintf(stderr, "[box] %s: %s -> Escape x%d: the box stays\n", caption, flat.c_str(), escapes);
    std::fprintf(stderr, "[box] %s: %s -> %d\n", caption, flat.c_str(), answer);
    if (const char* log = std::getenv("LUMENFALL_BOX_LOG")) {
        // Opened for appending and closed again per box, so each entry is written out before the
        // program goes on.
        if (FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s\t%s\t%d\n", caption, flat.c_str(), answer);
            std::fclose(f);
        }
    }
    return answer;
}
void BShowCursor(bool) {}
void BSetCursor(WindowId, int, int) {}
bool BPlayWave(const char* path, bool) {
    // Recorded before the file is opened, so LastWave also shows a path that failed.
    g_lastWave = path ? path : "";
    FILE* f = path ? OpenPathFile(path, "rb") : nullptr;
    if (!f) return false;
    char head[12] = {};
    size_t n = std::fread(head, 1, 12, f);
    std::fclose(f);
    // Only the header decides: "RIFF" at offset 0 and "WAVE" at 8, with the size between them
    // ignored. A file shorter than 12 bytes is refused.
    g_wavePlaying = n == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    return g_wavePlaying;
}
void BStopWave() { g_wavePlaying = false; }
bool BFileDialog(WindowId, const FileDialogDesc& desc, char* out, size_t n) {
    FileDialogRecord r{desc.save, desc.title ? desc.title : "", FilterText(desc.filter), desc.flags,
                       g_haveDialogAnswer, g_dialogAnswer};
    // Recorded before the outcome is decided, so cancelled dialogs and answers too long for the
    // buffer are listed too.
    g_fileDialogs.push_back(r);
    // A path that does not fit fails the dialog, as a too small buffer does on Windows.
    if (!g_haveDialogAnswer || g_dialogAnswer.size() >= n) return false;
    std::snprintf(out, n, "%s", g_dialogAnswer.c_str());
    return true;
}
void BWait(int) {}

// Sound output in memory: nothing plays by itself; PullAudio takes the blocks.
std::recursive_mutex g_audioLock;
// This flag and the format below are read and written under g_audioLock.
bool g_audioOpen = false;
AudioFormat g_audioFormat;
bool BAudioAvailable() { return true; }
bool BOpenAudio(const AudioFormat& f) {
    std::lock_guard<std::recursive_mutex> g(g_audioLock);
    g_audioOpen = true;
    g_audioFormat = f;
    return true;
}
void BCloseAudio() {
    std::lock_guard<std::recursive_mutex> g(g_audioLock);
    g_audioOpen = false;
}
// The mutex is recursive, so a thread that holds it here can still open, close or pull the output
// without blocking itself. Each lock needs one unlock from the same thread.
void BLockAudio(bool lock) {
    if (lock) g_audioLock.lock();
    else g_audioLock.unlock();
}
void BMove(WindowId w, int, int, int width, int height) {
    Window* win = Find(w);
    // The position is ignored, and a size with a zero or negative side leaves the window as it
    // was.
    if (win && width > 0 && height > 0) { win->width = width; win->height = height; }
}

int BScreenCount() { return g_screens; }
void BScreenName(int index, char* out, size_t size) { std::snprintf(out, size, "headless screen %d", index + 1); }
int BRefreshRate(WindowId) { return 60; }
int32_t BPresentStatus(WindowId) {
    // Each call uses up one look: with a latency of 2, two calls after a present report the page
    // as still drawing and the third gives DD_OK.
    if (g_looksLeft > 0) {
        --g_looksLeft;
        return DDERR_WASSTILLDRAWING;
    }
    return DD_OK;
}
bool BPopupMenu(WindowId, int x, int y, const MenuItem* items, int count, uint32_t* chosen) {
    MenuRecord r{x, y, {}, {}, 0};
    for (int i = 0; i < count; ++i) {
        r.items.push_back(items[i]);
        r.texts.push_back(items[i].text ? items[i].text : "");
    }
    // When the script has run out, the answer stays 0 and the menu counts as closed without a
    // choice.
    if (g_nextMenuAnswer < g_menuAnswers.size()) r.answer = g_menuAnswers[g_nextMenuAnswer++];
    for (MenuItem& m : r.items) m.text = nullptr;   // the texts are kept apart, the caller's may go
    g_menus.push_back(r);
    *chosen = r.answer;
    return r.answer != 0;
}

// Filled by position, so the order must follow the fields of Backend. Entries of equal signature,
// such as BInit and BAudioAvailable, could be swapped without a compile error.
const Backend kBackend = {
    "headless", BInit, BQuit, BCreateWindow, BDestroyWindow, BSetTitle, BShow, BClientSize, BPump,
    BEnumModes, BSetMode, BDesktop, BPresent, BMessageBox, BShowCursor, BSetCursor, BPlayWave, BStopWave,
    BFileDialog, BWait, BMove, BAudioAvailable, BOpenAudio, BCloseAudio, BLockAudio, BFormat, BPresentPixels,
    BScreenCount, BScreenName, BRefreshRate, BPresentStatus, BPopupMenu,
};

}  // namespace

// Clears the records and scripts first, then reads the environment, because ScriptKey and the
// answer lists add to what is there. Windows and an open sound output are left as they are.
void Reset() {
    g_script.clear();
    g_answers.clear();
    g_nextAnswer = 0;
    g_boxes.clear();
    g_boxCount = 0;
    g_presented = 0;
    g_capture = false;
    g_frame.clear();
    g_lastWave.clear();
    g_wavePlaying = false;
    g_fileDialogs.clear();
    g_screens = 1;
    g_latency = 0;
    g_looksLeft = 0;
    g_menuAnswers.clear();
    g_nextMenuAnswer = 0;
    g_menus.clear();
    for (const std::string& a : Split(std::getenv("LUMENFALL_MENU_ANSWERS")))
        g_menuAnswers.push_back(uint32_t(std::strtoul(a.c_str(), nullptr, 0)));
    ResetCd();
    g_holdPeriodic = false;
    for (const std::string& item : Split(std::getenv("LUMENFALL_KEYS"))) {
        size_t colon = item.find(':');
        // An item without a colon has no frame number and is skipped.
        if (colon == std::string::npos) continue;
        ScriptKey(std::strtoull(item.substr(0, colon).c_str(), nullptr, 10), ParseVk(item.substr(colon + 1)));
    }
    for (const std::string& a : Split(std::getenv("LUMENFALL_BOX_ANSWERS"))) g_answers.push_back(ParseAnswer(a));
    g_step = 0;
    g_counter = 0;
    if (const char* c = std::getenv("LUMENFALL_CLOCK"))
        if (std::strncmp(c, "step:", 5) == 0) g_step = std::strtoll(c + 5, nullptr, 10);
    g_fixedTime = false;
    if (const char* t = std::getenv("LUMENFALL_SYSTIME")) {
        SystemTime st{};
        // All six fields must be read, otherwise the time is not fixed. Parsing into a local keeps
        // a partial result out of g_time.
        if (std::sscanf(t, "%d-%d-%d %d:%d:%d", &st.year, &st.month, &st.day, &st.hour, &st.minute, &st.second) == 6) {
            g_time = st;
            g_fixedTime = true;
        }
    }
    const char* f = std::getenv("LUMENFALL_FAIL");
    // The added commas make the first and last names match like the others, and keep "timer" from
    // matching inside "soundtimer".
    g_fail = f ? std::string(",") + f + "," : "";
    const char* d = std::getenv("LUMENFALL_DUMP_FRAMES");
    g_dumpDir = d ? d : "";
    const char* fd = std::getenv("LUMENFALL_FILE_DIALOG");
    g_haveDialogAnswer = fd != nullptr;
    g_dialogAnswer = fd ? fd : "";
    std::vector<int> formats;
    for (const std::string& f : Split(std::getenv("LUMENFALL_DISPLAY_FORMATS"))) formats.push_back(std::atoi(f.c_str()));
    // An unset variable gives an empty list here, which selects the default layouts.
    SetDisplayFormats(formats);
}

void SetDisplayFormats(const std::vector<int>& formats) {
    g_formats = 0;
    for (int f : formats)
        if (f == 4 || f == 8 || f == 15 || f == 16 || f == 24 || f == 32) g_formats |= uint64_t(1) << f;
    // Also reached when none of the given depths was accepted, so at least one layout is offered
    // at any time and FormatFor finds one.
    if (!g_formats) g_formats = (uint64_t(1) << 16) | (uint64_t(1) << 32);
}

// Both messages fall due at the same count, so one pass of RunScript posts the press and the
// release together. Window 0 leaves the target to that pass.
void ScriptKey(uint64_t at, int vk) {
    g_script.emplace(at, Message{0, WM_KEYDOWN, uintptr_t(vk), 1});
    g_script.emplace(at, Message{0, WM_KEYUP, uintptr_t(vk), intptr_t(0xC0000001u)});
}
void ScriptMessage(uint64_t at, const Message& m) { g_script.emplace(at, m); }
// Replaces the list and starts at its head, dropping answers left over from before or from the
// environment.
void ScriptBoxAnswers(const std::vector<int>& a) { g_answers = a; g_nextAnswer = 0; }
const std::vector<BoxRecord>& Boxes() { return g_boxes; }
uint64_t BoxCount() { return g_boxCount; }

void SetClockStep(int64_t s) { g_step = s; }
// The step is written in either case; the result tells whether it is positive and the stepped
// clock applies.
bool ClockStep(int64_t* s) { *s = g_step; return g_step > 0; }
// Adds before it returns: after Reset with a step of 10, the first read gives 10 and the second
// 20.
int64_t SteppedCounter() { g_counter += g_step; return g_counter; }
void AdvanceClock(int64_t t) { g_counter += t; }
void SetFixedSystemTime(const SystemTime* st) {
    // Null switches the fixed time off and leaves g_time unused.
    g_fixedTime = st != nullptr;
    if (st) g_time = *st;
}
bool FixedSystemTime(SystemTime* st) {
    // The output is left untouched when no time is fixed.
    if (g_fixedTime) *st = g_time;
    return g_fixedTime;
}

void SetFailures(const std::string& list) { g_fail = list.empty() ? "" : "," + list + ","; }
bool FailNow(const char* service) {
    return !g_fail.empty() && g_fail.find(std::string(",") + service + ",") != std::string::npos;
}

void SetFileDialogAnswer(const char* p) { g_haveDialogAnswer = p != nullptr; g_dialogAnswer = p ? p : ""; }
void CaptureFrames(bool on) { g_capture = on; }
// The reference is to the live buffer, which the next captured present overwrites; copy it to
// compare two frames.
const std::vector<uint32_t>& LastFrame(int* w, int* h) { *w = g_frameW; *h = g_frameH; return g_frame; }
const std::string& LastWave() { return g_lastWave; }
bool WavePlaying() { return g_wavePlaying; }
const std::vector<FileDialogRecord>& FileDialogs() { return g_fileDialogs; }

void SetScreenCount(int count) { g_screens = count < 1 ? 1 : count; }
// Ends a countdown in progress; the new latency applies from the next present.
void SetPresentLatency(int looks) { g_latency = looks < 0 ? 0 : looks; g_looksLeft = 0; }
int PresentLooksLeft() { return g_looksLeft; }
void ScriptMenuAnswers(const std::vector<uint32_t>& ids) { g_menuAnswers = ids; g_nextMenuAnswer = 0; }
const std::vector<MenuRecord>& Menus() { return g_menus; }

void HoldPeriodicCallbacks(bool hold) { g_holdPeriodic = hold; }
bool PeriodicCallbacksHeld() { return g_holdPeriodic; }

bool PullAudio(uint8_t* out, int bytes, AudioFormat* format) {
    // Held while the block is filled, so another thread cannot close the output or change its
    // format halfway through.
    std::lock_guard<std::recursive_mutex> g(g_audioLock);
    // With no open output, neither the buffer nor the format is written.
    if (!g_audioOpen) return false;
    if (format) *format = g_audioFormat;
    FillAudio(out, bytes);
    return true;
}

}  // namespace host::headless

namespace host {
const Backend* HeadlessBackend() { return &headless::kBackend; }
}
