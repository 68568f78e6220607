/*
 * Paints a slanted sample line through a source bitmap onto one target row. SquareOccupancy::of is
 * run once over the source and its result hung on TurnedRows, before paint_run is called, since
 * every pixel tested goes through it. paint_run first trims the run with narrow, then for each
 * pixel left asks the occupancy, reads the mask, filters four texels, scales by the mask and lays
 * the result over the row. The scalar and SSE2 forms of the filter and of OVER give identical
 * results, so a change to one has to be made in the other.
 */
#include "turned_rows.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace panelhost {
namespace {

// The unsigned casts turn a negative coordinate into a huge one, so one comparison catches both
// sides. Outside the source reads as transparent, which makes filtered edges fade out.
uint32_t texel(const PixelPlane& p, int x, int y) {
    if (unsigned(x) >= unsigned(p.width) || unsigned(y) >= unsigned(p.height)) return 0;
    return reinterpret_cast<const uint32_t*>(p.data + size_t(y) * size_t(p.stride))[x];
}

uint8_t mask_at(const PixelPlane& p, int x, int y) {
    if (unsigned(x) >= unsigned(p.width) || unsigned(y) >= unsigned(p.height)) return 0;
    return p.data[size_t(y) * size_t(p.stride) + size_t(x)];
}

// Each channel weighted by 7-bit distances (the weights add up to 2^14),
// truncated.
[[maybe_unused]] uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
    const uint32_t wtl = (128 - dx) * (128 - dy), wtr = dx * (128 - dy), wbl = (128 - dx) * dy, wbr = dx * dy;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The largest sum is 255 * 2^14, well inside 32 bits, and four equal texels come back
        // unchanged.
        const uint32_t c = ((tl >> shift) & 255) * wtl + ((tr >> shift) & 255) * wtr + ((bl >> shift) & 255) * wbl +
                           ((br >> shift) & 255) * wbr;
        out |= (c >> 14) << shift;
    }
    return out;
}

// a * b / 255, rounded.
uint32_t mul_un8(uint32_t a, uint32_t b) {
    // For 200 * 100: t is 20128, t >> 8 is 78, and (20128 + 78) >> 8 gives 78, the rounded 78.43.
    // With b at 255, a comes back exactly.
    const uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Alpha is scaled along with the colours, so the pixel stays premultiplied.
uint32_t times_alpha(uint32_t s, uint32_t alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= mul_un8((s >> shift) & 255, alpha) << shift;
    return out;
}

[[maybe_unused]] uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    // The clamp keeps a channel's excess from spilling into the next channel's bits.
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<uint32_t>(((s >> shift) & 255) + mul_un8((d >> shift) & 255, ia), 255) << shift;
    return out;
}

#if defined(__SSE2__)
// The same sums, four channels at a time: columns first (each term below
// 2^15), then rows in 32 bits.
uint32_t bilinear_sse2(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [&](uint32_t p) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero); };
    const __m128i wy = _mm_set1_epi16(short(dy)), wyi = _mm_set1_epi16(short(128 - dy));
    const __m128i left = _mm_add_epi16(_mm_mullo_epi16(widen(tl), wyi), _mm_mullo_epi16(widen(bl), wy));
    const __m128i right = _mm_add_epi16(_mm_mullo_epi16(widen(tr), wyi), _mm_mullo_epi16(widen(br), wy));
    // Each 32-bit lane holds dx above 128 - dx, matching the interleaved left and right columns,
    // so madd yields left * (128 - dx) + right * dx per channel. It reads signed 16-bit values,
    // hence the need for columns below 2^15.
    const __m128i wx = _mm_set1_epi32(int((dx << 16) | (128 - dx)));
    const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), wx), 14);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, zero), zero)));
}

uint32_t over_sse2(uint32_t s, uint32_t d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dest = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d)), zero);
    const __m128i ia = _mm_set1_epi16(short(255 - (s >> 24)));
    // The lanes are used as unsigned: 255 * 255 + 0x80 is 65153, and adding its own high byte
    // still fits in 16 bits. The shifts must therefore be logical ones.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(dest, ia), _mm_set1_epi16(0x80));
    const __m128i scaled = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(s)), _mm_packus_epi16(scaled, zero))));
}
#endif

// The vector forms where the machine has them (x86-64 always does).
uint32_t filtered(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
#if defined(__SSE2__)
    return bilinear_sse2(tl, tr, bl, br, dx, dy);
#else
    return bilinear(tl, tr, bl, br, dx, dy);
#endif
}

uint32_t laid_over(uint32_t s, uint32_t d) {
#if defined(__SSE2__)
    return over_sse2(s, d);
#else
    return over(s, d);
#endif
}

// The first i with v + i * u >= lo (u > 0), found in floating point and
// made exact.
int64_t first_at_least(int64_t v, int64_t u, int64_t lo) {
    // The division may round to a neighbouring step, so the two loops settle it in integers. For v
    // = -100, u = 30, lo = 0 the answer is 4.
    int64_t i = int64_t(std::ceil(double(lo - v) / double(u)));
    while (v + (i - 1) * u >= lo) --i;
    while (v + i * u < lo) ++i;
    return i;
}

