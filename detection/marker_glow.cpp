#include "marker_glow.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "marker_layout.h"

namespace arv::detail {

namespace {

// A cell's mean this bright is saturated: it tells only that the light there is at least this.
constexpr double kSaturated = 250.0;
constexpr double kWhite = 255.0;
// A cell is lit beyond the light when it is saturated, this much brighter than the paper, or a
// border cell lighter than halfway to the paper; the glow's centre lies within this many cells
// of a lit cell.
constexpr double kLitExcess = 12.0;
constexpr double kCentreReach = 1.0;
// A glow is at least this wide (sigma, cells): about a cell's width across.
constexpr double kSmallestSigma = 0.3;
// The coarse search: sigmas (cells) and peaks (grey levels) from a highlight a cell across to
// one over most of the code, from one that saturates ink only at its centre to one that
// saturates paper far around it. Residuals count up to this many grey levels in it.
constexpr double kSigmas[] = {kSmallestSigma, 0.45, 0.65, 0.9, 1.25, 1.7};
constexpr double kPeaks[] = {150, 250, 400, 650, 1000};
constexpr double kSearchCut = 30.0;
// Every this many cells the search sees whether every peak of a sigma is given up: often
// enough to stop soon after, seldom enough to cost little.
constexpr size_t kGiveUpCheck = 8;
// A glow reaches a cell when it adds at least this much there (grey levels).
constexpr double kReached = 0.5;
// The best this many centres of the search, a cell apart, are refined.
constexpr int kStarts = 4;
// Refinement: Tukey's biweight, its cut in robust standard deviations and a floor on the
// deviation (grey levels: the noise of a cell's mean), and Levenberg-Marquardt's damping.
constexpr double kTukeyCut = 4.685;
constexpr double kMinSpread = 3.0;
constexpr int kIterations = 20;
constexpr double kFirstDamping = 1e-2, kMaxDamping = 1e4;
// A step that lowers the cost by less than this share of it ends the refinement: the glow has
// settled far within the cells' noise.
constexpr double kConverged = 1e-4;
// The glow may be off by twice the fit's spread and this share of itself: its true shape is
// only near a Gaussian, and its peak is hidden where it saturates.
constexpr double kRelativeError = 0.2;
// Code cells this near a lit cell (cells) are tried as ink under another glow, from this many
// starts; the cell is ambiguous when that glow costs at most this much more than the best (a
// few cells' noise: a cell that other glow must leave out costs several times this).
constexpr double kAmbiguityReach = 1.5;
constexpr int kAlternativeStarts = 2;
constexpr double kAmbiguousCost = 60.0;

enum class Print { Ink, Paper, Either };

// A cell in the fit: where it is, its grey, the ink and paper the light gives there, what the
// print makes it, and as the fit goes, which tone a code cell is taken for and its weight.
struct GlowCell {
    int col, row;
    double value, ink, paper;
    Print print;
    bool asPaper = false;
    double weight = 1.0;
};

// How much brighter the cell reads than its tone under the glow g; for a saturated cell, only
// how far short of saturation the tone under the glow would be.
double residual(const GlowCell& c, double g, bool paper) {
    const double expected = std::min(kWhite, (paper ? c.paper : c.ink) + g);
    if (c.value >= kSaturated) return std::max(0.0, kSaturated - expected);
    return c.value - expected;
}

// Whether the residual changes with the glow there (it does not once the cell is saturated).
bool followsGlow(const GlowCell& c, double g) {
    const double expected = (c.asPaper ? c.paper : c.ink) + g;
    return c.value >= kSaturated ? expected < kSaturated : expected < kWhite;
}

// The residual of a cell, a code cell taken for the tone that fits it better.
double bestResidual(GlowCell& c, double g) {
    if (c.print != Print::Either) return residual(c, g, c.print == Print::Paper);
    const double asInk = residual(c, g, false), asPaper = residual(c, g, true);
    c.asPaper = std::abs(asPaper) < std::abs(asInk);
    return c.asPaper ? asPaper : asInk;
}

bool isLit(const GlowCell& c) {
    return c.value >= kSaturated || c.value > c.paper + kLitExcess ||
           (c.print == Print::Ink && c.value > 0.5 * (c.ink + c.paper));
}

// A cell as the coarse search weighs it, so that its cost takes no branch: the two tones the
// print lets it take (ink and paper for a code cell, its print's twice for the others), and
// saturation folded in (a saturated cell's value is the saturation, its residual floored at 0).
struct SearchCell {
    int col, row;
    double value, floor, tone, other, unlit;
};

// A tone's residual under the glow g as residual() gives it, squared and cut at the search's
// cut; a cell's, the smaller of its two tones' (as bestResidual() takes).
inline double searchCost(double value, double floor, double tone, double g) {
    const double r = std::max(floor, value - std::min(kWhite, tone + g));
    return std::min(r * r, kSearchCut * kSearchCut);
}
inline double searchCost(const SearchCell& c, double g) {
    return std::min(searchCost(c.value, c.floor, c.tone, g),
                    searchCost(c.value, c.floor, c.other, g));
}

// Whether two cells lie within reach of each other (whole cells apart: their squared distance
// is exact, and no square root is needed).
bool withinReach(const GlowCell& a, const GlowCell& b, double reach) {
    const int dc = a.col - b.col, dr = a.row - b.row;
    return dc * dc + dr * dr <= reach * reach;
}

// Indices of the search's sigmas and peaks, from first to last.
struct Grid {
    size_t firstSigma = 0, lastSigma = std::size(kSigmas) - 1;
    size_t firstPeak = 0, lastPeak = std::size(kPeaks) - 1;
    bool operator==(const Grid& o) const {
        return firstSigma == o.firstSigma && lastSigma == o.lastSigma && firstPeak == o.firstPeak &&
               lastPeak == o.lastPeak;
    }
};

// The median of the residuals' sizes (of two middles, the upper, as median() gives it), found by
// selection in passes that take no branch on the values: nth_element's comparisons, taken
// either way at random, cost more than the rest of a refinement's step.
double medianDeviation(const std::vector<double>& residuals) {
    constexpr size_t kMost = kSampledCells * kSampledCells;
    double buffers[3][kMost];
    double *values = buffers[0], *below = buffers[1], *above = buffers[2];
    size_t n = residuals.size(), k = n / 2;
    for (size_t i = 0; i < n; ++i) values[i] = std::abs(residuals[i]);
    while (n > 1) {
        const double a = values[0], b = values[n / 2], c = values[n - 1];
        const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        size_t low = 0, high = 0;
        for (size_t i = 0; i < n; ++i) {
            const double v = values[i];
            below[low] = v, above[high] = v;
            low += v < pivot;
            high += v > pivot;
        }
        if (k < low) {
            std::swap(values, below), n = low;
        } else if (k < n - high) {
            return pivot;
        } else {
            k -= n - high, n = high;
            std::swap(values, above);
        }
    }
    return values[0];
}

}  // namespace

struct GlowFit {
    static double at(const MarkerGlow& g, double col, double row) {
        const double dc = col - g.col_, dr = row - g.row_;
        return g.peak_ * std::exp(-(dc * dc + dr * dr) / (2.0 * g.sigma_ * g.sigma_));
    }

