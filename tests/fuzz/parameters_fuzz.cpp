// Fuzzes the parameter-file reader of stadiff-check: any text is taken or
// refused without harm; a fit taken has a transformation of its model
// whose every value is within range, so that applying it to a coordinate
// of any survey stays finite; and written again it reads back as the very
// same doubles.
#include "check/analysis/parameters.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "parameter file: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    check::SavedFit fit;
    std::string why;
    if (!check::read_parameters(text, &fit, &why)) {
        expect(!why.empty(), "a reason for a refusal");
        return 0;
    }
    const double far[3] = {1e14, -1e14, 1e14};
    double out[3];
    fit.transform.apply(far, out);
    for (double v : out) expect(std::isfinite(v), "a finite result");

    check::RobustFit robust;
    robust.fit.model = fit.model;
    robust.fit.transform = fit.transform;
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return 0;
    // Names of any bytes, as file and station names may be.
    std::string name = text.substr(0, 8);
    check::write_parameters(f, {&robust, name, "B", {name}, {}});
    std::string again(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    expect(std::fread(again.data(), 1, again.size(), f) == again.size(), "its own file read");
    std::fclose(f);
    check::SavedFit back;
    expect(check::read_parameters(again, &back, &why), "its own file taken");
    expect(back.model == fit.model, "the same model");
    const check::Transform &t = fit.transform, &u = back.transform;
    for (int k = 0; k < 3; ++k) {
        expect(t.origin[k] == u.origin[k] && t.a[k] == u.a[k], "the same origin and shift");
        for (int l = 0; l < 3; ++l) expect(t.b[k][l] == u.b[k][l], "the same matrix");
    }
    return 0;
}
