// Navigation display: bezel, roses, heading and course symbols, stations,
// waypoint, map symbols, legends, the masks with their windows and frame
// artwork, and the failure overlay.
#include <cmath>
#include <string>

#include "catalog.h"
#include "text.h"

namespace artgen {

namespace {

// The bezel, the masks and two of the overlays are drawn at this full size, so their coordinates
// are gauge pixels as they stand. The sprites have sizes of their own and are laid out from their
// centres.
constexpr int GAUGE_W = 180, GAUGE_H = 212;
// Centres of the modes, gauge pixels: the centred rose, and the expanded arc
// and maps, whose aircraft symbol apex is at the arc centre.
constexpr Point ROSE_CENTRE{90, 112};
// Both centres must keep the same x: the lubber mark is placed by ROSE_CENTRE and the track line
// that runs down from its tip by ARC_CENTRE.
constexpr Point ARC_CENTRE{90, 171};
constexpr double PI = 3.14159265358979323846;

// The centre is not rounded: a 275-pixel side gives 137.5, the middle of a pixel, while a 134 x
// 133 bitmap gives (67, 66.5).
Point centre_of(const Canvas& canvas) { return {canvas.width() / 2.0, canvas.height() / 2.0}; }
Font legend_font(double cap) { return font_by_cap("Liberation Sans", true, cap); }
// The legends beside the display's texts are set in the texts' face.
Font text_legend_font(double cap) { return font_by_cap("Liberation Sans Narrow", true, cap); }

// ---- fixed frame artwork (masks and failure overlay), gauge pixels --------------

constexpr double BOX_X = 77, BOX_Y = 13, BOX_W = 28, BOX_H = 16;   // around the heading readout at (80, 14)

// The box spans x 77-105, y 13-29. ND_HEADING_BOX in text_layout.cpp, the room left to the heading
// digits, lies one pixel inside it on each side, so moving one means moving the other.
void draw_heading_box(cairo_t* cr, bool legends, bool heading_flag) {
    stroke_rect(cr, BOX_X, BOX_Y, BOX_W, BOX_H, 1.2, ink::white);
    if (legends) {
        draw_text(cr, text_legend_font(7), "HDG", BOX_X - 4, BOX_Y + 4.5, Align::right, ink::nd_green);
        draw_text(cr, text_legend_font(7), "M", BOX_X + BOX_W + 4, BOX_Y + 4.5, Align::left, ink::nd_green);
    }
    // The inner frame, x 79.5-102.5 and y 15.5-26.5, takes the place of the heading digits. Only
    // the failure overlays ask for it.
    if (heading_flag) {
        stroke_rect(cr, BOX_X + 2.5, BOX_Y + 2.5, BOX_W - 5, BOX_H - 5, 1.0, ink::nd_yellow);
        draw_text_centred(cr, legend_font(6), "HDG", BOX_X + BOX_W / 2, BOX_Y + BOX_H / 2, ink::nd_yellow);
    }
}

// With the box ending at y 29 the mark runs from y 30 down to 36. The track line starts at the
// same apex, so the two stay joined when the box moves.
constexpr double LUBBER_TOP = BOX_Y + BOX_H + 1, LUBBER_APEX = LUBBER_TOP + 6;

void draw_lubber_mark(cairo_t* cr) {
    fill_polygon(cr, {{ROSE_CENTRE.x - 4.5, LUBBER_TOP}, {ROSE_CENTRE.x + 4.5, LUBBER_TOP}, {ROSE_CENTRE.x, LUBBER_APEX}},
                 ink::white);
}

void draw_rose_frame(cairo_t* cr) {
    draw_heading_box(cr, true, false);
    draw_lubber_mark(cr);
    // Counting starts at 1 because the lubber mark stands at the top, where the tick for 0 degrees
    // would be. The ticks begin 2 pixels outside the 64-pixel window circle.
    for (int i = 1; i < 8; ++i) radial_tick(cr, ROSE_CENTRE, 66, 73, i * 45.0, 2.0, ink::white);
    const Point c = ROSE_CENTRE;
    // The fixed aircraft symbol: a fuselage from y 104 to 121, wings 20 pixels wide at y 111 and a
    // tail 8 pixels wide at y 120.
    line(cr, {c.x, c.y - 8}, {c.x, c.y + 9}, 2.0, ink::white);
    line(cr, {c.x - 10, c.y - 1}, {c.x + 10, c.y - 1}, 2.0, ink::white);
    line(cr, {c.x - 4, c.y + 8}, {c.x + 4, c.y + 8}, 2.0, ink::white);
}

// Range ticks 10, 20 and 30 map units above the apex (3.4375 pixels a unit),
// on the right of the line: the range label stands on its left.
constexpr double MAP_PIXELS_PER_UNIT = 3.4375;

// The ticks are measured upward from the apex at y 171: 10 units give 171 - 34.375 = 136.625, 20
// give 102.25 and 30 give 67.875. A change of scale moves them but not the line itself.
void draw_track_line(cairo_t* cr) {
    const Point apex = ARC_CENTRE;
    line(cr, {apex.x, LUBBER_APEX}, {apex.x, apex.y}, 1.0, ink::white);
    for (int units = 10; units <= 30; units += 10) {
        const double y = apex.y - units * MAP_PIXELS_PER_UNIT;
        line(cr, {apex.x, y}, {apex.x + 5, y}, 1.2, ink::white);
    }
    // The aircraft symbol hangs below the arc centre, its nose at y 171 and its base at y 185,
    // still above the window's lower edge at 194.
    stroke_polygon(cr, {apex, {apex.x + 7, apex.y + 14}, {apex.x - 7, apex.y + 14}}, 1.5, ink::white);
}

// The frame follows the word's inked width, with 4 pixels to spare on each side. Measuring and
// drawing must use the same font, or the word no longer sits evenly in its frame.
void draw_boxed_flag(cairo_t* cr, const char* word, Point centre) {
    const TextExtents e = measure_text(legend_font(7), word);
    const double w = e.ink_right - e.ink_left + 8, h = 12;
    stroke_rect(cr, centre.x - w / 2, centre.y - h / 2, w, h, 1.2, ink::nd_yellow);
    draw_text_centred(cr, legend_font(7), word, centre.x, centre.y, ink::nd_yellow);
}

enum class Frame { rose, arc_track, heading_box };

// Only the rose frame carries the HDG and M legends; the other two pass false and show the bare
// box. A new Frame value needs a case here, since there is no default.
void draw_frame(cairo_t* cr, Frame frame) {
    switch (frame) {
    case Frame::rose: draw_rose_frame(cr); break;
    case Frame::arc_track:
        draw_heading_box(cr, false, false);
        draw_lubber_mark(cr);
        draw_track_line(cr);
        break;
    case Frame::heading_box: draw_heading_box(cr, false, false); break;
    }
}

// ---- mask windows, gauge pixels ---------------------------------------------------

enum class Window { rose_circle, rose_notched, arch, tall_arch };

// The caller sets the colour, and a clip it has set applies too. Without cairo_new_path the arc
// would be joined by a line to whatever path was left behind.
void fill_window_circle(cairo_t* cr, Point centre, double radius) {
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * PI);
    cairo_fill(cr);
}

// Paints the see-through area on a mask's window layer.
void paint_window(cairo_t* cr, Window window) {
    set_colour(cr, panel_colour::window);
    switch (window) {
    case Window::rose_circle: fill_window_circle(cr, ROSE_CENTRE, 64); break;
    case Window::rose_notched:
        // A little wider than the rose, and up to the lubber mark, for the heading marker.
        fill_window_circle(cr, ROSE_CENTRE, 68);
        // The notch spans x 82-98, y 34-54. The circle's top is at y 112 - 68 = 44, so the two
        // shapes overlap by about 10 pixels and leave no gap between them.
        cairo_rectangle(cr, ROSE_CENTRE.x - 8, 34, 16, 20);
        cairo_fill(cr);
        break;
    case Window::arch:
    case Window::tall_arch: {
        // The map area with its top arched along the expanded rose.
        const double top = window == Window::tall_arch ? 21 : 34;
        // The circle's radius reaches just to the top of the rectangle, so the two touch at x 90
        // and the arch falls away to the sides: with top 34 the radius is 137 and the edge meets x
        // 10 near y 60. A clip can only be narrowed, so the restore is what lifts it for later
        // drawing.
        cairo_save(cr);
        cairo_rectangle(cr, 10, top, 160, 194 - top);
        cairo_clip(cr);
        fill_window_circle(cr, ARC_CENTRE, ARC_CENTRE.y - top);
        cairo_restore(cr);
        break;
    }
    }
}

// The rose frame's legends and ticks lie on the dark screen: anti-aliased.
void draw_mask(Canvas& canvas, Window window, Frame frame) {
    paint_window(canvas.window(), window);
    if (frame == Frame::rose) canvas.blend_edges_over(panel_colour::cover);
    draw_frame(canvas.art(), frame);
}

// One row per mask: the see-through shape and the fixed artwork drawn around it are chosen
// independently.
struct MaskEntry {
    int id;
    Window window;
    Frame frame;
};

// Each id here is that of a bitmap in sprites() plus one (0x4300 and 0x4301), so a new mode needs
// a row in both tables. The catalog's draw functions keep references to these rows, which
// therefore must stay at namespace scope.
const MaskEntry masks[] = {
    {0x3201, Window::rose_circle, Frame::rose},     {0x3401, Window::rose_circle, Frame::rose},
    {0x4501, Window::rose_circle, Frame::rose},     {0x3501, Window::rose_notched, Frame::rose},
    {0x1601, Window::arch, Frame::arc_track},       {0x2001, Window::arch, Frame::arc_track},
    {0x3601, Window::arch, Frame::arc_track},       {0x4001, Window::arch, Frame::arc_track},
    {0x4301, Window::arch, Frame::arc_track},       {0x4701, Window::arch, Frame::arc_track},
    {0x2601, Window::arch, Frame::heading_box},     {0x3001, Window::arch, Frame::heading_box},
    {0x3801, Window::arch, Frame::heading_box},     {0x4601, Window::arch, Frame::heading_box},
    {0x1201, Window::tall_arch, Frame::heading_box}, {0x1401, Window::tall_arch, Frame::arc_track},
};

// ---- failure overlay ----------------------------------------------------------------

void draw_overlay_arc(Canvas& canvas) {
    // These coordinates are still gauge pixels although the bitmap is only 119 x 190, so its top
    // left has to coincide with the gauge's. The artwork fits: the heading box ends at x 105 and
    // the aircraft symbol at y 185.
    cairo_t* cr = canvas.art();
    draw_heading_box(cr, false, true);
    draw_lubber_mark(cr);
    draw_track_line(cr);
}

void draw_overlay_map(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    draw_heading_box(cr, false, true);
    draw_boxed_flag(cr, "MAP", {90, 141});
}

// ---- sprite images (drawn about the bitmap centre) -----------------------------------

struct RoseStyle {
    // Pixels throughout. The ticks run inward from the radius, and numeral_inset is measured from
    // the radius to the middle of the numerals: for the large rose they are centred 136 - 22 = 114
    // pixels out, clear of the long ticks that end at 126.
    double radius, long_tick, short_tick, numeral_cap, numeral_inset;
};

void draw_rose(Canvas& canvas, const RoseStyle& rose) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const bool ten = degrees % 10 == 0;
        radial_tick(cr, c, rose.radius - (ten ? rose.long_tick : rose.short_tick), rose.radius, degrees,
                    ten ? 1.6 : 1.2, ink::white);
    }
    const Font numerals = legend_font(rose.numeral_cap);
    for (int degrees = 0; degrees < 360; degrees += 30) {
        // Upright at the top of the rose: each numeral turns with its direction.
        cairo_save(cr);
        // Moving the origin first makes the rotation turn about the rose's centre. At 90 degrees
        // the point straight above it swings to the right, where "9" is drawn. The save and
        // restore around each numeral keep the turns from adding up.
        cairo_translate(cr, c.x, c.y);
        cairo_rotate(cr, degrees * PI / 180);
        draw_text_centred(cr, numerals, std::to_string(degrees / 10), 0, -(rose.radius - rose.numeral_inset),
                          ink::white);
        cairo_restore(cr);
    }
}

