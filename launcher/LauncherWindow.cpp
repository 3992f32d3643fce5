// The launcher's window: background, scene texts, fifteen owner-drawn buttons and the
// commands behind them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Launcher.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

// The chosen options themselves, not just their look: DrawLauncherButton picks a picture from here
// and BuildConfigFile writes the settings from it. Entry i belongs to button FirstButton + i, as
// in the arrays below.
ButtonFace ButtonState[ButtonCount];
// Buttons without this mark are neither drawn nor hit by the mouse.
bool ButtonCreated[ButtonCount];
int ButtonX[ButtonCount], ButtonY[ButtonCount];

host::WindowId LauncherWindow = 0;
int TitleFont = 0, TextFont = 0;
LauncherBitmap* BmpBack = nullptr;
LauncherBitmap* BmpOff = nullptr;
LauncherBitmap* BmpOn = nullptr;
int MusicDevice = 0;
// Set by a benchmark start and cleared by a demo start; it decides whether BtnResults passes
// "-opt1".
int BenchmarkStarted = 0;
int QuitFlag = 0;
int SoundFlag = 1;

// Points into g_page and is renewed by FitPage whenever the page changes size, so a copy of it
// must not be kept across a call that may do so.
uint32_t* LauncherPage = nullptr;
int LauncherPageWidth = 0, LauncherPageHeight = 0;

// RunProgram starts programs through this pointer unless its wait-style flag bit 1 is set;
// ResetLauncherState puts the host's starter back.
StartProgramFn LauncherStartProgram = HostStartProgram;

