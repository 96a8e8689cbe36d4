#include "blurred_step.h"

#include <cmath>
#include <limits>

#include "bilinear_sample.h"

namespace arv::detail {

namespace {

// The profile spans this many cells on each side of where the edge was first placed.
constexpr float kSpanCells = 1.5f;
// The blurs tried (Gaussian sigma, pixels): a sharp lens's and a soft, enlarged frame's. Three
// blurs (0.8, 1.3, 2.0) and seven edges 0.1 px apart placed the corners of 320x240 sources no
// better, at twice the cost.
constexpr std::array<float, 2> kSigmas{0.8f, 1.6f};
// The edge is looked for this many pixels apart on each side of the start.
constexpr float kSearchStep = 0.15f;

// The Gaussian's cumulative distribution, tabled over [-kTableRange, kTableRange] sigmas.
constexpr float kTableRange = 4.0f;
constexpr int kTableSteps = 512;

float cumulative(float t) {
    static const std::array<float, kTableSteps + 1> table = [] {
        std::array<float, kTableSteps + 1> values{};
        for (int i = 0; i <= kTableSteps; ++i) {
            const double x = -kTableRange + 2.0 * kTableRange * i / kTableSteps;
            values[i] = static_cast<float>(0.5 * std::erfc(-x / std::sqrt(2.0)));
        }
        return values;
    }();
    const float at = (t + kTableRange) * (kTableSteps / (2.0f * kTableRange));
    if (at <= 0.0f) return 0.0f;
    if (at >= kTableSteps) return 1.0f;
    const int i = static_cast<int>(at);
    return table[i] + (at - i) * (table[i + 1] - table[i]);
}

// Sample i's distance from where the edge was first placed.
float sampleOffset(float span, int i) {
    return -span + 2.0f * span * i / (BlurredCells::kSamples - 1);
}

// a = L·Lᵀ, in place below the diagonal; false when a is (nearly) singular.
bool choleskyInPlace(double (&a)[4][4]) {
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < j; ++k) a[j][j] -= a[j][k] * a[j][k];
        if (a[j][j] <= 1e-9) return false;
        a[j][j] = std::sqrt(a[j][j]);
        for (int i = j + 1; i < 4; ++i) {
            for (int k = 0; k < j; ++k) a[i][j] -= a[i][k] * a[j][k];
            a[i][j] /= a[j][j];
        }
    }
    return true;
}

}  // namespace

BlurredCells::BlurredCells(float cell) : span_(kSpanCells * cell) {
    static_assert(kSigmas.size() == kBlurs, "a design for each blur");
    for (int s = 0; s < kBlurs; ++s)
        for (int k = 0; k < kEdges; ++k) {
            // The profile as a level plus three blurred steps, a cell before the edge e, at e
            // and a cell after.
            Design& d = designs_[s][k];
            const float e = (k - kSearchSteps) * kSearchStep, sigma = kSigmas[s];
            double(&a)[4][4] = d.factor;
            a[0][0] = a[1][0] = a[1][1] = a[2][0] = a[2][1] = a[2][2] = 0.0;
            a[3][0] = a[3][1] = a[3][2] = a[3][3] = 0.0;
            for (int i = 0; i < kSamples; ++i) {
                const float at = sampleOffset(span_, i) - e;
                double* f = d.shapes[i];
                f[0] = 1.0, f[1] = cumulative((at + cell) / sigma);
                f[2] = cumulative(at / sigma), f[3] = cumulative((at - cell) / sigma);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c <= r; ++c) a[r][c] += f[r] * f[c];
            }
            d.singular = !choleskyInPlace(a);
        }
}

bool BlurredCells::place(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float start,
                         float& edge) const {
    float profile[kSamples];
    double squares = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        const float at = start + sampleOffset(span_, i);
        if (!sampleBilinear(gray, p.x + n.x * at, p.y + n.y * at, profile[i])) return false;
        squares += static_cast<double>(profile[i]) * profile[i];
    }
    // The least-squares residual over a grid of edges for each blur; the least, refined
    // between its neighbours by a parabola.
    double residuals[kBlurs][kEdges];
    double best = std::numeric_limits<double>::infinity();
    int bestBlur = -1, bestEdge = 0;
    for (int s = 0; s < kBlurs; ++s)
        for (int k = 0; k < kEdges; ++k) {
            const Design& d = designs_[s][k];
            double& r = residuals[s][k];
            r = std::numeric_limits<double>::infinity();
            if (d.singular) continue;
            double b[4] = {};
            for (int i = 0; i < kSamples; ++i)
                for (int j = 0; j < 4; ++j) b[j] += d.shapes[i][j] * profile[i];
            const double(&l)[4][4] = d.factor;
            double y[4], levels[4];
            for (int i = 0; i < 4; ++i) {
                y[i] = b[i];
                for (int j = 0; j < i; ++j) y[i] -= l[i][j] * y[j];
                y[i] /= l[i][i];
            }
            for (int i = 3; i >= 2; --i) {  // the levels down to the ink's
                levels[i] = y[i];
                for (int j = i + 1; j < 4; ++j) levels[i] -= l[j][i] * levels[j];
                levels[i] /= l[i][i];
            }
            // The paper less the ink at the edge must rise. The residual is the squares less
            // the part the fit explains, levels·b = |y|².
            if (levels[2] > 0.0)
                r = squares - (y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3]);
            if (r < best) best = r, bestBlur = s, bestEdge = k;
        }
    if (bestBlur < 0) return false;
    float offset = 0.0f;
    if (bestEdge > 0 && bestEdge < kEdges - 1) {
        const double* r = residuals[bestBlur];
        const double curvature = r[bestEdge - 1] - 2.0 * r[bestEdge] + r[bestEdge + 1];
        if (std::isfinite(curvature) && curvature > 0.0)
            offset = static_cast<float>(0.5 * (r[bestEdge - 1] - r[bestEdge + 1]) / curvature);
    }
    edge = start + (bestEdge - kSearchSteps + offset) * kSearchStep;
    return true;
}

}  // namespace arv::detail
