/*
 * Runs one SDL window with ImGui over it, all state being file-level globals, so there is one
 * window at a time. After Open, the caller repeats Pump, BeginFrame, its own ImGui calls and
 * EndFrame. Pump passes SDL events through Handle, which notes close requests, mouse position and
 * held buttons before ImGui sees them. EndFrame keeps a copy of the drawn pixels, and ReadPixels
 * and SavePicture work from that copy alone. The Push functions put made-up events into the same
 * SDL queue, so they take effect at a later Pump.
 */
#include "ui_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/backend.h"
#include "host/host.h"
#include "host/paths.h"

namespace host::ui {
namespace {

// Null means closed; most functions test this and do nothing or return false.
SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
bool g_closeRequest = false;
bool g_dummy = false;
// Once a frame has been read back, this is the size of g_lastFrame, which may differ from the size
// given to Open.
int g_width = 0, g_height = 0;
std::vector<uint32_t> g_lastFrame;   // what the last EndFrame drew, for pictures

}  // namespace

// When already open, returns true and ignores the arguments. Each failure undoes the steps before
// it, so Open can be tried again.
bool Open(const char* title, int width, int height) {
    if (g_window) return true;
    // Must come before SDL starts. Otherwise SDL takes over the interrupt and terminate signals
    // and turns them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "ui: SDL cannot start: %s\n", SDL_GetError());
        return false;
    }
    // The driver is known only once the video subsystem runs.
    const char* driver = SDL_GetCurrentVideoDriver();
    g_dummy = driver && std::strcmp(driver, "dummy") == 0;
    g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!g_window) {
        std::fprintf(stderr, "ui: no window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // The software renderer draws the same on every machine and on the dummy driver.
    g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
    if (!g_renderer) {
        std::fprintf(stderr, "ui: no renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    g_width = width;
    g_height = height;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;   // no layout file beside the program
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForSDLRenderer(g_window);
    ImGui_ImplSDLRenderer_Init(g_renderer);
    // Makes SDL send the text events that ImGui's input fields take characters from.
    SDL_StartTextInput();
    g_closeRequest = false;
    return true;
}

// Takes down in reverse order of Open: the backends need the ImGui context, and the renderer needs
// its window.
void Close() {
    if (!g_window) return;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(g_renderer);
    SDL_DestroyWindow(g_window);
    g_renderer = nullptr;
    g_window = nullptr;
    g_lastFrame.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool IsOpen() { return g_window != nullptr; }
bool HasDisplay() { return g_window && !g_dummy; }

void SetTitle(const char* title) {
    if (g_window) SDL_SetWindowTitle(g_window, title);
}

namespace {

// This ImGui reads the state of a button or key once per frame: a press and its release in
// one batch of events would be no press at all. A release that follows its own press in
// the same batch waits for the next frame.
std::vector<SDL_Event> g_deferred;
// Where the window's events last saw the mouse, and the buttons they left held.
bool g_mouseKnown = false;
// Meaningful only while g_mouseKnown is true.
int g_mouseX = 0, g_mouseY = 0;
bool g_held[3] = {};

// Maps to ImGui's order of left, right, middle, which differs from SDL's left, middle, right.
// Other buttons give -1.
int ButtonIndex(uint8_t button) {
    return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
}

// Takes one event of a batch; downs collects the presses seen so far in it.
bool Handle(const SDL_Event& e, std::vector<uint32_t>* downs) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) g_closeRequest = true;
    if (e.type == SDL_QUIT) g_closeRequest = true;
    if (e.type == SDL_MOUSEMOTION) {
        g_mouseKnown = true;
        g_mouseX = e.motion.x;
        g_mouseY = e.motion.y;
    }
    // With the pointer outside, BeginFrame stops forcing the old position on ImGui.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) g_mouseKnown = false;
    // The release may go to another window, so a button still marked held would stick.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        for (bool& h : g_held) h = false;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        g_mouseKnown = true;
        g_mouseX = e.button.x;
        g_mouseY = e.button.y;
    }
    // The 0x10000 bit keeps buttons apart from scancodes in the one list: the left button is
    // 0x10001.
    if (e.type == SDL_MOUSEBUTTONDOWN) downs->push_back(0x10000u | e.button.button);
    if (e.type == SDL_KEYDOWN) downs->push_back(uint32_t(e.key.keysym.scancode));
    const bool releaseOfThisBatch =
        (e.type == SDL_MOUSEBUTTONUP &&
         std::find(downs->begin(), downs->end(), 0x10000u | e.button.button) != downs->end()) ||
        (e.type == SDL_KEYUP &&
         std::find(downs->begin(), downs->end(), uint32_t(e.key.keysym.scancode)) != downs->end());
    // Two quick clicks in one batch spread out: the first press goes through now, the release and
    // second press in the next Pump, and the last release in the one after.
    if (releaseOfThisBatch || !g_deferred.empty()) {
        // Everything after a held-back release waits too, so the order stays.
        g_deferred.push_back(e);
        return true;
    }
    // Reached only by events that are not held back, so g_held agrees with what ImGui was told.
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        const int b = ButtonIndex(e.button.button);
        if (b >= 0) g_held[b] = e.type == SDL_MOUSEBUTTONDOWN;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    return true;
}

}  // namespace

bool Pump(bool wait, int timeoutMs) {
    if (!g_window) return false;
    bool any = false;
    std::vector<uint32_t> downs;
    if (!g_deferred.empty()) {
        std::vector<SDL_Event> held;
        // Emptied before the replay, because Handle may hold some of these events back again and
        // tests whether g_deferred is empty.
        held.swap(g_deferred);
        // Handle stands left of the ||, so it runs even when any is already true.
        for (const SDL_Event& e : held) any = Handle(e, &downs) || any;
        host::ReapChildren();
        return true;   // the held-back events make this frame; new ones come with the next
    }
    SDL_Event e;
    // Peeks without removing: when something is queued already, there is no sleep.
    if (wait && !SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        // The wait takes the event off the queue, so it has to be handled here; the loop below
        // won't see it.
        if (SDL_WaitEventTimeout(&e, timeoutMs)) any = Handle(e, &downs);
    }
    while (SDL_PollEvent(&e)) any = Handle(e, &downs) || any;
    host::ReapChildren();
    return any;
}

// Reading clears the request, so several close events between two calls count as one.
bool TakeCloseRequest() {
    bool r = g_closeRequest;
    g_closeRequest = false;
    return r;
}

// The overrides must stand between the backend's NewFrame, which writes its own mouse state into
// io, and ImGui's, which reads it.
void BeginFrame() {
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The window's own events say where the mouse is; the global state the backend asks
    // can lag behind a pointer that was moved without a device (warped).
    if (g_mouseKnown) io.MousePos = ImVec2(float(g_mouseX), float(g_mouseY));
    // Likewise a button stays down from its press to its release as the events tell it.
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = io.MouseDown[b] || g_held[b];
    ImGui::NewFrame();
}

void EndFrame(bool present) {
    ImGui::Render();
    // The backdrop wherever no ImGui window covers the frame.
    SDL_SetRenderDrawColor(g_renderer, 212, 208, 200, 255);
    SDL_RenderClear(g_renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    int w = 0, h = 0;
    // Pixels are read before presenting, since the back buffer is not dependable afterwards. This
    // also works for a frame that is not shown.
    SDL_GetRendererOutputSize(g_renderer, &w, &h);
    if (w > 0 && h > 0) {
        g_lastFrame.resize(size_t(w) * size_t(h));
        if (SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_RGB888, g_lastFrame.data(), w * 4) == 0) {
            g_width = w;
            g_height = h;
        } else {
            // A failed read drops the picture, so ReadPixels and SavePicture return false and do
            // not use a half-filled buffer.
            g_lastFrame.clear();
        }
    }
    if (present) SDL_RenderPresent(g_renderer);
}

bool PushCloseRequest() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    if (g_window) e.window.windowID = SDL_GetWindowID(g_window);
    return g_window && SDL_PushEvent(&e) == 1;
}