namespace {

std::vector<uint32_t> g_page;
int g_pressed = 0;   // the button held down by the mouse, 0 when none

constexpr uint32_t TitleColour = 0xFFFFC0;   // RGB(255, 255, 192)
constexpr uint32_t TextColour = 0xA0A0A0;    // RGB(160, 160, 160)

// Per-button increments of the layout, added after each button.
const int StepX[ButtonCount - 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 291, 0};
// The first twelve steps add up to 441, so button 13 stands at y = 441. The next step goes back by
// 441 and 291 to the right, which starts a second column at y = 0 for the last two buttons.
const int StepY[ButtonCount - 1] = {32, 46, 33, 33, 33, 46, 34, 34, 34, 34, 34, 48, -441, 32};

// The page follows the client size of the window.
void FitPage() {
    int w = 0, h = 0;
    if (LauncherWindow) host::GetClientSize(LauncherWindow, &w, &h);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // An unchanged size keeps the page and what is painted on it, so a single button can be drawn
    // over the last picture. A new size starts from black.
    if (w != LauncherPageWidth || h != LauncherPageHeight || LauncherPage == nullptr) {
        // The extra pixel keeps data() from being null when the window has no area.
        g_page.assign(size_t(w) * size_t(h) + 1, 0);
        LauncherPage = g_page.data();
        LauncherPageWidth = w;
        LauncherPageHeight = h;
    }
}

void PresentPage() {
    if (LauncherWindow && LauncherPageWidth > 0 && LauncherPageHeight > 0)
        host::Present(LauncherWindow, LauncherPage, LauncherPageWidth, LauncherPageHeight, LauncherPageWidth);
}

// Copies a bitmap into the page at x, y, clipped to the page and to the given width/height.
void CopyBitmap(const LauncherBitmap* bmp, int x, int y, int maxW, int maxH) {
    // The limits only cut, they do not scale: a picture smaller than maxW or maxH is copied at its
    // own size.
    int w = bmp->width < maxW ? bmp->width : maxW;
    int h = bmp->height < maxH ? bmp->height : maxH;
    for (int row = 0; row < h; ++row) {
        // The position may be negative, as when a picture larger than the page is centred, so each
        // row and column is tested rather than the start alone.
        int py = y + row;
        if (py < 0 || py >= LauncherPageHeight) continue;
        for (int col = 0; col < w; ++col) {
            int px = x + col;
            if (px < 0 || px >= LauncherPageWidth) continue;
            LauncherPage[size_t(py) * size_t(LauncherPageWidth) + size_t(px)] =
                bmp->pixels[size_t(row) * size_t(bmp->width) + size_t(col)];
        }
    }
}

void DrawLauncherText(int x, int y, uint32_t colour, const char* text, int font) {
    host::DrawText(font, LauncherPage, LauncherPageWidth, LauncherPageHeight, LauncherPageWidth, x, y, colour, text);
}

void DrawAllButtons() {
    for (int id = FirstButton; id <= LastButton; ++id) {
        LauncherDrawItem item{uint32_t(id), ODA_DRAWENTIRE, 0};
        DrawLauncherButton(item);
    }
}

// Repaint: the whole window invalidated and painted at once.
intptr_t Repaint() {
    LauncherWndProc(LauncherWindow, host::WM_PAINT, 0, 0);
    // Being non-zero, this sends the command on to DefLauncherProc, which does nothing with it.
    return 1;
}

int ButtonAt(int x, int y) {
    // Right and bottom edges do not belong to a button, and where two overlap the lower id wins.
    for (int i = 0; i < ButtonCount; ++i)
        if (ButtonCreated[i] && x >= ButtonX[i] && x < ButtonX[i] + ButtonSize && y >= ButtonY[i] &&
            y < ButtonY[i] + ButtonSize)
            return FirstButton + i;
    return 0;
}

// The part of a push button that the window manager would play: it shows itself pressed
// while the mouse holds it and sends its command when released over itself.
bool ButtonInput(const host::Message& m) {
    // Each half of lParam is a signed 16-bit coordinate: 0xFFFF is -1, a mouse left of or above
    // the window, and would read as 65535 without the cast.
    int x = int(int16_t(uint16_t(uint32_t(m.lParam) & 0xFFFF)));
    int y = int(int16_t(uint16_t((uint32_t(m.lParam) >> 16) & 0xFFFF)));
    if (m.message == host::WM_LBUTTONDOWN || m.message == host::WM_LBUTTONDBLCLK) {
        int id = ButtonAt(x, y);
        // A press beside the buttons is not used up here; DispatchLauncherMessage passes it on to
        // the window procedure.
        if (!id) return false;
        g_pressed = id;
        LauncherDrawItem item{uint32_t(id), ODA_SELECT, ODS_SELECTED};
        // The item lives on the stack, which is enough because the window procedure is called
        // directly and is done with it on return.
        LauncherWndProc(m.window, WM_DRAWITEM, uintptr_t(id), reinterpret_cast<intptr_t>(&item));
        return true;
    }
    if (m.message == host::WM_LBUTTONUP) {
        int id = g_pressed;
        if (!id) return false;
        // Forgotten before the command runs, so messages dispatched from within the command find
        // no button held.
        g_pressed = 0;
        LauncherDrawItem item{uint32_t(id), ODA_SELECT, 0};
        LauncherWndProc(m.window, WM_DRAWITEM, uintptr_t(id), reinterpret_cast<intptr_t>(&item));
        // Letting go elsewhere drops the command. The id travels in the low half of wParam and the
        // notification in the high half; the window procedure looks at the low half alone.
        if (ButtonAt(x, y) == id) LauncherWndProc(m.window, host::WM_COMMAND, uintptr_t(id) | (uintptr_t(BN_CLICKED) << 16), 0);
        return true;
    }
    return false;
}

// What the window manager does with the messages the launcher leaves alone.
intptr_t DefLauncherProc(host::WindowId w, uint32_t message, uintptr_t, intptr_t) {
    // Closing the window takes the same way out as the quit button: WM_DESTROY, then QuitLauncher,
    // which ends the message loop.
    if (message == host::WM_CLOSE) return LauncherWndProc(w, host::WM_DESTROY, 0, 0);
    return 0;
}

}  // namespace

// Changes the state only; the caller repaints and writes the settings. Ids that are no button are
// ignored, which keeps the index inside the array.
void SetButton(int id, ButtonFace face) {
    if (IsButtonId(id)) ButtonState[ButtonIndex(id)] = face;
}

