// Sheet-metal design utilities: the preferences of a part (part data, undo,
// part files) and the standards table filled by the standards interpreter.
#include "host/apps/smd/smdutl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/platform/tcl/tcl.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"

namespace pf = host::part_file;

namespace {

// ---- Preferences ------------------------------------------------------------

struct Prefs {
    // general
    int display_seq_labels = 1;
    // The use flags in this struct hold 0 or 1 when they come through their setters, which reduce
    // any other value to 1.
    int use_stds = 0;
    int chk_stds = 0;
    // Like the other texts here, it must not be empty and may have at most SMDUTL_TEXT_CHARS
    // characters. The setters and the part-file reader both enforce this.
    std::string baf = FLANGE_DEFAULT_BAF;
    std::string matl_type = SMDUTL_DEF_MATERIAL;
    // Kept as text, exactly as it was given, but the text must read as a number above 0.
    std::string thickness = SMDUTL_DEF_THICKNESS;
    int line_color = 1;
    int enforce_cre_state = 0;
    int use_global_thickness = 0;
    int thickness_type = 0;
    int use_global_radius = 0;
    // Must stay above 0. Callers set and ask it as a float, though it is kept as a double.
    double global_radius = 1.0;
    int radius_type = 0;
    int use_global_angle = 0;
    // Must stay above 0 and at most 180.
    double global_angle = 90.0;
    int angle_type = 0;
    int baf_option = 0;
    int use_global_baf = 0;
    // flat pattern
    double angle_tol = 0.5;
    double chord_tol = 0.01;
    double grid_size = 0.0;  // no grid: the flat patterns of this host lie on none
    int layer = 1;
    int constraint = 0;
    // Only 0 and 1 are accepted.
    int location = 0;
    int curve_set = 0;
    int tangent_lines = 1;
    int center_lines = 1;
    int formblk_lines = 0;
    int contour_lines = 1;
    int mult_fp = 0;
    int auto_update = 1;
    int use_baf = 1;
    std::string fp_name = SMDUTL_DEF_FP_NAME;
};

// The table is created on first use, so it works whatever order the statics of different sources
// are initialised in. It is never deleted, so code running at program exit can still reach it.
host::TagTable<Prefs>& rows() {
    static auto* const t = new host::TagTable<Prefs>("sheet-metal preferences");
    return *t;
}
// Calls rows() during static initialisation, so the table exists before the first preference is
// asked or set.
const bool rows_registered = (rows(), true);

const Prefs& defaults() {
    static const Prefs d;
    return d;
}

// Asking creates no row: part 0 and a part without a row read the shared defaults. The result is a
// reference into the table or the defaults, so copy what must outlast a change to the preferences.
const Prefs& read(unsigned int part) {
    const Prefs* p = part != 0 ? rows().find(part) : nullptr;
    return p ? *p : defaults();
}

// The part's row to change (made from the defaults on its first change).
Prefs& edit(const host::Call& call, unsigned int part) {
    call.live(part);
    // An existing row is changed in place. Otherwise a full copy of the defaults is stored, and
    // from then on the part keeps all its preferences, not just the changed one.
    if (Prefs* p = rows().edit(part)) return *p;
    Prefs& p = rows()[part];
    p = defaults();
    return p;
}

// The texts handed out are fresh copies that the caller gives back with SM_free; later changes to
// the preference do not reach them.
char* copy(const std::string& s) { return SM_string_copy(s.c_str()); }

// Raises for a null text, for one above the limit and, unless allowed, for an empty one. The
// setters call it before edit, so a refused text does not create a row for the part.
void check_text(const host::Call& call, const char* text, bool may_be_empty) {
    call.need(text, "the text");
    const std::size_t n = std::strlen(text);
    if (n > SMDUTL_TEXT_CHARS) call.fail(HOST_ERR_BAD_ARGUMENT, "a text of %zu characters (at most %d)", n, SMDUTL_TEXT_CHARS);
    if (n == 0 && !may_be_empty) call.fail(HOST_ERR_BAD_ARGUMENT, "an empty text");
}

bool parse_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail.
    errno = 0;
    value = std::strtod(s, &end);
    // The whole text must be used up: "1.5" passes and "1.5mm" does not. The range error stops
    // "1e999", and isfinite stops "inf" and "nan", which strtod itself accepts. The output has
    // been written even when the answer is false.
    return errno == 0 && end != s && *end == '\0' && std::isfinite(value);
}

}  // namespace

