// The drafting preferences topic by topic: dimension, line and arrow,
// lettering, symbol, units format, diameter and radius, hatch and fill, each
// one record asked or set whole, and the small settings beside them (text
// above leader, suppression of zeros in angular dimensions, vertical notes).
//
// A set checks the whole record before its frame is armed, in a fixed order
// of fields: the first field that breaks its rule gives its code and nothing
// is set. The lookups that the checks make in the host (a text font in the
// work part's font table, the crosshatch file and the material in it) run
// under small frames of their own, so that a host error there comes back as
// the status too. A real that a rule constrains and that is not finite
// breaks that rule; a real that is passed through unchecked and is not
// finite is refused with 1105004 once every rule has held. Then the host's
// record is built from the caller's and handed to the host's setter in one
// call, the last step that can fail; where a release follows it (the
// internal symbol texts), the edit runs under an invisible undo mark, so
// that a failure after the store takes the store back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/text.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

// ---- rules of the fields ----

constexpr int kColorMax = 216;
constexpr int kLineFontMax = 7;
constexpr int kWidthMax = 3;
constexpr int kDenominatorMax = 64;
constexpr std::size_t kSymbolChars = KX_DRF_SYMBOL_TEXT_SIZE - 1;
constexpr int kOpenToRead = 1;
constexpr int kCloseOnly = 0;
// Angular dimensions: entity type 26, subtypes 6 and 7.
constexpr int kAngularSubtypes[] = {6, 7};

bool within(int value, int low, int high) { return value >= low && value <= high; }
bool above_zero(double value) { return std::isfinite(value) && value > 0; }
bool zero_or_more(double value) { return std::isfinite(value) && value >= 0; }
// 1, 2, 4, 8, 16, 32 or 64.
bool denominator(int value) { return value > 0 && value <= kDenominatorMax && (value & (value - 1)) == 0; }

struct Rule {
    bool holds;
    int code;
};

// The code of the first rule that does not hold, or 0.
int first_broken(std::initializer_list<Rule> rules) {
    for (const Rule& r : rules)
        if (!r.holds) return r.code;
    return 0;
}

// Reals passed to the host unchecked: each must be a number.
int finite_reals(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return kx::param(1);
    return 0;
}

int finite_reals(const double* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return kx::param(1);
    return 0;
}

// A character font of the work part's font table: 0, the code of an invalid
// font, or the code of a host error met while looking.
int text_font(int font) {
    bool found = false;
    if (int st = kx::frame(kx::no_check, [&] {
            const tag part = CONTEXT_ask_work_part();
            found = part != NULL_TAG && JQFONT_is_font(JQFONT_ask_fte_tag_of_part(part), font) != 0;
            return 0;
        }))
        return st;
    return found ? 0 : static_cast<int>(KX_DRF_ERR_INVALID_FONT);
}

// Colour, font, width of a line; a font that is free takes any value.
int line_attribute(const drf_cfw& a, bool font_free = false) {
    return first_broken({{within(a.color, 1, kColorMax), KX_DRF_ERR_INVALID_COLOR},
                         {font_free || within(a.font, 1, kLineFontMax), KX_DRF_ERR_INVALID_FONT},
                         {within(a.width, 1, kWidthMax), KX_DRF_ERR_INVALID_WIDTH}});
}

// Colour, character font, width of a text; the font is looked up only when
// the colour holds.
int text_attribute(const drf_cfw& a) {
    if (!within(a.color, 1, kColorMax)) return KX_DRF_ERR_INVALID_COLOR;
    if (int st = text_font(a.font)) return st;
    if (!within(a.width, 1, kWidthMax)) return KX_DRF_ERR_INVALID_WIDTH;
    return 0;
}

// A caller's fixed text field: its characters up to the terminator, at most
// N - 1 of them when it has none.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

// Writes a text into a fixed field of N bytes: at most N - 1 characters,
// the rest of the field zeros.
template <std::size_t N>
void put_field(char (&field)[N], const std::string& text) {
    kx::copy_bounded(field, text.c_str(), N - 1);
}

// ---- host texts ----

