// A tiny frame for the post-processing and effect routines: rows wider than the frame (pitch
// above the width) inside a guard border whose pixels must never change, with the engine's
// buffers taken for the frame's size.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/MainLoop.h"
#include "app/PostProcessing.h"
#include "app/RenderFrame.h"
#include "render/RenderState.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

namespace posttest {

constexpr uint32_t Guard = 0xA5C3E1F7u;   // top byte set: no routine writes such a pixel

class PostFrame : public ::testing::Test {
protected:
    static constexpr int G = 3;   // guard width
    void Make(int w, int h, int extraPitch = 5) {
        w_ = w;
        h_ = h;
        pitch_ = w + 2 * G + extraPitch;
        buf_.assign(size_t(pitch_) * size_t(h + 2 * G), Guard);
        frame_ = buf_.data() + size_t(G) * size_t(pitch_) + G;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) At(x, y) = 0;
        // The display is as wide as the pitch, so the stamp buffer has the frame's layout.
        AllocBuffers(w, h, pitch_, h + 2 * G);
        BuildMathTables();
        DisplayWidth = pitch_;
        DisplayHeight = h + 2 * G;
        for (int i = 0; i < w * h; ++i) RayRecordGrid[i].f[0] = 0;
        MarkAllSplit();
    }
    // The records a test sets are this frame's, as a second pass leaves them that split every
    // sub-block: each pixel carries a new stamp.
    void MarkAllSplit() {
        AAStamp = NextAAStamp(0);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) FrameBuffers[3][size_t(y) * size_t(pitch_) + size_t(x)] = uint32_t(AAStamp);
    }
    void TearDown() override { FreeBuffers(); }
    uint32_t& At(int x, int y) { return frame_[size_t(y) * size_t(pitch_) + size_t(x)]; }
    int32_t& Id(int x, int y) { return RayRecordGrid[size_t(y) * size_t(w_) + size_t(x)].f[0]; }
    void Fill(uint32_t c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) At(x, y) = c;
    }
    // Pixels of the guard border that changed.
    int GuardChanged() const {
        int n = 0;
        for (int y = 0; y < h_ + 2 * G; ++y)
            for (int x = 0; x < pitch_; ++x) {
                const bool inside = y >= G && y < G + h_ && x >= G && x < G + w_;
                if (!inside && buf_[size_t(y) * size_t(pitch_) + size_t(x)] != Guard) ++n;
            }
        return n;
    }
    // Pixels of the frame other than c.
    int NotEqual(uint32_t c) {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += At(x, y) != c;
        return n;
    }
    int w_ = 0, h_ = 0, pitch_ = 0;
    std::vector<uint32_t> buf_;
    uint32_t* frame_ = nullptr;
};

inline uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }
inline uint32_t Rgb3(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

}  // namespace posttest
