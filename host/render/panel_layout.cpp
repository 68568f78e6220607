#include "panel_layout.h"

#include <algorithm>
#include <string_view>

#include "gauge_list.h"

namespace panelhost {
namespace {

// A gauge of the layout, by a name the gauge list has: any other does not compile.
consteval std::string_view gauge(const char* name) {
    if (!panel_gauges::is_module(name)) throw "the panel layout names a gauge that is not on the gauge list";
    return name;
}

// Rows of columns of gauges, top to bottom, left to right; a column stacks its gauges.
using Column = std::vector<std::string_view>;
using Row = std::vector<Column>;
const std::vector<Row>& cockpit_rows() {
    static const std::vector<Row> rows = {
        {{gauge("qNavdsp")}, {gauge("qheightind")}, {gauge("qthr1"), gauge("qthr2")}},
        {{gauge("qcdu")}},
    };
    return rows;
}

struct PlacedColumn {
    std::vector<size_t> gauges;   // indices into the input
    int width = 0, height = 0;
};

PlacedColumn place_column(const Column& names, const std::vector<GaugeBox>& gauges, std::vector<bool>& placed) {
    PlacedColumn column;
    for (std::string_view name : names) {
        for (size_t i = 0; i < gauges.size(); ++i) {
            if (placed[i] || gauges[i].name != name) continue;
            placed[i] = true;
            if (!column.gauges.empty()) column.height += PANEL_GAP;
            column.gauges.push_back(i);
            column.width = std::max(column.width, int(gauges[i].size.x));
            column.height += gauges[i].size.y;
            break;
        }
    }
    return column;
}

int row_width(const std::vector<PlacedColumn>& row) {
    int width = 0;
    for (const PlacedColumn& c : row) width += c.width;
    return width + PANEL_GAP * int(row.size() > 0 ? row.size() - 1 : 0);
}

int row_height(const std::vector<PlacedColumn>& row) {
    int height = 0;
    for (const PlacedColumn& c : row) height = std::max(height, c.height);
    return height;
}

}  // namespace

PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges) {
    std::vector<bool> placed(gauges.size(), false);
    std::vector<std::vector<PlacedColumn>> rows;
    for (const Row& row : cockpit_rows()) {
        std::vector<PlacedColumn> columns;
        for (const Column& names : row) {
            PlacedColumn column = place_column(names, gauges, placed);
            if (!column.gauges.empty()) columns.push_back(std::move(column));
        }
        if (!columns.empty()) rows.push_back(std::move(columns));
    }
    std::vector<PlacedColumn> others;
    for (size_t i = 0; i < gauges.size(); ++i)
        if (!placed[i]) others.push_back(place_column({gauges[i].name}, gauges, placed));
    if (!others.empty()) rows.push_back(std::move(others));

    int width = 0;
    for (const auto& row : rows) width = std::max(width, row_width(row));
    PanelLayout layout;
    layout.origins.assign(gauges.size(), PIXPOINT{0, 0});
    int y = PANEL_MARGIN;
    for (const auto& row : rows) {
        // Rows are centred across the panel, columns on the row's middle line.
        int x = PANEL_MARGIN + (width - row_width(row)) / 2;
        const int height = row_height(row);
        for (const PlacedColumn& column : row) {
            int gy = y + (height - column.height) / 2;
            for (size_t index : column.gauges) {
                const PIXPOINT size = gauges[index].size;
                layout.origins[index] = {x + (column.width - size.x) / 2, gy};
                gy += size.y + PANEL_GAP;
            }
            x += column.width + PANEL_GAP;
        }
        y += height + PANEL_GAP;
    }
    layout.size = {width + 2 * PANEL_MARGIN, rows.empty() ? 2 * PANEL_MARGIN : y - PANEL_GAP + PANEL_MARGIN};
    return layout;
}

}  // namespace panelhost
