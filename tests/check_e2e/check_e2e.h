// Fixtures of the end-to-end tests of stadiff-check: coordinate files built
// from stations or generated at random with every kind of record the reader
// meets, runs of both programs, and the CSV read back. Included by the tests
// in tests/check_e2e only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness/run_program.h"

namespace check_e2e {

// A station as written: E, N, Z as the texts of their fields ("" for a blank field).
struct Written {
    std::string name, e, n, z;
};

// The value with 4 decimals, as a coordinate field holds it.
std::string four_decimals(double v);

// Station and coordinate records with CR LF, the fields in their columns.
std::string coordinate_file(const std::vector<Written>& stations);
// A.XYZ and B.XYZ in the folder, made of the two lists of stations.
void write_files(const harness::TempDir& dir, const std::vector<Written>& a, const std::vector<Written>& b);

// Two files of about n stations each, differing by millimetres, with
// blunders, missing values, repeated names, stations in one file only and
// records the reader skips or drops.
struct Pair {
    std::string first, second;
};
Pair generated_pair(unsigned seed, int n);

harness::Result check(const harness::TempDir& dir, std::vector<std::string> args);
harness::Result stadiff(const harness::TempDir& dir, std::string_view first, std::string_view second,
                        std::string_view report);

std::vector<std::string> lines(std::string_view text, std::string_view end = "\n");

std::string read_file(const std::string& path);
// Copies the shipped examples SITE1.XYZ and SITE2.XYZ into the folder.
void copy_examples(const harness::TempDir& dir);
// Copies the shipped resurvey DEPOT1.XYZ and DEPOT2.XYZ into the folder.
void copy_resurvey(const harness::TempDir& dir);

struct Row {
    std::string name, status, dn, de, dz, horizontal, beyond;
};
std::vector<Row> csv_rows(std::string_view csv);

}  // namespace check_e2e
