// A trace's columns and rows as values: what a trace file holds, read or made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tokens.h"

namespace panelhost {

struct TraceColumn {
    // time: seconds from the start; a trace with it has key frames for rows.
    enum class Kind { token, named, click, time } kind;
    std::string header;
    int32_t token = 0;     // token columns
    TokenForm form = TokenForm::number;   // token columns: the token's form
};

struct Click {
    std::string gauge;
    int32_t x;
    int32_t y;
};

// One cell; an empty cell keeps the previous value and has no value.
struct TraceCell {
    bool present = false;
    double number = 0;
    int32_t integer = 0;
    std::string text;
    std::vector<Click> clicks;
};

struct TraceRow {
    uint64_t cycle = 0;
    std::vector<TraceCell> cells;   // one per column
    // The columns whose cells have a value, each once: most cells of a
    // recorded flight are empty, and applying a row visits only these.
    std::vector<uint32_t> present_columns;
};

}  // namespace panelhost
