// What every gauge module uses: its exports, the panel operations, the
// service-cycle skeleton, named-variable and flag helpers, the numeric
// helpers and the mouse-table frame.
//
// Gauges are plain static data and free functions: nothing here allocates.
#pragma once

#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <type_traits>

#include "gauge_records.h"

#if defined(_WIN32)
#define GAUGE_EXPORT __declspec(dllexport)
#else
#define GAUGE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GAUGE_EXPORT GAUGESIMPORT ImportTable;
extern "C" GAUGE_EXPORT GAUGESLINKAGE Linkage;

// Defines the two exports of a module holding the one gauge HEADER.
#define GAUGE_MODULE(HEADER)                                                         \
    static void module_init(void) {}                                                 \
    static void module_deinit(void) {}                                               \
    extern "C" {                                                                     \
    GAUGE_EXPORT GAUGESIMPORT ImportTable = {{PANELS_FUNCTION_TABLE_ID, nullptr}, {0, nullptr}}; \
    GAUGE_EXPORT GAUGESLINKAGE Linkage = {GAUGE_MODULE_ID, module_init,  module_deinit, 0, 0, \
                                          GAUGE_MODULE_VERSION, {&(HEADER), nullptr}};  \
    }                                                                                \
    static_assert(true, "")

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

struct NAMED_VAR_BINDING {
    MODULE_VAR* var;
    const char* name;
};

struct PUBLISHED_VAR {
    int32_t* storage;
    const char* name;
};

template <int N>
inline void bind_named_vars(const NAMED_VAR_BINDING (&list)[N]) {
    for (int i = 0; i < N; ++i) initialize_var_by_name(list[i].var, list[i].name);
}

template <int N>
inline void publish_vars(const PUBLISHED_VAR (&list)[N]) {
    for (int i = 0; i < N; ++i) register_var_by_name(list[i].storage, TYPE_INT32, list[i].name);
}

template <int N>
inline void withdraw_vars(const PUBLISHED_VAR (&list)[N]) {
    for (int i = 0; i < N; ++i) unregister_var_by_name(list[i].name);
}

// The 32-bit integer a bound variable refers to.
inline int32_t named_value(const MODULE_VAR& var) { return *static_cast<const int32_t*>(var.var_ptr); }

// A switch counts as set only when it holds exactly `on`.
inline bool named_flag(const MODULE_VAR& var, int32_t on = 1) { return named_value(var) == on; }

template <int N>
inline void refresh_tokens(MODULE_VAR* const (&list)[N]) {
    for (int i = 0; i < N; ++i) lookup_var(list[i]);
}

// ---- service cycle -------------------------------------------------------

struct GAUGE_SERVICES {
    void (*pre_install)(void);     // null when the gauge publishes nothing
    void (*pre_initialize)(void);
    void (*pre_update)(void);
    void (*first_draw)(void);      // start values, stored once
    void (*pre_kill)(void);        // null when the gauge publishes nothing
};

inline void run_if(void (*step)(void)) {
    if (step) step();
}

