// The DXF plan read back by two readers of Debian's, neither of them ours:
// ezdxf (python3-ezdxf), whose audit finds nothing to mend, and GDAL's
// ogrinfo (gdal-bin); every layer present, one point per station placed,
// one vector per compared station, the outliers and the stations left out
// of a fit circled on their layers at their coordinates.
#include "check_e2e/check_e2e.h"

#include <map>
#include <string>
#include <vector>

namespace {

using check_e2e::check;
using check_e2e::lines;
using harness::TempDir;

// Prints the audit's count of errors and fixes, the layers, then one line
// per entity: type, layer and its first point.
const char* const reader = R"(import sys
import ezdxf
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
audit = doc.audit()
print("errors", len(auditor.errors) + len(audit.errors), "fixes", len(auditor.fixes) + len(audit.fixes))
print("layers", " ".join(sorted(layer.dxf.name for layer in doc.layers)))
for e in doc.modelspace():
    at = e.dxf.center if e.dxftype() == "CIRCLE" else e.dxf.start if e.dxftype() == "LINE" else e.dxf.insert if e.dxftype() == "TEXT" else e.dxf.location
    print(e.dxftype(), e.dxf.layer, "%.4f %.4f" % (at[0], at[1]))
)";

struct Read {
    std::string audit, layers;
    std::map<std::string, int> count;         // "TYPE LAYER" to how many
    std::vector<std::string> circled;         // "LAYER E N" of each circle
};

