// Speeds unit: bezel with its keys, the ten page images with their fixed
// labels, the T patch of the PROGRESS page and the screen cover.
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

#include "catalog.h"
#include "text.h"

namespace artgen {

namespace {

constexpr int BEZEL_W = 310, BEZEL_H = 288, COVER_H = 223;
// The screen, in gauge pixels; every page image lies exactly on it.
constexpr double SCREEN_X = 54, SCREEN_Y = 38;
constexpr int PAGE_W = 203, PAGE_H = 160;

// ---- bezel ---------------------------------------------------------------------

struct KeyBox {
    double x, y, w, h;
};

// Line-select keys, under their mouse areas (1L-6L, then 1R-6R).
const KeyBox line_select_keys[] = {
    {4, 58, 18, 15},   {4, 84, 18, 14},   {5, 108, 17, 15},  {5, 133, 17, 14},  {5, 156, 17, 16},  {5, 180, 17, 16},
    {288, 59, 19, 15}, {288, 84, 19, 14}, {288, 108, 19, 15}, {288, 133, 19, 14}, {288, 157, 19, 15}, {288, 182, 19, 15},
};

struct FunctionKey {
    const char* label;   // lines separated by '\n'
    KeyBox box;
};

// Page keys in two rows of five; the ones that act sit under their mouse areas.
const FunctionKey function_keys[] = {
    {"MENU", {37, 232, 34, 23}},       {"RTE", {77, 233, 33, 21}},   {"CLB", {116, 233, 31, 21}},
    {"CRZ", {155, 233, 31, 21}},       {"DES", {194, 233, 31, 21}},  {"DIR\nINTC", {37, 262, 34, 22}},
    {"LEGS", {77, 262, 33, 22}},       {"DEP\nARR", {116, 262, 33, 22}}, {"HOLD", {155, 262, 33, 22}},
    {"PROG", {192, 262, 35, 22}},      {"EXEC", {240, 262, 34, 22}},
};

void draw_key_body(cairo_t* cr, const KeyBox& k) {
    rounded_rect_path(cr, k.x + 0.5, k.y + 0.5, k.w - 1, k.h - 1, 3);
    set_colour(cr, ink::key_face);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    set_colour(cr, ink::key_edge);
    cairo_stroke(cr);
}

void draw_line_select_key(cairo_t* cr, const KeyBox& k) {
    draw_key_body(cr, k);
    const double mid = k.y + k.h / 2;
    line(cr, {k.x + 5, mid}, {k.x + k.w - 5, mid}, 1.5, ink::white);
    // A stub toward the screen row the key selects.
    const bool left = k.x < SCREEN_X;
    const double from = left ? k.x + k.w + 2 : SCREEN_X + PAGE_W + 5, to = left ? SCREEN_X - 5 : k.x - 2;
    line(cr, {from, mid}, {to, mid}, 1.0, ink::light_grey);
}

void draw_function_key(cairo_t* cr, const FunctionKey& key) {
    draw_key_body(cr, key.box);
    std::vector<std::string> lines;
    std::istringstream split(key.label);
    for (std::string part; std::getline(split, part, '\n');) lines.push_back(part);
    const Font font = font_by_cap("Liberation Sans", true, 5.5);
    const double pitch = 8, cx = key.box.x + key.box.w / 2;
    const double first = key.box.y + key.box.h / 2 - pitch * (double(lines.size()) - 1) / 2;
    for (size_t i = 0; i < lines.size(); ++i)
        draw_text_centred(cr, font, lines[i], cx, first + pitch * double(i), ink::white);
    if (std::string(key.label) == "EXEC")
        fill_rect(cr, key.box.x + 6, key.box.y + 3, key.box.w - 12, 2.5, ink::exec_lamp);
}

void draw_brightness_knob(cairo_t* cr) {
    const Point centre{258, 244};
    fill_circle(cr, centre, 10, ink::key_edge);
    fill_circle(cr, centre, 8, ink::key_face);
    radial_tick(cr, centre, 2, 8, 315, 1.5, ink::white);
    draw_text(cr, font_by_cap("Liberation Sans", true, 5.5), "BRT", 272, 241, Align::left, ink::white);
}

void draw_bezel(Canvas& canvas, bool dark_screen) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::bezel);
    rounded_rect_path(cr, 1.5, 1.5, BEZEL_W - 3, BEZEL_H - 3, 8);
    cairo_set_line_width(cr, 2);
    set_colour(cr, ink::bezel_dark);
    cairo_stroke(cr);
    fill_rect(cr, SCREEN_X - 4, SCREEN_Y - 4, PAGE_W + 8, PAGE_H + 8, ink::bezel_dark);
    fill_rect(cr, SCREEN_X, SCREEN_Y, PAGE_W, PAGE_H, dark_screen ? panel_colour::cover : panel_colour::cdu_screen);
    for (const KeyBox& key : line_select_keys) draw_line_select_key(cr, key);
    for (const FunctionKey& key : function_keys) draw_function_key(cr, key);
    draw_brightness_knob(cr);
}

