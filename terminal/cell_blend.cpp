/*
 * Paints batches of character cells eight pixels wide, mixing a text colour over a ground colour
 * by one coverage byte a pixel. Each job brings its own place, colours, coverage and span of ink
 * rows; rows outside the span are plain ground. The loop exists in a portable form and, on x86, in
 * SSE2, AVX2 and AVX-512 forms that blend in 16-bit lanes. A RowBlender settles on one form when
 * it is built, and the static getters hand out a single form or null.
 */
#include "terminal/cell_blend.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Each vector function names its instruction set in a target attribute, so the file builds without
// special flags. Run on a CPU without that set it would hit an illegal instruction, so a new
// caller must check the CPU first.
#define PELMORA_X86 1
#endif

namespace pelmora {

namespace {

// `stride` counts pixels, not bytes, and `cov` begins at row 0 of the cell, not at the first ink
// row, so row y is read at y * 8. Ink rows run from `inkTop` up to but not including `inkEnd`;
// coverage outside them is never read.
void Cells8Portable(const Cell8Job* jobs, size_t n, size_t stride, int rows) {
    for (const Cell8Job* j = jobs; j != jobs + n; ++j) {
        Pixel* out = j->out;
        for (int y = 0; y < rows; ++y, out += stride) {
            if (y < j->inkTop || y >= j->inkEnd) {
                for (int x = 0; x < 8; ++x) out[x] = j->bg;
                continue;
            }
            for (int x = 0; x < 8; ++x) out[x] = BlendPixel(j->fg, j->bg, j->cov[y * 8 + x]);
        }
    }
}

#if defined(PELMORA_X86)
// Channels in 16-bit lanes: ground * 255 + 128 + (text - ground) * a wraps in its parts but not
// in total, and for the y + 1 it makes, (y + 1) * 257 >> 16 is y / 255 exactly for every y it
// meets (below 65535): one high multiply. Both colours are taken as opaque, so the alpha lanes
// come out 255 without a mask per row.
__attribute__((target("sse2"))) inline __m128i Mix128(__m128i a, __m128i diff, __m128i base,
                                                      __m128i magic) {
    // Ground 100, text 200, coverage 128: 25628 + 12800 = 38428, and 38428 * 257 >> 16 is 150. The
    // high multiply must be the unsigned one, since sums above 32767 occur.
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(a, diff), base), magic);
}

// Three runs of rows share one `y`: ground, ink, ground. The first two stop at `inkTop` and
// `inkEnd` without looking at `rows`, so neither may exceed it, or pixels below the cell are
// overwritten. No alignment is asked of `out`.
__attribute__((target("sse2"))) void Cell8Sse2(Pixel* out, size_t stride, int rows, int inkTop,
                                               int inkEnd, const uint8_t* cov, Pixel fg, Pixel bg) {
    const __m128i fill = _mm_set1_epi32(int(bg));
    int y = 0;
    for (; y < inkTop; ++y, out += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), fill);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), fill);
    }
    if (y < inkEnd) {
        const __m128i zero = _mm_setzero_si128();
        // The fill stores `bg` as given, while blended rows come out with alpha 255, so the two
        // match only when `bg` is opaque already.
        const __m128i text = _mm_unpacklo_epi8(_mm_set1_epi32(int(fg | kOpaque)), zero);
        const __m128i ground = _mm_unpacklo_epi8(_mm_set1_epi32(int(bg | kOpaque)), zero);
        // Negative differences are held modulo 65536: with text 0, ground 255 and coverage 255 the
        // sum 65153 - 65025 still lands on 128, which gives 0.
        const __m128i diff = _mm_sub_epi16(text, ground);
        const __m128i base =
            _mm_add_epi16(_mm_mullo_epi16(ground, _mm_set1_epi16(255)), _mm_set1_epi16(128));
        const __m128i magic = _mm_set1_epi16(short(257));
        for (cov += size_t(y) * 8; y < inkEnd; ++y, out += stride, cov += 8) {
            __m128i a =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov)), zero);
            // Each coverage value must stand in all four channel lanes of its pixel. Doubling
            // 16-bit lanes gives c0 c0 c1 c1 and so on, and doubling 32-bit pairs below then gives
            // c0 four times, c1 four times.
            __m128i lo = _mm_unpacklo_epi16(a, a), hi = _mm_unpackhi_epi16(a, a);
            __m128i p01 = _mm_packus_epi16(Mix128(_mm_unpacklo_epi32(lo, lo), diff, base, magic),
                                           Mix128(_mm_unpackhi_epi32(lo, lo), diff, base, magic));
            __m128i p23 = _mm_packus_epi16(Mix128(_mm_unpacklo_epi32(hi, hi), diff, base, magic),
                                           Mix128(_mm_unpackhi_epi32(hi, hi), diff, base, magic));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p01);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), p23);
        }
    }
    for (; y < rows; ++y, out += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), fill);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), fill);
    }
}