// Two squares, 2 pixels apart, stand at the bitmap's top edge, so turning the bitmap about its
// centre carries them around the rose. In the 285-pixel bitmap they lie 132.5 to 141.5 pixels out,
// across the large rose's edge at 136.
void draw_heading_marker(Canvas& canvas, bool with_line) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    stroke_rect(cr, c.x - 9, 1, 8, 9, 2.0, ink::nd_magenta);
    stroke_rect(cr, c.x + 1, 1, 8, 9, 2.0, ink::nd_magenta);
    if (with_line) dashed_line(cr, {c.x, 11}, c, 1.5, 6, 4, ink::nd_magenta);
}

void draw_deviation_dots(cairo_t* cr, Point c, double radius) {
    for (double dx : {-30.0, -15.0, 15.0, 30.0}) fill_diamond(cr, {c.x + dx, c.y}, radius, ink::white);
}

// The stretch from 40 pixels above the centre to 40 below stays open for the dots; the separate
// 42-pixel deviation bar, reaching 21 each way, fits inside it.
void draw_course_pointer(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    line(cr, {c.x, 0}, {c.x, c.y - 62}, 2.0, ink::nd_magenta);
    fill_rect(cr, c.x - 3, c.y - 62, 6, 22, ink::white);
    fill_rect(cr, c.x - 3, c.y + 40, 6, 22, ink::white);
    dashed_line(cr, {c.x, c.y + 62}, {c.x, double(canvas.height())}, 2.0, 6, 4, ink::nd_magenta);
    draw_deviation_dots(cr, c, 3);
}

