// A small JSON writer for the bench's answers: the bench only ever writes
// JSON (requests come as form fields), so no reader is needed.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace panelhost {

class JsonWriter {
public:
    JsonWriter& begin_object() { return open('{'); }
    JsonWriter& end_object() { return close('}'); }
    JsonWriter& begin_array() { return open('['); }
    JsonWriter& end_array() { return close(']'); }

    // An object member's name; the value follows.
    JsonWriter& key(std::string_view name) {
        separate();
        append_string(name);
        out_ += ':';
        after_key_ = true;
        return *this;
    }

    JsonWriter& value(std::string_view text) {
        separate();
        append_string(text);
        return *this;
    }
    JsonWriter& value(const char* text) { return value(std::string_view(text ? text : "")); }
    JsonWriter& value(bool flag) { return raw(flag ? "true" : "false"); }
    JsonWriter& value(int number) { return raw(std::to_string(number)); }
    JsonWriter& value(long number) { return raw(std::to_string(number)); }
    JsonWriter& value(long long number) { return raw(std::to_string(number)); }
    JsonWriter& value(unsigned number) { return raw(std::to_string(number)); }
    JsonWriter& value(unsigned long number) { return raw(std::to_string(number)); }
    JsonWriter& value(unsigned long long number) { return raw(std::to_string(number)); }
    // JSON has no NaN or infinities: those travel as the texts "nan", "inf"
    // and "-inf", the way the dumps print them.
    JsonWriter& value(double number) {
        if (std::isnan(number)) return value(std::string_view("nan"));
        if (std::isinf(number)) return value(std::string_view(number > 0 ? "inf" : "-inf"));
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", number);
        return raw(text);
    }
    JsonWriter& null() { return raw("null"); }

    template <typename T>
    JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    JsonWriter& open(char c) {
        separate();
        out_ += c;
        first_ = true;
        return *this;
    }
    JsonWriter& close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    JsonWriter& raw(std::string_view text) {
        separate();
        out_ += text;
        return *this;
    }
    // A comma before every item but the first of its container, and never
    // between a key and its value.
    void separate() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!first_) out_ += ',';
        first_ = false;
    }
    void append_string(std::string_view text) {
        out_ += '"';
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (u < 0x20 || u >= 0x7f) {
                // Gauge texts are in the Windows code page; its upper half is
                // sent as the Latin-1 characters, never as broken UTF-8.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                out_ += escape;
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }

    std::string out_;
    bool first_ = true;
    bool after_key_ = false;
};

}  // namespace panelhost
