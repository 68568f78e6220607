// The demo's animation: an animated GIF written frame by frame with one
// palette for the whole film, each frame holding only what changed since the
// frame before. Nothing random: the same pictures give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "output_file.h"
#include "panel_renderer.h"

struct GifFileType;

namespace panelhost {

// 255 colours for the pictures (index 0 stays free for "unchanged"), chosen
// by median cut over the colours of some sample pictures, and the lookup
// from 15-bit colour to index.
class GifPalette {
public:
    static constexpr int COLOURS = 256;
    static constexpr uint8_t UNCHANGED = 0;

    explicit GifPalette(std::span<const Image> samples);
    uint8_t index(uint32_t argb) const;
    const std::array<uint32_t, COLOURS>& colours() const { return colours_; }   // 0x00RRGGBB

private:
    std::array<uint32_t, COLOURS> colours_{};
    std::vector<uint8_t> lookup_;   // 32768 entries
};

class GifAnimation {
public:
    // delay_cs: how long each frame stands, hundredths of a second.
    GifAnimation(const std::filesystem::path& file, int width, int height, int delay_cs, const GifPalette& palette);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    void add_frame(const Image& image);
    // Ends the file and puts it in place; without this nothing is left behind.
    void finish();
    int frames() const { return frames_; }

private:
    void check(int result, const char* what) const;
    void write_loop_forever();

    OutputFile file_;
    GifFileType* gif_ = nullptr;
    const GifPalette& palette_;
    int width_, height_, delay_cs_;
    std::vector<uint8_t> shown_;   // the indices on screen after the last frame
    std::vector<uint8_t> line_;
    int frames_ = 0;
};

}  // namespace panelhost
