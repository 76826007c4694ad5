// The lines passed over, in file order, as many as the report lists of names.
#include "check/skipped_lines.h"

#include "check/report.h"
#include "check/text_out.h"

#include <algorithm>

namespace check {
namespace {

void lines_of(TextOut& out, std::string_view file, const std::vector<BadLine>& lines, bool list_all) {
    if (lines.empty()) return;
    // With list_all every line is shown; otherwise no more than listed_names of them. The heading
    // always gives the full count, so a shortened list still tells how many lines were passed
    // over.
    std::size_t shown = list_all ? lines.size() : std::min(lines.size(), listed_names);
    out << "\nLines skipped in " << file << ": " << lines.size();
    if (shown < lines.size()) out << " (the first " << listed_names << "; --list shows all)";
    out << '\n';
    for (std::size_t i = 0; i < shown; ++i) out << "  line " << lines[i].line << ": " << lines[i].reason << '\n';
}

}  // namespace

void write_skipped_lines(std::FILE* stream, const std::vector<BadLine>& first, const std::vector<BadLine>& second,
                         bool list_all) {
    // FIRST comes before SECOND, and a file without skipped lines adds nothing, not even its
    // heading.
    TextOut out(stream);
    lines_of(out, "FIRST", first, list_all);
    lines_of(out, "SECOND", second, list_all);
}

}  // namespace check
