// The parameters of the steps. The transformation x + a + B (x - o) is
// M x + (a - B o) with M = I + B; PROJ's 2D Helmert maps x to
// x0 + s (x cos theta + y sin theta, -x sin theta + y cos theta), and its
// exact 3D Helmert in the position-vector convention to t + (1 + s/10^6)
// Rx(rx) Ry(ry) Rz(rz) x. Numbers are written in the shortest form that
// reads back as the same double; each is first held to a grid (on_grid,
// settled), for the same bytes on every platform whatever precision its
// arithmetic carries: translations to 2^-30 m, angles and scales to 30
// significant bits (a scale factor near 1 by its difference from 1).
#include "check/analysis/proj_pipeline.h"

#include "check/plan/scale.h"

#include <charconv>
#include <cmath>

namespace check {
namespace {

constexpr double seconds_per_radian = 206264.80624709636;

std::string number(double x) {
    char text[40];
    auto end = std::to_chars(text, text + sizeof text, x == 0 ? 0.0 : x).ptr;  // no "-0"
    return std::string(text, end);
}

// The translation of M x + translation.
void translation(const Transform& t, double out[3]) {
    for (int k = 0; k < 3; ++k) {
        double x = t.a[k];
        for (int l = 0; l < 3; ++l) x -= t.b[k][l] * t.origin[l];
        out[k] = on_grid(x, 30);
    }
}

double angle(double radians) { return static_cast<double>(settled(radians * seconds_per_radian)); }

}  // namespace

const char* proj_convention(Model model) {
    switch (model) {
    case Model::shift: return "translation only";
    case Model::rigid:
    case Model::helmert:
        return "2D Helmert: theta in seconds of arc turns the axes (a positive theta turns the points clockwise), "
               "s the scale factor";
    case Model::similarity: return "position_vector, exact rotation matrix";
    }
    return "";
}

std::string proj_pipeline(Model model, const Transform& t) {
    double x0[3];
    translation(t, x0);
    if (model == Model::shift) {
        return "+proj=helmert +x=" + number(x0[0]) + " +y=" + number(x0[1]) + " +z=" + number(x0[2]);
    }
    if (model != Model::similarity) {
        double m00 = 1 + t.b[0][0], m10 = t.b[1][0];
        double theta = angle(-std::atan2(m10, m00));
        double s = model == Model::rigid ? 1 : 1 + static_cast<double>(settled(std::hypot(m00, m10) - 1));
        return "+proj=pipeline +step +proj=helmert +x=" + number(x0[0]) + " +y=" + number(x0[1]) +
               " +theta=" + number(theta) + " +s=" + number(s) + " +step +proj=affine +zoff=" + number(x0[2]);
    }
    // M = m Rx(a) Ry(b) Rz(c): its first row and last column give the angles.
    double m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) m[k][l] = (k == l ? 1 : 0) + t.b[k][l];
    double scale = std::cbrt(m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]));
    double rx = std::atan2(-m[1][2], m[2][2]), ry = std::asin(std::fmax(-1.0, std::fmin(1.0, m[0][2] / scale)));
    double rz = std::atan2(-m[0][1], m[0][0]);
    return "+proj=helmert +x=" + number(x0[0]) + " +y=" + number(x0[1]) + " +z=" + number(x0[2]) +
           " +rx=" + number(angle(rx)) + " +ry=" + number(angle(ry)) + " +rz=" + number(angle(rz)) +
           " +s=" + number(static_cast<double>(settled((scale - 1) * 1e6))) +
           " +convention=position_vector +exact";
}

}  // namespace check