__attribute__((target("sse2"))) void Cells8Sse2(const Cell8Job* jobs, size_t n, size_t stride,
                                                int rows) {
    for (const Cell8Job* j = jobs; j != jobs + n; ++j)
        Cell8Sse2(j->out, stride, rows, j->inkTop, j->inkEnd, j->cov, j->fg, j->bg);
}

// The same sums as Cell8Sse2, four pixels to a register.
__attribute__((target("avx2"))) inline __m256i Mix256(__m256i a, __m256i diff, __m256i base,
                                                      __m256i magic) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, diff), base), magic);
}

__attribute__((target("avx2"))) inline void Cell8Avx2(Pixel* out, size_t stride, int rows,
                                                      int inkTop, int inkEnd, const uint8_t* cov,
                                                      Pixel fg, Pixel bg) {
    const __m256i fill = _mm256_set1_epi32(int(bg));
    int y = 0;
    for (; y < inkTop; ++y, out += stride)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), fill);
    if (y < inkEnd) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i text = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(fg | kOpaque)), zero);
        const __m256i ground = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(bg | kOpaque)), zero);
        const __m256i diff = _mm256_sub_epi16(text, ground);
        const __m256i base = _mm256_add_epi16(_mm256_mullo_epi16(ground, _mm256_set1_epi16(255)),
                                              _mm256_set1_epi16(128));
        const __m256i magic = _mm256_set1_epi16(short(257));
        // Each coverage byte into the four 16-bit lanes of its pixel: pixels 0 1 | 4 5 and
        // 2 3 | 6 7, so that packing, which works within each half, leaves them in order.
        const __m256i spreadLo =
            _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4, -1,
                             4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
        // An index of -1 makes the shuffle write zero, which clears the upper byte of each 16-bit
        // lane.
        const __m256i spreadHi =
            _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, 6, -1, 6, -1,
                             6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
        for (cov += size_t(y) * 8; y < inkEnd; ++y, out += stride, cov += 8) {
            int64_t bytes;
            std::memcpy(&bytes, cov, 8);
            // All eight bytes go into both halves, because the shuffle picks only from its own
            // 128-bit half and the upper one needs bytes 4 to 7.
            __m256i a = _mm256_set1_epi64x(bytes);
            __m256i packed =
                _mm256_packus_epi16(Mix256(_mm256_shuffle_epi8(a, spreadLo), diff, base, magic),
                                    Mix256(_mm256_shuffle_epi8(a, spreadHi), diff, base, magic));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
        }
    }
    for (; y < rows; ++y, out += stride) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), fill);
}

__attribute__((target("avx2"))) void Cells8Avx2(const Cell8Job* jobs, size_t n, size_t stride,
                                                int rows) {
    for (const Cell8Job* j = jobs; j != jobs + n; ++j)
        Cell8Avx2(j->out, stride, rows, j->inkTop, j->inkEnd, j->cov, j->fg, j->bg);
}

