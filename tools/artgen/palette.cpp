/*
 * Builds a table of 256 colours and maps any colour to its closest usable slot. The constructor
 * fills the table in order of importance: reserved slots, inks, blend ramps, then general filler
 * until it is full, so slot numbers depend on the order of these lists. Lookups scan the table
 * once per distinct colour and keep the answer in a memo, which even const calls change without a
 * lock, so they must not run on several threads at once.
 */
#include "palette.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace artgen {

namespace {

struct Ramp {
    Rgb from, to;
    int steps;   // intermediate colours, ends excluded
};

// Anti-aliased art over an opaque face blends its ink into the face; these
// ramps hold the blends the artwork actually produces.
const Ramp ramps[] = {
    {panel_colour::cover, ink::white, 40},
    {panel_colour::cdu_screen, ink::cdu_green, 24},
    {ink::dial_face, ink::epr_green, 6},
    {panel_colour::cover, ink::nd_green, 5},
    {panel_colour::cover, ink::nd_magenta, 5},
    {panel_colour::cover, ink::nd_blue, 5},
    {panel_colour::cover, ink::nd_yellow, 5},
    {ink::plate, ink::knob_orange, 8},
    {ink::dial_face, ink::knob_orange, 6},
    {ink::lamp_disc, ink::lamp_amber, 8},
    {ink::flag_red, ink::white, 6},
    {ink::key_face, ink::exec_lamp, 4},
};

// Works in double so that a falling channel gives a negative difference instead of wrapping; the
// added 0.5 rounds to nearest. The first of 40 steps from 8 to 255 has t = 1/41 and gives 8 +
// 6.02, stored as 14.
Rgb mix(Rgb a, Rgb b, double t) {
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(double(x) + (double(y) - double(x)) * t + 0.5); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

uint32_t key(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

Palette::Palette() {
    // These four must come first and in this order: slots 0 and 1 have to match INDEX_TRANSPARENT
    // and INDEX_WINDOW, and nearest() starts its search at slot 2.
    std::vector<Rgb> entries = {panel_colour::transparent, panel_colour::window, panel_colour::cover, panel_colour::cdu_screen};
    auto add = [&entries](Rgb c) {
        // A colour already held, or one that comes after the table is full, is dropped without
        // notice.
        if (entries.size() < 256 && std::find(entries.begin(), entries.end(), c) == entries.end()) entries.push_back(c);
    };
    for (Rgb c : {ink::white, ink::light_grey, ink::mid_grey, ink::dial_face, ink::dial_ring, ink::plate, ink::drum,
                  ink::bezel, ink::bezel_dark, ink::key_face, ink::key_edge, ink::cdu_green, ink::epr_green,
                  ink::nd_green, ink::nd_magenta, ink::nd_blue, ink::nd_yellow, ink::knob_orange, ink::lamp_amber,
                  ink::lamp_unlit, ink::lamp_disc, ink::flag_red, ink::exec_lamp})
        add(c);
    // Dividing by steps + 1 leaves out both ends. The ramps ask for 122 colours; with the 4
    // reserved and 23 inks that is at most 149, so each of them gets a slot before the filler
    // starts.
    for (const Ramp& ramp : ramps)
        for (int i = 1; i <= ramp.steps; ++i) add(mix(ramp.from, ramp.to, double(i) / (ramp.steps + 1)));
    // Whatever is left: an even colour cube, then more greys.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                if (r + g + b > 0) add({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    for (int level = 12; entries.size() < 256; level += 3) add({uint8_t(level), uint8_t(level), uint8_t(level)});
    // The copy below writes into a fixed array of 256, so the count must match exactly.
    if (entries.size() != 256) throw std::logic_error("palette does not fill 256 entries");
    std::copy(entries.begin(), entries.end(), colours_.begin());
}

uint8_t Palette::nearest(Rgb colour) const {
    const auto found = memo_.find(key(colour));
    if (found != memo_.end()) return found->second;
    int best = 2;
    // A negative distance means that nothing has been compared yet. Black art, for example, is 192
    // away from slot 2 and 64 from slot 3, so it ends up in slot 3 and not in the transparent slot
    // 0.
    long best_distance = -1;
    for (int i = 2; i < 256; ++i) {
        const long dr = long(colours_[i].r) - colour.r, dg = long(colours_[i].g) - colour.g,
                   db = long(colours_[i].b) - colour.b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    memo_.emplace(key(colour), uint8_t(best));
    return uint8_t(best);
}

// Built on the first call and kept until the program ends, so all callers share one table and one
// memo.
const Palette& fixed_palette() {
    static const Palette palette;
    return palette;
}

}  // namespace artgen
