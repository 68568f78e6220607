// Draws the gauges' element chains, as the last element walk left them, into
// pictures: one gauge, or the whole panel laid out as in the cockpit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gauge_records.h"
#include "host_error.h"
#include "panel.h"
#include "panel_layout.h"

namespace panelhost {

// Cairo ARGB32, premultiplied, row-major, width * height pixels.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

class PanelRenderer {
public:
    // Loads and checks every bitmap the panel's gauges can show, once (throws
    // HostError naming the file and what is wrong: missing, truncated, not
    // 8-bit, compressed, wrong palette). The gauges sit where `layout` puts
    // them, else as in the cockpit (throws HostError for a layout that
    // does not fit these gauges). `drawn_sets` holds the art drawn larger
    // (<k>x/<gauge>/, as artgen --scales draws it): a picture at another
    // scale than 1 takes its bitmaps from the set nearest its scale, and a
    // gauge without one scales its own (none: every gauge scales its own).
    PanelRenderer(Panel& panel, const std::filesystem::path& art_dir,
                  const std::optional<PanelLayoutFile>& layout = std::nullopt,
                  const std::filesystem::path& drawn_sets = {});
    ~PanelRenderer();
    PanelRenderer(const PanelRenderer&) = delete;
    PanelRenderer& operator=(const PanelRenderer&) = delete;

    Image render_gauge(int gauge, double scale = 1.0) const;  // after the latest element walk
    // The gauge's box as the panel picture shows it (panel colour under the
    // gauge's transparent parts), drawn anew.
    Image render_gauge_box(int gauge, double scale = 1.0) const;
    // The same into `into`, whose memory is reused when it is of that size
    // (the box is painted over whole, so what it held does not show).
    void render_gauge_box(int gauge, double scale, Image& into) const;
    // What the gauge's elements give now (values, hidden flags, texts), as
    // bytes: pictures of the gauge drawn at equal marks are the same.
    std::string gauge_looks(int gauge) const;
    // All gauges laid out as one panel. At a whole scale each gauge's picture
    // is kept and drawn again only when one of its elements gave another
    // value, hidden flag or text since; the others are reused. The picture
    // is the renderer's own and changes with the next one: copy it to keep it.
    const Image& render_panel(double scale = 1.0) const;
    void discard_pictures() const;                             // the next panel picture draws every gauge
    // Whole scales up to `scale` draw from bitmaps drawn or scaled once and
    // kept (scale squared times the art's memory each); larger ones filter
    // the bitmaps of the nearest set up to `scale` as they draw. 16, the
    // largest scale, unless set.
    void set_largest_prescaled_scale(int scale) const;
    // Off: turned bitmaps are painted over their whole turned content box
    // instead of only where their content tiles land (the same picture, to a
    // level or two at edges; for the tests that hold the one to the other).
    void set_tiled_turns(bool on) const;
    // One string element (1-based chain position) alone, showing `text`, as
    // its gauge would draw it: for checking where texts fall.
    Image render_text(int gauge, int element, std::string_view text, double scale = 1.0) const;
    PIXPOINT gauge_origin(int gauge) const;                    // where a gauge sits in the panel picture (scale 1)
    double gauge_scale(int gauge) const;                       // its own pixels to the panel picture's
    PIXPOINT gauge_box(int gauge) const;                       // the box it takes in the panel picture (scale 1)
    PIXPOINT gauge_size(int gauge) const;                      // the gauge's root bitmap size
    PIXPOINT panel_size() const;                               // the panel picture at scale 1
    size_t bitmap_count() const;                               // bitmaps decoded (each once)

private:
    void check_gauge(int gauge) const;   // throws HostError for a gauge not on the panel

    Image draw_whole_panel(double scale) const;
    struct State;
    std::unique_ptr<State> state_;
};

void write_png(const Image& image, const std::filesystem::path& file);  // via OutputFile: no partial file

}  // namespace panelhost
