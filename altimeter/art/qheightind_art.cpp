// Altimeter: dial face, needle, drum strips with their windows, flags, alert
// lamp and reference marker.
#include <string>

#include "catalog.h"
#include "text.h"

namespace artgen {

namespace {

constexpr int FACE_SIZE = 259;
constexpr Point CENTRE{130, 130};
constexpr double FACE_RADIUS = 124;

// Drum windows on the face, in gauge pixels: where the drum elements stand.
struct WindowBox {
    double x, y, w, h;
};
constexpr WindowBox ALTITUDE_WINDOW{53, 71, 149, 44};     // drums x 55..199, y 73..113
constexpr WindowBox MILLIBAR_WINDOW{57, 166, 70, 27};     // drums x 59..124, y 168..191
constexpr WindowBox INCHES_WINDOW{133, 166, 74, 27};      // drums x 135..205, y 168..191

void draw_window(cairo_t* cr, const WindowBox& box) {
    fill_rect(cr, box.x, box.y, box.w, box.h, panel_colour::cover);
    stroke_rect(cr, box.x - 1, box.y - 1, box.w + 2, box.h + 2, 2.0, ink::dial_ring);
}

void draw_face_marks(cairo_t* cr) {
    const Font numerals = font_by_cap("Liberation Sans", true, 16);
    for (int mark = 0; mark < 50; ++mark) {
        const double degrees = mark * 7.2;
        const bool major = mark % 5 == 0;
        radial_tick(cr, CENTRE, major ? 106 : 114, 122, degrees, major ? 3.0 : 1.6, ink::white);
        if (major) {
            const Point at = polar(CENTRE, 93, degrees);
            draw_text_centred(cr, numerals, std::to_string(mark / 5), at.x, at.y, ink::white);
        }
    }
}

void draw_knob(cairo_t* cr, Point centre, double radius) {
    fill_circle(cr, centre, radius, ink::knob_orange);
    for (int i = 0; i < 12; ++i) radial_tick(cr, centre, radius - 4, radius, i * 30.0, 1.5, ink::plate);
    stroke_circle(cr, centre, radius * 0.45, 1.5, ink::plate);
}

void draw_altimeter_face(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::plate);
    fill_circle(cr, CENTRE, FACE_RADIUS + 3, ink::dial_ring);
    fill_circle(cr, CENTRE, FACE_RADIUS, ink::dial_face);
    draw_face_marks(cr);
    draw_window(cr, ALTITUDE_WINDOW);
    draw_window(cr, MILLIBAR_WINDOW);
    draw_window(cr, INCHES_WINDOW);
    // Thousands separator between the thousands (x 87..117) and hundreds (x 129..154) drums.
    draw_text_centred(cr, font_by_cap("Liberation Sans", true, 22), ",", 123, 108, ink::white);
    // Decimal point between the second (x 152..167) and third (x 173..188) inches drums.
    fill_circle(cr, {170, 188}, 1.8, ink::white);
    const Font legend = font_by_cap("Liberation Sans", true, 7);
    draw_text(cr, legend, "MB", 92, 156, Align::centre, ink::white);
    draw_text(cr, legend, "ALT", 130, 156, Align::centre, ink::white);
    draw_text(cr, legend, "IN HG", 170, 156, Align::centre, ink::white);
    // The reference-marker knob, under its two mouse areas at x 208..255, y 210..253.
    draw_knob(cr, {231.5, 231.5}, 18);
}

// A white pointer from a counterweight through the hub at the pivot to the tip.
void draw_altitude_needle(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const Point hub{10.5, canvas.height() / 2.0};
    const double tip = canvas.width() - 0.5;
    fill_polygon(cr, {{0.5, hub.y - 3}, {hub.x, hub.y - 3}, {hub.x, hub.y + 3}, {0.5, hub.y + 3}}, ink::white);
    fill_polygon(cr, {{hub.x, hub.y - 2.8}, {tip - 6, hub.y - 1.2}, {tip, hub.y}, {tip - 6, hub.y + 1.2},
                      {hub.x, hub.y + 2.8}},
                 ink::white);
    fill_circle(cr, hub, 6.5, ink::white);
    fill_circle(cr, hub, 2.5, ink::light_grey);
}

// A drum strip: labels placed where the element's range puts each value in
// the middle of the window (first range value: strip top in the window,
// second: strip bottom in the window).
struct DrumLabel {
    const char* text;   // null: the striped zero flag
    double value;
};

struct DrumStrip {
    int id;
    int width, height, window_height;
    double first, second;
    double cap;
    std::vector<DrumLabel> labels;
};

double label_row(const DrumStrip& strip, double value) {
    const double travel = strip.height - strip.window_height;
    return (value - strip.first) / (strip.second - strip.first) * travel + strip.window_height / 2.0;
}

void draw_zero_flag(cairo_t* cr, double width, double centre_row) {
    const double top = centre_row - 15, height = 30;
    fill_rect(cr, 0, top, width, height, panel_colour::cover);
    cairo_save(cr);
    cairo_rectangle(cr, 0, top, width, height);
    cairo_clip(cr);
    for (double x = -height; x < width + height; x += 10)
        fill_polygon(cr, {{x, top + height}, {x + 5, top + height}, {x + 5 + height, top}, {x + height, top}},
                     ink::epr_green);
    cairo_restore(cr);
}

void draw_drum(Canvas& canvas, const DrumStrip& strip) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::drum);
    const Font digits = font_by_cap("Liberation Sans", true, strip.cap);
    for (const DrumLabel& label : strip.labels) {
        const double row = label_row(strip, label.value);
        if (label.text)
            draw_text_centred(cr, digits, label.text, strip.width / 2.0, row, ink::white);
        else
            draw_zero_flag(cr, strip.width, row);
    }
}

