// The models' least-squares solutions from the centred sums. Each model is
// written as T(x) = x + t + B (x - c): c the centroid of FIRST's stations,
// t the shift of the centroid, B the small matrix of rotation and scale
// less the unit matrix. With x - c and the differences d = y - x both
// small, the sum of squared residuals
//     SSE = sum |B (x - c) - (d - t)|^2 = tr Cdd - 2 B:Cdx + tr(B Cxx B')
// is formed without subtracting large numbers. Standard errors come from
// the normal matrix of the parameters, in which the shift of the centroid
// does not mix with the others.
#include "check/analysis/fit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace check {
namespace {

constexpr double seconds_per_radian = 206264.80624709636;
constexpr double ppm = 1e6;
// Stations whose squared distances from their centroid sum to no more than
// this per station (m^2: a tenth of a millimetre each way) fix no rotation.
constexpr double least_spread_m2 = 1e-8;
// The similarity's stations lie on a line when the middle extent of their
// spread is below this share of the largest.
constexpr double line_ratio = 1e-10;

struct Centred {
    std::size_t n;
    double mx[3], md[3];
    double cxx[3][3], cdx[3][3], cdd[3][3];
};

// tr Cdd - 2 B:Cdx + tr(B Cxx B') over the residual components [lo, hi);
// the sums a block does not hold are zero, as are B's columns it lacks.
double squared_residuals(const Centred& c, const double b[3][3], int lo, int hi) {
    double sse = 0;
    for (int k = lo; k < hi; ++k) {
        sse += c.cdd[k][k];
        for (int l = 0; l < 3; ++l) {
            sse -= 2 * b[k][l] * c.cdx[k][l];
            for (int m = 0; m < 3; ++m) sse += b[k][l] * c.cxx[l][m] * b[k][m];
        }
    }
    return std::max(0.0, sse);
}

// The root of a sum of squares over its redundancy; 0 without redundancy.
double unit_deviation(double sse, double redundancy) {
    return redundancy > 0.5 ? std::sqrt(sse / redundancy) : 0;
}

// The cross-product matrix of a vector: [w] v = w x v.
Eigen::Matrix3d cross_matrix(const Eigen::Vector3d& w) {
    Eigen::Matrix3d m;
    m << 0, -w(2), w(1), w(2), 0, -w(0), -w(1), w(0), 0;
    return m;
}

}  // namespace

const char* model_name(Model model) {
    switch (model) {
    case Model::shift: return "shift";
    case Model::rigid: return "rigid";
    case Model::helmert: return "helmert";
    case Model::similarity: return "similarity";
    }
    return "";
}

std::size_t stations_needed(Model model) {
    switch (model) {
    case Model::shift: return 1;
    case Model::rigid:
    case Model::helmert: return 2;
    case Model::similarity: return 3;
    }
    return 3;
}

bool usable(Model model, const Observation& o) {
    return model == Model::similarity ? o.horizontal && o.vertical : o.horizontal || o.vertical;
}

double on_grid(double x, int places) { return std::ldexp(std::nearbyint(std::ldexp(x, places)), -places); }

void settle(Transform* t) {
    for (int k = 0; k < 3; ++k) {
        t->a[k] = on_grid(t->a[k], 30);
        for (int l = 0; l < 3; ++l) t->b[k][l] = on_grid(t->b[k][l], 50);
    }
}

void Transform::apply(const double x[3], double out[3]) const {
    // A coordinate that is not a number (a missing one) takes no part and
    // stays as it is: its neighbours' values are then no use either.
    double r[3];
    for (int l = 0; l < 3; ++l) r[l] = std::isfinite(x[l]) ? x[l] - origin[l] : 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = std::isfinite(x[k]) ? x[k] + (a[k] + (b[k][0] * r[0] + b[k][1] * r[1] + b[k][2] * r[2])) : x[k];
    }
}

FitSums::FitSums(Model model, const double origin[3], const double typical[3]) : model_(model) {
    for (int k = 0; k < 3; ++k) {
        origin_[k] = origin[k];
        typical_[k] = typical[k];
    }
    horizontal_.lo = 0;
    horizontal_.hi = model == Model::similarity ? 3 : 2;
    vertical_.lo = 2;
    vertical_.hi = model == Model::similarity ? 2 : 3;
}

