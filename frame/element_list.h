// The element lister: a gauge's sources compiled once more, with
// GAUGE_ELEMENT_LISTER defined, into a small native program that writes the
// chain's table (position, kind, short name, bitmap, title) to a file. The names
// stay out of the module, whose records must not change; the host reads
// them from this file, written beside the module as <module>.elements.
#pragma once

#include <stdio.h>

#include <tuple>

#include "element_chain.h"
#include "gauge_records.h"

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
struct BITMAP_TEXT {
    char text[16];
};
inline BITMAP_TEXT bitmap_text(int32_t resource_id) {
    BITMAP_TEXT out = {"none"};
    if (resource_id != RESOURCE_NONE) snprintf(out.text, sizeof out.text, "0x%x", unsigned(resource_id));
    return out;
}

inline bool write_element_row(FILE* out, int position, int32_t kind, const char* name, int32_t resource_id,
                              const char* title) {
    return fprintf(out, "%d,%s,%s,%s,%s\n", position, element_kind_name(kind), name, bitmap_text(resource_id).text,
                   title) > 0;
}

// 0 when the file is written whole; the rows are in chain order, the root first.
template <typename... E>
int write_element_list(const ElementRows<E...>& chain, const char* file) {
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
    return fclose(out) == 0 && written ? 0 : 1;
}

#if defined(GAUGE_ELEMENT_LISTER)
// The lister never runs the gauge: the callouts it could play need only a
// name to link against.
#define GAUGE_ELEMENT_LIST(CHAIN)                                                              \
    extern "C" int PlaySoundA(const char*, void*, unsigned long) { return 0; }                \
    int main(int argc, char** argv) { return argc == 2 ? write_element_list((CHAIN), argv[1]) : 2; } \
    static_assert(true, "")
#else
#define GAUGE_ELEMENT_LIST(CHAIN) static_assert(true, "")
#endif