void draw_small_course_pointer(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    // The head's base is at 49 pixels above the centre and the stem starts at 50, so they overlap
    // by a pixel and show no seam. The open middle, 28 pixels each way, takes the 54-pixel bar.
    fill_polygon(cr, {{c.x, c.y - 60}, {c.x + 6, c.y - 49}, {c.x - 6, c.y - 49}}, ink::white);
    fill_rect(cr, c.x - 1.5, c.y - 50, 3, 22, ink::white);
    fill_rect(cr, c.x - 1.5, c.y + 28, 3, 24, ink::white);
    draw_deviation_dots(cr, c, 3);
}

// Drawn for no deviation, in the middle of the bitmap; any sideways shift has to come from how the
// bitmap is placed.
void draw_deviation_bar(Canvas& canvas, double length) {
    const Point c = centre_of(canvas);
    fill_rect(canvas.art(), c.x - 2, c.y - length / 2, 4, length, ink::nd_magenta);
}

void draw_station(Canvas& canvas, Rgb colour) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    cairo_new_path(cr);
    // With the path just cleared, the first cairo_line_to only sets the starting point. Six
    // corners 60 degrees apart make a hexagon, and closing the path joins its last corner
    // properly.
    for (int i = 0; i < 6; ++i) {
        const Point p = polar(c, 5, 30 + i * 60.0);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.4);
    set_colour(cr, colour);
    cairo_stroke(cr);
    stroke_rect(cr, c.x - 8, c.y - 8, 16, 16, 1.0, colour);
    fill_circle(cr, c, 1.2, colour);
}