    // A glow at every cell: the Gaussian is the product of one along the columns and one along
    // the rows, so it takes two exponentials a column or row rather than one a cell.
    struct Profile {
        double across[kSampledCells], down[kSampledCells];
        Profile(double col, double row, double sigma, double peak) {
            for (int k = 0; k < kSampledCells; ++k) {
                across[k] = peak * std::exp(-(k - col) * (k - col) / (2.0 * sigma * sigma));
                down[k] = std::exp(-(k - row) * (k - row) / (2.0 * sigma * sigma));
            }
        }
        explicit Profile(const MarkerGlow& g) : Profile(g.col_, g.row_, g.sigma_, g.peak_) {}
        double at(const GlowCell& c) const { return across[c.col] * down[c.row]; }
    };

    // The cells as the search weighs them, each with its cost without a glow, and their sum: a
    // glow changes only the cells it reaches.
    struct SearchCells {
        std::array<SearchCell, kSampledCells * kSampledCells> cell;
        size_t size = 0;
        // Where each cell is among them, -1 for none: the cells come in rows, and in columns
        // along a row, so that this order is theirs too.
        std::array<std::array<int, kSampledCells>, kSampledCells> index;
        double unlit = 0;
        explicit SearchCells(const std::vector<GlowCell>& cells) {
            for (auto& row : index) row.fill(-1);
            for (const GlowCell& c : cells) {
                const bool saturated = c.value >= kSaturated;
                index[c.row][c.col] = static_cast<int>(size);
                SearchCell& s = cell[size++];
                s.col = c.col, s.row = c.row;
                s.value = saturated ? kSaturated : c.value;
                s.floor = saturated ? 0.0 : -INFINITY;
                s.tone = c.print == Print::Paper ? c.paper : c.ink;
                s.other = c.print == Print::Either ? c.paper : s.tone;
                s.unlit = searchCost(s, 0.0);
                unlit += s.unlit;
            }
        }
    };

