// What every gauge module uses: its exports, the panel operations, the
// service-cycle skeleton, named-variable, token and flag helpers, the
// numeric helpers, the mouse-table frame and the element builders. The
// element chain and the text print have headers of their own.
//
// Gauges are plain static data and free functions: nothing here allocates.
#pragma once

#include <float.h>
#include <math.h>
#include <stdint.h>

#include <string_view>

#include "element_chain.h"
#include "element_list.h"
#include "gauge_records.h"
#include "mouse_table.h"
#include "text_print.h"
#include "token_catalogue.h"

#if defined(_WIN32)
#define GAUGE_EXPORT __declspec(dllexport)
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GAUGE_EXPORT GAUGESIMPORT ImportTable;
extern "C" GAUGE_EXPORT GAUGESLINKAGE Linkage;

// Defines the two exports of a module holding the one gauge HEADER, whose
// element table is CHAIN (read only by the element lister's build).
#define GAUGE_MODULE(HEADER, CHAIN)                                                  \
    static void module_init(void) {}                                                 \
    static void module_deinit(void) {}                                               \
    extern "C" {                                                                     \
    GAUGE_EXPORT GAUGESIMPORT ImportTable = {{PANELS_FUNCTION_TABLE_ID, nullptr}, {0, nullptr}}; \
    GAUGE_EXPORT GAUGESLINKAGE Linkage = {GAUGE_MODULE_ID, module_init,  module_deinit, 0, 0, \
                                          GAUGE_MODULE_VERSION, {&(HEADER), nullptr}};  \
    }                                                                                \
    GAUGE_ELEMENT_LIST(CHAIN)

// ---- panel operations ----------------------------------------------------
// The table is fetched from ImportTable at every call: the panel may store it
// at any time before it calls the gauge.

inline PANELS* panels() { return static_cast<PANELS*>(ImportTable.panels_entry.fn_ptr); }

inline void lookup_var(MODULE_VAR* var) { panels()->lookup_var(var); }
inline void initialize_var_by_name(MODULE_VAR* var, const char* name) {
    panels()->initialize_var_by_name(var, name);
}
inline void register_var_by_name(void* storage, int32_t type, const char* name) {
    panels()->register_var_by_name(storage, type, name);
}
inline void unregister_var_by_name(const char* name) { panels()->unregister_var_by_name(name); }
inline void trigger_key_event(uint32_t event_id, uint32_t value) {
    panels()->trigger_key_event(event_id, value);
}

inline void play_callout(const char* path) { PlaySoundA(path, nullptr, SND_ASYNC_FILENAME); }

// ---- named variables -----------------------------------------------------

struct NamedVarBinding {
    MODULE_VAR* var;
    const char* name;
};

struct PublishedVar {
    int32_t* storage;
    const char* name;
};

template <int N>
inline void bind_named_vars(const NamedVarBinding (&list)[N]) {
    for (int i = 0; i < N; ++i) initialize_var_by_name(list[i].var, list[i].name);
}

template <int N>
inline void publish_vars(const PublishedVar (&list)[N]) {
    for (int i = 0; i < N; ++i) register_var_by_name(list[i].storage, TYPE_INT32, list[i].name);
}

template <int N>
inline void withdraw_vars(const PublishedVar (&list)[N]) {
    for (int i = 0; i < N; ++i) unregister_var_by_name(list[i].name);
}

// The 32-bit integer a bound variable refers to.
inline int32_t named_value(const MODULE_VAR& var) { return *static_cast<const int32_t*>(var.var_ptr); }

// A switch counts as set only when it holds exactly `on`.
inline bool named_flag(const MODULE_VAR& var, int32_t on = 1) { return named_value(var) == on; }

// ---- token variables -------------------------------------------------------

// A token's value as the latest refresh left it.
inline double token_value(const MODULE_VAR& var) { return var.var_value.n; }
// The two tokens that do not come as numbers: packed digits, and a text
// that is the panel's own (never null once refreshed, but not trusted).
inline uint32_t token_bits(const MODULE_VAR& var) { return var.var_value.u; }
inline const char* token_text(const MODULE_VAR& var) { return var.var_value.p; }

