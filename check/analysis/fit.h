// The best-fit models of stadiff-check, mapping FIRST onto SECOND by least
// squares: the sums a fit is solved from, the solution of each model with
// its parameters' standard errors, and the transformation it gives. Used by
// the robust fit, which chooses the stations.
//
// Everything is solved on coordinates reduced to a point of the site and on
// the differences SECOND minus FIRST, reduced to a typical one: at
// 4,000,000 m a square of a coordinate would lose the digits that matter.
//
// The conventions, for every model and every reader of a result:
// - x' = x + t + (mR - I)(x - c): c the centroid of FIRST's stations used,
//   t the shift of that centroid (metres, E, N, Z);
// - a plane rotation is positive anticlockwise on the plan, from E toward
//   N, in seconds of arc, about Z;
// - the similarity's rotation is its rotation vector (axis times angle),
//   about E, N and Z, in seconds of arc;
// - the scale is m - 1, in ppm;
// - a residual is FIRST transformed minus SECOND.
#pragma once

#include <cstddef>

namespace check {

enum class Model { shift, rigid, helmert, similarity };

// "shift", "rigid", "helmert", "similarity".
const char* model_name(Model model);

// The stations with E and N (and for similarity also Z) in both files that
// the model needs at least: the shift one, rigid and helmert two (helmert
// then with no redundancy), the similarity three.
std::size_t stations_needed(Model model);

// One compared station: its coordinates in FIRST (x) and SECOND (y), E, N,
// Z, and which of them both files hold.
struct Observation {
    double x[3], y[3];
    bool horizontal, vertical;
};

// Whether the station takes part in a fit of the model.
bool usable(Model model, const Observation& o);

// The transformation found: T(x) = x + a + B (x - origin), B small. A
// coordinate that is not finite (a missing one) is left as it is, and the
// others are moved as though it were at the origin.
struct Transform {
    double origin[3]{};
    double a[3]{};
    double b[3][3]{};
    void apply(const double x[3], double out[3]) const;
};

// The value rounded to a whole multiple of 2^-places, exactly: one platform
// computes in extended precision, another in double, and a value so rounded
// comes out the same on both (unless the two fall on either side of a step).
double on_grid(double x, int places);

// The transformation held to a fine grid (shifts to 2^-30 m, the matrix to
// 2^-50, well below a micrometre on any site), so that its saved form and
// everything computed with it are the same on every platform.
void settle(Transform* t);

struct Estimate {
    double value = 0, standard_error = 0;
};

// What the residual covariance of a station needs: the diagonal block of
// the fit's hat matrix at a station is H = I/n + the rotation's and the
// scale's parts, from the station's place about the centroid.
struct Leverage {
    double horizontal_n = 0, vertical_n = 0;  // the stations of the E, N and of the Z sums
    double spread = 0;                        // sum of squared distances from the centroid
    double rotation[3][3]{};                  // similarity: the inverse normal matrix of the turn
};

struct FitResult {
    Model model = Model::shift;
    Transform transform;
    double centroid[3]{};   // c
    Estimate shift[3];      // t
    Estimate rotation[3];   // the plane models turn about Z only
    Estimate scale;         // m - 1
    bool vertical = false;  // whether Z took part (the plane models' Z shift)
    double sigma0 = 0;      // the standard deviation of unit weight, metres
    std::size_t observations = 0, unknowns = 0;
    // The same apart for E, N and for Z, each over its own redundancy (the
    // sum of the stations' redundancy numbers of those components); 0
    // where the redundancy is 0.
    double sigma0_horizontal = 0, sigma0_vertical = 0;
    double redundancy_horizontal = 0, redundancy_vertical = 0;
    Leverage leverage;
};

// The diagonal block of the hat matrix at a station x of FIRST: how much of
// its own E, N, Z the fit takes up. A station in the fit has residuals of
// covariance sigma0^2 (I - H), one left out sigma0^2 (I + H).
void hat_block(const FitResult& fit, const double x[3], double h[3][3]);

// The sums of the stations of a fit, kept so that a station can be taken
// out again without a pass over the others. Coordinates are reduced to the
// origin, differences to the typical difference.
class FitSums {
public:
    FitSums(Model model, const double origin[3], const double typical[3]);
    void add(const Observation& o, int sign = 1);
    std::size_t horizontal_count() const { return horizontal_.n; }
    std::size_t vertical_count() const { return vertical_.n; }

    enum Outcome { solved, too_few, degenerate };
    // The least-squares solution of the sums; degenerate when the stations
    // do not fix the model (all at one place; for similarity, on a line).
    Outcome solve(FitResult* result) const;

private:
    struct Block {
        int lo, hi;  // the components summed: [lo, hi)
        std::size_t n = 0;
        double sx[3]{}, sd[3]{}, sxx[3][3]{}, sdx[3][3]{}, sdd[3][3]{};
    };
    void add_to(Block& b, const Observation& o, int sign) const;

    Model model_;
    double origin_[3], typical_[3];
    Block horizontal_, vertical_;  // similarity: horizontal_ holds all three components
};

}  // namespace check
