// The demo's animation: an animated GIF written frame by frame with one
// palette for the whole film, each frame holding only what changed since the
// frame before. Nothing random: the same pictures give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output_file.h"
#include "panel_renderer.h"

struct GifFileType;

namespace panelhost {

// 255 colours for the pictures (index 0 stays free for "unchanged"): first
// the exact colours given (the artwork's), then the colours that fill much
// of the sample pictures (text, backgrounds), and the rest chosen by median
// cut over what remains of the samples (the blends of turned needles and
// smoothed text). A colour in the palette is always drawn as itself.
class GifPalette {
public:
    static constexpr int COLOURS = 256;
    static constexpr uint8_t UNCHANGED = 0;

    GifPalette(std::span<const uint32_t> exact_colours, std::span<const Image> samples);
    uint8_t index(uint32_t argb) const;
    const std::array<uint32_t, COLOURS>& colours() const { return colours_; }   // 0x00RRGGBB
    int exact_count() const { return exact_count_; }

private:
    std::array<uint32_t, COLOURS> colours_{};
    int exact_count_ = 0;
    std::vector<uint8_t> nearest_;           // by 15-bit colour: 32768 entries
    mutable std::vector<uint8_t> by_colour_; // by 24-bit colour, filled as colours are met (0: not yet)
};

// The colours the gauges' bitmaps use (0x00RRGGBB), from art/<gauge>/*.bmp.
std::vector<uint32_t> art_colours(const std::filesystem::path& art_dir, std::span<const std::string> gauges);

class GifAnimation {
public:
    // delay_cs: how long each frame stands, hundredths of a second.
    // Writes into `file`, one of the demo's outputs, which takes its name
    // with the others.
    GifAnimation(OutputFile& file, int width, int height, int delay_cs, const GifPalette& palette);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // delay_cs: this frame's own time, when frames do not all stand alike.
    void add_frame(const Image& image, int delay_cs = 0);
    // Ends the file.
    void finish();
    int frames() const { return frames_; }

private:
    void check(int result, const char* what) const;
    void write_loop_forever();

    OutputFile& file_;
    GifFileType* gif_ = nullptr;
    const GifPalette& palette_;
    int width_, height_, delay_cs_;
    std::vector<uint8_t> shown_;   // the indices on screen after the last frame
    std::vector<uint8_t> line_;
    int frames_ = 0;
};

}  // namespace panelhost