void free_text(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text>;
void free_locale(char* text) { TEXT_free_locale(text); }
using locale_ptr = kx::held<char, free_locale>;

// An internal text of the caller's characters in the session's text mode;
// host errors go to the caller's frame.
TEXT_p_t internal_text(const std::string& text) {
    return kx::text_mode() == 1 ? TEXT_create_string(text.c_str()) : TEXT_init_string(text.c_str());
}

// A host text in the caller's code set, cut (never inside a character) to
// fit a symbol field, into that field. Runs under a frame of its own: a
// host error is the answer, and the field is then left as it was. A null
// text writes the empty text.
int symbol_to_field(TEXT_p_t text, char (&out)[KX_DRF_SYMBOL_TEXT_SIZE]) {
    std::string converted;
    if (int st = kx::frame(kx::no_check, [&] {
            if (!text) return 0;
            if (kx::text_mode() == 1) {
                const text_ptr cut(TEXT_truncate(text, static_cast<int>(kSymbolChars)));
                converted.assign(static_cast<std::size_t>(TEXT_strlen(cut.get())) + 1, '\0');
                TEXT_strcpy(converted.data(), cut.get());
                converted.pop_back();
            } else {
                const locale_ptr local(TEXT_to_locale_sized(text, static_cast<int>(kSymbolChars)));
                converted = local.get();
            }
            return 0;
        }))
        return st;
    put_field(out, converted);
    return 0;
}

// ---- records: caller <-> host ----

ANN_GBL_cfw_t to_host(const drf_cfw& a) { return {a.color, a.font, a.width}; }
drf_cfw from_host(const ANN_GBL_cfw_t& a) { return {a.color, a.font, a.width}; }

int flag(logical value) { return value ? 1 : 0; }
logical truth(int value) { return value != 0 ? 1 : 0; }

// dimension

int validate(const dimension_preferences& p) {
    const int rules = first_broken({
        {within(p.tolerance_type, 1, 13), KX_DRF_ERR_INVALID_TOLERANCE_TYPE},
        {within(p.text_arrow_placement, 1, 3), KX_DRF_ERR_TEXT_ARROW_PLACMENT_INVALID},
        {within(p.extension_line_display, 1, 4), KX_DRF_ERR_INVALID_EXTENSION_LINE_DISPLAY},
        {within(p.arrow_display, 1, 4), KX_DRF_ERR_INVALID_ARROW_DISPLAY},
        {within(p.dimension_orientation, 1, 5), KX_DRF_ERR_INVALID_DIMENSION_ORIENTATION},
        {denominator(p.fraction_denominators[0]), KX_DRF_ERR_INVALID_FRACTION_DENOMINATOR},
        {denominator(p.fraction_denominators[1]), KX_DRF_ERR_INVALID_FRACTION_DENOMINATOR},
    });
    if (rules) return rules;
    for (int places : p.decimal_places)
        if (!within(places, 0, 9)) return KX_DRF_ERR_INVALID_NUMBER_DECIMAL_PLACES;
    if (int st = finite_reals(p.tolerance_values, 6)) return st;
    return finite_reals({p.chamfer_angle});
}

ANN_GBL_dimension_t to_host(const dimension_preferences& p) {
    ANN_GBL_dimension_t r{};
    r.tolerance_type = p.tolerance_type;
    std::copy_n(p.tolerance_values, 6, r.reals);
    std::copy_n(p.decimal_places, 6, r.decimal_places);
    std::copy_n(p.fraction_denominators, 2, r.fraction_denominators);
    r.text_arrow_placement = p.text_arrow_placement;
    r.extension_line_display = p.extension_line_display;
    r.arrow_display = p.arrow_display;
    r.flag = flag(p.zero_tolerance_shown);
    r.orientation = p.dimension_orientation;
    r.value = p.chamfer_angle;
    return r;
}

void from_host(const ANN_GBL_dimension_t& r, dimension_preferences& p) {
    p.tolerance_type = r.tolerance_type;
    std::copy_n(r.reals, 6, p.tolerance_values);
    std::copy_n(r.decimal_places, 6, p.decimal_places);
    std::copy_n(r.fraction_denominators, 2, p.fraction_denominators);
    p.text_arrow_placement = r.text_arrow_placement;
    p.extension_line_display = r.extension_line_display;
    p.arrow_display = r.arrow_display;
    p.zero_tolerance_shown = truth(r.flag);
    p.dimension_orientation = r.orientation;
    p.chamfer_angle = r.value;
}

// line and arrow

// Arrow types 1 and 4 are filled, 0 and -1 not: both arrows alike.
bool fill_differs(int a, int b) {
    auto filled = [](int t) { return t == 1 || t == 4; };
    auto open = [](int t) { return t == 0 || t == -1; };
    return (filled(a) && open(b)) || (open(a) && filled(b));
}

int validate(const line_arrow_preferences& p) {
    const int rules = first_broken({
        {within(p.first_arrow_type, -1, 6), KX_DRF_ERR_INVALID_ARROW_TYPE},
        {within(p.second_arrow_type, -1, 6), KX_DRF_ERR_INVALID_ARROW_TYPE},
        {!fill_differs(p.first_arrow_type, p.second_arrow_type), KX_DRF_ERR_FILL_STATUS_SAME_BOTH},
        {within(p.leader_location, 1, 3), KX_DRF_ERR_INVALID_LEADER_LOCATION},
        {above_zero(p.arrowhead_length), KX_DRF_ERR_ARROWHEAD_LENGTH_GREATER_THAN},
        {above_zero(p.dot_diameter), KX_DRF_ERR_DOT_SYMBOL_DIAMETER_GREATER},
        {zero_or_more(p.stub_length), KX_DRF_ERR_STUB_LENGTH_GREATER_THAN},
        {zero_or_more(p.text_to_line_distance), KX_DRF_ERR_TEXT_LINE_DISTANCE_GREATER},
        {zero_or_more(p.line_past_arrow_distance), KX_DRF_ERR_EXTENSION_LINE_DISTANCE_PAST},
        {zero_or_more(p.first_position_to_line_distance), KX_DRF_ERR_FIRST_POSITION_EXTENSION_LINE},
        {zero_or_more(p.second_position_to_line_distance), KX_DRF_ERR_SECOND_POSITION_EXTENSION_LINE},
    });
    if (rules) return rules;
    for (const drf_cfw& line : p.lines)
        if (int st = line_attribute(line)) return st;
    return finite_reals({p.arrowhead_angle, p.oblique_angle});
}

ANN_GBL_line_arrow_t to_host(const line_arrow_preferences& p) {
    ANN_GBL_line_arrow_t r{};
    r.arrow_types[0] = p.first_arrow_type;
    r.arrow_types[1] = p.second_arrow_type;
    r.leader_location = p.leader_location;
    r.arrowhead_length = p.arrowhead_length;
    r.real1 = p.arrowhead_angle;
    r.dot_diameter = p.dot_diameter;
    r.stub_length = p.stub_length;
    r.text_to_line = p.text_to_line_distance;
    r.past_arrow = p.line_past_arrow_distance;
    r.real2 = p.oblique_angle;
    r.position_to_line[0] = p.first_position_to_line_distance;
    r.position_to_line[1] = p.second_position_to_line_distance;
    for (int i = 0; i < 6; ++i) r.lines[i] = to_host(p.lines[i]);
    return r;
}

void from_host(const ANN_GBL_line_arrow_t& r, line_arrow_preferences& p) {
    p.first_arrow_type = r.arrow_types[0];
    p.second_arrow_type = r.arrow_types[1];
    p.leader_location = r.leader_location;
    p.arrowhead_length = r.arrowhead_length;
    p.arrowhead_angle = r.real1;
    p.dot_diameter = r.dot_diameter;
    p.stub_length = r.stub_length;
    p.text_to_line_distance = r.text_to_line;
    p.line_past_arrow_distance = r.past_arrow;
    p.oblique_angle = r.real2;
    p.first_position_to_line_distance = r.position_to_line[0];
    p.second_position_to_line_distance = r.position_to_line[1];
    for (int i = 0; i < 6; ++i) p.lines[i] = from_host(r.lines[i]);
}

// lettering

// The four groups in their order: dimension, appended, tolerance, general
// text.
template <class P>
auto groups_of(P& p) {
    return std::array{&p.dimension_text, &p.appended_text, &p.tolerance_text, &p.general_text};
}

// Codes of a group's four reals follow each other, four to a group.
constexpr int kGroupCodes = 4;

int validate(const lettering_preferences& p) {
    if (int st =
            first_broken({{within(p.text_alignment, 1, 9), KX_DRF_ERR_INVALID_TEXT_ALIGNMENT},
                          {within(p.horizontal_justification, 1, 3), KX_DRF_ERR_INVALID_HORIZONTAL_TEXT_JUSTIFICATION},
                          {above_zero(p.frame_height_factor), KX_DRF_ERR_GD_T_FRAME_HEIGHT}}))
        return st;
    int base = KX_DRF_ERR_DIMENSION_TEXT_SIZE_GREATER;
    for (const drf_lettering* g : groups_of(p)) {
        if (int st = first_broken({{above_zero(g->size), base},
                                   {above_zero(g->character_space_factor), base + 1},
                                   {above_zero(g->aspect_ratio), base + 2},
                                   {above_zero(g->line_space_factor), base + 3}}))
            return st;
        if (int st = text_attribute(g->text)) return st;
        base += kGroupCodes;
    }
    return finite_reals({p.text_angle});
}

ANN_GBL_lettering_t to_host(const lettering_preferences& p) {
    ANN_GBL_lettering_t r{};
    r.alignment = p.text_alignment;
    r.justification = p.horizontal_justification;
    r.frame_height_factor = p.frame_height_factor;
    r.value = p.text_angle;
    const auto groups = groups_of(p);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const drf_lettering& g = *groups[i];
        r.groups[i] = {g.size, g.character_space_factor, g.aspect_ratio, g.line_space_factor, to_host(g.text)};
    }
    return r;
}

