/*
 * Stores text tokens and reads values by token number; out of range, a number reads 0 and a text
 * null.
 */
#include "tokens.h"

#include <cstring>

namespace panelhost {

TokenStore::TokenStore() = default;

bool TokenStore::set_text(int32_t token, std::string_view text) {
    // Counted even when the text is refused: that costs a refresh, never a missed change.
    ++changes_;
    if (!in_range(token) || TOKEN_FORMS[size_t(token)] != TokenForm::text || text.size() > TOKEN_TEXT_MAX) return false;
    std::array<char, TOKEN_TEXT_MAX + 1>& slot = texts_[TEXT_SLOTS[size_t(token)]];
    // Clears the old text's tail; 15 bytes still leave the sixteenth as NUL.
    slot.fill('\0');
    std::memcpy(slot.data(), text.data(), text.size());
    return true;
}

double TokenStore::number(int32_t token) const { return in_range(token) ? numbers_[size_t(token)] : 0.0; }
int32_t TokenStore::integer(int32_t token) const { return in_range(token) ? integers_[size_t(token)] : 0; }
const char* TokenStore::text(int32_t token) const {
    if (!in_range(token) || TOKEN_FORMS[size_t(token)] != TokenForm::text) return nullptr;
    return texts_[TEXT_SLOTS[size_t(token)]].data();
}

}  // namespace panelhost
