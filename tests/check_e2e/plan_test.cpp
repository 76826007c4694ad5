// End-to-end tests of the plan view: well-formed SVG with each compared
// station's arrow and bar at its place, pointing where it went; the layers
// in their order; the scales chosen so that a blunder leaves the other marks
// their length; a dense site kept small; and, rendered by headless Chromium,
// red where and only where a tolerance is broken, one-file marks that do not
// hide each other, and title, legend and labels that do not overlap, each
// with either of two fonts alone, so that no test depends on the fonts the
// machine has. The pictures stay in the build folder for a person to look at.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "check_e2e/check_e2e.h"
#include "harness/coordinate_records.h"
#include "harness/sanitized.h"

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
    std::string kind, classes, name;  // kind: "vector", "bar"; classes after it
    double x1, y1, x2, y2;
    std::size_t at;  // offset in the file: the order of painting
    bool has(const std::string& c) const { return (classes + " ").find(" " + c + " ") != std::string::npos; }
    bool beyond() const { return has("beyond"); }
    double length() const { return std::hypot(x2 - x1, y2 - y1); }
};

struct Text {
    std::string text;
    double x, y;
};

struct Box {
    std::string what;
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

struct Plan {
    std::string svg, root;
    std::vector<Mark> marks;
    std::vector<Box> beyond_dots, significant_dots;
    std::size_t only_first = 0, only_second = 0;
    double frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;
    double e0 = 0, n0 = 0, x0 = 0, y0 = 0, scale = 0;
    double x(double e) const { return x0 + (e - e0) * scale; }
    double y(double n) const { return y0 + (n0 - n) * scale; }
    // The lines of text of a group: "title", "legend", "labels".
    std::vector<Text> texts(const std::string& group) const {
        std::vector<Text> out;
        std::size_t begin = svg.find("<g id=\"" + group + "\">");
        if (begin == std::string::npos) return out;
        std::string body = svg.substr(begin, svg.find("\n</g>\n", begin) - begin);  // a group ends on a line of its own
        std::regex text("<text[^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), text); it != std::sregex_iterator(); ++it) {
            out.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
        }
        return out;
    }
    std::vector<std::string> legend() const {
        std::vector<std::string> lines;
        for (const Text& t : texts("legend")) lines.push_back(t.text);
        return lines;
    }
    std::size_t group_at(const std::string& id) const { return svg.find("<g id=\"" + id + "\">"); }
};

Plan parse(const std::string& svg) {
    Plan p;
    p.svg = svg;
    p.root = svg.substr(svg.find("<svg"), svg.find('>', svg.find("<svg")) - svg.find("<svg"));
    std::regex line("<line class=\"(vector|bar)([a-z -]*)\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" "
                    "y2=\"([-0-9.]+)\"(><title>([^<]*)</title></line>|/>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        Mark mark{m[1], m[2], m[8], std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]),
                  static_cast<std::size_t>(m.position(0))};
        if (!mark.has("sample")) p.marks.push_back(mark);
    }
    // A station beyond tolerance: a red dot under its arrow and bar.
    std::regex dot("<circle class=\"(beyond|significant)\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" r=\"([0-9.]+)\">"
                   "<title>([^<]*)<");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), dot); it != std::sregex_iterator(); ++it) {
        double x = std::stod((*it)[2]), y = std::stod((*it)[3]), r = std::stod((*it)[4]);
        ((*it)[1] == "beyond" ? p.beyond_dots : p.significant_dots).push_back({(*it)[5], x - r, y - r, x + r, y + r});
    }
    std::regex one("class=\"one only-(first|second)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), one); it != std::sregex_iterator(); ++it) {
        ((*it)[1] == "first" ? p.only_first : p.only_second)++;
    }
    std::smatch frame;
    if (std::regex_search(svg, frame, std::regex("<rect class=\"frame\"[^>]*"))) {
        p.frame_x = attribute(frame.str(), "x"), p.frame_y = attribute(frame.str(), "y");
        p.frame_width = attribute(frame.str(), "width"), p.frame_height = attribute(frame.str(), "height");
    }
    p.e0 = attribute(p.root, "data-e0"), p.n0 = attribute(p.root, "data-n0");
    p.x0 = attribute(p.root, "data-x0"), p.y0 = attribute(p.root, "data-y0");
    p.scale = attribute(p.root, "data-scale");
    return p;
}

bool well_formed(const std::string& path) {
    harness::Result r = harness::run({.args = {"--noout", path}, .program = "/usr/bin/xmllint"});
    EXPECT_EQ(r.err, "");
    return r.exit_code == 0;
}

