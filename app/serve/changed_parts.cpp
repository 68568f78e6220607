#include "changed_parts.h"

#include <algorithm>
#include <cstring>

namespace panelhost {
namespace {

// The picture is looked at in square cells; what changed in each is held as
// the box of its changed pixels, and neighbouring boxes are joined where that
// pays.
constexpr int CELL = 16;
// What one more PNG costs (its headers and the deflate set-up for the
// server, one more picture to decode for the page), in pixels sent: with
// the live gauges' changes, fewer only add PNGs, more send larger boxes,
// both for more deflate time.
constexpr long PART_COST = 1024;
// Beyond this many parts the picture changed all over: one box, rather than
// more pictures for the page to decode than it has gauges' worth.
constexpr size_t MOST_PARTS = 48;

struct Span {
    int left = 0, top = 0, right = -1, bottom = -1;   // inclusive; none when right < left
    bool empty() const { return right < left; }
    long area() const { return empty() ? 0 : long(right - left + 1) * long(bottom - top + 1); }
};

Span unite(const Span& a, const Span& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The pixels one box around both would send beyond the two apart, less what
// the second part would cost: at most zero, the one box pays.
long joining_cost(const Span& a, const Span& b) { return unite(a, b).area() - a.area() - b.area() - PART_COST; }

const uint32_t* row_of(const Image& image, int y) { return image.pixels.data() + size_t(y) * size_t(image.width); }

// Each cell's box of the pixels that differ, cells row by row.
std::vector<Span> changed_cells(const Image& before, const Image& now, int columns) {
    const int rows = (now.height + CELL - 1) / CELL;
    std::vector<Span> cells(size_t(columns) * size_t(rows));
    for (int y = 0; y < now.height; ++y) {
        const uint32_t* a = row_of(before, y);
        const uint32_t* b = row_of(now, y);
        if (std::memcmp(a, b, size_t(now.width) * sizeof(uint32_t)) == 0) continue;
        for (int column = 0; column < columns; ++column) {
            const int from = column * CELL, to = std::min(now.width, from + CELL);
            if (std::memcmp(a + from, b + from, size_t(to - from) * sizeof(uint32_t)) == 0) continue;
            int left = from, right = to - 1;
            while (a[left] == b[left]) ++left;
            while (a[right] == b[right]) --right;
            Span& cell = cells[size_t(y / CELL) * size_t(columns) + size_t(column)];
            cell = unite(cell, Span{left, y, right, y});
        }
    }
    return cells;
}

// Adds `part` to the open parts: joined to the one it joins most cheaply
// when that pays, else as a part of its own.
void add_part(std::vector<Span>& parts, const Span& part) {
    auto best = parts.end();
    long best_cost = 1;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        const long cost = joining_cost(*it, part);
        if (cost < best_cost) {
            best = it;
            best_cost = cost;
        }
    }
    if (best_cost <= 0) *best = unite(*best, part);
    else parts.push_back(part);
}

// Joins parts that grew next to each other until no join pays.
void join_neighbours(std::vector<Span>& parts) {
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size();) {
                if (joining_cost(parts[i], parts[j]) <= 0) {
                    parts[i] = unite(parts[i], parts[j]);
                    parts.erase(parts.begin() + long(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
    }
}

ImageBox as_box(const Span& s) { return {s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1}; }

}  // namespace

std::vector<ImageBox> changed_parts(const Image& before, const Image& now) {
    if (before.width != now.width || before.height != now.height) return {{0, 0, now.width, now.height}};
    const int columns = (now.width + CELL - 1) / CELL;
    const std::vector<Span> cells = changed_cells(before, now, columns);
    std::vector<Span> parts;
    for (size_t start = 0; start < cells.size(); start += size_t(columns)) {
        // A row of cells as runs, each run then joined to a part above it
        // or begun as one.
        Span run;
        for (size_t c = start; c < start + size_t(columns); ++c) {
            const Span& cell = cells[c];
            if (cell.empty()) continue;
            if (!run.empty() && joining_cost(run, cell) > 0) {
                add_part(parts, run);
                run = Span{};
            }
            run = unite(run, cell);
        }
        if (!run.empty()) add_part(parts, run);
        if (parts.size() > MOST_PARTS) {
            // Changed all over: the box around everything that changed.
            Span everything;
            for (const Span& cell : cells) everything = unite(everything, cell);
            return {as_box(everything)};
        }
    }
    join_neighbours(parts);
    std::vector<ImageBox> boxes;
    for (const Span& part : parts) boxes.push_back(as_box(part));
    return boxes;
}

}  // namespace panelhost