void from_host(const ANN_GBL_lettering_t& r, lettering_preferences& p) {
    p.text_alignment = r.alignment;
    p.horizontal_justification = r.justification;
    p.frame_height_factor = r.frame_height_factor;
    p.text_angle = r.value;
    const auto groups = groups_of(p);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const ANN_GBL_lettering_group_t& g = r.groups[i];
        *groups[i] = {g.size, g.char_space, g.aspect, g.line_space, from_host(g.text)};
    }
}

// symbol

// The third line's font is free.
constexpr int kFreeFontLine = 2;

int validate(const symbol_preferences& p) {
    if (!above_zero(p.id_symbol_size)) return KX_DRF_ERR_ID_SYMBOL_SIZE_GREATER;
    for (int i = 0; i < 6; ++i)
        if (int st = line_attribute(p.lines[i], i == kFreeFontLine)) return st;
    return 0;
}

ANN_GBL_symbol_t to_host(const symbol_preferences& p) {
    ANN_GBL_symbol_t r{};
    r.id_symbol_size = p.id_symbol_size;
    for (int i = 0; i < 6; ++i) r.lines[i] = to_host(p.lines[i]);
    return r;
}

void from_host(const ANN_GBL_symbol_t& r, symbol_preferences& p) {
    p.id_symbol_size = r.id_symbol_size;
    for (int i = 0; i < 6; ++i) p.lines[i] = from_host(r.lines[i]);
}

