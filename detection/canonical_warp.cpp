#include "canonical_warp.h"

#include <immintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "canonical.h"

namespace arv::detail {

// The arithmetic is that of OpenCV 4's warpPerspective for 8-bit images: its vectorised map and
// its fixed-point bilinear remap. Every double operation is done in the same order, and the
// build keeps the compiler from fusing any of them (-ffp-contract=off). The functions that use
// the processor's 256-bit instructions are compiled for them one by one, and called only where
// the processor has them.
#define AVX2_FUNCTION __attribute__((target("avx2")))

namespace {

// warpPerspective maps its output in blocks 64 columns wide: the homogeneous point is computed
// at the first column of each block row and column offsets are added to it from there.
constexpr int kBlockWidth = 64;
// Map coordinates are in 1/32 pixel.
constexpr int kFractionBits = 5;
constexpr int kFractionMask = (1 << kFractionBits) - 1;
// Pixels mapped and sampled together, the quads of their map, and the groups of a canonical
// row: the last one runs four columns past its end.
constexpr int kGroup = 8;
constexpr int kQuads = kBlockWidth / 4;
constexpr int kRowGroups = (kCanonicalSize + kGroup - 1) / kGroup;

struct Frame {
    const uchar* data;
    size_t step;
    int cols, rows;
};

// The frame pixel, or the black border around the frame.
AVX2_FUNCTION uchar pixelOrBorder(const Frame& frame, int x, int y) {
    const bool inside = static_cast<unsigned>(x) < static_cast<unsigned>(frame.cols) &&
                        static_cast<unsigned>(y) < static_cast<unsigned>(frame.rows);
    return inside ? frame.data[y * frame.step + x] : 0;
}

// OpenCV's remap weighs the four neighbours by (32 - fx)(32 - fy), fx(32 - fy), (32 - fx)fy
// and fx fy times 32 and rounds the sum at 15 bits (the one-pixel weight 32768 is stored as
// 32767 plus 1 on the far neighbour, which rounds to the same value); the same sum at 10 bits
// is exactly equal.
AVX2_FUNCTION int bilinear(int v00, int v01, int v10, int v11, int fx, int fy) {
    const int gx = (1 << kFractionBits) - fx, gy = (1 << kFractionBits) - fy;
    return (v00 * gx * gy + v01 * fx * gy + v10 * gx * fy + v11 * fx * fy + 512) >> 10;
}

// A pixel at map coordinates (x, y), with the border where a neighbour is outside the frame.
AVX2_FUNCTION int sampleWithBorder(const Frame& frame, int x, int y) {
    const int sx = x >> kFractionBits, sy = y >> kFractionBits;
    return bilinear(pixelOrBorder(frame, sx, sy), pixelOrBorder(frame, sx + 1, sy),
                    pixelOrBorder(frame, sx, sy + 1), pixelOrBorder(frame, sx + 1, sy + 1),
                    x & kFractionMask, y & kFractionMask);
}

// The homogeneous point at the first column of a block row.
struct BlockRow {
    __m256d x, y, w;
};

// The homogeneous points at the first columns of the blocks of a canonical row.
struct RowStarts {
    BlockRow blocks[(kCanonicalSize + kBlockWidth - 1) / kBlockWidth];
};

AVX2_FUNCTION RowStarts rowStarts(const cv::Matx33d& m, int y) {
    RowStarts starts;
    for (int block = 0; block * kBlockWidth < kCanonicalSize; ++block) {
        const int x0 = block * kBlockWidth;
        starts.blocks[block] = {
            _mm256_set1_pd(m(0, 0) * x0 + m(0, 1) * y + m(0, 2)),
            _mm256_set1_pd(m(1, 0) * x0 + m(1, 1) * y + m(1, 2)),
            _mm256_set1_pd(m(2, 0) * x0 + m(2, 1) * y + m(2, 2)),
        };
    }
    return starts;
}

// The products of the first matrix column with the column offsets of a block, four at a time:
// the same for every block row.
struct ColumnSteps {
    __m256d x[kQuads], y[kQuads], w[kQuads];
};

AVX2_FUNCTION ColumnSteps columnSteps(const cv::Matx33d& m) {
    ColumnSteps steps;
    for (int k = 0; k < kQuads; ++k) {
        const __m256d x1 = _mm256_set_pd(4 * k + 3, 4 * k + 2, 4 * k + 1, 4 * k);
        steps.x[k] = _mm256_mul_pd(_mm256_set1_pd(m(0, 0)), x1);
        steps.y[k] = _mm256_mul_pd(_mm256_set1_pd(m(1, 0)), x1);
        steps.w[k] = _mm256_mul_pd(_mm256_set1_pd(m(2, 0)), x1);
    }
    return steps;
}

// Map coordinates of the pixels of quad k of a block row, rounded half to even (the default
// rounding mode). A point beyond the int range converts to INT_MIN where OpenCV clamps first;
// either lies far outside any frame at most 32767 pixels across, so both sample the border.
AVX2_FUNCTION void mapQuad(const BlockRow& row, const ColumnSteps& steps, int k, __m128i& x,
                           __m128i& y) {
    const __m256d w = _mm256_add_pd(steps.w[k], row.w);
    const __m256d scale = _mm256_andnot_pd(_mm256_cmp_pd(w, _mm256_setzero_pd(), _CMP_EQ_OQ),
                                           _mm256_div_pd(_mm256_set1_pd(1 << kFractionBits), w));
    x = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(row.x, steps.x[k]), scale));
    y = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(row.y, steps.y[k]), scale));
}

