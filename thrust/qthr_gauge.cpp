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

namespace qthr {
namespace {

// ---- bitmaps and geometry --------------------------------------------------

enum : int32_t {
    BMP_DIAL = 0x1600,         // 193 x 167
    BMP_EPR_NEEDLE = 0x1100,   // white bar 84 x 12
    BMP_LIMIT_MARKER = 0x1700, // bar 105 x 12 with a green chevron at its tip
    BMP_POWER_COVER = 0x1800,  // 0x1800 near-black cover, 0x1801 transparent
};

constexpr PIXPOINT GAUGE_ORIGIN = {0, 0};
constexpr PIXPOINT DIAL_PIVOT = {110, 62};
constexpr PIXPOINT NEEDLE_BITMAP_PIVOT = {0, 6};
constexpr PIXPOINT READOUT_POS = {109, 10};
constexpr PIXPOINT READOUT_BOX = {86, 50};
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t NO_BACKGROUND = 0;
constexpr int32_t TWO_STATES = 2;

constexpr double EPR_MIN = 1.0;
constexpr double EPR_MAX = 1.8;
constexpr double RUNNING_THRESHOLD = 10.0;

// ---- state -----------------------------------------------------------------

float epr_value;
float epr_limit;
int32_t power_state;
int32_t first_draw_done;

// Both builds refresh all four engine tokens, in this order.
MODULE_VAR eng1_epr = token_var("eng1_epr");
MODULE_VAR eng1_running = token_var("eng1_running");
MODULE_VAR eng2_running = token_var("eng2_running");
MODULE_VAR eng2_epr = token_var("eng2_epr");
MODULE_VAR* const token_vars[] = {&eng1_epr, &eng1_running, &eng2_running, &eng2_epr};

#if ENGINE_NUMBER == 1
MODULE_VAR& engine_epr = eng1_epr;
MODULE_VAR& engine_running = eng1_running;
#else
MODULE_VAR& engine_epr = eng2_epr;
MODULE_VAR& engine_running = eng2_running;
#endif

MODULE_VAR toga, clb, crz, con, power;
const NamedVarBinding bindings[] = {{&toga, "toga"}, {&clb, "clb"}, {&crz, "crz"}, {&con, "con"}, {&power, "power"}};

// Thrust-rating limits, tested in this order: the last rating set wins.
struct RatingLimit {
    MODULE_VAR* flag;
    float limit;
};
const RatingLimit rating_limits[] = {{&toga, 1.46f}, {&con, 1.44f}, {&clb, 1.38f}, {&crz, 1.34f}};

// ---- service ---------------------------------------------------------------

void pre_initialize() { bind_named_vars(bindings); }

void pre_update() {
    refresh_tokens(token_vars);
    epr_value = round_to_float(1.1 * token_value(engine_epr));
    for (const RatingLimit& rating : rating_limits)
        if (named_flag(*rating.flag)) epr_limit = rating.limit;
    power_state = named_value(power);
}

void first_draw() {
    epr_value = 0.0f;
    epr_limit = 1.3f;
    power_state = 0;
}

const GaugeServices services = {nullptr, pre_initialize, pre_update, first_draw, nullptr};

void gauge_service(GAUGEHDR*, int32_t service_id, uint32_t) { dispatch_service(services, first_draw_done, service_id); }

// ---- element callbacks -----------------------------------------------------

bool engine_is_running() { return token_value(engine_running) > RUNNING_THRESHOLD; }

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

constexpr auto mouse_areas = mouse_table();   // it takes no clicks
MouseRecords<mouse_areas.COUNT> mouse = mouse_records(mouse_areas);

// In drawing order, each over the ones before it.
constexpr auto chain = element_chain(
    // the dial with its arc, marks and readout frame
    element("dial", static_image(BMP_DIAL, GAUGE_ORIGIN)),
    // digital readout, two decimals, unclamped
    element("readout", string_box(READOUT_POS, READOUT_BOX, WHITE, NO_BACKGROUND, COURIER_STYLE, no_var(), readout_cb)),
    // white pressure-ratio needle
    element("epr_needle",
            needle(BMP_EPR_NEEDLE, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), epr_needle_cb, epr_needle_table)),
    // green limit marker of the selected thrust rating
    element("limit_marker",
            needle(BMP_LIMIT_MARKER, DIAL_PIVOT, NEEDLE_BITMAP_PIVOT, no_var(), limit_marker_cb, limit_marker_table)),
    // near-black cover while the panel has no power
    element("power_cover", icon(BMP_POWER_COVER, GAUGE_ORIGIN, no_var(), power_cover_cb, TWO_STATES)));

constinit GaugeDeclaration<decltype(chain)> gauge =
    declare_gauge(&gauge, GAUGE_NAME, chain, mouse.rects, gauge_service);

}  // namespace
}  // namespace qthr

GAUGE_MOUSE_LIST(qthr::mouse_areas);
GAUGE_MODULE(qthr::gauge.header, qthr::chain);
