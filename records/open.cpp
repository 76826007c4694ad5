// The open of a unit by name: the status keyword, the name's preparation,
// device names, the three access attempts, the same-file check on the
// opened handle and the row.
#include "records/units.h"

#include "records/blank_name.h"
#include "records/connection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace records {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The status text begins with the keyword and goes on with blanks only.
bool status_is(std::string_view status, std::string_view keyword) {
    return status.size() >= keyword.size() &&
           equal_ignoring_case(status.substr(0, keyword.size()), keyword) &&
           status.find_first_not_of(' ', keyword.size()) == std::string_view::npos;
}

struct Device {
    std::string_view name;
    std::string_view opens;  // the platform device, or "" for none
    ConnectionKind kind;
};

constexpr std::array<Device, 15> devices = {{
    {"CON", "", ConnectionKind::console},      {"USER", "", ConnectionKind::console},
    {"ERR", "", ConnectionKind::device},       {"NUL", "NUL", ConnectionKind::device},
    {"PRN", "PRN", ConnectionKind::device},    {"LPT1", "LPT1", ConnectionKind::device},
    {"LPT2", "LPT2", ConnectionKind::device},  {"LPT3", "LPT3", ConnectionKind::device},
    {"LPT4", "LPT4", ConnectionKind::device},  {"COM2", "COM2", ConnectionKind::device},
    {"COM3", "COM3", ConnectionKind::device},  {"COM4", "COM4", ConnectionKind::device},
    {"COM1", "COM1", ConnectionKind::device},  {"AUX", "COM1", ConnectionKind::device},
    {"LINE", "COM1", ConnectionKind::device},
}};

// The device a name stands for, with the name cut at its base; nullptr for
// a file name. A name that has an extension and begins with the letter E,
// L or U is a file, so that ERR.XYZ, LPT1.XYZ, LINE.XYZ and USER.XYZ stay
// files.
const Device* device_of(std::string* name) {
    std::size_t dot = name->rfind('.');
    std::string_view base = std::string_view(*name).substr(0, dot);
    if (base.size() != 3 && base.size() != 4) return nullptr;
    for (const Device& d : devices) {
        if (!equal_ignoring_case(base, d.name)) continue;
        bool extension = dot != std::string::npos && dot + 1 < name->size();
        if (extension && std::string_view("ELUelu").find((*name)[0]) != std::string_view::npos) {
            return nullptr;
        }
        name->resize(base.size());
        return &d;
    }
    return nullptr;
}

Cause open_cause(platform::OpenError e) {
    switch (e) {
    case platform::OpenError::refused: return Cause::access_refused;
    case platform::OpenError::not_found: return Cause::file_not_found;
    case platform::OpenError::exists: return Cause::file_exists;
    case platform::OpenError::too_many_open: return Cause::too_many_open_files;
    case platform::OpenError::invalid:
    case platform::OpenError::one_way:
    case platform::OpenError::none: break;
    }
    return Cause::invalid_request;
}

// Read-write, then read-only, then write-only while the platform refuses.
// A FIFO opens one way only: for reading when the open expects an existing
// file, for writing when it may make a new one (a report).
template <typename OpenFn>
platform::Opened open_with_attempts(OpenFn open, bool unknown, platform::Access* access) {
    platform::Opened opened;
    for (platform::Access a : {platform::Access::read_write, platform::Access::read_only,
                               platform::Access::write_only}) {
        opened = open(a);
        *access = a;
        if (opened.error == platform::OpenError::one_way) {
            *access = unknown ? platform::Access::write_only : platform::Access::read_only;
            return open(*access);
        }
        if (opened.error != platform::OpenError::refused) break;
    }
    return opened;
}

// Another unit holding the same device, by name. "NUL" is never held.
bool device_held_elsewhere(std::int32_t unit, const Device& device, const std::string& name) {
    if (device.opens == "NUL") return false;
    for (int i = 0; i < unit_rows; ++i) {
        const Connection* c = unit_row(i);
        if (c != nullptr && c->unit != unit && c->kind != ConnectionKind::file &&
            equal_ignoring_case(c->name, name)) {
            return true;
        }
    }
    return false;
}

// Another unit holding the file that the open reached, told by the opened
// handle's identity, so that no name changed between a look and the open
// can pass an input off as a new report. A handle whose identity is not
// known may be one of a file a unit holds, so it counts as held while any
// file is held: an output opened on it could destroy an input.
bool file_held_elsewhere(std::int32_t unit, const platform::Opened& opened) {
    for (int i = 0; i < unit_rows; ++i) {
        const Connection* c = unit_row(i);
        if (c != nullptr && c->unit != unit && c->has_id && (!opened.identified || c->id == opened.id)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Status open_unit(std::int32_t unit, std::string_view name, std::string_view status,
                 bool error_branch) {
    begin_statement(StatementKind::open, "", error_branch, false);
    bool unknown = status_is(status, "UNKNOWN");
    if ((!unknown && !status_is(status, "OLD")) || unit < min_unit || unit > max_unit) {
        return report_failure(Cause::invalid_request);
    }

    // The name area: up to a NUL or 259 characters, without blanks around.
    std::string prepared = without_blanks(name.substr(0, std::min(name.find('\0'), name_area_size)));
    if (prepared.empty()) {
        if (Status s = resolve_blank_name(unit, &prepared); s != done) return s;
    }
    if (equal_ignoring_case(prepared, "USER")) prepared = "CON";
    const Device* device = device_of(&prepared);
    if (device != nullptr && device_held_elsewhere(unit, *device, prepared)) {
        return report_failure(Cause::unit_in_use);
    }

    platform::Opened opened;
    platform::Access access = platform::Access::read_write;
    bool created = false;
    if (device == nullptr) {
        created = unknown && !platform::exists(prepared);
        opened = open_with_attempts(
            [&](platform::Access a) { return platform::open_file(prepared, a, created); }, unknown,
            &access);
    } else if (!device->opens.empty()) {
        opened = open_with_attempts(
            [&](platform::Access a) { return platform::open_device(device->opens, a); }, false,
            &access);
    } else {
        opened.handle = device->kind == ConnectionKind::device ? platform::standard_error()
                                                     : platform::standard_output();
    }
    if (opened.error != platform::OpenError::none) return report_failure(open_cause(opened.error));
    // Nothing was written or cut: the file is as it was when it is given up.
    if (device == nullptr && file_held_elsewhere(unit, opened)) {
        platform::close(opened.handle);
        return report_failure(Cause::unit_in_use);
    }

    // A unit opened again gives up its old connection, now that the new one
    // is there.
    if (find_unit(unit) != nullptr) {
        close_unit(unit);
        begin_statement(StatementKind::open, "", error_branch, false);
    }

    Connection* c = free_row();
    if (c == nullptr) {
        if (device == nullptr || !device->opens.empty()) platform::close(opened.handle);
        return report_failure(Cause::unit_table_full);
    }
    c->unit = unit;
    c->name = std::move(prepared);
    c->kind = device == nullptr ? ConnectionKind::file : device->kind;
    c->handle = opened.handle;
    c->access = access;
    c->id = opened.id;
    c->has_id = opened.identified && (device == nullptr || device->opens != "NUL");
    c->seekable = opened.seekable;
    c->cut_done = created;  // a new file has nothing to cut
    begin_statement(StatementKind::none, {}, false, false);
    return done;
}

bool unit_identity(std::int32_t unit, FileIdentity* id) {
    const Connection* c = find_unit(unit);
    if (c == nullptr || !c->has_id) return false;
    *id = {c->id.volume, c->id.index};
    return true;
}

}  // namespace records