void ResetLauncherState() {
    std::memset(SceneNames, 0, sizeof SceneNames);
    std::memset(DataNames, 0, sizeof DataNames);
    std::memset(SceneTitles, 0, sizeof SceneTitles);
    std::memset(SceneOptionRows, 0, sizeof SceneOptionRows);
    std::memset(SceneDescription, 0, sizeof SceneDescription);
    SceneCount = DataCount = TitleCount = OptionRowCount = 0;
    CurrentScene = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        ButtonState[i] = ButtonFace::Off;
        ButtonCreated[i] = false;
        ButtonX[i] = ButtonY[i] = 0;
    }
    LauncherWindow = 0;
    TitleFont = TextFont = 0;
    delete BmpBack;
    delete BmpOff;
    delete BmpOn;
    BmpBack = BmpOff = BmpOn = nullptr;
    // Stops a sound still playing through one of the devices, so the id in MusicDevice means
    // nothing afterwards and is cleared next.
    CloseAllDevices();
    MusicDevice = 0;
    BenchmarkStarted = 0;
    QuitFlag = 0;
    SoundFlag = 1;
    g_page.clear();
    // The null pointer makes the next FitPage build a new page even if the size comes out the
    // same.
    LauncherPage = nullptr;
    LauncherPageWidth = LauncherPageHeight = 0;
    g_pressed = 0;
    LauncherStartProgram = HostStartProgram;
}

// ---- drawing --------------------------------------------------------------------------------
void BlitBitmap(const LauncherBitmap* bmp, int x, int y) {
    if (!bmp) return;
    FitPage();
    // A -1 on either axis centres on both: 640 pixels on an 800 wide page start at 80. A position
    // of exactly -1 can therefore not be asked for.
    if (x == -1 || y == -1) {
        x = (LauncherPageWidth - bmp->width) / 2;
        y = (LauncherPageHeight - bmp->height) / 2;
    }
    CopyBitmap(bmp, x, y, bmp->width, bmp->height);
}

// Takes the nearest source pixel without blending. A null src means the whole picture and a null
// dst the whole page.
void StretchBitmap(const LauncherBitmap* bmp, const LauncherRect* src, const LauncherRect* dst) {
    if (!bmp) return;
    FitPage();
    LauncherRect s = src ? *src : LauncherRect{0, 0, bmp->width, bmp->height};
    LauncherRect d = dst ? *dst : LauncherRect{0, 0, LauncherPageWidth, LauncherPageHeight};
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // Empty or reversed rectangles leave here, before their sizes are used as divisors.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    for (int y = 0; y < dh; ++y) {
        int py = d.top + y;
        if (py < 0 || py >= LauncherPageHeight) continue;
        // Three source rows over six page rows give 0, 0, 1, 1, 2, 2. The product is made in 64
        // bits so that large rectangles cannot overflow it.
        int sy = s.top + int(int64_t(y) * sh / dh);
        if (sy < 0 || sy >= bmp->height) continue;
        for (int x = 0; x < dw; ++x) {
            int px = d.left + x;
            if (px < 0 || px >= LauncherPageWidth) continue;
            int sx = s.left + int(int64_t(x) * sw / dw);
            if (sx < 0 || sx >= bmp->width) continue;
            LauncherPage[size_t(py) * size_t(LauncherPageWidth) + size_t(px)] =
                bmp->pixels[size_t(sy) * size_t(bmp->width) + size_t(sx)];
        }
    }
}

// Needs the window at its final size, since the column is placed from the client width;
// LauncherWinMain therefore calls it after CentreLauncherWindow.
void CreateLauncherButtons() {
    int cw = 0, ch = 0;
    if (LauncherWindow) host::GetClientSize(LauncherWindow, &cw, &ch);
    // Rounded down to an even number before the offsets: a width of 640 gives 352 + 8 - 310 = 50,
    // and the second column then stands at 341.
    int x = ((cw / 20 * 11) & ~1) + 8 - 310;
    int y = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        ButtonX[i] = x;
        ButtonY[i] = y;
        ButtonCreated[i] = LauncherWindow != 0;
        if (i < ButtonCount - 1) {
            x += StepX[i];
            y += StepY[i];
        }
    }
}

intptr_t PaintLauncher() {
    FitPage();
    if (!LauncherPage) return 0;
    // Background, texts and buttons share one page, so the order of drawing decides what covers
    // what.
    BlitBitmap(BmpBack, -1, -1);
    char line[TextEntrySize + 32];
    // There may be fewer titles than scenes; such a scene shows its number with no title.
    const char* title = CurrentScene < TitleCount ? SceneTitles[CurrentScene] : "";
    std::snprintf(line, sizeof line, "%d/%d: %s", CurrentScene + 1, SceneCount, title);
    DrawLauncherText(390, 40, TitleColour, line, TitleFont);
    for (int i = 0; i < DescriptionLines; ++i) DrawLauncherText(390, 70 + 18 * i, TextColour, SceneDescription[i], TextFont);
    // The buttons are windows of their own, drawn over the background.
    DrawAllButtons();
    PresentPage();
    return 0;
}