// The fonts a plan is rendered with, each alone: the widest common
// sans-serif font, and one with Arial's widths. A plan must read the same
// with either, whatever else the machine has.
struct Font {
    std::string name;                // as fontconfig knows it
    std::vector<std::string> files;  // installed by the test command
    double digit_em;                 // the advance of a digit, of the font size
};
const Font fonts[] = {
    {"DejaVu Sans",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
     0.636},
    {"Liberation Sans",
     {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
     0.556},
};

// The file name of a picture rendered with the font: "...-dejavu.png".
std::string png_for(const std::string& stem, const Font& font) {
    return stem + "-" + lines(font.name, " ")[0] + ".png";
}

// Headless Chromium with a profile of its own and a font configuration that
// knows the font's files and nothing else.
harness::Result chromium(const Font& font, const std::vector<std::string>& page_args) {
    TempDir profile;
    std::string conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n<dir>" + profile.path("fonts") + "</dir>\n<cachedir>" +
                       profile.path("font-cache") + "</cachedir>\n</fontconfig>\n";
    profile.write("fonts.conf", conf);
    ::mkdir(profile.path("fonts").c_str(), 0700);
    for (const std::string& file : font.files) {
        EXPECT_EQ(::access(file.c_str(), R_OK), 0) << file << ": tools/test.sh installs it";
        EXPECT_EQ(::symlink(file.c_str(), profile.path("fonts/" + file.substr(file.rfind('/') + 1)).c_str()), 0);
    }
    std::vector<std::string> args = {"FONTCONFIG_FILE=" + profile.path("fonts.conf"), "/usr/bin/chromium",
                                     "--headless", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update",
                                     "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                                     "--user-data-dir=" + profile.path("profile")};
    if (::geteuid() == 0) args.insert(args.begin() + 2, "--no-sandbox");
    args.insert(args.end(), page_args.begin(), page_args.end());
    harness::Result r = harness::run({.args = args, .program = "/usr/bin/env", .timeout_ms = 120000});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
}

// Colours of an RGB pixel.
bool red(const unsigned char* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; }
bool blue(const unsigned char* p) { return p[2] > 140 && p[0] < 120 && p[2] > p[1] + 40; }

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(unsigned x, unsigned y) const { return &rgb[3 * (y * width + x)]; }
    bool red(unsigned x, unsigned y) const { return check_e2e::red(at(x, y)); }
    // Pixels in the square of the half side around (x, y) that pass the test.
    template <typename Test>
    int count(double x, double y, double half, Test test) const {
        int n = 0;
        for (double v = std::max(0.0, y - half); v <= y + half && v < height; ++v) {
            for (double u = std::max(0.0, x - half); u <= x + half && u < width; ++u) {
                n += test(at(static_cast<unsigned>(u), static_cast<unsigned>(v)));
            }
        }
        return n;
    }
};

// Renders the SVG at its own size with headless Chromium and reads the PNG.
Picture render(const std::string& svg_path, const std::string& png_path, const Plan& plan, const Font& font) {
    int width = static_cast<int>(attribute(plan.root, "width"));
    int height = static_cast<int>(attribute(plan.root, "height"));
    harness::Result r = chromium(font, {"--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                        "--screenshot=" + png_path, "file://" + svg_path});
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
    EXPECT_EQ(pic.width, static_cast<unsigned>(width));
    EXPECT_EQ(pic.height, static_cast<unsigned>(height));
    return pic;
}

Box box_of(const Mark& m, double margin) {
    return {m.name, std::min(m.x1, m.x2) - margin, std::min(m.y1, m.y2) - margin, std::max(m.x1, m.x2) + margin,
            std::max(m.y1, m.y2) + margin};
}

// Red inside every mark beyond tolerance (and, where no tolerance is given,
// every significant one), and nowhere else above the legend.
void expect_red_where_beyond(const Picture& pic, const Plan& plan, bool significant_red = false) {
    double legend_top = attribute(plan.root, "data-legend-top");
    std::vector<Box> beyond;
    for (const Mark& m : plan.marks) {
        if (m.beyond() || (significant_red && m.has("significant"))) beyond.push_back(box_of(m, 6));
    }
    for (const Box& b : plan.beyond_dots) beyond.push_back({b.what, b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2});
    for (const Box& b : significant_red ? plan.significant_dots : std::vector<Box>{}) {
        beyond.push_back({b.what, b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2});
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

// The boxes of the pieces of the groups as Chromium lays them out: the SVG
// inside a page whose script writes each piece's box into the page. A row of
// digits of its own tells that the font is the one asked for.
std::map<std::string, std::vector<Box>> laid_out(const TempDir& dir, const std::string& svg,
                                                 const std::vector<std::string>& groups, const Font& font) {
    std::string page = "<!DOCTYPE html><html><body style=\"margin:0\">" + svg.substr(svg.find("<svg")) +
                       "<svg><text id=\"digits\" style=\"font:100px sans-serif\">0000000000</text></svg>"
                       "<pre id=\"boxes\"></pre><script>var out = [];\n";
    for (const std::string& g : groups) {
        page += "document.querySelectorAll('#" + g + " > *').forEach(function (e) { var b = e.getBBox(); "
                "out.push('" + g + "\\t' + b.x + '\\t' + b.y + '\\t' + (b.x + b.width) + '\\t' + (b.y + b.height) + "
                "'\\t' + e.tagName + ' ' + e.textContent); });\n";
    }
    page += "out.push('digits\\t0\\t0\\t' + document.getElementById('digits').getBBox().width + '\\t0\\tdigits');\n"
            "document.getElementById('boxes').textContent = out.join('\\n');</script></body></html>\n";
    dir.write("boxes.html", page);
    harness::Result r = chromium(font, {"--dump-dom", "file://" + dir.path("boxes.html")});
    std::size_t begin = r.out.find("<pre id=\"boxes\">");
    std::map<std::string, std::vector<Box>> boxes;
    if (begin == std::string::npos) {
        ADD_FAILURE() << "no boxes from chromium: " << r.err;
        return boxes;
    }
    begin += 16;
    for (const std::string& row : lines(r.out.substr(begin, r.out.find("</pre>", begin) - begin))) {
        std::vector<std::string> f = lines(row, "\t");
        if (f.size() < 6) continue;
        boxes[f[0]].push_back({f[5], std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4])});
    }
    EXPECT_EQ(boxes["digits"].size(), 1u);
    for (const Box& b : boxes["digits"]) EXPECT_NEAR(b.x1 / 1000, font.digit_em, 0.01) << "not " << font.name;
    return boxes;
}

// No two pieces of the title block, the axes and the legend overlap, nor
// two labels, and each lies whole inside the picture.
void expect_nothing_overlaps(const TempDir& dir, const std::string& svg, const Plan& plan, const Font& font) {
    double width = attribute(plan.root, "width"), height = attribute(plan.root, "height");
    std::map<std::string, std::vector<Box>> boxes = laid_out(dir, svg, {"title", "axes", "legend", "labels"}, font);
    std::vector<Box> block = boxes["title"];
    block.insert(block.end(), boxes["axes"].begin(), boxes["axes"].end());
    block.insert(block.end(), boxes["legend"].begin(), boxes["legend"].end());
    ASSERT_GE(boxes["legend"].size(), 10u) << "five rows at least, each a sample and a text";
    ASSERT_GE(boxes["axes"].size(), 11u) << "the frame, the axes' names, two ticks and labels on each";
    for (const std::vector<Box>* pieces : {&block, &boxes["labels"]}) {
        for (std::size_t i = 0; i < pieces->size(); ++i) {
            const Box& a = (*pieces)[i];
            EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= width && a.y1 <= height) << a.what << " leaves the picture";
            for (std::size_t j = i + 1; j < pieces->size(); ++j) {
                EXPECT_FALSE(a.overlaps((*pieces)[j])) << "'" << a.what << "' overlaps '" << (*pieces)[j].what << "'";
            }
        }
    }
    // No label lies across the arrow or bar of a labelled station (a bar
    // starts 5 px east of its station, where the arrow starts).
    std::map<std::string, std::pair<double, double>> labelled;
    for (const Box& b : boxes["labels"]) labelled[lines(b.what, " ")[1]] = {0, 0};
    std::vector<const Mark*> marks;
    for (const Mark& m : plan.marks) {
        if (m.kind != "vector" || labelled.count(m.name) == 0) continue;
        labelled[m.name] = {m.x1, m.y1};
        marks.push_back(&m);
    }
    for (const Mark& m : plan.marks) {
        for (const auto& [name, at] : labelled) {
            if (m.kind == "bar" && std::fabs(m.x1 - 5 - at.first) < 0.01 && std::fabs(m.y1 - at.second) < 0.01) {
                marks.push_back(&m);
            }
        }
    }
    for (const Box& b : boxes["labels"]) {
        for (const Mark* m : marks) {
            bool across = false;
            for (double t = 0; t <= 1 && !across; t += 0.01) {
                double x = m->x1 + t * (m->x2 - m->x1), y = m->y1 + t * (m->y2 - m->y1);
                across = x > b.x0 + 1 && x < b.x1 - 1 && y > b.y0 + 1 && y < b.y1 - 1;
            }
            EXPECT_FALSE(across) << "'" << b.what << "' across the " << m->kind << " at " << m->x1 << "," << m->y1;
        }
    }
}

// A square of four stations 100 m apart; E only in FIRST and F only in
// SECOND at the same place, as a renamed station shows.
const std::vector<Written> square_first = {
    {"A", "1000.0000", "2000.0000", "100.0000"}, {"B", "1100.0000", "2000.0000", "100.0000"},
    {"C", "1000.0000", "2100.0000", "100.0000"}, {"D", "1100.0000", "2100.0000", "100.0000"},
    {"E", "1050.0000", "2050.0000", "100.0000"},
};
const std::vector<Written> square_second = {
    {"A", "1000.0100", "2000.0000", "100.0000"},  // 1 cm east
    {"B", "1100.0000", "2000.0500", "100.0010"},  // 5 cm north: beyond 2 cm
    {"C", "1000.0000", "2100.0000", "100.0400"},  // 4 cm higher: beyond 2 cm
    {"D", "1100.0050", "2099.9950", "100.0020"},
    {"F", "1050.0000", "2050.0000", "100.0000"},
};

TEST(Plan, EachArrowFromItsPlaceTowardTheSecondPositionInLayers) {
    TempDir dir;
    write_files(dir, square_first, square_second);
    harness::Result r = check(dir, {"-t", "0.02", "--svg", "plan.svg", "A", "B"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    ASSERT_TRUE(well_formed(dir.path("plan.svg")));
    Plan plan = parse(dir.read("plan.svg"));
    double vectors = attribute(plan.root, "data-vector-scale"), bars = attribute(plan.root, "data-bar-scale");
    // E, N and Z in FIRST, and the station's movement to SECOND: dE, dN, dZ.
    const std::map<std::string, std::array<double, 5>> truth = {
        {"A", {1000, 2000, 0.01, 0, 0}},
        {"B", {1100, 2000, 0, 0.05, 0.001}},
        {"C", {1000, 2100, 0, 0, 0.04}},
        {"D", {1100, 2100, 0.005, -0.005, 0.002}},
    };
    std::vector<std::string> names;
    std::vector<double> rises;
    for (const Mark& m : plan.marks) {
        if (m.kind == "bar") {
            rises.push_back(m.y1 - m.y2);
            EXPECT_EQ(m.beyond(), std::fabs(m.y1 - m.y2 - 0.04 * bars) < 0.02) << "only C's bar, 4 cm: " << m.y1;
            continue;
        }
        names.push_back(m.name);
        const auto& t = truth.at(m.name);
        EXPECT_NEAR(m.x1, plan.x(t[0]), 0.01) << m.name;
        EXPECT_NEAR(m.y1, plan.y(t[1]), 0.01) << m.name;
        EXPECT_NEAR(m.x2 - m.x1, t[2] * vectors, 0.02) << m.name << ": toward SECOND, east";
        EXPECT_NEAR(m.y2 - m.y1, -t[3] * vectors, 0.02) << m.name << ": toward SECOND, north up";
        EXPECT_EQ(m.beyond(), m.name == "B") << m.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "D", "C", "B"})) << "ordinary first, beyond last, largest last";
    // Each bar up where SECOND is higher, as it is but for A.
    EXPECT_EQ(rises.size(), 4u);
    EXPECT_EQ(std::count_if(rises.begin(), rises.end(), [](double rise) { return rise > 0; }), 3);
    EXPECT_EQ(std::count_if(rises.begin(), rises.end(), [](double rise) { return rise < 0; }), 0);
    // Most differences lie within the tolerance, so it sets the scale, drawn
    // 20 pixels long, though the largest is beyond it.
    EXPECT_NEAR(0.02 * vectors, 20, 0.01);
    EXPECT_NEAR(0.02 * bars, 15, 0.01);
    {
        // At 5 mm most horizontal differences are larger, so the 95th percentile,
        // the largest of the three, sets the arrows' scale; the bars keep theirs.
        ASSERT_EQ(check(dir, {"-t", "0.005", "--svg", "tight.svg", "A", "B"}).exit_code, 1);
        Plan tight = parse(dir.read("tight.svg"));
        EXPECT_NEAR(0.05 * attribute(tight.root, "data-vector-scale"), 20, 0.01);
        EXPECT_NEAR(0.005 * attribute(tight.root, "data-bar-scale"), 15, 0.01);
    }
    EXPECT_EQ(plan.only_first, 1u);
    EXPECT_EQ(plan.only_second, 1u);

    // Painted in layers: stations, ordinary marks, one-file marks, beyond, labels.
    std::vector<std::size_t> order;
    for (const char* id : {"stations", "ordinary", "one-file", "outliers", "beyond", "labels", "legend"}) {
        order.push_back(plan.group_at(id));
        EXPECT_NE(order.back(), std::string::npos) << id;
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    for (const Mark& m : plan.marks) {
        if (m.kind == "vector") {
            EXPECT_EQ(m.at > order[4], m.name == "B" || m.name == "C") << m.name;
        }
    }
    std::vector<std::string> labels;
    for (const Text& t : plan.texts("labels")) labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"B", "C"})) << "largest first";

    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        Picture pic = render(dir.path("plan.svg"), png_for(dir.path("plan"), font), plan, font);
        expect_red_where_beyond(pic, plan);
        // The renamed station: FIRST's ring and SECOND's square, both seen.
        double ex = plan.x(1050), ey = plan.y(2050);
        auto orange = [](const unsigned char* p) { return p[0] > 180 && p[1] > 110 && p[1] < 180 && p[2] < 90; };
        auto purple = [](const unsigned char* p) { return p[2] > 110 && p[1] < 90 && p[0] > 70 && p[0] < 180; };
        EXPECT_GE(pic.count(ex, ey, 8, orange), 6) << "the ring of the station only in FIRST";
        EXPECT_GE(pic.count(ex, ey, 4, purple), 6) << "the square of the station only in SECOND";
    }
}

