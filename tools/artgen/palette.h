// The one fixed palette every bitmap uses, and the colours the art is drawn in.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "raster.h"

namespace artgen {

// Colours with a meaning to the panel: these have fixed palette slots.
namespace panel_colour {
inline constexpr Rgb transparent{0, 0, 0};
inline constexpr Rgb window{1, 1, 1};
inline constexpr Rgb cover{8, 8, 8};
inline constexpr Rgb cdu_screen{0, 8, 0};
}  // namespace panel_colour

// Inks and faces of the artwork; each is held exactly by the palette.
namespace ink {
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb light_grey{190, 190, 190};
inline constexpr Rgb mid_grey{120, 120, 120};
inline constexpr Rgb dial_face{24, 24, 24};
inline constexpr Rgb dial_ring{96, 96, 96};
inline constexpr Rgb plate{54, 54, 56};
inline constexpr Rgb drum{34, 34, 34};
inline constexpr Rgb bezel{84, 86, 90};
inline constexpr Rgb bezel_dark{40, 41, 44};
inline constexpr Rgb key_face{58, 60, 64};
inline constexpr Rgb key_edge{128, 130, 134};
inline constexpr Rgb cdu_green{40, 255, 49};
inline constexpr Rgb epr_green{0, 230, 60};
inline constexpr Rgb nd_green{0, 255, 64};
inline constexpr Rgb nd_magenta{255, 0, 255};
inline constexpr Rgb nd_blue{0, 176, 255};
inline constexpr Rgb nd_yellow{255, 224, 0};
inline constexpr Rgb knob_orange{255, 128, 0};
inline constexpr Rgb lamp_amber{255, 176, 0};
inline constexpr Rgb lamp_unlit{104, 104, 104};
inline constexpr Rgb lamp_disc{30, 30, 30};
inline constexpr Rgb flag_red{214, 28, 28};
inline constexpr Rgb exec_lamp{210, 200, 150};
}  // namespace ink

enum : uint8_t { INDEX_TRANSPARENT = 0, INDEX_WINDOW = 1 };

class Palette {
public:
    Palette();
    const std::array<Rgb, 256>& colours() const { return colours_; }
    // Nearest entry by squared distance, lowest index on a tie. Never the
    // transparent or the window slot: art is never see-through, and only a
    // mask's window layer gives the window colour.
    uint8_t nearest(Rgb colour) const;

private:
    std::array<Rgb, 256> colours_;
    mutable std::unordered_map<uint32_t, uint8_t> memo_;
};

const Palette& fixed_palette();

}  // namespace artgen