// Map coordinates of one canonical row, a group at a time.
struct RowMap {
    __m256i x[kRowGroups], y[kRowGroups];
};

AVX2_FUNCTION void mapGroup(const RowStarts& starts, const ColumnSteps& steps, int group,
                            RowMap& map) {
    constexpr int kGroupsPerBlock = kBlockWidth / kGroup;
    const BlockRow& row = starts.blocks[group / kGroupsPerBlock];
    const int quad = 2 * (group % kGroupsPerBlock);
    __m128i x[2], y[2];
    mapQuad(row, steps, quad, x[0], y[0]);
    mapQuad(row, steps, quad + 1, x[1], y[1]);
    map.x[group] = _mm256_set_m128i(x[1], x[0]);
    map.y[group] = _mm256_set_m128i(y[1], y[0]);
}

// The frame and the constants of sampling it, kept in registers. Pixels up to lastX and lastY
// are sampled without looking for the border: their neighbours, and the two bytes after the
// right-hand ones, lie in the frame.
struct Sampler {
    Frame frame;
    bool insideSampling;  // whether the frame has any such pixel
    const uchar* top;     // the frame's first row
    const uchar* bottom;  // its second row
    __m256i lastX, lastY, rowStep;
};

AVX2_FUNCTION Sampler makeSampler(const Frame& frame) {
    return {frame,
            frame.cols >= 4 && frame.rows >= 2,
            frame.data,
            frame.data + frame.step,
            _mm256_set1_epi32(frame.cols - 4),
            _mm256_set1_epi32(frame.rows - 2),
            _mm256_set1_epi32(static_cast<int>(frame.step))};
}

// The four neighbours (v00, v01, v10, v11) of a pixel at offset from the frame's first row.
AVX2_FUNCTION __m128i neighbours(const Sampler& sampler, int32_t offset) {
    int32_t top, bottom;
    std::memcpy(&top, sampler.top + offset, sizeof top);
    std::memcpy(&bottom, sampler.bottom + offset, sizeof bottom);
    return _mm_unpacklo_epi16(_mm_cvtsi32_si128(top), _mm_cvtsi32_si128(bottom));
}

// The neighbours of four pixels at offsets from the frame's first row. The offsets go through
// general registers rather than memory, where reading them back would wait on the store.
AVX2_FUNCTION __m128i neighboursOfFour(const Sampler& sampler, __m128i offsets) {
    const int64_t low = _mm_cvtsi128_si64(offsets), high = _mm_extract_epi64(offsets, 1);
    return _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(neighbours(sampler, static_cast<int32_t>(low)),
                           neighbours(sampler, static_cast<int32_t>(low >> 32))),
        _mm_unpacklo_epi32(neighbours(sampler, static_cast<int32_t>(high)),
                           neighbours(sampler, static_cast<int32_t>(high >> 32))));
}

