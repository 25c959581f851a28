// The drafting preferences as one record: 100 integer slots, 70 real slots
// and the radius and diameter symbol texts, read from and written to the
// host's three preference blocks (the dimension block dimspc_, the line and
// lettering block dmcfwp_, the crosshatch block xhatch_), for the current
// settings and for one annotation; and the two old numbered entries.
//
// The setter skips what it cannot take (an integer out of its slot's range,
// a real that is not finite) and keeps going; it runs under an undo mark, so
// that a host error part-way leaves every setting as it was.
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/text.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace kx::drf {
namespace {

static_assert(KX_DRF_INT_PREFERENCES == DPREF_INTS && KX_DRF_REAL_PREFERENCES == DPREF_REALS);

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// Characters a caller's symbol text buffer receives (and its terminator).
constexpr std::size_t kSymbolChars = KX_DRF_SYMBOL_TEXT_SIZE - 1;
// The crosshatch tolerance is never taken below this.
constexpr double kLeastHatchTolerance = 0.00005;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMetresPerInch = 0.0254;
constexpr double kInchesPerMetre = 39.37007874015748;

// ---- where the slots live ----

// The first slot of the line and lettering block, and of its lettering reals.
constexpr int kFirstAttribute = 41;
constexpr int kLastAttribute = 89;
constexpr int kFirstLettering = 32;
constexpr int kLastLettering = 47;
constexpr int kMaterialSlot = 31;
constexpr int kRadiusKindSlot = 17;
constexpr int kDiameterKindSlot = 18;
constexpr int kAngularToleranceUnitsSlot = 15;
constexpr int kSizeModeSlot = 25;
constexpr int kConversionUnitsSlot = 13;
constexpr int kMetricScaleSlot = 20;
constexpr int kPairConversionSlot = 93;
constexpr int kLastSetInt = 93;  // 94 to 99 are spare
constexpr int kLastReal = 51;    // 52 to 69 are spare

bool in_attributes(int slot) { return slot >= kFirstAttribute && slot <= kLastAttribute; }
bool in_lettering(int slot) { return slot >= kFirstLettering && slot <= kLastLettering; }

double& int_place(int slot) { return dimspc_[DIMSPC_INT(slot)]; }

// A whole number as the dimension block holds it (a double); what is not a
// number of the int's range reads as 0.
int whole(double value) {
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(std::lround(value));
}

int read_int(int slot) {
    if (in_attributes(slot)) return dmcfwp_.attributes[slot - kFirstAttribute];
    return whole(int_place(slot));
}

void write_int(int slot, int value) {
    if (in_attributes(slot)) dmcfwp_.attributes[slot - kFirstAttribute] = value;
    else int_place(slot) = value;
}

// The host's place of a real slot (not the spare ones).
double& real_place(int slot) {
    if (in_lettering(slot)) return dmcfwp_.lettering[slot - kFirstLettering];
    switch (slot) {
        case 11: return xhatch_.angle;
        case 12: return xhatch_.distance;
        case 13:
        case 51: return xhatch_.tolerance;
        default: return dimspc_[DIMSPC_REAL(slot)];
    }
}

// ---- what set takes ----

enum class Rule { Range, Denominator, Font, TextFont, Special };

struct IntRule {
    Rule rule;
    int lo = 0, hi = 0;
};

constexpr IntRule range(int lo, int hi) { return {Rule::Range, lo, hi}; }
constexpr IntRule kOnOff = range(0, 1);
constexpr IntRule kDecimals = range(0, 9);
constexpr IntRule kDenominator{Rule::Denominator};
constexpr IntRule kColor = range(1, 15);
constexpr IntRule kLineFont = range(1, 7);
constexpr IntRule kWidth = range(1, 3);

// The rule of an integer slot of the dimension block.
IntRule dimension_rule(int slot) {
    switch (slot) {
        case 0: return range(1, 3);
        case 1: return range(1, 2);
        case 2: return range(1, 4);
        case 3:
        case 4: return kDecimals;
        case 5: return kDenominator;
        case 6: return range(1, 13);
        case 7: return range(1, 4);
        case 8: return range(1, 6);
        case 9: return range(1, 5);
        case 10: return range(1, 3);
        case 11: return range(1, 5);
        case 12: return range(1, 3);
        case 13: return range(1, 5);
        case 14: return range(1, 4);
        case 15: return range(1, 4);
        case 16: return range(1, 2);
        case 19: return range(1, 5);
        case 20: return range(1, 5);
        case 21: return range(1, 4);
        case 22:
        case 23: return kDecimals;
        case 24: return kDenominator;
        case 25: return range(1, 2);
        case 26: return {Rule::Font};
        case 27:
        case 28: return range(1, 3);
        case 29: return range(1, 6);
        case 30: return range(1, 9);
        case 32: return range(1, 4);
        case 33:
        case 34:
        case 35:
        case 36: return kOnOff;
        case 37: return range(1, 6);
        case 38:
        case 39: return range(1, 2);
        case 40: return range(1, 3);
        case 90:
        case 91: return kOnOff;
        case 92: return range(1, 10);
        case 93: return kOnOff;
        default: return {Rule::Special};
    }
}

// The rule of an integer slot of the line and lettering block: eight line
// groups (colour, font, width), two pairs (colour, width), three more line
// groups, four text groups (colour, character font, width).
IntRule attribute_rule(int slot) {
    constexpr IntRule line[3] = {kColor, kLineFont, kWidth};
    constexpr IntRule text[3] = {kColor, {Rule::TextFont}, kWidth};
    if (slot <= 64) return line[(slot - 41) % 3];
    if (slot <= 68) return slot % 2 == 1 ? kColor : kWidth;
    if (slot <= 77) return line[(slot - 69) % 3];
    return text[(slot - 78) % 3];
}

IntRule rule_of(int slot) { return in_attributes(slot) ? attribute_rule(slot) : dimension_rule(slot); }

// A character font of the work part's font table (none without a work part).
bool font_of_work_part(int font) {
    if (font < 0) return false;
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) return false;
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
    return JQFONT_is_font(table, font) != 0;
}

bool accepted(int slot, int value) {
    const IntRule r = rule_of(slot);
    switch (r.rule) {
        case Rule::Range: return value >= r.lo && value <= r.hi;
        case Rule::Denominator: return value >= 1 && value <= 64 && (value & (value - 1)) == 0;
        case Rule::Font: return font_of_work_part(value);
        case Rule::TextFont: return value >= 1 && font_of_work_part(value);
        case Rule::Special: return false;
    }
    return false;
}

// ---- texts ----

void free_text(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text>;
void free_locale(char* text) { TEXT_free_locale(text); }
using locale_ptr = kx::held<char, free_locale>;

// The host's characters of a text.
std::string bytes_of(TEXT_p_t text) {
    std::string bytes(static_cast<std::size_t>(TEXT_strlen(text)) + 1, '\0');
    TEXT_strcpy(bytes.data(), text);
    bytes.pop_back();
    return bytes;
}

// The text in the caller's code set, whole: the host's characters in text
// mode 1, else converted to the locale's code set.
std::string to_user(TEXT_p_t text) {
    if (kx::text_mode() == 1) return bytes_of(text);
    const locale_ptr local(TEXT_to_locale_sized(text, -1));
    return local.get();
}

// A caller's string as a host text, by the session's text mode.
TEXT_p_t from_user(const char* string) {
    return kx::text_mode() == 1 ? TEXT_create_string(string) : TEXT_init_string(string);
}

// A symbol text as the host keeps it, in the caller's code set, without
// its end mark.
std::string symbol_to_user(TEXT_p_t text) {
    const std::string bytes = bytes_of(text);
    if (bytes.empty() || bytes.back() != DPREF_TEXT_END) return to_user(text);
    const text_ptr cut(TEXT_truncate(text, static_cast<int>(bytes.size()) - 1));
    return to_user(cut.get());
}

// A symbol text for the host: the characters and the end mark.
TEXT_p_t marked(std::string bytes) {
    bytes.push_back(static_cast<char>(DPREF_TEXT_END));
    return TEXT_create_string(bytes.c_str());
}

// The bytes of the first n characters of a text in the host's characters
// (UTF-8: a character's further bytes are 10xxxxxx).
std::size_t first_chars(const std::string& bytes, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n && at < bytes.size(); ++k) {
        ++at;
        while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// The caller's own symbol text: converted, cut after its sixth character,
// with the end mark.
TEXT_p_t user_symbol(const char* string) {
    text_ptr text(from_user(string));
    const std::string bytes = bytes_of(text.get());
    const std::size_t keep = first_chars(bytes, DPREF_SYMBOL_MAX);
    if (keep < bytes.size()) text.reset(TEXT_truncate(text.get(), static_cast<int>(keep)));
    return marked(bytes_of(text.get()));
}

// The kind of a symbol text: the place of the first predefined text it
// equals, else 3 (a text of the user's).
template <std::size_t N>
int symbol_kind(const std::string& text, const char* const (&predefined)[N], const int (&kinds)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == predefined[i]) return kinds[i];
    return 3;
}

constexpr const char* kRadiusTexts[] = {"R", "RAD", "SR", "CR"};
constexpr int kRadiusKinds[] = {1, 2, 4, 5};
constexpr const char* kDiameterTexts[] = {"DIA", "<O>", "S<O>"};
constexpr int kDiameterKinds[] = {1, 2, 4};

// The text that a radius kind stores (3: the caller's own).
TEXT_p_t radius_symbol(int kind, const char* own) {
    switch (kind) {
        case 2: return marked("RAD");
        case 3: return user_symbol(own);
        case 4: return marked("SR");
        case 5: return marked("CR");
        default: return marked("R");
    }
}

TEXT_p_t diameter_symbol(int kind, const char* own) {
    switch (kind) {
        case 2: return marked("<O>");
        case 3: return user_symbol(own);
        case 4: return marked("S<O>");
        default: return marked("DIA");
    }
}

// ---- the crosshatch definition file ----

// The file of the crosshatch block opened on the preferences' unit: 0 and
// the unit, or the status that ends the step (the file missing, of another
// form, or not to be opened).
int open_crosshatch_file(int* unit) {
    int found = 0;
    char path[1024] = {};
    k25h10a_(&found, path);
    if (found == 2) return KX_DRF_ERR_FORMAT_CROSSHATCH_DEFINITION_FILE;
    if (found != 0) return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
    int mode = 1;
    *unit = DPREF_CROSSHATCH_UNIT;
    fm1010_(path, &mode, unit);
    return *unit < 0 ? static_cast<int>(KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT) : 0;
}

// An open unit, closed on every way out.
struct OpenUnit {
    int unit;
    explicit OpenUnit(int opened) : unit(opened) {}
    OpenUnit(const OpenUnit&) = delete;
    OpenUnit& operator=(const OpenUnit&) = delete;
    ~OpenUnit() {
        kx::release([u = unit]() mutable {
            int mode = 0, status = 0;
            fm1400_(&u, &mode, &status);
        });
    }
};

// The current material's place in the file into *slot (0 when it is not
// there). A block that names no material has the file's first pattern,
// its default, as its material: the name it asks for is then empty, which
// the file does not hold, and the caller's rule for a place of 0 gives 1.
int material_place(int* slot) {
    int unit = 0;
    if (int st = open_crosshatch_file(&unit)) return st;
    const OpenUnit file{unit};
    int index = 0;
    k25h7pb_(&unit, xhatch_.name, &index);
    *slot = index;
    return 0;
}

// Makes material `number` of the file the current one.
int read_material(int number) {
    int unit = 0;
    if (int st = open_crosshatch_file(&unit)) return st;
    const OpenUnit file{unit};
    const int before = xhatch_.pattern;
    xhatch_.pattern = number;
    int status = 0;
    k25h7pa_(&unit, &status);
    if (status != 0) {
        xhatch_.pattern = before;
        return KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND;
    }
    // The reader gives the file's degrees: the block holds radians. The
    // hatch angle is the caller's slot 11 afterwards, unless that one is
    // skipped.
    xhatch_.angle *= kRadiansPerDegree;
    for (double& angle : xhatch_.further_angles) angle *= kRadiansPerDegree;
    return 0;
}

// ---- the reals ----

enum class Real { Angle, Signed, Magnitude, TextAngle, Dependent, HatchTolerance, WholeDegrees, Ignored };

Real real_kind(int slot) {
    switch (slot) {
        case 0:
        case 11:
        case 20:
        case 23:
        case 49: return Real::Angle;
        case 1:
        case 2:
        case 24:
        case 25:
        case 50: return Real::Signed;
        case 3: return Real::TextAngle;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 16: return Real::Dependent;
        case 13: return Real::HatchTolerance;
        case 27: return Real::WholeDegrees;
        case 51: return Real::Ignored;
        default: return Real::Magnitude;
    }
}

bool is_angle(int slot) {
    const Real k = real_kind(slot);
    return k == Real::Angle || k == Real::TextAngle || k == Real::WholeDegrees;
}

// Slot 27: rounded to whole degrees, kept below a half turn (the sign that
// of the value).
double whole_degrees(double degrees) { return std::fmod(std::trunc(degrees + 0.5), 180.0) * kRadiansPerDegree; }

// The dependent sizes by the size mode as stored: with mode 1 they follow
// the stored base size, with mode 2 they are the caller's (magnitudes),
// with any other mode they stay.
void set_dependent_sizes(const double reals[]) {
    constexpr int kDependent[] = {5, 6, 7, 8, 9, 16};
    const int mode = read_int(kSizeModeSlot);
    if (mode == 1) {
        const double base = real_place(4);
        const double follow[] = {base, base / 2, base / 2, base, 2 * base, base / 2};
        for (std::size_t i = 0; i < std::size(kDependent); ++i) real_place(kDependent[i]) = follow[i];
    } else if (mode == 2) {
        for (int slot : kDependent)
            if (std::isfinite(reals[slot])) real_place(slot) = std::fabs(reals[slot]);
    }
}

void set_real(int slot, double value) {
    if (!std::isfinite(value)) return;
    switch (real_kind(slot)) {
        case Real::Angle: real_place(slot) = value * kRadiansPerDegree; break;
        case Real::Signed: real_place(slot) = value; break;
        case Real::Magnitude: real_place(slot) = std::fabs(value); break;
        case Real::TextAngle:
            DIM_set_text_angle(dimspc_, value);
            DIM_set_aid_angle(dimspc_, value);
            break;
        case Real::HatchTolerance: real_place(slot) = value <= kLeastHatchTolerance ? kLeastHatchTolerance : value; break;
        case Real::WholeDegrees: real_place(slot) = whole_degrees(value); break;
        case Real::Dependent:
        case Real::Ignored: break;
    }
}

// With the conversion on, one tolerance pair follows the other: the second
// from the first in the units selected by slot 13 from 3 on, else the first
// from the second.
void convert_tolerance_pairs() {
    if (read_int(kPairConversionSlot) != 1) return;
    const int scale = read_int(kMetricScaleSlot);
    if (read_int(kConversionUnitsSlot) >= 3) {
        const double f = scale == 2 ? kMetresPerInch : kMillimetresPerInch;
        real_place(24) = real_place(1) * f;
        real_place(25) = real_place(2) * f;
    } else {
        const double f = scale == 1 ? 1.0 / kMillimetresPerInch : kInchesPerMetre;
        real_place(1) = real_place(24) * f;
        real_place(2) = real_place(25) * f;
    }
}

// ---- ask and set of the current settings ----

// Fills the record from the current settings; the caller's slot 31 is
// kept when the material cannot be looked up (1 when it is not positive).
int ask_preferences(int ints[], double reals[], char* radius, char* diameter) {
    int i_out[DPREF_INTS] = {};
    double r_out[DPREF_REALS] = {};
    for (int slot = 0; slot <= kLastSetInt; ++slot)
        if (slot != kRadiusKindSlot && slot != kDiameterKindSlot && slot != kMaterialSlot)
            i_out[slot] = read_int(slot);

    std::string radius_text, diameter_text;
    {
        TEXT_p_t r = nullptr, d = nullptr;
        DIM_ask_symbol_texts(&r, &d);
        const text_ptr held_r(r), held_d(d);
        radius_text = symbol_to_user(r);
        diameter_text = symbol_to_user(d);
    }
    i_out[kRadiusKindSlot] = symbol_kind(radius_text, kRadiusTexts, kRadiusKinds);
    i_out[kDiameterKindSlot] = symbol_kind(diameter_text, kDiameterTexts, kDiameterKinds);

    i_out[kMaterialSlot] = ints[kMaterialSlot];
    const int status = material_place(&i_out[kMaterialSlot]);
    if (i_out[kMaterialSlot] <= 0) i_out[kMaterialSlot] = 1;

    for (int slot = 0; slot <= kLastReal; ++slot) {
        const double value = real_place(slot);
        r_out[slot] = is_angle(slot) ? value / kRadiansPerDegree : value;
    }

    std::memcpy(ints, i_out, sizeof i_out);
    std::memcpy(reals, r_out, sizeof r_out);
    kx::copy_cut(radius, radius_text.c_str(), kSymbolChars);
    kx::copy_cut(diameter, diameter_text.c_str(), kSymbolChars);
    return status;
}

void set_ints(const int ints[], int first, int last) {
    for (int slot = first; slot <= last; ++slot) {
        if (slot == kRadiusKindSlot || slot == kDiameterKindSlot || slot == kMaterialSlot) continue;
        const int value = ints[slot];
        if (!accepted(slot, value)) continue;
        write_int(slot, value);
        if (slot == kAngularToleranceUnitsSlot) {
            int units = 0;
            DIM_ask_angular_tolerance_units(&units);
            if (units != value) DIM_set_angular_tolerance_units(value);
        }
    }
}

// Applies the record in the order of its slots; answers the status of the
// material step (0 when it went through or was left out).
int apply_preferences(const int ints[], const double reals[], const char* radius, const char* diameter) {
    ANN_PREF_begin_edit();
    set_ints(ints, 0, 16);
    {
        const text_ptr r(radius_symbol(ints[kRadiusKindSlot], radius));
        DIM_set_radius_symbol(r.get());
    }
    {
        const text_ptr d(diameter_symbol(ints[kDiameterKindSlot], diameter));
        DIM_set_diameter_symbol(d.get());
    }
    set_ints(ints, 19, 30);
    int status = 0;
    if (ints[kMaterialSlot] != DPREF_MATERIAL_KEEP) status = read_material(ints[kMaterialSlot]);
    set_ints(ints, 32, kLastSetInt);

    for (int slot = 0; slot <= 4; ++slot) set_real(slot, reals[slot]);
    set_dependent_sizes(reals);
    for (int slot = 10; slot <= 50; ++slot)
        if (slot != 16) set_real(slot, reals[slot]);
    convert_tolerance_pairs();
    return status;
}

// The whole set as one edit: a host error takes every slot back. The
// material's status leaves the other slots applied.
int set_preferences(const int ints[], const double reals[], const char* radius, const char* diameter) {
    int status = 0;
    const int st = kx::undo_bracket(1, nullptr, [&] {
        status = apply_preferences(ints, reals, radius, diameter);
        return 0;
    });
    return st != 0 ? st : status;
}

// ---- one annotation's settings ----

bool keeps_preferences(tag object) {
    return kx::draw::is_type(object, HOST_TYPE_NOTE) || kx::draw::is_type(object, HOST_TYPE_DIMENSION);
}

int ask_object_preferences(tag object, int ints[], double reals[], char* radius, char* diameter) {
    if (!keeps_preferences(object)) return KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT;
    int i_out[DPREF_INTS] = {};
    double r_out[DPREF_REALS] = {};
    TEXT_p_t r = nullptr, d = nullptr;
    const int answer = ANN_ask_object_preferences(object, i_out, r_out, &r, &d);
    const text_ptr held_r(r), held_d(d);
    if (answer == 2) return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
    const std::string radius_text = r ? to_user(r) : std::string();
    const std::string diameter_text = d ? to_user(d) : std::string();
    std::memcpy(ints, i_out, sizeof i_out);
    std::memcpy(reals, r_out, sizeof r_out);
    kx::copy_cut(radius, radius_text.c_str(), kSymbolChars);
    kx::copy_cut(diameter, diameter_text.c_str(), kSymbolChars);
    return 0;
}

int object_set_status(int answer) {
    switch (answer) {
        case 1: return KX_DRF_ERR_INPUT_OBJECT_INVALID;
        case 2: return KX_DRF_ERR_CROSSHATCHING_CANNOT_CREATED;
        case 3: return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
        case 4: return KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND;
        default: return 0;
    }
}

// The annotation's record as one edit: a host error takes it back; the
// host's own answers (an object without settings, a material not found ...)
// stand as the annotation has them, and its display is regenerated.
int set_object_preferences(tag object, const int ints[], const double reals[], const char* radius,
                           const char* diameter) {
    if (!keeps_preferences(object)) return KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT;
    int answer = 0;
    const int st = kx::undo_bracket(1, nullptr, [&] {
        const text_ptr r(from_user(radius)), d(from_user(diameter));
        answer = ANN_set_object_preferences(object, ints, reals, r.get(), d.get());
        DSS_REGEN_regen_object(object);
        return 0;
    });
    return st != 0 ? st : object_set_status(answer);
}

// ---- frames ----

// No initialisation check; the four parts of the record must be there.
int check_record(const void* ints, const void* reals, const void* radius, const void* diameter, int first) {
    return kx::check({{ints, first}, {reals, first + 1}, {radius, first + 2}, {diameter, first + 3}});
}

constexpr kx::Opts kAnswering{.check_init = false, .acknowledge = kx::every_code};

// The old entries note their use in the journal of retired entries under
// the frame (the journal may read the host's environment).
constexpr kx::Opts kRetired{.check_init = false, .arm = true, .arm_first = true};

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_preferences(int int_prefs[KX_DRF_INT_PREFERENCES], double real_prefs[KX_DRF_REAL_PREFERENCES],
                                 char* radius_symbol, char* diameter_symbol) {
    return kx::frame(
        kx::no_check, [&] { return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 1); },
        [&] { return kd::ask_preferences(int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

KXAPI int KX_DRF_set_preferences(const int int_prefs[KX_DRF_INT_PREFERENCES],
                                 const double real_prefs[KX_DRF_REAL_PREFERENCES], const char* radius_symbol,
                                 const char* diameter_symbol) {
    return kx::frame(
        kx::no_check, [&] { return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 1); },
        [&] { return kd::set_preferences(int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

KXAPI int KX_DRF_ask_object_preferences(tag object, int int_prefs[KX_DRF_INT_PREFERENCES],
                                        double real_prefs[KX_DRF_REAL_PREFERENCES], char* radius_symbol,
                                        char* diameter_symbol) {
    return kx::frame(
        kd::kAnswering, [&] { return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 2); },
        [&] { return kd::ask_object_preferences(object, int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

KXAPI int KX_DRF_set_object_preferences(tag object, const int int_prefs[KX_DRF_INT_PREFERENCES],
                                        const double real_prefs[KX_DRF_REAL_PREFERENCES], const char* radius_symbol,
                                        const char* diameter_symbol) {
    return kx::frame(
        kd::kAnswering, [&] { return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 2); },
        [&] { return kd::set_object_preferences(object, int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

KXAPI int uc5520(int int_prefs[KX_DRF_INT_PREFERENCES], double real_prefs[KX_DRF_REAL_PREFERENCES],
                 char* radius_symbol, char* diameter_symbol) {
    return kx::frame(
        kd::kRetired,
        [&] {
            kx::note_retired("uc5520");
            return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 1);
        },
        [&] { return kd::ask_preferences(int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

KXAPI int uc5521(const int int_prefs[KX_DRF_INT_PREFERENCES], const double real_prefs[KX_DRF_REAL_PREFERENCES],
                 const char* radius_symbol, const char* diameter_symbol) {
    return kx::frame(
        kd::kRetired,
        [&] {
            kx::note_retired("uc5521");
            return kd::check_record(int_prefs, real_prefs, radius_symbol, diameter_symbol, 1);
        },
        [&] { return kd::set_preferences(int_prefs, real_prefs, radius_symbol, diameter_symbol); });
}

}  // extern "C"