// Narrows [first, last) to the pixels i for which lo <= v + i * u < hi (v,
// u in 16.16).
void narrow(int64_t v, int64_t u, int64_t lo, int64_t hi, int& first, int& last) {
    int64_t from, to;
    // With no movement along this axis the pixels are all in or all out; from = to = 0 makes the
    // range empty after the clamps.
    if (u == 0) {
        if (v >= lo && v < hi) return;
        from = to = 0;
    } else if (u > 0) {
        from = first_at_least(v, u, lo);
        to = first_at_least(v, u, hi);
    } else {
        // v + i*u < hi  <=>  -v + i*(-u) > -hi  <=>  -v + i*(-u) >= 1 - hi
        from = first_at_least(-v, -u, 1 - hi);
        to = first_at_least(-v, -u, 1 - lo);
    }
    // Clamping in 64 bits comes before the cast, as a nearly level line may cross a bound far
    // beyond int. std::clamp needs first <= last, so callers pass x1 no smaller than x0.
    first = int(std::clamp<int64_t>(from, first, last));
    last = int(std::clamp<int64_t>(to, first, last));
}

}  // namespace

SquareOccupancy SquareOccupancy::of(const PixelPlane& source) {
    SquareOccupancy o;
    o.width = source.width;
    o.height = source.height;
    o.bits.assign((size_t(source.width) + 1) * (size_t(source.height) + 1) / 64 + 1, 0);
    const auto mark = [&](int x, int y) {
        // Both coordinates move up by one so that -1 lands on index 0; any() must use the same
        // formula. In a source 3 wide, pixel (0, 0) marks bits 0, 1, 4 and 5.
        const size_t i = size_t(y + 1) * size_t(o.width + 1) + size_t(x + 1);
        o.bits[i >> 6] |= uint64_t(1) << (i & 63);
    };
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (texel(source, x, y) != 0)
                for (int qy = y - 1; qy <= y; ++qy)
                    for (int qx = x - 1; qx <= x; ++qx) mark(qx, qy);
    return o;
}

void TurnedRows::paint_run(int y, int x0, int x1, int64_t vx, int64_t vy, int64_t ux, int64_t uy) const {
    // Only where the four texels can touch the source: the first texel in
    // [-1, size), that is the sample point in [-0.5, size + 0.5).
    int first = 0, last = x1 - x0;
    // These bounds also keep sx and sy within the squares the occupancy holds, as any() checks no
    // range itself.
    narrow(vx, ux, -0x8000, (int64_t(source.width) << 16) + 0x8000, first, last);
    narrow(vy, uy, -0x8000, (int64_t(source.height) << 16) + 0x8000, first, last);
    if (first >= last) return;
    uint32_t* row = reinterpret_cast<uint32_t*>(target.data + size_t(y) * size_t(target.stride));
    vx += first * ux;
    vy += first * uy;
    for (int x = x0 + first; x < x0 + last; ++x, vx += ux, vy += uy) {
        const int64_t fx = vx - 0x8000, fy = vy - 0x8000;
        // The shift rounds down for negatives too: a sample at 0 gives fx = -0x8000, so sx = -1
        // and dx = 64, halfway between the outside and texel 0.
        const int sx = int(fx >> 16), sy = int(fy >> 16);
        if (!occupancy->any(sx, sy)) continue;   // most of a turned needle's box
        uint32_t alpha = 255;
        if (mask.data && (alpha = mask_at(mask, x - mask_x, y - mask_y)) == 0) continue;
        const uint32_t dx = uint32_t(fx >> 9) & 127, dy = uint32_t(fy >> 9) & 127;
        uint32_t tl, tr, bl, br;
        // Only when the right and lower neighbours are inside too can the rows be read directly;
        // the border goes through texel().
        if (unsigned(sx) < unsigned(source.width - 1) && unsigned(sy) < unsigned(source.height - 1)) {
            const auto* top = reinterpret_cast<const uint32_t*>(source.data + size_t(sy) * size_t(source.stride)) + sx;
            const auto* bottom =
                reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(top) + source.stride);
            tl = top[0];
            tr = top[1];
            bl = bottom[0];
            br = bottom[1];
        } else {
            tl = texel(source, sx, sy);
            tr = texel(source, sx + 1, sy);
            bl = texel(source, sx, sy + 1);
            br = texel(source, sx + 1, sy + 1);
        }
        uint32_t s = filtered(tl, tr, bl, br, dx, dy);
        if (mask.data) s = times_alpha(s, alpha);
        if (s >= 0xFF000000u)
            row[x] = s;   // opaque: what OVER gives
        else if (s != 0)
            row[x] = laid_over(s, row[x]);
    }
}

}  // namespace panelhost