// Points of 7.5 and notches of 2.2 pixels alternate every 45 degrees, giving a four-pointed star.
// The line starts 7 pixels below the centre, just inside the lower point, so the two meet.
void draw_waypoint(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const Point c = centre_of(canvas);
    line(cr, {c.x, c.y + 7}, {c.x, double(canvas.height())}, 1.5, ink::nd_magenta);
    cairo_new_path(cr);
    for (int i = 0; i < 8; ++i) {
        const Point p = polar(c, i % 2 == 0 ? 7.5 : 2.2, i * 45.0);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    set_colour(cr, ink::nd_magenta);
    cairo_fill(cr);
}

// ---- sliders, needles and legends --------------------------------------------------

void draw_altitude_arc(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    // Through both lower corners and the top centre: concave downward.
    const double chord = canvas.width() - 3, sagitta = canvas.height() - 3;
    // Radius from chord and height: in the 51 x 9 bitmap the chord is 48 and the height 6, so (576
    // + 36) / 12 = 51. The 1.5-pixel margin leaves room for the 2-pixel stroke. The height must be
    // above zero and no more than half the chord, because asin cannot give a half angle beyond a
    // quarter turn.
    const double radius = (chord * chord / 4 + sagitta * sagitta) / (2 * sagitta);
    const Point centre{canvas.width() / 2.0, 1.5 + radius};
    const double half = std::asin(chord / 2 / radius);
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, -PI / 2 - half, -PI / 2 + half);
    cairo_set_line_width(cr, 2.0);
    set_colour(cr, ink::nd_green);
    cairo_stroke(cr);
}

