// The bitmaps of a gauge, for the checks of its art and of its Windows module.
//   gauge_bitmaps named MODULE.gau   ids the module's elements name, one a line:
//                                      0x1600 required
//                                      0x1801 optional   (an icon state, may go without)
//   gauge_bitmaps check FILE.bmp...  whether each file, as a BITMAP resource
//                                    carries it (all but the 14-byte file
//                                    header), is what the panel loads
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_bitmaps.h"

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;

int list_named(const char* module_file) {
    auto module = panelhost::GaugeModule::open(module_file);
    // An id that one element needs and another names as optional is needed.
    std::map<int32_t, bool> ids;
    for (ELEMENT_HEADER* element : panelhost::element_chain(module->root()))
        for (const panelhost::NamedBitmap& named : panelhost::named_bitmaps(*element)) ids[named.id] |= named.required;
    for (const auto& [id, required] : ids) std::printf("0x%x %s\n", unsigned(id), required ? "required" : "optional");
    return 0;
}

std::string problem_of(const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot be read";
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < FILE_HEADER_SIZE || bytes[0] != 'B' || bytes[1] != 'M') return "not a BMP file";
    return panelhost::check_dib(bytes.data() + FILE_HEADER_SIZE, bytes.size() - FILE_HEADER_SIZE);
}

int check_files(int count, char** files) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const std::string problem = problem_of(files[i]);
        if (problem.empty()) continue;
        std::fprintf(stderr, "%s: %s\n", files[i], problem.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "named") == 0) return list_named(argv[2]);
        if (argc >= 3 && std::strcmp(argv[1], "check") == 0) return check_files(argc - 2, argv + 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gauge_bitmaps: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: gauge_bitmaps named MODULE.gau | gauge_bitmaps check FILE.bmp...\n");
    return 2;
}
