#include "tokens.h"

#include <cstring>

namespace panelhost {

TokenForm token_form(int32_t token) {
    if (token == TOKEN_NAV1_FREQUENCY) return TokenForm::integer;
    if (token == TOKEN_WAYPOINT_ID) return TokenForm::text;
    return TokenForm::number;
}

namespace {
bool in_range(int32_t token) { return token > 0 && token < TokenStore::TOKEN_LIMIT; }
}  // namespace

TokenStore::TokenStore() : numbers_(TOKEN_LIMIT, 0.0), integers_(TOKEN_LIMIT, 0) {}

void TokenStore::set_number(int32_t token, double value) {
    if (in_range(token)) numbers_[size_t(token)] = value;
}

void TokenStore::set_integer(int32_t token, int32_t value) {
    if (in_range(token)) integers_[size_t(token)] = value;
}

bool TokenStore::set_text(int32_t token, std::string_view text) {
    if (token != TOKEN_WAYPOINT_ID || text.size() > WAYPOINT_TEXT_MAX) return false;
    waypoint_.fill('\0');
    std::memcpy(waypoint_.data(), text.data(), text.size());
    return true;
}

double TokenStore::number(int32_t token) const { return in_range(token) ? numbers_[size_t(token)] : 0.0; }
int32_t TokenStore::integer(int32_t token) const { return in_range(token) ? integers_[size_t(token)] : 0; }
const char* TokenStore::text(int32_t) const { return waypoint_.data(); }

}  // namespace panelhost
