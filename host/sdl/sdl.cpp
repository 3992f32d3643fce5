// SDL2 backend: real windows with a renderer each, machine events turned into the Windows
// messages of the host queue, message boxes, a wave player and the logical-size display.
#include "sdl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../backend.h"
#include "../paths.h"
#include "filedialog.h"

namespace host::sdl {
namespace {

// ---- keys ------------------------------------------------------------------------------------
// Position of a key -> virtual key and set-1 scan code (0xE0xx: extended).
struct KeyRow { SDL_Scancode sc; int vk; int scan; };
// MapKey scans this table from the top and stops at the first row whose position matches. Both
// Shift, Ctrl and Alt keys carry the general code here; MapKey adds the left or right one itself.
// A high byte of 0xE0 in the scan column becomes the extended flag, so the right arrow, 0xE04D,
// ends as scan code 0x4D with the flag set, while keypad 6, plain 0x4D, ends without it.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_C, 'C', 0x2E}, {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_E, 'E', 0x12}, {SDL_SCANCODE_F, 'F', 0x21}, {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_I, 'I', 0x17}, {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32}, {SDL_SCANCODE_N, 'N', 0x31}, {SDL_SCANCODE_O, 'O', 0x18}, {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_R, 'R', 0x13}, {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_U, 'U', 0x16}, {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15}, {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04}, {SDL_SCANCODE_4, '4', 0x05},
    {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07}, {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09},
    {SDL_SCANCODE_9, '9', 0x0A}, {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F}, {SDL_SCANCODE_SPACE, VK_SPACE, 0x39}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28}, {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_F1, VK_F1, 0x3B}, {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C}, {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E}, {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F}, {SDL_SCANCODE_F6, VK_F1 + 5, 0x40},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41}, {SDL_SCANCODE_F8, VK_F1 + 7, 0x42}, {SDL_SCANCODE_F9, VK_F1 + 8, 0x43},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44}, {SDL_SCANCODE_F11, VK_F1 + 10, 0x57}, {SDL_SCANCODE_F12, VK_F12, 0x58},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0xE037}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45}, {SDL_SCANCODE_INSERT, VK_INSERT, 0xE052}, {SDL_SCANCODE_HOME, VK_HOME, 0xE047},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0xE049}, {SDL_SCANCODE_DELETE, VK_DELETE, 0xE053}, {SDL_SCANCODE_END, VK_END, 0xE04F},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0xE051}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0xE04D}, {SDL_SCANCODE_LEFT, VK_LEFT, 0xE04B},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0xE050}, {SDL_SCANCODE_UP, VK_UP, 0xE048},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0xE045}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0xE035},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0xE01C},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F}, {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47}, {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0xE05D},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D}, {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A}, {SDL_SCANCODE_LALT, VK_MENU, 0x38},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0xE05B}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0xE01D}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_RALT, VK_MENU, 0xE038}, {SDL_SCANCODE_RGUI, VK_RWIN, 0xE05C},
};

// Punctuation by the character the layout puts on the key (US meaning of the OEM keys).
int PunctuationVk(int keycode) {
    // Zero means that the character is no punctuation known here; MapKey then keeps the virtual
    // key it found by position.
    switch (keycode) {
        case ';': return VK_OEM_1;
        case '=': return VK_OEM_PLUS;
        case ',': return VK_OEM_COMMA;
        case '-': return VK_OEM_MINUS;
        case '.': return VK_OEM_PERIOD;
        case '/': return VK_OEM_2;
        case '`': return VK_OEM_3;
        case '[': return VK_OEM_4;
        case '\\': return VK_OEM_5;
        case ']': return VK_OEM_6;
        case '\'': return VK_OEM_7;
        default: return 0;
    }
}

// The test leans on SDL numbering the keypad positions in one unbroken run from the divide key to
// the period.
bool IsKeypad(int sc) { return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD; }

// ---- windows -----------------------------------------------------------------------------------
struct Win {
    // Plain handles without a destructor: copying a Win copies the pointers, and only
    // BDestroyWindow releases them. A null window marks a free slot of g_wins.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;   // the last presented page; kept for repaints
    // Size and layout of the texture, all zero while there is none. Upload compares them with the
    // next page to decide whether the texture can be used again.
    int texW = 0, texH = 0;
    uint32_t texFormat = 0;
    // The size the program believes its client area has. The renderer stretches it to the real
    // output, so in fullscreen it can differ from the window's size.
    int logicalW = 0, logicalH = 0;
    int maxTexW = 0, maxTexH = 0;     // 0: no limit known
    bool fullscreen = false;
    // SDL's own number for the window, which its events carry; FromSdl turns it back into a
    // WindowId.
    uint32_t sdlId = 0;
};
// A WindowId is the index here plus one, which leaves 0 for "no window". Slots are emptied and
// reused but not removed before BQuit, so the ids of the other windows stay valid when one is
// destroyed.
std::vector<Win> g_wins;
unsigned g_buttons = 0;   // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON held

// Null for an id out of range and for a destroyed window, so callers need only this one check. The
// pointer goes into the vector and must not be kept across BCreateWindow, whose push_back may move
// the elements.
Win* Find(WindowId w) {
    if (w <= 0 || size_t(w) > g_wins.size() || !g_wins[size_t(w) - 1].window) return nullptr;
    return &g_wins[size_t(w) - 1];
}
// The search passes over emptied slots. An event for a window that is already gone, or for none at
// all, gives 0.
WindowId FromSdl(uint32_t sdlId) {
    for (size_t i = 0; i < g_wins.size(); ++i)
        if (g_wins[i].window && g_wins[i].sdlId == sdlId) return WindowId(i + 1);
    return 0;
}

std::string Utf8(const char* cp1252) {
    if (!cp1252) return std::string();
    // One character of code page 1252 needs at most three bytes in UTF-8 (the euro sign takes
    // three), and one more byte is left for the terminator. The string is then cut to the length
    // the conversion returns.
    size_t n = std::strlen(cp1252) * 3 + 1;
    std::string out(n, '\0');
    out.resize(Cp1252ToUtf8(cp1252, out.data(), n));
    return out;
}