bool PushMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    if (g_window) e.motion.windowID = SDL_GetWindowID(g_window);
    e.motion.x = x;
    e.motion.y = y;
    // Measured from the last handled position: from 100 to 130 gives 30, and 0 when the position
    // is unknown. Moves queued before one Pump all measure from the same point.
    e.motion.xrel = g_mouseKnown ? x - g_mouseX : 0;
    e.motion.yrel = g_mouseKnown ? y - g_mouseY : 0;
    e.motion.state = g_held[0] ? SDL_BUTTON_LMASK : 0;
    return g_window && SDL_PushEvent(&e) == 1;
}

bool PushMouseButton(bool down, int x, int y, bool right) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    if (g_window) e.button.windowID = SDL_GetWindowID(g_window);
    e.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return g_window && SDL_PushEvent(&e) == 1;
}

bool PushKey(const char* name, bool down) {
    // An unknown name is refused. The keycode below follows from the scancode through the current
    // layout.
    const SDL_Scancode sc = SDL_GetScancodeFromName(name);
    if (sc == SDL_SCANCODE_UNKNOWN || !g_window) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(g_window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    return SDL_PushEvent(&e) == 1;
}

bool PushText(const char* utf8) {
    // The event has a fixed buffer, so text that does not fit with its terminator is refused
    // whole. The limit counts bytes, not characters.
    if (!g_window || std::strlen(utf8) >= sizeof(SDL_Event{}.text.text)) return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(g_window);
    std::strcpy(e.text.text, utf8);
    return SDL_PushEvent(&e) == 1;
}

// The size must match the last frame exactly, and out must hold width * height values. The mask
// clears the unused top byte.
bool ReadPixels(uint32_t* out, int width, int height) {
    if (g_lastFrame.empty() || width != g_width || height != g_height) return false;
    for (size_t i = 0; i < g_lastFrame.size(); ++i) out[i] = g_lastFrame[i] & 0x00FFFFFFu;
    return true;
}

bool SavePicture(const std::string& path) {
    if (g_lastFrame.empty()) return false;
    // Ignores case, so ".BMP" counts too; the length test keeps the pointer from going before the
    // start of a short path.
    const bool bmp = path.size() >= 4 && SDL_strcasecmp(path.c_str() + path.size() - 4, ".bmp") == 0;
    if (!bmp) return WritePng(path, g_lastFrame.data(), g_width, g_height);
    // The surface borrows the pixels of g_lastFrame without copying, so that vector must not
    // change until the surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(g_lastFrame.data(), g_width, g_height, 32, g_width * 4,
                                                        SDL_PIXELFORMAT_RGB888);
    if (!s) {
        errno = ENOMEM;
        return false;
    }
    // Into memory (the headers and at most four bytes a pixel), then saved as every file is:
    // whole, and never into a pipe or device of that name.
    std::vector<uint8_t> out(size_t(g_width) * size_t(g_height) * 4 + 4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), int(out.size()));
    // The 0 leaves the stream open, so its position can be read next as the length of the file.
    bool ok = rw && SDL_SaveBMP_RW(s, rw, 0) == 0;
    const Sint64 size = ok ? SDL_RWtell(rw) : -1;
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (!ok || size <= 0) {
        errno = EINVAL;
        return false;
    }
    int err = 0;
    if (host::WriteFileAtomic(path.c_str(), out.data(), size_t(size), &err)) return true;
    errno = err;
    return false;
}

