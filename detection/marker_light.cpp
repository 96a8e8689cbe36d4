#include "marker_light.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <vector>

#include "marker_layout.h"
#include "median.h"

namespace arv::detail {

namespace {

// A ring cell in the fit: where it is, its grey in logarithms, whether the print makes it
// paper (else ink), its place, which side of a shadow's edge it lies on, and its weight.
struct RingCell {
    double u, w, y;
    bool paper;
    int slot;  // the cell's place among the ring cells, row by row
    bool far = false;
    double weight = 1.0;
};

// At least this many cells of each ring must agree on the light.
constexpr int kMinRingCells = 8;
// Robust fitting: Tukey's biweight, its cut in robust standard deviations, and a floor on the
// deviation (logarithms; a hundredth is one per cent of the grey level).
constexpr double kTukeyCut = 4.685;
constexpr double kMinSpread = 0.02;
constexpr int kIterations = 8;
// A shadow's edge is looked for when the plain fit leaves this spread; it is kept when it
// shrinks the spread to this share and its step is at least this deep.
constexpr double kShadowSearchSpread = 0.06;
constexpr double kShadowGain = 0.7;
constexpr double kMinShadowStep = 0.15;
// Candidate edges run between points on the black square's outline, this many a side.
constexpr int kEdgePointsPerSide = 8;
// A cell whose centre lies this close to the shadow's edge (cells) has both sides in it.
constexpr double kEdgeHalfWidth = 0.6;

// The cell's place from the marker's centre, in half-widths of the 9 by 9 cells.
double cellU(int col) { return (col - kMarkerCentreCell) / static_cast<double>(kMarkerCentreCell); }
double cellW(int row) { return (row - kMarkerCentreCell) / static_cast<double>(kMarkerCentreCell); }

bool isRingCell(int row, int col) { return isMarginCell(row, col) || isBorderCell(row, col); }

// A candidate shadow's edge: the line through two points of the black square's outline on
// different sides, as a normal and an offset, and the ring cells (bits by slot) on its far side.
struct ShadowEdge {
    double normalU, normalW, offset;
    uint64_t farSlots;
};
constexpr int kOutlinePoints = 4 * kEdgePointsPerSide;
constexpr size_t kShadowEdges = kOutlinePoints * (kOutlinePoints - 1) / 2 -
                                4 * kEdgePointsPerSide * (kEdgePointsPerSide - 1) / 2;
constexpr size_t kEdgesAtOnce = 4;
static_assert(kShadowEdges % kEdgesAtOnce == 0, "the edges go in whole groups");
static_assert(kSampledCells * kSampledCells - kBitGridSize * kBitGridSize <= 64,
              "the ring cells fit in the bits of farSlots");

// The candidate edges, which depend on the cells' layout alone, in the order they are tried.
const std::array<ShadowEdge, kShadowEdges>& shadowEdges() {
    static const std::array<ShadowEdge, kShadowEdges> edges = [] {
        std::vector<cv::Point2d> outline;
        const double h = (kMarkerCentreCell - 0.5) / kMarkerCentreCell;
        for (int side = 0; side < 4; ++side) {
            for (int k = 0; k < kEdgePointsPerSide; ++k) {
                const double t = -h + 2.0 * h * (k + 0.5) / kEdgePointsPerSide;
                const cv::Point2d along[4] = {{t, -h}, {h, t}, {-t, h}, {-h, -t}};
                outline.push_back(along[side]);
            }
        }
        std::array<ShadowEdge, kShadowEdges> all{};
        size_t count = 0;
        for (size_t i = 0; i < outline.size(); ++i) {
            for (size_t j = i + 1; j < outline.size(); ++j) {
                if (i / kEdgePointsPerSide == j / kEdgePointsPerSide) continue;
                const cv::Point2d d = outline[j] - outline[i];
                const cv::Point2d n = cv::Point2d(-d.y, d.x) / cv::norm(d);
                ShadowEdge& edge = all[count++];
                edge = {n.x, n.y, n.dot(outline[i]), 0};
                int slot = 0;
                for (int row = 0; row < kSampledCells; ++row) {
                    for (int col = 0; col < kSampledCells; ++col) {
                        if (!isRingCell(row, col)) continue;
                        if (n.x * cellU(col) + n.y * cellW(row) > edge.offset)
                            edge.farSlots |= uint64_t{1} << slot;
                        ++slot;
                    }
                }
            }
        }
        return all;
    }();
    return edges;
}

}  // namespace

// The weighted least-squares fits of the light to the ring cells.
struct LightFit {
    MarkerLight light;
    double spread = 0;

    static double predicted(const MarkerLight& l, const RingCell& c, bool withShadow) {
        return l.a_ + l.b_ * c.u + l.c_ * c.w + (c.paper ? l.paperStep_ : 0.0) +
               (withShadow && c.far ? l.shadowStep_ : 0.0);
    }

