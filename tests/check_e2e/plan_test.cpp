// End-to-end tests of the plan view: well-formed SVG with one vector per
// compared station at its place, and, rendered by headless Chromium, red
// where and only where a tolerance is broken. The picture of the examples
// stays in the build folder for a person to look at.
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <regex>

#include "check_e2e/check_e2e.h"

namespace check_e2e {
namespace {

using harness::TempDir;


double attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    std::regex pattern(" " + name + "=\"([-+0-9.eE]+)\"");
    if (!std::regex_search(element, m, pattern)) {
        ADD_FAILURE() << "no " << name << " in " << element.substr(0, 200);
        return 0;
    }
    return std::stod(m[1]);
}

struct Mark {
    std::string kind, name;  // kind: "vector", "bar"
    bool beyond;
    double x1, y1, x2, y2;
};

struct Plan {
    std::string root;
    std::vector<Mark> marks;
    std::size_t only_first = 0, only_second = 0;
    double frame_width = 0;
};

Plan parse(const std::string& svg) {
    Plan p;
    p.root = svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg")) - svg.find("<svg"));
    std::regex line("<line class=\"(vector|bar)( beyond)?\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" "
                    "y2=\"([-0-9.]+)\"(><title>([^<]*)</title></line>|/>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        p.marks.push_back({m[1], m[8], m[2].matched, std::stod(m[3]), std::stod(m[4]), std::stod(m[5]),
                           std::stod(m[6])});
    }
    std::regex one("class=\"one only-(first|second)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), one); it != std::sregex_iterator(); ++it) {
        ((*it)[1] == "first" ? p.only_first : p.only_second)++;
    }
    std::smatch frame;
    if (std::regex_search(svg, frame, std::regex("<rect class=\"frame\"[^>]*"))) {
        p.frame_width = attribute(frame.str(), "width");
    }
    return p;
}

bool well_formed(const std::string& path) {
    harness::Result r = harness::run({.args = {"--noout", path}, .program = "/usr/bin/xmllint"});
    EXPECT_EQ(r.err, "");
    return r.exit_code == 0;
}

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool red(unsigned x, unsigned y) const {
        const unsigned char* p = &rgb[3 * (y * width + x)];
        return p[0] > 180 && p[1] < 90 && p[2] < 90;
    }
};

// Renders the SVG at its own size with headless Chromium and reads the PNG.
Picture render(const std::string& svg_path, const std::string& png_path, int width, int height) {
    TempDir profile;
    std::vector<std::string> args = {"--headless", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update",
                                     "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                                     "--user-data-dir=" + profile.path(),
                                     "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                     "--screenshot=" + png_path, "file://" + svg_path};
    if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
    harness::Result r = harness::run({.args = args, .program = "/usr/bin/chromium", .timeout_ms = 120000});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) {
        ADD_FAILURE() << "no picture from chromium: " << r.err;
        return pic;
    }
    image.format = PNG_FORMAT_RGB;
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr));
    pic.width = image.width;
    pic.height = image.height;
    return pic;
}

struct Box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Box box_of(const Mark& m, double margin) {
    return {std::min(m.x1, m.x2) - margin, std::min(m.y1, m.y2) - margin, std::max(m.x1, m.x2) + margin,
            std::max(m.y1, m.y2) + margin};
}

