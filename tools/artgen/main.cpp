// artgen OUTDIR: draws every bitmap of the five gauges into OUTDIR/<gauge>/.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "catalog.h"

namespace {

std::string file_name(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%x.bmp", unsigned(id));
    return name;
}

artgen::Catalog full_catalog() {
    artgen::Catalog catalog;
    artgen::add_thrust_art(catalog);
    artgen::add_altimeter_art(catalog);
    artgen::add_cdu_art(catalog);
    artgen::add_nav_art(catalog);
    return catalog;
}

void generate(const std::filesystem::path& out_dir) {
    const artgen::Palette& palette = artgen::fixed_palette();
    std::set<std::pair<std::string, int>> written;
    for (const artgen::ArtEntry& entry : full_catalog()) {
        artgen::Canvas canvas(entry.width, entry.height);
        entry.draw(canvas);
        const artgen::IndexedImage image = canvas.quantize(palette);
        for (const std::string& folder : entry.folders) {
            if (!written.emplace(folder, entry.id).second)
                throw std::logic_error(folder + "/" + file_name(entry.id) + " is listed twice");
            artgen::write_bmp(out_dir / folder / file_name(entry.id), image, palette);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTDIR\n");
        return 2;
    }
    try {
        generate(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
