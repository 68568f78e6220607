// Text of the string elements: one bounded formatted print per call into the
// buffer the panel gave the element.
#pragma once

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <type_traits>

#include "gauge_records.h"

// One bounded print into the buffer the panel gave the string element.
inline void print_bounded(ELEMENT_STRING* element, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
inline void print_bounded(ELEMENT_STRING* element, const char* format, ...) {
    if (!element->string || element->string_size <= 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(element->string, size_t(element->string_size), format, args);
    va_end(args);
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

template <typename... Args>
inline void print_text(ELEMENT_STRING* element, const char* format, Args... args) {
    print_bounded(element, format, printable(args)...);
}