TEST(Plan, OneStationAndCoordinatesFarBeyondAnySiteStillGiveAPlanWithItsTicksInside) {
    TempDir dir;
    // A single station: the plan has no extent of its own. Coordinates near
    // the largest a real field can hold: their squares exceed a double.
    dir.write("ONE1.XYZ", coordinate_file({{"A", "1000.0000", "2000.0000", "100.0000"}}));
    dir.write("ONE2.XYZ", coordinate_file({{"A", "1000.0100", "2000.0000", "100.0000"}}));
    dir.write("FAR1.XYZ", coordinate_file({{"A", "1.E300", "1.E308", "1.E300"}}));
    dir.write("FAR2.XYZ", coordinate_file({{"A", "1.E-300", "1.E200", "1.0"}}));
    dir.write("HUGE1.XYZ", coordinate_file({{"A", "1.E300", "1.E308", "1.E300"}, {"B", "1.E300", "1.0", "2.0"}}));
    dir.write("HUGE2.XYZ", coordinate_file({{"A", "1.E-300", "1.E200", "1.0"}, {"B", "1.0", "1.E308", "2.0"}}));
    dir.write("SITE1.XYZ", read_file(EXAMPLES_DIR "/SITE1.XYZ"));
    dir.write("SITE2.XYZ", read_file(EXAMPLES_DIR "/SITE2.XYZ"));
    dir.write("LINE1.XYZ", coordinate_file({{"A", "512000.0000", "4203000.0000", "1.0"},
                                            {"B", "512000.0000", "4203900.0000", "1.0"}}));
    dir.write("LINE2.XYZ", coordinate_file({{"A", "512000.0100", "4203000.0000", "1.0"},
                                            {"B", "512000.0000", "4203900.0100", "1.0"}}));
    for (const char* pair : {"ONE", "FAR", "HUGE", "SITE", "LINE"}) {
        SCOPED_TRACE(pair);
        std::string first = std::string(pair) + "1", second = std::string(pair) + "2";
        harness::Result r = check(dir, {"-t", "0.001", "--svg", "plan.svg", "--csv", "rows.csv", first, second});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(well_formed(dir.path("plan.svg")));
        Plan plan = parse(dir.read("plan.svg"));
        EXPECT_GT(plan.scale, 0);
        if (std::string(pair) != "SITE") {
            bool one = std::string(pair) == "ONE" || std::string(pair) == "FAR";
            EXPECT_EQ(csv_rows(dir.read("rows.csv")).size(), one ? 1u : 2u);
        }
        // Each tick on its edge of the frame, inside it, where its value maps.
        std::regex tick("<line class=\"tick\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"[-0-9.]+\" y2=\"[-0-9.]+\"/>"
                        "<text x=\"[-0-9.]+\" y=\"[-0-9.]+\" text-anchor=\"(middle|end)\">([-0-9.]+)</text>");
        int eastings = 0, northings = 0;
        for (auto it = std::sregex_iterator(plan.svg.begin(), plan.svg.end(), tick); it != std::sregex_iterator();
             ++it) {
            double x = std::stod((*it)[1]), y = std::stod((*it)[2]), value = std::stod((*it)[4]);
            // The mapping's 12 digits place the value to a fraction of a pixel.
            bool mapped = std::fabs(value) * plan.scale * 1e-11 < 0.1;
            if ((*it)[3] == "middle") {
                ++eastings;
                EXPECT_GE(x, plan.frame_x - 0.01) << value;
                EXPECT_LE(x, plan.frame_x + plan.frame_width + 0.01) << value;
                EXPECT_NEAR(y, plan.frame_y + plan.frame_height, 0.01);
                if (mapped) {
                    EXPECT_NEAR(x, plan.x(value), 0.5) << value;
                }
            } else {
                ++northings;
                EXPECT_GE(y, plan.frame_y - 0.01) << value;
                EXPECT_LE(y, plan.frame_y + plan.frame_height + 0.01) << value;
                EXPECT_NEAR(x, plan.frame_x - 5, 0.01);
                if (mapped) {
                    EXPECT_NEAR(y, plan.y(value), 0.5) << value;
                }
            }
        }
        // Labels of 309 digits leave room for one easting tick; the others'
        // labels, and the ticks at the frame's corners (ONE), meet nothing.
        bool far = std::string(pair) == "FAR" || std::string(pair) == "HUGE";
        EXPECT_GE(eastings, far ? 1 : 2);
        EXPECT_GE(northings, 2);
        for (const Font& font : fonts) {
            SCOPED_TRACE(font.name);
            if (!far) expect_nothing_overlaps(dir, plan.svg, plan, font);
        }
    }
}

