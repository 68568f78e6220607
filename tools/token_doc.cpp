// token_doc: docs/tokens.md and the token table of docs/traces.md from the
// token catalogue, so that the pages can never drift from what the gauges
// and the host use. The trace page's prose is written by hand; only the
// part between its two table marks is made here.
//   token_doc TOKENS TRACES           writes both pages
//   token_doc --check TOKENS TRACES   exit 1 (with a message) when either is not as made
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>
#include <string_view>

#include "host_error.h"
#include "tokens.h"

namespace {

constexpr std::string_view TABLE_START =
    "<!-- token table: made by token_doc from frame/token_catalogue.h (make docs) -->\n";
constexpr std::string_view TABLE_END = "<!-- end of token table -->\n";

// What a token does between two key frames of a trace with times: numbers
// as the catalogue marks them, integers and texts only at key frames.
const char* change_name(const TokenInfo& info) {
    if (info.form != TokenForm::number) return "holds";
    switch (info.change) {
    case TokenChange::angle: return "turns the short way";
    case TokenChange::held: return "holds";
    case TokenChange::linear: break;
    }
    return "ramps";
}

// The catalogue's rows; the form and key-frame columns only where the page
// explains them.
std::string token_table(bool with_form) {
    std::ostringstream out;
    out << (with_form ? "| token | name | meaning | unit | form | between key frames |\n|---|---|---|---|---|---|\n"
                      : "| token | name | meaning | unit |\n|---|---|---|---|\n");
    for (const TokenInfo& info : TOKEN_CATALOGUE) {
        out << "| " << panelhost::hex_text(info.number) << " | `" << info.name << "` | " << info.meaning << " | " << info.unit
            << " |";
        if (with_form) out << " " << panelhost::token_form_name(info.form) << " | " << change_name(info) << " |";
        out << "\n";
    }
    return out.str();
}

std::string tokens_page() {
    std::ostringstream out;
    out << "# Tokens\n\n"
           "The simulator values the gauges read, by token number. A trace names a token column by its\n"
           "number (`0x4a`) or by its name (`altitude`). Made from `frame/token_catalogue.h` by\n"
           "`token_doc` (`make docs`); a test keeps this page up to date. Form: how the host hands the value\n"
           "to a gauge (number: 64-bit float; integer: 32-bit integer; text: a text of at most 15 bytes).\n"
           "Between key frames: what the token does on the cycles between two rows of a trace with a `time`\n"
           "column (docs/traces.md): ramps in a straight line, turns the short way round the compass (across\n"
           "north), or holds its value until the next row.\n\n"
        << token_table(true) << "\n## Key events\n\n"
           "| event | id |\n|---|---|\n"
        << "| barometric setting up one step | " << KEY_BARO_UP << " |\n"
        << "| barometric setting down one step | " << KEY_BARO_DOWN << " |\n"
        << "\n## Callouts\n\nThe wave files the gauges play, as they pass them (relative to the simulator's folder):\n\n";
    for (const char* path : CALLOUT_PATHS) out << "- `" << path << "`\n";
    return out.str();
}

std::string read_file(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The trace page as it stands with its table made afresh; false when its
// table marks are missing.
bool traces_page(const std::string& written, std::string& page) {
    const size_t start = written.find(TABLE_START);
    const size_t end = start == std::string::npos ? start : written.find(TABLE_END, start);
    if (end == std::string::npos) return false;
    page = written.substr(0, start + TABLE_START.size()) + token_table(false) + written.substr(end);
    return true;
}

bool write_file(const char* file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string_view(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: token_doc TOKENS TRACES | token_doc --check TOKENS TRACES\n");
        return 2;
    }
    const char* tokens_file = argv[argc - 2];
    const char* traces_file = argv[argc - 1];
    std::string traces;
    if (!traces_page(read_file(traces_file), traces)) {
        std::fprintf(stderr, "token_doc: %s has no token table marks (%.*s ... %.*s)\n", traces_file,
                     int(TABLE_START.size() - 1), TABLE_START.data(), int(TABLE_END.size() - 1), TABLE_END.data());
        return 2;
    }
    if (check) {
        bool current = true;
        for (const auto& [file, page] : {std::pair{tokens_file, tokens_page()}, std::pair{traces_file, traces}})
            if (read_file(file) != page) {
                std::fprintf(stderr, "token_doc: %s is not as the token catalogue makes it; run `make docs`\n", file);
                current = false;
            }
        return current ? 0 : 1;
    }
    for (const auto& [file, page] : {std::pair{tokens_file, tokens_page()}, std::pair{traces_file, traces}})
        if (!write_file(file, page)) {
            std::fprintf(stderr, "token_doc: cannot write %s\n", file);
            return 2;
        }
    return 0;
}
