// Switch panel: the plate with its legends, the toggles, the lit thrust
// rating buttons, the three knobs and the ALIGN lamp.
#include <cmath>
#include <iterator>

#include "../qswitch.h"
#include "catalog.h"
#include "text.h"

namespace artgen {

namespace {

using qswitch::Box;

// Draws the switch panel's bitmaps and lists them in a Catalog. add_switches_art pushes an id, a
// size and a drawing callback for each bitmap; the painting is done when a callback is run with a
// Canvas. Ids, boxes, legends and knob angles come from qswitch.h, which the panel's module uses
// as well, so the art and the click areas stay in step. The plate is painted in panel coordinates,
// the toggles, buttons, knobs and lamp each from 0,0 in a bitmap of their own.
Font legend_font(double cap) { return font_by_cap("Liberation Sans", true, cap); }

Point centre_of(const Box& box) { return {box.x + box.w / 2.0, box.y + box.h / 2.0}; }

// A legend centred above a control.
void label_above(cairo_t* cr, const Box& box, const char* text) {
    draw_text(cr, legend_font(5), text, box.x + box.w / 2.0, box.y - 9, Align::centre, ink::white);
}

// The position legends around a knob, each where its pointer stands.
void knob_legends(cairo_t* cr, const Box& knob, const char* const* legends, const double* angles, int count) {
    const Point centre = centre_of(knob);
    for (int i = 0; i < count; ++i) {
        // A 40-pixel knob puts its legends 27 pixels from the centre. At 45 degrees that is about
        // 19 pixels across and up, still within the corner of the knob's square bitmap, so
        // draw_knob must leave its corners unpainted or it would cover them.
        const Point at = polar(centre, knob.w / 2.0 + 7, angles[i]);
        draw_text_centred(cr, legend_font(4.5), legends[i], at.x, at.y, ink::white);
    }
}

void draw_plate(Canvas& canvas) {
    cairo_t* cr = canvas.art();
    fill_all(cr, ink::plate);
    stroke_rect(cr, 1, 1, qswitch::PANEL_W - 2, qswitch::PANEL_H - 2, 2.0, ink::bezel);
    // The rule at y 68 passes between the upper controls, which end at 22 + 36 = 58, and the
    // NAVAID legend at 82 - 9 = 73.
    line(cr, {6, 68}, {qswitch::PANEL_W - 6.0, 68}, 1.0, ink::bezel);
    label_above(cr, qswitch::POWER_TOGGLE, "POWER");
    label_above(cr, qswitch::STBY_TOGGLE, "STBY PWR");
    label_above(cr, qswitch::CALLOUTS_TOGGLE, "CALLOUTS");
    label_above(cr, qswitch::NAVAID_TOGGLE, "NAVAID");
    // 234 is the middle of the four rating buttons, which run from x 152 to 278 + 38 = 316. It is
    // a literal, so it has to be changed by hand if RATING_BUTTONS moves.
    draw_text(cr, legend_font(6), "THRUST RATING", 234, 10, Align::centre, ink::white);
    draw_text(cr, legend_font(6), "ND MODE", centre_of(qswitch::MODE_KNOB).x, 123, Align::centre, ink::white);
    draw_text(cr, legend_font(6), "ND RANGE", centre_of(qswitch::RANGE_KNOB).x, 123, Align::centre, ink::white);
    draw_text(cr, legend_font(6), "IRS", centre_of(qswitch::IRS_KNOB).x, 123, Align::centre, ink::white);
    knob_legends(cr, qswitch::MODE_KNOB, qswitch::MODE_LEGENDS, qswitch::MODE_ANGLES, qswitch::MODE_POSITIONS);
    knob_legends(cr, qswitch::RANGE_KNOB, qswitch::RANGE_LEGENDS, qswitch::RANGE_ANGLES, qswitch::RANGE_POSITIONS);
    knob_legends(cr, qswitch::IRS_KNOB, qswitch::IRS_LEGENDS, qswitch::IRS_ANGLES, qswitch::IRS_POSITIONS);
}

// A bat-handle toggle in its slot: up when on.
void draw_toggle(Canvas& canvas, bool on) {
    cairo_t* cr = canvas.art();
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    fill_circle(cr, {cx, cy}, 9, ink::bezel_dark);
    stroke_circle(cr, {cx, cy}, 9, 1.5, ink::key_edge);
    // In a bitmap 36 high the tip is at y 5 when on and 31 when off; the tip's radius of 4 keeps
    // it inside the bitmap either way.
    const double tip_y = on ? 5 : canvas.height() - 5.0;
    line(cr, {cx, cy}, {cx, tip_y}, 5.0, ink::light_grey);
    fill_circle(cr, {cx, tip_y}, 4, ink::white);
}

// A square push button with its legend, lit green while selected.
void draw_rating_button(Canvas& canvas, const char* legend, bool lit) {
    cairo_t* cr = canvas.art();
    // Filling the whole bitmap first and then a face inset by 2 leaves a 2-pixel border and no
    // unpainted pixel.
    fill_rect(cr, 0, 0, canvas.width(), canvas.height(), ink::key_edge);
    fill_rect(cr, 2, 2, canvas.width() - 4.0, canvas.height() - 4.0, lit ? ink::epr_green : ink::key_face);
    draw_text_centred(cr, legend_font(6), legend, canvas.width() / 2.0, canvas.height() / 2.0,
                      lit ? ink::dial_face : ink::light_grey);
}

// A round knob with a white pointer at `degrees`.
void draw_knob(Canvas& canvas, double degrees) {
    cairo_t* cr = canvas.art();
    const Point centre{canvas.width() / 2.0, canvas.height() / 2.0};
    fill_circle(cr, centre, canvas.width() / 2.0 - 3, ink::bezel_dark);
    stroke_circle(cr, centre, canvas.width() / 2.0 - 3, 1.5, ink::key_edge);
    radial_tick(cr, centre, 2, canvas.width() / 2.0 - 5, degrees, 4.0, ink::white);
}

void draw_align_lamp(Canvas& canvas, bool lit) {
    cairo_t* cr = canvas.art();
    fill_rect(cr, 0, 0, canvas.width(), canvas.height(), ink::lamp_disc);
    fill_rect(cr, 2, 2, canvas.width() - 4.0, canvas.height() - 4.0, lit ? ink::lamp_amber : ink::lamp_unlit);
    draw_text_centred(cr, legend_font(6), "ALIGN", canvas.width() / 2.0, canvas.height() / 2.0,
                      lit ? ink::dial_face : ink::light_grey);
}

// The order of `angles` must be that of the selector's values, because the module shows first_id
// plus the value: range position 3 shows 0x2403, whose pointer stands at 20 degrees.
void add_knob(Catalog& catalog, int first_id, const double* angles, int count) {
    for (int i = 0; i < count; ++i) {
        const double degrees = angles[i];
        catalog.push_back({first_id + i, qswitch::KNOB_SIZE, qswitch::KNOB_SIZE,
                           [degrees](Canvas& canvas) { draw_knob(canvas, degrees); }});
    }
}

}  // namespace

void add_switches_art(Catalog& catalog) {
    catalog.push_back({qswitch::BMP_PANEL, qswitch::PANEL_W, qswitch::PANEL_H, draw_plate});
    const Box toggle = qswitch::TOGGLE_SIZE;
    catalog.push_back({qswitch::BMP_TOGGLE, toggle.w, toggle.h, [](Canvas& canvas) { draw_toggle(canvas, false); }});
    catalog.push_back({qswitch::BMP_TOGGLE + 1, toggle.w, toggle.h, [](Canvas& canvas) { draw_toggle(canvas, true); }});
    for (int i = 0; i < qswitch::RATING_COUNT; ++i) {
        const Box& button = qswitch::RATING_BUTTONS[i];
        // The callbacks keep this pointer after the loop has ended, which works because the
        // legends are string literals.
        const char* legend = qswitch::RATING_LEGENDS[i];
        // Matches rating_bitmap in the module: index 2 gives 0x2220 unlit and 0x2221 lit.
        const int id = qswitch::BMP_RATING_BUTTON + i * qswitch::RATING_BUTTON_STEP;
        catalog.push_back({id, button.w, button.h, [legend](Canvas& c) { draw_rating_button(c, legend, false); }});
        catalog.push_back({id + 1, button.w, button.h, [legend](Canvas& c) { draw_rating_button(c, legend, true); }});
    }
    add_knob(catalog, qswitch::BMP_MODE_KNOB, qswitch::MODE_ANGLES, qswitch::MODE_POSITIONS);
    add_knob(catalog, qswitch::BMP_RANGE_KNOB, qswitch::RANGE_ANGLES, qswitch::RANGE_POSITIONS);
    add_knob(catalog, qswitch::BMP_IRS_KNOB, qswitch::IRS_ANGLES, qswitch::IRS_POSITIONS);
    const Box lamp = qswitch::ALIGN_LAMP;
    catalog.push_back({qswitch::BMP_ALIGN_LAMP, lamp.w, lamp.h, [](Canvas& canvas) { draw_align_lamp(canvas, false); }});
    catalog.push_back({qswitch::BMP_ALIGN_LAMP + 1, lamp.w, lamp.h, [](Canvas& canvas) { draw_align_lamp(canvas, true); }});
}

}  // namespace artgen