// ---- pages ---------------------------------------------------------------------

// Rows and columns of the page artwork, in gauge pixels: small labels 7
// pixels high, large text as the display lines print it.
constexpr double LEFT = 54, LABEL_LEFT = 55, RIGHT = 255.5, CENTRE = 155.5, COUNT_X = 227;
constexpr double TITLE_Y = 39;
constexpr double BOTTOM_ROW = 188;

// The large text is the display lines' font, as the panel sets them: a
// 14-pixel cell centred in each line's 18-pixel box, whose top lies three
// rows above the row the page tables name.
constexpr double LINE_BOX_H = 18, LINE_CELL = 14, ROW_BELOW_BOX_TOP = 3;
Font large_font() { return font_by_cell("Liberation Mono", false, LINE_CELL); }
Font small_font() { return font_by_cap("Liberation Mono", false, 7); }

// The top of the large capitals in a row, where a display line's would be.
double large_row(double row) {
    return row - ROW_BELOW_BOX_TOP + (LINE_BOX_H - LINE_CELL) / 2 + cap_top_in_cell(large_font());
}

enum class Size { small, large };

struct PageText {
    Size size;
    Align align;
    double x, y;   // gauge pixels: the anchor per align, the top of the capitals
    const char* text;
    double max_width = 0;
};

struct PageRule {
    double y;
    bool dotted;
};

struct Page {
    int id;
    const char* title;
    const char* count;   // empty: no page count
    std::vector<PageText> texts;
    std::vector<PageRule> rules;
    bool headwind_label = false;
};

// Text helpers for the tables below.
PageText label_l(double y, const char* t) { return {Size::small, Align::left, LABEL_LEFT, y, t}; }
PageText label_r(double y, const char* t) { return {Size::small, Align::right, RIGHT, y, t}; }
PageText label_c(double y, const char* t) { return {Size::small, Align::centre, CENTRE, y, t}; }
PageText unit_r(double y, const char* t) { return {Size::small, Align::right, RIGHT, y + 3, t}; }
PageText unit_at(double x, double y, const char* t) { return {Size::small, Align::left, x, y + 3, t}; }
PageText text_l(double y, const char* t) { return {Size::large, Align::left, LEFT, large_row(y), t}; }
PageText text_r(double y, const char* t) { return {Size::large, Align::right, RIGHT, large_row(y), t}; }
PageText text_c(double y, const char* t) { return {Size::large, Align::centre, CENTRE, large_row(y), t}; }
// Fixed text squeezed between two display lines.
PageText text_between(double x0, double x1, double y, const char* t) {
    return {Size::large, Align::left, x0, large_row(y), t, x1 - x0};
}

// Display lines print three characters of the large font from the given x.
double after_digits(double x, int characters) { return x + characters * measure_text(large_font(), "0").advance; }

