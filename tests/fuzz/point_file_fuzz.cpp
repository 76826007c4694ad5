// Fuzzes the point-file reader of stadiff-check: any bytes, in any order or
// none, are read or refused without harm; every point has a name of at most
// 8 characters and a line within the file; and the points read, written
// back as a quoted CSV with a header, read back as the same points.
#include "check/point_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "point file: %s\n", what);
        std::abort();
    }
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string number(double v) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

void check_points(const check::PointFile& f, std::string_view bytes) {
    std::size_t lines = 1;
    for (char c : bytes) lines += c == '\n' || c == '\r';
    for (const check::Point& p : f.points) {
        expect(!p.name.empty() && p.name.size() <= 8, "a name of 1 to 8 characters");
        expect(p.line >= 1 && p.line <= lines, "a line within the file");
    }
    for (const check::BadLine& b : f.bad) expect(b.line >= 1 && b.line <= lines, "a bad line within the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the order: one of the five, or the header's.
    std::string_view order = data[0] % 6 < 5 ? check::point_orders[data[0] % 6] : "";
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    check::PointFile f = check::read_point_file(bytes, order, 8);
    check_points(f, bytes);
    if (!f.trouble.empty()) return 0;

    std::string again = "P,E,N,Z,D\r\n";
    for (const check::Point& p : f.points) {
        again += quoted(p.name) + "," + number(p.east) + "," + number(p.north) + "," + number(p.elevation) + "," +
                 quoted(p.description) + "\r\n";
    }
    check::PointFile g = check::read_point_file(again, "", 8);
    expect(g.trouble.empty() && g.bad.empty(), "its own CSV reads");
    expect(g.points.size() == f.points.size(), "as many points");
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        const check::Point &a = f.points[i], &b = g.points[i];
        expect(a.name == b.name && a.description == b.description, "the same name and description");
        expect(a.east == b.east && a.north == b.north && a.elevation == b.elevation, "the same values");
    }
    return 0;
}
