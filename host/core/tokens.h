// The token store: the simulator values the gauges read by number, each in
// the form the token catalogue gives it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gauge_records.h"
#include "token_catalogue.h"

// The host's own tables and the walk's templates, which a shared library
// would otherwise reach through its symbol table on every use.
#if defined(_WIN32)
#define PANEL_HOST_INTERNAL
#else
#define PANEL_HOST_INTERNAL __attribute__((visibility("hidden")))
#endif

namespace panelhost {

inline constexpr size_t TOKEN_TEXT_MAX = 15;   // bytes of a text token, without its NUL

inline constexpr int32_t TOKEN_NUMBER_LIMIT = 0x1000;   // tokens at or above read 0

// The catalogue's forms by token number: a trace asks for its cells' form
// on every cell, so the catalogue is not searched each time.
inline constexpr std::array<TokenForm, TOKEN_NUMBER_LIMIT> TOKEN_FORMS = [] {
    std::array<TokenForm, TOKEN_NUMBER_LIMIT> forms{};
    forms.fill(TokenForm::number);
    for (const TokenInfo& info : TOKEN_CATALOGUE) forms[size_t(info.number)] = info.form;
    return forms;
}();

// How a token's value reaches the gauge's variable record; a token the
// catalogue does not list is a number.
constexpr TokenForm token_form(int32_t token) {
    return token >= 0 && token < TOKEN_NUMBER_LIMIT ? TOKEN_FORMS[size_t(token)] : TokenForm::number;
}

// A form as the live bench and the token page name it.
constexpr const char* token_form_name(TokenForm form) {
    switch (form) {
    case TokenForm::integer: return "integer";
    case TokenForm::text: return "text";
    case TokenForm::number: break;
    }
    return "number";
}

// The demo flight's trace writes these two by their form.
inline constexpr int32_t TOKEN_NAV1_FREQUENCY = token_number("nav1_frequency");
inline constexpr int32_t TOKEN_WAYPOINT_ID = token_number("waypoint_id");
// A source variable bound, once at load, to the cell its number token reads,
// so that refreshing it is a copy and no lookup.
struct NumberBinding {
    MODULE_VAR* var;
    const double* cell;
};

class TokenStore {
public:
    static constexpr int32_t TOKEN_LIMIT = TOKEN_NUMBER_LIMIT;

    TokenStore();
    // Inline: a trace sets every token column of every row.
    void set_number(int32_t token, double value) {
        ++changes_;
        if (in_range(token)) numbers_[size_t(token)] = value;
    }
    void set_integer(int32_t token, int32_t value) {
        ++changes_;
        if (in_range(token)) integers_[size_t(token)] = value;
    }
    // Returns false (and keeps the old text) when the token is not a text
    // token or the text is longer than 15 bytes.
    bool set_text(int32_t token, std::string_view text);

    // Counts the calls that may have changed a value: while it stands still,
    // every lookup gives what the last one gave.
    uint64_t changes() const { return changes_; }

    double number(int32_t token) const;
    int32_t integer(int32_t token) const;
    // A text token's text (empty before its first value); null for any other token.
    const char* text(int32_t token) const;

    // lookup_var: the record's current value as the token's form gives it.
    // Every gauge calls it for each of its tokens every cycle; a number token
    // is told by one bit of NUMBER_TOKENS, any other by the table of forms.
    void fill(MODULE_VAR& var) const {
        var.var_old = var.var_value;
        const uint32_t token = uint32_t(var.id);
        if (token < uint32_t(TOKEN_LIMIT) && (NUMBER_TOKENS[token / 64] >> (token % 64) & 1)) {
            var.var_value.n = numbers_[token];
            return;
        }
        var.var_value = VAR_VALUE{};
        if (!in_range(var.id)) return;
        switch (TOKEN_FORMS[token]) {
        case TokenForm::integer: var.var_value.d = integers_[token]; break;
        case TokenForm::text: var.var_value.p = texts_[TEXT_SLOTS[token]].data(); break;
        case TokenForm::number: break;
        }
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
        const double value = *binding.cell;
        var.var_old = var.var_value;
        var.var_value.n = value;
    }

private:
    static bool in_range(int32_t token) { return token > 0 && token < TOKEN_LIMIT; }

    // Each text token's place among the texts: looked up once per refresh,
    // so made at compile time.
    static constexpr size_t TEXT_TOKENS = [] {
        size_t count = 0;
        for (const TokenInfo& info : TOKEN_CATALOGUE) count += info.form == TokenForm::text;
        return count;
    }();
    // Bit t: token t is a number token in range (token 0 is not).
    PANEL_HOST_INTERNAL static constexpr std::array<uint64_t, TOKEN_LIMIT / 64> NUMBER_TOKENS = [] {
        std::array<uint64_t, TOKEN_LIMIT / 64> bits{};
        for (int32_t t = 1; t < TOKEN_LIMIT; ++t)
            if (TOKEN_FORMS[size_t(t)] == TokenForm::number) bits[size_t(t) / 64] |= uint64_t(1) << (t % 64);
        return bits;
    }();
    PANEL_HOST_INTERNAL static constexpr std::array<uint8_t, TOKEN_LIMIT> TEXT_SLOTS = [] {
        std::array<uint8_t, TOKEN_LIMIT> slots{};
        uint8_t next = 0;
        for (const TokenInfo& info : TOKEN_CATALOGUE)
            if (info.form == TokenForm::text) slots[size_t(info.number)] = next++;
        return slots;
    }();

    // In place rather than on the heap: a lookup is one load fewer.
    std::array<double, TOKEN_LIMIT> numbers_{};
    std::array<int32_t, TOKEN_LIMIT> integers_{};
    std::array<std::array<char, TOKEN_TEXT_MAX + 1>, TEXT_TOKENS> texts_{};
    static constexpr double zero_ = 0.0;
    uint64_t changes_ = 0;
};

}  // namespace panelhost