void FitSums::add_to(Block& b, const Observation& o, int sign) const {
    double x[3], d[3];
    for (int k = b.lo; k < b.hi; ++k) {
        x[k] = o.x[k] - origin_[k];
        d[k] = (o.y[k] - o.x[k]) - typical_[k];
    }
    b.n = sign > 0 ? b.n + 1 : b.n - 1;
    for (int k = b.lo; k < b.hi; ++k) {
        b.sx[k] += sign * x[k];
        b.sd[k] += sign * d[k];
        for (int l = b.lo; l < b.hi; ++l) {
            b.sxx[k][l] += sign * (x[k] * x[l]);
            b.sdx[k][l] += sign * (d[k] * x[l]);
            b.sdd[k][l] += sign * (d[k] * d[l]);
        }
    }
}

void FitSums::add(const Observation& o, int sign) {
    if (model_ == Model::similarity) {
        if (o.horizontal && o.vertical) add_to(horizontal_, o, sign);
        return;
    }
    if (o.horizontal) add_to(horizontal_, o, sign);
    if (o.vertical) add_to(vertical_, o, sign);
}

namespace {

template <typename Block>
Centred centred(const Block& b) {
    Centred c{};
    c.n = b.n;
    if (b.n == 0) return c;
    double n = static_cast<double>(b.n);
    for (int k = b.lo; k < b.hi; ++k) {
        c.mx[k] = b.sx[k] / n;
        c.md[k] = b.sd[k] / n;
    }
    for (int k = b.lo; k < b.hi; ++k) {
        for (int l = b.lo; l < b.hi; ++l) {
            c.cxx[k][l] = b.sxx[k][l] - b.sx[k] * c.mx[l];
            c.cdx[k][l] = b.sdx[k][l] - b.sd[k] * c.mx[l];
            c.cdd[k][l] = b.sdd[k][l] - b.sd[k] * c.md[l];
        }
    }
    return c;
}

// B of the plane models, and the normal-matrix diagonal of the rotation
// (rigid, helmert) and the scale (helmert), both per unit of sigma0^2.
void plane_solution(Model model, const Centred& c, double trace, double b[3][3], FitResult* r, double* spread) {
    double along = c.cdx[0][0] + c.cdx[1][1];  // sum d . (x - c)
    double across = c.cdx[1][0] - c.cdx[0][1];  // sum d . J (x - c), J a quarter turn
    *spread = trace;
    if (model == Model::helmert) {
        double alpha = along / trace, beta = across / trace;
        double m = std::hypot(1 + alpha, beta);
        b[0][0] = b[1][1] = alpha;
        b[1][0] = beta;
        b[0][1] = -beta;
        r->rotation[2].value = std::atan2(beta, 1 + alpha) * seconds_per_radian;
        r->scale.value = (alpha * (2 + alpha) + beta * beta) / (m + 1) * ppm;  // m - 1
        *spread = trace * m * m;  // for the rotation; the scale's is trace
        return;
    }
    if (model == Model::rigid) {
        double theta = std::atan2(across, trace + along);
        double s = std::sin(theta), half = std::sin(theta / 2);
        b[0][0] = b[1][1] = -2 * half * half;  // cos - 1, without the cancellation
        b[1][0] = s;
        b[0][1] = -s;
        r->rotation[2].value = theta * seconds_per_radian;
    }
}

// B of the 3D similarity by Umeyama's method on the centred sums: the
// rotation from the SVD of the cross sums, the scale from its singular values.
bool similarity_solution(const Centred& c, double trace, double b[3][3], FitResult* r, Eigen::Matrix3d* rotated) {
    Eigen::Matrix3d cxx, cyx;
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            cxx(k, l) = c.cxx[k][l];
            cyx(k, l) = c.cxx[k][l] + c.cdx[k][l];
        }
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> shape(cxx, Eigen::EigenvaluesOnly);
    if (!(shape.eigenvalues()(1) > line_ratio * shape.eigenvalues()(2))) return false;
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(cyx, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Vector3d signs(1, 1, svd.matrixU().determinant() * svd.matrixV().determinant() < 0 ? -1 : 1);
    Eigen::Matrix3d rotation = svd.matrixU() * signs.asDiagonal() * svd.matrixV().transpose();
    double stretched = svd.singularValues().dot(signs);
    double m = stretched / trace;
    Eigen::Matrix3d bm = m * rotation - Eigen::Matrix3d::Identity();
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) b[k][l] = bm(k, l);
    r->scale.value = (stretched - trace) / trace * ppm;
    Eigen::AngleAxisd turn(rotation);
    Eigen::Vector3d angles = turn.angle() * turn.axis() * seconds_per_radian;
    for (int k = 0; k < 3; ++k) r->rotation[k].value = angles(k);
    *rotated = m * m * rotation * cxx * rotation.transpose();
    return true;
}