TEST(Plan, TheLegendStatesTheTolerancesGivenAndOnlyThose) {
    TempDir dir;
    write_files(dir, square_first, square_second);
    const struct {
        std::vector<std::string> options;
        std::string tolerances;  // as the plan states them; empty: none given
    } cases[] = {
        {{"-t", "0.01"}, "horizontal 0.0100 m, vertical 0.0100 m"},
        {{"--horizontal", "0.02"}, "horizontal 0.0200 m"},
        {{"--vertical", "0.03"}, "vertical 0.0300 m"},
        {{"--vertical", "0.005", "--horizontal", "0.25"}, "horizontal 0.2500 m, vertical 0.0050 m"},
        {{"-t", "0.01", "--vertical", "0"}, "horizontal 0.0100 m, vertical 0.0000 m"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerances);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--svg", "plan.svg", "A", "B"});
        harness::Result r = check(dir, args);
        ASSERT_LE(r.exit_code, 1) << r.err;
        Plan plan = parse(dir.read("plan.svg"));
        std::vector<std::string> mentions;
        for (const std::string& line : plan.legend()) {
            if (line.find("tolerance") != std::string::npos) mentions.push_back(line);
        }
        std::vector<Text> title = plan.texts("title");
        ASSERT_EQ(title.size(), 4u);
        EXPECT_EQ(title[0].text, "FIRST: A.XYZ");
        EXPECT_EQ(title[1].text, "SECOND: B.XYZ");
        if (c.tolerances.empty()) {
            EXPECT_EQ(mentions, std::vector<std::string>{});
            EXPECT_EQ(title[2].text, "tolerances: none given");
            EXPECT_EQ(title[3].text,
                      "stations: 5 in FIRST, 5 in SECOND, 4 compared, 1 only in FIRST, 1 only in SECOND");
        } else {
            EXPECT_EQ(mentions, std::vector<std::string>{"red: beyond tolerance, " + c.tolerances});
            EXPECT_EQ(title[2].text, "tolerances: " + c.tolerances);
            EXPECT_EQ(title[3].text.rfind("stations: 5 in FIRST, 5 in SECOND, 4 compared, 1 only in FIRST, "
                                          "1 only in SECOND; ", 0), 0u);
        }
    }
}

// A resurvey of n stations over 2 km, each found again within 2 mm, but for
// a dozen moved 5 to 30 cm (some also 8 cm lower), every 97th not found
// again and every 89th renamed. Beyond 2 cm: the dozen, with their places.
struct Resurvey {
    std::string first, second;
    std::vector<std::pair<double, double>> beyond;  // E, N in FIRST
    std::size_t only_first = 0, only_second = 0;
};