// The dots use the same offsets, 15 and 30 pixels, as those of the course pointers.
void draw_glideslope_scale(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const double x = 10.5, mid = canvas.height() / 2.0;
    for (double dy : {-30.0, -15.0, 15.0, 30.0}) fill_diamond(cr, {x, mid + dy}, 3, ink::white);
    // The centre bar starts where the dots do: on the centred rose the
    // scale stands beside the 90-degree tick, and a gap keeps the two apart.
    line(cr, {x - 3, mid}, {x + 4.5, mid}, 2.0, ink::white);
}

// The coordinates are written for the 6 x 5 bitmap and do not follow its size; the tip is at the
// right.
void draw_glideslope_pointer(Canvas& canvas) {
    fill_polygon(canvas.art(), {{0.2, 0.2}, {5.8, 2.5}, {0.2, 4.8}}, ink::nd_magenta);
}

void draw_north_arrow(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const double x = canvas.width() / 2.0;
    draw_text(cr, legend_font(8), "N", x, 0.5, Align::centre, ink::white, canvas.width());
    // The shaft starts 2 pixels below the tip, inside the arrowhead, so that its blunt end does
    // not blur the point.
    line(cr, {x, 12}, {x, 24.5}, 1.5, ink::white);
    fill_polygon(cr, {{x, 10}, {x + 3.3, 15.5}, {x - 3.3, 15.5}}, ink::white);
}

// The map turns this needle by the heading, and a needle's bitmap points
// right: so the aircraft is drawn nose to the right, and shows nose up at
// heading 0.
void draw_aircraft_symbol(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const double mid = 6.5;
    line(cr, {0.5, mid}, {14, mid}, 1.8, ink::white);          // fuselage, nose at the right
    line(cr, {8, 0}, {8, 13}, 1.8, ink::white);               // wings
    line(cr, {1.5, mid - 3.5}, {1.5, mid + 3.5}, 1.6, ink::white);   // tail
}

// Points right: the wind arrow's needle turns it to the wind's direction.
void draw_wind_arrow(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    const double mid = canvas.height() / 2.0;
    line(cr, {0.5, mid}, {12, mid}, 1.6, ink::white);
    fill_polygon(cr, {{canvas.width() - 0.2, mid}, {10.5, 0.2}, {10.5, canvas.height() - 0.2}}, ink::white);
}

// The bitmap's height is also the cap height asked for: a 6-pixel strip gets 6-pixel capitals,
// starting at its top left.
void draw_legend(Canvas& canvas, const char* text, Rgb colour) {
    canvas.blend_edges_over(panel_colour::cover);
    draw_text(canvas.art(), text_legend_font(canvas.height()), text, 0, 0, Align::left, colour, canvas.width());
}

// Three dashes where the DME digits stand (bitmap x 20-37).
void draw_dme_dashes(Canvas& canvas) {
    for (double x : {20.0, 27.0, 34.0}) fill_rect(canvas.art(), x, 2, 4, 2, ink::white);
}

// The order matters, as each layer covers the last: plate, ring, then the dark screen. The screen
// spans x 4-176, y 5-208, the same rectangle as ND_SCREEN in text_layout.cpp, which limits the
// texts; change them together.
void draw_bezel(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::plate);
    rounded_rect_path(cr, 1, 1, GAUGE_W - 2, GAUGE_H - 2, 6);
    cairo_set_line_width(cr, 1.5);
    set_colour(cr, ink::dial_ring);
    cairo_stroke(cr);
    rounded_rect_path(cr, 4, 5, GAUGE_W - 8, GAUGE_H - 9, 4);
    set_colour(cr, panel_colour::cover);
    cairo_fill(cr);
}

// ---- the table of sprites -----------------------------------------------------------

struct SpriteEntry {
    // The size also settles where the drawing goes, since the draw functions in this table work
    // from the bitmap's centre.
    int id;
    int width, height;
    DrawFunction draw;
};

const RoseStyle LARGE_ROSE{136, 10, 5, 11, 22};
const RoseStyle SMALL_ROSE{63, 6, 3, 7.5, 14};