    // The search's centres lie on cells or halfway between, so the Gaussian's profile along a
    // row or column takes one of a few values for each sigma: exp(-d^2 / 2 sigma^2) for d the
    // half cells from the centre.
    static constexpr int kHalfCells = 2 * kSampledCells;
    using SearchProfiles = std::array<std::array<double, 2 * kHalfCells + 1>, std::size(kSigmas)>;
    static const SearchProfiles& searchProfiles() {
        static const SearchProfiles profiles = [] {
            SearchProfiles p;
            for (size_t s = 0; s < std::size(kSigmas); ++s)
                for (int h = -kHalfCells; h <= kHalfCells; ++h) {
                    const double d = 0.5 * h, sigma = kSigmas[s];
                    p[s][h + kHalfCells] = std::exp(-d * d / (2.0 * sigma * sigma));
                }
            return p;
        }();
        return profiles;
    }

    // A glow of the search and its cost, kept small for sorting.
    struct Start {
        double cost = INFINITY, col = 0, row = 0, sigma = 1, peak = 0;
        MarkerGlow glow() const {
            MarkerGlow g;
            g.col_ = col, g.row_ = row, g.sigma_ = sigma, g.peak_ = peak;
            return g;
        }
    };

    // The grid around a glow of the search, a step either way.
    static Grid gridAround(const Start& g) {
        const size_t s = std::find(std::begin(kSigmas), std::end(kSigmas), g.sigma) - kSigmas;
        const size_t p = std::find(std::begin(kPeaks), std::end(kPeaks), g.peak) - kPeaks;
        return {s > 0 ? s - 1 : 0, std::min(s + 1, std::size(kSigmas) - 1), p > 0 ? p - 1 : 0,
                std::min(p + 1, std::size(kPeaks) - 1)};
    }

