// A gauge's element chain, written once: a table of rows in drawing order,
// each the element's short name, its record and, for an element whose
// state a reader names (the page an image shows), that title. The links
// the panel walks (each element's next-element list of one entry, null
// after the last) and the gauge header that points at the root are made
// from the table at compile time, into one static object; nothing is
// allocated.
//
//   constexpr auto chain = element_chain(
//       element("dial", static_image(BMP_DIAL, GAUGE_ORIGIN)),
//       element("needle", needle(...)));
//   constinit GaugeDeclaration<decltype(chain)> gauge =
//       declare_gauge(&gauge, "qname", chain, mouse_rects, gauge_service);
//
// The names stay in the table, which is constant: element_names(chain) and
// element_position(chain, name) read them at compile time.
#pragma once

#include <stddef.h>

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gauge_records.h"

template <typename E>
struct ElementRow {
    const char* name;
    E record;   // as the kind's builder made it: no gauge, no link yet
    const char* title = "";
};

template <typename E>
constexpr ElementRow<E> element(const char* name, E record) {
    return ElementRow<E>{name, record};
}

// A title is one cell of the element list: no comma, quote or line break.
constexpr bool plain_title(std::string_view title) {
    return title.find_first_of(",\"\r\n") == std::string_view::npos;
}

template <typename E>
constexpr ElementRow<E> element(const char* name, const char* title, E record) {
    if (!plain_title(title)) throw "an element title is one cell: no comma, quote or line break";
    return ElementRow<E>{name, record, title};
}

// The rows of a chain, or of a run of rows that a gauge makes from a table
// of its own and sets into its chain as one piece.
template <typename... E>
struct ElementRows {
    std::tuple<ElementRow<E>...> rows;
};

namespace chain_detail {

template <typename E>
constexpr std::tuple<ElementRow<E>> as_rows(const ElementRow<E>& row) {
    return std::tuple<ElementRow<E>>(row);
}
template <typename... E>
constexpr std::tuple<ElementRow<E>...> as_rows(const ElementRows<E...>& run) {
    return run.rows;
}
template <typename... E>
constexpr ElementRows<E...> rows_of(const std::tuple<ElementRow<E>...>& rows) {
    return ElementRows<E...>{rows};
}

}  // namespace chain_detail

// Rows and runs of rows, in drawing order, as one table.
template <typename... Pieces>
constexpr auto element_chain(const Pieces&... pieces) {
    return chain_detail::rows_of(std::tuple_cat(chain_detail::as_rows(pieces)...));
}

namespace chain_detail {

template <size_t FIRST, typename Make, size_t... I>
constexpr auto run_of(Make make, std::index_sequence<I...>) {
    return element_chain(make(std::integral_constant<size_t, FIRST + I>{})...);
}

}  // namespace chain_detail

// COUNT rows from a gauge's own table: make(index) gives the row of each
// index from FIRST on, the index a compile-time constant.
template <size_t FIRST, size_t COUNT, typename Make>
constexpr auto element_run(Make make) {
    return chain_detail::run_of<FIRST>(make, std::make_index_sequence<COUNT>{});
}

template <typename... E>
constexpr size_t element_count(const ElementRows<E...>&) {
    return sizeof...(E);
}

template <typename... E>
constexpr std::array<std::string_view, sizeof...(E)> element_names(const ElementRows<E...>& chain) {
    return std::apply([](const auto&... row) { return std::array<std::string_view, sizeof...(E)>{row.name...}; },
                      chain.rows);
}

// The 1-based position in the chain (the root is 1), or 0 for no such name.
template <typename... E>
constexpr int32_t element_position(const ElementRows<E...>& chain, std::string_view name) {
    const auto names = element_names(chain);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int32_t(i + 1);
    return 0;
}

// Every element has a name, and no two have the same.
template <typename... E>
constexpr bool element_names_unique(const ElementRows<E...>& chain) {
    const auto names = element_names(chain);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) return false;
        for (size_t j = i + 1; j < names.size(); ++j)
            if (names[i] == names[j]) return false;
    }
    return true;
}

// The phase routines stay empty: the service callback does their work. The
// default width is 100 mm, the height is left to the panel.
constexpr GAUGEHDR gauge_header(const char* name, ELEMENT_HEADER** root, MOUSERECT* mouse, GAUGE_CALLBACK callback) {
    return GAUGEHDR{GAUGE_HEADER_VERSION, name, root, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, 100, 0, mouse, callback, 0, {0, 0, 0, 0}};
}

// The gauge as the panel sees it: header, the root variable it points at,
// the element records and their next-element lists.
template <typename Chain>
struct GaugeRecords;

template <typename... E>
struct GaugeRecords<ElementRows<E...>> {
    static constexpr size_t COUNT = sizeof...(E);
    GAUGEHDR header;
    ELEMENT_HEADER* root;
    std::tuple<E...> elements;
    ELEMENT_HEADER* links[COUNT][2];   // links[i]: what follows element i, then null
};

// Spelled with the chain's own type: GaugeDeclaration<decltype(chain)>.
template <typename Chain>
using GaugeDeclaration = GaugeRecords<std::remove_cv_t<Chain>>;

namespace chain_detail {

template <size_t I, typename D>
constexpr ELEMENT_HEADER* header_at(D* self) {
    if constexpr (I < D::COUNT)
        return &std::get<I>(self->elements).header;
    else
        return nullptr;
}

template <size_t I, typename D, typename E>
constexpr E linked(const E& record, D* self) {
    E out = record;
    out.header.gauge_header = &self->header;
    out.header.next_element = I + 1 < D::COUNT ? self->links[I] : nullptr;
    return out;
}

template <typename D, typename... E, size_t... I>
constexpr D declare(D* self, const char* name, const ElementRows<E...>& chain, MOUSERECT* mouse,
                    GAUGE_CALLBACK callback, std::index_sequence<I...>) {
    if (!element_names_unique(chain)) throw "every element of a chain needs a name of its own";
    return D{
        gauge_header(name, &self->root, mouse, callback),
        header_at<0>(self),
        {linked<I>(std::get<I>(chain.rows).record, self)...},
        {{header_at<I + 1>(self), nullptr}...},
    };
}

}  // namespace chain_detail

template <typename... E>
constexpr GaugeRecords<ElementRows<E...>> declare_gauge(GaugeRecords<ElementRows<E...>>* self,
                                                              const char* name, const ElementRows<E...>& chain,
                                                              MOUSERECT* mouse, GAUGE_CALLBACK callback) {
    static_assert(sizeof...(E) >= 1, "a chain starts with its root");
    return chain_detail::declare(self, name, chain, mouse, callback, std::index_sequence_for<E...>{});
}
