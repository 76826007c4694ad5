// The drawing: a header with the extent, the tables of line types, layers
// and text styles that every reader expects, the entities, the end. Group
// codes and values alternate, one a line, each line ended by CR LF; numbers
// are written with 4 decimals by the companion's own editing, so that every
// platform writes the same bytes. The factor is chosen as the plan view
// chooses its scale, from the sizes of the differences and the tolerance,
// and rounded down to 1, 2 or 5 times a power of ten.
#include "check/plan/dxf.h"

#include "check/ledger.h"
#include "check/number_text.h"
#include "check/plan/scale.h"
#include "check/text_out.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace check {
namespace {

struct Layer {
    const char* name;
    int colour;  // of the CAD palette
};

// Layer 0 first: every drawing has it.
enum LayerOf { zero_layer, both_layer, first_layer, second_layer, vectors_layer, bars_layer, outliers_layer, left_out_layer,
               labels_layer };
// Indexed by LayerOf, so the rows must stand in the enum's order: a new layer needs its name and
// its row at the same position in both. The layer table in the header takes its count and rows
// from here and follows by itself.
constexpr Layer layers[] = {{"0", 7}, {"STATIONS_BOTH", 7},   {"ONLY_FIRST", 3}, {"ONLY_SECOND", 5}, {"VECTORS", 4},
                            {"HEIGHT_BARS", 6},     {"OUTLIERS", 1},   {"LEFT_OUT", 30},   {"LABELS", 8}};

// Both horizontal coordinates are needed to draw a station; a missing elevation does not keep it
// out.
bool placed(const Station& s) { return present(s.easting) && present(s.northing); }

// Writes entities as pairs of code and value. entity() opens one, and the pairs written after it
// belong to it until the next group 0, so the calls for one entity must not be mixed with
// another's.
class Drawing {
public:
    explicit Drawing(std::FILE* stream) : out_(stream) {}

    // The value must hold no line break: one extra line would put every later code and value out
    // of step.
    void group(int code, std::string_view value) { out_ << std::to_string(code) << "\r\n" << value << "\r\n"; }
    void number(int code, long double value) { group(code, decimal_text(value, 4).view()); }
    // The codes of a point's coordinates lie 10 apart: code 10 gives 10, 20 and 30, code 11 gives
    // 11, 21 and 31. The height is 0, so lines, circles and texts lie flat.
    void point(int code, long double e, long double n) {
        number(code, e);
        number(code + 10, n);
        number(code + 20, 0);
    }
    void entity(const char* kind, LayerOf layer) {
        group(0, kind);
        group(8, layers[layer].name);
    }

    // Unlike point(), this keeps the station's own elevation; a missing one is written as 0.
    void station(LayerOf layer, const Station& s) {
        entity("POINT", layer);
        number(10, s.easting);
        number(20, s.northing);
        number(30, present(s.elevation) ? s.elevation : 0);
    }
    void line(LayerOf layer, long double e0, long double n0, long double e1, long double n1) {
        entity("LINE", layer);
        point(10, e0, n0);
        point(11, e1, n1);
    }
    void circle(LayerOf layer, const Station& s, long double radius) {
        entity("CIRCLE", layer);
        point(10, s.easting, s.northing);
        number(40, radius);
    }
    // Text of no control byte, which would end its line.
    void text(LayerOf layer, long double e, long double n, long double height, std::string_view words) {
        std::string shown(words);
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative there and turn into question marks.
        for (char& c : shown) c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        entity("TEXT", layer);
        point(10, e, n);
        number(40, height);
        group(1, shown);
    }

private:
    TextOut out_;
};

struct Extent {
    long double e_min = 0, e_max = 0, n_min = 0, n_max = 0;
    bool any = false;
    void take(const Station& s) {
        if (!placed(s)) return;
        // The first placed station sets all four bounds. Starting from the zeros instead would
        // stretch a site at easting 500000 back to the origin.
        if (!any) e_min = e_max = s.easting, n_min = n_max = s.northing, any = true;
        e_min = std::min<long double>(e_min, s.easting), e_max = std::max<long double>(e_max, s.easting);
        n_min = std::min<long double>(n_min, s.northing), n_max = std::max<long double>(n_max, s.northing);
    }
    // At least 1 metre, so that a single station, or none, still gives text heights and vector
    // lengths above zero.
    long double span() const { return std::max<long double>(1, std::max(e_max - e_min, n_max - n_min)); }
};

// The extent covers the stations only; labels and the closing text may reach beyond it. The line
// type is declared before the layers that refer to it.
void header(Drawing& d, const Extent& x) {
    d.group(0, "SECTION");
    d.group(2, "HEADER");
    d.group(9, "$ACADVER");
    d.group(1, "AC1009");
    d.group(9, "$EXTMIN");
    d.point(10, x.e_min, x.n_min);
    d.group(9, "$EXTMAX");
    d.point(10, x.e_max, x.n_max);
    d.group(0, "ENDSEC");
    d.group(0, "SECTION");
    d.group(2, "TABLES");
    d.group(0, "TABLE");
    d.group(2, "LTYPE");
    d.group(70, "1");
    d.group(0, "LTYPE");
    d.group(2, "CONTINUOUS");
    d.group(70, "0");
    d.group(3, "Solid line");
    d.group(72, "65");
    d.group(73, "0");
    d.group(40, "0.0");
    d.group(0, "ENDTAB");
    d.group(0, "TABLE");
    d.group(2, "LAYER");
    d.group(70, std::to_string(std::size(layers)));
    for (const Layer& l : layers) {
        d.group(0, "LAYER");
        d.group(2, l.name);
        d.group(70, "0");
        d.group(62, std::to_string(l.colour));
        d.group(6, "CONTINUOUS");
    }
    d.group(0, "ENDTAB");
    d.group(0, "TABLE");
    d.group(2, "STYLE");
    d.group(70, "1");
    d.group(0, "STYLE");
    d.group(2, "STANDARD");
    d.group(70, "0");
    d.group(40, "0.0");
    d.group(41, "1.0");
    d.group(50, "0.0");
    d.group(71, "0");
    d.group(42, "1.0");
    d.group(3, "txt");
    d.group(4, "");
    d.group(0, "ENDTAB");
    d.group(0, "ENDSEC");
}

// The drawing's unit is the metre, so the scale's pixels per metre are here drawn metres per metre
// of difference, a plain enlargement. A missing horizontal tolerance goes in as 0, and a scale
// that is not positive leaves the differences at their true size.
long double factor_of(const Inputs& in, long double span) {
    std::vector<double> sizes;
    const Ledger& l = in.ledger;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i].compared() && l[i].shown().has_distance()) sizes.push_back(static_cast<double>(l[i].shown().distance_value()));
    }
    const Tolerances& t = in.tolerances();
    DifferenceScale s = choose_scale(sizes, t.horizontal ? t.horizontal->metres() : 0, span / 40, span / 10);
    return s.px_per_metre > 0 ? nice_below(s.px_per_metre) : 1;
}

}  // namespace

