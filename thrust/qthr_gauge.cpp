// Engine pressure ratio gauge. One source, built once per engine: the build
// defines ENGINE_NUMBER (1 or 2) and nothing else differs.
#include "gauge_frame.h"

#if ENGINE_NUMBER == 1
#define GAUGE_NAME "qthr1"
#elif ENGINE_NUMBER == 2
#define GAUGE_NAME "qthr2"
#else
#error "ENGINE_NUMBER must be 1 or 2"
#endif

namespace {

// ---- bitmaps and geometry --------------------------------------------------

enum : int32_t {
    BMP_DIAL = 0x1600,         // 193 x 167
    BMP_EPR_NEEDLE = 0x1100,   // white bar 84 x 12
    BMP_LIMIT_MARKER = 0x1700, // bar 105 x 12 with a green chevron at its tip
    BMP_POWER_COVER = 0x1800,  // 0x1800 near-black cover, 0x1801 transparent
};

constexpr PIXPOINT DIAL_PIVOT = {110, 62};
constexpr PIXPOINT NEEDLE_BITMAP_PIVOT = {0, 6};
constexpr uint32_t WHITE = 0xFFFFFF;

constexpr double EPR_MIN = 1.0;
constexpr double EPR_MAX = 1.8;
constexpr double RUNNING_THRESHOLD = 10.0;

// ---- state -----------------------------------------------------------------

float epr_value;
float epr_limit;
int32_t power_state;
int32_t first_draw_done;

// Both builds refresh all four engine tokens, in this order.
MODULE_VAR eng1_epr = token_var(0x276);
MODULE_VAR eng1_running = token_var(0x271);
MODULE_VAR eng2_running = token_var(0x284);
MODULE_VAR eng2_epr = token_var(0x289);
MODULE_VAR* const token_vars[] = {&eng1_epr, &eng1_running, &eng2_running, &eng2_epr};

#if ENGINE_NUMBER == 1
MODULE_VAR& engine_epr = eng1_epr;
MODULE_VAR& engine_running = eng1_running;
#else
MODULE_VAR& engine_epr = eng2_epr;
MODULE_VAR& engine_running = eng2_running;
#endif

MODULE_VAR toga, clb, crz, con, power;
const NAMED_VAR_BINDING bindings[] = {{&toga, "toga"}, {&clb, "clb"}, {&crz, "crz"}, {&con, "con"}, {&power, "power"}};

// Thrust-rating limits, tested in this order: the last rating set wins.
struct RATING_LIMIT {
    MODULE_VAR* flag;
    float limit;
};
const RATING_LIMIT rating_limits[] = {{&toga, 1.46f}, {&con, 1.44f}, {&clb, 1.38f}, {&crz, 1.34f}};

// ---- service ---------------------------------------------------------------

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    refresh_tokens(token_vars);
    epr_value = round_to_float(1.1 * engine_epr.var_value.n);
    for (const RATING_LIMIT& rating : rating_limits)
        if (named_flag(*rating.flag)) epr_limit = rating.limit;
    power_state = named_value(power);
}

void first_draw() {
    epr_value = 0.0f;
    epr_limit = 1.3f;
    power_state = 0;
}

const GAUGE_SERVICES services = {nullptr, pre_initialize, pre_update, first_draw, nullptr};

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

// ---- element callbacks -----------------------------------------------------

bool engine_is_running() { return engine_running.var_value.n > RUNNING_THRESHOLD; }

double epr_needle_cb(ELEMENT_NEEDLE* element) {
    show_when(element->header, engine_is_running());
    return clamp_value(epr_value, EPR_MIN, EPR_MAX);
}

double readout_cb(ELEMENT_STRING* element) {
    show_when(element->header, engine_is_running());
    print_text(element, "%.2f", double(epr_value));
    return epr_value;
}

double limit_marker_cb(ELEMENT_NEEDLE*) { return epr_limit; }

double power_cover_cb(ELEMENT_ICON*) { return power_state; }

// ---- declarations ----------------------------------------------------------

const NONLINEARITY epr_needle_table[] = {
    calibration(166, 134, 1.0),
    calibration(57, 125, 1.4),
    calibration(59, 4, 1.8),
};

const NONLINEARITY limit_marker_table[] = {
    calibration(166, 133, 1.0),
    calibration(59, 122, 1.4),
    calibration(59, 4, 1.8),
};

MOUSERECT mouse_rects[] = {mouse_parent(), mouse_end_parent(), mouse_end_table()};

extern ELEMENT_STATIC_IMAGE dial;
ELEMENT_HEADER* root_element = &dial.header;
GAUGEHDR gauge = gauge_header(GAUGE_NAME, &root_element, mouse_rects, gauge_service);

extern ELEMENT_STRING readout;
extern ELEMENT_NEEDLE epr_needle, limit_marker;
extern ELEMENT_ICON power_cover;

ELEMENT_HEADER* after_dial[] = {&readout.header, nullptr};
ELEMENT_HEADER* after_readout[] = {&epr_needle.header, nullptr};
ELEMENT_HEADER* after_epr_needle[] = {&limit_marker.header, nullptr};
ELEMENT_HEADER* after_limit_marker[] = {&power_cover.header, nullptr};

}  // namespace

GAUGE_NO_FAILURES;

namespace {

// 1: the dial with its arc, marks and readout frame
ELEMENT_STATIC_IMAGE dial = static_image(BMP_DIAL, {0, 0}, &gauge, after_dial);
// 2: digital readout, two decimals, unclamped
ELEMENT_STRING readout =
    string_box({109, 10}, {86, 50}, WHITE, 0, COURIER_STYLE, no_var(), readout_cb, &gauge, after_readout);
// 3: white pressure-ratio needle
ELEMENT_NEEDLE epr_needle = needle(BMP_EPR_NEEDLE, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), epr_needle_cb,
                                   epr_needle_table, &gauge, after_epr_needle);
// 4: green limit marker of the selected thrust rating
ELEMENT_NEEDLE limit_marker = needle(BMP_LIMIT_MARKER, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), limit_marker_cb,
                                     limit_marker_table, &gauge, after_limit_marker);
// 5: near-black cover while the panel has no power
ELEMENT_ICON power_cover = icon(BMP_POWER_COVER, {0, 0}, no_var(), power_cover_cb, 2, &gauge, nullptr);

}  // namespace

GAUGE_MODULE(gauge);
