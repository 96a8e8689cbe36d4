#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace arv::detail {

// Where a marker's edge lies along a profile through p in direction n (from the dark square to
// the light paper), when its cells are so narrow against the blur that the steps of the cells
// beside the edge reach into it. Four levels, each of its own grey (the code cell behind the
// border, the border's ink and the paper margin, a cell wide each, then the ground beyond),
// blurred alike, are fitted to the grey across 1.5 cells on each side of where the edge was
// first placed. The half-rise of the profile alone is pulled towards the darker of the two
// neighbours; the fit is not.
class BlurredCells {
  public:
    // The samples tried per profile: about two a cell, enough for four levels and their steps.
    static constexpr int kSamples = 13;

    // For cells of this depth across the edge (pixels). The fits' designs depend on nothing
    // else, so that the profiles across one side share them.
    explicit BlurredCells(float cell);

    // The edge near start (a distance along n from p, pixels); false where the profile leaves
    // the image or no rising edge fits.
    bool place(const cv::Mat& gray, cv::Point2f p, cv::Point2f n, float start, float& edge) const;

  private:
    // Two blurs, and edges this many steps on each side of the start.
    static constexpr int kBlurs = 2, kSearchSteps = 2, kEdges = 2 * kSearchSteps + 1;
    // One fit's design: the four levels' shapes at each sample, and the Cholesky factor of their
    // normal equations (below the diagonal), or singular.
    struct Design {
        double shapes[kSamples][4];
        double factor[4][4];
        bool singular;
    };
    float span_;
    std::array<std::array<Design, kEdges>, kBlurs> designs_;
};

}  // namespace arv::detail