    // The best sigma and peak of the grid for a glow centred at (col, row), with its cost. The
    // peaks of a sigma are costed together, a few cells at a time. The cells from the k-th on
    // can lower a cost by at most their unlit cost: the sigma is given up once that cannot
    // bring any of its peaks' costs below the best.
    static Start bestAt(const SearchCells& cells, double col, double row, const Grid& grid = {}) {
        Start best;
        // The reached cells, each field in a row of its own so that a block of them is costed
        // for a peak in a few vector steps.
        constexpr size_t kMost = kSampledCells * kSampledCells;
        double value[kMost], floor[kMost], tone[kMost], other[kMost], unlit[kMost], shape[kMost];
        double saving[kMost + 1];
        const int halfCol = static_cast<int>(std::lround(2.0 * col)),
                  halfRow = static_cast<int>(std::lround(2.0 * row));
        for (size_t s = grid.firstSigma; s <= grid.lastSigma; ++s) {
            const double sigma = kSigmas[s];
            const auto& profile = searchProfiles()[s];
            double across[kSampledCells], down[kSampledCells];
            for (int k = 0; k < kSampledCells; ++k) {
                across[k] =
                    profile[std::clamp(2 * k - halfCol, -kHalfCells, kHalfCells) + kHalfCells];
                down[k] =
                    profile[std::clamp(2 * k - halfRow, -kHalfCells, kHalfCells) + kHalfCells];
            }
            // The profile is at most 1, so no cell of a row or column that it leaves unreached
            // is reached.
            const auto reaches = [](double shape) {
                return shape * kPeaks[std::size(kPeaks) - 1] >= kReached;
            };
            const int firstCol =
                static_cast<int>(std::find_if(across, across + kSampledCells, reaches) - across);
            int lastCol = kSampledCells - 1;
            while (lastCol >= firstCol && !reaches(across[lastCol])) --lastCol;
            size_t count = 0;
            for (int row = 0; row < kSampledCells; ++row) {
                if (!reaches(down[row])) continue;
                for (int col = firstCol; col <= lastCol; ++col) {
                    const int i = cells.index[row][col];
                    const double reach = across[col] * down[row];
                    if (i < 0 || !reaches(reach)) continue;
                    const SearchCell& c = cells.cell[i];
                    value[count] = c.value, floor[count] = c.floor, tone[count] = c.tone;
                    other[count] = c.other, unlit[count] = c.unlit, shape[count++] = reach;
                }
            }
            saving[count] = 0;
            for (size_t k = count; k-- > 0;) saving[k] = saving[k + 1] + unlit[k];
            // Each peak's cost after the cells before the k-th.
            constexpr size_t kPeakCount = std::size(kPeaks);
            double cost[kPeakCount];
            std::fill(cost, cost + kPeakCount, cells.unlit);
            const double before = best.cost;
            const auto givenUp = [&](size_t k) {
                return std::all_of(cost + grid.firstPeak, cost + grid.lastPeak + 1,
                                   [&](double c) { return c - saving[k] >= before; });
            };
            size_t k = 0;
            for (; k < count && !givenUp(k); k += kGiveUpCheck) {
                const size_t end = std::min(k + kGiveUpCheck, count);
                for (size_t p = grid.firstPeak; p <= grid.lastPeak; ++p) {
                    double term[kGiveUpCheck];
                    for (size_t j = k; j < end; ++j) {
                        const double g = kPeaks[p] * shape[j];
                        term[j - k] = std::min(searchCost(value[j], floor[j], tone[j], g),
                                               searchCost(value[j], floor[j], other[j], g));
                    }
                    for (size_t j = k; j < end; ++j) cost[p] += term[j - k] - unlit[j];
                }
            }
            if (k < count) continue;
            for (size_t p = grid.firstPeak; p <= grid.lastPeak; ++p) {
                if (cost[p] < best.cost) best = {cost[p], col, row, sigma, kPeaks[p]};
            }
        }
        return best;
    }