// Red inside every mark beyond tolerance, and nowhere else above the legend.
void expect_red_where_beyond(const Picture& pic, const Plan& plan) {
    ASSERT_EQ(pic.width, static_cast<unsigned>(attribute(plan.root, "width")));
    ASSERT_EQ(pic.height, static_cast<unsigned>(attribute(plan.root, "height")));
    double legend_top = attribute(plan.root, "data-legend-top");
    std::vector<Box> beyond;
    for (const Mark& m : plan.marks) {
        if (m.beyond) beyond.push_back(box_of(m, 6));
    }
    for (const Box& b : beyond) {
        int red = 0;
        for (unsigned y = static_cast<unsigned>(std::max(0.0, b.y0)); y < b.y1 && y < pic.height; ++y) {
            for (unsigned x = static_cast<unsigned>(std::max(0.0, b.x0)); x < b.x1 && x < pic.width; ++x) {
                red += pic.red(x, y);
            }
        }
        EXPECT_GE(red, 3) << "no red at " << b.x0 << "," << b.y0;
    }
    int stray = 0;
    for (unsigned y = 0; y < legend_top && y < pic.height; ++y) {
        for (unsigned x = 0; x < pic.width; ++x) {
            if (!pic.red(x, y)) continue;
            bool inside = false;
            for (const Box& b : beyond) inside = inside || b.holds(x, y);
            if (!inside && ++stray <= 5) ADD_FAILURE() << "red at " << x << "," << y;
        }
    }
    EXPECT_EQ(stray, 0);
}

// A square of four stations 100 m apart, one in FIRST only, one in SECOND only.
const std::vector<Written> square_first = {
    {"A", "1000.0000", "2000.0000", "100.0000"}, {"B", "1100.0000", "2000.0000", "100.0000"},
    {"C", "1000.0000", "2100.0000", "100.0000"}, {"D", "1100.0000", "2100.0000", "100.0000"},
    {"E", "1050.0000", "2050.0000", "100.0000"},
};
const std::vector<Written> square_second = {
    {"A", "1000.0100", "2000.0000", "100.0000"},  // 1 cm west
    {"B", "1100.0000", "2000.0500", "100.0010"},  // 5 cm south: beyond 2 cm
    {"C", "1000.0000", "2100.0000", "100.0400"},  // 4 cm lower: beyond 2 cm
    {"D", "1100.0050", "2099.9950", "100.0020"},
    {"F", "1075.0000", "2075.0000", "100.0000"},
};