// units format

int validate(const units_format_preferences& p) {
    return first_broken({
        {within(p.linear_units, 1, 5), KX_DRF_ERR_INVALID_LINEAR_UNITS},
        {within(p.linear_fraction_type, 1, 4), KX_DRF_ERR_INVALID_LINEAR_FRACTION_TYPE},
        {within(p.decimal_point, 1, 2), KX_DRF_ERR_INVALID_DECIMAL_POINT_CHARACTER},
        {within(p.tolerance_placement, 1, 3), KX_DRF_ERR_INVALID_DIMENSION_TOLERANCE_PLACEMENT},
        {within(p.angular_nominal_format, 1, 4), KX_DRF_ERR_INVALID_ANGULAR_DIMENSION_NOMINAL},
        {within(p.angular_tolerance_format, 1, 4), KX_DRF_ERR_INVALID_ANGULAR_DIMENSION_TOLERANCE},
        {within(p.angular_suppress_zeros, 1, 4), KX_DRF_ERR_INVALID_SUPPRESS_ZERO_OPTION},
        {within(p.dual_format, 1, 5), KX_DRF_ERR_INVALID_DUAL_DIMENSION_FORMAT},
        {within(p.dual_units, 1, 5), KX_DRF_ERR_INVALID_DUAL_DIMENSION_UNITS},
        {within(p.dual_fraction_type, 1, 4), KX_DRF_ERR_INVALID_DUAL_FRACTION_TYPE},
    });
}

