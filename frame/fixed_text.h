// The gauges' readouts print one number in a fixed-point field ("%3.0f",
// "%02.0fZ", "TO%200.0f"), and the C library's printf is the larger part of
// what a busy cycle costs. For exactly that shape of format the text is made
// here: a readout's number (below 2^53, at most three decimals) is rounded
// in whole-number arithmetic, any other number by std::to_chars, which gives
// the digits printf gives for a precision; the field's padding and the
// literal text around it are plain copies, and the result is cut at the
// buffer's size as snprintf cuts it. Any other format,
// and any number that is not finite (whose spelling and padding differ
// between C libraries), is left to the C library.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <charconv>

// Where the one number sits in a "literal%[flags][width].Pfliteral" format.
struct FixedFormat {
    int16_t prefix = -1;   // bytes before the '%'; -1: not such a format
    int16_t suffix = 0;    // offset of the literal text after the 'f'
    int16_t width = 0;
    int8_t decimals = 0;
    bool zero_pad = false;
    bool other_flags = false;   // '-', '+' or ' ': the field is the C library's
};

enum { FIXED_WIDTH_MAX = 999, FIXED_DECIMALS_MAX = 9 };

inline FixedFormat fixed_format_of(const char* format) {
    FixedFormat shape;
    const char* percent = strchr(format, '%');
    if (!percent || percent - format > INT16_MAX) return shape;
    const char* p = percent + 1;
    bool zero_pad = false, other_flags = false;
    for (;; ++p) {
        if (*p == '0')
            zero_pad = true;
        else if (*p == '-' || *p == '+' || *p == ' ')
            other_flags = true;
        else
            break;
    }
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        width = width * 10 + (*p - '0');
        if (width > FIXED_WIDTH_MAX) return shape;
    }
    if (p[0] != '.' || p[1] < '0' || p[1] > '0' + FIXED_DECIMALS_MAX || p[2] != 'f') return shape;
    const char* suffix = p + 3;
    if (strchr(suffix, '%') || suffix - format > INT16_MAX) return shape;
    shape.prefix = int16_t(percent - format);
    shape.suffix = int16_t(suffix - format);
    shape.width = int16_t(width);
    shape.decimals = int8_t(p[1] - '0');
    shape.zero_pad = zero_pad;
    shape.other_flags = other_flags;
    return shape;
}

// Whether print_fixed makes the text of such a format.
inline bool fixed_made_here(const FixedFormat& shape) { return shape.prefix >= 0 && !shape.other_flags; }

// Bytes into a buffer of `size`, as many as fit before its closing NUL.
struct BOUNDED_TEXT {
    char* out;
    int32_t room;   // bytes that may still be written before the NUL
    void put(const char* text, int32_t length) {
        const int32_t n = length < room ? length : room;
        if (n <= 0) return;
        memcpy(out, text, size_t(n));
        out += n;
        room -= n;
    }
    void fill(char c, int32_t count) {
        const int32_t n = count < room ? count : room;
        if (n <= 0) return;
        memset(out, c, size_t(n));
        out += n;
        room -= n;
    }
};

enum { EXACT_DECIMALS_MAX = 3 };

// The digits of |value|·10^decimals rounded to a whole number as printf
// rounds it (to nearest, a tie to even), for |value| below 2^53 and at most
// three decimals. The double is m·2^e exactly, so the product is m·10^p
// shifted by e, and m·10^p stays below 2^63: the rounding is exact integer
// arithmetic. False for anything else.
inline bool exact_scaled(double value, int decimals, uint64_t& scaled) {
    const double magnitude = fabs(value);
    if (!(magnitude < 9007199254740992.0) || decimals > EXACT_DECIMALS_MAX) return false;
    static const uint64_t powers_of_ten[] = {1, 10, 100, 1000};
    uint64_t bits;
    memcpy(&bits, &magnitude, sizeof bits);
    const int biased_exponent = int(bits >> 52);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent = -1074;   // a subnormal's
    if (biased_exponent != 0) {
        mantissa |= uint64_t(1) << 52;
        exponent = biased_exponent - 1075;
    }
    if (exponent >= 0) {
        scaled = (mantissa << exponent) * powers_of_ten[decimals];
        return true;
    }
    const uint64_t product = mantissa * powers_of_ten[decimals];
    const int shift = -exponent;
    if (shift >= 64) {   // the product is below 2^63, less than half of 2^shift
        scaled = 0;
        return true;
    }
    const uint64_t whole = product >> shift;
    const uint64_t rest = product & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    scaled = whole + ((rest > half || (rest == half && (whole & 1))) ? 1 : 0);
    return true;
}