Resurvey resurvey(int n, unsigned seed) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto text = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v);
        return std::string(b);
    };
    std::vector<Written> a, b;
    Resurvey r;
    for (int i = 0; i < n; ++i) {
        std::string name = "S" + std::to_string(i);
        double e = 500000 + uniform(0, 2000), north = 4200000 + uniform(0, 2000), z = 100 + uniform(0, 50);
        a.push_back({name, text(e), text(north), text(z)});
        double de = uniform(-0.002, 0.002), dn = uniform(-0.002, 0.002), dz = uniform(-0.002, 0.002);
        int k = i / (n / 13);
        if (i % (n / 13) == n / 26 && k < 12) {
            double size = 0.05 + 0.25 * k / 11, angle = uniform(0, 6.283);
            de = size * std::cos(angle), dn = size * std::sin(angle), dz = k % 3 == 0 ? -0.08 : 0;
            r.beyond.push_back({e, north});
        } else if (i % 97 == 5) {
            ++r.only_first;
            continue;
        } else if (i % 89 == 7) {
            name = "R" + std::to_string(i);
            ++r.only_first, ++r.only_second;
        }
        b.push_back({name, text(e + de), text(north + dn), text(z + dz)});
    }
    r.first = coordinate_file(a);
    r.second = coordinate_file(b);
    return r;
}

TEST(Plan, EveryBeyondStationRedAtItsPlaceOnAnySiteAndTheFileStaysSmall) {
    for (int n : {3000, 200000}) {
        SCOPED_TRACE(n);
        TempDir dir;
        Resurvey site = resurvey(n, 7);
        dir.write("A.XYZ", site.first);
        dir.write("B.XYZ", site.second);
        std::string name = std::string(PICTURE_DIR) + "/stadiff-check-" + std::to_string(n);
        harness::Result r = check(dir, {"-t", "0.02", "--svg", name + ".svg", "A", "B"});
        ASSERT_EQ(r.exit_code, 1) << r.err;
        ASSERT_NE(r.out.find("Beyond tolerance: 12 stations"), std::string::npos) << r.out;
        std::string svg = read_file(name + ".svg");
        EXPECT_LT(svg.size(), 4000000u) << "a few MB at most";
        ASSERT_TRUE(well_formed(name + ".svg"));
        Plan plan = parse(svg);
        std::vector<std::string> legend = plan.legend();
        bool thinned = std::any_of(legend.begin(), legend.end(),
                                   [](const std::string& l) { return l.find("thinned") != std::string::npos; });
        EXPECT_EQ(thinned, n > 5000);
        EXPECT_EQ(plan.only_first, site.only_first);
        EXPECT_EQ(plan.only_second, site.only_second);
        std::size_t labels = plan.texts("labels").size();
        EXPECT_EQ(labels, 12u) << "the dozen named, each";
        std::string row = "labels: 12 stations beyond or cut, the largest first";
        EXPECT_NE(std::find(legend.begin(), legend.end(), row), legend.end()) << row;
        for (const Font& font : fonts) {
            SCOPED_TRACE(font.name);
            Picture pic = render(name + ".svg", png_for(name, font), plan, font);
            expect_red_where_beyond(pic, plan);
            for (const auto& [e, north] : site.beyond) {
                EXPECT_GE(pic.count(plan.x(e), plan.y(north), 3, red), 9) << "the red station at " << e << ", " << north;
            }
            expect_nothing_overlaps(dir, svg, plan, font);
        }
    }
}

// At a tolerance of 0 nearly every station is beyond it: the 5,000 largest
// are drawn on their own, the dozen moved among them, the rest in cells.
TEST(Plan, EveryStationBeyondToleranceStillGivesASmallFile) {
    TempDir dir;
    Resurvey site = resurvey(200000, 11);
    dir.write("A.XYZ", site.first);
    dir.write("B.XYZ", site.second);
    harness::Result r = check(dir, {"-t", "0", "--svg", "plan.svg", "A", "B"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    std::string svg = dir.read("plan.svg");
    EXPECT_LT(svg.size(), 4000000u) << "a few MB at most";
    Plan plan = parse(svg);
    std::vector<std::string> legend = plan.legend();
    auto shows = [&](const std::string& end) {
        return std::any_of(legend.begin(), legend.end(), [&](const std::string& l) {
            return l.size() > end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
        });
    };
    EXPECT_TRUE(shows(" stations in both files thinned to a dot per cell of 10 px, at their mean position"));
    EXPECT_TRUE(shows(" more beyond tolerance, smaller: a red dot per cell"));
    EXPECT_EQ(plan.beyond_dots.size(), 5000u);
    EXPECT_EQ(plan.texts("labels").size(), 40u) << "the most labelled, however many are beyond";
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        Picture pic = render(dir.path("plan.svg"), png_for(dir.path("plan"), font), plan, font);
        for (const auto& [e, north] : site.beyond) {
            EXPECT_GE(pic.count(plan.x(e), plan.y(north), 3, red), 9) << "the red station at " << e << ", " << north;
        }
    }
}

// The plan takes all its memory before its file is made: with none to be
// had once the temporary file is open, the plan is still written whole, on
// a sparse site and on a dense one with every kind of cell.
TEST(Plan, WrittenWithoutMemoryOnceItsFileIsOpen) {
    if (harness::sanitized) GTEST_SKIP() << "the sanitizer build cannot fail an allocation";
    for (const auto& [n, tolerance] : {std::pair{3000, "0.02"}, std::pair{20000, "0"}}) {
        SCOPED_TRACE(n);
        TempDir dir;
        Resurvey site = resurvey(n, 5);
        dir.write("A.XYZ", site.first);
        dir.write("B.XYZ", site.second);
        harness::Result plain = check(dir, {"-t", tolerance, "--svg", "plain.svg", "A", "B"});
        ASSERT_EQ(plain.exit_code, 1) << plain.err;
        harness::Result r = harness::run(
            {.args = {"LD_PRELOAD=" ALLOC_FAULT_SHIM, "ALLOC_FAULT_AFTER_OPEN=*.tmp", "ALLOC_FAULT_MIN=0",
                      STADIFF_CHECK_BINARY, "-t", tolerance, "--svg", "plan.svg", "--csv", "-", "A", "B"},
             .cwd = dir.path(), .program = "/usr/bin/env", .timeout_ms = 60000});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.read("plan.svg") == dir.read("plain.svg"));
    }
}