    // Levenberg-Marquardt from a start, reweighted as Tukey's biweight. A rejected step leaves
    // the glow, so its weights and normal equations are kept and only the damping grows; an
    // accepted one brings its glow's residuals. Returns the refined glow's cost, each cell's
    // squared residual cut at cut's square.
    static double refine(std::vector<GlowCell>& cells, MarkerGlow& g, double cut) {
        double damping = kFirstDamping;
        std::vector<double> residuals(cells.size()), nextResiduals(cells.size());
        Profile glow(g);
        for (size_t i = 0; i < cells.size(); ++i)
            residuals[i] = bestResidual(cells[i], glow.at(cells[i]));
        double normal[4][4] = {}, right[4] = {};
        double cost = 0;
        bool moved = true;
        for (int iteration = 0; iteration < kIterations; ++iteration) {
            if (moved) {
                g.spread_ = std::max(kMinSpread, 1.4826 * medianDeviation(residuals));
                // Reciprocals, so that no cell takes a division.
                const double perCut = 1.0 / (kTukeyCut * g.spread_);
                const double perS2 = 1.0 / (g.sigma_ * g.sigma_), perS3 = perS2 / g.sigma_,
                             perPeak = 1.0 / g.peak_;
                std::fill(&normal[0][0], &normal[0][0] + 16, 0.0);
                std::fill(right, right + 4, 0.0);
                cost = 0;
                for (size_t i = 0; i < cells.size(); ++i) {
                    GlowCell& c = cells[i];
                    const double e = glow.at(c), r = residuals[i], x = r * perCut;
                    c.weight = std::abs(x) < 1 ? (1 - x * x) * (1 - x * x) : 0.0;
                    cost += c.weight * r * r;
                    if (c.weight == 0 || !followsGlow(c, e)) continue;
                    const double dc = c.col - g.col_, dr = c.row - g.row_;
                    const double j[4] = {e * dc * perS2, e * dr * perS2,
                                         e * (dc * dc + dr * dr) * perS3, e * perPeak};
                    const double wr = c.weight * r;
                    for (int a = 0; a < 4; ++a) {
                        const double wj = j[a] * c.weight;
                        for (int b = 0; b <= a; ++b) normal[a][b] += wj * j[b];
                        right[a] += j[a] * wr;
                    }
                }
            }
            // The normal equations are symmetric: their lower triangle is summed.
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b) normal[a][b] = normal[b][a];
            cv::Matx44d damped(&normal[0][0]);
            for (int k = 0; k < 4; ++k) damped(k, k) *= 1.0 + damping;
            // Matx's own solver: no Mat headers made and checked at every step.
            const cv::Vec4d step = damped.solve(cv::Vec4d(right), cv::DECOMP_CHOLESKY);
            if (step == cv::Vec4d::all(0)) break;
            MarkerGlow next = g;
            next.col_ += step[0], next.row_ += step[1];
            next.sigma_ = std::max(kSmallestSigma, next.sigma_ + step[2]);
            next.peak_ = std::max(1.0, next.peak_ + step[3]);
            const Profile nextGlow(next);
            double nextCost = 0;
            for (size_t i = 0; i < cells.size(); ++i) {
                const double r = nextResiduals[i] = bestResidual(cells[i], nextGlow.at(cells[i]));
                nextCost += cells[i].weight * r * r;
            }
            moved = nextCost < cost;
            const bool converged = moved && cost - nextCost <= kConverged * cost;
            if (moved)
                g = next, glow = nextGlow, residuals.swap(nextResiduals), damping *= 0.3;
            else if ((damping *= 10) > kMaxDamping)
                break;
            if (converged) break;
        }
        double cutCost = 0;
        for (const double r : residuals) cutCost += std::min(r * r, cut * cut);
        return cutCost;
    }

    // The glow centred near some of the given cells that accounts best for the cells, with its
    // cost: centres on those cells first, then half a cell apart around the best few of them,
    // there with every sigma and peak or, when narrow, only those a step from the centre's best
    // (enough to tell whether some other glow does about as well).
    static std::pair<double, MarkerGlow> search(std::vector<GlowCell>& cells,
                                                const std::vector<cv::Point>& around, int count,
                                                bool narrow) {
        const SearchCells searched(cells);
        std::vector<Start> coarse, starts;
        for (const cv::Point& p : around) coarse.push_back(bestAt(searched, p.x, p.y));
        // Centres around neighbouring starts coincide: each is costed once.
        std::vector<std::pair<Grid, Start>> costed;
        const auto bestAround = [&](double col, double row, const Grid& grid) {
            const auto known = std::find_if(costed.begin(), costed.end(), [&](const auto& k) {
                return k.second.col == col && k.second.row == row && k.first == grid;
            });
            if (known != costed.end()) return known->second;
            costed.push_back({grid, bestAt(searched, col, row, grid)});
            return costed.back().second;
        };
        const auto cheaper = [](const Start& a, const Start& b) { return a.cost < b.cost; };
        std::sort(coarse.begin(), coarse.end(), cheaper);
        coarse.resize(std::min<size_t>(coarse.size(), count));
        for (const Start& g : coarse) {
            starts.push_back(g);
            for (const auto& [dc, dr] : {std::pair{-0.5, -0.5},
                                         {0.0, -0.5},
                                         {0.5, -0.5},
                                         {-0.5, 0.0},
                                         {0.5, 0.0},
                                         {-0.5, 0.5},
                                         {0.0, 0.5},
                                         {0.5, 0.5}})
                starts.push_back(
                    bestAround(g.col + dc, g.row + dr, narrow ? gridAround(g) : Grid{}));
        }
        std::sort(starts.begin(), starts.end(), cheaper);
        std::vector<MarkerGlow> chosen;
        for (const Start& g : starts) {
            // Centres lie half a cell apart: their squared distances are exact.
            const bool apart = std::none_of(chosen.begin(), chosen.end(), [&](const MarkerGlow& c) {
                const double dc = c.col_ - g.col, dr = c.row_ - g.row;
                return dc * dc + dr * dr < 1.0;
            });
            if (apart) chosen.push_back(g.glow());
            if (static_cast<int>(chosen.size()) == count) break;
        }
        std::pair<double, MarkerGlow> best{INFINITY, {}};
        for (MarkerGlow g : chosen) {
            const double cost = refine(cells, g, kTukeyCut * kMinSpread);
            if (cost < best.first) best = {cost, g};
        }
        return best;
    }