ANN_GBL_units_format_t to_host(const units_format_preferences& p) {
    ANN_GBL_units_format_t r{};
    r.linear_units = p.linear_units;
    r.linear_fraction = p.linear_fraction_type;
    r.decimal_point = p.decimal_point;
    r.flag1 = flag(p.leading_zeros_shown);
    r.tolerance_placement = p.tolerance_placement;
    r.angular_nominal = p.angular_nominal_format;
    r.angular_tolerance = p.angular_tolerance_format;
    r.angular_suppress_zeros = p.angular_suppress_zeros;
    r.dual_format = p.dual_format;
    r.dual_units = p.dual_units;
    r.dual_fraction = p.dual_fraction_type;
    r.flag2 = flag(p.dual_leading_zeros_shown);
    return r;
}

void from_host(const ANN_GBL_units_format_t& r, units_format_preferences& p) {
    p.linear_units = r.linear_units;
    p.linear_fraction_type = r.linear_fraction;
    p.decimal_point = r.decimal_point;
    p.leading_zeros_shown = truth(r.flag1);
    p.tolerance_placement = r.tolerance_placement;
    p.angular_nominal_format = r.angular_nominal;
    p.angular_tolerance_format = r.angular_tolerance;
    p.angular_suppress_zeros = r.angular_suppress_zeros;
    p.dual_format = r.dual_format;
    p.dual_units = r.dual_units;
    p.dual_fraction_type = r.dual_fraction;
    p.dual_leading_zeros_shown = truth(r.flag2);
}

// diameter and radius

int validate(const diameter_radius_preferences& p) {
    if (int st = first_broken({
            {within(p.diameter_symbol_kind, 1, 4), KX_DRF_ERR_INVALID_DIAMETER_SYMBOL_TYPE},
            {within(p.radius_symbol_kind, 1, 5), KX_DRF_ERR_INVALID_RADIUS_SYMBOL_TYPE},
            {within(p.placement, 1, 5), KX_DRF_ERR_INVALID_DIAMETER_RADIUS_PLACEMENT},
            {within(p.text_above_leader, 0, 8), KX_DRF_ERR_INVALID_TEXT_ABOVE_LEADER},
            {zero_or_more(p.symbol_to_text_distance), KX_DRF_ERR_DISTANCE_DIAMETER_RADIUS_SYMBOL},
        }))
        return st;
    return finite_reals({p.folded_radius_angle});
}

// hatch and fill

// The crosshatch file, held open on its unit and closed on every way out.
struct OpenFile {
    int unit;
    explicit OpenFile(int opened) : unit(opened) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        kx::release([u = unit] {
            int channel = u, mode = kCloseOnly, status = 0;
            fm1400_(&channel, &mode, &status);
        });
    }
};

// The file the record names must be a crosshatch definition file that
// holds the record's material. The file is only read.
int check_material(const hatch_fill_preferences& p) {
    const std::string file = field_text(p.file_name);
    const std::string material = field_text(p.material);
    return kx::frame(kx::no_check, [&]() -> int {
        char path[1024] = {};
        if (ANN_XHATCH_expand_filename(file.c_str(), path) != 0) return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
        int form = 0;
        k25h7c_(path, &form);
        if (form != 0) return KX_DRF_ERR_FORMAT_CROSSHATCH_DEFINITION_FILE;
        int mode = kOpenToRead, unit = DPREF_CROSSHATCH_UNIT;
        fm1010_(path, &mode, &unit);
        if (unit < 0) return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
        int place = 0;
        {
            const OpenFile opened(unit);
            k25h7pb_(&unit, material.c_str(), &place);
        }
        return place == 0 ? KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND : 0;
    });
}

