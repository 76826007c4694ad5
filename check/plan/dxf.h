// The plan view as a DXF drawing (R12, ASCII) in site coordinates, true
// metres, so that it overlays the site plan in a CAD program: a point per
// station on a layer for each of both files, only FIRST and only SECOND;
// each compared station's difference vector (toward SECOND) and height bar
// (up where SECOND is higher), enlarged by one round factor that a text
// states; a circle around each outlier (beyond tolerance or significant)
// in red and around each station left out of a fit; and the labels (name
// and size). Written by the run.
#pragma once

#include "check/inputs.h"

#include <cstdio>

namespace check {

void write_dxf(std::FILE* stream, const Inputs& in);

}  // namespace check