template <int N>
inline void refresh_tokens(MODULE_VAR* const (&list)[N]) {
    for (int i = 0; i < N; ++i) lookup_var(list[i]);
}

// ---- service cycle -------------------------------------------------------

struct GaugeServices {
    void (*pre_install)(void);     // null when the gauge publishes nothing
    void (*pre_initialize)(void);
    void (*pre_update)(void);
    void (*first_draw)(void);      // start values, stored once
    void (*pre_kill)(void);        // null when the gauge publishes nothing
};

inline void run_if(void (*step)(void)) {
    if (step) step();
}

inline void dispatch_service(const GaugeServices& services, int32_t& first_draw_done, int32_t service_id) {
    switch (service_id) {
    case PANEL_SERVICE_PRE_INSTALL: run_if(services.pre_install); break;
    case PANEL_SERVICE_PRE_INITIALIZE: run_if(services.pre_initialize); break;
    case PANEL_SERVICE_PRE_UPDATE: run_if(services.pre_update); break;
    case PANEL_SERVICE_PRE_DRAW:
        if (first_draw_done == 0) {
            first_draw_done = 1;
            run_if(services.first_draw);
        }
        break;
    case PANEL_SERVICE_PRE_KILL: run_if(services.pre_kill); break;
    default: break;
    }
}

// ---- element flags -------------------------------------------------------

inline void set_hidden(ELEMENT_HEADER& element, bool hidden) {
    if (hidden)
        element.image_flags |= IMAGE_FLAG_HIDDEN;
    else
        element.image_flags &= ~uint32_t(IMAGE_FLAG_HIDDEN);
}

inline void show_when(ELEMENT_HEADER& element, bool visible) { set_hidden(element, !visible); }

inline void mark_updated(ELEMENT_HEADER& element) { element.image_flags |= IMAGE_FLAG_UPDATED; }

// ---- numbers -------------------------------------------------------------

// Toward zero; NaN, infinities and values outside the 32-bit range give
// INT32_MIN, as the processor's own conversion does.
inline int32_t truncate_to_int(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return int32_t(v);
    return INT32_MIN;
}

// Nearest 32-bit float (ties to even), overflowing to infinity; spelled out
// so that no out-of-range conversion is ever asked of the compiler.
inline float round_to_float(double v) {
    const double overflow = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (v >= overflow) return INFINITY;
    if (v <= -overflow) return -INFINITY;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return float(v);
}

// The whole digit of place p (10, 100, ...) of v; keeps the sign of v: the
// part of v below p cut off, the rest divided by p, its remainder by 10.
inline double place_digit(double v, double place) { return fmod((v - fmod(v, place)) / place, 10.0); }

// Two's-complement addition, as the hardware wraps it.
inline int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

