#include "tokens.h"

#include <cstring>

namespace panelhost {

TokenStore::TokenStore() = default;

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
