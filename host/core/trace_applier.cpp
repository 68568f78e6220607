/*
 * Applies trace rows to a panel in two stages: construction resolves each column to a destination
 * once, then each row writes its values through those destinations before its clicks go out. The
 * targets run parallel to the columns, so a cell's index picks its target directly. The panel is
 * held by reference and must outlive the applier.
 */
#include "trace_applier.h"

#include "panel.h"
#include "trace.h"

namespace panelhost {

TraceApplier::TraceApplier(const std::vector<TraceColumn>& columns, Panel& panel) : panel_(panel) {
    for (const TraceColumn& column : columns) {
        Target target{Target::Kind::click, column.token, nullptr};
        switch (column.kind) {
        // The size before the push below is this column's own index: for columns time, token,
        // click it stores 2.
        case TraceColumn::Kind::click: click_columns_.push_back(targets_.size()); break;
        // It still gets an entry below, left with kind click so that set_values ignores it;
        // skipping it would shift the target of every later column.
        case TraceColumn::Kind::time: break;   // when the row happens, not a value
        case TraceColumn::Kind::named:
            target.kind = Target::Kind::switch_value;
            target.switch_cell = &panel.publish_switch(column.header);
            break;
        case TraceColumn::Kind::token:
            target.kind = column.form == TokenForm::number    ? Target::Kind::number
                          : column.form == TokenForm::integer ? Target::Kind::integer
                                                               : Target::Kind::text;
            break;
        }
        targets_.push_back(target);
    }
}

namespace {

// The trace's columns, less a switch that a gauge on the panel publishes:
// that one is refused at its header cell, naming the gauge.
const std::vector<TraceColumn>& columns_for(const TraceReader& reader, const Panel& panel) {
    const std::vector<TraceColumn>& columns = reader.columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].kind == TraceColumn::Kind::named)
            if (const std::string refusal = panel.switch_refusal(columns[i].header); !refusal.empty())
                reader.refuse_header_cell(i, refusal);
    return columns;
}

}  // namespace

// columns_for runs before the delegated constructor, so a refused switch throws before any switch
// is published.
TraceApplier::TraceApplier(const TraceReader& reader, Panel& panel) : TraceApplier(columns_for(reader, panel), panel) {}

void TraceApplier::set_values(const TraceRow& row) {
    TokenStore& tokens = panel_.tokens();
    for (const uint32_t i : row.present_columns) {
        const TraceCell& cell = row.cells[i];
        const Target& target = targets_[i];
        switch (target.kind) {
        case Target::Kind::number: tokens.set_number(target.token, cell.number); break;
        case Target::Kind::switch_value: *target.switch_cell = cell.integer; break;
        case Target::Kind::integer: tokens.set_integer(target.token, cell.integer); break;
        case Target::Kind::text: tokens.set_text(target.token, cell.text); break;
        case Target::Kind::click: break;   // delivered after every value is set
        }
    }
}

// Walks the click columns without consulting present_columns, so a cell without clicks must hold
// an empty list. A click whose gauge index comes back negative is dropped.
void TraceApplier::deliver_clicks(const TraceRow& row) {
    for (size_t i : click_columns_)
        for (const Click& click : row.cells[i].clicks)
            if (const int gauge = panel_.gauge_index(click.gauge); gauge >= 0) panel_.click(gauge, click.x, click.y);
}

}  // namespace panelhost