const std::vector<Page>& pages() {
    static const std::vector<Page> table = {
        {0x3900, "INIT/REF INDEX", "1/1",
         {text_l(63, "<IDENT"), text_l(88, "<POS"), text_l(113, "<PERF"), text_l(138, "<TAKEOFF"),
          text_l(163, "<APPROACH")},
         {}},
        {0x4000, "APPROACH REF", "",
         {label_l(54, "GROSS WT"), label_c(54, "FLAPS"), label_r(54, "VREF"), text_c(63, "20\u00b0"),
          text_c(88, "25\u00b0"), text_c(113, "30\u00b0"), unit_r(63, "KT"), unit_r(88, "KT"), unit_r(113, "KT"),
          text_l(BOTTOM_ROW, "<INDEX")},
         {{181, false}}},
        {0x4100, "TAKEOFF REF", "1/1",
         {label_r(54, "MAX EPR"), label_c(79, "FLAPS"), label_r(79, "V1"), unit_r(88, "KT"), label_c(104, "TRIM"),
          label_r(104, "VR"), unit_r(113, "KT"), label_c(129, "GW"), label_r(129, "V2"), unit_r(138, "KT"),
          label_l(154, "TEMP SEL"), text_l(163, "45\u00b0C"), text_l(BOTTOM_ROW, "<INDEX")},
         {{181, false}}},
        {0x4200, "PERF INIT", "1/1",
         {label_l(54, "GROSS WT"), label_r(54, "CRZ ALT"), label_l(79, "FUEL"), unit_at(after_digits(62, 4) + 5, 88, "CALC"),
          label_r(79, "CRZ WIND"), text_r(88, "270\u00b0/ 45"), label_l(104, "ZFW"), label_r(104, "ISA DEV"),
          text_r(113, "3\u00b0C"), label_l(129, "RESERVES"), label_r(129, "T/C OAT"), text_r(138, "---\u00b0C"),
          label_l(154, "COST INDEX"), label_r(154, "TRANS ALT"), text_r(163, "18000"), text_l(BOTTOM_ROW, "<INDEX"),
          text_r(BOTTOM_ROW, "TAKEOFF>")},
         {{182, true}}},
        {0x4300, "POS INIT", "1/2",
         {label_r(54, "LAST POS"), text_r(63, "N47\u00b027.0 W122\u00b018.5"), label_l(79, "REF AIRPORT"),
          label_l(104, "GATE"), label_r(129, "SET IRS POS"), label_l(154, "GMT"), text_l(BOTTOM_ROW, "<INDEX")},
         {{181, false}}},
        {0x4400, "PROGRESS", "1/1",
         {label_c(54, "WIND"), label_r(54, "X/WIND"), text_between(after_digits(123, 3), 165, 63, "\u00b0/"),
          label_l(104, "TAS"), unit_at(after_digits(54, 3) + 3, 113, "KT"), label_r(104, "SAT"), unit_at(after_digits(222, 3) + 0.5, 113, "C"),
          {Size::small, Align::centre, 161.5, 129, "FUEL USED"}, unit_at(LABEL_LEFT, 138, "L"),
          {Size::small, Align::right, 145, 141, "TOT"}, {Size::small, Align::right, 223, 141, "R"},
          label_c(166, "FUEL QTY"), label_l(179, "TOTALIZER"), label_r(179, "CALCULATED")},
         {},
         true},
        {0x4500, "IDENT", "1/1",
         {label_l(54, "MODEL"), label_r(54, "ENGINES"), text_l(63, "TWINJET-2"), text_r(63, "TF-45C"),
          label_l(79, "NAV DATA"), text_l(88, "WORLD 0201"), label_l(129, "OP PROGRAM"), text_l(138, "100200-001"),
          label_l(154, "DRAG FACTOR"), label_r(154, "F-F FACTOR"), text_l(163, "+0.0"), text_r(163, "+0.0"),
          text_l(BOTTOM_ROW, "<INDEX"), text_r(BOTTOM_ROW, "POS INIT>")},
         {}},
        {0x4600, "ECON CLB", "1/1",
         {label_l(54, "CRZ ALT"), label_l(79, "ECON SPD"), label_l(104, "SPD TRANS"), text_l(113, "250/10000"),
          label_l(129, "SPD RESTR"), text_l(138, "---/-----"), label_r(129, "MAX ANGLE"), text_r(138, "211")},
         {{156, false}}},
        {0x4700, "ECON CRZ", "1/1",
         {label_l(54, "CRZ ALT"), label_c(54, "OPT"), text_c(63, "FL408"), label_l(79, "ECON SPD"),
          label_r(104, "ACTUAL WIND"), text_between(after_digits(192, 3), 234, 113, "\u00b0/")},
         {{156, false}}},
        {0x4800, "ECON DES", "1/1",
         {label_l(79, "ECON SPD"), label_l(104, "SPD TRANS"), text_l(113, "240/10000"), label_l(129, "SPD RESTR"),
          text_l(138, "---/------")},
         {{156, false}}},
    };
    return table;
}

