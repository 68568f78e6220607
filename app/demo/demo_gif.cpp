/*
 * Builds one fixed palette from given colours and sample pictures, then streams pictures through
 * giflib as a looping GIF. The palette answers colour lookups from tables it fills when
 * constructed and extends as colours are met. The animation sends header, colour map and loop
 * extension in its constructor; after that a picture is turned into indices, compared with those
 * last shown and cut down to the rectangle that differs. giflib passes the encoded bytes to a
 * callback that puts them in the output file. Palette and output file are held by reference and
 * must outlive the animation, and finish() comes after the last frame.
 */
#include "demo_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "bmp_reader.h"
#include "host_error.h"

namespace panelhost {
namespace {

constexpr int BINS = 1 << 15;
// Room left for the median cut's blends once the exact colours are in.
constexpr int MAX_EXACT = 200;
// A sample colour covering at least one pixel in this many is kept exact.
constexpr long long COMMON_SHARE = 20000;

// Packs the top five bits of red, green and blue and ignores alpha: 0xFF8040 gives 31, 16 and 8,
// so bin 31 * 1024 + 16 * 32 + 8 = 32264.
int bin_of(uint32_t argb) { return int(((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31)); }
int channel(int bin, int c) { return (bin >> (10 - 5 * c)) & 31; }

// The pixels that fell into one 15-bit bin: how many, and their colours summed.
struct Bin {
    long long count = 0;
    long long sum[3] = {0, 0, 0};
};
using Histogram = std::vector<Bin>;

struct Box {
    std::vector<int> bins;   // non-empty bins in this box
    long long count = 0;
};

// The channel with the widest spread in the box, and that spread.
std::pair<int, int> widest_channel(const Box& box) {
    int best = 0, spread = -1;
    for (int c = 0; c < 3; ++c) {
        int lo = 31, hi = 0;
        for (int b : box.bins) {
            lo = std::min(lo, channel(b, c));
            hi = std::max(hi, channel(b, c));
        }
        if (hi - lo > spread) spread = hi - lo, best = c;
    }
    return {best, spread};
}

// Splits at the count-weighted median of the widest channel; both halves
// keep at least one bin.
std::pair<Box, Box> split(const Box& box, const Histogram& histogram) {
    const int c = widest_channel(box).first;
    std::vector<int> bins = box.bins;
    // The bin number breaks ties because std::sort is not stable, and the same pictures must give
    // the same palette.
    std::sort(bins.begin(), bins.end(), [c](int a, int b) {
        return channel(a, c) != channel(b, c) ? channel(a, c) < channel(b, c) : a < b;
    });
    // The cut moves up until the lower half holds half the pixels, but leaves the last bin out.
    // Counts 10, 50 and 40: 10 is under half of 100, so the second bin joins for 60, and the third
    // forms the upper half. The box needs at least two bins.
    size_t cut = 1;
    long long running = histogram[size_t(bins[0])].count;
    while (cut + 1 < bins.size() && running * 2 < box.count) running += histogram[size_t(bins[cut++])].count;
    Box low, high;
    for (size_t i = 0; i < bins.size(); ++i) {
        Box& into = i < cut ? low : high;
        into.bins.push_back(bins[i]);
        into.count += histogram[size_t(bins[i])].count;
    }
    return {std::move(low), std::move(high)};
}

uint32_t mean_colour(const Box& box, const Histogram& histogram) {
    long long sum[3] = {0, 0, 0};
    for (int b : box.bins)
        for (int c = 0; c < 3; ++c) sum[c] += histogram[size_t(b)].sum[c];
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const long long mean = (sum[c] + box.count / 2) / std::max(1LL, box.count);
        rgb = rgb << 8 | uint32_t(std::clamp<long long>(mean, 0, 255));
    }
    return rgb;
}

// A bin's colour: the mean of its pixels, or its centre when it has none.
uint32_t bin_colour(int bin, const Histogram& histogram) {
    // An empty bin needs a colour too, as later frames may hold colours the samples lacked:
    // channel 16 gives 16 * 8 + 4 = 132.
    const Bin& b = histogram[size_t(bin)];
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c)
        rgb = rgb << 8 | uint32_t(b.count ? (b.sum[c] + b.count / 2) / b.count : channel(bin, c) * 8 + 4);
    return rgb;
}

// Squared distance, green weighing most and blue least; at most 9 * 255 * 255 = 585225, which fits
// an int.
int distance(uint32_t a, uint32_t b) {
    const int dr = int((a >> 16) & 255) - int((b >> 16) & 255);
    const int dg = int((a >> 8) & 255) - int((b >> 8) & 255);
    const int db = int(a & 255) - int(b & 255);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// giflib's output callback: UserData is the OutputFile given to EGifOpen, and a count below length
// tells giflib that the write failed.
int write_to_file(GifFileType* gif, const GifByteType* data, int length) {
    auto* file = static_cast<OutputFile*>(gif->UserData);
    return int(std::fwrite(data, 1, size_t(length), file->stream()));
}

}  // namespace

GifPalette::GifPalette(std::span<const uint32_t> exact_colours, std::span<const Image> samples)
    : nearest_(BINS, 1), by_colour_(size_t(1) << 24, UNCHANGED) {
    std::unordered_set<uint32_t> exact;
    auto take_exact = [&](uint32_t rgb, int limit) {
        // The limit is tested before the insert, so a colour turned away for lack of room is not
        // marked exact and still takes part in the median cut.
        if (exact_count_ >= limit || !exact.insert(rgb).second) return;
        colours_[size_t(++exact_count_)] = rgb;
    };
    for (uint32_t rgb : exact_colours) take_exact(rgb & 0xFFFFFF, COLOURS - 1);

    std::unordered_map<uint32_t, long long> counts;
    long long total = 0;
    for (const Image& image : samples)
        for (uint32_t p : image.pixels) ++counts[p & 0xFFFFFF], ++total;
    std::vector<std::pair<long long, uint32_t>> common;
    // With 2000000 sample pixels a colour qualifies from 100 pixels up. The negated count sorts
    // the most frequent first, ties by colour value, so the hash map's order has no effect.
    for (const auto& [rgb, count] : counts)
        if (count * COMMON_SHARE >= total) common.emplace_back(-count, rgb);
    std::sort(common.begin(), common.end());
    for (const auto& [count, rgb] : common) take_exact(rgb, MAX_EXACT);

    Histogram histogram(BINS);
    for (const auto& [rgb, count] : counts) {
        if (exact.count(rgb)) continue;
        Bin& b = histogram[size_t(bin_of(rgb))];
        b.count += count;
        b.sum[0] += ((rgb >> 16) & 255) * count, b.sum[1] += ((rgb >> 8) & 255) * count, b.sum[2] += (rgb & 255) * count;
    }
    std::vector<Box> boxes(1);
    for (int b = 0; b < BINS; ++b)
        if (histogram[size_t(b)].count) boxes[0].bins.push_back(b), boxes[0].count += histogram[size_t(b)].count;
    if (boxes[0].bins.empty()) boxes.clear();

    const int free_slots = COLOURS - 1 - exact_count_;
    while (!boxes.empty() && int(boxes.size()) < free_slots) {
        // The box most worth splitting: many pixels spread over many colours.
        int pick = -1;
        long long best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].bins.size() < 2) continue;
            // 1000 pixels with a spread of 3 score 4000 and go before 1500 pixels with a spread of
            // 1, which score 3000. On a tie the earlier box is split.
            const long long score = boxes[i].count * (widest_channel(boxes[i]).second + 1);
            if (score > best) best = score, pick = int(i);
        }
        if (pick < 0) break;
        auto [low, high] = split(boxes[size_t(pick)], histogram);
        boxes[size_t(pick)] = std::move(low);
        boxes.push_back(std::move(high));
    }
    for (size_t i = 0; i < boxes.size(); ++i) colours_[size_t(exact_count_) + 1 + i] = mean_colour(boxes[i], histogram);
    const int used = exact_count_ + int(boxes.size()) + 1;
    for (int b = 0; b < BINS; ++b) {
        const uint32_t colour = bin_colour(b, histogram);
        int best = 1, best_distance = INT_MAX;
        for (int i = 1; i < used; ++i)
            if (const int d = distance(colours_[size_t(i)], colour); d < best_distance) best_distance = d, best = i;
        nearest_[size_t(b)] = uint8_t(best);
    }
    // An exact colour must not go through its bin, whose nearest entry may be a neighbour, so its
    // own index is entered ahead.
    for (int i = 1; i <= exact_count_; ++i) by_colour_[colours_[size_t(i)]] = uint8_t(i);
}

