// The program entry: the run frame starts the comparison run, unless the
// only argument asks for the usage or the version. Those two texts end
// their lines with LF alone, as stadiff-check's do, and are the same bytes
// on every platform.
#include "comparison/run.h"
#include "records/program.h"

#ifndef STADIFF_VERSION
#define STADIFF_VERSION "unknown"
#endif

namespace {

constexpr const char* usage_text =
    "Usage: stadiff [REPORT-FILE]...\n"
    "Compares two survey coordinate files (.XYZ): for every station of the second\n"
    "file that the first file also holds, it writes the differences of northing,\n"
    "easting and elevation, first file minus second, to a report file and to the\n"
    "console.\n"
    "\n"
    "It asks at the console for three names, one a line: the first and the second\n"
    "coordinate file, each without its extension (.XYZ is added), and the report\n"
    "file. An empty report name takes the next REPORT-FILE of the command line.\n"
    "\n"
    "In the folder of the examples (SITE1.XYZ, SITE2.XYZ, answers.txt):\n"
    "  stadiff                 then type SITE1, SITE2 and REPORT.TXT\n"
    "  stadiff < answers.txt   the same three answers from a file\n"
    "REPORT.TXT then holds the report that expected_report.txt shows.\n"
    "\n"
    "Exit status: 0 after \"Stop - Program terminated.\", 1 after a failure report\n"
    "on standard error.\n"
    "\n"
    "Only as the sole argument do --help and --version show this text or the\n"
    "version; a report file of that name is given as ./--help.\n"
    "The manual page: man stadiff (stadiff.txt beside stadiff.exe on Windows).\n"
    "stadiff-check answers tolerance questions on the same files.\n";

constexpr records::ArgumentNotice notices[] = {
    {"--help", usage_text},
    {"--version", "stadiff " STADIFF_VERSION "\n"},
};

}  // namespace

int main(int argc, char** argv) { records::run_program(argc, argv, comparison::run_comparison, notices); }