inline double clamp_value(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Inside the band, both ends excluded; NaN is in no band.
inline bool strictly_between(double v, double lo, double hi) { return lo < v && v < hi; }

// ---- click handlers -------------------------------------------------------

// A click handler that runs ACTION(ARGS...). No handler reads the point or
// the flags, and every one answers 0; a gauge's key table then names its
// action with the action's arguments, one instance per key.
template <auto ACTION, auto... ARGS>
int32_t click_action(PIXPOINT*, uint32_t) {
    ACTION(ARGS...);
    return 0;
}

// A key that sends the simulator one of its key events.
template <uint32_t EVENT>
constexpr MOUSE_FUNCTION key_event = click_action<trigger_key_event, EVENT, uint32_t(0)>;

// ---- element records -------------------------------------------------------
// Each builder gives the record of one kind as a chain row holds it; the
// chain (element_chain.h) fills in the gauge and the links.

// No element reacts to simulated failures: every list holds only its end.
inline constexpr FAILURE_RECORD no_failures[1] = {{0, 0, 0}};

constexpr ELEMENT_HEADER element_header(int32_t kind, int32_t resource, PIXPOINT position, PIXPOINT ofs) {
    return ELEMENT_HEADER{kind,    resource, position, {0, 0}, ofs, nullptr, nullptr, nullptr,
                          no_failures, IMAGE_FLAGS_DEFAULT, 0, 0};
}

constexpr MODULE_VAR token_var(int32_t token) { return MODULE_VAR{token, nullptr, 0, {0.0}, {0.0}}; }
constexpr MODULE_VAR no_var() { return token_var(0); }
// A token's record by its catalogue name.
consteval MODULE_VAR token_var(std::string_view name) { return token_var(token_number(name)); }

// Calibration entry: the dial point the needle points at for `value`.
constexpr NONLINEARITY calibration(int32_t x, int32_t y, double value) { return NONLINEARITY{{x, y}, value, 0.0}; }

#define GAUGE_COUNT_OF(a) int32_t(sizeof(a) / sizeof((a)[0]))

constexpr ELEMENT_STATIC_IMAGE static_image(int32_t resource, PIXPOINT position) {
    return ELEMENT_STATIC_IMAGE{element_header(ELEMENT_TYPE_STATIC_IMAGE, resource, position, {0, 0})};
}

template <int N>
constexpr ELEMENT_NEEDLE needle(int32_t resource, PIXPOINT pivot, PIXPOINT bitmap_pivot, MODULE_VAR source,
                                NEEDLE_UPDATE_CALLBACK cb, const NONLINEARITY (&table)[N]) {
    return ELEMENT_NEEDLE{element_header(ELEMENT_TYPE_NEEDLE, resource, pivot, bitmap_pivot), source, cb, table, N, 0};
}

constexpr ELEMENT_ICON icon(int32_t resource, PIXPOINT position, MODULE_VAR source, ICON_UPDATE_CALLBACK cb,
                            int32_t states) {
    return ELEMENT_ICON{element_header(ELEMENT_TYPE_ICON, resource, position, {0, 0}), source, cb,
                        ICON_SWITCH_TYPE_STEP_TO, states};
}

// Text settings every string of one gauge shares.
struct StringStyle {
    const char* font_face;
    int32_t font_weight;
};

constexpr StringStyle COURIER_STYLE = {"Courier New", 100};
constexpr StringStyle ARIAL_STYLE = {"Arial", 200};
constexpr uint32_t STRING_TEXT_FLAGS = 0x4240;

constexpr ELEMENT_STRING string_box(PIXPOINT position, PIXPOINT box, uint32_t fg, uint32_t bg, StringStyle style,
                                    MODULE_VAR source, STRING_UPDATE_CALLBACK cb) {
    return ELEMENT_STRING{element_header(ELEMENT_TYPE_STRING, RESOURCE_NONE, position, {0, 0}),
                          {source, no_var(), no_var()},
                          nullptr,
                          0,
                          cb,
                          box,
                          fg,
                          bg,
                          bg,
                          style.font_face,
                          style.font_weight,
                          1,
                          0,
                          STRING_TEXT_FLAGS,
                          nullptr};
}

struct MovingChannel {
    MODULE_VAR source;
    double first;
    double second;
    MOVING_IMAGE_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_MOVING_IMAGE moving_image(int32_t resource, PIXPOINT position, MovingChannel x, MovingChannel y) {
    return ELEMENT_MOVING_IMAGE{element_header(ELEMENT_TYPE_MOVING_IMAGE, resource, position, {0, 0}),
                                x.source, x.first, x.second, x.cb, y.source, y.first, y.second, y.cb};
}

struct SliderChannel {
    MODULE_VAR source;
    double scale;
    SLIDER_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_SLIDER slider(int32_t resource, PIXPOINT position, SliderChannel x, SliderChannel y) {
    return ELEMENT_SLIDER{element_header(ELEMENT_TYPE_SLIDER, resource, position, {0, 0}),
                          x.source, x.scale, x.cb, y.source, y.scale, y.cb};
}

struct SpriteChannel {
    MODULE_VAR source;
    double scale;
    SPRITE_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_SPRITE sprite(int32_t resource, PIXPOINT position, PIXPOINT centre, SpriteChannel x,
                                SpriteChannel y, SpriteChannel angle) {
    return ELEMENT_SPRITE{element_header(ELEMENT_TYPE_SPRITE, resource, position, centre),
                          1.0f, 1.0f,
                          x.source, x.scale, x.cb,
                          y.source, y.scale, y.cb,
                          angle.source, angle.scale, angle.cb};
}
