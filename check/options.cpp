// Option parsing with the C library's getopt_long, which glibc and mingw-w64
// both have: GNU-style long options, abbreviations, "--name=value" and
// options mixed with the file names.
#include "check/options.h"

#include "check/message.h"
#include "check/point_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#ifndef STADIFF_VERSION
// Any definition from the build must be a string literal as well: --version joins it to the
// literals on either side of it.
#define STADIFF_VERSION "unknown"
#endif

namespace check {
namespace {

// The codes start above every character code, so a long-only option can't be mistaken for 't', 'h'
// or 'V', nor for the '?' and ':' that getopt_long returns on an error. offending() relies on the
// same border to tell a letter in optopt from one of these.
enum : int {
    horizontal_option = 256,
    vertical_option,
    csv_option,
    svg_option,
    list_option,
    negative_option,
    match_radius_option,
    fit_option,
    stable_option,
    sigma_option,
    report_option,
    columns_option,
    skip_option,
    transformed_option,
    parameters_option,
    dxf_option,
    apply_option,
    fit_by_position_option,
};

// With a null third field getopt_long returns the fourth, so --tolerance, --help and --version
// come back as their letters and share the cases of the short forms. The entry of zeros ends the
// table and has to stay last.
constexpr option long_options[] = {
    {"tolerance", required_argument, nullptr, 't'},
    {"horizontal", required_argument, nullptr, horizontal_option},
    {"vertical", required_argument, nullptr, vertical_option},
    {"csv", required_argument, nullptr, csv_option},
    {"svg", required_argument, nullptr, svg_option},
    {"list", no_argument, nullptr, list_option},
    {"negative-elevations", no_argument, nullptr, negative_option},
    {"match-radius", required_argument, nullptr, match_radius_option},
    {"fit", required_argument, nullptr, fit_option},
    {"stable", required_argument, nullptr, stable_option},
    {"sigma", required_argument, nullptr, sigma_option},
    {"report", required_argument, nullptr, report_option},
    {"columns", required_argument, nullptr, columns_option},
    {"skip-bad-lines", no_argument, nullptr, skip_option},
    {"transformed", required_argument, nullptr, transformed_option},
    {"parameters", required_argument, nullptr, parameters_option},
    {"dxf", required_argument, nullptr, dxf_option},
    {"apply", required_argument, nullptr, apply_option},
    {"fit-by-position", no_argument, nullptr, fit_by_position_option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Written by hand and tied to the code by nothing: an option added to long_options, a new model or
// a new column order shows here only when it is added here too. The exit statuses at the end are
// the three constants of message.h.
constexpr const char* help_text =
    "Usage: stadiff-check [OPTIONS] FIRST SECOND\n"
    "       stadiff-check --apply FIT.json [OPTIONS] IN OUT\n"
    "Compares two coordinate files as STADIFF does (FIRST minus SECOND) and\n"
    "reports counts, statistics per component, the stations beyond tolerance and\n"
    "the stations found in one file only. A name that is no file (none, or a\n"
    "folder) is tried again with .XYZ added. A file named .XYZ is read as STADIFF\n"
    "reads it; any other is a point file: one point a line, its fields separated\n"
    "by commas (or blanks), in the order its header line names or --columns gives.\n"
    "\n"
    "  -t, --tolerance TOL   horizontal and vertical tolerance, metres\n"
    "      --horizontal TOL  tolerance on the horizontal distance, metres\n"
    "      --vertical TOL    tolerance on the elevation difference, metres\n"
    "      --csv FILE        one row per station, RFC 4180 (- : standard output)\n"
    "      --svg FILE        plan view of the differences (- : standard output)\n"
    "      --dxf FILE        the plan view as a DXF drawing in site coordinates\n"
    "      --report FILE     the report to FILE, not to standard output\n"
    "      --list            every unmatched or repeated name, not only the first 20\n"
    "      --negative-elevations\n"
    "                        an elevation below 0 is a value; without it, as in\n"
    "                        STADIFF, an elevation of 0 or below is missing\n"
    "      --match-radius H[,V]\n"
    "                        pair stations found in one file only by position:\n"
    "                        each the other's only candidate within H metres\n"
    "                        horizontally (and V vertically)\n"
    "      --fit MODEL       fit FIRST onto SECOND first and check the residuals:\n"
    "                        shift, rigid, helmert (plane, with a Z shift) or\n"
    "                        similarity (3D, 7 parameters); robust unless --stable\n"
    "      --stable FILE     fit on the stations named in FILE, one a line\n"
    "      --transformed FILE\n"
    "                        FIRST after the fit: a .XYZ file with every record\n"
    "                        kept, or for a .csv name a point file (PENZ)\n"
    "      --parameters FILE the fit as JSON, with a PROJ pipeline\n"
    "      --apply FIT.json  apply a fit saved by --parameters to IN, writing OUT\n"
    "                        as --transformed does\n"
    "      --columns ORDER   the order of the columns of a point file without a\n"
    "                        header line: PNEZD, PENZD, PNEZ, PENZ or NEZ\n"
    "                        (P name, D description)\n"
    "      --skip-bad-lines  pass over the lines of a point file that do not fit\n"
    "                        its order, and list them in the report\n"
    "      --fit-by-position with --match-radius: the pairs by position take part\n"
    "                        in the fit (without it, only when no name is shared)\n"
    "      --sigma S[,SZ]    a-priori standard deviation of a coordinate, metres:\n"
    "                        list the differences significant at 95 %\n"
    "  -h, --help            this text\n"
    "  -V, --version         the version\n"
    "\n"
    "Exit status: 0 nothing beyond a tolerance, 1 some station beyond one or\n"
    "significant, or no station in both files, 2 trouble (a bad option, a file\n"
    "that cannot be read or written, a file without station records, a fit that\n"
    "cannot be made).\n";

void put(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Returns the status as well as writing the message, so that parse_options can hand it straight
// back and main ends with it.
int usage_error(std::string_view name, std::string_view reason) {
    complain(name, reason);
    std::fprintf(stderr, "Try 'stadiff-check --help' for more information.\n");
    return trouble;
}

// A length more than 0, written as a tolerance is.
std::optional<Length> parse_positive(std::string_view text) {
    std::optional<Length> length = Length::parse(text);
    // Length::parse lets 0 through, so it is refused here. The test is on the nearest double:
    // 1e-400 has digits other than 0 but a double of 0, and is refused too.
    if (!length || !(length->metres() > 0)) return std::nullopt;
    return length;
}

// One or two lengths, "A" or "A,B", each more than 0.
std::optional<LengthPair> parse_positive_pair(std::string_view text) {
    std::size_t comma = text.find(',');
    // Without a comma the count is npos and the whole text is the first length.
    std::optional<Length> a = parse_positive(text.substr(0, comma));
    if (!a) return std::nullopt;
    if (comma == std::string_view::npos) return LengthPair{*a, std::nullopt};
    // All that follows the first comma has to be one length: "1," leaves an empty text and "1,2,3"
    // leaves "2,3", and Length::parse takes neither.
    std::optional<Length> b = parse_positive(text.substr(comma + 1));
    if (!b) return std::nullopt;
    return LengthPair{*a, b};
}

// Maps an option code to the string that holds its file name. Every code not listed ends at
// files.apply, so a new file option needs its own case here as well as in parse_options; otherwise
// its name would be taken for a saved fit.
std::string* file_option(Options* o, int c) {
    switch (c) {
    case csv_option: return &o->csv;
    case svg_option: return &o->svg;
    case report_option: return &o->files.report;
    case transformed_option: return &o->files.transformed;
    case parameters_option: return &o->files.parameters;
    case dxf_option: return &o->files.dxf;
    default: return &o->files.apply;
    }
}

// Two outputs named alike would overwrite each other: false, with the
// name and the message, when two are.
bool outputs_apart(const Options& o, std::string* name, std::string* message) {
    // The entries refer to the strings in o and copy none of them. An output option added later is
    // compared with the others only once it has a row here.
    const struct {
        const char* option;
        const std::string& name;
    } outputs[] = {{"--csv", o.csv},
                   {"--svg", o.svg},
                   {"--dxf", o.files.dxf},
                   {"--report", o.files.report},
                   {"--transformed", o.files.transformed},
                   {"--parameters", o.files.parameters}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            // An empty name is an option not given, so two of those are no clash.
            if (outputs[i].name.empty() || outputs[i].name != outputs[j].name) continue;
            std::string both = std::string(outputs[i].option) + " and " + outputs[j].option;
            *name = outputs[i].name;
            *message = *name == "-" ? "only one of " + both + " can go to standard output" : both + " name the same file";
            return false;
        }
    }
    return true;
}

// The options of a comparison, which --apply does not take: the first given.
const char* comparison_option(const Options& o) {
    // The order of these tests decides which option is named, not the order on the command line:
    // with "--list --csv a.csv" the answer is "--csv". --stable and --fit-by-position need no
    // test, because parse_options has by then refused them without --fit, which is found here.
    // --columns, --skip-bad-lines and --negative-elevations are not tested and so may go with
    // --apply.
    if (o.tolerances.horizontal || o.tolerances.vertical) return "a tolerance";
    if (!o.csv.empty()) return "--csv";
    if (!o.svg.empty()) return "--svg";
    if (!o.files.dxf.empty()) return "--dxf";
    if (!o.files.report.empty()) return "--report";
    if (!o.files.transformed.empty()) return "--transformed";
    if (!o.files.parameters.empty()) return "--parameters";
    if (o.analysis.fit) return "--fit";
    if (o.analysis.match_radius) return "--match-radius";
    if (o.analysis.sigma) return "--sigma";
    if (o.list) return "--list";
    return nullptr;
}

// A model by its name in any case: --fit Helmert.
std::optional<Model> model_named(std::string_view name) {
    // Changes only A to Z, whatever the locale. Just the user's letters are lowered, so the names
    // from model_name have to be in lower case to match.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (Model m : {Model::shift, Model::rigid, Model::helmert, Model::similarity}) {
        std::string_view known = model_name(m);
        // The sizes are compared first because std::equal reads as many characters of known as
        // name has. It also means that a shortened name such as "rig" is no model.
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(), [&](char a, char b) { return lower(a) == b; })) {
            return m;
        }
    }
    return std::nullopt;
}

// The option as the user wrote it, for a message: "--csv" or "-t".
std::string written(char** argv, int index) {
    // Cuts off a value joined to the option: "--csv=out.csv" gives "--csv" and "-t0.01" gives
    // "-t". The index must be that of the argument holding the option, not of a value standing
    // after it.
    std::string arg = argv[index];
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return arg.substr(0, 2);
}

// The option getopt_long has just refused, as written.
std::string offending(char** argv) {
    if (std::strncmp(argv[optind - 1], "--", 2) == 0) return written(argv, optind - 1);
    // Below 256 optopt is a letter and can be shown as one; the codes of the long-only options
    // would not fit in a char.
    if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
    return written(argv, optind - 1);
}

// A known long option given a value it does not take ("--help=x"): the C
// libraries answer it with '?' or ':', but always name the option in optopt.
bool value_not_taken(char** argv) {
    // For an unknown or ambiguous long name optopt is 0, so "--bogus=x" is left to the message for
    // unknown options. A known option that lacks its value, as a last "--csv", has no '=' and is
    // left to "needs a value".
    return optopt != 0 && std::strncmp(argv[optind - 1], "--", 2) == 0 && std::strchr(argv[optind - 1], '=');
}

}  // namespace