// The stored size and the renderer's must change together: ClientPoint, OneToOne and the size
// event all rely on logicalW and logicalH being what the renderer scales by.
void SetLogical(Win& w, int width, int height) {
    w.logicalW = width;
    w.logicalH = height;
    SDL_RenderSetLogicalSize(w.renderer, width, height);
}

// The picture covers the whole output when the output is its own size (a window, or a
// screen the size of the mode): then nothing is left to clear, and every texel lands on one
// pixel, which the cheapest filter draws just as the smoothing one does.
bool OneToOne(const Win& w) {
    // A failed size query counts as "not one to one", which sends Repaint the longer way with a
    // clear. So does a window that has no texture yet.
    int ow = 0, oh = 0;
    return w.texture && SDL_GetRendererOutputSize(w.renderer, &ow, &oh) == 0 && ow == w.texW && oh == w.texH &&
           w.logicalW == w.texW && w.logicalH == w.texH;
}

// Draws from the kept texture alone, so it can serve an expose event without a new page from the
// program. Before the first page it just shows black.
void Repaint(Win& w) {
    const bool whole = OneToOne(w);
    if (w.texture) SDL_SetTextureScaleMode(w.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    // A page of another shape than the output leaves bars beside it, and these would keep old
    // contents without the clear. 640x480 on a 1920x1080 screen, for example, is drawn 1440 wide
    // with 240 black pixels on each side.
    if (!whole) {
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
    }
    if (w.texture) SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
}

// The lock states are copied from SDL's modifier bits instead of being flipped at each key press,
// so they cannot drift when a lock key is pressed while another program has the focus.
void RefreshToggles(unsigned mod = SDL_GetModState()) {
    SetKeyToggled(VK_CAPITAL, (mod & KMOD_CAPS) != 0);
    SetKeyToggled(VK_NUMLOCK, (mod & KMOD_NUM) != 0);
    SetKeyToggled(VK_SCROLL, (mod & KMOD_SCROLL) != 0);
}

uintptr_t MouseFlags() {
    SDL_Keymod mod = SDL_GetModState();
    // Buttons come from the state kept by ButtonEvent, Shift and Ctrl from SDL at the time of the
    // call. ButtonEvent must therefore update g_buttons before it asks for the flags.
    uintptr_t f = g_buttons;
    if (mod & KMOD_SHIFT) f |= MK_SHIFT;
    if (mod & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

// Client position in the logical size; the renderer has scaled the event already.
void ClientPoint(WindowId id, int* x, int* y) {
    // Positions are clamped to 0 and size minus one: with a logical size of 640x480, x = -5
    // becomes 0 and x = 700 becomes 639. A window that is not fullscreen keeps its values,
    // negative ones included.
    Win* w = Find(id);
    if (w && w->fullscreen) {   // the bars beside the picture are no part of the client area
        *x = *x < 0 ? 0 : (*x >= w->logicalW ? w->logicalW - 1 : *x);
        *y = *y < 0 ? 0 : (*y >= w->logicalH ? w->logicalH - 1 : *y);
    }
}

// ---- audio ------------------------------------------------------------------------------------
struct Wave {
    SDL_AudioDeviceID device = 0;
    // What the device really runs at, filled in by OpenAudio. BPlayWave converts each sound to it,
    // and its silence value fills the gaps.
    SDL_AudioSpec have{};
    std::vector<uint8_t> data;   // whole sound in the device's format
    // Byte offset of the next data to play. It is shared with the audio thread, like data, loop
    // and playing, so the main thread changes them under the device lock once the device is open.
    size_t pos = 0;
    bool loop = false;
    bool playing = false;
};
Wave g_wave;

void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
    // Runs on SDL's audio thread with the device lock held. The block must be filled completely,
    // by sound or by silence, because SDL plays all of it.
    size_t want = size_t(len), done = 0;
    while (done < want && g_wave.playing) {
        size_t left = g_wave.data.size() - g_wave.pos;
        if (left == 0) {
            // A short loop may wrap several times within one block: with 100 bytes of data, pos 80
            // and 256 bytes wanted, the copies are 20, 100, 100 and 36 bytes. The test for empty
            // data matters, since a looping sound of no bytes would otherwise spin here forever.
            if (g_wave.loop && !g_wave.data.empty()) { g_wave.pos = 0; continue; }
            g_wave.playing = false;
            break;
        }
        size_t n = left < want - done ? left : want - done;
        std::memcpy(stream + done, g_wave.data.data() + g_wave.pos, n);
        g_wave.pos += n;
        done += n;
    }
    // When a sound ends inside the block the rest must be overwritten with the format's silence,
    // or whatever the buffer held would be heard.
    if (done < want) std::memset(stream + done, g_wave.have.silence, want - done);
}

// The ALSA library tells every step of a failed device search on stderr by itself (eight
// lines when the machine has no sound card). While a device is looked for, its messages are
// dropped; the one line that matters is ours. SDL loads the library by the same name, so
// this handle reaches the instance SDL uses.
class QuietAlsa {
public:
    using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    QuietAlsa() {
        // Where the library or the function is missing both pointers stay null, and the
        // constructor and destructor do nothing.
        lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (lib_) set_ = reinterpret_cast<int (*)(Handler)>(dlsym(lib_, "snd_lib_error_set_handler"));
        if (set_) set_(Silent);
    }
    ~QuietAlsa() {
        // The handler is one setting for the whole process, so it is put back as soon as the
        // object's scope ends. This has to come before dlclose, while the function pointer is
        // still sure to be valid.
        if (set_) set_(nullptr);   // the library's own handler again
        if (lib_) dlclose(lib_);
    }
    // A copy would reset the handler and close the library handle a second time.
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    static void Silent(const char*, int, const char*, int, const char*, ...) {}
    void* lib_ = nullptr;
    int (*set_)(Handler) = nullptr;
};

bool g_toldNoSound = false;

bool OpenAudio() {
    // The wave device is opened at the first sound and then kept until BQuit. A failure is not
    // remembered, so the next sound tries again.
    if (g_wave.device) return true;
    // Declared before the subsystem starts, so that it covers both the start of the audio system
    // and the opening of the device.
    QuietAlsa quiet;
    bool ok = SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (ok) {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = AudioCallback;
        // Rate and channel count may be changed to what the card prefers, but not the sample
        // format. The device comes up paused; BPlayWave sets it going.
        g_wave.device = SDL_OpenAudioDevice(nullptr, 0, &want, &g_wave.have,
                                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        ok = g_wave.device != 0;
    }
    if (!ok && !g_toldNoSound) {
        // Once per program: everything goes on without sound.
        std::fprintf(stderr, "host: no sound device, running without sound (%s)\n", SDL_GetError());
        g_toldNoSound = true;
    }
    return ok;
}

// The sound system's output: exactly the format asked for (SDL converts for the card); the
// blocks come from the host's FillAudio.
SDL_AudioDeviceID g_output = 0;

// Also on the audio thread. BLockAudio holds this callback off while the host changes what
// FillAudio reads.
void SDLCALL OutputCallback(void*, Uint8* stream, int len) { FillAudio(stream, len); }

bool StartAudio() {
    QuietAlsa quiet;
    // An audio system that already runs is not started again. OpenAudio makes the same test, so
    // the wave player and this output can come up in either order.
    return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool BAudioAvailable() { return StartAudio(); }

bool BOpenAudio(const AudioFormat& f) {
    // There is one output at a time, so a new format replaces the old device. The old one is
    // closed even when opening the new one then fails.
    if (g_output) {
        SDL_CloseAudioDevice(g_output);
        g_output = 0;
    }
    if (!StartAudio()) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = f.samplesPerSec;
    // 8-bit Windows samples are unsigned and 16-bit ones signed little-endian, hence the two
    // formats. Each size other than 8 is taken as 16.
    want.format = f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = Uint8(f.channels);
    // About 25 ms a block, a power of two: well inside the 50 ms of the sound timer.
    int samples = 64;
    while (samples * 40 < f.samplesPerSec) samples *= 2;
    // The loop stops at the first power of two that lasts at least a fortieth of a second. At
    // 22050 samples a second, 512 gives 20480, still too few, so the block becomes 1024.
    want.samples = Uint16(samples);
    want.callback = OutputCallback;
    QuietAlsa quiet;
    // The last argument, 0, allows no changes, so SDL converts whatever the card needs and
    // FillAudio may count on the requested format.
    g_output = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_output) {
        std::fprintf(stderr, "host: no sound output (%s)\n", SDL_GetError());
        return false;
    }
    // SDL opens a device paused; without this call the callback would not be asked for sound.
    SDL_PauseAudioDevice(g_output, 0);
    return true;
}

// Harmless when nothing is open, so BQuit can call it without a test.
void BCloseAudio() {
    if (!g_output) return;
    SDL_CloseAudioDevice(g_output);
    g_output = 0;
}

// Calls must come in pairs, true and then false, on the same open output. While the lock is held,
// OutputCallback does not run.
void BLockAudio(bool lock) {
    if (!g_output) return;
    if (lock) SDL_LockAudioDevice(g_output);
    else SDL_UnlockAudioDevice(g_output);
}

// ---- backend functions ---------------------------------------------------------------------------
bool BInit() {
    // Ctrl+C and kill end the program as they do every other one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The hints are set before SDL_Init because SDL reads some of them while it starts. This one
    // keeps a fullscreen window on the screen when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The click that brings a window to the front also arrives as a button event, instead of being
    // used up by the change of focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "host: SDL cannot start: %s\n", SDL_GetError());
        SDL_Quit();   // what did start (the session bus link) is closed again
        return false;
    }
    g_wins.clear();
    g_buttons = 0;
    // Must follow SDL_Init: the lock states are asked from SDL's keyboard state.
    RefreshToggles();
    return true;
}

void BDestroyWindow(WindowId id) {
    Win* w = Find(id);
    if (!w) return;
    // The order counts: destroying a renderer also frees its textures, so the texture has to go
    // before it, and the window goes last. The emptied slot makes Find return null for this id
    // until BCreateWindow fills it again.
    if (w->texture) SDL_DestroyTexture(w->texture);
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
    *w = Win{};
}

void BQuit() {
    // Both audio devices are closed first. After that no callback can run, and the wave data can
    // be thrown away without a lock.
    BCloseAudio();
    if (g_wave.device) {
        SDL_CloseAudioDevice(g_wave.device);
        g_wave = Wave{};
    }
    // The vector does not shrink during the loop, and an id whose window is already gone is simply
    // passed over.
    for (size_t i = 0; i < g_wins.size(); ++i) BDestroyWindow(WindowId(i + 1));
    g_wins.clear();
    SDL_Quit();
}

WindowId BCreateWindow(const WindowDesc& d) {
    // A size of at least 1 is forced because a logical size of zero would switch the renderer's
    // scaling off.
    int width = d.width > 0 ? d.width : 1, height = d.height > 0 ? d.height : 1;
    Uint32 flags = 0;
    if (d.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (d.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= d.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    int x = d.x, y = d.y, outW = width, outH = height;
    SDL_Rect desk{};
    // The window takes the desktop's size here while width and height stay as asked. They become
    // the logical size further down, and the picture is scaled up to the screen.
    if (d.fullscreen && SDL_GetDisplayBounds(0, &desk) == 0 && desk.w > 0 && desk.h > 0) {
        // Made at the desktop's place and size already: without a window manager to honour
        // the fullscreen state the window still covers the screen.
        x = desk.x; y = desk.y; outW = desk.w; outH = desk.h;
        flags |= SDL_WINDOW_BORDERLESS;
    }
    Win w;
    w.window = SDL_CreateWindow(Utf8(d.title).c_str(), x, y, outW, outH, flags);
    if (!w.window) {
        std::fprintf(stderr, "host: no window: %s\n", SDL_GetError());
        return 0;
    }
    // No vsync: frames come as fast as they are drawn.
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    // Second try with SDL's software renderer, for machines where no other driver will work.
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        std::fprintf(stderr, "host: no renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(w.window);
        return 0;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w.renderer, &info) == 0) {
        // BSetMode refuses sizes above these limits, since a page of that size could not become a
        // texture. If the query fails they stay 0, which means no check.
        w.maxTexW = info.max_texture_width;
        w.maxTexH = info.max_texture_height;
    }
    w.fullscreen = d.fullscreen;
    w.sdlId = SDL_GetWindowID(w.window);
    SetLogical(w, width, height);
    // Paints the new window black at once; no page exists yet.
    Repaint(w);
    // The first free slot is reused, so an id can come to mean a new window after the old one was
    // destroyed.
    for (size_t i = 0; i < g_wins.size(); ++i)
        if (!g_wins[i].window) { g_wins[i] = w; return WindowId(i + 1); }
    g_wins.push_back(w);
    return WindowId(g_wins.size());
}

void BSetTitle(WindowId id, const char* t) {
    if (Win* w = Find(id)) SDL_SetWindowTitle(w->window, Utf8(t).c_str());
}
void BShow(WindowId id, bool show) {
    if (Win* w = Find(id)) { if (show) SDL_ShowWindow(w->window); else SDL_HideWindow(w->window); }
}
// Reports the logical size, not the real one: a 640x480 mode on a larger fullscreen desktop still
// answers 640 by 480. An unknown window answers -1 for both.
void BClientSize(WindowId id, int* cw, int* ch) {
    Win* w = Find(id);
    *cw = w ? w->logicalW : -1;
    *ch = w ? w->logicalH : -1;
}
void BMove(WindowId id, int x, int y, int width, int height) {
    Win* w = Find(id);
    if (!w || width <= 0 || height <= 0) return;
    // A fullscreen window keeps its place and size on the screen and changes only the size it is
    // scaled from. For other windows the logical size is set right here, so the size event that
    // follows finds nothing changed and WindowEvent posts no WM_SIZE.
    if (!w->fullscreen) {
        SDL_SetWindowPosition(w->window, x, y);
        SDL_SetWindowSize(w->window, width, height);
    }
    SetLogical(*w, width, height);
}

void KeyEvent(const SDL_KeyboardEvent& e) {
    KeyMapping k = MapKey(int(e.keysym.scancode), int(e.keysym.sym));
    // Done before the test for an unknown key, so that the lock states follow even a key that has
    // no mapping.
    RefreshToggles(e.keysym.mod);   // the lock states as they were at this key
    if (!k.vk) return;
    bool down = e.type == SDL_KEYDOWN;
    unsigned mod = e.keysym.mod;
    bool alt = (mod & KMOD_ALT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
    // Alt alone makes a system key message. With Ctrl held as well it stays an ordinary one.
    bool sys = alt && !ctrl;
    WindowId w = FromSdl(e.windowID);
    if (k.sideVk) SetKeyDown(k.sideVk, down);
    uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The "was down" argument is true for every release and for an automatic repeat, and false
    // only for a first press.
    PostMessage(w, msg, uintptr_t(k.vk), KeyLParam(k, alt, !down || e.repeat != 0, !down));
    // The characters that no text event brings, as the message translation makes them.
    if (down && !alt && !ctrl &&
        (k.vk == VK_RETURN || k.vk == VK_BACK || k.vk == VK_TAB || k.vk == VK_ESCAPE))
        PostMessage(w, WM_CHAR, uintptr_t(k.vk), KeyLParam(k, false, e.repeat != 0, false));
}

void TextEvent(const SDL_TextInputEvent& e) {
    WindowId w = FromSdl(e.windowID);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
    while (*p) {
        uint32_t cp = *p;
        // The lead byte tells how many bytes follow, and its marker bits are masked away. For C3
        // A9, one byte follows: 0xC3 gives 3, then 3 * 64 + 0x29 makes 0xE9, the letter e with an
        // acute accent.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp = extra == 3 ? cp & 0x07 : extra == 2 ? cp & 0x0F : extra == 1 ? cp & 0x1F : cp;
        ++p;
        // The check for a continuation byte also stops at the terminating zero, so a sequence cut
        // short at the end of the text is not read past.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        int c = CodePointToCp1252(cp);
        // Results below 32 are dropped; the control characters are posted by KeyEvent instead. One
        // text event can bring several characters, and each gets its own message, with 1 as repeat
        // count and no scan code.
        if (c >= 32) PostMessage(w, WM_CHAR, uintptr_t(c), 1);
    }
}

void ButtonEvent(const SDL_MouseButtonEvent& e) {
    unsigned mk = e.button == SDL_BUTTON_LEFT ? unsigned(MK_LBUTTON) : e.button == SDL_BUTTON_RIGHT ? unsigned(MK_RBUTTON)
                : e.button == SDL_BUTTON_MIDDLE ? unsigned(MK_MBUTTON) : 0u;
    // Side buttons have no message here and leave no trace in the state.
    if (!mk) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    int vk = mk == MK_LBUTTON ? VK_LBUTTON : mk == MK_RBUTTON ? VK_RBUTTON : VK_MBUTTON;
    // The state changes before MouseFlags is called below, so a press message includes its own
    // button and a release message no longer does.
    if (down) g_buttons |= mk; else g_buttons &= ~mk;
    SetKeyDown(vk, down);
    WindowId w = FromSdl(e.windowID);
    int x = e.x, y = e.y;
    ClientPoint(w, &x, &y);
    // The cursor position is recorded before the message is posted, so the host's state already
    // agrees with the message. The wheel event later reads the position from there.
    SetCursorState(w, x, y);
    uint32_t msg;
    // SDL counts on through fast clicks (1, 2, 3, 4), whereas the messages go in pairs: the even
    // ones become double clicks and the odd ones plain presses. Only the left button gets double
    // clicks.
    if (mk == MK_LBUTTON) msg = down ? (e.clicks >= 2 && e.clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    else if (mk == MK_RBUTTON) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    else msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    PostMessage(w, msg, MouseFlags(), MakeLParam(x, y));
}

void WindowEvent(const SDL_WindowEvent& e) {
    WindowId id = FromSdl(e.windowID);
    Win* w = Find(id);
    if (!w) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(id, WM_CLOSE); break;
        // The lock keys may have been pressed while another program had the focus, so their state
        // is fetched again.
        case SDL_WINDOWEVENT_FOCUS_GAINED: RefreshToggles(); PostMessage(id, WM_ACTIVATEAPP, 1); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A button let go outside after the focus is lost may bring no event here. Without
            // this it would seem held until the next click.
            g_buttons = 0;
            SetKeyDown(VK_LBUTTON, false); SetKeyDown(VK_RBUTTON, false); SetKeyDown(VK_MBUTTON, false);
            PostMessage(id, WM_ACTIVATEAPP, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Only a size that differs from the logical one counts as news. In fullscreen the
            // event is ignored, because the logical size belongs to the chosen mode and not to the
            // screen.
            if (!w->fullscreen && e.data1 > 0 && e.data2 > 0 && (e.data1 != w->logicalW || e.data2 != w->logicalH)) {
                SetLogical(*w, e.data1, e.data2);
                PostMessage(id, WM_SIZE, 0, MakeLParam(e.data1, e.data2));
            }
            break;
        case SDL_WINDOWEVENT_MOVED: PostMessage(id, WM_MOVE, 0, MakeLParam(e.data1, e.data2)); break;
        // The last page is shown again at once from its texture, without waiting for the program
        // to answer WM_PAINT.
        case SDL_WINDOWEVENT_EXPOSED: Repaint(*w); PostMessage(id, WM_PAINT); break;
        default: break;
    }
}

void BPump() {
    SDL_Event e;
    // Empties SDL's queue completely and does not wait; BWait is the call that waits.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_KEYDOWN: case SDL_KEYUP: KeyEvent(e.key); break;
            case SDL_TEXTINPUT: TextEvent(e.text); break;
            case SDL_MOUSEMOTION: {
                WindowId w = FromSdl(e.motion.windowID);
                int x = e.motion.x, y = e.motion.y;
                ClientPoint(w, &x, &y);
                SetCursorState(w, x, y);
                PostMessage(w, WM_MOUSEMOVE, MouseFlags(), MakeLParam(x, y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: ButtonEvent(e.button); break;
            case SDL_MOUSEWHEEL: {
                WindowId w = FromSdl(e.wheel.windowID);
                // A flipped wheel, as with "natural" scrolling, is turned back so that a positive
                // value has one meaning. A purely sideways movement leaves 0 and is dropped.
                int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (!dy) break;
                int x = 0, y = 0;
                GetCursorPos(w, &x, &y);
                // The high word holds the signed distance, 120 for each notch, and the low word
                // the buttons and modifiers. One notch down is -120, which is 0xFF88 in the high
                // word; the step through int16_t and uint16_t keeps its sign from spilling over.
                uintptr_t wp = (MouseFlags() & 0xFFFF) | (uintptr_t(uint16_t(int16_t(dy * 120))) << 16);
                PostMessage(w, WM_MOUSEWHEEL, wp, MakeLParam(x, y));
                break;
            }
            case SDL_WINDOWEVENT: WindowEvent(e.window); break;
            case SDL_RENDER_DEVICE_RESET:
                // Every texture is gone with the device; the next page makes a new one.
                for (Win& w : g_wins)
                    if (w.texture) { SDL_DestroyTexture(w.texture); w.texture = nullptr; w.texW = w.texH = 0; }
                break;
            default: break;   // SDL_QUIT follows the close of the last window, already posted
        }
    }
}

int BEnumModes(DisplayMode* out, int max) { return StandardDisplayModes(out, max); }

int32_t BSetMode(WindowId id, int width, int height, int bpp) {
    // Size and depth are checked before the window is looked up, so a bad mode is refused even
    // when no window exists yet.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return DDERR_INVALIDMODE;
    if (bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDMODE;   // no palette modes
    Win* w = Find(id);
    if (!w) return DD_OK;   // nothing shown yet: the size comes with the window
    if ((w->maxTexW && width > w->maxTexW) || (w->maxTexH && height > w->maxTexH)) return DDERR_INVALIDMODE;
    // The desktop's own resolution is left alone: a fullscreen window only gets another logical
    // size and is scaled.
    if (!w->fullscreen) SDL_SetWindowSize(w->window, width, height);
    SetLogical(*w, width, height);
    return DD_OK;
}

void BDesktop(DisplayMode* m) {
    SDL_DisplayMode dm{};
    // When SDL gives no usable mode the caller's structure is left as it was.
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        int bytes = SDL_BYTESPERPIXEL(dm.format);
        *m = DisplayMode{dm.w, dm.h, bytes >= 3 ? 32 : bytes * 8};
    }
}

// The page goes up in its own layout; SDL converts it to the window's.
void Upload(WindowId id, const void* px, int width, int height, int bytesPerLine, uint32_t format) {
    Win* w = Find(id);
    // Each row must hold at least width pixels of the given layout, or SDL would read beyond the
    // end of the page. Rows may be longer; the rest is skipped.
    if (!w || !px || width <= 0 || height <= 0 || bytesPerLine < width * int(SDL_BYTESPERPIXEL(format))) return;
    // While size and layout stay the same the texture is reused, so only the pixels travel for
    // each frame.
    if (!w->texture || w->texW != width || w->texH != height || w->texFormat != format) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        // A failed creation resets all three values, and the next page tries again.
        w->texW = w->texture ? width : 0;
        w->texH = w->texture ? height : 0;
        w->texFormat = w->texture ? format : 0;
        if (!w->texture) return;
    }
    SDL_UpdateTexture(w->texture, nullptr, px, bytesPerLine);
    Repaint(*w);
}

void BPresent(WindowId id, const uint32_t* px, int width, int height, int pitch) {
    // The pitch arrives counted in pixels and is handed on in bytes.
    Upload(id, px, width, height, pitch * 4, SDL_PIXELFORMAT_RGB888);
}

// Pages of the other layouts go up as 0x00RRGGBB, which every renderer takes (16-bit
// textures come out wrong on some); the buffer is kept, so presenting allocates nothing.
std::vector<uint32_t> g_converted;
void BPresentPixels(WindowId id, const void* px, int width, int height, int bytesPerLine, int format) {
    if (!px || width <= 0 || height <= 0) return;
    if (format != 15 && format != 24) {
        Upload(id, px, width, height, bytesPerLine, SDL_PIXELFORMAT_RGB888);
        return;
    }
    if (bytesPerLine < width * (format == 15 ? 2 : 3)) return;
    g_converted.resize(size_t(width) * size_t(height));
    PixelsToRgb(px, width, height, bytesPerLine, format, g_converted.data());
    // The converted rows lie packed without padding, hence width * 4 whatever the source's row
    // length was.
    Upload(id, g_converted.data(), width, height, width * 4, SDL_PIXELFORMAT_RGB888);
}

// The window's own layout: an X screen of depth 24 keeps 4 bytes a pixel, which is layout 32.
int BFormat(WindowId id) {
    Win* w = Find(id);
    Uint32 f = w ? SDL_GetWindowPixelFormat(w->window) : SDL_PIXELFORMAT_UNKNOWN;
    // Without a window, or when SDL cannot tell its format, the desktop's format answers instead,
    // and 32 if that is unknown as well.
    if (f == SDL_PIXELFORMAT_UNKNOWN) {
        SDL_DisplayMode dm{};
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0) f = dm.format;
    }
    if (f == SDL_PIXELFORMAT_UNKNOWN) return 32;
    // Depths 15 and 16 both take two bytes a pixel, so only the bit count can tell them apart. For
    // the larger ones the byte count decides.
    if (SDL_BITSPERPIXEL(f) == 15) return 15;
    if (SDL_BITSPERPIXEL(f) == 16) return 16;
    return SDL_BYTESPERPIXEL(f) == 3 ? 24 : 32;
}

int BMessageBox(WindowId owner, const char* text, const char* caption, unsigned type) {
    BoxButton buttons[3];
    int n = BoxButtons(type, buttons);
    SDL_MessageBoxButtonData sb[3];
    // The host chooses labels, answers and the keys for Enter and Escape; SDL later returns the
    // answer value of the pressed button directly.
    for (int i = 0; i < n; ++i) {
        Uint32 f = 0;
        if (buttons[i].onReturn) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].onEscape) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        sb[i] = SDL_MessageBoxButtonData{f, buttons[i].answer, buttons[i].label};
    }
    unsigned icon = type & 0xF0;
    Uint32 flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    // Without this flag SDL may order the buttons by the platform's habit instead of in the
    // sequence given.
    flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // These strings must live until the last call of SDL_ShowMessageBox, since the data structure
    // only points into them.
    std::string t = Utf8(text), c = Utf8(caption);
    Win* w = Find(owner);
    SDL_MessageBoxData data{flags, w ? w->window : nullptr, c.c_str(), t.c_str(), n, sb, nullptr};
    // A program that hides the cursor would leave the user without a pointer in the box. It is
    // shown for that time and hidden again only if it was hidden before.
    int cursor = SDL_ShowCursor(SDL_QUERY);
    if (cursor == SDL_DISABLE) SDL_ShowCursor(SDL_ENABLE);
    int answer = -1;
    int rc = -1;
    // A box without Cancel (Yes/No ...) has no close box on the desktop: one closed by the
    // window manager here comes back until a button is pressed.
    const int onClose = BoxEscapeAnswer(type);
    do {
        // Both values are reset for each round. An answer that is still -1 after a successful call
        // means the box was closed without a button.
        answer = -1;
        rc = -1;
        // Opening the box's own display connection fails now and then on a busy X server: try again.
        for (int attempt = 0; attempt < 3 && rc != 0; ++attempt) {
            if (attempt > 0) SDL_Delay(200);
            rc = SDL_ShowMessageBox(&data, &answer);
        }
    } while (rc == 0 && answer < 0 && onClose == 0);
    if (cursor == SDL_DISABLE) SDL_ShowCursor(SDL_DISABLE);
    if (rc != 0) {
        // No box can be shown here: the text goes to the log and the first button answers.
        std::fprintf(stderr, "[box] %s: %s -> %d (%s)\n", caption, text, buttons[0].answer, SDL_GetError());
        return buttons[0].answer;
    }
    // Closing the box counts as the answer that Escape gives for this type.
    return answer < 0 ? onClose : answer;
}

void BShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void BSetCursor(WindowId id, int x, int y) {
    Win* w = Find(id);
    if (!w) return;
    int wx = x, wy = y;
    // Half a pixel is added to aim at the middle of the scaled pixel. At triple size, x = 10
    // covers the window pixels 30 to 32, and 10.5 * 3 leads to 31, not to the edge at 30.
    SDL_RenderLogicalToWindow(w->renderer, float(x) + 0.5f, float(y) + 0.5f, &wx, &wy);   // shown scaled
    SDL_WarpMouseInWindow(w->window, wx, wy);
}

bool BPlayWave(const char* path, bool loop) {
    // The old sound is stopped first, so it ends even when the new one cannot be loaded. A null or
    // empty path therefore serves as a plain stop and returns false.
    if (g_wave.device) {
        SDL_LockAudioDevice(g_wave.device);
        g_wave.playing = false;
        SDL_UnlockAudioDevice(g_wave.device);
    }
    if (!path || !*path) return false;
    SDL_AudioSpec source{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // A regular file only: a pipe would block the program.
    FILE* file = OpenPathFile(path, "rb");
    SDL_RWops* rw = file ? SDL_RWFromFP(file, SDL_TRUE) : nullptr;
    if (!rw) {
        // SDL takes over the file only when the wrapper was made, so in this case it is closed
        // here. Otherwise SDL_LoadWAV_RW closes the wrapper, and the file with it, whether loading
        // works or not.
        if (file) std::fclose(file);
        return false;
    }
    if (!SDL_LoadWAV_RW(rw, 1, &source, &buf, &len)) return false;
    // Opened only after the file has proved readable, and before the conversion, which needs the
    // device's actual format.
    if (!OpenAudio()) {
        SDL_FreeWAV(buf);
        return false;
    }
    SDL_AudioStream* s = SDL_NewAudioStream(source.format, source.channels, source.freq,
                                            g_wave.have.format, g_wave.have.channels, g_wave.have.freq);
    std::vector<uint8_t> converted;
    // The flush matters: the stream holds back some samples for resampling, and without it the end
    // of the sound would be missing from the available count.
    bool ok = s && SDL_AudioStreamPut(s, buf, int(len)) == 0 && SDL_AudioStreamFlush(s) == 0;
    if (ok) {
        converted.resize(size_t(SDL_AudioStreamAvailable(s)));
        int got = converted.empty() ? 0 : SDL_AudioStreamGet(s, converted.data(), int(converted.size()));
        ok = got >= 0;
        if (ok) converted.resize(size_t(got));
    }
    if (s) SDL_FreeAudioStream(s);
    SDL_FreeWAV(buf);
    if (!ok) return false;
    // The conversion is finished by now, so the lock covers just a swap and a few assignments and
    // the audio thread hardly waits. The previous sound ends up in converted and is freed after
    // the unlock.
    SDL_LockAudioDevice(g_wave.device);
    g_wave.data.swap(converted);
    g_wave.pos = 0;
    g_wave.loop = loop;
    g_wave.playing = true;
    SDL_UnlockAudioDevice(g_wave.device);
    // Needed for the first sound, as the device was opened paused. It then keeps running between
    // sounds, and AudioCallback fills in silence.
    SDL_PauseAudioDevice(g_wave.device, 0);
    return true;
}

void BStopWave() {
    if (!g_wave.device) return;
    SDL_LockAudioDevice(g_wave.device);
    g_wave.playing = false;
    g_wave.pos = 0;
    SDL_UnlockAudioDevice(g_wave.device);
}

bool BFileDialog(WindowId, const FileDialogDesc& desc, char* out, size_t n) {
    // An answer given in the environment replaces the dialog, so a run can go on without a user.
    const char* answer = std::getenv("LUMENFALL_FILE_DIALOG");
    if (answer) {
        // A path that does not fit fails the dialog, as a too small buffer does on Windows.
        if (std::strlen(answer) >= n) return false;
        std::snprintf(out, n, "%s", answer);
        return true;
    }
    // SDL's dummy and offscreen video drivers have no screen to show a dialog on.
    const char* video = SDL_GetCurrentVideoDriver();
    if (!video || std::strcmp(video, "dummy") == 0 || std::strcmp(video, "offscreen") == 0) {
        std::fprintf(stderr, "[file dialog] no screen for a file dialog (video driver %s); the dialog is cancelled\n",
                     video ? video : "none");
        return false;
    }
    return RunZenityDialog(desc, out, n);
}

// With a null event SDL leaves what arrived in its queue, so BPump still finds it. The wait ends
// at the first event or after ms milliseconds.
void BWait(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

int BScreenCount() {
    int n = SDL_GetNumVideoDisplays();
    // At least one screen is reported, even when SDL cannot count them.
    return n > 0 ? n : 1;
}
void BScreenName(int index, char* out, size_t size) {
    const char* name = SDL_GetDisplayName(index);
    std::snprintf(out, size, "%s", name ? name : "screen");
}
int BRefreshRate(WindowId id) {
    Win* w = Find(id);
    int display = w ? SDL_GetWindowDisplayIndex(w->window) : 0;
    SDL_DisplayMode dm{};
    // SDL reports a rate of 0 when it does not know it. In that case, and when the query fails, 60
    // is used.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &dm) == 0 && dm.refresh_rate > 0) return dm.refresh_rate;
    return 60;
}
// Presenting returns once the page is in the renderer's texture: the page is free again.
int32_t BPresentStatus(WindowId) { return DD_OK; }

// A popup menu as a message box: the disabled items are its text, every other item a button.
bool BPopupMenu(WindowId owner, int, int, const MenuItem* items, int count, uint32_t* chosen) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    std::vector<std::string> labels;
    std::string text;
    labels.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const MenuItem& m = items[i];
        if (m.flags & MF_SEPARATOR) continue;
        std::string t = Utf8(m.text);
        size_t b = t.find_first_not_of(' ');
        t = b == std::string::npos ? std::string() : t.substr(b);
        if (m.flags & (MF_GRAYED | MF_DISABLED)) {
            text += (text.empty() ? "" : "\n") + t;
            continue;
        }
        // All labels are finished before the second loop takes pointers to their characters. Taken
        // earlier, they would depend on the vector never moving its strings.
        labels.push_back((m.flags & MF_CHECKED) ? "\xE2\x9C\x93 " + t : t);
    }
    size_t label = 0;
    for (int i = 0; i < count; ++i) {
        const MenuItem& m = items[i];
        // Must skip exactly the items the first loop gave no label, or label would run out of step
        // and buttons would carry the wrong names. With a grayed item, a separator and two live
        // items, the two buttons take labels 0 and 1.
        if (m.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
        buttons.push_back(SDL_MessageBoxButtonData{0, int(m.id), labels[label++].c_str()});
    }
    // A menu with nothing to choose shows no box and counts as cancelled.
    if (buttons.empty()) return false;
    Win* w = Find(owner);
    SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, w ? w->window : nullptr,
                            "", text.c_str(), int(buttons.size()), buttons.data(), nullptr};
    int answer = -1;
    // The button id is the menu item's id, where 0 is valid too; only a negative value means the
    // box was closed without a choice, and then chosen stays untouched.
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) return false;
    *chosen = uint32_t(answer);
    return true;
}

// Filled by position, so the order has to follow the fields of Backend. Several functions share a
// signature, such as BInit and BAudioAvailable, and the compiler would not notice two of them
// swapped.
const Backend kBackend = {
    "sdl", BInit, BQuit, BCreateWindow, BDestroyWindow, BSetTitle, BShow, BClientSize, BPump,
    BEnumModes, BSetMode, BDesktop, BPresent, BMessageBox, BShowCursor, BSetCursor, BPlayWave, BStopWave,
    BFileDialog, BWait, BMove, BAudioAvailable, BOpenAudio, BCloseAudio, BLockAudio, BFormat, BPresentPixels,
    BScreenCount, BScreenName, BRefreshRate, BPresentStatus, BPopupMenu,
};

}  // namespace