// The plan of A and B, made of the stations given, at a tolerance of 1 cm,
// written to the path.
Plan plan_at_1cm(const TempDir& dir, const std::vector<Written>& a, const std::vector<Written>& b,
                 const std::string& svg) {
    write_files(dir, a, b);
    harness::Result r = check(dir, {"-t", "0.01", "--svg", svg, "A", "B"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    return parse(read_file(svg));
}

TEST(Plan, ABlunderOfHundredsOfKilometresLeavesTheOtherArrowsTheirLength) {
    // 400 stations 50 m apart, each found again 6 mm further east; one
    // easting of SECOND mistyped by 461 km.
    std::vector<Written> a, b;
    for (int i = 0; i < 400; ++i) {
        double e = 512000 + 50 * (i % 20), n = 4203000 + 50 * (i / 20);
        char text[4][32];
        std::snprintf(text[0], sizeof text[0], "%.4f", e);
        std::snprintf(text[1], sizeof text[1], "%.4f", e + (i == 210 ? 461000.006 : 0.006));
        std::snprintf(text[2], sizeof text[2], "%.4f", n + 0.001 * (i % 3 - 1));
        std::snprintf(text[3], sizeof text[3], "%.4f", n);
        std::string name = "P" + std::to_string(i);
        a.push_back({name, text[0], text[3], "100.0000"});
        b.push_back({name, text[1], text[2], "100.0000"});
    }
    TempDir dir;
    std::string name = std::string(PICTURE_DIR) + "/stadiff-check-blunder";
    Plan plan = plan_at_1cm(dir, a, b, name + ".svg");
    double longest = attribute(plan.root, "data-vector-longest");
    std::size_t ordinary = 0;
    for (const Mark& m : plan.marks) {
        if (m.kind != "vector") continue;
        if (m.name == "P210") {
            EXPECT_TRUE(m.beyond() && m.has("cut")) << m.classes;
            EXPECT_NEAR(m.length(), longest, 0.02);
            EXPECT_GT(m.x2, m.x1) << "toward SECOND, east";
            continue;
        }
        ++ordinary;
        EXPECT_GT(m.length(), 8) << m.name;
        EXPECT_LE(m.length(), longest) << m.name;
    }
    EXPECT_EQ(ordinary, 399u);
    std::vector<Text> labels = plan.texts("labels");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "P210 461000.0060 m") << "its true size";
    // Two scale bars, each of a readable length, in the legend.
    std::regex bar(
        "<path class=\"tick\" fill=\"none\" stroke-width=\"1.5\" d=\"M([-0-9.]+),[-0-9.]+V[-0-9.]+H([-0-9.]+)");
    std::vector<double> bars;
    for (auto it = std::sregex_iterator(plan.svg.begin(), plan.svg.end(), bar); it != std::sregex_iterator(); ++it) {
        bars.push_back(std::stod((*it)[2]) - std::stod((*it)[1]));
    }
    ASSERT_EQ(bars.size(), 1u) << "no elevation difference: no bar to scale";
    EXPECT_GE(bars[0], 30);
    EXPECT_LE(bars[0], longest);

    // In the picture, each ordinary arrow reaches east of its station.
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        Picture pic = render(name + ".svg", png_for(name, font), plan, font);
        int reaching = 0;
        for (int i = 0; i < 400; ++i) {
            double x = plan.x(512000 + 50 * (i % 20)), y = plan.y(4203000 + 50 * (i / 20));
            reaching += pic.count(x + 8, y, 2, blue) >= 2;
        }
        EXPECT_GE(reaching, 390);
    }
}

TEST(Plan, TheExamplesRenderedForAPerson) {
    TempDir dir;
    copy_examples(dir);
    std::string stem = std::string(PICTURE_DIR) + "/stadiff-check-examples", svg = stem + ".svg";
    harness::Result r = check(dir, {"-t", "0.01", "--svg", svg, "SITE1", "SITE2"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    ASSERT_TRUE(well_formed(svg));
    Plan plan = parse(read_file(svg));
    std::size_t vectors = 0, beyond = 0;
    for (const Mark& m : plan.marks) {
        vectors += m.kind == "vector";
        beyond += m.beyond();
    }
    EXPECT_EQ(vectors, 42u) << "the stations with a horizontal difference";
    EXPECT_EQ(beyond, 14u + 11u) << "as the report lists them: 14 vectors and 11 bars beyond 1 cm";
    // Every station beyond 1 cm has its name, the largest too, crowded as it is
    // among its neighbours and its own cut marks.
    std::vector<Text> labels = plan.texts("labels");
    EXPECT_EQ(labels.size(), 17u);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const Text& t) { return t.text.rfind("MH2 ", 0) == 0; }));
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        Picture pic = render(svg, png_for(stem, font), plan, font);
        expect_red_where_beyond(pic, plan);
        expect_nothing_overlaps(dir, plan.svg, plan, font);
    }
}

