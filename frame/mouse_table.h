// A gauge's mouse table, written once: each clickable area with what a
// click on it does, in the panel system's order. The records the panel reads
// (parent, the children, the two ends) are made from the table at compile
// time; the words stay in the table, which only the element lister reads,
// so the module carries none of them.
//
//   constexpr auto mouse_areas = mouse_table(
//       mouse_area("baro knob: step up", {24, 216, 29, 43}, CURSOR_UPARROW, key_event<KEY_BARO_UP>));
//   MouseRecords<mouse_areas.COUNT> mouse = mouse_records(mouse_areas);   // mouse.rects to declare_gauge
//   GAUGE_MOUSE_LIST(qname::mouse_areas);   // once, at namespace scope
#pragma once

#include <stddef.h>

#include <array>
#include <string_view>
#include <utility>

#include "gauge_records.h"

struct MouseArea {
    const char* does;   // what a click does, as the host's lists and the bench name it
    PIXBOX box;
    int32_t cursor;
    MOUSE_FUNCTION handler;
};

// The lists are comma-separated: the words must not break a row.
consteval MouseArea mouse_area(const char* does, PIXBOX box, int32_t cursor, MOUSE_FUNCTION handler) {
    if (std::string_view(does).empty() || std::string_view(does).find_first_of(",\"\n") != std::string_view::npos)
        throw "a mouse area's words are not empty and hold no comma, quote or line break";
    return MouseArea{does, box, cursor, handler};
}

template <size_t N>
struct MouseTable {
    static constexpr size_t COUNT = N;
    std::array<MouseArea, N> areas;
};

template <typename... A>
constexpr MouseTable<sizeof...(A)> mouse_table(const A&... areas) {
    return MouseTable<sizeof...(A)>{{areas...}};
}

// The table as the panel reads it.
template <size_t N>
struct MouseRecords {
    MOUSERECT rects[N + 3];
};

namespace mouse_detail {

template <size_t N, size_t... I>
constexpr MouseRecords<N> records(const MouseTable<N>& table, std::index_sequence<I...>) {
    return MouseRecords<N>{{
        MOUSERECT{MOUSE_RECT_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr},
        MOUSERECT{MOUSE_RECT_CHILD, table.areas[I].box, table.areas[I].cursor, 0, MOUSE_LEFTSINGLE, 0,
                  table.areas[I].handler, nullptr}...,
        MOUSERECT{MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr},
        MOUSERECT{MOUSE_RECT_EOL, {0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr},
    }};
}

}  // namespace mouse_detail

template <size_t N>
constexpr MouseRecords<N> mouse_records(const MouseTable<N>& table) {
    return mouse_detail::records(table, std::make_index_sequence<N>{});
}

// What the element lister writes of a gauge's mouse table.
struct MouseAreaWords {
    const char* const* words;
    int count;
};

template <size_t N>
constexpr std::array<const char*, N> mouse_area_words(const MouseTable<N>& table) {
    std::array<const char*, N> words{};
    for (size_t i = 0; i < N; ++i) words[i] = table.areas[i].does;
    return words;
}

#if defined(GAUGE_ELEMENT_LISTER)
extern const MouseAreaWords gauge_mouse_areas;
#define GAUGE_MOUSE_LIST(TABLE)                                                               \
    static constexpr auto gauge_mouse_area_words = mouse_area_words(TABLE);                   \
    const MouseAreaWords gauge_mouse_areas = {gauge_mouse_area_words.data(), int(gauge_mouse_area_words.size())}
#else
#define GAUGE_MOUSE_LIST(TABLE) static_assert(true, "")
#endif