Read read_back(const TempDir& dir, const std::string& dxf) {
    dir.write("read.py", reader);
    harness::Result r = harness::run({.args = {"read.py", dxf}, .cwd = dir.path(), .program = "/usr/bin/python3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Read read;
    std::vector<std::string> all = lines(r.out, "\n");
    if (all.size() < 2) return read;
    read.audit = all[0];
    read.layers = all[1];
    for (std::size_t i = 2; i < all.size(); ++i) {
        std::vector<std::string> f = lines(all[i], " ");
        if (f.size() < 4) continue;
        ++read.count[f[0] + " " + f[1]];
        if (f[0] == "CIRCLE") read.circled.push_back(f[1] + " " + f[2] + " " + f[3]);
    }
    return read;
}

// GDAL's count of entities per layer.
std::map<std::string, int> gdal_layers(const TempDir& dir, const std::string& dxf) {
    harness::Result r = harness::run({.args = {"-al", "-q", dxf}, .cwd = dir.path(), .program = "/usr/bin/ogrinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, int> count;
    for (const std::string& l : lines(r.out, "\n")) {
        std::size_t at = l.find("Layer (String) = ");
        if (at != std::string::npos) ++count[l.substr(at + 17)];
    }
    return count;
}

// Defpoints is ezdxf's own, added to every drawing it reads.
const std::string all_layers = "layers 0 Defpoints HEIGHT_BARS LABELS LEFT_OUT ONLY_FIRST ONLY_SECOND OUTLIERS STATIONS_BOTH VECTORS";

TEST(Dxf, ReadBackByTwoReaders) {
    TempDir dir;
    // Six compared (two beyond 0.01 m, one without Z), two only in FIRST
    // (one without E), one only in SECOND.
    check_e2e::write_files(dir,
                           {{"A1", "1000.0000", "2000.0000", "100.0000"},
                            {"A2", "1100.0000", "2000.0000", "100.0000"},
                            {"A3", "1100.0000", "2100.0000", "100.0000"},
                            {"A4", "1000.0000", "2100.0000", "100.0000"},
                            {"A5", "1050.0000", "2050.0000", ""},
                            {"A6", "1075.0000", "2025.0000", "101.0000"},
                            {"F1", "1200.0000", "2200.0000", "100.0000"},
                            {"F2", "", "2200.0000", "100.0000"}},
                           {{"A1", "1000.0030", "2000.0010", "100.0020"},
                            {"A2", "1100.0500", "2000.0000", "100.0010"},
                            {"A3", "1100.0010", "2100.0020", "100.0300"},
                            {"A4", "1000.0020", "2100.0000", "100.0000"},
                            {"A5", "1050.0010", "2050.0010", "101.0000"},
                            {"A6", "1075.0000", "2025.0040", "101.0030"},
                            {"S1", "900.0000", "1900.0000", "99.0000"}});
    harness::Result r = check(dir, {"-t", "0.01", "--dxf", "plan.dxf", "A.XYZ", "B.XYZ"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    Read read = read_back(dir, "plan.dxf");
    EXPECT_EQ(read.audit, "errors 0 fixes 0");
    EXPECT_EQ(read.layers, all_layers);
    EXPECT_EQ(read.count, (std::map<std::string, int>{{"POINT STATIONS_BOTH", 6},
                                                       {"POINT ONLY_FIRST", 1},
                                                       {"POINT ONLY_SECOND", 1},
                                                       {"LINE VECTORS", 6},
                                                       {"LINE HEIGHT_BARS", 5},
                                                       {"CIRCLE OUTLIERS", 2},
                                                       {"TEXT LABELS", 9}}));
    EXPECT_EQ(read.circled, (std::vector<std::string>{"OUTLIERS 1100.0000 2000.0000", "OUTLIERS 1100.0000 2100.0000"}));
    EXPECT_EQ(gdal_layers(dir, "plan.dxf"), (std::map<std::string, int>{{"STATIONS_BOTH", 6},
                                                                        {"ONLY_FIRST", 1},
                                                                        {"ONLY_SECOND", 1},
                                                                        {"VECTORS", 6},
                                                                        {"HEIGHT_BARS", 5},
                                                                        {"OUTLIERS", 2},
                                                                        {"LABELS", 9}}));
    // The factor stated, and the labels with the sizes.
    std::string dxf = dir.read("plan.dxf");
    EXPECT_NE(dxf.find("\r\nDIFFERENCE VECTORS AND HEIGHT BARS ENLARGED "), std::string::npos);
    EXPECT_NE(dxf.find("\r\nA2 0.0500\r\n"), std::string::npos);
}

TEST(Dxf, TheStationsLeftOutOfAFitAndTheSignificant) {
    TempDir dir;
    check_e2e::copy_resurvey(dir);
    harness::Result r = check(dir, {"--fit", "helmert", "--sigma", "0.003", "--dxf", "fit.dxf", "--csv", "out.csv",
                                    "DEPOT1", "DEPOT2"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    Read read = read_back(dir, "fit.dxf");
    EXPECT_EQ(read.audit, "errors 0 fixes 0");
    EXPECT_EQ(read.layers, all_layers);
    EXPECT_EQ(read.count["POINT STATIONS_BOTH"], 28);
    EXPECT_EQ(read.count["LINE VECTORS"], 28);
    // Each left out at FIRST transformed, its position in SECOND plus its residual.
    std::vector<std::string> left_out;
    for (const std::string& row : lines(dir.read("out.csv"), "\r\n")) {
        std::vector<std::string> f = lines(row, ",");
        if (f.size() < 18 || f[17] != "left-out") continue;
        char at[64];
        std::snprintf(at, sizeof at, "LEFT_OUT %.4f %.4f", std::stod(f[10]) + std::stod(f[14]),
                      std::stod(f[11]) + std::stod(f[13]));
        left_out.push_back(at);
    }
    ASSERT_EQ(left_out.size(), 3u);
    std::vector<std::string> circled_left_out;
    for (const std::string& c : read.circled) {
        if (c.rfind("LEFT_OUT", 0) == 0) circled_left_out.push_back(c);
    }
    EXPECT_EQ(circled_left_out, left_out);
    EXPECT_EQ(read.count["CIRCLE OUTLIERS"], 3);  // the three significant
}

}  // namespace