Radius AnalysisOptions::radius() const {
    // Dereferenced without a test: call this only when match_radius is set. Both radii are given
    // in whole tenths of a millimetre, rounded down, so 0.01005 becomes 100; a V not given stays
    // empty.
    const LengthPair& r = *match_radius;
    return {r.first.floor_tenths(), r.second ? std::optional<double>(r.second->floor_tenths()) : std::nullopt};
}

// Needs sigma to be set, as it is dereferenced untested. The values are in metres, unlike the
// tenths that radius() gives.
Sigma AnalysisOptions::sigmas() const { return {sigma->first.metres(), vertical_sigma().metres()}; }

// Returns -1 when the run may start, otherwise the exit status for main. The loop checks each
// option by itself and stores it; the rules between options wait until after the loop, as their
// order on the command line is free. On an error the options read so far stay stored.
int parse_options(int argc, char** argv, Options* options) {
    // Silences the library's own messages, so that errors appear only in the form usage_error
    // writes.
    opterr = 0;
    optind = 0;  // a full new scan, in glibc and in mingw-w64 alike
    for (;;) {
        // The leading ':' makes a short or long option without its value come back as ':' and not
        // '?', which lets the two have different messages.
        int c = getopt_long(argc, argv, ":t:hV", long_options, nullptr);
        if (c == -1) break;
        // Has to come before the switch, whose cases for ':' and '?' would give such an option a
        // less exact message.
        if ((c == '?' || c == ':') && value_not_taken(argv)) return usage_error(offending(argv), "takes no value");
        // Declared ahead of the switch because a case label may not jump over its initialization.
        std::optional<Length> tolerance;
        switch (c) {
        case 't':
        case horizontal_option:
        case vertical_option:
            tolerance = Length::parse(optarg);
            if (!tolerance) {
                // When optarg is itself the last argument scanned, the value stood apart and the
                // option is one argument further back, as in "-t x". Otherwise the value is joined
                // to the option, as in "--vertical=x". Pointers are compared here, not texts.
                return usage_error(written(argv, optind - (optarg == argv[optind - 1] ? 2 : 1)),
                                   std::string("'").append(optarg).append("' is not a number of metres, 0 or more"));
            }
            // -t sets both tolerances and the long forms one each, the later option winning: "-t
            // 0.01 --vertical 0.02" gives 0.01 and 0.02, while the reverse order gives 0.01 for
            // both.
            if (c != vertical_option) options->tolerances.horizontal = tolerance;
            if (c != horizontal_option) options->tolerances.vertical = tolerance;
            break;
        case csv_option:
        case svg_option:
        case report_option:
        case transformed_option:
        case parameters_option:
        case dxf_option:
        case apply_option:
            // An empty string stands for an option not given in the checks further down, so an
            // empty name must not be stored.
            if (*optarg == '\0') return usage_error(written(argv, optind - (optarg == argv[optind - 1] ? 2 : 1)),
                                                     "empty file name");
            *file_option(options, c) = optarg;
            break;
        case columns_option:
            if (!column_order(optarg)) {
                return usage_error("--columns", std::string("'").append(optarg).append(
                                                    "' is not PNEZD, PENZD, PNEZ, PENZ or NEZ"));
            }
            options->files.columns = *column_order(optarg);
            break;
        case skip_option: options->files.skip_bad_lines = true; break;
        case list_option: options->list = true; break;
        case negative_option: options->negative_elevations = true; break;
        case match_radius_option:
        case sigma_option: {
            std::optional<LengthPair> lengths = parse_positive_pair(optarg);
            if (!lengths) {
                return usage_error(c == sigma_option ? "--sigma" : "--match-radius",
                                   std::string("'").append(optarg).append("' is not a number of metres, or two "
                                                                          "with a comma, each more than 0"));
            }
            (c == sigma_option ? options->analysis.sigma : options->analysis.match_radius) = lengths;
            break;
        }
        case fit_option:
            options->analysis.fit = model_named(optarg);
            if (!options->analysis.fit) {
                return usage_error("--fit", std::string("'").append(optarg).append(
                                                "' is not shift, rigid, helmert or similarity"));
            }
            break;
        case stable_option:
            if (*optarg == '\0') return usage_error("--stable", "empty file name");
            options->analysis.stable = optarg;
            break;
        case fit_by_position_option: options->analysis.fit_by_position = true; break;
        // Ends the parse at once: later options are not looked at and file names are not asked
        // for, but an error earlier on the line has already returned.
        case 'h': put(help_text); return within_tolerance;
        case 'V': put("stadiff-check " STADIFF_VERSION "\n"); return within_tolerance;
        case ':': return usage_error(offending(argv), "needs a value");
        default: return usage_error(offending(argv), "unknown or ambiguous option, or a value it does not take");
        }
    }
    const bool apply = !options->files.apply.empty();
    // getopt_long has moved the file names behind the options, so "a --list b" also leaves exactly
    // two arguments from optind on.
    if (argc - optind != 2) {
        return usage_error("usage", apply ? "--apply needs two files, IN and OUT"
                                          : "two coordinate files are needed, FIRST and SECOND");
    }
    options->first = argv[optind];
    options->second = argv[optind + 1];
    // Comes before the check for --apply, which does not look for --stable itself.
    if (!options->analysis.stable.empty() && !options->analysis.fit) {
        return usage_error("--stable", "names the stations of a fit: --fit is needed");
    }
    if (options->analysis.fit_by_position && (!options->analysis.fit || !options->analysis.match_radius)) {
        return usage_error("--fit-by-position", "puts the pairs by position into a fit: --fit and --match-radius "
                                                "are needed");
    }
    if (apply && comparison_option(*options) != nullptr) {
        return usage_error("--apply", std::string("writes IN transformed to OUT and compares nothing: ") +
                                          comparison_option(*options) + " is not taken with it");
    }
    // Pointers to the two strings are walked so that the address tells which option to name.
    for (const std::string* fitted : {&options->files.transformed, &options->files.parameters}) {
        if (!fitted->empty() && !options->analysis.fit) {
            return usage_error(fitted == &options->files.transformed ? "--transformed" : "--parameters",
                               "writes the fit: --fit is needed");
        }
    }
    std::string name, message;
    if (!outputs_apart(*options, &name, &message)) return usage_error(name, message);
    // Below every exit status, which is how main tells that the run is to go on.
    return -1;
}

}  // namespace check