namespace host::smdutl {

const char* fp_prefs_problem(double angle_tol, double chord_tol, double grid_size, int location, const char* name) {
    // The tests are written as not above 0 instead of at most 0, because every comparison with a
    // NaN is false and this form rejects it. The answer is a constant text naming the first
    // problem, or null when there is none.
    if (!(angle_tol > 0)) return "the angle tolerance is not above 0";
    if (!(chord_tol > 0)) return "the chord tolerance is not above 0";
    if (!(grid_size >= 0)) return "the grid size is below 0";
    if (location != 0 && location != 1) return "the location is neither 0 nor 1";
    if (!name) return "the name is null";
    const std::size_t n = std::strlen(name);
    if (n == 0) return "the name is empty";
    if (n > SMDUTL_TEXT_CHARS) return "the name is too long";
    return nullptr;
}

}  // namespace host::smdutl

// Integer preferences and flags: one ask and one set routine each.
#define SMDUTL_INT_PREF(ask, set, field, is_flag)               \
    extern "C" int ask(unsigned int part) {                    \
        HOST_ENTRY(part);                                      \
        return read(part).field;                               \
    }                                                          \
    extern "C" void set(unsigned int part, int value) {        \
        auto call = HOST_ENTRY(part, value);                   \
        edit(call, part).field = (is_flag) ? value != 0 : value; \
    }

// Each line makes an ask and a set routine for one field. With true the setter stores 0 or 1, so
// setting 5 reads back as 1; with false the integer is stored as given, with no range check.
SMDUTL_INT_PREF(SMDUTL_ask_display_seq_labels, SMDUTL_set_display_seq_labels, display_seq_labels, true)
SMDUTL_INT_PREF(SMDUTL_ask_use_stds_flag, SMDUTL_set_use_stds_flag, use_stds, true)
SMDUTL_INT_PREF(SMDUTL_ask_chk_stds_flag, SMDUTL_set_chk_stds_flag, chk_stds, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_line_color, SMDUTL_set_def_line_color, line_color, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_enforce_cre_state, SMDUTL_set_def_enforce_cre_state, enforce_cre_state, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_use_global_thickness, SMDUTL_set_def_use_global_thickness, use_global_thickness, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_thickness_type, SMDUTL_set_def_thickness_type, thickness_type, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_use_global_radius, SMDUTL_set_def_use_global_radius, use_global_radius, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_radius_type, SMDUTL_set_def_radius_type, radius_type, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_use_global_angle, SMDUTL_set_def_use_global_angle, use_global_angle, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_angle_type, SMDUTL_set_def_angle_type, angle_type, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_baf_option, SMDUTL_set_def_baf_option, baf_option, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_use_global_baf, SMDUTL_set_use_global_baf, use_global_baf, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_fp_layer, SMDUTL_set_def_fp_layer, layer, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_fp_constraint, SMDUTL_set_def_fp_constraint, constraint, false)
SMDUTL_INT_PREF(SMDUTL_ask_def_fp_curve_set, SMDUTL_set_def_fp_curve_set, curve_set, false)
SMDUTL_INT_PREF(SMDUTL_out_fp_tangent_lines, SMDUTL_set_def_fp_tang_lines, tangent_lines, true)
SMDUTL_INT_PREF(SMDUTL_output_fp_center_lines, SMDUTL_set_def_fp_centlines, center_lines, true)
SMDUTL_INT_PREF(SMDUTL_output_fp_formblk_lines, SMDUTL_set_def_fp_formblk_lines, formblk_lines, true)
SMDUTL_INT_PREF(SMDUTL_output_fp_contour_lines, SMDUTL_set_def_fp_contour_lines, contour_lines, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_fp_mult_fp, SMDUTL_set_def_fp_mult_fp, mult_fp, true)
SMDUTL_INT_PREF(SMDUTL_ask_def_fp_auto_update, SMDUTL_set_def_fp_auto_update, auto_update, true)
SMDUTL_INT_PREF(SMDUTL_ask_fp_use_baf, SMDUTL_set_fp_use_baf, use_baf, true)

