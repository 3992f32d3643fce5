// SDL2 backend: not written yet; the host falls back to headless.
#include "../backend.h"

namespace host {
const Backend* SdlBackend() { return nullptr; }
}