TEST(Plan, OneVectorPerComparedStationAtItsPlace) {
    TempDir dir;
    write_files(dir, square_first, square_second);
    harness::Result r = check(dir, {"-t", "0.02", "--svg", "plan.svg", "A", "B"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    ASSERT_TRUE(well_formed(dir.path("plan.svg")));
    Plan plan = parse(dir.read("plan.svg"));
    double e0 = attribute(plan.root, "data-e0"), n0 = attribute(plan.root, "data-n0");
    double x0 = attribute(plan.root, "data-x0"), y0 = attribute(plan.root, "data-y0");
    double scale = attribute(plan.root, "data-scale"), vectors = attribute(plan.root, "data-vector-scale");
    double bars = attribute(plan.root, "data-bar-scale");
    // FIRST minus SECOND, per station: dE, dN, dZ.
    const std::map<std::string, std::array<double, 5>> truth = {
        {"A", {1000, 2000, -0.01, 0, 0}},
        {"B", {1100, 2000, 0, -0.05, -0.001}},
        {"C", {1000, 2100, 0, 0, -0.04}},
        {"D", {1100, 2100, -0.005, 0.005, -0.002}},
    };
    std::vector<std::string> names;
    std::size_t bar_count = 0;
    for (const Mark& m : plan.marks) {
        if (m.kind == "bar") {
            ++bar_count;
            continue;
        }
        names.push_back(m.name);
        const auto& t = truth.at(m.name);
        EXPECT_NEAR(m.x1, x0 + (t[0] - e0) * scale, 0.01) << m.name;
        EXPECT_NEAR(m.y1, y0 + (n0 - t[1]) * scale, 0.01) << m.name;
        EXPECT_NEAR(m.x2 - m.x1, t[2] * vectors, 0.02) << m.name;
        EXPECT_NEAR(m.y2 - m.y1, -t[3] * vectors, 0.02) << m.name;
        EXPECT_EQ(m.beyond, m.name == "B") << m.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(bar_count, 4u);
    for (const Mark& m : plan.marks) {
        if (m.kind == "bar") {
            EXPECT_EQ(m.beyond, std::fabs(m.y2 - m.y1 - 0.04 * bars) < 0.02) << "only C's bar, 4 cm: " << m.y1;
        }
    }
    EXPECT_NEAR(0.05 * vectors, plan.frame_width / 10, 0.01) << "the largest is a tenth of the width";
    EXPECT_GT(attribute(plan.root, "data-scale"), 0);
    EXPECT_EQ(plan.only_first, 1u);
    EXPECT_EQ(plan.only_second, 1u);
    EXPECT_NE(dir.read("plan.svg").find("scale bar"), std::string::npos);

    Picture pic = render(dir.path("plan.svg"), dir.path("plan.png"), static_cast<int>(attribute(plan.root, "width")),
                         static_cast<int>(attribute(plan.root, "height")));
    expect_red_where_beyond(pic, plan);
}

TEST(Plan, OneStationAndCoordinatesFarBeyondAnySiteStillGiveAPlan) {
    TempDir dir;
    // A single station: the plan has no extent of its own. Coordinates near
    // the largest a real field can hold: their squares exceed a double.
    dir.write("ONE1.XYZ", coordinate_file({{"A", "1000.0000", "2000.0000", "100.0000"}}));
    dir.write("ONE2.XYZ", coordinate_file({{"A", "1000.0100", "2000.0000", "100.0000"}}));
    dir.write("FAR1.XYZ", coordinate_file({{"A", "1.E300", "1.E308", "1.E300"}}));
    dir.write("FAR2.XYZ", coordinate_file({{"A", "1.E-300", "1.E200", "1.0"}}));
    dir.write("HUGE1.XYZ", coordinate_file({{"A", "1.E300", "1.E308", "1.E300"}, {"B", "1.E300", "1.0", "2.0"}}));
    dir.write("HUGE2.XYZ", coordinate_file({{"A", "1.E-300", "1.E200", "1.0"}, {"B", "1.0", "1.E308", "2.0"}}));
    for (const char* pair : {"ONE", "FAR", "HUGE"}) {
        SCOPED_TRACE(pair);
        std::string first = std::string(pair) + "1", second = std::string(pair) + "2";
        harness::Result r = check(dir, {"-t", "0.001", "--svg", "plan.svg", "--csv", "rows.csv", first, second});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(well_formed(dir.path("plan.svg")));
        Plan plan = parse(dir.read("plan.svg"));
        EXPECT_GT(attribute(plan.root, "data-scale"), 0);
        EXPECT_EQ(csv_rows(dir.read("rows.csv")).size(), std::string(pair) == "HUGE" ? 2u : 1u);
    }
}

TEST(Plan, TheExamplesRenderedForAPerson) {
    TempDir dir;
    copy_examples(dir);
    std::string svg = std::string(PICTURE_DIR) + "/stadiff-check-examples.svg";
    std::string png = std::string(PICTURE_DIR) + "/stadiff-check-examples.png";
    harness::Result r = check(dir, {"-t", "0.01", "--svg", svg, "SITE1", "SITE2"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    ASSERT_TRUE(well_formed(svg));
    Plan plan = parse(read_file(svg));
    std::size_t vectors = 0, beyond = 0;
    for (const Mark& m : plan.marks) {
        vectors += m.kind == "vector";
        beyond += m.beyond;
    }
    EXPECT_EQ(vectors, 42u) << "the stations with a horizontal difference";
    EXPECT_EQ(beyond, 14u + 11u) << "as the report lists them: 14 vectors and 11 bars beyond 1 cm";
    Picture pic = render(svg, png, static_cast<int>(attribute(plan.root, "width")),
                         static_cast<int>(attribute(plan.root, "height")));
    expect_red_where_beyond(pic, plan);
}

}  // namespace
}  // namespace check_e2e
