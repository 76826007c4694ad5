// The rounding goes through the record layer's real editing and real
// conversion: the text is the one a coordinate field would hold, and the
// value the one STADIFF reads from it.
#include "check/analysis/moved.h"

#include "check/load.h"
#include "records/convert_real.h"
#include "records/edit_real.h"

#include <string>

namespace check {

double to_4_decimals(double x) {
    constexpr int width = 40;
    char field[width];
    records::edit_real(x, width, 4, field);
    std::string text(field, width);
    text.erase(0, text.find_first_not_of(' '));
    if (text[0] == '*') return x;  // beyond any coordinate: kept as it is
    std::size_t sign = text[0] == '-' ? 1 : 0;
    if (text[sign] == '.') text.insert(text.begin() + static_cast<std::ptrdiff_t>(sign), '0');  // the conversion wants a digit before the point
    double value = x;
    records::convert_real(text, 4, &value);
    return value;
}

comparison::Station transformed_station(const comparison::Station& s, const Transform& t) {
    const double x[3] = {s.easting, s.northing, s.elevation};
    double y[3];
    t.apply(x, y);
    comparison::Station out = s;
    double* to[3] = {&out.easting, &out.northing, &out.elevation};
    for (int k = 0; k < 3; ++k) {
        bool formed = present(x[k]);
        for (int j = 0; j < 3; ++j) formed = formed && (t.b[k][j] == 0 || present(x[j]));
        *to[k] = formed ? to_4_decimals(y[k]) : missing;
    }
    return out;
}

}  // namespace check
