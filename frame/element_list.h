// The element lister: a gauge's sources compiled once more, with
// GAUGE_ELEMENT_LISTER defined, into a small native program that writes the
// chain's table (position, kind, short name, bitmap, title), then what a
// click on each mouse area does, to a file. The names stay out of the
// module, whose records must not change; the host reads them from this
// file, written beside the module as <module>.elements.
#pragma once

#include <stdio.h>

#include <tuple>

#include "element_chain.h"
#include "gauge_records.h"
#include "mouse_table.h"

// One word per element kind, as the host's lists print it.
constexpr const char* element_kind_name(int32_t kind) {
    switch (kind) {
    case ELEMENT_TYPE_STATIC_IMAGE: return "static_image";
    case ELEMENT_TYPE_NEEDLE: return "needle";
    case ELEMENT_TYPE_STRING: return "string";
    case ELEMENT_TYPE_SLIDER: return "slider";
    case ELEMENT_TYPE_ICON: return "icon";
    case ELEMENT_TYPE_MOVING_IMAGE: return "moving_image";
    case ELEMENT_TYPE_SPRITE: return "sprite";
    default: return "unknown";
    }
}

inline constexpr const char* ELEMENT_LIST_HEADER = "position,kind,name,bitmap,title\n";

// An element's bitmap as the lists show it: its resource id in hex, or "none".
struct BitmapText {
    char text[16];
};
inline BitmapText bitmap_text(int32_t resource_id) {
    BitmapText out = {"none"};
    if (resource_id != RESOURCE_NONE) snprintf(out.text, sizeof out.text, "0x%x", unsigned(resource_id));
    return out;
}

inline bool write_element_row(FILE* out, int position, int32_t kind, const char* name, int32_t resource_id,
                              const char* title) {
    return fprintf(out, "%d,%s,%s,%s,%s\n", position, element_kind_name(kind), name, bitmap_text(resource_id).text,
                   title) > 0;
}

// The kind word of a mouse table's rows, which follow the chain's.
inline constexpr const char* MOUSE_AREA_KIND = "mouse_area";

// 0 when the file is written whole; the rows are in chain order, the root
// first, then the mouse areas in table order, numbered from 1.
template <typename... E>
int write_element_list(const ElementRows<E...>& chain, const MouseAreaWords& mouse, const char* file) {
    FILE* out = fopen(file, "wb");
    if (!out) return 1;
    bool written = fputs(ELEMENT_LIST_HEADER, out) >= 0;
    int position = 0;
    std::apply(
        [&](const auto&... row) {
            ((written = written && write_element_row(out, ++position, row.record.header.element_type, row.name,
                                                     row.record.header.resource_id, row.title)),
             ...);
        },
        chain.rows);
    for (int i = 0; i < mouse.count; ++i)
        written = written && fprintf(out, "%d,%s,%s,none,\n", i + 1, MOUSE_AREA_KIND, mouse.words[i]) > 0;
    return fclose(out) == 0 && written ? 0 : 1;
}

#if defined(GAUGE_ELEMENT_LISTER)
// The lister never runs the gauge: the callouts it could play need only a
// name to link against.
#define GAUGE_ELEMENT_LIST(CHAIN)                                                              \
    extern "C" int PlaySoundA(const char*, void*, unsigned long) { return 0; }                \
    int main(int argc, char** argv) { return argc == 2 ? write_element_list((CHAIN), gauge_mouse_areas, argv[1]) : 2; } \
    static_assert(true, "")
#else
#define GAUGE_ELEMENT_LIST(CHAIN) static_assert(true, "")
#endif