// Coverage bytes of two rows (0..7 and 8..15) into 16-bit lanes, four to a pixel, the rows in the
// two halves of the register and each as pixels 0 1 | 4 5 and 2 3 | 6 7, for packing in order.
struct Spread512 {
    alignas(64) int8_t b[64];
};
// Lane by lane, `first` 0 gives source bytes 0 1, 4 5, 8 9, 12 13, and `first` 2 gives 2 3, 6 7,
// 10 11, 14 15, each byte repeated for four channels with -1 between. Lanes 0 and 1 serve the
// first row, lanes 2 and 3 the second.
constexpr Spread512 MakeSpread512(int first) {
    Spread512 s{};
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < 16; ++i)
            s.b[lane * 16 + i] = i % 2 ? int8_t(-1) : int8_t(first + 4 * lane + i / 8);
    return s;
}
constexpr Spread512 kSpreadLo512 = MakeSpread512(0), kSpreadHi512 = MakeSpread512(2);

// The same sums as Cell8Sse2, two rows to a register.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Mix512(__m512i a, __m512i diff,
                                                                  __m512i base, __m512i magic) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(a, diff), base), magic);
}

// Two rows' coverage (8 bytes each) to their pixels, the first row in the low half.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Two512(__m128i bytes, __m512i diff,
                                                                  __m512i base, __m512i magic) {
    // The full mask keeps every lane, so this is a plain copy of the 16 bytes into all four
    // 128-bit lanes, where the shuffles can reach them.
    __m512i a = _mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), bytes);
    __m512i lo = _mm512_shuffle_epi8(a, _mm512_load_si512(kSpreadLo512.b));
    __m512i hi = _mm512_shuffle_epi8(a, _mm512_load_si512(kSpreadHi512.b));
    return _mm512_packus_epi16(Mix512(lo, diff, base, magic), Mix512(hi, diff, base, magic));
}

__attribute__((target("avx512f,avx512bw"))) inline void Cell8Avx512(Pixel* out, size_t stride,
                                                                    int rows, int inkTop,
                                                                    int inkEnd, const uint8_t* cov,
                                                                    Pixel fg, Pixel bg) {
    const __m256i fill = _mm256_set1_epi32(int(bg));
    int y = 0;
    for (; y < inkTop; ++y, out += stride)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), fill);
    if (y < inkEnd) {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i text = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(fg | kOpaque)), zero);
        const __m512i ground = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(bg | kOpaque)), zero);
        const __m512i diff = _mm512_sub_epi16(text, ground);
        const __m512i base = _mm512_add_epi16(_mm512_mullo_epi16(ground, _mm512_set1_epi16(255)),
                                              _mm512_set1_epi16(128));
        const __m512i magic = _mm512_set1_epi16(short(257));
        // Rows go in pairs while two are left: ink rows 3 to 7 run as 3 4, 5 6 and then 7 alone
        // below.
        for (cov += size_t(y) * 8; y + 1 < inkEnd; y += 2, out += 2 * stride, cov += 16) {
            __m512i packed =
                Two512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov)), diff, base, magic);
            // Only the low eight pixels may be stored here: the register's other half is the row
            // below, and in memory the next cell may lie there.
            _mm512_mask_storeu_epi32(out, __mmask16(0x00FF), packed);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + stride),
                                _mm512_maskz_extracti64x4_epi64(__mmask8(0xFF), packed, 1));
        }
        if (y < inkEnd) {  // the last ink row alone, beside nothing
            // Loads 8 bytes, not 16, so nothing past the last ink row's coverage is read; the
            // upper half of the result is never stored.
            __m512i packed =
                Two512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov)), diff, base, magic);
            _mm512_mask_storeu_epi32(out, __mmask16(0x00FF), packed);
            ++y;
            out += stride;
        }
    }
    for (; y < rows; ++y, out += stride) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), fill);
}

