// The launcher's small services over the host: quitting, wave devices, starting programs,
// pumping messages and the system's error text in a box.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Launcher.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

namespace {

// Open wave devices by id - 1; an empty path is a free id.
std::vector<std::string> g_devices;
int g_playing = 0;   // the device the host plays now, 0 when none

// Milliseconds of sound in a RIFF/WAVE file; -1 when it is none. The data chunk's bytes at
// the format chunk's byte rate. A regular file only: a pipe would hold the starter before
// its window works. openError, when given, receives errno of a failed open (else 0).
int WaveMilliseconds(const std::string& path, int* openError = nullptr) {
    FILE* f = host::OpenPathFile(path, "rb");
    if (openError) *openError = f ? 0 : errno;
    if (!f) return -1;
    uint8_t head[12];
    int ms = -1;
    uint32_t byteRate = 0;
    if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        uint8_t chunk[8];
        while (std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t size = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 |
                                  uint32_t(chunk[7]) << 24;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                uint8_t fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16) break;
                byteRate = uint32_t(fmt[8]) | uint32_t(fmt[9]) << 8 | uint32_t(fmt[10]) << 16 | uint32_t(fmt[11]) << 24;
                if (std::fseek(f, long(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (byteRate) ms = int(uint64_t(size) * 1000u / byteRate);
                break;
            } else if (std::fseek(f, long(size) + long(size & 1), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    std::fclose(f);
    return ms;
}

const std::string* DevicePath(int device) {
    if (device < 1 || size_t(device) > g_devices.size() || g_devices[size_t(device) - 1].empty()) return nullptr;
    return &g_devices[size_t(device) - 1];
}

// A command line without quotes: the program, then its arguments, split at blanks.
std::vector<std::string> Words(const char* commandLine) {
    std::vector<std::string> words;
    std::string cur;
    for (const char* p = commandLine ? commandLine : "";; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return words;
}

}  // namespace

void QuitLauncher() {
    QuitFlag = 1;
    host::PostQuitMessage(0);
}

int OpenWave(const char* file) {
    if (!file) return 0;
    const std::string path = host::ResolvePath(file);
    int err = 0;
    if (WaveMilliseconds(path, &err) < 0) {
        // A missing sound is silent; one that is there and cannot be read is said, as a
        // picture is.
        if (err && err != ENOENT) WinInfoMsg("LOAD_WAVE_ERROR: %s (%s)", file, host::ErrorText(err));
        return 0;
    }
    for (size_t i = 0; i < g_devices.size(); ++i)
        if (g_devices[i].empty()) {
            g_devices[i] = path;
            return int(i + 1);
        }
    g_devices.push_back(path);
    return int(g_devices.size());
}

int PlayDevice(int device, uint32_t flags) {
    const std::string* path = DevicePath(device);
    if (!path) return 1;
    try {
        if (!host::PlayWave(path->c_str(), false)) return 1;
    } catch (const std::bad_alloc&) {
        // A sound too big for the memory there is: said, and the starter goes on without it.
        WinInfoMsg("LOAD_WAVE_ERROR: %s (not enough memory)", path->c_str());
        return 1;
    }
    g_playing = device;
    if (flags & MCI_WAIT) {
        const int ms = WaveMilliseconds(*path);
        if (ms > 0) host::Sleep(ms);
        if (g_playing == device) {
            host::StopWave();
            g_playing = 0;
        }
    }
    return 0;
}

void CloseDevice(int device) {
    if (!DevicePath(device)) return;
    if (g_playing == device) {
        host::StopWave();
        g_playing = 0;
    }
    g_devices[size_t(device) - 1].clear();
}

void CloseAllDevices() {
    for (size_t i = 0; i < g_devices.size(); ++i) CloseDevice(int(i + 1));
    g_devices.clear();
}

void PlayWave(const char* file, int mode) {
    CloseDevice(MusicDevice);
    MusicDevice = OpenWave(file);
    if (!MusicDevice) return;
    if (mode == 1) {
        // A sound that does not play is no open device.
        if (PlayDevice(MusicDevice, 0) != 0) {
            CloseDevice(MusicDevice);
            MusicDevice = 0;
        }
        return;
    }
    PlayDevice(MusicDevice, MCI_WAIT);
    CloseDevice(MusicDevice);
    MusicDevice = 0;
}

bool RunProgram(const char* commandLine, int flags) {
    std::vector<std::string> words = Words(commandLine);
    if (words.empty()) return false;
    std::vector<const char*> args;
    for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
    args.push_back(nullptr);
    if (flags & 1) return host::RunProcess(host::ResolvePath(words[0].c_str()).c_str(), args.data());
    return LauncherStartProgram(words[0].c_str(), args.data());
}

void PumpLauncherMessages() {
    host::Message m;
    while (LauncherWindow && host::PeekMessage(&m, true, LauncherWindow, 0, 0xFFFFFFFFu)) DispatchLauncherMessage(m);
}

void SystemErrorBox(host::WindowId window, char* buffer, int size) {
    const int error = errno;
    if (!buffer || size < 1) return;
    std::snprintf(buffer, size_t(size), "%s", host::ErrorText(error));
    host::MessageBox(window, buffer, "ERROR", host::MB_OK);
}