#undef SMDUTL_INT_PREF

extern "C" int SMDUTL_ask_def_fp_location(unsigned int part) {
    HOST_ENTRY(part);
    return read(part).location;
}
extern "C" void SMDUTL_set_def_fp_location(unsigned int part, int location) {
    auto call = HOST_ENTRY(part, location);
    // The integer macro has no place for a range check, so this pair is written out. The check
    // comes before edit, so a refused value changes nothing.
    if (location != 0 && location != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "location %d is neither 0 nor 1", location);
    edit(call, part).location = location;
}

// Real preferences: `rule` is what the value must keep.
#define SMDUTL_REAL_PREF(type, ask, set, field, rule, what)                           \
    extern "C" type ask(unsigned int part) {                                         \
        HOST_ENTRY(part);                                                            \
        return static_cast<type>(read(part).field);                                  \
    }                                                                                \
    extern "C" void set(unsigned int part, type value) {                             \
        auto call = HOST_ENTRY(part, value);                                         \
        const double v = value;                                                      \
        if (!(rule)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %g", what, v);             \
        edit(call, part).field = v;                                                  \
    }

// The rule is an expression over v, the value as a double inside the macro. A NaN fails each of
// these comparisons and is refused. A float is widened before it is stored, so 0.1f is kept as
// about 0.1000000015.
SMDUTL_REAL_PREF(float, SMDUTL_ask_def_global_radius, SMDUTL_set_def_global_radius, global_radius, v > 0,
                 "a global radius not above 0:")
SMDUTL_REAL_PREF(float, SMDUTL_ask_def_global_angle, SMDUTL_set_def_global_angle, global_angle, v > 0 && v <= 180,
                 "a global angle outside 0 to 180:")
SMDUTL_REAL_PREF(double, SMDUTL_ask_def_fp_angle_tol, SMDUTL_set_def_fp_angle_tol, angle_tol, v > 0,
                 "an angle tolerance not above 0:")
SMDUTL_REAL_PREF(double, SMDUTL_ask_def_fp_chord_tol, SMDUTL_set_def_fp_chord_tol, chord_tol, v > 0,
                 "a chord tolerance not above 0:")
SMDUTL_REAL_PREF(double, SMDUTL_ask_def_fp_grid_size, SMDUTL_set_def_fp_grid_size, grid_size, v >= 0,
                 "a grid size below 0:")

#undef SMDUTL_REAL_PREF

extern "C" void SMDUTL_ask_def_baf(unsigned int part, char** formula) {
    auto call = HOST_ENTRY(part, formula);
    // The output pointer is checked before the copy is made, so a null one does not leave an
    // allocated text without an owner.
    call.need(formula, "the formula output");
    *formula = copy(read(part).baf);
}
extern "C" char* SMDUTL_ask_def_matl_type(unsigned int part) {
    HOST_ENTRY(part);
    return copy(read(part).matl_type);
}
extern "C" char* SMDUTL_ask_def_thickness(unsigned int part) {
    HOST_ENTRY(part);
    return copy(read(part).thickness);
}
extern "C" char* SMDUTL_ask_def_fp_name(unsigned int part) {
    HOST_ENTRY(part);
    return copy(read(part).fp_name);
}

extern "C" void SMDUTL_set_def_baf(unsigned int part, const char* formula) {
    auto call = HOST_ENTRY_TEXT(formula, part);
    check_text(call, formula, false);
    edit(call, part).baf = formula;
}
extern "C" void SMDUTL_set_def_matl_type(unsigned int part, const char* material) {
    auto call = HOST_ENTRY_TEXT(material, part);
    check_text(call, material, false);
    edit(call, part).matl_type = material;
}
extern "C" void SMDUTL_set_def_thickness(unsigned int part, const char* thickness) {
    auto call = HOST_ENTRY_TEXT(thickness, part);
    check_text(call, thickness, false);
    double v = 0;
    // The number is parsed only to check it. The text itself is stored, so "1.50" comes back as
    // "1.50".
    if (!parse_number(thickness, v) || !(v > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "thickness \"%s\" is no number above 0", thickness);
    edit(call, part).thickness = thickness;
}
extern "C" void SMDUTL_set_def_fp_name(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    check_text(call, name, false);
    edit(call, part).fp_name = name;
}

// ---- The part-file section ---------------------------------------------------

namespace {

// Stands at the head of each section, and the reader refuses any other value. Raise it whenever
// the fields or their order change.
constexpr std::uint32_t kSectionVersion = 1;

// The fields in the file's order: f(i32 field) / f(f64 field) / f(string).
template <class P, class I, class R, class S>
void each_field(P& p, I&& i32, R&& f64, S&& str) {
    // One list serves both directions: the writer passes const preferences, the reader ones to be
    // filled. This order is the file's layout, with no names or lengths around the fields, so
    // moving, adding or dropping a line makes existing sections unreadable.
    i32(p.display_seq_labels);
    i32(p.use_stds);
    i32(p.chk_stds);
    str(p.baf);
    str(p.matl_type);
    str(p.thickness);
    i32(p.line_color);
    i32(p.enforce_cre_state);
    i32(p.use_global_thickness);
    i32(p.thickness_type);
    i32(p.use_global_radius);
    f64(p.global_radius);
    i32(p.radius_type);
    i32(p.use_global_angle);
    f64(p.global_angle);
    i32(p.angle_type);
    i32(p.baf_option);
    i32(p.use_global_baf);
    f64(p.angle_tol);
    f64(p.chord_tol);
    f64(p.grid_size);
    i32(p.layer);
    i32(p.constraint);
    i32(p.location);
    i32(p.curve_set);
    i32(p.tangent_lines);
    i32(p.center_lines);
    i32(p.formblk_lines);
    i32(p.contour_lines);
    i32(p.mult_fp);
    i32(p.auto_update);
    i32(p.use_baf);
    str(p.fp_name);
}

void write_prefs(pf::Writer& out, const pf::SaveContext& ctx) {
    const Prefs* p = rows().find(ctx.part);
    // When such a part is loaded again it has no row either, and so reads whatever the defaults
    // are at that time.
    if (!p) return;  // the defaults: nothing to keep
    out.u32(kSectionVersion);
    each_field(
        *p, [&](int v) { out.i32(v); }, [&](double v) { out.f64(v); }, [&](const std::string& s) { out.str(s); });
}

void read_prefs(pf::Reader& in, pf::LoadContext& ctx) {
    if (in.u32() != kSectionVersion) throw pf::FormatError("sheet-metal preferences of an unknown version");
    // Everything is read into a local and checked first. A section that fails halfway throws
    // before the table is touched.
    Prefs p;
    each_field(
        p, [&](int& v) { v = in.i32(); }, [&](double& v) { v = in.f64(); }, [&](std::string& s) { s = in.str(); });
    // The values from the file must meet the same limits as those given to the setters, because
    // the rest of the code relies on them without checking again.
    for (const std::string* s : {&p.baf, &p.matl_type, &p.thickness, &p.fp_name})
        if (s->empty() || s->size() > SMDUTL_TEXT_CHARS) throw pf::FormatError("a sheet-metal preference text out of bounds");
    double t = 0;
    if (!parse_number(p.thickness, t) || !(t > 0)) throw pf::FormatError("a sheet-metal default thickness that is no size");
    if (host::smdutl::fp_prefs_problem(p.angle_tol, p.chord_tol, p.grid_size, p.location, p.fp_name.c_str()))
        throw pf::FormatError("flat-pattern preferences out of bounds");
    if (!(p.global_radius > 0) || !(p.global_angle > 0 && p.global_angle <= 180))
        throw pf::FormatError("a global radius or angle out of bounds");
    // Left-over bytes mean that the section and the field list do not match, even if each value
    // looked plausible.
    if (!in.done()) throw pf::FormatError("bytes after the sheet-metal preferences");
    rows()[ctx.part] = std::move(p);
}

// Ties the four-letter section mark to its writer and reader during static initialisation. The
// mark is part of the file format and must not change.
const bool section_registered = (pf::register_section({{'S', 'M', 'D', 'P'}, write_prefs, read_prefs}), true);

// ---- Standards ----------------------------------------------------------------

struct Standard {
    std::string material;
    double thickness = 0;
    // In the order given and never empty, since smd_std refuses a row without a radius. The first
    // one is what a radius violation suggests.
    std::vector<double> radii;
    // Empty when the standard was defined without a formula.
    std::string baf;
};

// One table for the whole process, not one per part. smd_std keeps at most one row for a material
// and thickness; smd_clear_stds and a host reset empty it.
std::vector<Standard> g_standards;
const bool standards_reset =
    (host::register_service_reset("sheet-metal standards", [] { g_standards.clear(); }), true);

bool same_material(const std::string& a, const std::string& b) {
    // The lengths are compared first because std::equal takes the second text to be at least as
    // long as the first. The cast to unsigned char is needed because tolower is undefined for
    // negative characters.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The tolerance is absolute up to 1 and relative above it: 1e-9 for a size of 0.5, 2.5e-7 for 250.
// This absorbs rounding from parsing and expressions without merging sizes that really differ.
bool same_size(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// The pointer leads into the vector, so it is good only until the next smd_std, smd_clear_stds or
// reset.
const Standard* find_standard(const std::string& material, double thickness) {
    for (const Standard& s : g_standards)
        if (same_material(s.material, material) && same_size(s.thickness, thickness)) return &s;
    return nullptr;
}

void say(char result[TCL_RESULT_CHARS], const std::string& text) {
    // snprintf cuts a message that is too long and still ends it with a null, so the result buffer
    // cannot overflow.
    std::snprintf(result, TCL_RESULT_CHARS, "%s", text.c_str());
}

int cmd_std(void*, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]) {
    // argv[0] is the command's own name, so three arguments give 4 and the optional formula makes
    // it 5. The commands answer 1 for an error, with its message in result, and 0 for success.
    if (argc < 4 || argc > 5) {
        say(result, "wrong # args: should be \"smd_std material thickness radii ?formula?\"");
        return 1;
    }
    // The row is built aside and stored only after all the checks, so a faulty command leaves the
    // standards as they were.
    Standard s;
    s.material = argv[1];
    if (s.material.empty() || s.material.size() > SMDUTL_TEXT_CHARS) {
        say(result, "smd_std: the material must have 1 to 256 characters");
        return 1;
    }
    if (!parse_number(argv[2], s.thickness) || !(s.thickness > 0)) {
        say(result, std::string("smd_std: thickness \"") + argv[2] + "\" is no number above 0");
        return 1;
    }
    // The radii arrive as one argument, split at white space: "1.5 2 3" gives three. A single bad
    // word refuses the whole command.
    std::istringstream words(argv[3]);
    for (std::string w; words >> w;) {
        double r = 0;
        if (!parse_number(w, r) || !(r > 0)) {
            say(result, "smd_std: bend radius \"" + w + "\" is no number above 0");
            return 1;
        }
        s.radii.push_back(r);
    }
    if (s.radii.empty()) {
        say(result, "smd_std: no bend radius");
        return 1;
    }
    if (argc == 5) {
        s.baf = argv[4];
        if (s.baf.size() > SMDUTL_TEXT_CHARS) {
            say(result, "smd_std: the formula is longer than 256 characters");
            return 1;
        }
    }
    // Defining a material and thickness again replaces the old row in its place, radii and formula
    // included, so a lookup finds one answer. The material is compared without regard to case.
    auto same = std::find_if(g_standards.begin(), g_standards.end(), [&](const Standard& o) {
        return same_material(o.material, s.material) && same_size(o.thickness, s.thickness);
    });
    if (same != g_standards.end()) *same = std::move(s);
    else g_standards.push_back(std::move(s));
    // The command's result is the number of standards now held; a replacement leaves it unchanged.
    say(result, std::to_string(g_standards.size()));
    return 0;
}

int cmd_clear(void*, int argc, const char* const[], char result[TCL_RESULT_CHARS]) {
    if (argc != 1) {
        say(result, "wrong # args: should be \"smd_clear_stds\"");
        return 1;
    }
    g_standards.clear();
    return 0;
}

// Made on the first request and then kept. The reset above clears the standards but not this
// interpreter, so its commands stay defined.
TCL_interp_t* g_interp = nullptr;

template <class T>
T* alloc_zeroed(std::size_t n) {
    // At least one element is allocated, so n = 0 still gives a real block. Filling with zero
    // bytes suits only plain structs and numbers; do not use this for types with constructors.
    void* block = SM_alloc(sizeof(T) * std::max<std::size_t>(n, 1));
    std::memset(block, 0, sizeof(T) * std::max<std::size_t>(n, 1));
    return static_cast<T*>(block);
}

struct Sizes {
    bool have = false;
    double thickness = 0;
    double radius = 0;
};

Sizes sizes_of(unsigned int feature) {
    // have stays false until both values have been read, and callers must not use the sizes before
    // that.
    Sizes s;
    if (SMDUTL_ask_smd_feature_type(feature) < 0) return s;
    const unsigned int t = FREC_ask_parm_exp(feature, "Thickness");
    const unsigned int r = FREC_ask_parm_exp(feature, "Radius");
    // A sheet-metal feature without a thickness or radius parameter has nothing to compare and is
    // passed over, not reported.
    if (t == 0 || r == 0) return s;
    if (EXP_ask_value_of_exp(t, &s.thickness) != 0 || EXP_ask_value_of_exp(r, &s.radius) != 0) return s;
    s.have = true;
    return s;
}

void check_features(const unsigned int* features, int count, SMDUTL_std_chk_result_t** result) {
    std::vector<SMDUTL_std_violation_t> found;
    for (int i = 0; i < count; ++i) {
        const unsigned int f = features[i];
        const Sizes s = sizes_of(f);
        if (!s.have) continue;
        // The material comes from the part the feature belongs to, so features of several parts
        // can be checked in one call, each against its own. A part without preferences uses the
        // default material.
        const std::string material = read(PART_ask_part_of_object(f)).matl_type;
        const Standard* row = find_standard(material, s.thickness);
        if (!row) {
            // 0 means no thickness found yet, which works because standards are above 0. For 1.4
            // against 1.0 and 2.0 the distances are 0.4 and 0.6, so 1.0 is suggested. It stays 0
            // when the material has no standard at all.
            double nearest = 0;
            for (const Standard& o : g_standards)
                if (same_material(o.material, material) &&
                    (nearest == 0 || std::fabs(o.thickness - s.thickness) < std::fabs(nearest - s.thickness)))
                    nearest = o.thickness;
            found.push_back({f, SMDUTL_STD_THICKNESS, s.thickness, nearest});
            // Without a row there are no radii to compare with, so a feature gets at most one
            // violation, the thickness first.
            continue;
        }
        // The suggested radius is the first one listed for the standard, not the nearest.
        if (std::none_of(row->radii.begin(), row->radii.end(), [&](double r) { return same_size(r, s.radius); }))
            found.push_back({f, SMDUTL_STD_RADIUS, s.radius, row->radii.front()});
    }
    SMDUTL_std_violation_t* violations = nullptr;
    // With nothing broken the violations pointer stays null and the count 0.
    if (!found.empty()) {
        violations = alloc_zeroed<SMDUTL_std_violation_t>(found.size());
        std::copy(found.begin(), found.end(), violations);
    }
    SMDUTL_std_chk_result_t* out = nullptr;
    // If the second allocation fails, the first block has no owner yet, so it is given back here
    // before the error goes on.
    try {
        out = alloc_zeroed<SMDUTL_std_chk_result_t>(1);
    } catch (...) {
        host::memory::take_back(violations);
        throw;
    }
    out->violations = violations;
    out->count = static_cast<int>(found.size());
    out->kind = found.empty() ? SMDUTL_STD_CHK_OK : SMDUTL_STD_CHK_BROKEN;
    *result = out;
}

}  // namespace

namespace host::smdutl {
int standards_count() { return static_cast<int>(g_standards.size()); }
}  // namespace host::smdutl

extern "C" void* SMDUTL_ask_smd_stds_interp(void) {
    HOST_ENTRY();
    if (!g_interp) {
        // The interpreter is kept in a local until both commands are defined. A failure on the way
        // leaves g_interp null, and the next request starts again.
        TCL_interp_t* interp = TCL_create_interp();
        TCL_define_command(interp, "smd_std", cmd_std, nullptr);
        TCL_define_command(interp, "smd_clear_stds", cmd_clear, nullptr);
        g_interp = interp;
    }
    return g_interp;
}

extern "C" void SMDUTL_ask_standards(const char* query, SMDUTL_std_result_t** result) {
    auto call = HOST_ENTRY_TEXT(query, result);
    call.need(query, "the query");
    call.need(result, "the result output");
    std::string material, thickness;
    bool have_material = false, have_thickness = false;
    std::istringstream words(query);
    // Reads pairs of a keyword and one word, as in "MATERIAL STEEL THICKNESS 1.5", in either
    // order. Unknown words are skipped, and when a keyword is repeated its last value counts.
    for (std::string w; words >> w;) {
        if (w == "MATERIAL" || w == "material") {
            // A keyword at the end of the query has no value to read. The flag then stays false
            // and the failed stream also ends the loop.
            have_material = static_cast<bool>(words >> material);
        } else if (w == "THICKNESS" || w == "thickness") {
            have_thickness = static_cast<bool>(words >> thickness);
        }
    }
    double t = 0;
    // A missing keyword or a thickness that is no number is not an error; it gives the same
    // no-match answer as an unknown standard.
    const Standard* row = have_material && have_thickness && parse_number(thickness, t) ? find_standard(material, t)
                                                                                        : nullptr;
    // Allocated before the row is looked at, because a no-match is answered with a record too, one
    // the caller must also free. Its zeroed pointers tell the cleanup below which blocks were
    // really made.
    auto* out = alloc_zeroed<SMDUTL_std_result_t>(1);
    if (!row) {
        out->kind = SMDUTL_STD_NO_MATCH;
        *result = out;
        return;
    }
    // The record goes out whole or not at all.
    try {
        out->material = copy(row->material);
        out->baf = copy(row->baf);
        out->radii = alloc_zeroed<double>(row->radii.size());
    } catch (...) {
        for (void* block : {static_cast<void*>(out->material), static_cast<void*>(out->baf),
                            static_cast<void*>(out->radii), static_cast<void*>(out)})
            if (block) host::memory::take_back(block);
        throw;
    }
    std::copy(row->radii.begin(), row->radii.end(), out->radii);
    out->n_radii = static_cast<int>(row->radii.size());
    // This is the thickness of the standard, which may differ from the one asked for within the
    // tolerance.
    out->thickness = row->thickness;
    out->kind = SMDUTL_STD_FOUND;
    *result = out;
}

extern "C" void SMDUTL_chk_entire_part_stds(unsigned int part, SMDUTL_std_chk_result_t** result) {
    auto call = HOST_ENTRY(part, result);
    call.live(part);
    call.need(result, "the result output");
    // All features of the part are passed on; check_features skips those that are no sheet metal.
    const std::vector<unsigned int> features = host::feature::features_of_part(part);
    check_features(features.data(), static_cast<int>(features.size()), result);
}

extern "C" void SMDUTL_chk_feature_stds(const unsigned int* features, int count, SMDUTL_std_chk_result_t** result) {
    auto call = HOST_ENTRY(features, count, result);
    if (count > 0) call.need(features, "the features");
    // Must come before the vector is sized, since a negative count cast to size_t would ask for an
    // enormous block. A count of 0 is valid, even with null features, and gives a result without
    // violations.
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d", count);
    call.need(result, "the result output");
    // The features' records are their entity ids.
    std::vector<unsigned int> tags(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // All ids are translated before any check starts, so one bad id refuses the whole call.
        // The violations then carry the translated objects, not the ids the caller passed in.
        tags[static_cast<std::size_t>(i)] = CM_ask_eid_of_object(features[i]);
        if (tags[static_cast<std::size_t>(i)] == 0)
            call.fail(HOST_ERR_BAD_ARGUMENT, "entity id %u names no object", features[i]);
    }
    check_features(tags.data(), count, result);
}

extern "C" void SMDUTL_free_std_results(SMDUTL_std_result_t* result) {
    HOST_ENTRY(result);
    // A null result is accepted and does nothing. The inner blocks go first, because their
    // pointers are read from the record that is freed last.
    if (!result) return;
    SM_free(result->material);
    SM_free(result->baf);
    SM_free(result->radii);
    SM_free(result);
}

extern "C" void SMDUTL_free_std_chk_results(SMDUTL_std_chk_result_t* result) {
    HOST_ENTRY(result);
    if (!result) return;
    // The violations are a single block, so one call releases them however many there are.
    SM_free(result->violations);
    SM_free(result);
}
