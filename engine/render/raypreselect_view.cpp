#include "render/raypreselect_view.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "scene/EngineSettings.h"

float ViewPyramid[ViewPyramidSize][3];
float ViewFacingLimit = 0.70710677f;
float ViewHalfTanX = 1.0f, ViewHalfTanY = 0.75f;

namespace {
inline void Set(int e, float x, float y, float z) {
    ViewPyramid[e][0] = x; ViewPyramid[e][1] = y; ViewPyramid[e][2] = z;
}
}  // namespace

void SetupViewPyramid(float zoom) {
    const float w = 1.0f / zoom;
    float h = 0.75f / zoom;
    if (EngineSettings.screenhalf != 0) h *= 0.75f;
    ViewHalfTanX = w;
    ViewHalfTanY = h;
    // An eye ray meets a plane only while it runs against the normal; the rays reach out to the
    // frame's corners, at tan a = |(w, h)| from the axis, so a normal within 90 degrees - a of
    // the view direction meets none. A little room for the rounding of the ray tables.
    {
        const float k = 1.02f * std::sqrt(w * w + h * h);
        const float limit = k / std::sqrt(1.0f + k * k);
        ViewFacingLimit = limit > 0.70710677f ? limit : 0.70710677f;
    }
    std::memset(ViewPyramid, 0, sizeof ViewPyramid);
    Set(0, 0, 0, 1);
    Set(1, -w, h, 0); Set(2, w, h, 0); Set(3, -w, -h, 0); Set(4, w, -h, 0);
    static const int pairs[4][2] = {{1, 3}, {4, 2}, {3, 4}, {2, 1}};
    for (int k = 0; k < 4; ++k) {
        const float* e = ViewPyramid[0];
        const float* a = ViewPyramid[pairs[k][0]];
        const float* b = ViewPyramid[pairs[k][1]];
        float u[3] = {e[0] - a[0], e[1] - a[1], e[2] - a[2]};
        float v[3] = {e[0] - b[0], e[1] - b[1], e[2] - b[2]};
        float c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        float inv = 1.0f / std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        Set(5 + 2 * k, 0, 0, 0);
        Set(6 + 2 * k, c[0] * inv, c[1] * inv, c[2] * inv);
    }
    for (int e : {13, 15, 17, 19, 25}) Set(e, 0, 0, 1);
    Set(14, 0, 0, 1);
    Set(16, 0, -h, 1);
    Set(18, -w, 0, 1);
    Set(20, w, 0, 1);
    Set(26, 0, h, 1);
    Set(22, -w, 0, -0.5f); Set(24, w, 0, -0.5f);
    Set(28, -w, 0, -0.75f); Set(30, -w, 0, -0.25f);
    Set(32, w, 0, -0.25f); Set(34, w, 0, -0.75f);
}
