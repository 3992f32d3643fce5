// The host's types by name only, for headers that pass them on (by pointer or reference)
// without reading them; host.h defines them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

using WindowId = int;   // 0 is "no window"
struct WindowDesc;
struct Message;
struct DisplayMode;
struct SystemTime;
struct AudioFormat;
struct FileDialogDesc;
struct MenuItem;
struct ScrollInfo;
struct DisplayDriver;
struct DisplayCaps;

}  // namespace host
