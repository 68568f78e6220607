// artgen OUTDIR: draws every bitmap of the gauge list's modules into OUTDIR/<module>/.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "catalog.h"

namespace {

// The id is printed in lower-case hex without padding, so 26 becomes "0x1a.bmp".
std::string file_name(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%x.bmp", unsigned(id));
    return name;
}

void generate(const std::filesystem::path& out_dir) {
    const artgen::Palette& palette = artgen::fixed_palette();
    for (const artgen::GaugeArt& gauge : artgen::GAUGE_ART) {
        artgen::Catalog catalog;
        gauge.add(catalog);
        // A new set for each gauge: two gauges may use the same id, but a repeat within one
        // catalog would overwrite the earlier bitmap, so it stops the run before the repeat is
        // drawn.
        std::set<int> drawn;
        for (const artgen::ArtEntry& entry : catalog) {
            if (!drawn.insert(entry.id).second)
                throw std::logic_error(gauge.modules.front() + ": " + file_name(entry.id) + " is listed twice");
            artgen::Canvas canvas(entry.width, entry.height);
            entry.draw(canvas);
            // Drawing and colour matching happen once per entry; the same indexed image is then
            // written to each module folder of the gauge.
            const artgen::IndexedImage image = canvas.quantize(palette);
            for (const std::string& module : gauge.modules)
                artgen::write_bmp(out_dir / module / file_name(entry.id), image, palette);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTDIR\n");
        // Status 2 marks a wrong call, 1 a failed run.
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
