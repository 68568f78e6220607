/*
 * Draws a flight as one tall page in memory and returns it twice, as a PNG and as an SVG, both
 * through the same draw() so that their content matches. plot_strips() chooses the value ranges
 * from the samples, and total_height() turns them into the page height, which must be known before
 * a surface can be made. draw() then works down the page with a running y, giving each strip a
 * Frame that maps minutes and values to page positions. Calls paint over one another, so a strip's
 * white background and grid have to come before its curves and legend.
 */
#include "demo_plot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "demo_text.h"
#include "demo_timeline.h"
#include "host_error.h"

namespace panelhost {
namespace {

constexpr int WIDTH = 1800;
// The left margin holds the scale labels and row names, the right one the marker labels, which
// start 6 past the strip's edge.
constexpr int LEFT = 96, RIGHT = 64, TOP = 56, BOTTOM = 48;
constexpr int STRIP_GAP = 18;
constexpr int EVENT_ROW_H = 54;
constexpr int LANES = 3;
constexpr int LABEL_PX = 12;
constexpr int EVENT_LABEL_PX = 11;

const Colour INK{0.15, 0.16, 0.18}, GRID{0.86, 0.87, 0.89}, FAINT{0.45, 0.47, 0.5};
const Colour BLUE{0.12, 0.38, 0.75}, ORANGE{0.9, 0.45, 0.08}, GREEN{0.1, 0.6, 0.25}, RED{0.8, 0.12, 0.12},
    PURPLE{0.5, 0.25, 0.7};

struct Strip {
    const char* title;
    int height;
    double low, high;
    double step;   // between grid lines
};

// Where a strip sits and how its values map to the page.
struct Frame {
    double x0, x1, y0, y1;
    double t_end;
    double low, high;
    // t_end must not be zero; draw() keeps it at 1 or more. With t_end 40, minute 10 lands at 96 +
    // 1640 * 10 / 40 = 506.
    double x(double minutes) const { return x0 + (x1 - x0) * minutes / t_end; }
    // Page y grows downwards, so low maps to the bottom edge y1 and high to the top edge y0.
    // Nothing is clamped: a value outside low..high lands outside the strip.
    double y(double v) const { return y1 - (y1 - y0) * (v - low) / (high - low); }
};

void set(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void line(cairo_t* cr, double x0, double y0, double x1, double y1, const Colour& c, double width, bool dashed = false) {
    set(cr, c);
    cairo_set_line_width(cr, width);
    const double dash[] = {6, 4};
    // A count of 0 means a solid line. The dash is part of the context's state, so it is cleared
    // again after the stroke, or later strokes would inherit it.
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A series through every sample; `breaks` splits it where it wraps
// (heading), and it stops where the value is not a number (not shown).
void series(cairo_t* cr, const Frame& f, std::span<const PlotSample> samples, const std::function<double(const PlotSample&)>& value,
            const Colour& c, double width, bool dashed = false, double breaks = 0) {
    set(cr, c);
    cairo_set_line_width(cr, width);
    const double dash[] = {7, 4};
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    // While false, the next finite sample starts a new piece with a move instead of a line, so
    // gaps are left open and not bridged.
    bool drawing = false;
    double previous = 0;
    for (const PlotSample& s : samples) {
        const double v = value(s);
        if (!std::isfinite(v)) {
            drawing = false;
            continue;
        }
        // A heading going from 359 to 1 differs by 358, more than the 180 passed for that strip,
        // so the pen lifts instead of crossing the whole strip. With breaks at 0 the test is off.
        if (drawing && breaks > 0 && std::fabs(v - previous) > breaks) drawing = false;
        if (drawing)
            cairo_line_to(cr, f.x(s.minutes), f.y(v));
        else
            cairo_move_to(cr, f.x(s.minutes), f.y(v));
        drawing = true;
        previous = v;
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void strip_frame(cairo_t* cr, CaptionDrawer& text, const Frame& f, const Strip& strip, int decimals) {
    set(cr, {1, 1, 1});
    cairo_rectangle(cr, f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0);
    cairo_fill(cr);
    // Adding 0.1 repeatedly to 0.9 may end a hair above 1.6; the small tolerance keeps the top
    // grid line in that case.
    for (double v = strip.low; v <= strip.high + 1e-9; v += strip.step) {
        line(cr, f.x0, f.y(v), f.x1, f.y(v), GRID, 1);
        const TextBlock label{fixed(v, decimals), LABEL_PX, false, FAINT};
        text.draw(cr, label, f.x0 - 8 - text.width(label), f.y(v) - LABEL_PX / 2.0 - 1);
    }
    for (double m = 0; m <= f.t_end; m += 5) line(cr, f.x(m), f.y0, f.x(m), f.y1, GRID, 1);
    text.draw(cr, {strip.title, 14, true, INK}, f.x0 + 8, f.y0 + 6);
}

struct Marker {
    double value;
    std::string label;
    Colour colour;
};

// Dashed lines across the strip, labelled at the right end; labels of lines
// close together are moved apart so that each stays readable.
void markers(cairo_t* cr, CaptionDrawer& text, const Frame& f, std::vector<Marker> marks) {
    std::sort(marks.begin(), marks.end(), [](const Marker& a, const Marker& b) { return a.value < b.value; });
    // The marks are sorted by value, so labels are placed from the bottom of the strip upwards.
    // Each takes its line's height or 14 above the label before it, whichever is higher on the
    // page; the huge start value leaves the first one free. If two lines lie 4 apart, the upper
    // label moves up another 10 while its line stays at its true value.
    double label_y = 1e9;   // top of the label below
    for (const Marker& m : marks) {
        line(cr, f.x0, f.y(m.value), f.x1, f.y(m.value), m.colour, 1.2, true);
        label_y = std::min(f.y(m.value) - LABEL_PX / 2.0 - 1, label_y - LABEL_PX - 2);
        text.draw(cr, {m.label, LABEL_PX, true, m.colour}, f.x1 + 6, label_y);
    }
}

void legend(cairo_t* cr, CaptionDrawer& text, const Frame& f, std::initializer_list<std::pair<const char*, Colour>> items) {
    double x = f.x1 - 12;
    // Laid out from the right edge, last item first, so the items still read left to right in the
    // order given. The step of 44 covers the 26 taken by the colour sample and its space, plus 18
    // before the next item.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
        const TextBlock block{it->first, LABEL_PX, false, INK};
        x -= text.width(block);
        text.draw(cr, block, x, f.y0 + 8);
        line(cr, x - 26, f.y0 + 8 + LABEL_PX / 2.0 + 1, x - 6, f.y0 + 8 + LABEL_PX / 2.0 + 1, it->second, 2.5);
        x -= 44;
    }
}

// Indexed by PlotEvent's row number, as is ROW_COLOURS: the order of both must follow that
// numbering.
const char* const ROW_NAMES[PlotEvent::ROWS] = {"callouts", "keys", "CDU pages", "ND mode", "ND range", "flight"};
const Colour ROW_COLOURS[PlotEvent::ROWS] = {RED, PURPLE, BLUE, GREEN, ORANGE, INK};

// Lanes are (54 - 6) / 3 = 16 apart, so they begin 3, 19 and 35 below the top of the row.
double lane_top(double row_top, int lane) { return row_top + 3 + lane * (EVENT_ROW_H - 6) / double(LANES); }

void timeline(cairo_t* cr, CaptionDrawer& text, const Frame& f, std::span<const PlotEvent> events) {
    set(cr, {1, 1, 1});
    cairo_rectangle(cr, f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0);
    cairo_fill(cr);
    for (double m = 0; m <= f.t_end; m += 5) line(cr, f.x(m), f.y0, f.x(m), f.y1, GRID, 1);
    for (int row = 0; row < PlotEvent::ROWS; ++row) {
        const double top = f.y0 + row * EVENT_ROW_H;
        line(cr, f.x0, top + EVENT_ROW_H, f.x1, top + EVENT_ROW_H, GRID, 1);
        const TextBlock name{ROW_NAMES[row], LABEL_PX, true, ROW_COLOURS[row]};
        text.draw(cr, name, f.x0 - 8 - text.width(name), top + EVENT_ROW_H / 2.0 - LABEL_PX / 2.0 - 1);
        std::vector<const PlotEvent*> in_row;
        std::vector<TimelineLabel> labels;
        // in_row and labels are filled together, so one index i serves both of them and places.
        // The width is measured with the same size and weight as the text drawn later.
        for (const PlotEvent& e : events)
            if (e.row == row) {
                in_row.push_back(&e);
                labels.push_back({f.x(e.minutes), double(text.width({e.label, EVENT_LABEL_PX, false, INK}))});
            }
        // Labels may run on into the right margin: the limit passed is 1736 + 64 - 4 = 1796 on a
        // page 1800 wide.
        const std::vector<TimelinePlace> places = place_timeline_labels(labels, LANES, f.x1 + RIGHT - 4);
        for (size_t i = 0; i < in_row.size(); ++i) {
            const double x = labels[i].x;
            const TimelinePlace& at = places[i];
            // Down to the foot of the row or to the label below; with no lane
            // clear at all, a stub at the foot.
            const double tick_top = at.tick_from < LANES ? lane_top(top, at.tick_from) + 1 : top + EVENT_ROW_H - 6;
            // With both ends at LANES or beyond, the tick runs from 48 to 53 below the row's top.
            // From lane 1 to the foot it runs from 20 to 50.
            const double tick_foot = at.tick_to < LANES ? lane_top(top, at.tick_to) - 1
                                     : top + EVENT_ROW_H - (at.tick_from < LANES ? 4 : 1);
            line(cr, x, tick_top, x, tick_foot, ROW_COLOURS[row], 1.5);
            // A negative lane means the event gets no label; its tick is already drawn.
            if (at.lane < 0) continue;
            const double y = lane_top(top, at.lane);
            // A nearly opaque white patch keeps grid lines and earlier ticks from cutting through
            // the text. Its height of 13 stays within the lane's 16.
            cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
            cairo_rectangle(cr, x + TIMELINE_LABEL_OFFSET - 1, y, labels[i].width + 2, 13);
            cairo_fill(cr);
            text.draw(cr, {in_row[i]->label, EVENT_LABEL_PX, false, INK}, x + TIMELINE_LABEL_OFFSET, y);
        }
    }
}

void time_axis(cairo_t* cr, CaptionDrawer& text, const Frame& f, double y) {
    for (double m = 0; m <= f.t_end; m += 5) {
        const TextBlock label{fixed(m, 0), LABEL_PX, false, FAINT};
        text.draw(cr, label, f.x(m) - text.width(label) / 2.0, y + 6);
    }
    const TextBlock name{"flight time, minutes", 13, false, INK};
    text.draw(cr, name, (f.x0 + f.x1 - text.width(name)) / 2, y + 24);
}

// Starts at 0, which is also the result for no samples. A NaN is passed over, because std::max
// keeps its first argument when the comparison fails.
double highest(std::span<const PlotSample> samples, double (*value)(const PlotSample&)) {
    double h = 0;
    for (const PlotSample& s : samples) h = std::max(h, value(s));
    return h;
}

// Must add up the same heights and gaps that draw() steps through, or the page would end too early
// or too late.
int total_height(const std::vector<Strip>& strips) {
    int h = TOP + BOTTOM + PlotEvent::ROWS * EVENT_ROW_H;
    for (const Strip& s : strips) h += s.height + STRIP_GAP;
    return h;
}

// The four value strips, top to bottom, scaled to what the flight reached.
std::vector<Strip> plot_strips(std::span<const PlotSample> samples) {
    // The added 0.5 leaves at least 1000 ft above the highest value: 35000 gives ceil(17.5 + 0.5)
    // * 2000 = 36000. With nothing above 0 the top is still 2000, so the range is never empty.
    // Altitude comes first in the inner max so that a selected altitude that is NaN does not hide
    // it.
    const double top_alt =
        std::ceil(highest(samples, [](const PlotSample& s) { return std::max(s.altitude_ft, s.selected_altitude_ft); }) / 2000 + 0.5) * 2000;
    // At least 15 kt of headroom: 310 gives ceil(6.2 + 0.3) * 50 = 350.
    const double top_ias = std::ceil(highest(samples, [](const PlotSample& s) { return s.indicated_kt; }) / 50 + 0.3) * 50;
    return {{"altitude, ft", 300, 0, top_alt, 2000},
            {"indicated airspeed, kt", 280, 0, top_ias, 50},
            {"EPR", 220, 0.9, 1.6, 0.1},
            {"magnetic heading, degrees", 170, 0, 360, 90}};
}

void draw(cairo_t* cr, std::span<const PlotSample> samples, std::span<const PlotEvent> events, const TakeoffSpeedMarks& speeds) {
    CaptionDrawer text;
    // Takes the last sample's time as the end, so the samples must be in time order. The minimum
    // of 1 keeps Frame::x() from dividing by zero.
    const double t_end = std::max(1.0, samples.empty() ? 1.0 : samples.back().minutes);
    const std::vector<Strip> strips = plot_strips(samples);
    set(cr, {0.97, 0.97, 0.98});
    cairo_paint(cr);
    text.draw(cr, {"Demo flight, gate to gate", 22, true, INK}, LEFT, 16);

    double y = TOP;
    // Moves y on as a side effect, so call it once for each strip, in page order: the first spans
    // 56 to 356 and the second starts at 374.
    auto frame = [&](const Strip& s) {
        Frame f{double(LEFT), double(WIDTH - RIGHT), y, y + s.height, t_end, s.low, s.high};
        y += s.height + STRIP_GAP;
        return f;
    };
    const Frame alt = frame(strips[0]);
    strip_frame(cr, text, alt, strips[0], 0);
    series(cr, alt, samples, [](const PlotSample& s) { return s.selected_altitude_ft; }, ORANGE, 1.8, true);
    series(cr, alt, samples, [](const PlotSample& s) { return s.altitude_ft; }, BLUE, 2.2);
    legend(cr, text, alt, {{"altitude", BLUE}, {"selected altitude", ORANGE}});

    const Frame ias = frame(strips[1]);
    strip_frame(cr, text, ias, strips[1], 0);
    markers(cr, text, ias,
            {{80, "80", FAINT},
             {double(speeds.v1), "V1 " + std::to_string(speeds.v1), RED},
             {double(speeds.vr), "VR " + std::to_string(speeds.vr), PURPLE},
             {double(speeds.v2), "V2 " + std::to_string(speeds.v2), GREEN}});
    series(cr, ias, samples, [](const PlotSample& s) { return s.indicated_kt; }, BLUE, 2.2);
    legend(cr, text, ias, {{"IAS", BLUE}});

    const Frame epr = frame(strips[2]);
    strip_frame(cr, text, epr, strips[2], 1);
    series(cr, epr, samples, [](const PlotSample& s) { return s.epr_limit[0]; }, GREEN, 1.6, true);
    series(cr, epr, samples, [](const PlotSample& s) { return s.epr[0]; }, BLUE, 2.0);
    // Thinner than EPR 1 and drawn over it, so blue still shows on both sides where the two
    // engines agree.
    series(cr, epr, samples, [](const PlotSample& s) { return s.epr[1]; }, ORANGE, 1.4);
    legend(cr, text, epr, {{"EPR 1", BLUE}, {"EPR 2", ORANGE}, {"limit marker", GREEN}});

    const Frame hdg = frame(strips[3]);
    strip_frame(cr, text, hdg, strips[3], 0);
    series(cr, hdg, samples, [](const PlotSample& s) { return s.heading; }, BLUE, 2.0, false, 180);

    // The range 0 to 1 is only a filler: timeline() and time_axis() use the time mapping and the
    // edges, not y().
    const Frame events_frame{double(LEFT), double(WIDTH - RIGHT), y, y + PlotEvent::ROWS * EVENT_ROW_H, t_end, 0, 1};
    timeline(cr, text, events_frame, events);
    time_axis(cr, text, events_frame, events_frame.y1);
}

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PlotFiles flight_plots(std::span<const PlotSample> samples, std::span<const PlotEvent> events, const TakeoffSpeedMarks& speeds) {
    PlotFiles files;
    const int height = total_height(plot_strips(samples));
    {
        Surface png{cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, height)};
        {
            Context c{cairo_create(png.get())};
            draw(c.cr, samples, events, speeds);
        }
        if (cairo_surface_write_to_png_stream(png.get(), append_to, &files.png) != CAIRO_STATUS_SUCCESS)
            throw HostError("flight plot: cannot encode the PNG");
    }
    {
        Surface svg{cairo_svg_surface_create_for_stream(append_to, &files.svg, WIDTH, height)};
        {
            Context c{cairo_create(svg.get())};
            draw(c.cr, samples, events, speeds);
        }
        // Finishing makes cairo write out the rest of the document through append_to, so it must
        // come before the status check and while files.svg is still in place.
        cairo_surface_finish(svg.get());
        if (cairo_surface_status(svg.get()) != CAIRO_STATUS_SUCCESS) throw HostError("flight plot: cannot write the SVG");
    }
    return files;
}

}  // namespace panelhost