    // One weighted least-squares solution; false when the cells leave it undetermined.
    static bool solve(const std::vector<RingCell>& cells, bool withShadow, MarkerLight& l) {
        cv::Matx<double, 5, 5> normal = cv::Matx<double, 5, 5>::zeros();
        cv::Vec<double, 5> right = cv::Vec<double, 5>::all(0);
        // normal += weight·x·xᵀ and right += weight·y·x for x = (1, u, w, paper, far), each
        // entry (i, j) added as (weight·x_i)·x_j, the same products in the same order, without
        // those by 1 or 0 (multiplying by 1 changes nothing, adding a zero changes no sum).
        for (const RingCell& c : cells) {
            const double wx[3] = {c.weight, c.weight * c.u, c.weight * c.w};
            const double wy = c.weight * c.y;
            for (int i = 0; i < 3; ++i) {
                normal(i, 0) += wx[i], normal(i, 1) += wx[i] * c.u, normal(i, 2) += wx[i] * c.w;
                if (c.paper) normal(i, 3) += wx[i], normal(3, i) += wx[i];
                if (c.far) normal(i, 4) += wx[i], normal(4, i) += wx[i];
            }
            if (c.paper) normal(3, 3) += c.weight;
            if (c.far) normal(4, 4) += c.weight;
            if (c.paper && c.far) normal(3, 4) += c.weight, normal(4, 3) += c.weight;
            right[0] += wy, right[1] += c.u * wy, right[2] += c.w * wy;
            if (c.paper) right[3] += wy;
            if (c.far) right[4] += wy;
        }
        if (!withShadow) normal(4, 4) = 1.0;  // the step stays 0
        // What cv::solve(normal, right, p, cv::DECOMP_CHOLESKY) does, without its copies into
        // and out of matrices of any size.
        cv::Vec<double, 5> p = right;
        if (!cv::hal::Cholesky64f(normal.val, 5 * sizeof(double), 5, p.val, sizeof(double), 1))
            return false;
        l.a_ = p[0], l.b_ = p[1], l.c_ = p[2], l.paperStep_ = p[3];
        l.shadowStep_ = withShadow ? p[4] : 0.0;
        return true;
    }

    // Iteratively reweighted: cells far off the fit lose their weight.
    static bool robust(std::vector<RingCell>& cells, bool withShadow, LightFit& fit) {
        for (RingCell& c : cells) c.weight = 1.0;
        std::vector<double> deviations(cells.size());
        for (int iteration = 0; iteration < kIterations; ++iteration) {
            if (!solve(cells, withShadow, fit.light)) return false;
            for (size_t k = 0; k < cells.size(); ++k)
                deviations[k] = std::abs(cells[k].y - predicted(fit.light, cells[k], withShadow));
            fit.spread = std::max(kMinSpread, 1.4826 * median(deviations));
            const double cut = kTukeyCut * fit.spread;
            for (RingCell& c : cells) {
                const double r = (c.y - predicted(fit.light, c, withShadow)) / cut;
                c.weight = std::abs(r) < 1.0 ? (1.0 - r * r) * (1.0 - r * r) : 0.0;
            }
        }
        int ink = 0, paper = 0;
        for (const RingCell& c : cells)
            if (c.weight > 0) ++(c.paper ? paper : ink);
        return ink >= kMinRingCells && paper >= kMinRingCells;
    }

    // The residuals summed on the near side (sums[e][0]) and the far side of each of the group's
    // edges, in the cells' order: a cell on the other side adds 0, which leaves a sum as it is.
    static void sumBySide(const ShadowEdge* group, const std::vector<RingCell>& cells,
                          const std::vector<double>& residuals, double sums[kEdgesAtOnce][2]) {
        size_t k = 0;
#if CV_SIMD128_64F
        static_assert(kEdgesAtOnce == 4, "two edges a vector");
        const cv::v_uint64x2 farFirst(group[0].farSlots, group[1].farSlots);
        const cv::v_uint64x2 farSecond(group[2].farSlots, group[3].farSlots);
        const cv::v_uint64x2 one = cv::v_setall_u64(1), none = cv::v_setzero_u64();
        const cv::v_float64x2 zero = cv::v_setzero_f64();
        cv::v_float64x2 nearSums[2] = {zero, zero}, farSums[2] = {zero, zero};
        for (; k < cells.size(); ++k) {
            const cv::v_float64x2 r = cv::v_setall_f64(residuals[k]);
            const int slot = cells[k].slot;
            const cv::v_uint64x2 sides[2] = {farFirst >> slot, farSecond >> slot};
            for (int half = 0; half < 2; ++half) {
                const cv::v_float64x2 far = cv::v_reinterpret_as_f64(none - (sides[half] & one));
                farSums[half] += cv::v_select(far, r, zero);
                nearSums[half] += cv::v_select(far, zero, r);
            }
        }
        double nearOut[4], farOut[4];
        cv::v_store(nearOut, nearSums[0]), cv::v_store(nearOut + 2, nearSums[1]);
        cv::v_store(farOut, farSums[0]), cv::v_store(farOut + 2, farSums[1]);
        for (size_t e = 0; e < kEdgesAtOnce; ++e) sums[e][0] = nearOut[e], sums[e][1] = farOut[e];
#endif
        for (; k < cells.size(); ++k) {
            const double r = residuals[k];
            const int slot = cells[k].slot;
            for (size_t e = 0; e < kEdgesAtOnce; ++e) {
                const bool far = (group[e].farSlots >> slot) & 1;
                sums[e][1] += far ? r : 0.0;
                sums[e][0] += far ? 0.0 : r;
            }
        }
    }

