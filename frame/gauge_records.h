// Records shared by a gauge module and the panel that loads it.
//
// Both sides are compiled from this one header, so the layout only has to
// agree with itself: the native build (x86-64 ELF) and the simulator build
// (i686 PE) each get a consistent view.
#pragma once

#include <stdint.h>

struct GAUGEHDR;
struct ELEMENT_HEADER;

// ---- variables -----------------------------------------------------------

// Current value of a variable. Tokens arrive as 64-bit floats; the NAV1
// frequency (packed decimal digits) arrives as a 32-bit integer and the
// waypoint identifier as a pointer to the panel's own NUL-terminated text.
union VAR_VALUE {
    double n;
    int32_t d;
    uint32_t u;
    const char* p;
};

struct MODULE_VAR {
    int32_t id;          // token number; 0 for none
    void* var_ptr;       // storage of a bound named variable (filled by the panel)
    int32_t var_type;
    VAR_VALUE var_value; // current value (filled by lookup_var)
    VAR_VALUE var_old;   // previous value (kept by the panel)
};

enum : int32_t { TYPE_INT32 = 0x13 };

// ---- panel operations ----------------------------------------------------

struct PANELS {
    void (*lookup_var)(MODULE_VAR* var);
    void (*initialize_var_by_name)(MODULE_VAR* var, const char* name);
    int32_t (*register_var_by_name)(void* storage, int32_t type, const char* name);
    void (*unregister_var_by_name)(const char* name);
    int32_t (*trigger_key_event)(uint32_t event_id, uint32_t value);
};

struct IMPORT_ENTRY {
    uint32_t fn_id;
    void* fn_ptr;
};

enum : uint32_t { PANELS_FUNCTION_TABLE_ID = 0x0F };

// The panel stores its PANELS table into the first entry before it calls the gauge.
struct GAUGESIMPORT {
    IMPORT_ENTRY panels_entry;
    IMPORT_ENTRY null_entry;
};

// ---- module and gauge ----------------------------------------------------

enum : int32_t { GAUGE_MODULE_ID = 0x13 };
enum : uint32_t { GAUGE_MODULE_VERSION = 0x800 };
enum : uint32_t { GAUGE_HEADER_VERSION = 800 };
enum { GAUGE_HEADER_LIST_SIZE = 2 }; // the one gauge, then null

struct GAUGESLINKAGE {
    int32_t module_id;
    void (*module_init)(void);
    void (*module_deinit)(void);
    uint32_t flags;
    uint32_t module_status;
    uint32_t module_version;
    GAUGEHDR* gauge_header_list[GAUGE_HEADER_LIST_SIZE];
};

// Service ids passed to the gauge callback.
enum : int32_t {
    PANEL_SERVICE_PRE_QUERY = 0,
    PANEL_SERVICE_POST_QUERY = 1,
    PANEL_SERVICE_PRE_INSTALL = 2,
    PANEL_SERVICE_POST_INSTALL = 3,
    PANEL_SERVICE_PRE_INITIALIZE = 4,
    PANEL_SERVICE_POST_INITIALIZE = 5,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_POST_UPDATE = 7,
    PANEL_SERVICE_PRE_GENERATE = 8,
    PANEL_SERVICE_POST_GENERATE = 9,
    PANEL_SERVICE_PRE_DRAW = 10,
    PANEL_SERVICE_POST_DRAW = 11,
    PANEL_SERVICE_PRE_KILL = 12,
    PANEL_SERVICE_POST_KILL = 13,
};

struct PIXPOINT {
    int32_t x;
    int32_t y;
};

