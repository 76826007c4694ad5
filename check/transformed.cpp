// The transformed file. A coordinate file is read again twice over: its
// bytes, line by line, and the same lines through the record layer under
// the coordinate layout, one record a line; a line that reads as a
// coordinate record (type 2) gets its three fields rewritten, every other
// line is copied as it is.
#include "check/transformed.h"

#include "check/analysis/moved.h"
#include "check/load.h"
#include "check/message.h"
#include "check/number_text.h"
#include "check/point_input.h"
#include "check/text_out.h"
#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "records/edit_real.h"
#include "records/status.h"
#include "records/units.h"

#include <cstring>

namespace check {
namespace {

using comparison::Station;

// The columns of a coordinate record's fields: E(X), N(Y), Z.
struct Field {
    std::size_t start, width;
};
constexpr Field fields[3] = {{4, 14}, {18, 13}, {31, 11}};

// A point-file field, quoted when it holds what a reader would take apart
// or drop: a separator, a quote, a line end, blanks around it, a "#" that
// would start a comment line, or nothing at all.
void point_field(TextOut& out, std::string_view text) {
    bool plain = text.find_first_of(",\"\r\n\t") == std::string_view::npos && !text.empty() &&
                 text.front() != ' ' && text.back() != ' ' && text.front() != '#';
    if (plain) {
        out << text;
        return;
    }
    out << '"';
    for (char c : text) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

void write_point_file(std::FILE* stream, const TransformedInput& in, const Transform& t) {
    TextOut out(stream);
    const bool described = in.descriptions != nullptr && !in.descriptions->empty();
    out << (described ? "P,E,N,Z,D\r\n" : "P,E,N,Z\r\n");
    for (std::size_t i = 0; i < in.table->count(); ++i) {
        Station s = transformed_station((*in.table)[i], t);
        point_field(out, shown_name(s));
        for (double v : {s.easting, s.northing, s.elevation}) {
            out << ',';
            if (present(v)) out << difference_text(v).view();
        }
        if (described) {
            out << ',';
            point_field(out, (*in.descriptions)[i]);
        }
        out << "\r\n";
    }
}

// A field of the record: the value edited to its width, or blanks for a
// value that is missing.
void put_field(std::string& record, const Field& f, double value) {
    char text[14];
    if (present(value)) {
        records::edit_real(value, static_cast<int>(f.width), 4, text);
    } else {
        std::memset(text, ' ', f.width);
    }
    if (record.size() < f.start + f.width) record.resize(f.start + f.width, ' ');
    record.replace(f.start, f.width, text, f.width);
}

// Station and coordinate records of a table's stations.
void write_records(std::FILE* stream, const TransformedInput& in, const Transform& t) {
    TextOut out(stream);
    for (std::size_t i = 0; i < in.table->count(); ++i) {
        Station s = transformed_station((*in.table)[i], t);
        std::string record = "   1 " + std::string(s.name, comparison::name_length);
        out << record << "\r\n";
        record = "   2";
        const double values[3] = {s.easting, s.northing, s.elevation};
        for (int k = 0; k < 3; ++k) put_field(record, fields[k], values[k]);
        out << record << "\r\n";
    }
}

double as_kept(double value, bool elevation, bool negative_elevations) {
    if (value > 0 || (elevation && negative_elevations && value < 0)) return value;
    return missing;
}

bool rewrite_records(std::FILE* stream, const TransformedInput& in, const Transform& t) {
    std::string bytes;
    if (!read_whole_file(in.path, &bytes)) return false;
    const std::int32_t unit = comparison::first_file_unit;
    if (records::open_unit(unit, in.path, "OLD", true) != records::done) {
        complain(in.path, "cannot be read again");
        return false;
    }
    bool reading = true;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t lf = bytes.find('\n', at);
        std::size_t next = lf == std::string::npos ? bytes.size() : lf + 1;
        std::size_t end = lf == std::string::npos ? bytes.size() : lf;
        if (end > at && bytes[end - 1] == '\r') --end;
        std::int32_t type = 0;
        Station s{};
        records::Status status = reading ? comparison::read_coordinate_record(unit, &type, &s) : records::end_of_file_status;
        if (status == records::failure_code(records::Cause::read_failed)) {
            records::close_unit(unit);
            complain(in.path, "cannot be read again");
            return false;
        }
        reading = status != records::end_of_file_status;  // after a Ctrl-Z the rest is copied
        if (status != records::done || type != 2) {
            std::fwrite(bytes.data() + at, 1, next - at, stream);
            at = next;
            continue;
        }
        std::string record = bytes.substr(at, end - at);
        Station as_read = s;
        as_read.easting = as_kept(s.easting, false, false);
        as_read.northing = as_kept(s.northing, false, false);
        as_read.elevation = as_kept(s.elevation, true, in.negative_elevations);
        Station m = transformed_station(as_read, t);
        const double before[3] = {as_read.easting, as_read.northing, as_read.elevation};
        const double after[3] = {m.easting, m.northing, m.elevation};
        for (int k = 0; k < 3; ++k) {
            if (present(before[k])) put_field(record, fields[k], after[k]);  // a missing one keeps its field
        }
        std::fwrite(record.data(), 1, record.size(), stream);
        std::fwrite(bytes.data() + end, 1, next - end, stream);
        at = next;
    }
    records::close_unit(unit);
    return true;
}

}  // namespace

bool named_like_point_output(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".csv";
}

bool write_transformed(std::FILE* stream, const std::string& output, const TransformedInput& in, const Transform& t) {
    if (named_like_point_output(output)) {
        write_point_file(stream, in, t);
        return true;
    }
    if (!in.coordinate_file) {
        write_records(stream, in, t);
        return true;
    }
    return rewrite_records(stream, in, t);
}

}  // namespace check