int validate(const hatch_fill_preferences& p) {
    if (int st = check_material(p)) return st;
    if (int st = first_broken({
            {above_zero(p.hatch_distance), KX_DRF_ERR_HATCH_DISTANCE_GREATER_THAN},
            {above_zero(p.fill_scale), KX_DRF_ERR_AREA_FILL_SCALE_GREATER},
            {above_zero(p.hatch_tolerance), KX_DRF_ERR_HATCH_TOLERANCE_GREATER_THAN},
            {within(p.fill_material, 1, 10), KX_DRF_ERR_INVALID_AREA_FILL_MATERIAL},
            {within(p.color, 1, kColorMax), KX_DRF_ERR_INVALID_COLOR},
            {within(p.width, 1, kWidthMax), KX_DRF_ERR_INVALID_WIDTH},
        }))
        return st;
    return finite_reals({p.hatch_angle, p.fill_angle});
}

ANN_GBL_hatch_fill_t to_host(const hatch_fill_preferences& p) {
    ANN_GBL_hatch_fill_t r{};
    r.distance = p.hatch_distance;
    r.angle = p.hatch_angle;
    r.tolerance = p.hatch_tolerance;
    put_field(r.file, field_text(p.file_name));
    put_field(r.material, field_text(p.material));
    r.fill_material = p.fill_material;
    r.fill_scale = p.fill_scale;
    r.fill_angle = p.fill_angle;
    r.color = p.color;
    r.width = p.width;
    return r;
}

void from_host(const ANN_GBL_hatch_fill_t& r, hatch_fill_preferences& p) {
    p.hatch_distance = r.distance;
    p.hatch_angle = r.angle;
    p.hatch_tolerance = r.tolerance;
    put_field(p.file_name, field_text(r.file));
    put_field(p.material, field_text(r.material));
    p.fill_material = r.fill_material;
    p.fill_scale = r.fill_scale;
    p.fill_angle = r.fill_angle;
    p.color = r.color;
    p.width = r.width;
}

// ---- the record operations ----

// Ask: no initialisation check; the host fills its record, which is copied
// into the caller's.
template <class Caller, class Host>
int ask_topic(Caller* prefs, void (*ask)(Host*)) {
    return kx::frame(
        kx::no_check, [&] { return prefs ? 0 : kx::param(1); },
        [&] {
            Host r{};
            ask(&r);
            from_host(r, *prefs);
            return 0;
        });
}

// Set: the initialisation check, the whole record checked, then the host's
// record stored in one call.
template <class Caller, class Host>
int set_topic(const Caller* prefs, void (*set)(const Host*)) {
    return kx::frame([&] { return prefs ? validate(*prefs) : kx::param(1); },
                     [&] {
                         const Host r = to_host(*prefs);
                         set(&r);
                         return 0;
                     });
}

int ask_diameter_radius(diameter_radius_preferences* prefs) {
    return kx::frame(
        kx::no_check, [&] { return prefs ? 0 : kx::param(1); },
        [&] {
            ANN_GBL_diameter_radius_t r{};
            ANN_GBL_ask_diameter_radius_preferences(&r);
            // The host's copies of the texts are ours to free.
            const text_ptr diameter(r.diameter_symbol), radius(r.radius_symbol);
            prefs->diameter_symbol_kind = r.diameter_kind;
            prefs->radius_symbol_kind = r.radius_kind;
            prefs->placement = r.placement;
            prefs->text_above_leader = r.text_above_leader;
            prefs->symbol_to_text_distance = r.symbol_to_text;
            prefs->folded_radius_angle = r.value;
            if (int st = symbol_to_field(radius.get(), prefs->radius_symbol)) return st;
            return symbol_to_field(diameter.get(), prefs->diameter_symbol);
        });
}

int set_diameter_radius(const diameter_radius_preferences* prefs) {
    return kx::frame([&] { return prefs ? validate(*prefs) : kx::param(1); },
                     [&] {
                         // The texts are released after the store: a release that
                         // fails takes the store back.
                         return kx::edit_with_tail([&] {
                             const text_ptr diameter(internal_text(field_text(prefs->diameter_symbol)));
                             const text_ptr radius(internal_text(field_text(prefs->radius_symbol)));
                             ANN_GBL_diameter_radius_t r{};
                             r.diameter_kind = prefs->diameter_symbol_kind;
                             r.diameter_symbol = diameter.get();
                             r.radius_kind = prefs->radius_symbol_kind;
                             r.radius_symbol = radius.get();
                             r.placement = prefs->placement;
                             r.text_above_leader = prefs->text_above_leader;
                             r.symbol_to_text = prefs->symbol_to_text_distance;
                             r.value = prefs->folded_radius_angle;
                             ANN_GBL_set_diameter_radius_preferences(&r);
                         });
                     });
}