inline void dispatch_service(const GAUGE_SERVICES& services, int32_t& first_draw_done, int32_t service_id) {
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

// ---- text ----------------------------------------------------------------

// One bounded print into the buffer the panel gave the string element.
inline void print_text_now(ELEMENT_STRING* element, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
inline void print_text_now(ELEMENT_STRING* element, const char* format, ...) {
    if (!element->string || element->string_size <= 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(element->string, size_t(element->string_size), format, args);
    va_end(args);
}

// Formatting is most of what a cycle costs, and most texts do not change
// from one cycle to the next. Each string element remembers the format,
// buffer and numbers of its last print; an identical print, or one whose
// numbers must give the same text, is skipped, since the buffer (the
// element's own) still holds that text.
struct PRINT_MEMO {
    const ELEMENT_STRING* element;
    const char* format;
    const char* buffer;
    int32_t size;
    int32_t length;
    int32_t decimals;          // of `format`'s one number; -1: not such a format
    bool keyed;                // `key` is the last number's rounded key
    double key;                // what the text depends on (see rounded_key)
    unsigned char args[32];    // the numbers as they were passed
};

enum { PRINT_MEMO_SLOTS = 128 };
inline PRINT_MEMO print_memos[PRINT_MEMO_SLOTS];

inline PRINT_MEMO* print_memo_for(const ELEMENT_STRING* element) {
    size_t slot = (reinterpret_cast<uintptr_t>(element) >> 4) % PRINT_MEMO_SLOTS;
    for (int probe = 0; probe < PRINT_MEMO_SLOTS; ++probe, slot = (slot + 1) % PRINT_MEMO_SLOTS) {
        PRINT_MEMO& memo = print_memos[slot];
        if (memo.element == element) return &memo;
        if (!memo.element) {
            memo.element = element;
            return &memo;
        }
    }
    return nullptr;
}

template <typename T>
constexpr bool memo_arg_ok = std::is_arithmetic_v<T>;

inline int32_t pack_memo_args(unsigned char*) { return 0; }
template <typename T, typename... Rest>
inline int32_t pack_memo_args(unsigned char* out, T first, Rest... rest) {
    memcpy(out, &first, sizeof first);
    return int32_t(sizeof first) + pack_memo_args(out + sizeof first, rest...);
}

// A format that prints one number with up to three decimals ("%3.0f",
// "%4.1f", "TO%200.0f"): its decimals, or -1 for any other format.
inline int32_t fixed_decimals(const char* format) {
    const char* p = strchr(format, '%');
    if (!p || strchr(p + 1, '%')) return -1;
    for (++p; *p == '0' || *p == '-' || *p == '+' || *p == ' '; ++p) {
    }
    while (*p >= '0' && *p <= '9') ++p;
    if (p[0] != '.' || p[1] < '0' || p[1] > '3' || p[2] != 'f') return -1;
    return p[1] - '0';
}

// printf rounds a number's exact value to its decimals. The number times
// 10^decimals is within half a unit in the last place of the exact product,
// so unless it lies next to a half, its nearest whole number tells the text:
// two numbers with the same key print alike. A number next to a half (or a
// half itself, which the C library rounds its own way), NaN and the
// infinities have no key and always print.
inline bool rounded_key(int32_t decimals, double value, double& key) {
    static const double scale[] = {1, 10, 100, 1000};
    const double scaled = value * scale[decimals];
    key = nearbyint(scaled);
    const double from_half = fabs(fabs(scaled - key) - 0.5);
    if (decimals == 0) return from_half > 0;   // exact: only the half itself is in doubt
    const double ulp = nextafter(fabs(scaled), INFINITY) - fabs(scaled);
    return from_half > 8 * ulp;
}

template <typename... Args>
inline bool one_number_key(int32_t decimals, double& key, Args... args) {
    if constexpr (sizeof...(Args) == 1 && (std::is_floating_point_v<Args> && ...))
        return decimals >= 0 && rounded_key(decimals, double(args)..., key);
    else
        return false;
}

// printf spells a NaN with its sign bit set "-nan" with one C library and
// "nan" with another; the gauges' texts are the same on every system, so a
// NaN is printed without its sign.
template <typename T>
inline T printable(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return isnan(value) ? fabs(value) : value;
    else
        return value;
}

// A print with numbers only is remembered; one with a text argument (whose
// contents may change behind the same pointer) always prints.
template <typename... Args>
inline void print_text(ELEMENT_STRING* element, const char* format, Args... args) {
    constexpr size_t bytes = (sizeof(Args) + ... + 0);
    if constexpr (bytes <= sizeof(PRINT_MEMO::args) && (memo_arg_ok<Args> && ...)) {
        PRINT_MEMO* memo = print_memo_for(element);
        unsigned char packed[sizeof(PRINT_MEMO::args)] = {};
        const int32_t length = pack_memo_args(packed, args...);
        const bool same_place = memo && memo->format == format && memo->buffer == element->string &&
                                memo->size == element->string_size && memo->length == length;
        if (same_place && memcmp(memo->args, packed, size_t(length)) == 0) return;
        const int32_t decimals = same_place ? memo->decimals : fixed_decimals(format);
        double key = 0;
        const bool keyed = one_number_key(decimals, key, args...);
        const bool same_text = keyed && same_place && memo->keyed && memcmp(&memo->key, &key, sizeof key) == 0;
        if (!same_text) print_text_now(element, format, printable(args)...);
        if (memo) {
            memo->format = format;
            memo->buffer = element->string;
            memo->size = element->string_size;
            memo->length = length;
            memo->decimals = decimals;
            memcpy(memo->args, packed, sizeof packed);
            memo->keyed = keyed;
            memo->key = key;
        }
    } else {
        print_text_now(element, format, printable(args)...);
    }
}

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

// The whole digit of place p (10, 100, ...) of v; keeps the sign of v.
inline double place_digit(double v, double place) { return fmod((v - fmod(v, place)) / place, 10.0); }

// Two's-complement addition, as the hardware wraps it.
inline int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

inline double clamp_value(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- mouse table frame ---------------------------------------------------

constexpr MOUSERECT mouse_parent() {
    return MOUSERECT{MOUSE_RECT_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}
constexpr MOUSERECT mouse_child(PIXBOX box, int32_t cursor, MOUSE_FUNCTION handler) {
    return MOUSERECT{MOUSE_RECT_CHILD, box, cursor, 0, MOUSE_LEFTSINGLE, 0, handler, nullptr};
}
constexpr MOUSERECT mouse_end_parent() {
    return MOUSERECT{MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}
constexpr MOUSERECT mouse_end_table() {
    return MOUSERECT{MOUSE_RECT_EOL, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}

// ---- gauge header and elements ---------------------------------------------

constexpr GAUGEHDR gauge_header(const char* name, ELEMENT_HEADER** elements, MOUSERECT* mouse,
                                GAUGE_CALLBACK callback) {
    return GAUGEHDR{GAUGE_HEADER_VERSION, name, elements, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, 100, 0, mouse, callback, 0, {0, 0, 0, 0}};
}

extern const FAILURE_RECORD no_failures[1];
#define GAUGE_NO_FAILURES const FAILURE_RECORD no_failures[1] = {{0, 0, 0}}

constexpr ELEMENT_HEADER element_header(int32_t kind, int32_t resource, PIXPOINT position, PIXPOINT ofs,
                                        GAUGEHDR* gauge, ELEMENT_HEADER** next) {
    return ELEMENT_HEADER{kind,    resource, position,    {0, 0}, ofs, gauge, nullptr, next,
                          no_failures, IMAGE_FLAGS_DEFAULT, 0, 0};
}

constexpr MODULE_VAR token_var(int32_t token) { return MODULE_VAR{token, nullptr, 0, {0.0}, {0.0}}; }
constexpr MODULE_VAR no_var() { return token_var(0); }

// Calibration entry: the dial point the needle points at for `value`.
constexpr NONLINEARITY calibration(int32_t x, int32_t y, double value) { return NONLINEARITY{{x, y}, value, 0.0}; }

#define GAUGE_COUNT_OF(a) int32_t(sizeof(a) / sizeof((a)[0]))

constexpr ELEMENT_STATIC_IMAGE static_image(int32_t resource, PIXPOINT position, GAUGEHDR* gauge,
                                            ELEMENT_HEADER** next) {
    return ELEMENT_STATIC_IMAGE{element_header(ELEMENT_TYPE_STATIC_IMAGE, resource, position, {0, 0}, gauge, next)};
}

template <int N>
constexpr ELEMENT_NEEDLE needle(int32_t resource, PIXPOINT pivot, PIXPOINT bitmap_pivot, MODULE_VAR source,
                                NEEDLE_UPDATE_CALLBACK cb, const NONLINEARITY (&table)[N], GAUGEHDR* gauge,
                                ELEMENT_HEADER** next) {
    return ELEMENT_NEEDLE{element_header(ELEMENT_TYPE_NEEDLE, resource, pivot, bitmap_pivot, gauge, next),
                          source, cb, table, N, 0};
}

constexpr ELEMENT_ICON icon(int32_t resource, PIXPOINT position, MODULE_VAR source, ICON_UPDATE_CALLBACK cb,
                            int32_t states, GAUGEHDR* gauge, ELEMENT_HEADER** next) {
    return ELEMENT_ICON{element_header(ELEMENT_TYPE_ICON, resource, position, {0, 0}, gauge, next), source, cb,
                        ICON_SWITCH_TYPE_STEP_TO, states};
}

// Text settings every string of one gauge shares.
struct STRING_STYLE {
    const char* font_face;
    int32_t font_weight;
};

constexpr STRING_STYLE COURIER_STYLE = {"Courier New", 100};
constexpr STRING_STYLE ARIAL_STYLE = {"Arial", 200};
constexpr uint32_t STRING_TEXT_FLAGS = 0x4240;

constexpr ELEMENT_STRING string_box(PIXPOINT position, PIXPOINT box, uint32_t fg, uint32_t bg, STRING_STYLE style,
                                    MODULE_VAR source, STRING_UPDATE_CALLBACK cb, GAUGEHDR* gauge,
                                    ELEMENT_HEADER** next) {
    return ELEMENT_STRING{element_header(ELEMENT_TYPE_STRING, RESOURCE_NONE, position, {0, 0}, gauge, next),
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

struct CHANNEL_MOVING {
    MODULE_VAR source;
    double first;
    double second;
    MOVING_IMAGE_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_MOVING_IMAGE moving_image(int32_t resource, PIXPOINT position, CHANNEL_MOVING x, CHANNEL_MOVING y,
                                            GAUGEHDR* gauge, ELEMENT_HEADER** next) {
    return ELEMENT_MOVING_IMAGE{
        element_header(ELEMENT_TYPE_MOVING_IMAGE, resource, position, {0, 0}, gauge, next),
        x.source, x.first, x.second, x.cb, y.source, y.first, y.second, y.cb};
}

struct CHANNEL_SLIDER {
    MODULE_VAR source;
    double scale;
    SLIDER_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_SLIDER slider(int32_t resource, PIXPOINT position, CHANNEL_SLIDER x, CHANNEL_SLIDER y,
                                GAUGEHDR* gauge, ELEMENT_HEADER** next) {
    return ELEMENT_SLIDER{element_header(ELEMENT_TYPE_SLIDER, resource, position, {0, 0}, gauge, next),
                          x.source, x.scale, x.cb, y.source, y.scale, y.cb};
}

struct CHANNEL_SPRITE {
    MODULE_VAR source;
    double scale;
    SPRITE_UPDATE_CALLBACK cb;
};

constexpr ELEMENT_SPRITE sprite(int32_t resource, PIXPOINT position, PIXPOINT centre, CHANNEL_SPRITE x,
                                CHANNEL_SPRITE y, CHANNEL_SPRITE angle, GAUGEHDR* gauge, ELEMENT_HEADER** next) {
    return ELEMENT_SPRITE{element_header(ELEMENT_TYPE_SPRITE, resource, position, centre, gauge, next),
                          1.0f, 1.0f,
                          x.source, x.scale, x.cb,
                          y.source, y.scale, y.cb,
                          angle.source, angle.scale, angle.cb};
}
