// The parameter file through nlohmann-json (header-only): written in the
// order of its keys, numbers in their shortest form that reads back as the
// same double. Reading takes nothing on trust: a number out of range would
// overflow when applied, and the run traps overflows, so every value of the
// transformation is checked, and the parse itself runs with the traps held.
#include "check/analysis/parameters.h"

#include "check/analysis/proj_pipeline.h"
#include "check/plan/scale.h"

#include <nlohmann/json.hpp>

#include <cfenv>
#include <cmath>

namespace check {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* format_name = "stadiff-check fit";
constexpr double largest_coordinate = 1e14;  // metres: beyond any survey
constexpr double largest_matrix_entry = 10;  // a turn and a scale of a few times

// A figure shown, the same on every platform: metres to 2^-30 m, angles
// and scales to 30 significant bits; no "-0.0".
double tidy(double x, const char* unit = "m") {
    if (x == 0) return 0.0;
    return std::string_view(unit) == "m" ? on_grid(x, 30) : static_cast<double>(settled(x));
}

// A number of the transformation, already settled: as it is; no "-0.0".
double exact(double x) { return x == 0 ? 0.0 : x; }

Json estimate(const char* name, const Estimate& e, const char* unit) {
    return Json{{"name", name}, {"value", tidy(e.value, unit)}, {"standard_error", tidy(e.standard_error, unit)},
                {"unit", unit}};
}

Json parameters_of(const FitResult& f) {
    Json list = Json::array();
    list.push_back(estimate("shift E", f.shift[0], "m"));
    list.push_back(estimate("shift N", f.shift[1], "m"));
    if (f.vertical) list.push_back(estimate("shift Z", f.shift[2], "m"));
    if (f.model == Model::rigid || f.model == Model::helmert) list.push_back(estimate("rotation", f.rotation[2], "arcsec"));
    if (f.model == Model::similarity) {
        list.push_back(estimate("rotation about E", f.rotation[0], "arcsec"));
        list.push_back(estimate("rotation about N", f.rotation[1], "arcsec"));
        list.push_back(estimate("rotation about Z", f.rotation[2], "arcsec"));
    }
    if (f.model == Model::helmert || f.model == Model::similarity) list.push_back(estimate("scale", f.scale, "ppm"));
    return list;
}

Json triple(const double v[3]) { return Json::array({exact(v[0]), exact(v[1]), exact(v[2])}); }

std::optional<Model> model_named(const std::string& name) {
    for (Model m : {Model::shift, Model::rigid, Model::helmert, Model::similarity}) {
        if (name == model_name(m)) return m;
    }
    return std::nullopt;
}

// Three numbers within the bound.
bool read_triple(const Json& j, double bound, double out[3]) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int k = 0; k < 3; ++k) {
        if (!j[k].is_number()) return false;
        out[k] = j[k].get<double>();
        if (!(std::fabs(out[k]) < bound)) return false;
    }
    return true;
}

// Whether B has the form of the model: nothing for a shift; for the plane
// models a turn (and a scale) of E and N alone.
bool of_the_model(Model model, const double b[3][3]) {
    if (model == Model::similarity) return true;
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            bool plane = k < 2 && l < 2;
            if ((model == Model::shift || !plane) && b[k][l] != 0) return false;
        }
    }
    if (model == Model::shift) return true;
    if (b[0][0] != b[1][1] || b[0][1] != -b[1][0]) return false;
    return model == Model::helmert || std::fabs(std::hypot(1 + b[0][0], b[1][0]) - 1) < 1e-12;
}

bool read_transformation(const Json& j, Transform* t) {
    if (!j.is_object() || !j.contains("origin") || !j.contains("shift") || !j.contains("matrix")) return false;
    const Json& matrix = j["matrix"];
    if (!read_triple(j["origin"], largest_coordinate, t->origin) || !read_triple(j["shift"], largest_coordinate, t->a) ||
        !matrix.is_array() || matrix.size() != 3) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (!read_triple(matrix[k], largest_matrix_entry, t->b[k])) return false;
    }
    return true;
}

bool read_json(std::string_view text, SavedFit* fit, std::string* why) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        *why = "is not JSON";
        return false;
    }
    if (!j.is_object() || !j.contains("format") || j["format"] != format_name) {
        *why = "is no parameter file of stadiff-check (no \"format\": \"" + std::string(format_name) + "\")";
        return false;
    }
    if (!j.contains("version") || !j["version"].is_number_integer() || j["version"] != parameter_file_version) {
        *why = "is a parameter file of version " + (j.contains("version") ? j["version"].dump() : "none") +
               "; this stadiff-check reads version " + std::to_string(parameter_file_version);
        return false;
    }
    std::optional<Model> model = j.contains("model") && j["model"].is_string()
                                     ? model_named(j["model"].get<std::string>()) : std::nullopt;
    if (!model) {
        *why = "its model " + (j.contains("model") ? j["model"].dump() : "(none)") +
               " is not shift, rigid, helmert or similarity";
        return false;
    }
    fit->model = *model;
    if (!j.contains("transformation") || !read_transformation(j["transformation"], &fit->transform)) {
        *why = "its transformation is missing or not numbers in range (origin, shift, matrix)";
        return false;
    }
    if (!of_the_model(*model, fit->transform.b)) {
        *why = std::string("its matrix is not that of a ") + model_name(*model) + " fit";
        return false;
    }
    return true;
}

}  // namespace

void write_parameters(std::FILE* stream, const FitToSave& s) {
    const FitResult& f = s.fit->fit;
    const Transform& t = f.transform;
    Json centroid{{"E", tidy(f.centroid[0])}, {"N", tidy(f.centroid[1])}};
    if (f.vertical) centroid["Z"] = tidy(f.centroid[2]);
    Json matrix = Json::array({triple(t.b[0]), triple(t.b[1]), triple(t.b[2])});
    Json j{
        {"format", format_name},
        {"version", parameter_file_version},
        {"model", model_name(f.model)},
        {"first", std::string(s.first)},
        {"second", std::string(s.second)},
        {"centroid", centroid},
        {"parameters", parameters_of(f)},
        {"standard_deviations", {{"sigma0", tidy(f.sigma0)},
                                 {"horizontal", tidy(f.sigma0_horizontal)},
                                 {"vertical", tidy(f.sigma0_vertical)},
                                 {"unit", "m"},
                                 {"observations", f.observations},
                                 {"unknowns", f.unknowns}}},
        {"stations", {{"used", s.used}, {"left_out", s.left_out}}},
        {"transformation", {{"formula", "x + shift + matrix (x - origin), x = (E, N, Z)"},
                            {"origin", triple(t.origin)},
                            {"shift", triple(t.a)},
                            {"matrix", matrix}}},
        {"proj", {{"pipeline", proj_pipeline(f.model, t)}, {"convention", proj_convention(f.model)}}},
    };
    // A file or station name need not be UTF-8: a byte that is not shows as U+FFFD.
    std::string text = j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool read_parameters(std::string_view text, SavedFit* fit, std::string* why) {
    // A number beyond the doubles would trap in the parse.
    std::fenv_t traps;
    std::feholdexcept(&traps);
    bool read = read_json(text, fit, why);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&traps);
    return read;
}

}  // namespace check