intptr_t DrawLauncherButton(const LauncherDrawItem& item) {
    int id = int(item.CtlID);
    if (!IsButtonId(id) || !ButtonCreated[ButtonIndex(id)]) return 0;
    // A select action shows BmpOn whatever the stored face is; a full draw follows ButtonState.
    const LauncherBitmap* bmp = item.itemAction == ODA_SELECT ? BmpOn
                                : ButtonState[ButtonIndex(id)] == ButtonFace::On ? BmpOn : BmpOff;
    if (!bmp) return 0;
    FitPage();
    CopyBitmap(bmp, ButtonX[ButtonIndex(id)], ButtonY[ButtonIndex(id)], ButtonSize, ButtonSize);
    // Presented here as well, so that a button drawn alone by a mouse press reaches the screen
    // without a full paint.
    PresentPage();
    return 0;
}

// Fills the page with the background stretched to its size and draws the buttons, but no texts;
// those come with PaintLauncher.
void RedrawLauncher() {
    FitPage();
    StretchBitmap(BmpBack, nullptr, nullptr);
    DrawAllButtons();
    PresentPage();
}

// ---- window procedure --------------------------------------------------------------------------
intptr_t LauncherWndProc(host::WindowId w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // 0 means the message is dealt with; anything else passes it to DefLauncherProc, so unknown
    // messages keep the 1.
    intptr_t result = 1;
    switch (message) {
        case host::WM_DESTROY:
            QuitLauncher();
            result = 0;
            break;
        case host::WM_TIMER: result = 0; break;
        case host::WM_PAINT: result = PaintLauncher(); break;
        case WM_DRAWITEM:
            if (lParam) result = DrawLauncherButton(*reinterpret_cast<const LauncherDrawItem*>(lParam));
            break;
        case host::WM_COMMAND: result = OnLauncherCommand(int(wParam & 0xFFFF)); break;
        default: break;
    }
    if (result == 0) return 0;
    return DefLauncherProc(w, message, wParam, lParam);
}

void DispatchLauncherMessage(const host::Message& m) {
    // Messages of a window the launcher has replaced (the first, 10 x 10 one) are stale.
    if (m.window != 0 && m.window != LauncherWindow) return;
    // The buttons see the mouse first; what they use does not reach the window procedure.
    if (ButtonInput(m)) return;
    LauncherWndProc(m.window ? m.window : LauncherWindow, m.message, m.wParam, m.lParam);
}

// ---- programs and music ---------------------------------------------------------------------------
bool HostStartProgram(const char* program, const char* const* args) {
    // Held in a local so that the pointer given to the host stays valid during the call.
    std::string path = host::ResolvePath(program);
    return host::StartProcess(path.c_str(), args);
}

bool RunCommandLine(const char* commandLine) {
    if (RunProgram(commandLine, 0)) return true;
    // Without this the user would wait for a program that never comes.
    WinInfoMsg("PROGRAM_START_ERROR: %s", commandLine);
    return false;
}

// Mode 1 returns while the music plays and leaves the device open in MusicDevice, until StopMusic
// or the next PlayWave closes it.
void StartMusic() { PlayWave("WAVES\\MAIN.WAV", 1); }

void StopMusic() {
    // Harmless when no music is open, because CloseDevice ignores an id without a path.
    CloseDevice(MusicDevice);
    MusicDevice = 0;
}

