// The parameter file of a fit (JSON): the model, the centroid, each
// parameter with its standard error and unit, the standard deviations (of
// unit weight, and apart horizontally and vertically), the stations used
// and left out, the transformation itself to full precision,
// and a PROJ pipeline string. Written with --parameters; read back by
// --apply, which needs only the model and the transformation.
#pragma once

#include "check/analysis/robust_fit.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace check {

inline constexpr int parameter_file_version = 1;

struct FitToSave {
    const RobustFit* fit = nullptr;
    std::string_view first, second;  // the files fitted
    std::vector<std::string> used, left_out;  // station names
};

void write_parameters(std::FILE* stream, const FitToSave& f);

struct SavedFit {
    Model model = Model::shift;
    Transform transform;
};

// Reads the text of a parameter file. False, with why in words, when it
// is no parameter file of this version or its transformation is not one
// of its model.
bool read_parameters(std::string_view text, SavedFit* fit, std::string* why);

}  // namespace check
