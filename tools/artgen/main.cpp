// artgen OUTDIR: draws every bitmap of the gauge list's modules into OUTDIR/<module>/.
// artgen --scales 2,3,4 OUTDIR: the same drawings at those scales, each into
// OUTDIR/<k>x/<module>/, for pictures drawn that much larger.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"

namespace {

constexpr int LARGEST_SCALE = 8;

std::string file_name(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%x.bmp", unsigned(id));
    return name;
}

// Each gauge's catalog is filled, drawn and quantized once, and the finished image is written into
// the folder of each module that carries it. An exception part way leaves the files already
// written in place.
void generate(const std::filesystem::path& out_dir, int scale) {
    const artgen::Palette& palette = artgen::fixed_palette();
    for (const artgen::GaugeArt& gauge : artgen::GAUGE_ART) {
        artgen::Catalog catalog;
        gauge.add(catalog);
        // File names come from the id alone, so a repeated id within one gauge would replace the
        // earlier drawing on disk. The set is per gauge, so two gauges may share an id.
        std::set<int> drawn;
        for (const artgen::ArtEntry& entry : catalog) {
            if (!drawn.insert(entry.id).second)
                throw std::logic_error(gauge.modules.front() + ": " + file_name(entry.id) + " is listed twice");
            artgen::Canvas canvas(entry.width, entry.height, scale);
            entry.draw(canvas);
            const artgen::IndexedImage image = canvas.quantize(palette);
            for (const std::string& module : gauge.modules)
                artgen::write_bmp(out_dir / module / file_name(entry.id), image, palette);
        }
    }
}

// "2,3,4": each a whole scale from 2 to LARGEST_SCALE.
std::vector<int> parse_scales(std::string_view list) {
    std::vector<int> scales;
    while (!list.empty()) {
        // For "2,3" the first pass takes "2" and leaves "3"; the second finds no comma, so substr
        // takes all that is left and the emptied list ends the loop.
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        int scale = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), scale);
        // from_chars stops at the first character that is not a digit, so "2x" parses but ends
        // short of the item, while the empty item in "2,,3" sets ec.
        if (ec != std::errc() || end != item.data() + item.size() || scale < 2 || scale > LARGEST_SCALE)
            throw std::invalid_argument("'" + std::string(item) + "' is not a scale from 2 to " +
                                        std::to_string(LARGEST_SCALE));
        scales.push_back(scale);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        // After "2," the rest is empty, which the loop condition would take for a normal end, so
        // the dangling comma is caught here.
        if (comma != std::string_view::npos && list.empty()) throw std::invalid_argument("the scale list ends in a comma");
    }
    return scales;
}

std::filesystem::path set_dir(const std::filesystem::path& out_dir, int scale) {
    return out_dir / (std::to_string(scale) + "x");
}

}  // namespace

int main(int argc, char** argv) {
    const bool with_scales = argc == 4 && std::string_view(argv[1]) == "--scales";
    if (argc != 2 && !with_scales) {
        std::fprintf(stderr, "usage: artgen OUTDIR\n       artgen --scales 2,3,4 OUTDIR\n");
        return 2;
    }
    try {
        if (!with_scales) {
            generate(argv[1], 1);
            return 0;
        }
        const std::vector<int> scales = parse_scales(argv[2]);
        if (scales.empty()) throw std::invalid_argument("no scale given");
        // The whole list is parsed before anything is drawn, so a bad item stops the run with no
        // output.
        for (int scale : scales) generate(set_dir(argv[3], scale), scale);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "artgen: --scales: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