// The texts of a group's elements of the tag, with the class given, in order:
// "<path class="far" ...><title>P7</title>".
std::vector<std::string> titles_of(const Plan& plan, const std::string& element, const std::string& cls) {
    std::vector<std::string> out;
    std::regex pattern("<" + element + " class=\"" + cls + "\"[^>]*><title>([^<]*)</title>");
    for (auto it = std::sregex_iterator(plan.svg.begin(), plan.svg.end(), pattern); it != std::sregex_iterator();
         ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

std::string four(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// 30 stations 50 m apart, found again within a millimetre; in FIRST one of
// them, P7, lies 50 km further east by a blunder in its easting.
TEST(Plan, AStationFarFromTheSiteIsAPointerAtTheFramesEdgeAndTheSiteFillsTheFrame) {
    std::vector<Written> a, b;
    for (int i = 0; i < 30; ++i) {
        double e = 512000 + 50 * (i % 6), n = 4203000 + 50 * (i / 6);
        std::string name = "P" + std::to_string(i);
        a.push_back({name, four(e + (i == 7 ? 50000 : 0)), four(n), "100.0000"});
        b.push_back({name, four(e + 0.001 * (i % 2)), four(n), "100.0010"});
    }
    TempDir dir;
    std::string name = std::string(PICTURE_DIR) + "/stadiff-check-far";
    Plan plan = plan_at_1cm(dir, a, b, name + ".svg");
    // The site, 250 m across, fills the frame; the 50 km would leave it 4 px wide.
    EXPECT_GE(plan.x(512250) - plan.x(512000), 500);
    EXPECT_GE(plan.x(512000), plan.frame_x);
    EXPECT_LE(plan.x(512250), plan.frame_x + plan.frame_width);
    EXPECT_EQ(titles_of(plan, "path", "far beyond"), std::vector<std::string>{"P7"}) << "red: 50 km beyond 1 cm";
    std::smatch tip;
    ASSERT_TRUE(std::regex_search(plan.svg, tip, std::regex("<path class=\"far beyond\" d=\"M([-0-9.]+),([-0-9.]+)L")));
    double tip_x = std::stod(tip[1]), tip_y = std::stod(tip[2]);
    EXPECT_NEAR(tip_x, plan.frame_x + plan.frame_width, 2) << "at the frame's right edge, toward the east";
    EXPECT_NEAR(tip_y, plan.frame_y + plan.frame_height / 2, plan.frame_height / 2);
    // Its own marks are not drawn out there: each arrow starts inside the frame.
    for (const Mark& m : plan.marks) {
        EXPECT_LE(m.x1, plan.frame_x + plan.frame_width) << m.name;
        EXPECT_NE(m.name, "P7");
    }
    std::vector<Text> labels = plan.texts("labels");
    std::vector<std::string> far;
    for (const Text& t : labels) {
        if (t.text.rfind("P7 ", 0) == 0) far.push_back(t.text);
    }
    ASSERT_EQ(far.size(), 1u);
    double km = std::stod(far[0].substr(3));
    EXPECT_NEAR(km, 49.9, 0.15) << far[0];
    EXPECT_EQ(far[0].substr(far[0].size() - 3), " km");
    std::vector<std::string> legend = plan.legend();
    EXPECT_TRUE(std::any_of(legend.begin(), legend.end(), [](const std::string& l) {
        return l.rfind("1 station far from the site, beyond the frame", 0) == 0;
    }));
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.name);
        Picture pic = render(name + ".svg", png_for(name, font), plan, font);
        EXPECT_GE(pic.count(tip_x - 5, tip_y, 3, red), 12) << "the pointer, seen";
        expect_nothing_overlaps(dir, plan.svg, plan, font);
    }
}

// A resurvey of n stations over 2 km, each found again within 3 mm but for
// 100 movers, 5 to 50 cm; SECOND is FIRST turned by 20" and moved 0.12 m
// east, so that only a fit shows the movers.
struct Movers {
    std::string first, second;
    std::vector<std::string> names;
};

Movers movers(int n, unsigned seed) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double turn = 20 / 206264.806;
    Movers m;
    m.first = m.second = "    GENERATED FOR A TEST\r\n";
    for (int i = 0; i < n; ++i) {
        std::string name = "M" + std::to_string(i);
        double e = 500000 + uniform(0, 2000), north = 4200000 + uniform(0, 2000), z = 100 + uniform(0, 50);
        double de = uniform(-0.003, 0.003), dn = uniform(-0.003, 0.003);
        if (i % (n / 100) == n / 200) {
            double size = uniform(0.05, 0.5), angle = uniform(0, 6.283);
            de = size * std::cos(angle), dn = size * std::sin(angle);
            m.names.push_back(name);
        }
        double x = e - 501000, y = north - 4201000;
        double e2 = 501000 + x - turn * y + 0.12 + de, n2 = 4201000 + y + turn * x + dn;
        m.first += harness::station_record(name) + "\r\n" + harness::coordinate_record(e, north, z) + "\r\n";
        m.second += harness::station_record(name) + "\r\n" + harness::coordinate_record(e2, n2, z) + "\r\n";
    }
    return m;
}

// After a fit without a tolerance on a site of STADIFF_PLAN_FIT_STATIONS
// stations (200,000 unless set; a person runs it at 1,000,000): every mover
// labelled or counted, its mark seen at its place; with --sigma, the
// significant ones red there too.
TEST(Plan, EveryMoverFoundAfterAFitWithoutATolerance) {
    const char* size = std::getenv("STADIFF_PLAN_FIT_STATIONS");
    int n = size != nullptr ? std::atoi(size) : 200000;
    Movers site = movers(n, 3);
    TempDir dir;
    dir.write("A.XYZ", site.first);
    dir.write("B.XYZ", site.second);
    for (bool sigma : {false, true}) {
        SCOPED_TRACE(sigma ? "--sigma" : "no --sigma");
        std::string name = std::string(PICTURE_DIR) + "/stadiff-check-fit-" + std::to_string(n) + (sigma ? "-sigma" : "");
        std::vector<std::string> args = {"--fit", "helmert", "--svg", name + ".svg", "A", "B"};
        if (sigma) args.insert(args.begin(), {"--sigma", "0.003"});
        harness::Result r = check(dir, args);
        ASSERT_LE(r.exit_code, 1) << r.err;
        std::string svg = read_file(name + ".svg");
        EXPECT_LT(svg.size(), 4000000u) << "a few MB at most";
        Plan plan = parse(svg);
        std::vector<std::string> title;
        for (const Text& t : plan.texts("title")) title.push_back(t.text);
        EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](const std::string& l) {
            return std::regex_search(l, std::regex("^fit: helmert, rotation (19\\.9|20\\.0)[0-9]{2}&quot;, scale "
                                                   "-?[0-9]+\\.[0-9]{3} ppm, sigma0 0\\.00[0-9]{2} m; stations used "));
        })) << title.back();
        // The movers: the 40 largest labelled, the other 60 counted.
        std::vector<Text> labels = plan.texts("labels");
        EXPECT_EQ(labels.size(), 40u);
        std::vector<std::string> legend = plan.legend();
        std::string kinds = sigma ? "significant or cut" : "cut";
        std::size_t labelled_and_counted = 0;
        for (const std::string& l : legend) {
            std::smatch m;
            if (std::regex_match(l, m, std::regex("labels: 40 stations " + kinds + ", the largest first; ([0-9,]+) more "
                                                  "not labelled"))) {
                labelled_and_counted = 40 + std::stoul(std::regex_replace(m[1].str(), std::regex(","), ""));
            }
        }
        EXPECT_GE(labelled_and_counted, 100u) << "every mover labelled or counted";
        std::map<std::string, const Mark*> arrows;
        for (const Mark& m : plan.marks) {
            if (m.kind == "vector" && !m.name.empty()) arrows[m.name] = &m;
        }
        for (const Font& font : fonts) {
            SCOPED_TRACE(font.name);
            Picture pic = render(name + ".svg", png_for(name, font), plan, font);
            auto coloured = [&](const unsigned char* p) { return sigma ? check_e2e::red(p) : blue(p); };
            int seen = 0;
            for (const std::string& mover : site.names) {
                auto it = arrows.find(mover);
                if (it == arrows.end()) {
                    ADD_FAILURE() << mover << " has no arrow of its own";
                    continue;
                }
                const Mark& a = *it->second;
                // Its arrow, longer than any ordinary one, seen beyond their reach.
                int along = 0;
                for (double f : {0.5, 0.7, 0.9}) {
                    along += pic.count(a.x1 + f * (a.x2 - a.x1), a.y1 + f * (a.y2 - a.y1), 1, coloured) > 0;
                }
                seen += along >= 2;
            }
            EXPECT_GE(seen, 97) << "of the 100 movers' arrows";
            if (sigma) expect_red_where_beyond(pic, plan, true);
            expect_nothing_overlaps(dir, svg, plan, font);
        }
    }
}

