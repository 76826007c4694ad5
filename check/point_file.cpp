// The point-file reader. A record is scanned field by field, so that a
// quoted field may hold the separator, a doubled quote and line ends. The
// separator is the file's: commas when its first line holds one outside
// quotes, else runs of blanks and tabs. Numbers are converted by the record
// layer's real conversion, so that a value reads as the same double from a
// point file as from a coordinate file.
#include "check/point_file.h"

#include "records/convert_real.h"

#include <array>
#include <cctype>

namespace check {
namespace {

constexpr char whitespace = ' ';  // the separator of a file of blank-separated fields

bool blank(char c) { return c == ' ' || c == '\t'; }
bool line_end(char c) { return c == '\n' || c == '\r'; }

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Record {
    std::vector<std::string> fields;
    std::vector<std::size_t> starts;  // of each field in the bytes
    std::size_t line = 0, end = 0;    // end: where its line end (or the bytes) begins
    std::string fault;                // a quote left open, text after a closing quote
};

class Scanner {
public:
    explicit Scanner(std::string_view bytes) : b_(bytes) {
        if (b_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    }

    // Passes over blank lines and comment lines; false at the end.
    bool next_content() {
        while (p_ < b_.size()) {
            std::size_t q = p_;
            while (q < b_.size() && blank(b_[q])) ++q;
            if (q < b_.size() && !line_end(b_[q]) && b_[q] != '#') return true;
            while (q < b_.size() && !line_end(b_[q])) ++q;
            p_ = q;
            end_line();
        }
        return false;
    }

    std::size_t position() const { return p_; }
    std::size_t line() const { return line_; }
    void go_back(std::size_t p, std::size_t line) {
        p_ = p;
        line_ = line;
    }

    // The record at the position, fields unquoted; the position moves past its line end.
    void record(char separator, Record* r) {
        *r = Record{};
        r->line = line_;
        for (;;) {
            while (p_ < b_.size() && blank(b_[p_])) ++p_;
            if (separator == whitespace && (p_ == b_.size() || line_end(b_[p_]))) break;
            r->starts.push_back(p_);
            r->fields.emplace_back();
            std::string& field = r->fields.back();
            if (p_ < b_.size() && b_[p_] == '"') {
                if (!quoted(&field, r)) break;
            } else {
                while (p_ < b_.size() && !line_end(b_[p_]) && b_[p_] != separator &&
                       !(separator == whitespace && blank(b_[p_]))) {
                    field += b_[p_++];
                }
                while (!field.empty() && blank(field.back())) field.pop_back();
            }
            if (p_ < b_.size() && separator != whitespace && b_[p_] == separator) {
                ++p_;
                continue;
            }
            if (p_ == b_.size() || line_end(b_[p_])) break;
            if (separator == whitespace) continue;
            r->fault = "text after a closing quote";
            break;
        }
        // A faulty record is passed over to the end of its line.
        while (p_ < b_.size() && !line_end(b_[p_])) ++p_;
        r->end = p_;
        end_line();
    }

private:
    // A quoted field from its opening quote; false, with the fault, when
    // the record cannot go on.
    bool quoted(std::string* field, Record* r) {
        ++p_;
        for (;;) {
            if (p_ == b_.size()) {
                r->fault = "a quote is not closed";
                return false;
            }
            char c = b_[p_++];
            if (c == '"' && p_ < b_.size() && b_[p_] == '"') {
                *field += '"';
                ++p_;
            } else if (c == '"') {
                break;
            } else {
                if (c == '\n' || (c == '\r' && (p_ == b_.size() || b_[p_] != '\n'))) ++line_;
                *field += c;
            }
        }
        while (p_ < b_.size() && blank(b_[p_])) ++p_;
        return true;
    }

    // Past a CR LF, an LF or a CR at the position, if any.
    void end_line() {
        if (p_ == b_.size()) return;
        if (b_[p_] == '\r' && p_ + 1 < b_.size() && b_[p_ + 1] == '\n') ++p_;
        ++p_;
        ++line_;
    }

    std::string_view b_;
    std::size_t p_ = 0, line_ = 1;
};

// The column a header field names, or 0.
char column_named(std::string_view field) {
    static const struct {
        char column;
        std::array<std::string_view, 12> names;
    } known[] = {
        {'P', {"P", "PT", "PNT", "POINT", "POINT ID", "POINT_ID", "POINTID", "NAME", "ID", "STATION", "STN", "NUMBER"}},
        {'N', {"N", "N(Y)", "Y", "NORTH", "NORTHING"}},
        {'E', {"E", "E(X)", "X", "EAST", "EASTING"}},
        {'Z', {"Z", "H", "ELEV", "ELEVATION", "HEIGHT", "RL", "LEVEL"}},
        {'D', {"D", "DESC", "DESCRIPTION", "CODE", "NOTE", "REMARK"}},
    };
    std::string name = upper(field);
    for (const auto& k : known) {
        for (std::string_view n : k.names) {
            if (!n.empty() && n == name) return k.column;
        }
    }
    return 0;
}

// A number of a coordinate field: a sign, digits with at most one point,
// an exponent; nothing else.
bool plain_number(std::string_view t) {
    std::size_t i = 0, digits = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++digits;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

// What the header names: its order, or why it names none.
struct Header {
    bool is_header = false;
    std::string order, fault;
};

Header header_of(const Record& r) {
    Header h;
    std::size_t named = 0, numbers = 0;
    std::string unknown;
    for (const std::string& f : r.fields) {
        char c = column_named(f);
        if (c != 0) {
            ++named;
            if (h.order.find(c) != std::string::npos) h.fault = "the header names column " + std::string(1, c) + " twice";
            h.order += c;
        } else if (plain_number(f)) {
            ++numbers;
        } else if (unknown.empty()) {
            unknown = f;
        }
    }
    if (named == 0 || numbers > 0) return {};
    h.is_header = true;
    if (!unknown.empty()) {
        h.fault = "the header names a column '" + unknown + "' that is none of P, N, E, Z, D";
    } else if (h.fault.empty()) {
        for (char c : {'N', 'E', 'Z'}) {
            if (h.order.find(c) == std::string::npos) {
                h.fault = "the header names no column " + std::string(1, c);
                break;
            }
        }
    }
    return h;
}

class Reading {
public:
    Reading(PointFile* file, std::size_t longest) : f_(file), longest_(longest) {}

    void point(const Record& r, char separator, std::string_view bytes) {
        const std::string& order = f_->order;
        std::size_t n = order.size(), got = r.fields.size();
        bool described = order.back() == 'D';
        if (!r.fault.empty()) return bad(r, r.fault);
        bool fits = got == n || (described && got == n - 1) || (described && separator == whitespace && got > n);
        if (!fits) {
            return bad(r, std::to_string(got) + (got == 1 ? " field" : " fields") + " where the order " + order +
                              " has " + std::to_string(n));
        }
        Point p;
        p.line = r.line;
        for (std::size_t k = 0; k < n && k < got; ++k) {
            const std::string& field = r.fields[k];
            switch (order[k]) {
            case 'P': p.name = field; break;
            case 'D':
                // Blank-separated: the description is the rest of the line.
                p.description = got > n ? std::string(bytes.substr(r.starts[k], r.end - r.starts[k])) : field;
                while (!p.description.empty() && blank(p.description.back())) p.description.pop_back();
                break;
            default:
                if (!number(field, order[k] == 'N' ? &p.north : order[k] == 'E' ? &p.east : &p.elevation)) {
                    return bad(r, std::string(1, order[k]) + " '" + field + "' is not a number");
                }
            }
        }
        if (order.find('P') == std::string::npos) p.name = std::to_string(f_->points.size() + 1);
        if (p.name.empty()) return bad(r, "the name is empty");
        if (p.name.size() > longest_) {
            f_->bad.push_back({r.line, "the name '" + p.name + "' is longer than " + std::to_string(longest_) +
                                           " characters", true});
            return;
        }
        f_->points.push_back(std::move(p));
    }

private:
    void bad(const Record& r, std::string reason) { f_->bad.push_back({r.line, std::move(reason), false}); }

    // An empty field reads as 0, as a blank field of a coordinate record does.
    static bool number(const std::string& text, double* value) {
        if (text.empty()) {
            *value = 0;
            return true;
        }
        if (!plain_number(text)) return false;
        // The conversion wants a digit before the point.
        std::string digits = text;
        std::size_t sign = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
        if (digits[sign] == '.') digits.insert(digits.begin() + static_cast<std::ptrdiff_t>(sign), '0');
        return records::convert_real(digits, 0, value) == records::Conversion::done;
    }

    PointFile* f_;
    std::size_t longest_;
};

}  // namespace

std::optional<std::string> column_order(std::string_view text) {
    std::string order = upper(text);
    for (std::string_view o : point_orders) {
        if (order == o) return order;
    }
    return std::nullopt;
}

PointFile read_point_file(std::string_view bytes, std::string_view order, std::size_t longest_name) {
    PointFile file;
    file.order = order;
    Scanner scan(bytes);
    if (!scan.next_content()) return file;

    // The first line decides the separator and may be the header.
    std::size_t at = scan.position(), line = scan.line();
    Record r;
    scan.record(',', &r);
    char separator = ',';
    if (r.fields.size() < 2 && r.fault.empty()) {
        separator = whitespace;
        scan.go_back(at, line);
        scan.record(separator, &r);
    }
    Header h = header_of(r);
    if (h.is_header && !h.fault.empty()) {
        file.trouble = "line " + std::to_string(r.line) + ": " + h.fault;
        return file;
    }
    if (!h.is_header && order.empty()) {
        file.trouble = "no header line naming the columns (P, N, E, Z, D) and no --columns: the order of its "
                       "columns is not known";
        return file;
    }
    file.header = h.is_header;
    if (h.is_header) file.order = h.order;

    Reading reading(&file, longest_name);
    if (!h.is_header) reading.point(r, separator, bytes);
    while (scan.next_content()) {
        scan.record(separator, &r);
        reading.point(r, separator, bytes);
    }
    return file;
}

}  // namespace check