// ---- pure translations --------------------------------------------------------------------------
KeyMapping MapKey(int sc, int kc) {
    // The scan code comes from the position alone, while the virtual key follows the layout where
    // the character is a letter, digit or known punctuation. On a German keyboard the key at the
    // US Y position brings 'z': the result is virtual key 'Z' with scan code 0x15.
    KeyMapping k;
    for (const KeyRow& r : kKeys)
        if (int(r.sc) == sc) {
            k.vk = r.vk;
            k.scan = r.scan & 0xFF;
            k.extended = (r.scan & 0xE000) != 0;
            break;
        }
    // Keypad keys keep the table's code, so a keypad digit stays VK_NUMPAD0 plus its value and
    // does not turn into the digit of the top row. For other keys a character not handled here,
    // such as '&' on the French digit row, also leaves the table's code in place.
    if (!IsKeypad(sc)) {
        if (kc >= 'a' && kc <= 'z') k.vk = kc - 'a' + 'A';
        else if (kc >= '0' && kc <= '9') k.vk = kc;
        else if (int p = PunctuationVk(kc)) k.vk = p;
    }
    switch (sc) {
        case SDL_SCANCODE_LSHIFT: k.sideVk = VK_LSHIFT; break;
        case SDL_SCANCODE_RSHIFT: k.sideVk = VK_RSHIFT; break;
        case SDL_SCANCODE_LCTRL: k.sideVk = VK_LCONTROL; break;
        case SDL_SCANCODE_RCTRL: k.sideVk = VK_RCONTROL; break;
        case SDL_SCANCODE_LALT: k.sideVk = VK_LMENU; break;
        case SDL_SCANCODE_RALT: k.sideVk = VK_RMENU; break;
        default: break;
    }
    return k;
}