// ---- the small operations ----

// Every one checks that the interface is initialised first, hands its
// values straight to the host and acknowledges a host error it answers.
constexpr kx::Opts kStraight = kx::acknowledging;

bool angular_dimension(int type, int subtype) {
    return type == HOST_TYPE_DIMENSION && std::ranges::find(kAngularSubtypes, subtype) != std::end(kAngularSubtypes);
}

struct Kind {
    int type = 0, subtype = 0;
};
Kind kind_of(tag object) {
    Kind k;
    RM_ask_entity_type_and_subtype(object, &k.type, &k.subtype);
    return k;
}

int ask_text_above_leader(int* placement) {
    return kx::frame(
        kStraight, [&] { return placement ? 0 : kx::param(1); },
        [&] {
            int value = 0;
            ANN_GBL_ask_text_above_leader(&value);
            *placement = value;
            return 0;
        });
}

int set_text_above_leader(int placement) {
    return kx::frame(
        kStraight, [&] { return within(placement, 0, 8) ? 0 : kx::param(1); },
        [&] {
            ANN_GBL_set_text_above_leader(placement);
            return 0;
        });
}

int ask_obj_text_above_ldr(tag object, int* placement) {
    return kx::frame(
        kStraight, [&] { return object != NULL_TAG && placement ? 0 : kx::param(1); },
        [&] {
            const Kind k = kind_of(object);
            const bool label = k.type == HOST_TYPE_NOTE && k.subtype == ANN_SUBTYPE_LABEL;
            if (!label && k.type != HOST_TYPE_DIMENSION) return kx::param(1);
            int value = 0;
            ANN_ask_text_above_leader(object, &value);
            *placement = value;
            return 0;
        });
}

// The global setting 1 suppresses the zeros.
int ask_suppress_pre_zeros(logical* suppress) {
    return kx::frame(
        kStraight, [&] { return suppress ? 0 : kx::param(1); },
        [&] {
            int value = 0;
            ANN_GBL_ask_angular_suppress_zeros(&value);
            *suppress = value == 1 ? 1 : 0;
            return 0;
        });
}

int set_suppress_pre_zeros(logical suppress) {
    return kx::frame(kStraight, [&] {
        ANN_GBL_set_angular_suppress_zeros(suppress ? 1 : 0);
        return 0;
    });
}