// J^-1(w) = I - [w]/2 + (1/t^2 - (1 + cos t) / (2 t sin t)) [w]^2, t = |w|.
Eigen::Matrix3d left_jacobian_inverse(const Estimate angles[3]) {
    Eigen::Vector3d w(angles[0].value, angles[1].value, angles[2].value);
    w /= seconds_per_radian;
    double t = w.norm();
    Eigen::Matrix3d cross = cross_matrix(w);
    // Near half a turn the last term has no limit: it is left out there.
    double c = t < 1e-4                         ? 1.0 / 12 + t * t / 720
               : std::fabs(std::sin(t)) < 1e-6 ? 1 / (t * t)
                                                : 1 / (t * t) - (1 + std::cos(t)) / (2 * t * std::sin(t));
    return Eigen::Matrix3d::Identity() - cross / 2 + c * cross * cross;
}

}  // namespace

FitSums::Outcome FitSums::solve(FitResult* r) const {
    const bool similarity = model_ == Model::similarity;
    if (horizontal_.n < stations_needed(model_)) return too_few;
    *r = FitResult{};
    r->model = model_;
    Centred h = centred(horizontal_), v = centred(vertical_);
    double trace = h.cxx[0][0] + h.cxx[1][1] + (similarity ? h.cxx[2][2] : 0);
    if (model_ != Model::shift && !(trace > least_spread_m2 * static_cast<double>(h.n))) return degenerate;

    double b[3][3]{};
    double spread = 0;
    Eigen::Matrix3d rotated = Eigen::Matrix3d::Zero();
    if (similarity) {
        if (!similarity_solution(h, trace, b, r, &rotated)) return degenerate;
    } else {
        plane_solution(model_, h, trace, b, r, &spread);
    }

    Transform& t = r->transform;
    for (int k = 0; k < 3; ++k) t.origin[k] = origin_[k];
    double shift[3] = {typical_[0] + h.md[0], typical_[1] + h.md[1],
                       similarity ? typical_[2] + h.md[2] : typical_[2] + v.md[2]};
    const double* mx2 = similarity ? h.mx : v.mx;
    double mx[3] = {h.mx[0], h.mx[1], mx2[2]};
    for (int k = 0; k < 3; ++k) {
        t.a[k] = shift[k] - (b[k][0] * mx[0] + b[k][1] * mx[1] + b[k][2] * mx[2]);
        for (int l = 0; l < 3; ++l) t.b[k][l] = b[k][l];
        r->centroid[k] = origin_[k] + mx[k];
        r->shift[k].value = shift[k];
    }

    r->vertical = similarity || v.n > 0;
    if (!similarity && v.n == 0) {
        t.a[2] = 0;
        r->shift[2].value = 0;
        r->centroid[2] = 0;
    }
    double sse_h = squared_residuals(h, b, 0, 2);
    double sse_v = similarity ? squared_residuals(h, b, 2, 3) : v.n > 0 ? std::max(0.0, v.cdd[2][2]) : 0;
    static constexpr std::size_t plane_unknowns[] = {2, 3, 4};
    double nh = static_cast<double>(h.n);
    Leverage& lev = r->leverage;
    lev.horizontal_n = nh;
    lev.vertical_n = similarity ? nh : static_cast<double>(v.n);
    lev.spread = similarity ? rotated.trace() : trace;
    Eigen::Matrix3d normal = rotated.trace() * Eigen::Matrix3d::Identity() - rotated;
    if (similarity) {
        r->observations = 3 * h.n;
        r->unknowns = 7;
        // The redundancy numbers summed by component: n - 1 per component
        // less the scale's and the turn's shares, from the sums of the
        // stations' places rotated and scaled, about which the fit turns.
        Eigen::Matrix3d turn = normal.inverse(), taken = rotated / rotated.trace();
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) lev.rotation[k][l] = turn(k, l);
        for (int m = 0; m < 3; ++m)
            for (int l = 0; l < 3; ++l) {
                taken += rotated(m, l) * cross_matrix(Eigen::Vector3d::Unit(m)) * turn *
                         cross_matrix(Eigen::Vector3d::Unit(l)).transpose();
            }
        r->redundancy_horizontal = 2 * (nh - 1) - taken(0, 0) - taken(1, 1);
        r->redundancy_vertical = nh - 1 - taken(2, 2);
    } else {
        r->observations = 2 * h.n + v.n;
        r->unknowns = plane_unknowns[static_cast<int>(model_)] + (v.n > 0);
        r->redundancy_horizontal = 2 * nh - static_cast<double>(plane_unknowns[static_cast<int>(model_)]);
        r->redundancy_vertical = v.n > 0 ? static_cast<double>(v.n) - 1 : 0;
    }
    r->sigma0 = unit_deviation(sse_h + sse_v, static_cast<double>(r->observations - r->unknowns));
    r->sigma0_horizontal = unit_deviation(sse_h, r->redundancy_horizontal);
    r->sigma0_vertical = unit_deviation(sse_v, r->redundancy_vertical);

    // The similarity's parameters mix all three components: its errors take
    // the sigma0 of them all. The plane models' E, N parameters take the
    // horizontal one, their Z shift the vertical one.
    double s0 = similarity ? r->sigma0 : r->sigma0_horizontal;
    r->shift[0].standard_error = r->shift[1].standard_error = s0 / std::sqrt(nh);
    if (similarity) {
        r->shift[2].standard_error = s0 / std::sqrt(nh);
        r->scale.standard_error = s0 / std::sqrt(trace) * ppm;
        // The normal matrix is that of a small turn after the rotation; the
        // angles shown are its rotation vector w, whose own small changes
        // map to that turn by the left Jacobian J(w): cov w = J^-1 cov J^-T.
        Eigen::Matrix3d jinv = left_jacobian_inverse(r->rotation);
        Eigen::Matrix3d covariance = jinv * normal.inverse() * jinv.transpose();
        for (int k = 0; k < 3; ++k) {
            r->rotation[k].standard_error = s0 * std::sqrt(std::max(0.0, covariance(k, k))) * seconds_per_radian;
        }
    } else {
        if (v.n > 0) r->shift[2].standard_error = r->sigma0_vertical / std::sqrt(static_cast<double>(v.n));
        if (model_ != Model::shift) r->rotation[2].standard_error = s0 / std::sqrt(spread) * seconds_per_radian;
        if (model_ == Model::helmert) r->scale.standard_error = s0 / std::sqrt(trace) * ppm;
    }
    return solved;
}