// Two cells side by side, every row blended, each pair of rows one 64-byte line: half the stores.
__attribute__((target("avx512f,avx512bw"))) inline void CellPair512(const Cell8Job& a,
                                                                    const Cell8Job& b,
                                                                    size_t stride, int rows) {
    // `inkTop` and `inkEnd` are not looked at here, nor is `b.out`: the caller must make sure that
    // both cells are ink from the first row to the last and that b starts 8 pixels after a.
    const __m512i zero = _mm512_setzero_si512();
    const __mmask16 second = 0xFF00;  // the lanes of b's pixels
    const __m512i text =
        _mm512_unpacklo_epi8(_mm512_mask_blend_epi32(second, _mm512_set1_epi32(int(a.fg | kOpaque)),
                                                     _mm512_set1_epi32(int(b.fg | kOpaque))),
                             zero);
    const __m512i ground =
        _mm512_unpacklo_epi8(_mm512_mask_blend_epi32(second, _mm512_set1_epi32(int(a.bg | kOpaque)),
                                                     _mm512_set1_epi32(int(b.bg | kOpaque))),
                             zero);
    const __m512i diff = _mm512_sub_epi16(text, ground);
    const __m512i base = _mm512_add_epi16(_mm512_mullo_epi16(ground, _mm512_set1_epi16(255)),
                                          _mm512_set1_epi16(128));
    const __m512i magic = _mm512_set1_epi16(short(257));
    Pixel* out = a.out;
    const uint8_t* covA = a.cov;
    const uint8_t* covB = b.cov;
    for (int y = 0; y < rows; ++y, out += stride, covA += 8, covB += 8) {
        __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covA)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covB)));
        // An unaligned store, because the caller tests only the first row's address and `stride`
        // may shift the later ones.
        _mm512_storeu_si512(out, Two512(bytes, diff, base, magic));
    }
}

__attribute__((target("avx512f,avx512bw"))) void Cells8Avx512(const Cell8Job* jobs, size_t n,
                                                              size_t stride, int rows) {
    const Cell8Job* end = jobs + n;
    for (const Cell8Job* j = jobs; j != end;) {
        // `j + 1 != end` must come first, as the rest reads `j[1]`. A cell is 32 bytes wide, so in
        // a run of full-ink neighbours starting 32 bytes past a 64-byte boundary the first goes
        // alone and pairing begins with the second.
        if (j + 1 != end && j[1].out == j->out + 8 &&
            reinterpret_cast<uintptr_t>(j->out) % 64 == 0 && j->inkTop == 0 && j->inkEnd == rows &&
            j[1].inkTop == 0 && j[1].inkEnd == rows) {
            CellPair512(j[0], j[1], stride, rows);
            j += 2;
            continue;
        }
        Cell8Avx512(j->out, stride, rows, j->inkTop, j->inkEnd, j->cov, j->fg, j->bg);
        ++j;
    }
}
#endif

}  // namespace

RowBlender::RowBlender() : cells_(Cells8Portable) {
#if defined(PELMORA_X86)
    // Widest first, since a CPU with AVX-512BW also reports AVX2 and the first match wins.
    cells_ = __builtin_cpu_supports("avx512bw") ? Cells8Avx512
             : __builtin_cpu_supports("avx2")   ? Cells8Avx2
                                                : Cells8Sse2;
#endif
}

RowBlender::Cells8Form RowBlender::Portable() {
    return Cells8Portable;
}

RowBlender::Cells8Form RowBlender::Sse2() {
#if defined(PELMORA_X86)
    // Null, not a slower form, tells the caller that this CPU or build cannot run the one asked
    // for.
    if (__builtin_cpu_supports("sse2")) return Cells8Sse2;
#endif
    return nullptr;
}

RowBlender::Cells8Form RowBlender::Avx2() {
#if defined(PELMORA_X86)
    if (__builtin_cpu_supports("avx2")) return Cells8Avx2;
#endif
    return nullptr;
}

RowBlender::Cells8Form RowBlender::Avx512() {
#if defined(PELMORA_X86)
    if (__builtin_cpu_supports("avx512bw")) return Cells8Avx512;
#endif
    return nullptr;
}

}  // namespace pelmora
