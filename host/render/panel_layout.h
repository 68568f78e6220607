// Where each gauge sits in the picture of the whole panel, and at what size:
// the built-in cockpit arrangement, or a panel layout file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gauge_records.h"

namespace panelhost {

struct GaugeBox {
    std::string name;
    PIXPOINT size;   // the gauge's root bitmap
};

struct GaugePlace {
    PIXPOINT origin{0, 0};   // top left on the panel picture at scale 1
    double scale = 1;        // the gauge's own pixels to the panel's
};

struct PanelLayout {
    PIXPOINT size;
    std::vector<GaugePlace> places;   // one per gauge, in the order given
};

// A panel layout file as read: the gauges in panel order, each placed and
// scaled, and the panel's size when the file gives one.
struct PanelLayoutFile {
    struct Gauge {
        std::string name;
        GaugePlace place;
    };
    std::filesystem::path file;
    std::optional<PIXPOINT> size;
    std::vector<Gauge> gauges;

    std::vector<std::string> gauge_names() const;
};

// The gauges a command's panel carries: --gauges (`asked`), else the
// layout's, else the default panel. A layout places its own gauges, so
// --gauges beside it must name them, in its order; HostError otherwise.
std::vector<std::string> panel_gauges_asked(const std::vector<std::string>& asked,
                                            const std::optional<PanelLayoutFile>& layout);

// Reads and checks a layout file on its own (syntax, names, numbers); where
// the gauges fall is checked once their sizes are known (lay_out_panel).
// Throws HostError naming the file and the item.
PanelLayoutFile read_panel_layout(const std::filesystem::path& file);
// The same for a --layout option that may be left out.
std::optional<PanelLayoutFile> read_panel_layout(const std::optional<std::filesystem::path>& file);

// Lays the gauges out as on the aircraft's panel: the navigation display and
// the altimeter side by side with the two EPR gauges stacked beside them,
// and the speeds unit below, centred as on the pedestal. Gauges the
// arrangement does not know go in a row of their own at the bottom.
PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges);

// The gauges where the file puts them. The file must place every gauge and
// no other; a gauge off the panel or over another is refused (each gauge's
// box is drawn anew on its own, and a click must reach one gauge). Throws
// HostError naming the file and the gauge.
PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges, const PanelLayoutFile& file);

// The box a gauge of `size` takes on the panel at `scale`, in whole pixels.
PIXPOINT placed_size(PIXPOINT size, double scale);

inline constexpr int PANEL_MARGIN = 16;
inline constexpr int PANEL_GAP = 16;
inline constexpr int MAX_PANEL_SIDE = 4096;
inline constexpr double MIN_GAUGE_SCALE = 0.25;
inline constexpr double MAX_GAUGE_SCALE = 4.0;

}  // namespace panelhost