// A colour met for the first time takes its bin's entry, which is then remembered. The method is
// const yet writes by_colour_, so threads sharing a palette need a lock around it.
uint8_t GifPalette::index(uint32_t argb) const {
    uint8_t& known = by_colour_[argb & 0xFFFFFF];
    if (known == UNCHANGED) known = nearest_[size_t(bin_of(argb))];
    return known;
}

// The set gives the colours once each and in ascending order. A gauge folder that cannot be opened
// adds nothing, as the error code takes the place of an exception.
std::vector<uint32_t> art_colours(const std::filesystem::path& art_dir, std::span<const std::string> gauges) {
    std::set<uint32_t> colours;
    for (const std::string& gauge : gauges) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(art_dir / gauge, ec))
            if (entry.path().extension() == ".bmp") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const IndexedBitmap bitmap = read_bmp(file);
            // Palette entries that no pixel uses would waste places in the GIF's palette; an index
            // beyond the bitmap's palette is passed over.
            std::vector<bool> used(bitmap.palette.size());
            for (uint8_t i : bitmap.indices)
                if (i < used.size()) used[i] = true;
            for (size_t i = 0; i < used.size(); ++i)
                if (used[i]) colours.insert(uint32_t(bitmap.palette[i].r) << 16 | uint32_t(bitmap.palette[i].g) << 8 | bitmap.palette[i].b);
        }
    }
    return {colours.begin(), colours.end()};
}