void write_dxf(std::FILE* stream, const Inputs& in) {
    const Ledger& l = in.ledger;
    const std::size_t first_count = l.first_table().count(), second_count = l.second_table().count();
    Extent x;
    for (std::size_t e = 0; e < first_count; ++e) x.take(l.placed_first(static_cast<Entry>(e)));
    for (std::size_t i = 0; i < second_count; ++i) x.take(l.second_table()[i]);
    const long double span = x.span(), factor = factor_of(in, span);
    // A span of 1000 m gives 1000 / 300 = 3.33, rounded down to a text height of 2 m, and vectors
    // of at most 100 m.
    const long double height = nice_below(span / 300), longest = span / 10;
    Drawing d(stream);
    header(d, x);
    d.group(0, "SECTION");
    d.group(2, "ENTITIES");

    for (std::size_t e = 0; e < first_count; ++e) {
        Station s = l.placed_first(static_cast<Entry>(e));
        if (!placed(s)) continue;
        // A matched station gets only its point here; its label waits for the loop over SECOND,
        // where its differences are at hand.
        bool both = l.first_matched(static_cast<Entry>(e)) != Matched::only_first;
        d.station(both ? both_layer : first_layer, s);
        if (!both) d.text(labels_layer, s.easting + height, s.northing + height, height, shown_name(s));
    }
    // SECOND's rows come first, in its order.
    for (std::size_t i = 0; i < second_count; ++i) {
        const Row& r = l[i];
        const Station& s = l.second(r);
        // A station without a comparison is drawn at SECOND's own position, whereas the marks of a
        // compared one all start from FIRST's.
        if (!r.compared()) {
            if (!placed(s)) continue;
            d.station(second_layer, s);
            d.text(labels_layer, s.easting + height, s.northing + height, height, shown_name(s));
            continue;
        }
        Station at = l.placed_first(r);
        if (!placed(at)) continue;
        std::string label(shown_name(s));
        const Values& v = r.shown();
        if (v.has_distance()) {
            // Toward SECOND: the opposite of FIRST minus SECOND; a blunder cut to the longest.
            long double size = v.distance_value(), drawn = std::min(size * factor, longest);
            // With differences of 0.03 east and 0.04 north, the size is 0.05 and the direction
            // (-0.6, -0.8). A factor of 1000 draws 50 m, ending 30 m west and 40 m south of the
            // station. A size of 0 would divide by zero, so it gets no direction and a line of no
            // length.
            long double ue = size > 0 ? -v.east / size : 0, un = size > 0 ? -v.north / size : 0;
            d.line(vectors_layer, at.easting, at.northing, at.easting + ue * drawn, at.northing + un * drawn);
            label.append(" ").append(distance_text(v).view());
        }
        if (v.has(elevation_formed)) {
            // Cut in both directions, as the sign is kept: an elevation difference of -0.02 at a
            // factor of 1000 rises 20 m to the north. The bar stands one text height east of the
            // station, clear of its point.
            long double rise = std::clamp<long double>(-v.elevation * factor, -longest, longest);
            d.line(bars_layer, at.easting + height, at.northing, at.easting + height, at.northing + rise);
            // The height difference is named only when there is no distance to show, which keeps a
            // label to one figure.
            if (!v.has_distance()) label.append(" dZ ").append(difference_text(v.elevation).view());
        }
        // The two circles differ in radius, so both can be seen around a station that is an
        // outlier and also left out of the fit.
        if (r.broken != none || r.significant != none) d.circle(outliers_layer, at, 2 * height);
        if (r.role == FitRole::left_out) d.circle(left_out_layer, at, 3 * height);
        d.text(labels_layer, at.easting + height, at.northing + height, height, label);
    }
    // Placed below the southernmost station, in letters twice the labels' height. It states the
    // factor because vectors and bars cannot be measured at the drawing's scale.
    d.text(labels_layer, x.e_min, x.n_min - 4 * height, 2 * height,
           "DIFFERENCE VECTORS AND HEIGHT BARS ENLARGED " + std::string(decimal_text(factor, 0).view()) + " TIMES");
    d.group(0, "ENDSEC");
    d.group(0, "EOF");
}

}  // namespace check