void hat_block(const FitResult& f, const double x[3], double hb[3][3]) {
    const Leverage& lev = f.leverage;
    // The place about the centroid, c, and as the fit turns it, z = (I + B) c:
    // the rigid and the similarity turn z, helmert's linear terms take c.
    double c[3], z[3];
    for (int k = 0; k < 3; ++k) c[k] = std::isfinite(x[k]) ? x[k] - f.centroid[k] : 0;
    for (int k = 0; k < 3; ++k) z[k] = c[k] + f.transform.b[k][0] * c[0] + f.transform.b[k][1] * c[1] + f.transform.b[k][2] * c[2];
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) hb[k][l] = 0;
    if (lev.horizontal_n > 0) hb[0][0] = hb[1][1] = 1 / lev.horizontal_n;
    if (f.model == Model::similarity) {
        hb[2][2] = 1 / lev.horizontal_n;
        Eigen::Vector3d r(z[0], z[1], z[2]);
        Eigen::Matrix3d rotation;
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) rotation(k, l) = lev.rotation[k][l];
        Eigen::Matrix3d cross = cross_matrix(r);
        Eigen::Matrix3d taken = r * r.transpose() / lev.spread + cross * rotation * cross.transpose();
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) hb[k][l] += taken(k, l);
        return;
    }
    if (lev.vertical_n > 0) hb[2][2] = 1 / lev.vertical_n;
    if (f.model == Model::shift || !(lev.spread > 0)) return;
    // The rotation's column J z (J c for helmert) and helmert's scale column c.
    const double* p = f.model == Model::helmert ? c : z;
    double turn[2] = {-p[1], p[0]};
    for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 2; ++l) {
            hb[k][l] += turn[k] * turn[l] / lev.spread;
            if (f.model == Model::helmert) hb[k][l] += c[k] * c[l] / lev.spread;
        }
}

}  // namespace check