GifAnimation::GifAnimation(OutputFile& file, int width, int height, int delay_cs, const GifPalette& palette)
    : file_(file), palette_(palette), width_(width), height_(height), delay_cs_(delay_cs),
      shown_(size_t(width) * size_t(height), GifPalette::UNCHANGED), line_(size_t(width)) {
    int error = 0;
    gif_ = EGifOpen(&file_, write_to_file, &error);
    if (!gif_) throw HostError(file.target().string() + ": cannot start the GIF: " + GifErrorString(error));
    EGifSetGifVersion(gif_, true);
    GifColorType colours[GifPalette::COLOURS];
    for (int i = 0; i < GifPalette::COLOURS; ++i) {
        const uint32_t c = palette.colours()[size_t(i)];
        colours[i] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    // giflib wants a power of two, hence all 256 entries, and copies the map, so ours is freed
    // before check() may throw.
    ColorMapObject* map = GifMakeMapObject(GifPalette::COLOURS, colours);
    const int result = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    check(result, "screen");
    write_loop_forever();
}

// Frees giflib's state when finish() was not reached; the result is dropped because a destructor
// must not throw.
GifAnimation::~GifAnimation() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

// Reads the error from gif_, which must be open; opening and closing report through a local error
// code instead.
void GifAnimation::check(int result, const char* what) const {
    if (result == GIF_ERROR)
        throw HostError("GIF: cannot write the " + std::string(what) + ": " + GifErrorString(gif_->Error));
}

// Must come after the screen descriptor and before the first frame. The data block holds the
// sub-block number 1 and a 16-bit repeat count, where 0 means without end.
void GifAnimation::write_loop_forever() {
    static const unsigned char loop[3] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop extension");
    check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"), "loop extension");
    check(EGifPutExtensionBlock(gif_, 3, loop), "loop extension");
    check(EGifPutExtensionTrailer(gif_), "loop extension");
}

// The first pass maps the picture and finds the bounds of the change, the second writes that
// rectangle. As shown_ starts out as UNCHANGED, a first frame with indices from 1 up is written
// whole.
void GifAnimation::add_frame(const Image& image, int delay_cs) {
    if (image.width != width_ || image.height != height_) throw HostError("GIF: a frame of another size");
    std::vector<uint8_t> indices(shown_.size());
    // An x1 of -1 stands for no change. Changes at (10, 5) and (14, 7) give x 10 to 14 and y 5 to
    // 7, a rectangle of 5 by 3.
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const size_t i = size_t(y) * size_t(width_) + size_t(x);
            indices[i] = palette_.index(image.pixels[i]);
            if (indices[i] == shown_[i]) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // Nothing moved: a single transparent pixel keeps the frame's time.
    if (x1 < 0) x0 = x1 = y0 = y1 = 0;

    // DISPOSE_DO_NOT leaves the earlier picture in place for transparent pixels to show. The block
    // applies to the image after it, so it goes out first.
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay_cs > 0 ? delay_cs : delay_cs_, GifPalette::UNCHANGED};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension), "frame timing");
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    check(EGifPutImageDesc(gif_, x0, y0, w, h, false, nullptr), "frame");
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t i = size_t(y) * size_t(width_) + size_t(x);
            // The comparison must come before shown_ is updated, or the whole rectangle would turn
            // transparent.
            line_[size_t(x - x0)] = indices[i] == shown_[i] ? GifPalette::UNCHANGED : indices[i];
            shown_[i] = indices[i];
        }
        check(EGifPutLine(gif_, line_.data(), w), "frame");
    }
    ++frames_;
}

void GifAnimation::finish() {
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    // Cleared before the throw, so that the destructor does not close the handle a second time.
    gif_ = nullptr;
    if (result == GIF_ERROR) throw HostError("GIF: cannot finish the file: " + std::string(GifErrorString(error)));
}

}  // namespace panelhost