std::string Cp1252ToUtf8(const std::string& in) {
    // Room for three bytes a character and the terminator, then cut to the real length: "abc"
    // starts with 10 bytes and ends with 3.
    std::string out(in.size() * 3 + 1, '\0');
    out.resize(host::Cp1252ToUtf8(in.c_str(), out.data(), out.size()));
    return out;
}

std::string Utf8ToCp1252(const std::string& in) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.c_str());
    while (*p) {
        uint32_t cp = *p;
        // The lead byte tells how many continuation bytes should follow.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (cp >= 0x80 && cp < 0xC0) {   // a stray continuation byte
            out += '?';
            ++p;
            continue;
        }
        cp = extra == 3 ? cp & 0x07 : extra == 2 ? cp & 0x0F : extra == 1 ? cp & 0x1F : cp;
        ++p;
        int got = 0;
        // Stops at the first byte that does not continue the sequence. The terminating zero is
        // such a byte, so a sequence cut off at the end is not read past.
        for (; got < extra && (*p & 0xC0) == 0x80; ++got, ++p) cp = (cp << 6) | (*p & 0x3F);
        // A broken sequence becomes one '?', and reading goes on at the byte that broke it.
        const int c = got == extra ? host::CodePointToCp1252(cp) : -1;
        out += c > 0 ? char(c) : '?';
    }
    return out;
}

bool WritePng(const std::string& path, const uint32_t* px, int width, int height) {
    if (!px || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        // Splits 0x00RRGGBB into three bytes in the order PNG wants: 0x00112233 becomes 11 22 33.
        rgb[i * 3] = uint8_t(px[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(px[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(px[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Into memory, at most the bound libpng gives for this image; then the file is written
    // whole, so a failed write leaves no half picture.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> out(size);
    // size goes in as the capacity and comes back as the bytes written, which is the length saved
    // below. The row stride of 0 means tightly packed rows.
    const bool ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!ok) {
        errno = EINVAL;
        return false;
    }
    int err = 0;
    if (host::WriteFileAtomic(path.c_str(), out.data(), size, &err)) return true;
    // Set last, just before returning, so the caller finds the write's own error in errno.
    errno = err;
    return false;
}

}  // namespace host::ui