    // The straight edge between two points of the black square's outline that best splits the
    // plain fit's residuals into a lit and a shadowed part; false when none splits them.
    static bool findShadowEdge(std::vector<RingCell>& cells, const LightFit& plain,
                               MarkerLight& light) {
        const double clip = 3.0 * plain.spread;
        std::vector<double> residuals;
        uint64_t present = 0;
        for (const RingCell& c : cells) {
            residuals.push_back(std::clamp(c.y - predicted(plain.light, c, false), -clip, clip));
            present |= uint64_t{1} << c.slot;
        }
        const int seen = static_cast<int>(cells.size());
        const std::array<ShadowEdge, kShadowEdges>& edges = shadowEdges();
        double bestGain = 0;
        // The sums of a few edges at a time, each cell's residual added to one side of each:
        // independent sums that the processor adds side by side, each in the cells' order.
        for (size_t first = 0; first < edges.size(); first += kEdgesAtOnce) {
            const ShadowEdge* group = &edges[first];
            double sums[kEdgesAtOnce][2] = {};
            sumBySide(group, cells, residuals, sums);
            for (size_t e = 0; e < kEdgesAtOnce; ++e) {
                const int farCount =
                    static_cast<int>(std::bitset<64>(group[e].farSlots & present).count());
                const int counts[2] = {seen - farCount, farCount};
                if (counts[0] < 4 || counts[1] < 4) continue;
                const double step = sums[e][1] / counts[1] - sums[e][0] / counts[0];
                const double gain = step * step * counts[0] * counts[1] / (counts[0] + counts[1]);
                if (gain > bestGain)
                    bestGain = gain, light.normalU_ = group[e].normalU,
                    light.normalW_ = group[e].normalW, light.offset_ = group[e].offset;
            }
        }
        if (bestGain <= 0) return false;
        for (RingCell& c : cells)
            c.far = light.normalU_ * c.u + light.normalW_ * c.w > light.offset_;
        return true;
    }
};

std::optional<MarkerLight> MarkerLight::fit(const CellValues& cells) {
    std::vector<RingCell> ring;
    int slot = 0;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            if (!isRingCell(row, col)) continue;
            const float v = cells[row][col];
            if (!std::isnan(v))
                ring.push_back({cellU(col), cellW(row), std::log(std::max(v, 1.0f)),
                                isMarginCell(row, col), slot});
            ++slot;
        }
    }
    LightFit plain;
    if (!LightFit::robust(ring, false, plain)) return std::nullopt;
    if (plain.spread < kShadowSearchSpread) return plain.light;
    LightFit shadowed;
    if (!LightFit::findShadowEdge(ring, plain, shadowed.light) ||
        !LightFit::robust(ring, true, shadowed) || shadowed.spread > kShadowGain * plain.spread ||
        std::abs(shadowed.light.shadowStep_) < kMinShadowStep)
        return plain.light;
    return shadowed.light;
}

double MarkerLight::shadowSide(int row, int col) const {
    return normalU_ * cellU(col) + normalW_ * cellW(row) - offset_;
}

double MarkerLight::logInk(int row, int col, bool farSide) const {
    return a_ + b_ * cellU(col) + c_ * cellW(row) + (farSide ? shadowStep_ : 0.0);
}

float MarkerLight::ink(int row, int col) const { return ink(row, col, shadowSide(row, col) > 0); }

float MarkerLight::paper(int row, int col) const {
    return paper(row, col, shadowSide(row, col) > 0);
}

float MarkerLight::ink(int row, int col, bool farSide) const {
    return static_cast<float>(std::exp(logInk(row, col, farSide)));
}

float MarkerLight::paper(int row, int col, bool farSide) const {
    return static_cast<float>(std::exp(logInk(row, col, farSide) + paperStep_));
}

bool MarkerLight::acrossShadowEdge(int row, int col) const {
    return shadowStep_ != 0.0 &&
           std::abs(shadowSide(row, col)) < kEdgeHalfWidth / kMarkerCentreCell;
}

}  // namespace arv::detail