// ---- commands ------------------------------------------------------------------------------------
namespace {

// The settings must name the scene the user sees; a name that does not fit its record, or
// one that would lead out of its folder, would start the engine on another scene, so it is
// reported and nothing starts. So is a settings file that could not be written: the engine
// would run with the settings of an earlier start.
bool PrepareEngineStart() {
    const char* scene = SceneNames[CurrentScene];
    const char* pool = DataNames[CurrentScene];
    if (!SceneNameAllowed(scene) || !SceneNameAllowed(pool)) {
        // Names the scene if that was refused, otherwise the data name, which must then be the
        // cause.
        WinInfoMsg("SCENE_NAME_REFUSED: %s", SceneNameAllowed(scene) ? pool : scene);
        return false;
    }
    if (!ConfigNamesFit()) {
        // The 7 repeats MaxSceneName of the settings writer. The two must change together, or the
        // box names the wrong one.
        WinInfoMsg("SCENE_NAME_TOO_LONG: %s", std::strlen(scene) > 7 ? scene : pool);
        return false;
    }
    return WriteLauncherConfig();
}

void Toggle(int id) {
    SetButton(id, ButtonOn(id) ? ButtonFace::Off : ButtonFace::On);
}

}  // namespace

intptr_t OnLauncherCommand(int id) {
    switch (id) {
        case BtnBenchmark: {
            // The settings are written before the engine starts, as they are its input; the music
            // stops even when the start is refused.
            bool ok = PrepareEngineStart();
            StopMusic();
            // Only a run that really started gives its results to the browser.
            if (ok && RunCommandLine("Lumenfall.dat")) BenchmarkStarted = 1;
            return 0;
        }
        case BtnResults:
            StopMusic();
            RunCommandLine(BenchmarkStarted ? "Tallyscope.exe -opt1" : "Tallyscope.exe");
            return 0;
        case BtnMode320: case BtnMode512: case BtnMode640: case BtnMode1024:
            StopMusic();
            // The loop relies on the four mode ids being consecutive. Just the pressed one stays
            // lit, and pressing it again does not put it out.
            for (int m = BtnMode320; m <= BtnMode1024; ++m) SetButton(m, m == id ? ButtonFace::On : ButtonFace::Off);
            // The result is not used: the choice stands in ButtonState, and PrepareEngineStart
            // writes the file again before a start.
            WriteLauncherConfig();
            return Repaint();
        case BtnShadows: case BtnReflection: case BtnAntiAlias: case BtnDepthOfField:
            StopMusic();
            Toggle(id);
            WriteLauncherConfig();
            return Repaint();
        case BtnAreaLights:
            StopMusic();
            // Putting area lights out takes radiosity with it, and lighting radiosity below lights
            // area lights too, so these two commands never leave radiosity on alone.
            if (ButtonOn(BtnAreaLights)) {
                SetButton(BtnAreaLights, ButtonFace::Off);
                SetButton(BtnRadiosity, ButtonFace::Off);
            } else {
                SetButton(BtnAreaLights, ButtonFace::On);
            }
            WriteLauncherConfig();
            return Repaint();
        case BtnRadiosity:
            StopMusic();
            if (ButtonOn(BtnRadiosity)) {
                SetButton(BtnRadiosity, ButtonFace::Off);
            } else {
                SetButton(BtnRadiosity, ButtonFace::On);
                SetButton(BtnAreaLights, ButtonFace::On);
            }
            WriteLauncherConfig();
            return Repaint();
        case BtnQuit:
        case CmdQuitAlias:
            QuitFlag = 1;
            LauncherWndProc(LauncherWindow, host::WM_DESTROY, 0, 0);
            return 0;
        case BtnDemo: {
            // Lit only around PrepareEngineStart and the start, so that the settings say loop=1;
            // it is put out on failure too.
            SetButton(BtnDemo, ButtonFace::On);
            bool ok = PrepareEngineStart();
            StopMusic();
            if (ok && RunCommandLine("Lumenfall.dat")) BenchmarkStarted = 0;
            SetButton(BtnDemo, ButtonFace::Off);
            return 0;
        }
        case BtnNextScene:
            StopMusic();
            // Wraps to the first scene after the last; with an empty list the index also comes
            // back to 0.
            if (++CurrentScene >= SceneCount) CurrentScene = 0;
            // Cleared so that lines the next description does not fill show nothing of the old
            // scene. The new index has to be set before the reading, and the settings are written
            // last, from the state then reached.
            std::memset(SceneDescription, 0, sizeof SceneDescription);
            ReadSceneDescription();
            ApplyOptionRow();
            WriteLauncherConfig();
            return Repaint();
        default:
            // An id without a command repaints and, with sound on, starts the music again from its
            // file.
            Repaint();
            if (SoundFlag) StartMusic();
            return 1;
    }
}
