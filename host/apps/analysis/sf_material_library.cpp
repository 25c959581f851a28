// The reader of the material library text and the checks of a material's
// values (sf_material.h describes both).
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/analysis/sf_material.h"

namespace host::analysis {
namespace {

// ---- value checks ----

bool matlib_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// An isotropic triple: the second and third values 0 or the first; filled.
bool matlib_fill_triple(double v[3]) {
    // Zero in the second or third place means "not given", so {205000, 0, 205000} passes and
    // becomes 205000 in all three. {0, 5, 0} is refused, because the first value is the one the
    // others must match.
    for (int i = 1; i < 3; ++i)
        if (v[i] != 0 && v[i] != v[0]) return false;
    v[1] = v[2] = v[0];
    return true;
}

// Works on the record in place: the triples are filled before the ranges are checked, so a record
// refused further down may already have its triples completed. The range checks read only index 0,
// which is enough once each triple holds one value.
const char* check_isotropic(SFMAT_matl_prop_t& p) {
    for (double* t : {p.youngs_modulus, p.poissons_ratio, p.shear_modulus, p.thermal_conductivity, p.thermal_expansion})
        if (!matlib_fill_triple(t)) return "an isotropic material with different values along its axes";
    if (!(p.youngs_modulus[0] > 0)) return "a Young's modulus not above 0";
    // The open interval also keeps the divisor of the shear formula below above 0: 2 (1 + nu)
    // would reach 0 at nu = -1.
    if (!(p.poissons_ratio[0] > -1 && p.poissons_ratio[0] < 0.5)) return "a Poisson's ratio outside (-1, 0.5)";
    if (p.shear_modulus[0] < 0) return "a negative shear modulus";
    // A shear modulus of 0 asks for the derived one: E = 205000 and nu = 0.29 give 205000 / 2.58,
    // about 79457. A value above 0 is kept as given and is not compared with the derived one, so
    // 80000 with the same E and nu stays 80000.
    if (p.shear_modulus[0] == 0) {
        const double g = p.youngs_modulus[0] / (2 * (1 + p.poissons_ratio[0]));
        p.shear_modulus[0] = p.shear_modulus[1] = p.shear_modulus[2] = g;
    }
    return nullptr;
}

// Takes the record as const: nothing is filled or derived here, so all three values of the moduli
// have to be given. The moduli are checked first because they are divisors in the ratios below.
const char* check_orthotropic(const SFMAT_matl_prop_t& p) {
    for (int i = 0; i < 3; ++i) {
        if (!(p.youngs_modulus[i] > 0)) return "a Young's modulus not above 0";
        if (!(p.shear_modulus[i] > 0)) return "a shear modulus not above 0";
    }
    const double* e = p.youngs_modulus;
    const double nxy = p.poissons_ratio[0], nyz = p.poissons_ratio[1], nzx = p.poissons_ratio[2];
    // Each opposite ratio follows from the symmetry of the compliance, nu_ij / E_i = nu_ji / E_j.
    // With E = (10000, 5000, 5000) and nu_xy, nu_yz, nu_zx = 0.3, 0.4, 0.15, the opposites are nyx
    // = 0.15, nzy = 0.4 and nxz = 0.3.
    const double nyx = nxy * e[1] / e[0], nzy = nyz * e[2] / e[1], nxz = nzx * e[0] / e[2];
    // For the same numbers: 1 - 0.045 - 0.16 - 0.045 - 2 * 0.15 * 0.4 * 0.3 = 0.714, so the
    // material is taken.
    const double det = 1 - nxy * nyx - nyz * nzy - nzx * nxz - 2 * nyx * nzy * nxz;
    // Written as a negated "all above 0" so that a NaN, which extreme moduli can produce through
    // overflow, fails the test instead of slipping past it.
    if (!(1 - nxy * nyx > 0 && 1 - nyz * nzy > 0 && 1 - nzx * nxz > 0 && det > 0))
        return "Poisson's ratios that leave the compliance not positive definite";
    return nullptr;
}

// Only the thermal triples are filled. The stiffness triples must be 0 in every place, and a fluid
// with a curve is refused here, before check_curve sees it.
const char* check_fluid(SFMAT_matl_prop_t& p) {
    for (double* t : {p.thermal_conductivity, p.thermal_expansion})
        if (!matlib_fill_triple(t)) return "a fluid with different values along its axes";
    for (const double* t : {p.youngs_modulus, p.poissons_ratio, p.shear_modulus})
        for (int i = 0; i < 3; ++i)
            if (t[i] != 0) return "a fluid with stiffness";
    if (p.nonlinear) return "a nonlinear fluid";
    return nullptr;
}

const char* check_curve(const SFMAT_matl_prop_t& p) {
    // A linear record is settled by its count alone; its stress_strain pointer is not looked at,
    // so it may hold anything.
    if (!p.nonlinear) return p.n_curve_points == 0 ? nullptr : "a curve given to a linear material";
    // The count is checked before the pointer is followed, as it bounds the reads below: n points
    // mean 2 * n doubles in the caller's block.
    if (p.n_curve_points < 2 || p.n_curve_points > SFMAT_MAX_CURVE_POINTS)
        return "a nonlinear material whose curve has not 2 to 1000 points";
    if (!p.stress_strain) return "a nonlinear material without its curve";
    const double* c = p.stress_strain;
    for (int i = 0; i < p.n_curve_points; ++i) {
        const double strain = c[2 * i], stress = c[2 * i + 1];
        if (!std::isfinite(strain) || !std::isfinite(stress) || std::fabs(strain) > SFMAT_MAX_VALUE ||
            std::fabs(stress) > SFMAT_MAX_VALUE)
            return "a curve point that is not finite";
        if (strain < 0 || stress < 0) return "a curve point below 0";
        // c[2 * i - 2] is the strain of the point before: for i = 2 it is c[2], while the current
        // strain is c[4]. Equal strains are refused too, so no two points share a strain. Stresses
        // may fall from point to point.
        if (i > 0 && !(strain > c[2 * i - 2])) return "curve strains that do not ascend";
    }
    return nullptr;
}

// ---- the text ----

bool matlib_printable(std::string_view s) {
    // Bytes from 0x80 up pass, so UTF-8 text is accepted. The length limits applied beside this
    // check count bytes, not characters. The loop variable is unsigned because a signed char would
    // make those bytes negative and so "below 0x20".
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string_view matlib_trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The views point into the caller's text and are valid only as long as it is. Runs of blanks and
// tabs count as one separator, so no field is empty.
std::vector<std::string_view> matlib_fields(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The strict number grammar; false for anything else.
bool matlib_number(std::string_view f, double& out) {
    // The grammar is checked by hand because strtod alone also takes "inf", "nan", hexadecimal and
    // trailing text. "5.", ".5" and "-1.2e-5" pass; ".", "1e" and "0x10" do not.
    std::size_t i = 0;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    }
    // Counts the digits on both sides of the point together, which is what lets either side be
    // empty but not both.
    if (digits == 0) return false;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++exp;
        if (exp == 0) return false;
    }
    if (i != f.size() || f.size() > 64) return false;
    // strtod needs a terminated string and a view into the text has no terminator, hence the copy.
    // The 64-character limit above keeps it short.
    const std::string s(f);
    out = std::strtod(s.c_str(), nullptr);
    // A number that fits the grammar can still overflow: "1e999" comes back as infinity and is
    // refused here, as is "1e16" for its size. out has been written by then, so callers must not
    // use it after a false.
    return std::isfinite(out) && std::fabs(out) <= SFMAT_MAX_VALUE;
}

bool matlib_same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Describes where a numeric keyword's values go. The offset is a byte offset into
// SFMAT_matl_prop_t and must be that of a double or of an array of three doubles, since the reader
// writes through it as double*.
struct MatlibKeyword {
    const char* word;
    int triple;  // 1: a triple; 0: one value
    std::size_t offset;
};
// The position in this table is also the index into the reader's `seen` flags. TYPE, CATEGORY,
// CURVE, MATERIAL and END are not here because the reader handles them itself.
const MatlibKeyword kMatlibKeywords[] = {
    {"YOUNGS_MODULUS", 1, offsetof(SFMAT_matl_prop_t, youngs_modulus)},
    {"POISSONS_RATIO", 1, offsetof(SFMAT_matl_prop_t, poissons_ratio)},
    {"SHEAR_MODULUS", 1, offsetof(SFMAT_matl_prop_t, shear_modulus)},
    {"DENSITY", 0, offsetof(SFMAT_matl_prop_t, mass_density)},
    {"CONDUCTIVITY", 1, offsetof(SFMAT_matl_prop_t, thermal_conductivity)},
    {"EXPANSION", 1, offsetof(SFMAT_matl_prop_t, thermal_expansion)},
    {"REFERENCE_TEMPERATURE", 0, offsetof(SFMAT_matl_prop_t, reference_temperature)},
};
constexpr std::size_t kMatlibKeywordCount = sizeof kMatlibKeywords / sizeof kMatlibKeywords[0];

struct MatlibRefusal {
    int line;
    std::string why;
};

}  // namespace

const char* check_material_values(int type, SFMAT_matl_prop_t& p) {
    // Finiteness comes first because later tests such as "conductivity < 0" are false for a NaN
    // and would let it through.
    for (const double* t : {p.youngs_modulus, p.poissons_ratio, p.shear_modulus, p.thermal_conductivity,
                            p.thermal_expansion})
        if (!matlib_finite(t, 3)) return "a value that is not finite";
    if (!std::isfinite(p.mass_density) || !std::isfinite(p.reference_temperature)) return "a value that is not finite";
    // Any non-zero flag becomes 1, so a stored material compares and saves alike whatever the
    // caller used for true.
    if (p.nonlinear) p.nonlinear = 1;
    if (p.n_curve_points < 0) return "a negative number of curve points";
    const char* why = nullptr;
    switch (type) {
        case SFMAT_ISOTROPIC: why = check_isotropic(p); break;
        case SFMAT_ORTHOTROPIC:
        case SFMAT_ANISOTROPIC: why = check_orthotropic(p); break;
        case SFMAT_FLUID: why = check_fluid(p); break;
        default: return "an unknown material type";
    }
    // The type's own check runs before the common ones, so the first broken rule reported for a
    // record with several depends on this order.
    if (why) return why;
    if (!(p.mass_density > 0)) return "a mass density not above 0";
    for (int i = 0; i < 3; ++i)
        if (p.thermal_conductivity[i] < 0) return "a negative thermal conductivity";
    if (!(p.reference_temperature > 0)) return "a reference temperature not above 0 K";
    // The curve comes last, for every type; fluids get here only when linear.
    return check_curve(p);
}

MaterialLibrary read_material_library(std::string_view text) {
    MaterialLibrary out;
    // Every refusal goes through here. Clearing the materials means that a caller gets the whole
    // library or none of it, even when the fault is in the last block.
    auto refuse = [&](int line, std::string why) {
        out.materials.clear();
        out.error_line = line;
        out.error = std::move(why);
        return out;
    };
    if (text.size() > SFMAT_MAX_LIBRARY_BYTES) return refuse(1, "a text longer than 4 MiB");
    bool in_block = false, typed = false;
    bool seen[kMatlibKeywordCount] = {};
    bool seen_category = false;
    LibraryMaterial m;
    int line_no = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++line_no;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Steps over the newline. For a last line without one, `at` becomes size + 1, which ends
        // the loop; a text ending in a newline gives no extra empty line.
        at = end + 1;
        // Dropped before the length check, so a line of 256 characters passes with either line
        // ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // This and the length limit are tested before comments are skipped, so they hold for
        // comment lines too.
        if (line.find('\0') != std::string_view::npos) return refuse(line_no, "a NUL byte");
        if (line.size() > SFMAT_MAX_LINE_CHARS) return refuse(line_no, "a line longer than 256 characters");
        const std::string_view body = matlib_trim(line);
        if (body.empty() || body.front() == '#') continue;
        const std::vector<std::string_view> f = matlib_fields(body);
        // f[0] exists: the line is not empty after trimming, and trimming and splitting use the
        // same separators. For the same reason `word` is the start of `body`, so cutting its
        // length off leaves the rest of the line with its inner blanks.
        const std::string_view word = f[0];
        const std::string_view rest = matlib_trim(body.substr(word.size()));
        if (word == "MATERIAL") {
            if (in_block) return refuse(line_no, "MATERIAL inside a material's block");
            if (out.materials.size() >= SFMAT_MAX_LIBRARY_MATERIALS) return refuse(line_no, "more than 500 materials");
            if (rest.empty() || rest.size() > SFMAT_NAME_CHARS || !matlib_printable(rest))
                return refuse(line_no, "a name a material may not have");
            for (const LibraryMaterial& o : out.materials)
                if (matlib_same_name(o.name, rest))
                    return refuse(line_no, "the name of the material of line " + std::to_string(o.line));
            m = LibraryMaterial{};
            m.name = std::string(rest);
            m.line = line_no;
            // The other values stay 0 from the initialisation. That makes some keywords necessary
            // in effect: a block without DENSITY reaches END with density 0 and is refused there.
            m.props.reference_temperature = SFMAT_REFERENCE_TEMPERATURE;
            in_block = true;
            typed = false;
            seen_category = false;
            std::fill(std::begin(seen), std::end(seen), false);
            continue;
        }
        if (!in_block) return refuse(line_no, "a keyword outside a material's block");
        if (word == "TYPE") {
            if (typed) return refuse(line_no, "TYPE twice");
            if (f.size() != 2) return refuse(line_no, "TYPE without one value");
            static const char* const kTypes[] = {"ISOTROPIC", "ORTHOTROPIC", "ANISOTROPIC", "FLUID"};
            for (int i = 0; i < 4; ++i)
                if (f[1] == kTypes[i]) m.type = i + 1;
            if (m.type == 0) return refuse(line_no, "an unknown material type");
            typed = true;
            continue;
        }
        // TYPE has to come first because the number of values a triple takes depends on it.
        if (!typed) return refuse(line_no, "a block whose first line is not TYPE");
        if (word == "END") {
            if (f.size() != 1) return refuse(line_no, "END with more on its line");
            m.props.n_curve_points = static_cast<int>(m.curve.size() / 2);
            m.props.nonlinear = m.curve.empty() ? 0 : 1;
            // The check reads the curve through the record, so the pointer is lent to it for the
            // duration of the call and cleared again before the material is stored; a taken
            // material's curve is in its vector.
            m.props.stress_strain = m.curve.empty() ? nullptr : m.curve.data();
            if (const char* why = check_material_values(m.type, m.props)) return refuse(line_no, why);
            m.props.stress_strain = nullptr;
            out.materials.push_back(std::move(m));
            m = LibraryMaterial{};
            in_block = false;
            continue;
        }
        if (word == "CATEGORY") {
            if (seen_category) return refuse(line_no, "CATEGORY twice");
            if (rest.empty() || rest.size() > SFMAT_CATEGORY_CHARS || !matlib_printable(rest))
                return refuse(line_no, "a category a material may not have");
            m.category = std::string(rest);
            seen_category = true;
            continue;
        }
        if (word == "CURVE") {
            double strain = 0, stress = 0;
            if (f.size() != 3) return refuse(line_no, "CURVE without two values");
            if (!matlib_number(f[1], strain) || !matlib_number(f[2], stress)) return refuse(line_no, "a bad number");
            // Tested before the point is added: with 999 points held another is taken, with 1000
            // it is refused.
            if (m.curve.size() / 2 >= SFMAT_MAX_CURVE_POINTS) return refuse(line_no, "more than 1000 curve points");
            m.curve.push_back(strain);
            m.curve.push_back(stress);
            continue;
        }
        std::size_t k = 0;
        while (k < kMatlibKeywordCount && word != kMatlibKeywords[k].word) ++k;
        if (k == kMatlibKeywordCount) return refuse(line_no, "an unknown keyword");
        if (seen[k]) return refuse(line_no, std::string(kMatlibKeywords[k].word) + " twice");
        seen[k] = true;
        const bool three = kMatlibKeywords[k].triple && (m.type == SFMAT_ORTHOTROPIC || m.type == SFMAT_ANISOTROPIC);
        const std::size_t n = three ? 3 : 1;
        if (f.size() != n + 1) return refuse(line_no, three ? "a triple without three values" : "not one value");
        auto* values = reinterpret_cast<double*>(reinterpret_cast<char*>(&m.props) + kMatlibKeywords[k].offset);
        // For isotropic materials and fluids only the first value is written. The other two are
        // still 0, which the check at END reads as "same as the first" and fills in.
        for (std::size_t i = 0; i < n; ++i)
            if (!matlib_number(f[i + 1], values[i])) return refuse(line_no, "a bad number");
    }
    // A missing END has no line of its own, so the refusal names the line where the block began.
    if (in_block) return refuse(m.line, "a material's block without END");
    return out;
}

}  // namespace host::analysis