struct PIXBOX {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// ---- mouse rectangles ----------------------------------------------------

enum : int32_t {
    MOUSE_RECT_EOL = 0,
    MOUSE_RECT_PARENT = 1,
    MOUSE_RECT_CHILD = 2,
    MOUSE_RECT_END_PARENT = 3,
};

enum : int32_t {
    CURSOR_NONE = -1,
    CURSOR_UPARROW = 1,
    CURSOR_DOWNARROW = 2,
    CURSOR_HAND = 5,
};

enum : uint32_t { MOUSE_LEFTSINGLE = 0x20000000 };

typedef int32_t (*MOUSE_FUNCTION)(PIXPOINT* relative_point, uint32_t mouse_flags);

struct MOUSERECT {
    int32_t rect_type;
    PIXBOX relative_box;
    int32_t cursor;
    int32_t help_id;
    uint32_t mouse_flags;
    uint32_t event_id;
    MOUSE_FUNCTION mouse_function;
    void* api_data;
};

typedef void (*GAUGE_CALLBACK)(GAUGEHDR* gauge, int32_t service_id, uint32_t extra_data);
typedef void (*GAUGE_PHASE_ROUTINE)(void);

struct GAUGEHDR {
    uint32_t gauge_header_version;
    const char* gauge_name;
    ELEMENT_HEADER** elements_list;   // points at the variable holding the root element
    GAUGE_PHASE_ROUTINE query_routine;
    GAUGE_PHASE_ROUTINE install_routine;
    GAUGE_PHASE_ROUTINE initialize_routine;
    GAUGE_PHASE_ROUTINE update_routine;
    GAUGE_PHASE_ROUTINE generate_routine;
    GAUGE_PHASE_ROUTINE draw_routine;
    GAUGE_PHASE_ROUTINE kill_routine;
    uint32_t size_x_mm;
    uint32_t size_y_mm;
    MOUSERECT* mouse_rect;
    GAUGE_CALLBACK gauge_callback;
    uint32_t user_data;
    uint32_t reserved[4];
};

// ---- elements ------------------------------------------------------------

enum : int32_t {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_NEEDLE = 1,
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_SLIDER = 3,
    ELEMENT_TYPE_ICON = 4,
    ELEMENT_TYPE_MOVING_IMAGE = 5,
    ELEMENT_TYPE_SPRITE = 6,
};

enum : uint32_t {
    IMAGE_FLAGS_DEFAULT = 0x83,
    IMAGE_FLAG_UPDATED = 0x4,
    IMAGE_FLAG_HIDDEN = 0x40000000,
};

enum : int32_t { RESOURCE_NONE = -1 };

struct FAILURE_RECORD {
    int32_t failure_key;
    int32_t action;
    int32_t reserved;
};

struct ELEMENT_HEADER {
    int32_t element_type;
    int32_t resource_id;
    PIXPOINT position;
    PIXPOINT previous_position;
    PIXPOINT ofs;
    GAUGEHDR* gauge_header;
    ELEMENT_HEADER* previous_element;
    ELEMENT_HEADER** next_element;    // null-terminated list, or null for the last element
    const FAILURE_RECORD* failure_systems;
    uint32_t image_flags;
    uint32_t aircraft_special_instrumentation;
    uint32_t reserved;
};

struct NONLINEARITY {
    PIXPOINT pt;
    double value;
    double degrees;
};

struct ELEMENT_STATIC_IMAGE;
struct ELEMENT_NEEDLE;
struct ELEMENT_STRING;
struct ELEMENT_SLIDER;
struct ELEMENT_ICON;
struct ELEMENT_MOVING_IMAGE;
struct ELEMENT_SPRITE;

typedef double (*NEEDLE_UPDATE_CALLBACK)(ELEMENT_NEEDLE* element);
typedef double (*STRING_UPDATE_CALLBACK)(ELEMENT_STRING* element);
typedef double (*SLIDER_UPDATE_CALLBACK)(ELEMENT_SLIDER* element);
typedef double (*ICON_UPDATE_CALLBACK)(ELEMENT_ICON* element);
typedef double (*MOVING_IMAGE_UPDATE_CALLBACK)(ELEMENT_MOVING_IMAGE* element);
typedef double (*SPRITE_UPDATE_CALLBACK)(ELEMENT_SPRITE* element);

struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
};

struct ELEMENT_NEEDLE {
    ELEMENT_HEADER header;
    MODULE_VAR source_var;
    NEEDLE_UPDATE_CALLBACK update_cb;
    const NONLINEARITY* nonlinearity_table;
    int32_t nonlinearity_table_size;
    int32_t max_degrees_per_tick;     // 0: no turning-rate limit
};

struct ELEMENT_STRING {
    ELEMENT_HEADER header;
    MODULE_VAR source_var[3];
    char* string;                     // text buffer, provided by the panel
    int32_t string_size;              // its size in bytes, provided by the panel
    STRING_UPDATE_CALLBACK update_cb;
    PIXPOINT img_size;                // text box width and height
    uint32_t fg_color;
    uint32_t bg_color;
    uint32_t hilite_color;
    const char* font_face;
    int32_t font_weight;
    int32_t font_charset;
    int32_t font_size;
    uint32_t draw_text_flags;
    const void* hilite_list;
};

struct ELEMENT_SLIDER {
    ELEMENT_HEADER header;
    MODULE_VAR source_var_x;
    double scale_x;
    SLIDER_UPDATE_CALLBACK update_x;
    MODULE_VAR source_var_y;
    double scale_y;
    SLIDER_UPDATE_CALLBACK update_y;
};

enum : int32_t { ICON_SWITCH_TYPE_STEP_TO = 3 };

struct ELEMENT_ICON {
    ELEMENT_HEADER header;
    MODULE_VAR source_var;
    ICON_UPDATE_CALLBACK update_cb;
    int32_t switch_type;
    int32_t switch_count;
};

struct ELEMENT_MOVING_IMAGE {
    ELEMENT_HEADER header;
    MODULE_VAR source_var_x;
    double min_x;                     // first range value
    double max_x;                     // second range value
    MOVING_IMAGE_UPDATE_CALLBACK update_x;
    MODULE_VAR source_var_y;
    double min_y;
    double max_y;
    MOVING_IMAGE_UPDATE_CALLBACK update_y;
};

struct ELEMENT_SPRITE {
    ELEMENT_HEADER header;
    float texture_scale_x;
    float texture_scale_y;
    MODULE_VAR source_var_x;
    double scale_x;
    SPRITE_UPDATE_CALLBACK update_x;
    MODULE_VAR source_var_y;
    double scale_y;
    SPRITE_UPDATE_CALLBACK update_y;
    MODULE_VAR source_var_0;          // rotation
    double scale_0;
    SPRITE_UPDATE_CALLBACK update_0;
};

// Sound playback: the system's on Windows; provided by the panel host natively.
#if defined(_WIN32)
extern "C" __declspec(dllimport) int __stdcall PlaySoundA(const char* sound, void* module, unsigned long flags);
#else
extern "C" int PlaySoundA(const char* sound, void* module, unsigned long flags);
#endif

enum : unsigned long { SND_ASYNC_FILENAME = 0x20001 };
