// token_doc: docs/tokens.md from the token catalogue, so that the page can
// never drift from what the gauges and the host use.
//   token_doc FILE           writes the page
//   token_doc --check FILE   exit 1 (with a message) when FILE is not the page
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "tokens.h"

namespace {

std::string page() {
    std::ostringstream out;
    out << "# Tokens\n\n"
           "The simulator values the gauges read, by token number. A trace names a token column by its\n"
           "number (`0x4a`) or by its name (`altitude`). Made from `frame/token_catalogue.h` by\n"
           "`token_doc` (`make docs`); a test keeps this page up to date. Form: how the host hands the value\n"
           "to a gauge (number: 64-bit float; integer: 32-bit integer; text: a text of at most 15 bytes).\n\n"
           "| token | name | meaning | unit | form |\n"
           "|---|---|---|---|---|\n";
    for (const TOKEN_INFO& info : TOKEN_CATALOGUE) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%x", unsigned(info.number));
        out << "| " << number << " | `" << info.name << "` | " << info.meaning << " | " << info.unit << " | "
            << panelhost::token_form_name(info.form) << " |\n";
    }
    out << "\n## Key events\n\n"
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

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (argc == 3 && mode == "--check") {
        if (read_file(argv[2]) == page()) return 0;
        std::fprintf(stderr, "token_doc: %s is not the token catalogue's page; run `make docs`\n", argv[2]);
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: token_doc FILE | token_doc --check FILE\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << page();
    out.close();
    if (!out) {
        std::fprintf(stderr, "token_doc: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