// The H of H/WIND sits in the lower right corner of the T patch (14 x 23 at
// the screen's top left, the same origin as the page), so that the patch's T
// lands on it.
constexpr int PATCH_W = 14, PATCH_H = 23;
constexpr double HEADWIND_LABEL_Y = 54;

struct HeadwindGeometry {
    double letter_x;   // origin of the H, and of the patch's T, gauge pixels
    double rest_x;     // origin of "/WIND"
};

HeadwindGeometry headwind_geometry() {
    const Font font = small_font();
    const TextExtents h = measure_text(font, "H");
    const double patch_right = SCREEN_X + PATCH_W;
    // One pixel column of screen colour to the right of the H, inside the patch.
    const double letter_x = patch_right - 1 - h.ink_right;
    const TextExtents slash = measure_text(font, "/WIND");
    const double rest_x = std::max(letter_x + h.advance, patch_right - slash.ink_left);
    if (letter_x + h.ink_left < SCREEN_X || HEADWIND_LABEL_Y + h.ink_bottom > SCREEN_Y + PATCH_H)
        throw std::logic_error("the H of H/WIND does not fit under the T patch");
    return {letter_x, rest_x};
}

void draw_headwind_label(cairo_t* cr) {
    const HeadwindGeometry g = headwind_geometry();
    draw_text(cr, small_font(), "H", g.letter_x, HEADWIND_LABEL_Y, Align::left, ink::cdu_green);
    draw_text(cr, small_font(), "/WIND", g.rest_x, HEADWIND_LABEL_Y, Align::left, ink::cdu_green);
}

void draw_page_rule(cairo_t* cr, const PageRule& rule) {
    const double y = rule.y + 0.5;
    if (rule.dotted)
        dashed_line(cr, {LABEL_LEFT, y}, {RIGHT, y}, 1.0, 1.0, 2.0, ink::cdu_green);
    else
        dashed_line(cr, {LABEL_LEFT, y}, {RIGHT, y}, 1.0, 4.0, 3.0, ink::cdu_green);
}

void draw_page(Canvas& canvas, const Page& page) {
    cairo_t* cr = canvas.art();
    fill_all(cr, panel_colour::cdu_screen);
    cairo_save(cr);
    cairo_translate(cr, -SCREEN_X, -SCREEN_Y);
    draw_text(cr, large_font(), page.title, CENTRE, TITLE_Y, Align::centre, ink::cdu_green);
    if (*page.count) draw_text(cr, large_font(), page.count, COUNT_X, TITLE_Y, Align::left, ink::cdu_green);
    for (const PageText& t : page.texts)
        draw_text(cr, t.size == Size::large ? large_font() : small_font(), t.text, t.x, t.y, t.align, ink::cdu_green,
                  t.max_width);
    for (const PageRule& rule : page.rules) draw_page_rule(cr, rule);
    if (page.headwind_label) draw_headwind_label(cr);
    cairo_restore(cr);
}

// The T takes the H's own place in the label's font, so that the patch
// prints T/WIND exactly as the page would have.
void draw_tailwind_patch(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    fill_all(cr, panel_colour::cdu_screen);
    draw_text(cr, small_font(), "T", headwind_geometry().letter_x - SCREEN_X, HEADWIND_LABEL_Y - SCREEN_Y, Align::left,
              ink::cdu_green);
}

}  // namespace

void add_speeds_unit_art(Catalog& catalog) {
    catalog.push_back({0x100, BEZEL_W, BEZEL_H, [](Canvas& canvas) { draw_bezel(canvas, false); }});
    for (const Page& page : pages()) {
        catalog.push_back({page.id, PAGE_W, PAGE_H, draw_empty});
        catalog.push_back({page.id + 1, PAGE_W, PAGE_H, [&page](Canvas& canvas) { draw_page(canvas, page); }});
    }
    catalog.push_back({0x4900, PATCH_W, PATCH_H, draw_empty});
    catalog.push_back({0x4901, PATCH_W, PATCH_H, draw_tailwind_patch});
    catalog.push_back({0x5000, BEZEL_W, COVER_H, [](Canvas& canvas) { draw_bezel(canvas, true); }});
    catalog.push_back({0x5001, BEZEL_W, COVER_H, draw_empty});
}

}  // namespace artgen