// Samples eight pixels at map coordinates x, y (integer parts sx, sy) away from the border, in
// fixed point: first along rows (8-bit weights 32 - fx and fx), then down the columns (16-bit
// weights 32 - fy and fy), which adds up to OpenCV's sum.
AVX2_FUNCTION uint64_t sampleInside(const Sampler& sampler, __m256i x, __m256i y, __m256i sx,
                                    __m256i sy) {
    const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(sy, sampler.rowStep), sx);
    const __m256i pixels =
        _mm256_set_m128i(neighboursOfFour(sampler, _mm256_extracti128_si256(offsets, 1)),
                         neighboursOfFour(sampler, _mm256_castsi256_si128(offsets)));

    const __m256i mask = _mm256_set1_epi32(kFractionMask);
    const __m256i one = _mm256_set1_epi32(1 << kFractionBits);
    const __m256i fx = _mm256_and_si256(x, mask), fy = _mm256_and_si256(y, mask);
    // Per pixel, the bytes (32 - fx, fx, 32 - fx, fx) and the 16-bit halves (32 - fy, fy).
    const __m256i rowWeights =
        _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fx, 8), fx), one);
    const __m256i columnWeights =
        _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fy, 16), fy), one);
    const __m256i rows = _mm256_maddubs_epi16(
        pixels, _mm256_or_si256(rowWeights, _mm256_slli_epi32(rowWeights, 16)));
    const __m256i sums =
        _mm256_add_epi32(_mm256_madd_epi16(rows, columnWeights), _mm256_set1_epi32(512));
    const __m256i values = _mm256_srli_epi32(sums, 10);
    const __m128i values16 =
        _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(values16, values16)));
}

// Samples eight pixels at map coordinates x, y; their values, first pixel in the lowest byte.
AVX2_FUNCTION uint64_t sampleGroup(const Sampler& sampler, __m256i x, __m256i y) {
    const __m256i sx = _mm256_srai_epi32(x, kFractionBits);
    const __m256i sy = _mm256_srai_epi32(y, kFractionBits);
    const __m256i inside =
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(sx, sampler.lastX), sx),
                         _mm256_cmpeq_epi32(_mm256_min_epu32(sy, sampler.lastY), sy));
    if (sampler.insideSampling && _mm256_movemask_epi8(inside) == -1)
        return sampleInside(sampler, x, y, sx, sy);

    alignas(32) int32_t xs[kGroup], ys[kGroup];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), x);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ys), y);
    uint64_t values = 0;
    for (int i = 0; i < kGroup; ++i)
        values |= static_cast<uint64_t>(sampleWithBorder(sampler.frame, xs[i], ys[i])) << (8 * i);
    return values;
}

// Maps each row while sampling the one before, so that the divisions of the one overlap the
// memory reads of the other.
AVX2_FUNCTION void warpWithAvx2(const Frame& frame, const cv::Matx33d& m, cv::Mat& canonical) {
    const ColumnSteps steps = columnSteps(m);
    const Sampler sampler = makeSampler(frame);
    RowMap maps[2];
    for (int y = 0; y <= kCanonicalSize; ++y) {
        const bool mapping = y<kCanonicalSize, sampling = y> 0;
        const RowStarts starts = rowStarts(m, y);
        RowMap& map = maps[y % 2];
        const RowMap& previousMap = maps[(y + 1) % 2];
        uchar* out = sampling ? canonical.ptr(y - 1) : nullptr;
        for (int group = 0; group < kRowGroups; ++group) {
            if (mapping) mapGroup(starts, steps, group, map);
            if (!sampling) continue;
            const uint64_t values =
                sampleGroup(sampler, previousMap.x[group], previousMap.y[group]);
            if (group < kCanonicalSize / kGroup) {
                std::memcpy(out + group * kGroup, &values, kGroup);
            } else {
                static_assert(kCanonicalSize % kGroup == kGroup / 2);
                std::memcpy(out + group * kGroup, &values, kGroup / 2);
            }
        }
    }
}

}  // namespace

void warpToCanonical(const cv::Mat& gray, const cv::Mat& fromCanonical, cv::Mat& canonical) {
    CV_Assert(gray.type() == CV_8UC1);
    CV_Assert(fromCanonical.type() == CV_64FC1 && fromCanonical.size() == cv::Size(3, 3));
    // The one-pass warp keeps coordinates in 16 bits and offsets into the frame in ints.
    const bool fitsOnePass = gray.cols <= SHRT_MAX && gray.rows <= SHRT_MAX &&
                             gray.step * gray.rows <= static_cast<size_t>(INT_MAX);
    if (!fitsOnePass || !__builtin_cpu_supports("avx2")) {
        // warpPerspective itself, given the matrix it would have inverted.
        cv::warpPerspective(gray, canonical, fromCanonical, {kCanonicalSize, kCanonicalSize},
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        return;
    }
    canonical.create(kCanonicalSize, kCanonicalSize, CV_8UC1);
    warpWithAvx2({gray.data, gray.step, gray.cols, gray.rows}, cv::Matx33d(fromCanonical),
                 canonical);
}

}  // namespace arv::detail
