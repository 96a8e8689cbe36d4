/*
 * Projects camera-frame points to pixels through OpenCV's distortion model, optionally with the
 * derivative of the pixel by the point. lensProjection unpacks a CameraModel once, checking the
 * coefficients and preparing the tilt matrix; project then does only arithmetic for each point.
 * The derivative is a chain of small matrices that reuses the values of the forward pass, so the
 * two must be changed together.
 */
#include "lens_projection.h"

#include <cmath>

namespace arv::detail {

namespace {

// Indices into the coefficient array in OpenCV's order, which the copy in lensProjection relies
// on: reordering them would silently mix up terms.
enum Coefficient { k1, k2, p1, p2, k3, k4, k5, k6, s1, s2, s3, s4, tauX, tauY };

// How OpenCV turns tauX, tauY into a homography: the image plane turned about x, then y, and
// projected back onto the plane z = 1 along the turned normal.
cv::Matx33d tiltHomography(double tx, double ty) {
    const double cx = std::cos(tx), sx = std::sin(tx), cy = std::cos(ty), sy = std::sin(ty);
    const cv::Matx33d aboutX(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    const cv::Matx33d aboutY(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    const cv::Matx33d turned = aboutY * aboutX;
    // Cancels the turn's shift of the axis: (0, 0, 1) comes out as (0, 0, turned(2, 2)), so the
    // principal point stays where it was.
    const cv::Matx33d ontoPlane(turned(2, 2), 0, -turned(0, 2), 0, turned(2, 2), -turned(1, 2), 0,
                                0, 1);
    return ontoPlane * turned;
}

}  // namespace

LensProjection lensProjection(const CameraModel& camera) {
    LensProjection lens;
    const cv::Matx33d& K = camera.cameraMatrix;
    lens.fx = K(0, 0), lens.fy = K(1, 1), lens.cx = K(0, 2), lens.cy = K(1, 2);
    if (camera.distortion.empty()) return lens;
    // checkVector returns -1 for a matrix that isn't a single-channel vector, so a wrong shape is
    // refused along with a wrong count.
    const int n = camera.distortion.checkVector(1);
    if (n != 4 && n != 5 && n != 8 && n != 12 && n != 14)
        CV_Error(cv::Error::StsBadArg, "distortion coefficients must be 4, 5, 8, 12 or 14");
    // Into the array itself: a header of its size and type makes convertTo copy, not allocate.
    cv::Mat into(camera.distortion.size(), CV_64F, lens.k.data());
    camera.distortion.convertTo(into, CV_64F);
    // Zero angles would make the homography the identity, so project can skip it.
    lens.tilted = lens.k[tauX] != 0.0 || lens.k[tauY] != 0.0;
    if (lens.tilted) lens.tilt = tiltHomography(lens.k[tauX], lens.k[tauY]);
    return lens;
}

// p must have a nonzero depth p[2], since everything is divided by it. Without distortion, fx =
// 600, cx = 320 and p = (0.5, 0, 2) give x = 0.25 and a pixel column of 470.
cv::Point2d project(const LensProjection& lens, const cv::Vec3d& p, cv::Matx23d* byPoint) {
    const std::array<double, kMaxDistortionCoefficients>& k = lens.k;
    const double iz = 1.0 / p[2];
    const double x = p[0] * iz, y = p[1] * iz;
    const double r2 = x * x + y * y, r4 = r2 * r2, r6 = r4 * r2;
    const double numerator = 1 + k[k1] * r2 + k[k2] * r4 + k[k3] * r6;
    const double inverseDenominator = 1 / (1 + k[k4] * r2 + k[k5] * r4 + k[k6] * r6);
    const double radial = numerator * inverseDenominator;
    const double xd =
        x * radial + k[p1] * 2 * x * y + k[p2] * (r2 + 2 * x * x) + k[s1] * r2 + k[s2] * r4;
    const double yd =
        y * radial + k[p1] * (r2 + 2 * y * y) + k[p2] * 2 * x * y + k[s3] * r2 + k[s4] * r4;
    double u = xd, v = yd;
    cv::Matx22d byDistorted = cv::Matx22d::eye();  // d(u, v) / d(xd, yd)
    if (lens.tilted) {
        const cv::Matx33d& T = lens.tilt;
        const cv::Vec3d h = T * cv::Vec3d(xd, yd, 1);
        const double iw = h[2] != 0 ? 1 / h[2] : 1;  // as OpenCV guards it
        u = h[0] * iw, v = h[1] * iw;
        // Quotient rule on u = h[0] / h[2] and v = h[1] / h[2], with the division by h[2] taken
        // out as iw.
        byDistorted = cv::Matx22d(T(0, 0) - u * T(2, 0), T(0, 1) - u * T(2, 1),
                                  T(1, 0) - v * T(2, 0), T(1, 1) - v * T(2, 1)) *
                      iw;
    }
    if (byPoint) {
        // d radial / d r2, then d(xd, yd) / d(x, y) and d(x, y) / d p.
        const double dNumerator = k[k1] + 2 * k[k2] * r2 + 3 * k[k3] * r4;
        const double dDenominator = k[k4] + 2 * k[k5] * r2 + 3 * k[k6] * r4;
        // Quotient rule again, written with radial itself so that the denominator is not squared.
        const double dRadial = (dNumerator - radial * dDenominator) * inverseDenominator;
        // How xd and yd change with r2 while x and y are held; the matrix below multiplies these
        // by d r2 / dx = 2x and d r2 / dy = 2y, then adds the terms where x and y appear directly.
        const double dxR2 = x * dRadial + k[p2] + k[s1] + 2 * k[s2] * r2;
        const double dyR2 = y * dRadial + k[p1] + k[s3] + 2 * k[s4] * r2;
        const cv::Matx22d byNormalised(radial + 2 * x * dxR2 + 2 * k[p1] * y + 4 * k[p2] * x,
                                       2 * y * dxR2 + 2 * k[p1] * x, 2 * x * dyR2 + 2 * k[p2] * y,
                                       radial + 2 * y * dyR2 + 4 * k[p1] * y + 2 * k[p2] * x);
        // The last column is the effect of depth: x = p[0] / p[2] changes by -x / p[2] per unit of
        // p[2].
        const cv::Matx23d byP(iz, 0, -x * iz, 0, iz, -y * iz);
        *byPoint = cv::Matx22d(lens.fx, 0, 0, lens.fy) * byDistorted * byNormalised * byP;
    }
    return {u * lens.fx + lens.cx, v * lens.fy + lens.cy};
}

}  // namespace arv::detail
