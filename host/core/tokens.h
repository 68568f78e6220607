// The token store: the simulator values the gauges read by number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gauge_records.h"

namespace panelhost {

// How a token's value reaches the gauge's variable record.
enum class TokenForm { number, integer, text };

inline constexpr int32_t TOKEN_NAV1_FREQUENCY = 0x18;   // packed decimal digits, 32-bit integer
inline constexpr int32_t TOKEN_WAYPOINT_ID = 0x347;     // text of at most 15 bytes
inline constexpr size_t WAYPOINT_TEXT_MAX = 15;

inline TokenForm token_form(int32_t token) {
    if (token == TOKEN_NAV1_FREQUENCY) return TokenForm::integer;
    if (token == TOKEN_WAYPOINT_ID) return TokenForm::text;
    return TokenForm::number;
}

// A source variable bound, once at load, to the cell its number token reads,
// so that refreshing it is a copy and no lookup.
struct NumberBinding {
    MODULE_VAR* var;
    const double* cell;
};

class TokenStore {
public:
    static constexpr int32_t TOKEN_LIMIT = 0x1000;   // tokens at or above read 0

    TokenStore();
    // Inline: a trace sets every token column of every row.
    void set_number(int32_t token, double value) {
        if (in_range(token)) numbers_[size_t(token)] = value;
    }
    void set_integer(int32_t token, int32_t value) {
        if (in_range(token)) integers_[size_t(token)] = value;
    }
    // Returns false (and keeps the old text) when the text is longer than 15 bytes.
    bool set_text(int32_t token, std::string_view text);

    double number(int32_t token) const;
    int32_t integer(int32_t token) const;
    const char* text(int32_t token) const;

    // lookup_var: the record's current value as the token's form gives it.
    // Inline: the element walk calls it for every source variable.
    void fill(MODULE_VAR& var) const {
        var.var_old = var.var_value;
        var.var_value = VAR_VALUE{};
        const int32_t token = var.id;
        if (token == TOKEN_NAV1_FREQUENCY)
            var.var_value.d = integers_[size_t(token)];
        else if (token == TOKEN_WAYPOINT_ID)
            var.var_value.p = waypoint_.data();
        else if (token > 0 && token < TOKEN_LIMIT)
            var.var_value.n = numbers_[size_t(token)];
    }

    // The cell that `token` reads when it is a number token (a cell holding 0
    // for tokens out of range); null for the integer and text tokens.
    const double* number_cell(int32_t token) const {
        if (token_form(token) != TokenForm::number) return nullptr;
        return in_range(token) ? &numbers_[size_t(token)] : &zero_;
    }
    // lookup_var through a binding: the same result as fill() (the double
    // covers the whole value, so nothing is cleared first).
    static void refresh(const NumberBinding& binding) {
        static_assert(sizeof(double) == sizeof(VAR_VALUE));
        MODULE_VAR& var = *binding.var;
        var.var_old = var.var_value;
        var.var_value.n = *binding.cell;
    }

private:
    static bool in_range(int32_t token) { return token > 0 && token < TOKEN_LIMIT; }

    // In place rather than on the heap: a lookup is one load fewer.
    std::array<double, TOKEN_LIMIT> numbers_{};
    std::array<int32_t, TOKEN_LIMIT> integers_{};
    std::array<char, WAYPOINT_TEXT_MAX + 1> waypoint_{};
    static constexpr double zero_ = 0.0;
};

}  // namespace panelhost