enum { FIXED_NUMBER_ROOM = 320 + FIXED_DECIMALS_MAX };   // 309 integer digits, a sign, a point, the decimals

// `value` in fixed point with `decimals` decimals as printf prints it: its
// length in `out`, or -1 when it does not fit.
inline int32_t fixed_number(char* out, double value, int decimals) {
    uint64_t scaled = 0;
    if (!exact_scaled(value, decimals, scaled)) {
        const std::to_chars_result made =
            std::to_chars(out, out + FIXED_NUMBER_ROOM, value, std::chars_format::fixed, decimals);
        return made.ec == std::errc() ? int32_t(made.ptr - out) : -1;
    }
    char digits[24];
    const int32_t count = int32_t(std::to_chars(digits, digits + sizeof digits, scaled).ptr - digits);
    char* p = out;
    if (signbit(value)) *p++ = '-';   // printf keeps the sign of a number that rounds to zero
    if (count <= decimals) {
        *p++ = '0';
        *p++ = '.';
        memset(p, '0', size_t(decimals - count));
        p += decimals - count;
        memcpy(p, digits, size_t(count));
        p += count;
    } else {
        memcpy(p, digits, size_t(count - decimals));
        p += count - decimals;
        if (decimals > 0) {
            *p++ = '.';
            memcpy(p, digits + count - decimals, size_t(decimals));
            p += decimals;
        }
    }
    return int32_t(p - out);
}

// The text snprintf(out, size, format, value) gives, for a format of the
// shape above and a finite value; false (nothing written) for anything else.
inline bool print_fixed(char* out, int32_t size, const char* format, const FixedFormat& shape, double value) {
    if (!fixed_made_here(shape) || size <= 0 || !isfinite(value)) return false;
    char number[FIXED_NUMBER_ROOM];
    const int32_t length = fixed_number(number, value, shape.decimals);
    if (length < 0) return false;
    const int32_t pad = shape.width > length ? shape.width - length : 0;
    const int32_t sign = number[0] == '-' ? 1 : 0;
    BOUNDED_TEXT text{out, size - 1};
    text.put(format, shape.prefix);
    if (shape.zero_pad) {
        text.put(number, sign);
        text.fill('0', pad);
        text.put(number + sign, length - sign);
    } else {
        text.fill(' ', pad);
        text.put(number, length);
    }
    const char* suffix = format + shape.suffix;
    text.put(suffix, int32_t(strlen(suffix)));
    *text.out = '\0';
    return true;
}

// Where the one text sits in a "literal%.Nsliteral" format: a text cut to N
// bytes (the waypoint identifier's "%.15s").
struct TextFormat {
    int16_t prefix = -1;   // bytes before the '%'; -1: not such a format
    int16_t suffix = 0;    // offset of the literal text after the 's'
    int32_t precision = 0;
};

enum { TEXT_PRECISION_MAX = 999 };

inline TextFormat text_format_of(const char* format) {
    TextFormat shape;
    const char* percent = strchr(format, '%');
    if (!percent || percent - format > INT16_MAX || percent[1] != '.') return shape;
    const char* p = percent + 2;
    int precision = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) precision = precision * 10 + (*p - '0');
    if (digits == 0 || digits > 3 || precision > TEXT_PRECISION_MAX || *p != 's') return shape;
    const char* suffix = p + 1;
    if (strchr(suffix, '%') || suffix - format > INT16_MAX) return shape;
    shape.prefix = int16_t(percent - format);
    shape.suffix = int16_t(suffix - format);
    shape.precision = precision;
    return shape;
}

// The text snprintf(out, size, format, text) gives, for a format of the
// shape above and a text that is there; false (nothing written) otherwise,
// since C libraries print a missing text each their own way.
inline bool print_text_field(char* out, int32_t size, const char* format, const TextFormat& shape, const char* text) {
    if (shape.prefix < 0 || size <= 0 || !text) return false;
    BOUNDED_TEXT field{out, size - 1};
    field.put(format, shape.prefix);
    field.put(text, int32_t(strnlen(text, size_t(shape.precision))));
    const char* suffix = format + shape.suffix;
    field.put(suffix, int32_t(strlen(suffix)));
    *field.out = '\0';
    return true;
}

// The number strtod reads from the text of a whole count of hundredths
// ("113.25" for 11325): the count (below 2^53) and 100 are exact doubles, so
// one division rounds once, to the nearest double, as strtod rounds the text.
inline double value_of_hundredths(uint64_t hundredths) { return double(hundredths) / 100.0; }
