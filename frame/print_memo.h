// Text of the string elements: one bounded print per call into the buffer
// the panel gave the element, skipped when the element's last print must
// have left the same text.
#pragma once

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <type_traits>

#include "fixed_text.h"
#include "gauge_records.h"

// One bounded print into the buffer the panel gave the string element.
inline void print_text_now(ELEMENT_STRING* element, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
inline void print_text_now(ELEMENT_STRING* element, const char* format, ...) {
    if (!element->string || element->string_size <= 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(element->string, size_t(element->string_size), format, args);
    va_end(args);
}

// Formatting is most of what a cycle costs, and most texts do not change
// from one cycle to the next. A string element that prints numbers keeps a
// memo of its last print: format, buffer and numbers. An identical print,
// or one whose numbers must give the same text, is skipped, since the
// buffer (the element's own) still holds that text. Each element has a memo
// of its own, a static object beside its callback, so the memo is at hand
// with no search; a memo handed another buffer prints and remembers that.
// One cache line each: what a skipped print compares comes in one load.
struct alignas(64) PRINT_MEMO {
    const char* format = nullptr;   // null: nothing printed yet
    const char* buffer = nullptr;
    int32_t size = 0;
    int32_t length = 0;             // bytes of `args`
    unsigned char args[16] = {};    // the numbers as they were passed
    uint64_t key = 0;               // what the text depends on (see fixed_key)
    FixedFormat shape;             // where `format` has its one number, if it has one
    bool keyed = false;             // `key` is the last number's key
};
static_assert(sizeof(PRINT_MEMO) == 64, "a memo is one cache line");

template <typename T>
constexpr bool memo_arg_ok = std::is_arithmetic_v<T>;

inline int32_t pack_memo_args(unsigned char*) { return 0; }
template <typename T, typename... Rest>
inline int32_t pack_memo_args(unsigned char* out, T first, Rest... rest) {
    memcpy(out, &first, sizeof first);
    return int32_t(sizeof first) + pack_memo_args(out + sizeof first, rest...);
}

// The decimals of a format that prints one number with up to three
// decimals ("%3.0f", "%4.1f", "TO%200.0f"), or -1 for any other format.
static_assert(EXACT_DECIMALS_MAX == 3, "every such format has a key");
inline int32_t key_decimals(const FixedFormat& shape) {
    return shape.prefix >= 0 && shape.decimals <= EXACT_DECIMALS_MAX ? shape.decimals : -1;
}
inline int32_t fixed_decimals(const char* format) { return key_decimals(fixed_format_of(format)); }

// printf's text of one fixed-point number depends only on the number's sign
// and on its exact value rounded to the decimals, so that pair is the key:
// two numbers with the same key print alike. Numbers whose rounding is not
// worked out exactly here (NaN, the infinities, 2^53 and beyond) have no key
// and always print.
inline bool fixed_key(int32_t decimals, double value, uint64_t& key) {
    uint64_t scaled = 0;
    if (!exact_scaled(value, decimals, scaled)) return false;
    key = scaled << 1 | (signbit(value) ? 1u : 0u);
    return true;
}

template <typename... Args>
inline bool one_number_key(int32_t decimals, uint64_t& key, Args... args) {
    if constexpr (sizeof...(Args) == 1 && (std::is_floating_point_v<Args> && ...))
        return decimals >= 0 && fixed_key(decimals, double(args)..., key);
    else
        return false;
}

// printf spells a NaN with its sign bit set "-nan" with one C library and
// "nan" with another; the gauges' texts are the same on every system, so a
// NaN is printed without its sign.
template <typename T>
inline T printable(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return isnan(value) ? fabs(value) : value;
    else
        return value;
}

// One number in a fixed-point field is made by print_fixed, one text cut to
// a length by print_text_field; everything else by the C library.
template <typename... Args>
inline void print_text_made(ELEMENT_STRING* element, const char* format, const FixedFormat& shape, Args... args) {
    if constexpr (sizeof...(Args) == 1 && (std::is_floating_point_v<Args> && ...)) {
        if (element->string && print_fixed(element->string, element->string_size, format, shape, double(args)...))
            return;
    } else if constexpr (sizeof...(Args) == 1 && (std::is_convertible_v<Args, const char*> && ...)) {
        if (element->string &&
            print_text_field(element->string, element->string_size, format, text_format_of(format), args...))
            return;
    }
    print_text_now(element, format, printable(args)...);
}

// A print that is not remembered: texts as arguments (whose contents may
// change behind the same pointer) and prints of an element without a memo.
template <typename... Args>
inline void print_text(ELEMENT_STRING* element, const char* format, Args... args) {
    FixedFormat shape;
    if constexpr (sizeof...(Args) == 1 && (std::is_floating_point_v<Args> && ...)) shape = fixed_format_of(format);
    print_text_made(element, format, shape, args...);
}

// Whether the memo's last print was made with this format into this
// element's buffer, as it stands, with numbers of `length` bytes.
inline bool memo_in_place(const PRINT_MEMO& memo, const ELEMENT_STRING* element, const char* format, int32_t length) {
    return memo.format == format && memo.buffer == element->string && memo.size == element->string_size &&
           memo.length == length;
}

// The print the memo could not spare by its numbers alone: spared still
// when the numbers' key gives the same text, made otherwise, and
// remembered. Out of line, so that a skipped print stays a few compares.
template <typename... Args>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void print_and_remember(PRINT_MEMO& memo, ELEMENT_STRING* element, const char* format, const unsigned char* packed,
                        int32_t length, Args... args) {
    const bool same_place = memo_in_place(memo, element, format, length);
    const FixedFormat shape = same_place ? memo.shape : fixed_format_of(format);
    uint64_t key = 0;
    const bool keyed = one_number_key(key_decimals(shape), key, args...);
    const bool same_text = keyed && same_place && memo.keyed && memo.key == key;
    if (!same_text) print_text_made(element, format, shape, args...);
    memo.format = format;
    memo.buffer = element->string;
    memo.size = element->string_size;
    memo.length = length;
    memo.shape = shape;
    memcpy(memo.args, packed, sizeof memo.args);
    memo.keyed = keyed;
    memo.key = key;
}

// A print of numbers only, remembered in the element's own memo.
template <typename... Args>
inline void print_text(PRINT_MEMO& memo, ELEMENT_STRING* element, const char* format, Args... args) {
    static_assert((memo_arg_ok<Args> && ...), "a text argument may change behind its pointer: print it unremembered");
    static_assert((sizeof(Args) + ... + 0) <= sizeof(PRINT_MEMO::args), "the memo holds 16 bytes of numbers");
    unsigned char packed[sizeof(PRINT_MEMO::args)] = {};
    const int32_t length = pack_memo_args(packed, args...);
    if (memo_in_place(memo, element, format, length) && memcmp(memo.args, packed, size_t(length)) == 0) return;
    print_and_remember(memo, element, format, packed, length, args...);
}
