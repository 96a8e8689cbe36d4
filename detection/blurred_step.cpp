#include "blurred_step.h"

#include <array>
#include <cmath>
#include <limits>

#include "bilinear_sample.h"

namespace {

// The profile spans this many cells on each side of where the edge was first placed, in this
// many samples: about two a cell, enough for four levels and their three steps.
constexpr int kSamples = 13;
constexpr float kSpanCells = 1.5f;
// The blurs tried (Gaussian sigma, pixels): a sharp lens's and a soft, enlarged frame's. Three
// blurs (0.8, 1.3, 2.0) and seven edges 0.1 px apart placed the corners of 320x240 sources no
// better, at twice the cost.
constexpr std::array<float, 2> kSigmas{0.8f, 1.6f};
// The edge is looked for this many steps of this many pixels on each side of the start.
constexpr int kSearchSteps = 2;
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

struct Fit {
    double residual;
    double rise;  // paper less ink at the edge
};

// The least-squares fit of the four levels for an edge at e blurred by sigma: the profile as a
// level plus three blurred steps, a cell before e, at e and a cell after.
Fit fitLevels(const float* profile, const float* at, float cell, float e, float sigma) {
    double a[4][4] = {}, b[4] = {}, squares = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        const double f[4] = {1.0, cumulative((at[i] - e + cell) / sigma),
                             cumulative((at[i] - e) / sigma),
                             cumulative((at[i] - e - cell) / sigma)};
        for (int r = 0; r < 4; ++r) {
            b[r] += f[r] * profile[i];
            for (int c = 0; c <= r; ++c) a[r][c] += f[r] * f[c];
        }
        squares += static_cast<double>(profile[i]) * profile[i];
    }
    // The normal equations by Cholesky: a = L·Lᵀ, in place below the diagonal.
    for (int j = 0; j < 4; ++j) {
        for (int k = 0; k < j; ++k) a[j][j] -= a[j][k] * a[j][k];
        if (a[j][j] <= 1e-9) return {std::numeric_limits<double>::infinity(), 0.0};
        a[j][j] = std::sqrt(a[j][j]);
        for (int i = j + 1; i < 4; ++i) {
            for (int k = 0; k < j; ++k) a[i][j] -= a[i][k] * a[j][k];
            a[i][j] /= a[j][j];
        }
    }
    double y[4], levels[4];
    for (int i = 0; i < 4; ++i) {
        y[i] = b[i];
        for (int k = 0; k < i; ++k) y[i] -= a[i][k] * y[k];
        y[i] /= a[i][i];
    }
    for (int i = 3; i >= 0; --i) {
        levels[i] = y[i];
        for (int k = i + 1; k < 4; ++k) levels[i] -= a[k][i] * levels[k];
        levels[i] /= a[i][i];
    }
    // The residual is the squares less the part the fit explains, levels·b = |y|².
    return {squares - (y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3]), levels[2]};
}

}  // namespace

bool fitBlurredCells(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float start, float cell,
                     float& edge) {
    float profile[kSamples], at[kSamples];
    const float span = kSpanCells * cell;
    for (int i = 0; i < kSamples; ++i) {
        at[i] = start - span + 2.0f * span * i / (kSamples - 1);
        if (!sampleBilinear(gray, p.x + n.x * at[i], p.y + n.y * at[i], profile[i])) return false;
    }
    // The residuals over a grid of edges for each blur; the least, refined between its
    // neighbours by a parabola.
    double residuals[kSigmas.size()][2 * kSearchSteps + 1];
    double best = std::numeric_limits<double>::infinity();
    int bestSigma = -1, bestStep = 0;
    for (size_t s = 0; s < kSigmas.size(); ++s)
        for (int k = -kSearchSteps; k <= kSearchSteps; ++k) {
            const Fit fit = fitLevels(profile, at, cell, start + k * kSearchStep, kSigmas[s]);
            double& r = residuals[s][k + kSearchSteps];
            r = fit.rise > 0.0 ? fit.residual : std::numeric_limits<double>::infinity();
            if (r < best) best = r, bestSigma = static_cast<int>(s), bestStep = k;
        }
    if (bestSigma < 0) return false;
    float offset = 0.0f;
    if (bestStep > -kSearchSteps && bestStep < kSearchSteps) {
        const double* r = residuals[bestSigma];
        const int i = bestStep + kSearchSteps;
        const double curvature = r[i - 1] - 2.0 * r[i] + r[i + 1];
        if (std::isfinite(curvature) && curvature > 0.0)
            offset = static_cast<float>(0.5 * (r[i - 1] - r[i + 1]) / curvature);
    }
    edge = start + (bestStep + offset) * kSearchStep;
    return true;
}