    // The cells within reach of a cell.
    static std::vector<cv::Point> near(const std::vector<GlowCell>& cells, const GlowCell& c,
                                       double reach) {
        std::vector<cv::Point> found;
        for (const GlowCell& other : cells)
            if (withinReach(other, c, reach)) found.push_back({other.col, other.row});
        return found;
    }
};

namespace {

std::vector<GlowCell> glowCells(const CellValues& values, const MarkerLight& light) {
    std::vector<GlowCell> cells;
    for (int row = 0; row < kSampledCells; ++row) {
        for (int col = 0; col < kSampledCells; ++col) {
            const float v = values[row][col];
            if (std::isnan(v)) continue;
            const Print print = isMarginCell(row, col)   ? Print::Paper
                                : isBorderCell(row, col) ? Print::Ink
                                                         : Print::Either;
            cells.push_back({col, row, v, light.ink(row, col), light.paper(row, col), print});
        }
    }
    return cells;
}

}  // namespace

std::optional<MarkerGlow> MarkerGlow::fit(const CellValues& values, const MarkerLight& light) {
    std::vector<GlowCell> cells = glowCells(values, light);
    std::vector<cv::Point> around;
    for (const GlowCell& c : cells) {
        if (!isLit(c)) continue;
        for (const cv::Point& p : GlowFit::near(cells, c, kCentreReach))
            if (std::find(around.begin(), around.end(), p) == around.end()) around.push_back(p);
    }
    if (around.empty()) return std::nullopt;
    auto [cost, glow] = GlowFit::search(cells, around, kStarts, false);
    glow.cost_ = cost;
    return glow;
}

void MarkerGlow::findAmbiguousCells(const CellValues& values, const MarkerLight& light,
                                    const Tones& tones) {
    std::vector<GlowCell> cells = glowCells(values, light);
    for (GlowCell& c : cells) {
        bestResidual(c, GlowFit::at(*this, c.col, c.row));
        if (c.print != Print::Either || !c.asPaper || std::isnan(tones[c.row][c.col])) continue;
        const bool nearLit = std::any_of(cells.begin(), cells.end(), [&](const GlowCell& o) {
            return isLit(o) && withinReach(o, c, kAmbiguityReach);
        });
        if (!nearLit) continue;
        std::vector<GlowCell> asInk = cells;
        for (GlowCell& o : asInk)
            if (o.col == c.col && o.row == c.row) o.print = Print::Ink;
        const double alternative =
            GlowFit::search(asInk, GlowFit::near(cells, c, kCentreReach), kAlternativeStarts, true)
                .first;
        ambiguous_[c.row][c.col] = alternative <= cost_ + kAmbiguousCost;
    }
}

float MarkerGlow::at(int row, int col) const {
    return static_cast<float>(GlowFit::at(*this, col, row));
}

float MarkerGlow::error(int row, int col) const {
    return static_cast<float>(2.0 * spread_ + kRelativeError * GlowFit::at(*this, col, row));
}

}  // namespace arv::detail