std::vector<SpriteEntry> sprites() {
    // The style is captured by reference, so rose() may only be given something that outlives the
    // catalog, like the two constants above. The other helpers capture by value because their
    // parameters end with the call.
    auto rose = [](const RoseStyle& style) { return [&style](Canvas& canvas) { draw_rose(canvas, style); }; };
    auto marker = [](bool with_line) { return [with_line](Canvas& canvas) { draw_heading_marker(canvas, with_line); }; };
    auto bar = [](double length) { return [length](Canvas& canvas) { draw_deviation_bar(canvas, length); }; };
    auto station = [](Rgb colour) { return [colour](Canvas& canvas) { draw_station(canvas, colour); }; };
    return {
        {0x4300, 275, 275, rose(LARGE_ROSE)},   {0x3000, 275, 275, rose(LARGE_ROSE)},
        {0x4500, 134, 133, rose(SMALL_ROSE)},   {0x1400, 285, 285, marker(true)},
        {0x1200, 285, 285, marker(false)},      {0x3500, 141, 140, marker(false)},
        {0x2000, 275, 275, draw_course_pointer}, {0x3400, 134, 133, draw_small_course_pointer},
        {0x4700, 275, 275, bar(42)},            {0x3200, 134, 133, bar(54)},
        {0x4000, 161, 275, station(ink::nd_green)}, {0x2600, 161, 275, station(ink::nd_green)},
        {0x3600, 161, 275, station(ink::nd_blue)},  {0x3800, 161, 275, station(ink::nd_blue)},
        {0x1600, 275, 275, draw_waypoint},      {0x4600, 275, 275, draw_waypoint},
    };
}

void add(Catalog& catalog, int id, int w, int h, DrawFunction draw) { catalog.push_back({id, w, h, std::move(draw)}); }

}  // namespace

// Nothing is drawn here: each entry stores an id, a size and a function to draw with. Ids are not
// checked for duplicates.
void add_nav_display_art(Catalog& catalog) {
    add(catalog, 0x1700, GAUGE_W, GAUGE_H, draw_bezel);
    // The loop variable is a non-const reference so that each function can be moved out of the
    // temporary table, which lives until the loop ends.
    for (SpriteEntry& sprite : sprites()) add(catalog, sprite.id, sprite.width, sprite.height, std::move(sprite.draw));
    for (const MaskEntry& mask : masks)
        add(catalog, mask.id, GAUGE_W, GAUGE_H, [&mask](Canvas& canvas) { draw_mask(canvas, mask.window, mask.frame); });

    add(catalog, 0x2400, 17, 7, draw_wind_arrow);
    add(catalog, 0x4400, 14, 13, draw_aircraft_symbol);
    add(catalog, 0x2800, 6, 5, draw_glideslope_pointer);
    add(catalog, 0x4200, 51, 9, draw_altitude_arc);
    add(catalog, 0x1300, 7, 25, draw_north_arrow);

    // From here to 0x2701 each group has an empty bitmap under the id ending in 00 and its visible
    // forms under the ids after it, all of one size within the group, so that one can stand in for
    // another without moving.
    add(catalog, 0x1800, 43, 6, draw_empty);
    add(catalog, 0x1801, 43, 6, [](Canvas& canvas) { draw_legend(canvas, "DME", ink::white); });
    add(catalog, 0x2300, 43, 6, draw_empty);
    add(catalog, 0x2301, 43, 6, draw_dme_dashes);
    add(catalog, 0x2200, 23, 6, draw_empty);
    add(catalog, 0x2201, 23, 6, [](Canvas& canvas) { draw_legend(canvas, "VOR L", ink::nd_green); });
    add(catalog, 0x2202, 23, 6, [](Canvas& canvas) { draw_legend(canvas, "ILS", ink::nd_green); });
    add(catalog, 0x2700, 15, 65, draw_empty);
    add(catalog, 0x2701, 15, 65, draw_glideslope_scale);

    // The failure overlays: none, rose, arc and map. The rose one repeats the rose masks' frame,
    // with the same edge blending.
    add(catalog, 0x100, GAUGE_W, GAUGE_H, draw_empty);
    add(catalog, 0x101, GAUGE_W, GAUGE_H, [](Canvas& canvas) {
        canvas.blend_edges_over(panel_colour::cover);
        draw_rose_frame(canvas.art());
    });
    add(catalog, 0x102, 119, 190, draw_overlay_arc);
    add(catalog, 0x103, 119, 190, draw_overlay_map);
}

}  // namespace artgen