// A grid of stations 10 m apart, each moved by the same (+3, -2, +4) mm;
// five more without a position (three compared, one in each file only),
// and SECOND's first station is only in
// SECOND, 30 m east of the grid. Over 5,000 drawn stations the plan is
// thinned: each cell's dot at the mean of its stations, its arrow and bar the
// mean of theirs, which here is every station's own.
TEST(Plan, AThinnedSiteKeepsEachStationInItsCellAndEachCellsMeans) {
    for (int columns : {80, 50}) {
        const int rows = columns == 80 ? 63 : 100;  // 5,040 and exactly 5,000 placed in both files
        SCOPED_TRACE(columns * rows);
        std::vector<Written> a, b = {{"EXTRA", "500830.0000", "4200100.0000", "100.0000"}};
        for (int i = 0; i < columns * rows; ++i) {
            double e = 500000 + 10 * (i % columns), n = 4200000 + 10 * (i / columns);
            std::string name = "G" + std::to_string(i);
            a.push_back({name, four(e), four(n), "100.0000"});
            b.push_back({name, four(e + 0.003), four(n - 0.002), "100.0040"});
        }
        for (const char* name : {"U1", "U2", "U3"}) {
            a.push_back({name, "500100.0000", "", "100.0000"});
            b.push_back({name, "500100.0000", "4200100.0000", "100.0000"});
        }
        a.push_back({"U4", "", "4200100.0000", "100.0000"});  // only in FIRST
        b.push_back({"U5", "", "", "100.0000"});              // only in SECOND
        TempDir dir;
        write_files(dir, a, b);
        harness::Result r = check(dir, {"--svg", "plan.svg", "A", "B"});
        ASSERT_LE(r.exit_code, 1) << r.err;
        Plan plan = parse(dir.read("plan.svg"));
        std::vector<std::string> legend = plan.legend();
        auto shown = [&](const std::string& row) { return std::find(legend.begin(), legend.end(), row) != legend.end(); };
        EXPECT_TRUE(shown("5 without a position, not drawn"));
        bool thinned = columns * rows > 5000;
        std::string count = thinned ? "5,040" : "5,000";
        EXPECT_EQ(shown(count + " stations in both files thinned to a dot per cell of 10 px, at their mean position"),
                  thinned);
        EXPECT_EQ(shown(count + " compared thinned to their mean arrow and bar per cell"), thinned);
        // SECOND's first station counts in the extent: its square inside the frame.
        std::smatch square;
        ASSERT_TRUE(std::regex_search(plan.svg, square, std::regex("<rect class=\"one only-second\"[^>]*><title>EXTRA<")));
        double sx = attribute(square.str(), "x");
        EXPECT_LE(sx, plan.frame_x + plan.frame_width) << "EXTRA inside the frame";
        EXPECT_NEAR(sx, plan.x(500830), 3);
        std::regex dot("<circle class=\"both( mean)?\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
        std::size_t dots = 0, off_grid = 0;
        double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9;
        for (auto it = std::sregex_iterator(plan.svg.begin(), plan.svg.end(), dot); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ((*it)[1].matched, thinned);
            double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
            // On the grid: at a station, or the mean of a cell's few, never
            // beyond half a cell from the nearest.
            double ge = plan.e0 + (x - plan.x0) / plan.scale, gn = plan.n0 - (y - plan.y0) / plan.scale;
            double off_e = std::fabs(ge - 500000 - 10 * std::round((ge - 500000) / 10)) * plan.scale;
            double off_n = std::fabs(gn - 4200000 - 10 * std::round((gn - 4200000) / 10)) * plan.scale;
            if (std::max(off_e, off_n) > 5.01 && ++off_grid <= 5) ADD_FAILURE() << "a dot off the grid at " << x << "," << y;
            x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x), y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
            ++dots;
        }
        EXPECT_EQ(off_grid, 0u);
        EXPECT_TRUE(thinned ? dots > 1000 : dots == 5000) << dots << " dots";
        EXPECT_LE(x_lo, plan.x(500000) + 5) << "the dots spread over the whole site";
        EXPECT_GE(x_hi, plan.x(500000 + 10 * (columns - 1)) - 5);
        EXPECT_GE(y_hi, plan.y(4200000) - 5);
        EXPECT_LE(y_lo, plan.y(4200000 + 10 * (rows - 1)) + 5);
        double vs = attribute(plan.root, "data-vector-scale"), bs = attribute(plan.root, "data-bar-scale");
        std::size_t arrows = 0, bars = 0;
        for (const Mark& m : plan.marks) {
            if (m.has("mean") != thinned) continue;
            EXPECT_FALSE(m.has("cut")) << m.classes;
            if (m.kind == "vector") {
                ++arrows;
                EXPECT_NEAR(m.x2 - m.x1, 0.003 * vs, 0.02) << m.x1 << "," << m.y1;
                EXPECT_NEAR(m.y2 - m.y1, 0.002 * vs, 0.02) << m.x1 << "," << m.y1;
            } else {
                ++bars;
                EXPECT_NEAR(m.y1 - m.y2, 0.004 * bs, 0.02) << m.x1 << "," << m.y1;
            }
        }
        EXPECT_EQ(arrows, bars);
        EXPECT_EQ(arrows, thinned ? dots : 5000u);
    }
}

// A name's bytes beyond ASCII are the characters they stand for: UTF-8
// where the name is UTF-8, else each byte a Latin-1 character.
TEST(Plan, NamesBeyondAsciiShowTheirCharacters) {
    TempDir dir;
    write_files(dir,
                {{"SIT\xC3\x89" "1", "1000.0000", "2000.0000", "100.0000"}, {"CAF\xC9", "1100.0000", "2000.0000", "100.0000"},
                 {"A", "1000.0000", "2100.0000", "100.0000"}},
                {{"SIT\xC3\x89" "1", "1000.1000", "2000.0000", "100.0000"}, {"CAF\xC9", "1100.2000", "2000.0000", "100.0000"},
                 {"A", "1000.0000", "2100.0000", "100.0000"}});
    harness::Result r = check(dir, {"-t", "0.01", "--svg", "plan.svg", "A", "B"});
    ASSERT_EQ(r.exit_code, 1) << r.err;
    ASSERT_TRUE(well_formed(dir.path("plan.svg")));
    Plan plan = parse(dir.read("plan.svg"));
    std::vector<std::string> labels;
    for (const Text& t : plan.texts("labels")) labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"CAF&#xC9;", "SIT&#xC9;1"}));
}

}  // namespace
}  // namespace check_e2e