intptr_t KeyLParam(const KeyMapping& k, bool altDown, bool wasDown, bool up) {
    // Bits 0 to 15 hold the repeat count, which is 1 here, and bits 16 to 23 the scan code. A
    // first press of A (0x1E) gives 0x001E0001; the release of the right arrow gives 0xC14D0001,
    // with the extended, "was down" and "up" bits set.
    uint32_t lp = 1u | (uint32_t(k.scan & 0xFF) << 16);
    if (k.extended) lp |= 1u << 24;
    if (altDown) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (up) lp |= 1u << 31;
    return intptr_t(lp);
}

// Puts a made-up key into SDL's queue, so it takes the same way through BPump and KeyEvent as a
// real one. Nothing reaches the host before the next BPump.
bool PushKeyEvent(WindowId id, int sc, int kc, bool down, bool repeat, unsigned mod) {
    Win* w = Find(id);
    if (!w) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w->sdlId;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = SDL_Scancode(sc);
    e.key.keysym.sym = SDL_Keycode(kc);
    e.key.keysym.mod = Uint16(mod);
    // SDL returns 1 only when the event was queued; 0 means a filter dropped it and a negative
    // value is an error.
    return SDL_PushEvent(&e) == 1;
}

// The click count is handed in by the caller; ButtonEvent makes a left double click out of an even
// one.
bool PushMouseButton(WindowId id, int button, bool down, int clicks, int x, int y) {
    Win* w = Find(id);
    if (!w) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = w->sdlId;
    e.button.button = Uint8(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = Uint8(clicks);
    e.button.x = x;
    e.button.y = y;
    return SDL_PushEvent(&e) == 1;
}

bool ReadWindowPixels(WindowId id, uint32_t* out, int width, int height) {
    Win* w = Find(id);
    if (!w) return false;
    // The output, not the logical area: read with the scaling switched off for the moment.
    SDL_RenderSetLogicalSize(w->renderer, 0, 0);
    SDL_Rect r{0, 0, width, height};
    int rc = SDL_RenderReadPixels(w->renderer, &r, SDL_PIXELFORMAT_RGB888, out, width * 4);
    // Restored whether or not the read succeeded, because later repaints and mouse positions
    // depend on the scaling. The out buffer must hold width * height values, in rows without
    // padding.
    SDL_RenderSetLogicalSize(w->renderer, w->logicalW, w->logicalH);
    return rc == 0;
}

}  // namespace host::sdl

namespace host {
// Points to a constant that lives as long as the program; the caller does not free it.
const Backend* SdlBackend() { return &sdl::kBackend; }
}

#if defined(__SANITIZE_ADDRESS__)
// SDL opens the session bus at start and the bus library keeps its buffers until the process
// ends (SDL leaves the library's own shutdown to the program); not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