std::vector<DrumLabel> digits_down(int from, int to) {
    static const char* const names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::vector<DrumLabel> labels;
    for (int d = from; from > to ? d >= to : d <= to; d += from > to ? -1 : 1) labels.push_back({names[d], double(d)});
    return labels;
}

std::vector<DrumLabel> with(std::vector<DrumLabel> labels, std::initializer_list<DrumLabel> front,
                            std::initializer_list<DrumLabel> back) {
    labels.insert(labels.begin(), front);
    labels.insert(labels.end(), back);
    return labels;
}

const std::vector<DrumStrip>& drum_strips() {
    static const std::vector<DrumStrip> strips = {
        // last two digits of feet, rolling: "00" "80" "60" "40" "20" "00" top to bottom
        {0x1200, 43, 240, 40, 99, 0, 20, {{"00", 100}, {"80", 80}, {"60", 60}, {"40", 40}, {"20", 20}, {"00", 0}}},
        // hundreds and thousands: 0, 9, 8 ... 1, 0
        {0x2400, 25, 440, 40, 9.9, 0, 22, with(digits_down(9, 0), {{"0", 10}}, {})},
        {0x1600, 30, 440, 40, 9.9, 0, 22, with(digits_down(9, 0), {{"0", 10}}, {})},
        // ten-thousands: 9 ... 1 and the striped flag for zero
        {0x1800, 30, 400, 40, 9.9, 0, 22, with(digits_down(9, 1), {}, {{nullptr, 0}})},
        // barometric digits 0 ... 9, shared by all eight barometric drums
        {0x1400, 15, 241, 23, 0, 9, 13, digits_down(0, 9)},
    };
    return strips;
}

// Flags over the altitude drum window.
void draw_flag(Canvas& canvas, double x0, double x1, const char* word, double cap) {
    cairo_t* cr = canvas.art();
    const double top = ALTITUDE_WINDOW.y + 1, bottom = canvas.height();
    fill_rect(cr, x0, top, x1 - x0, bottom - top, ink::flag_red);
    stroke_rect(cr, x0 + 2, top + 2, x1 - x0 - 4, bottom - top - 4, 1.5, ink::white);
    draw_text_centred(cr, font_by_cap("Liberation Sans", true, cap), word, (x0 + x1) / 2, (top + bottom) / 2,
                      ink::white);
}

void draw_neg_flag(Canvas& canvas) { draw_flag(canvas, 54, 118, "NEG", 14); }
void draw_off_flag(Canvas& canvas) { draw_flag(canvas, 53, 202, "OFF", 20); }

// The alert lamp at the upper right corner of the plate.
void draw_alert_lamp(Canvas& canvas, bool lit) {
    cairo_t* cr = canvas.art();
    const Point centre{231, 26};
    fill_circle(cr, centre, 21, ink::light_grey);
    fill_circle(cr, centre, 19, ink::lamp_disc);
    if (lit) stroke_circle(cr, centre, 16, 2.0, ink::lamp_amber);
    draw_text_centred(cr, font_by_cap("Liberation Sans", true, 9), "ALT", centre.x, centre.y,
                      lit ? ink::lamp_amber : ink::lamp_unlit);
}

// An orange triangle at the outer end, on the marks of the dial, pointing in.
void draw_reference_marker(Canvas& canvas) {
    const double mid = canvas.height() / 2.0, end = canvas.width() - 0.5;
    fill_polygon(canvas.art(), {{end - 13, mid}, {end, mid - 7}, {end, mid + 7}}, ink::knob_orange);
}

}  // namespace

void add_altimeter_art(Catalog& catalog) {
    catalog.push_back({0x100, FACE_SIZE, FACE_SIZE, draw_altimeter_face});
    catalog.push_back({0x1100, 116, 23, draw_altitude_needle});
    for (const DrumStrip& strip : drum_strips()) {
        catalog.push_back({strip.id, strip.width, strip.height,
                           [&strip](Canvas& canvas) { draw_drum(canvas, strip); }});
        catalog.push_back({strip.id + 1, strip.width, strip.window_height, draw_full_window});
    }
    catalog.push_back({0x2000, 202, 113, draw_empty});
    catalog.push_back({0x2001, 202, 113, draw_neg_flag});
    catalog.push_back({0x2300, 202, 113, draw_off_flag});
    catalog.push_back({0x2301, 202, 113, draw_empty});
    catalog.push_back({0x2100, 258, 52, [](Canvas& canvas) { draw_alert_lamp(canvas, false); }});
    catalog.push_back({0x2101, 258, 52, [](Canvas& canvas) { draw_alert_lamp(canvas, true); }});
    catalog.push_back({0x2200, 133, 23, draw_reference_marker});
}

}  // namespace artgen
