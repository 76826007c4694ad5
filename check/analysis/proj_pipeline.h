// The transformation of a fit as a PROJ pipeline string, with which PROJ's
// cct maps FIRST's coordinates (E, N, Z as x, y, z) onto the transformed
// ones: a translation for shift; for the plane models a 2D Helmert step
// (theta and s as PROJ's 2D Helmert takes them) and a Z shift; for the
// similarity a 3D Helmert step in the position-vector convention with the
// exact rotation matrix. Used by the parameter file.
#pragma once

#include "check/analysis/fit.h"

#include <string>

namespace check {

std::string proj_pipeline(Model model, const Transform& t);

// The convention of the string's rotation, in words.
const char* proj_convention(Model model);

}  // namespace check
