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
// from one cycle to the next. Each string element remembers the format,
// buffer and numbers of its last print; an identical print, or one whose
// numbers must give the same text, is skipped, since the buffer (the
// element's own) still holds that text.
struct PRINT_MEMO {
    const ELEMENT_STRING* element;
    const char* format;
    const char* buffer;
    int32_t size;
    int32_t length;
    FIXED_FORMAT shape;        // where `format` has its one number, if it has one
    bool keyed;                // `key` is the last number's key
    uint64_t key;              // what the text depends on (see fixed_key)
    unsigned char args[32];    // the numbers as they were passed
};

enum { PRINT_MEMO_SLOTS = 128 };
inline PRINT_MEMO print_memos[PRINT_MEMO_SLOTS];

inline PRINT_MEMO* print_memo_for(const ELEMENT_STRING* element) {
    size_t slot = (reinterpret_cast<uintptr_t>(element) >> 4) % PRINT_MEMO_SLOTS;
    for (int probe = 0; probe < PRINT_MEMO_SLOTS; ++probe, slot = (slot + 1) % PRINT_MEMO_SLOTS) {
        PRINT_MEMO& memo = print_memos[slot];
        if (memo.element == element) return &memo;
        if (!memo.element) {
            memo.element = element;
            return &memo;
        }
    }
    return nullptr;
}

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
inline int32_t key_decimals(const FIXED_FORMAT& shape) {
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
inline void print_text_made(ELEMENT_STRING* element, const char* format, const FIXED_FORMAT& shape, Args... args) {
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

// A print with numbers only is remembered; one with a text argument (whose
// contents may change behind the same pointer) always prints.
template <typename... Args>
inline void print_text(ELEMENT_STRING* element, const char* format, Args... args) {
    constexpr size_t bytes = (sizeof(Args) + ... + 0);
    if constexpr (bytes <= sizeof(PRINT_MEMO::args) && (memo_arg_ok<Args> && ...)) {
        PRINT_MEMO* memo = print_memo_for(element);
        unsigned char packed[sizeof(PRINT_MEMO::args)] = {};
        const int32_t length = pack_memo_args(packed, args...);
        const bool same_place = memo && memo->format == format && memo->buffer == element->string &&
                                memo->size == element->string_size && memo->length == length;
        if (same_place && memcmp(memo->args, packed, size_t(length)) == 0) return;
        const FIXED_FORMAT shape = same_place ? memo->shape : fixed_format_of(format);
        uint64_t key = 0;
        const bool keyed = one_number_key(key_decimals(shape), key, args...);
        const bool same_text = keyed && same_place && memo->keyed && memo->key == key;
        if (!same_text) print_text_made(element, format, shape, args...);
        if (memo) {
            memo->format = format;
            memo->buffer = element->string;
            memo->size = element->string_size;
            memo->length = length;
            memo->shape = shape;
            memcpy(memo->args, packed, sizeof packed);
            memo->keyed = keyed;
            memo->key = key;
        }
    } else {
        print_text_made(element, format, FIXED_FORMAT{}, args...);
    }
}
