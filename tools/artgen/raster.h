// Drawing surfaces for the gauge bitmaps and their conversion to the
// 8-bit palettized files the modules carry.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace artgen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

void set_colour(cairo_t* cr, Rgb colour, double alpha = 1.0);

// A Cairo ARGB32 image surface with its drawing context.
class Surface {
public:
    Surface(int width, int height, cairo_antialias_t antialias);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied ARGB of one pixel (after flushing what was drawn).
    uint32_t pixel(int x, int y) const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> index;   // row-major, top row first
    uint8_t at(int x, int y) const { return index[size_t(y) * size_t(width) + size_t(x)]; }
};

class Palette;

// One bitmap being drawn. Artwork goes on the anti-aliased layer; masks also
// paint their see-through window on the window layer, which is drawn without
// anti-aliasing so that the window colour is never blended into anything.
// The drawing is in the bitmap's own pixels; at a scale above 1 the layers
// have `scale` pixels a side for each of them, so that the same drawing
// gives a sharp bitmap for a picture that large.
class Canvas {
public:
    Canvas(int width, int height, int scale = 1);
    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }
    cairo_t* art() const { return art_.cr(); }
    cairo_t* window();

    // Artwork at half coverage or more keeps its own (un-premultiplied)
    // colour; anything thinner is dropped, so that no dark fringe is left
    // where anti-aliased art meets the transparent background. Below
    // dropped art the window colour shows where the window was painted,
    // pure black (transparent) elsewhere.
    IndexedImage quantize(const Palette& palette) const;

    // Art that always lies over one colour (a legend on the dark screen)
    // keeps its anti-aliased edges instead: the thin art is blended over
    // that colour, as it will be seen, except where the window shows through.
    void blend_edges_over(Rgb backdrop) { backdrop_ = backdrop; has_backdrop_ = true; }

private:
    int width_, height_, scale_;
    Surface art_;
    std::unique_ptr<Surface> window_;
    Rgb backdrop_;
    bool has_backdrop_ = false;
};

void write_bmp(const std::filesystem::path& file, const IndexedImage& image, const Palette& palette);

}  // namespace artgen