// An angular dimension's setting 2 suppresses the zeros; other objects
// leave the output alone.
int ask_obj_suppress_pre_zeros(tag object, logical* suppress) {
    return kx::frame(
        kStraight,
        [&] {
            if (object == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            return suppress ? 0 : kx::param(1);
        },
        [&] {
            const Kind k = kind_of(object);
            if (!angular_dimension(k.type, k.subtype)) return 0;
            int value = 0;
            ANN_ask_angular_suppress_zeros(object, &value);
            *suppress = value == 2 ? 1 : 0;
            return 0;
        });
}

int ask_ang_obj_suppress_zeros(tag object, int* option) {
    return kx::frame(
        kStraight, [&] { return object != NULL_TAG && option ? 0 : kx::param(1); },
        [&] {
            int value = 0;
            ANN_ask_angular_suppress_zeros(object, &value);
            *option = value;
            return 0;
        });
}

int ask_ang_obj_units_format(tag object, int* units_format, int* tolerance_units) {
    return kx::frame(
        kStraight,
        [&] {
            if (object == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            return units_format && tolerance_units ? 0 : kx::param(1);
        },
        [&] {
            const Kind k = kind_of(object);
            if (!angular_dimension(k.type, k.subtype)) return 0;
            int units = 0, tolerance = 0;
            ANN_ask_angular_units(object, &units, &tolerance);
            *units_format = units;
            *tolerance_units = tolerance;
            return 0;
        });
}

int ask_vertical_note(tag note, logical* vertical) {
    return kx::frame(
        kStraight, [&] { return note != NULL_TAG && vertical ? 0 : kx::param(1); },
        [&] {
            int value = 0;
            ANN_ask_vertical_note(note, &value);
            *vertical = truth(value);
            return 0;
        });
}

// A note takes the setting and is logged and updated, both or neither;
// other objects are left as they are.
int set_vertical_note(tag note, logical vertical) {
    return kx::frame(
        kStraight, [&] { return note != NULL_TAG ? 0 : kx::param(1); },
        [&] {
            const Kind k = kind_of(note);
            if (k.type != HOST_TYPE_NOTE || k.subtype != HOST_SUBTYPE_DRAFT_NOTE) return 0;
            return kx::edit_with_tail([&] {
                ANN_set_vertical_note(note, flag(vertical));
                ANN_log_and_update(note);
            });
        });
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_dimension_preferences(dimension_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_dimension_preferences);
}
KXAPI int KX_DRF_set_dimension_preferences(const dimension_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_dimension_preferences);
}
KXAPI int KX_DRF_ask_line_arrow_preferences(line_arrow_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_line_arrow_preferences);
}
KXAPI int KX_DRF_set_line_arrow_preferences(const line_arrow_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_line_arrow_preferences);
}
KXAPI int KX_DRF_ask_lettering_preferences(lettering_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_lettering_preferences);
}
KXAPI int KX_DRF_set_lettering_preferences(const lettering_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_lettering_preferences);
}
KXAPI int KX_DRF_ask_symbol_preferences(symbol_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_symbol_preferences);
}
KXAPI int KX_DRF_set_symbol_preferences(const symbol_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_symbol_preferences);
}
KXAPI int KX_DRF_ask_units_format_preferences(units_format_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_units_format_preferences);
}
KXAPI int KX_DRF_set_units_format_preferences(const units_format_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_units_format_preferences);
}
KXAPI int KX_DRF_ask_diameter_radius_preferences(diameter_radius_preferences* prefs) {
    return kd::ask_diameter_radius(prefs);
}
KXAPI int KX_DRF_set_diameter_radius_preferences(const diameter_radius_preferences* prefs) {
    return kd::set_diameter_radius(prefs);
}
KXAPI int KX_DRF_ask_hatch_fill_preferences(hatch_fill_preferences* prefs) {
    return kd::ask_topic(prefs, ANN_GBL_ask_hatch_fill_preferences);
}
KXAPI int KX_DRF_set_hatch_fill_preferences(const hatch_fill_preferences* prefs) {
    return kd::set_topic(prefs, ANN_GBL_set_hatch_fill_preferences);
}

KXAPI int KX_DRF_ask_text_above_leader(int* placement) { return kd::ask_text_above_leader(placement); }
KXAPI int KX_DRF_set_text_above_leader(int placement) { return kd::set_text_above_leader(placement); }
KXAPI int KX_DRF_ask_obj_text_above_ldr(tag object, int* placement) {
    return kd::ask_obj_text_above_ldr(object, placement);
}
KXAPI int KX_DRF_ask_suppress_pre_zeros(logical* suppress) { return kd::ask_suppress_pre_zeros(suppress); }
KXAPI int KX_DRF_set_suppress_pre_zeros(logical suppress) { return kd::set_suppress_pre_zeros(suppress); }
KXAPI int KX_DRF_ask_obj_suppress_pre_zeros(tag object, logical* suppress) {
    return kd::ask_obj_suppress_pre_zeros(object, suppress);
}
KXAPI int KX_DRF_ask_ang_obj_suppress_zeros(tag object, int* option) {
    return kd::ask_ang_obj_suppress_zeros(object, option);
}
KXAPI int KX_DRF_ask_ang_obj_units_format(tag object, int* units_format, int* tolerance_units) {
    return kd::ask_ang_obj_units_format(object, units_format, tolerance_units);
}
KXAPI int KX_DRF_ask_vertical_note(tag note, logical* vertical) { return kd::ask_vertical_note(note, vertical); }
KXAPI int KX_DRF_set_vertical_note(tag note, logical vertical) { return kd::set_vertical_note(note, vertical); }

}  // extern "C"
