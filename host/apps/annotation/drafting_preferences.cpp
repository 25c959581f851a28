// Drafting preferences (drafting_preferences.h): the current settings in
// their three blocks, each part's and each annotation's settings, the topic
// records and the whole record over them, their undo and their part-file
// sections.
//
// Every setting has one place. The places are numbered over the blocks as
// one flat array (a Settings value holds them all, with the four texts):
//   0 ..                       dimspc_ (DIMSPC_DOUBLES doubles)
//   kLineInts ..               dmcfwp_.attributes (integer slots 41 to 89)
//   kLineReals ..              dmcfwp_.lettering (real slots 32 to 47)
//   kHatch ..                  xhatch_: pattern (slot 31), angle (11),
//                              distance (12), tolerance (13 and 51), the
//                              further angles and distances
// and the one table below (table()) says for every whole-record slot and
// every topic-record field which place it is, with its built-in default,
// how the whole record sets it and the topic record checks it.
#include "host/apps/annotation/drafting_preferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_DRAFTING_PREFERENCE_CODES);

DMCFWP_block_t dmcfwp_ = {};

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

constexpr const char* kModule = "drafting_preferences";
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kLeastHatchTolerance = 0.00005;
constexpr int kKeepMaterial = DPREF_MATERIAL_KEEP;
constexpr char kEnd = DPREF_TEXT_END;

// ---- places ----

constexpr int kAttributes = sizeof dmcfwp_.attributes / sizeof dmcfwp_.attributes[0];
constexpr int kLettering = sizeof dmcfwp_.lettering / sizeof dmcfwp_.lettering[0];
constexpr int kFirstAttributeSlot = 41, kFirstLetteringSlot = 32;
static_assert(kAttributes == 49 && kLettering == 16);

enum HatchField {
    H_PATTERN,
    H_ANGLE,
    H_DISTANCE,
    H_TOLERANCE,
    H_FURTHER_ANGLES,
    H_FURTHER_DISTANCES = H_FURTHER_ANGLES + XHATCH_FURTHER,
    H_FIELDS = H_FURTHER_DISTANCES + XHATCH_FURTHER
};
constexpr int kLineInts = DIMSPC_DOUBLES;
constexpr int kLineReals = kLineInts + kAttributes;
constexpr int kHatch = kLineReals + kLettering;
constexpr int kPlaces = kHatch + H_FIELDS;

// The settings of the topic records that no slot carries, in the room of
// dimspc_ after the integer slots.
enum Extra {
    X_TOLERANCE_5,        // the dimension record's fifth and sixth tolerance values
    X_TOLERANCE_6,
    X_DECIMALS_5,         // its fifth and sixth decimal places
    X_DECIMALS_6,
    X_ARROW_1,            // the two arrow types (-1 to 6)
    X_ARROW_2,
    X_SYMBOL_FONT_3,      // the symbol record's third line font (free)
    X_SYMBOL_FONT_4,      // and its fourth (1 to 7)
    X_ANGULAR_NOMINAL,    // angular nominal format (1 to 4): a dimension's angular units
    X_ANGULAR_SUPPRESS,   // angular suppress-zeros setting (0 to 4)
    X_TEXT_ABOVE_LEADER,  // 0 to 8
    X_FOLDED_ANGLE,       // folded radius angle (radians)
    X_FILL_ANGLE,         // area fill angle (radians)
    X_FILL_COLOR,         // 1 to 216
    X_FILL_WIDTH,         // 1 to 3
    X_AID_ANGLE,          // drafting-aid angle (radians), set with the text angle
    X_COUNT
};
constexpr int extra(int k) { return DIMSPC_INT(DPREF_INTS) + k; }
static_assert(extra(X_COUNT) <= DIMSPC_DOUBLES, "dimspc_ has room for the further settings");

constexpr int int_place(int slot) {
    if (slot == 31) return kHatch + H_PATTERN;
    if (slot >= kFirstAttributeSlot && slot < kFirstAttributeSlot + kAttributes)
        return kLineInts + slot - kFirstAttributeSlot;
    return DIMSPC_INT(slot);
}
constexpr int real_place(int slot) {
    switch (slot) {
        case 11: return kHatch + H_ANGLE;
        case 12: return kHatch + H_DISTANCE;
        case 13:
        case 51: return kHatch + H_TOLERANCE;
        default: break;
    }
    if (slot >= kFirstLetteringSlot && slot < kFirstLetteringSlot + kLettering)
        return kLineReals + slot - kFirstLetteringSlot;
    return DIMSPC_REAL(slot);
}

// ---- the table ----

enum class Kind : unsigned char { Int, Real, Angle };  // Angle: radians here, degrees in the records
// How the whole record sets a slot.
enum class Set : unsigned char {
    None,            // no slot: a topic setting
    Range,           // an integer taken when lo..hi
    Denominator,     // 1, 2, 4, 8, 16, 32 or 64
    Font,            // a character font of the part
    TextFont,        // the same, looked at only when 1 or more
    Material,        // slot 31: read from the crosshatch file
    Symbol,          // slots 17 and 18: the symbol texts
    Spare,           // read as 0, ignored on set
    Magnitude,       // the absolute value
    Signed,          // the value
    Angle,           // degrees to radians
    Dependent,       // follows the base size by lo / hi (size mode 1)
    HatchTolerance,  // the value, at least kLeastHatchTolerance
    WholeDegrees,    // slot 27
    TextAngle,       // slot 3: through the text and drafting-aid angle setters
    Again,           // slot 51: the tolerance again, ignored on set
};
enum Topic : unsigned char { NO_TOPIC, DIMENSION, LINE_ARROW, LETTERING, SYMBOL, UNITS, DIAMETER_RADIUS, HATCH };
// How a topic setter checks a field (every real must be finite besides).
enum class Rule : unsigned char { Any, Range, Denominator, Positive, NotNegative, Colour, LineFont, Width, TextFont };

struct Field {
    Topic topic = NO_TOPIC;
    std::size_t offset = 0;
    Rule rule = Rule::Any;
    int lo = 0, hi = 0;
    const char* name = "";
};
struct Row {
    char slot_kind;  // 'i' integer slot, 'r' real slot, 'x' a setting of its own
    int slot;        // the slot, or the Extra
    int place;
    Kind kind;
    double dflt;  // angles in degrees
    Set set;
    int lo, hi;
    Field field;
};

#define AT(record, member) offsetof(record, member)
#define CFW(record, member, k, part) \
    (offsetof(record, member) + (k) * sizeof(ANN_GBL_cfw_t) + offsetof(ANN_GBL_cfw_t, part))

std::vector<Row> make_table() {
    using D = ANN_GBL_dimension_t;
    using LA = ANN_GBL_line_arrow_t;
    using LE = ANN_GBL_lettering_t;
    using SY = ANN_GBL_symbol_t;
    using UF = ANN_GBL_units_format_t;
    using DR = ANN_GBL_diameter_radius_t;
    using HF = ANN_GBL_hatch_fill_t;
    std::vector<Row> t;
    auto I = [&](int slot, double dflt, Set set, int lo, int hi, Field f = {}) {
        t.push_back({'i', slot, int_place(slot), Kind::Int, dflt, set, lo, hi, f});
    };
    auto R = [&](int slot, double dflt, Set set, Field f = {}, Kind kind = Kind::Real, int lo = 1, int hi = 1) {
        t.push_back({'r', slot, real_place(slot), kind, dflt, set, lo, hi, f});
    };
    auto X = [&](Extra k, Kind kind, double dflt, Field f) {
        t.push_back({'x', k, extra(k), kind, dflt, Set::None, 0, 0, f});
    };
    auto range = [](Topic topic, std::size_t at, int lo, int hi, const char* name) {
        return Field{topic, at, Rule::Range, lo, hi, name};
    };
    auto field = [](Topic topic, std::size_t at, Rule rule, const char* name) { return Field{topic, at, rule, 0, 0, name}; };

    // Integer slots (the dimension block unless said).
    I(0, 1, Set::Range, 1, 3, range(DIMENSION, AT(D, text_arrow_placement), 1, 3, "text and arrow placement"));
    I(1, 1, Set::Range, 1, 2, range(UNITS, AT(UF, decimal_point), 1, 2, "decimal point character"));
    I(2, 1, Set::Range, 1, 4, range(UNITS, AT(UF, linear_fraction), 1, 4, "linear fraction type"));
    I(3, 2, Set::Range, 0, 9, range(DIMENSION, AT(D, decimal_places), 0, 9, "decimal places 1"));
    I(4, 2, Set::Range, 0, 9, range(DIMENSION, AT(D, decimal_places) + sizeof(int), 0, 9, "decimal places 2"));
    I(5, 16, Set::Denominator, 0, 0,
      field(DIMENSION, AT(D, fraction_denominators), Rule::Denominator, "fraction denominator 1"));
    I(6, 1, Set::Range, 1, 13, range(DIMENSION, AT(D, tolerance_type), 1, 13, "tolerance type"));
    I(7, 1, Set::Range, 1, 4);  // text-entry mode
    I(8, 1, Set::Range, 1, 6);  // appended-text arrangement
    I(9, 1, Set::Range, 1, 5, range(DIMENSION, AT(D, orientation), 1, 5, "dimension orientation"));
    I(10, 1, Set::Range, 1, 3, range(UNITS, AT(UF, tolerance_placement), 1, 3, "tolerance placement"));
    I(11, 1, Set::Range, 1, 5, range(DIAMETER_RADIUS, AT(DR, placement), 1, 5, "diameter and radius placement"));
    I(12, 1, Set::Range, 1, 3);
    I(13, 1, Set::Range, 1, 5, range(UNITS, AT(UF, linear_units), 1, 5, "linear units"));  // 3 and up: inches
    I(14, 1, Set::Range, 1, 4, range(DIMENSION, AT(D, extension_line_display), 1, 4, "extension line display"));
    I(15, 1, Set::Range, 1, 4, range(UNITS, AT(UF, angular_tolerance), 1, 4, "angular tolerance format"));
    I(16, 1, Set::Range, 1, 2);
    I(17, 1, Set::Symbol, 0, 0);  // the radius text's kind
    I(18, 1, Set::Symbol, 0, 0);  // the diameter text's kind
    I(19, 1, Set::Range, 1, 5, range(UNITS, AT(UF, dual_format), 1, 5, "dual dimension format"));
    I(20, 1, Set::Range, 1, 5, range(UNITS, AT(UF, dual_units), 1, 5, "dual dimension units"));
    I(21, 1, Set::Range, 1, 4, range(UNITS, AT(UF, dual_fraction), 1, 4, "dual fraction type"));
    I(22, 2, Set::Range, 0, 9, range(DIMENSION, AT(D, decimal_places) + 2 * sizeof(int), 0, 9, "decimal places 3"));
    I(23, 2, Set::Range, 0, 9, range(DIMENSION, AT(D, decimal_places) + 3 * sizeof(int), 0, 9, "decimal places 4"));
    I(24, 16, Set::Denominator, 0, 0,
      field(DIMENSION, AT(D, fraction_denominators) + sizeof(int), Rule::Denominator, "fraction denominator 2"));
    I(25, 1, Set::Range, 1, 2);  // size mode
    I(26, 0, Set::Font, 0, 0);   // character font: Blockfont
    I(27, 1, Set::Range, 1, 3, range(LETTERING, AT(LE, justification), 1, 3, "horizontal justification"));
    I(28, 1, Set::Range, 1, 3, range(LINE_ARROW, AT(LA, leader_location), 1, 3, "leader location"));
    I(29, 1, Set::Range, 1, 6);
    I(30, 1, Set::Range, 1, 9, range(LETTERING, AT(LE, alignment), 1, 9, "text alignment"));
    I(31, 1, Set::Material, 0, 0);  // the crosshatch block's material
    I(32, 1, Set::Range, 1, 4, range(DIMENSION, AT(D, arrow_display), 1, 4, "arrow display"));
    I(33, 0, Set::Range, 0, 1, field(DIMENSION, AT(D, flag), Rule::Any, "zero tolerance shown"));
    I(34, 1, Set::Range, 0, 1, field(UNITS, AT(UF, flag1), Rule::Any, "leading zeros shown"));
    I(35, 1, Set::Range, 0, 1, field(UNITS, AT(UF, flag2), Rule::Any, "dual leading zeros shown"));
    I(36, 0, Set::Range, 0, 1);
    I(37, 1, Set::Range, 1, 6);
    I(38, 1, Set::Range, 1, 2);
    I(39, 1, Set::Range, 1, 2);
    I(40, 1, Set::Range, 1, 3);
    // Line attributes (the line and lettering block): eight groups of colour,
    // font, width (41 to 64), two of colour and width (65 and 66, 67 and 68;
    // their fonts are settings of their own), three more groups (69 to 77).
    // The line and arrow record has groups 1 to 6, the symbol record 7 to 12.
    auto line_group = [&](int first, Topic topic, std::size_t color, std::size_t font, std::size_t width) {
        const bool shown = topic != NO_TOPIC;
        I(first, 7, Set::Range, 1, 15, shown ? field(topic, color, Rule::Colour, "line colour") : Field{});
        I(first + 1, 1, Set::Range, 1, 7, shown ? field(topic, font, Rule::LineFont, "line font") : Field{});
        I(first + 2, 1, Set::Range, 1, 3, shown ? field(topic, width, Rule::Width, "line width") : Field{});
    };
    for (int g = 0; g < 6; ++g)
        line_group(41 + 3 * g, LINE_ARROW, CFW(LA, lines, g, color), CFW(LA, lines, g, font), CFW(LA, lines, g, width));
    for (int g = 0; g < 2; ++g)
        line_group(59 + 3 * g, SYMBOL, CFW(SY, lines, g, color), CFW(SY, lines, g, font), CFW(SY, lines, g, width));
    I(65, 7, Set::Range, 1, 15, field(SYMBOL, CFW(SY, lines, 2, color), Rule::Colour, "line colour"));
    I(66, 1, Set::Range, 1, 3, field(SYMBOL, CFW(SY, lines, 2, width), Rule::Width, "line width"));
    I(67, 7, Set::Range, 1, 15, field(SYMBOL, CFW(SY, lines, 3, color), Rule::Colour, "line colour"));
    I(68, 1, Set::Range, 1, 3, field(SYMBOL, CFW(SY, lines, 3, width), Rule::Width, "line width"));
    for (int g = 4; g < 6; ++g)
        line_group(69 + 3 * (g - 4), SYMBOL, CFW(SY, lines, g, color), CFW(SY, lines, g, font),
                   CFW(SY, lines, g, width));
    line_group(75, NO_TOPIC, 0, 0, 0);
    // Text attributes of the four lettering groups (dimension, appended,
    // tolerance, general text): colour, character font, width.
    for (int g = 0; g < 4; ++g) {
        const std::size_t at = AT(LE, groups) + g * sizeof(ANN_GBL_lettering_group_t) + AT(ANN_GBL_lettering_group_t, text);
        I(78 + 3 * g, 7, Set::Range, 1, 15,
          field(LETTERING, at + offsetof(ANN_GBL_cfw_t, color), Rule::Colour, "text colour"));
        I(79 + 3 * g, 0, Set::TextFont, 0, 0,
          field(LETTERING, at + offsetof(ANN_GBL_cfw_t, font), Rule::TextFont, "text font"));
        I(80 + 3 * g, 1, Set::Range, 1, 3,
          field(LETTERING, at + offsetof(ANN_GBL_cfw_t, width), Rule::Width, "text width"));
    }
    I(90, 0, Set::Range, 0, 1);
    I(91, 0, Set::Range, 0, 1);
    I(92, 1, Set::Range, 1, 10, range(HATCH, AT(HF, fill_material), 1, 10, "area fill material"));
    I(93, 0, Set::Range, 0, 1);  // tolerance-pair conversion
    for (int slot = 94; slot < DPREF_INTS; ++slot) I(slot, 0, Set::Spare, 0, 0);

    // Real slots (angles in degrees here).
    R(0, 0, Set::Angle, {}, Kind::Angle);  // dimension angle
    R(1, 0.1, Set::Signed, field(DIMENSION, AT(D, reals), Rule::Any, "tolerance value 1"));
    R(2, -0.1, Set::Signed, field(DIMENSION, AT(D, reals) + sizeof(double), Rule::Any, "tolerance value 2"));
    R(3, 0, Set::TextAngle, field(LETTERING, AT(LE, value), Rule::Any, "text angle"), Kind::Angle);
    R(4, 3.5, Set::Magnitude);  // the base size: the character size
    R(5, 3.5, Set::Dependent, field(LINE_ARROW, AT(LA, arrowhead_length), Rule::Positive, "arrowhead length"),
      Kind::Real, 1, 1);
    R(6, 1.75, Set::Dependent, field(LINE_ARROW, AT(LA, dot_diameter), Rule::Positive, "dot diameter"), Kind::Real, 1,
      2);
    R(7, 1.75, Set::Dependent, field(LINE_ARROW, AT(LA, text_to_line), Rule::NotNegative, "text to line distance"),
      Kind::Real, 1, 2);
    R(8, 3.5, Set::Dependent, field(LINE_ARROW, AT(LA, stub_length), Rule::NotNegative, "stub length"), Kind::Real,
      1, 1);
    R(9, 7.0, Set::Dependent, field(SYMBOL, AT(SY, id_symbol_size), Rule::Positive, "id symbol size"), Kind::Real, 2,
      1);
    R(10, 1.5, Set::Magnitude,
      field(LINE_ARROW, AT(LA, position_to_line), Rule::NotNegative, "first position to line distance"));
    R(11, 45, Set::Angle, field(HATCH, AT(HF, angle), Rule::Any, "hatch angle"), Kind::Angle);
    R(12, 3, Set::Magnitude, field(HATCH, AT(HF, distance), Rule::Positive, "hatch distance"));
    R(13, 0.05, Set::HatchTolerance, field(HATCH, AT(HF, tolerance), Rule::Positive, "hatch tolerance"));
    R(14, 1.5, Set::Magnitude,
      field(LINE_ARROW, AT(LA, position_to_line) + sizeof(double), Rule::NotNegative,
            "second position to line distance"));
    R(15, 1.0, Set::Magnitude,
      field(DIAMETER_RADIUS, AT(DR, symbol_to_text), Rule::NotNegative, "symbol to text distance"));
    R(16, 1.75, Set::Dependent,
      field(LINE_ARROW, AT(LA, past_arrow), Rule::NotNegative, "extension line past the arrow"), Kind::Real, 1, 2);
    R(17, 2.0, Set::Magnitude, field(LETTERING, AT(LE, frame_height_factor), Rule::Positive, "frame height factor"));
    R(18, 1.0, Set::Magnitude, field(HATCH, AT(HF, fill_scale), Rule::Positive, "area fill scale"));
    R(19, 1.0, Set::Magnitude);
    R(20, 30, Set::Angle, field(LINE_ARROW, AT(LA, real1), Rule::Any, "arrowhead angle"), Kind::Angle);
    R(21, 0.5, Set::Magnitude);
    R(22, 0.5, Set::Magnitude);
    R(23, 0, Set::Angle, field(LINE_ARROW, AT(LA, real2), Rule::Any, "oblique angle"), Kind::Angle);
    R(24, 0.1 / 25.4, Set::Signed, field(DIMENSION, AT(D, reals) + 2 * sizeof(double), Rule::Any, "tolerance value 3"));
    R(25, -0.1 / 25.4, Set::Signed,
      field(DIMENSION, AT(D, reals) + 3 * sizeof(double), Rule::Any, "tolerance value 4"));
    R(26, 2.0, Set::Magnitude);
    R(27, 0, Set::WholeDegrees, {}, Kind::Angle);
    R(28, 1.0, Set::Magnitude);
    R(29, 1.0, Set::Magnitude);
    R(30, 0.5, Set::Magnitude);
    R(31, 0.5, Set::Magnitude);
    // The four lettering groups: size, character space factor, aspect
    // ratio, line space factor.
    const double sizes[4] = {3.5, 3.5, 2.5, 3.5};
    for (int g = 0; g < 4; ++g) {
        const std::size_t at = AT(LE, groups) + g * sizeof(ANN_GBL_lettering_group_t);
        using G = ANN_GBL_lettering_group_t;
        R(32 + 4 * g, sizes[g], Set::Magnitude, field(LETTERING, at + AT(G, size), Rule::Positive, "text size"));
        R(33 + 4 * g, 1.0, Set::Magnitude,
          field(LETTERING, at + AT(G, char_space), Rule::Positive, "character space factor"));
        R(34 + 4 * g, 1.0, Set::Magnitude, field(LETTERING, at + AT(G, aspect), Rule::Positive, "aspect ratio"));
        R(35 + 4 * g, 1.0, Set::Magnitude,
          field(LETTERING, at + AT(G, line_space), Rule::Positive, "line space factor"));
    }
    R(48, 1.0, Set::Magnitude);
    R(49, 45, Set::Angle, field(DIMENSION, AT(D, value), Rule::Any, "chamfer angle"), Kind::Angle);
    R(50, 0, Set::Signed);
    R(51, 0.05, Set::Again);
    // Slot 52 keeps the centerline overhang (centerlines.h) in the dimension
    // block; the whole record does not carry it.
    R(52, 3.0, Set::Spare);
    for (int slot = 53; slot < 64; ++slot) R(slot, 0, Set::Spare);

    // The topic settings no slot carries.
    X(X_TOLERANCE_5, Kind::Real, 0, field(DIMENSION, AT(D, reals) + 4 * sizeof(double), Rule::Any, "tolerance value 5"));
    X(X_TOLERANCE_6, Kind::Real, 0, field(DIMENSION, AT(D, reals) + 5 * sizeof(double), Rule::Any, "tolerance value 6"));
    X(X_DECIMALS_5, Kind::Int, 2, range(DIMENSION, AT(D, decimal_places) + 4 * sizeof(int), 0, 9, "decimal places 5"));
    X(X_DECIMALS_6, Kind::Int, 2, range(DIMENSION, AT(D, decimal_places) + 5 * sizeof(int), 0, 9, "decimal places 6"));
    X(X_ARROW_1, Kind::Int, 1, range(LINE_ARROW, AT(LA, arrow_types), -1, 6, "first arrow type"));
    X(X_ARROW_2, Kind::Int, 1, range(LINE_ARROW, AT(LA, arrow_types) + sizeof(int), -1, 6, "second arrow type"));
    X(X_SYMBOL_FONT_3, Kind::Int, 1, field(SYMBOL, CFW(SY, lines, 2, font), Rule::Any, "line font"));
    X(X_SYMBOL_FONT_4, Kind::Int, 1, field(SYMBOL, CFW(SY, lines, 3, font), Rule::LineFont, "line font"));
    X(X_ANGULAR_NOMINAL, Kind::Int, 1, range(UNITS, AT(UF, angular_nominal), 1, 4, "angular nominal format"));
    X(X_ANGULAR_SUPPRESS, Kind::Int, 1,
      range(UNITS, AT(UF, angular_suppress_zeros), 1, 4, "angular suppress-zeros option"));
    X(X_TEXT_ABOVE_LEADER, Kind::Int, 1,
      range(DIAMETER_RADIUS, AT(DR, text_above_leader), 0, 8, "text above leader placement"));
    X(X_FOLDED_ANGLE, Kind::Angle, 45, field(DIAMETER_RADIUS, AT(DR, value), Rule::Any, "folded radius angle"));
    X(X_FILL_ANGLE, Kind::Angle, 0, field(HATCH, AT(HF, fill_angle), Rule::Any, "area fill angle"));
    X(X_FILL_COLOR, Kind::Int, 7, range(HATCH, AT(HF, color), 1, 216, "area fill colour"));
    X(X_FILL_WIDTH, Kind::Int, 1, range(HATCH, AT(HF, width), 1, 3, "area fill width"));
    X(X_AID_ANGLE, Kind::Angle, 0, {});
    return t;
}
#undef AT
#undef CFW

const std::vector<Row>& table() {
    static const std::vector<Row> rows = make_table();
    return rows;
}
// The rows of the whole record's slots (null: a real slot 64 to 69, spare).
struct SlotRows {
    std::array<const Row*, DPREF_INTS> ints{};
    std::array<const Row*, DPREF_REALS> reals{};
    std::array<Kind, kPlaces> kinds{};  // the kind of each place (Real where no row says)
};
const SlotRows& slot_rows() {
    static const SlotRows rows = [] {
        SlotRows r;
        r.kinds.fill(Kind::Real);
        for (int k = 0; k < kPlaces; ++k)
            if (k >= DIMSPC_INT(0) && k < DIMSPC_INT(DPREF_INTS)) r.kinds[static_cast<std::size_t>(k)] = Kind::Int;
        for (int k = kLineInts; k < kLineReals; ++k) r.kinds[static_cast<std::size_t>(k)] = Kind::Int;
        r.kinds[kHatch + H_PATTERN] = Kind::Int;
        for (const Row& row : table()) {
            if (row.slot_kind == 'i') r.ints[static_cast<std::size_t>(row.slot)] = &row;
            if (row.slot_kind == 'r') r.reals[static_cast<std::size_t>(row.slot)] = &row;
            r.kinds[static_cast<std::size_t>(row.place)] = row.kind;
        }
        for (int i = 0; i < DPREF_INTS; ++i)
            if (!r.ints[static_cast<std::size_t>(i)]) ERROR_internal(kModule, __LINE__, "integer slot %d has no row", i);
        for (int k = 0; k < 64; ++k)
            if (!r.reals[static_cast<std::size_t>(k)]) ERROR_internal(kModule, __LINE__, "real slot %d has no row", k);
        return r;
    }();
    return rows;
}
bool int_place_kind(int place) { return slot_rows().kinds[static_cast<std::size_t>(place)] == Kind::Int; }

// ---- settings ----

struct Settings {
    std::array<double, kPlaces> v{};
    std::string file;  // the crosshatch file as named ("": the default file)
    std::string name;  // the material's name
    std::string radius, diameter;  // the symbol texts, with their end mark
    bool operator==(const Settings&) const = default;
};

int whole(double value) {
    if (!std::isfinite(value)) return 0;
    const double r = std::round(value);
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(r);
}
int ival(const Settings& s, int place) { return whole(s.v[static_cast<std::size_t>(place)]); }
double& at(Settings& s, int place) { return s.v[static_cast<std::size_t>(place)]; }

const std::string kRadiusDefault = std::string("R") + kEnd;
const std::string kDiameterDefault = std::string("DIA") + kEnd;

// The size mode 1 rule: the dependent sizes follow the base size.
void follow_base(Settings& s) {
    const double base = s.v[DIMSPC_REAL(4)];
    for (const Row& row : table())
        if (row.set == Set::Dependent) at(s, row.place) = base * row.lo / row.hi;
}

const Settings& builtin() {
    static const Settings defaults = [] {
        Settings s;
        for (const Row& row : table()) at(s, row.place) = row.kind == Kind::Angle ? row.dflt * kDegree : row.dflt;
        s.name = "IRON";
        s.radius = kRadiusDefault;
        s.diameter = kDiameterDefault;
        return s;
    }();
    return defaults;
}

// ---- the current settings: the blocks, the texts, the part they belong to ----

class CurrentSettings final : public ModelComponent {
public:
    const char* name() const override { return "drafting preferences"; }
    void reset() override;
    // Keeps the before-image of the blocks as they are now, once per
    // checkpoint.
    void record();
    std::string radius = kRadiusDefault, diameter = kDiameterDefault;
    tag_t bound = 0;  // the part the blocks are the settings of (0: none)

private:
    struct Image : UndoRecord {
        Image(CurrentSettings* c, Settings s, tag_t b, stamp_t prev)
            : UndoRecord(prev), owner(c), settings(std::move(s)), bound(b) {}
        void undo() override;
        CurrentSettings* owner;
        Settings settings;
        tag_t bound;
    };
    stamp_t stamp_ = 0;
};

CurrentSettings& current() {
    static CurrentSettings* const c = [] {
        auto* made = new CurrentSettings;
        register_model_component(made);
        made->reset();
        return made;
    }();
    return *c;
}

std::string block_text(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

Settings capture() {
    Settings s;
    std::copy(std::begin(dimspc_), std::end(dimspc_), s.v.begin());
    for (int k = 0; k < kAttributes; ++k) s.v[static_cast<std::size_t>(kLineInts + k)] = dmcfwp_.attributes[k];
    for (int k = 0; k < kLettering; ++k) s.v[static_cast<std::size_t>(kLineReals + k)] = dmcfwp_.lettering[k];
    double* h = s.v.data() + kHatch;
    h[H_PATTERN] = xhatch_.pattern;
    h[H_ANGLE] = xhatch_.angle;
    h[H_DISTANCE] = xhatch_.distance;
    h[H_TOLERANCE] = xhatch_.tolerance;
    for (int k = 0; k < XHATCH_FURTHER; ++k) {
        h[H_FURTHER_ANGLES + k] = xhatch_.further_angles[k];
        h[H_FURTHER_DISTANCES + k] = xhatch_.further_distances[k];
    }
    s.file = block_text(xhatch_.file, sizeof xhatch_.file);
    s.name = block_text(xhatch_.name, sizeof xhatch_.name);
    s.radius = current().radius;
    s.diameter = current().diameter;
    return s;
}

void put_text(char* block, std::size_t size, const std::string& text) {
    std::memset(block, 0, size);
    std::memcpy(block, text.data(), std::min(text.size(), size - 1));
}

// The settings into the blocks and the component's texts.
void install(CurrentSettings& c, const Settings& s) {
    std::copy(s.v.begin(), s.v.begin() + DIMSPC_DOUBLES, std::begin(dimspc_));
    for (int k = 0; k < kAttributes; ++k) dmcfwp_.attributes[k] = ival(s, kLineInts + k);
    for (int k = 0; k < kLettering; ++k) dmcfwp_.lettering[k] = s.v[static_cast<std::size_t>(kLineReals + k)];
    const double* h = s.v.data() + kHatch;
    xhatch_.pattern = whole(h[H_PATTERN]);
    xhatch_.angle = h[H_ANGLE];
    xhatch_.distance = h[H_DISTANCE];
    xhatch_.tolerance = h[H_TOLERANCE];
    for (int k = 0; k < XHATCH_FURTHER; ++k) {
        xhatch_.further_angles[k] = h[H_FURTHER_ANGLES + k];
        xhatch_.further_distances[k] = h[H_FURTHER_DISTANCES + k];
    }
    put_text(xhatch_.file, sizeof xhatch_.file, s.file);
    put_text(xhatch_.name, sizeof xhatch_.name, s.name);
    c.radius = s.radius;
    c.diameter = s.diameter;
}
void install(const Settings& s) { install(current(), s); }

void CurrentSettings::reset() {
    install(*this, builtin());
    bound = 0;
    stamp_ = 0;
}
void CurrentSettings::record() {
    if (!journal::must_record(stamp_)) return;
    journal::add(std::make_unique<Image>(this, capture(), bound, stamp_));
    stamp_ = journal::open;
}
void CurrentSettings::Image::undo() {
    install(*owner, settings);
    owner->bound = bound;
    owner->stamp_ = prev;
}

// The settings a part keeps while another is the work part (and those read
// from its file until it becomes the work part).
struct PartRow {
    std::shared_ptr<const Settings> settings;
};
host::TagTable<PartRow> part_rows("drafting preferences of parts");

// An annotation's own settings; copies taken while the current settings
// stay the same share one value.
struct ObjectRow {
    std::shared_ptr<const Settings> settings;
    int vertical = 0;
};
host::TagTable<ObjectRow> object_rows("drafting preferences of annotations");

struct Shared {
    std::shared_ptr<const Settings> last;  // the current settings as last copied
};
Shared& shared() { return service_state<Shared>("drafting preferences copies"); }
const bool registered = (current(), shared(), true);

std::shared_ptr<const Settings> shared_current() {
    Settings now = capture();
    std::shared_ptr<const Settings>& last = shared().last;
    if (!last || !(*last == now)) last = std::make_shared<const Settings>(std::move(now));
    return last;
}

// The settings an annotation goes by: its copy, else the current ones.
Settings settings_of(tag_t annotation) {
    const ObjectRow* row = annotation != 0 ? object_rows.find(annotation) : nullptr;
    return row && row->settings ? *row->settings : capture();
}

// ---- symbol texts ----

// The first n characters (not bytes) of a UTF-8 text.
std::string first_chars(const std::string& text, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n && at < text.size(); ++k) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}
int char_count(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}
// Whether the bytes are well-formed UTF-8 (as text objects hold).
bool utf8(const std::string& text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) len = 1, cp = c;
        else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1Fu;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0Fu;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07u;
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3Fu);
        }
        static constexpr std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}
std::string without_end(const std::string& text) {
    return !text.empty() && text.back() == kEnd ? text.substr(0, text.size() - 1) : text;
}
int radius_kind(const std::string& text) {
    const std::string t = without_end(text);
    return t == "R" ? 1 : t == "RAD" ? 2 : t == "SR" ? 4 : t == "CR" ? 5 : 3;
}
int diameter_kind(const std::string& text) {
    const std::string t = without_end(text);
    return t == "DIA" ? 1 : t == "<O>" ? 2 : t == "S<O>" ? 4 : 3;
}
std::string radius_text(int kind, const std::string& user) {
    switch (kind) {
        case 2: return std::string("RAD") + kEnd;
        case 3: return first_chars(user, DPREF_SYMBOL_MAX) + kEnd;
        case 4: return std::string("SR") + kEnd;
        case 5: return std::string("CR") + kEnd;
        default: return kRadiusDefault;
    }
}
std::string diameter_text(int kind, const std::string& user) {
    switch (kind) {
        case 2: return std::string("<O>") + kEnd;
        case 3: return first_chars(user, DPREF_SYMBOL_MAX) + kEnd;
        case 4: return std::string("S<O>") + kEnd;
        default: return kDiameterDefault;
    }
}
// A symbol text as kept: its end mark last and nowhere else, at most
// DPREF_SYMBOL_MAX characters before it.
bool kept_symbol(const std::string& text) {
    if (text.empty() || text.back() != kEnd) return false;
    const std::string t = text.substr(0, text.size() - 1);
    return t.find(kEnd) == std::string::npos && t.find('\0') == std::string::npos &&
           char_count(t) <= DPREF_SYMBOL_MAX;
}
void set_radius(Settings& s, const std::string& text) {
    s.radius = text;
    at(s, int_place(17)) = radius_kind(text);
}
void set_diameter(Settings& s, const std::string& text) {
    s.diameter = text;
    at(s, int_place(18)) = diameter_kind(text);
}

std::string utf8_of(TEXT_p_t text) {
    if (!text) return {};
    char* s = TEXT_to_utf8(text);
    std::string out(s);
    SM_free(s);
    return out;
}
TEXT_p_t new_text(const std::string& utf8) { return TEXT_create_string(utf8.c_str()); }

// A user's symbol text (without the end mark): refused when it holds one.
std::string user_symbol(const Call& call, TEXT_p_t text, const char* what) {
    const std::string t = utf8_of(text);
    if (t.find(kEnd) != std::string::npos) call.fail(HOST_ERR_BAD_ARGUMENT, "the %s holds the end mark", what);
    return t;
}

// ---- fonts and the crosshatch file ----

// Whether the part's font table has the font (a part without a table yet
// has only font 0, Blockfont; asking makes no table).
bool font_of_part(tag_t part, int font) {
    if (font < 0) return false;
    const unsigned int fonts = part != 0 && objects::is_alive(part) ? host::tabnot::font_table_of(part) : 0;
    if (fonts == 0) return font == 0;
    return JQFONT_is_font(fonts, font) != 0;
}

// The whole name of a crosshatch file of the crosshatch form, "" when the
// name names none (`name` empty: the block's file, then the default one).
std::string checked_file(const std::string& name) {
    char path[1024] = {};
    if (ANN_XHATCH_expand_filename(name.c_str(), path) != 0 || path[0] == 0) return {};
    int status = 1;
    k25h7c_(path, &status);
    return status == 0 ? std::string(path) : std::string();
}
// The file of a copy: its own, or the default file (never the block's).
std::string file_of_copy(const Settings& s) {
    return checked_file(s.file.empty() ? host::drawing::default_crosshatch_file() : s.file);
}

// Runs `read(unit)` on the file opened as the crosshatch unit; false when
// it cannot be opened. The unit is closed whatever happens.
template <class Read>
bool with_unit(const std::string& path, Read&& read) {
    int mode = 1, unit = DPREF_CROSSHATCH_UNIT;
    fm1010_(path.c_str(), &mode, &unit);
    if (unit < 0) return false;
    auto close = [&] {
        int how = 0, status = 0;
        fm1400_(&unit, &how, &status);
    };
    try {
        read(unit);
    } catch (...) {
        close();
        throw;
    }
    close();
    return true;
}

// The place of the material in the file, 0 when it is not there; -1 when
// the file cannot be opened.
int place_in(const std::string& path, const std::string& material) {
    int place = 0;
    if (!with_unit(path, [&](int unit) { k25h7pb_(&unit, material.c_str(), &place); })) return -1;
    return place;
}

// Reads material number `place` of the file into the settings (name,
// angles in radians, distances): the block's reader writes the crosshatch
// block, which is put back as it was. kRead, or what stopped it (nothing
// changed then).
enum MaterialRead { kRead, kNoMaterial, kNotOpened };
MaterialRead read_material(const std::string& path, int place, Settings& s) {
    const XHATCH_block_t before = xhatch_;
    const host::drawing::HatchPattern loaded = host::drawing::loaded_hatch_pattern();
    const auto put_back = [&] {
        xhatch_ = before;
        host::drawing::set_loaded_hatch_pattern(loaded);
    };
    int status = 1;
    bool opened = false;
    try {
        opened = with_unit(path, [&](int unit) {
            xhatch_.pattern = place;
            k25h7pa_(&unit, &status);
        });
    } catch (...) {
        put_back();
        throw;
    }
    if (!opened) {
        put_back();
        return kNotOpened;
    }
    if (status == 0) {
        double* h = s.v.data() + kHatch;
        h[H_PATTERN] = place;
        h[H_ANGLE] = xhatch_.angle * kDegree;
        h[H_DISTANCE] = xhatch_.distance;
        for (int k = 0; k < XHATCH_FURTHER; ++k) {
            h[H_FURTHER_ANGLES + k] = xhatch_.further_angles[k] * kDegree;
            h[H_FURTHER_DISTANCES + k] = xhatch_.further_distances[k];
        }
        s.name = block_text(xhatch_.name, sizeof xhatch_.name);
    }
    put_back();
    return status == 0 ? kRead : kNoMaterial;
}

// ---- topic records ----

template <class T>
T field_value(const void* record, std::size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}
template <class T>
void put_field(void* record, std::size_t offset, T v) {
    std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v);
}

bool denominator(int v) { return v == 1 || v == 2 || v == 4 || v == 8 || v == 16 || v == 32 || v == 64; }

// Checks every field of the topic's record (HOST_ERR_BAD_ARGUMENT for the
// first that breaks its rule).
void check_topic(const Call& call, Topic topic, const void* record) {
    for (const Row& row : table()) {
        const Field& f = row.field;
        if (f.topic != topic) continue;
        if (row.kind != Kind::Int) {
            const double v = field_value<double>(record, f.offset);
            const bool ok = std::isfinite(v) && (f.rule != Rule::Positive || v > 0) &&
                            (f.rule != Rule::NotNegative || v >= 0);
            if (!ok) call.fail(HOST_ERR_BAD_ARGUMENT, "the %s %g breaks its rule", f.name, v);
            continue;
        }
        const int v = field_value<int>(record, f.offset);
        bool ok = true;
        switch (f.rule) {
            case Rule::Range: ok = v >= f.lo && v <= f.hi; break;
            case Rule::Denominator: ok = denominator(v); break;
            case Rule::Colour: ok = v >= 1 && v <= 216; break;
            case Rule::LineFont: ok = v >= 1 && v <= 7; break;
            case Rule::Width: ok = v >= 1 && v <= 3; break;
            case Rule::TextFont: ok = font_of_part(host::parts::work_part(), v); break;
            default: break;
        }
        if (!ok) call.fail(HOST_ERR_BAD_ARGUMENT, "the %s %d breaks its rule", f.name, v);
    }
}

void ask_topic(const Settings& s, Topic topic, void* record) {
    for (const Row& row : table()) {
        if (row.field.topic != topic) continue;
        const double v = s.v[static_cast<std::size_t>(row.place)];
        if (row.kind == Kind::Int) put_field<int>(record, row.field.offset, whole(v));
        else put_field<double>(record, row.field.offset, row.kind == Kind::Angle ? v / kDegree : v);
    }
}

void put_topic(Settings& s, Topic topic, const void* record) {
    for (const Row& row : table()) {
        if (row.field.topic != topic) continue;
        double& v = at(s, row.place);
        if (row.kind == Kind::Int) v = field_value<int>(record, row.field.offset);
        else {
            const double x = field_value<double>(record, row.field.offset);
            v = row.kind == Kind::Angle ? x * kDegree : x;
        }
    }
}

// A topic record into the current settings: checked whole, then recorded
// for undo and written.
void set_topic(const Call& call, Topic topic, const void* record) {
    call.need(record, "the record");
    check_topic(call, topic, record);
    current().record();
    Settings s = capture();
    put_topic(s, topic, record);
    install(s);
}

template <class Record>
void ask_current_topic(const Call& call, Topic topic, Record* record) {
    call.need(record, "the record");
    ask_topic(capture(), topic, record);
}

// ---- the whole record ----

// The whole record of the settings: slots 17 and 18 the kinds of the
// texts, slot 31 the material's place as the settings hold it, the spare
// slots 0, angles in degrees (slot 27 whole degrees).
void whole_record(const Settings& s, int ints[DPREF_INTS], double reals[DPREF_REALS]) {
    const SlotRows& rows = slot_rows();
    for (int i = 0; i < DPREF_INTS; ++i) {
        const Row& row = *rows.ints[static_cast<std::size_t>(i)];
        ints[i] = row.set == Set::Spare ? 0 : ival(s, row.place);
    }
    ints[17] = radius_kind(s.radius);
    ints[18] = diameter_kind(s.diameter);
    for (int r = 0; r < DPREF_REALS; ++r) {
        const Row* row = rows.reals[static_cast<std::size_t>(r)];
        if (!row || row->set == Set::Spare) {
            reals[r] = 0;
            continue;
        }
        const double v = s.v[static_cast<std::size_t>(row->place)];
        if (row->set == Set::WholeDegrees) reals[r] = std::round(v / kDegree);
        else reals[r] = row->kind == Kind::Angle ? v / kDegree : v;
    }
}

// The whole-record setter's integer rule for one slot.
void apply_int(Settings& s, const Row& row, int v, tag_t part) {
    bool take = false;
    switch (row.set) {
        case Set::Range: take = v >= row.lo && v <= row.hi; break;
        case Set::Denominator: take = denominator(v); break;
        case Set::Font: take = font_of_part(part, v); break;
        case Set::TextFont: take = v >= 1 && font_of_part(part, v); break;
        default: break;
    }
    if (take) at(s, row.place) = v;
}

// The material of slot 31 read into a copy: 0, 3 (no crosshatch file) or
// 4 (no such material).
int apply_material(Settings& s, int place) {
    const std::string path = file_of_copy(s);
    if (path.empty()) return 3;
    switch (read_material(path, place, s)) {
        case kRead: return 0;
        case kNoMaterial: return 4;
        default: return 3;
    }
}

// Applies a whole record to settings as the current settings' setter does:
// each integer that its slot cannot take and each real that is not finite
// is skipped; slot 31 reads the material from the settings' file. Fonts are
// looked for in `part`. Answers 0, 3 (no crosshatch file) or 4 (the
// material is not in it); the other slots are applied all the same.
int apply_whole_record(Settings& s, const int ints[DPREF_INTS], const double reals[DPREF_REALS], TEXT_p_t radius,
                       TEXT_p_t diameter, tag_t part) {
    const SlotRows& rows = slot_rows();
    auto ints_from = [&](int first, int last) {
        for (int i = first; i <= last; ++i) apply_int(s, *rows.ints[static_cast<std::size_t>(i)], ints[i], part);
    };
    ints_from(0, 16);
    set_radius(s, radius_text(ints[17], utf8_of(radius)));
    set_diameter(s, diameter_text(ints[18], utf8_of(diameter)));
    ints_from(19, 30);
    int status = 0;
    if (ints[31] != kKeepMaterial) status = apply_material(s, ints[31]);
    ints_from(32, 93);

    auto finite = [&](int r) { return std::isfinite(reals[r]); };
    for (int r = 0; r <= 50; ++r) {
        const Row& row = *rows.reals[static_cast<std::size_t>(r)];
        if (r == 4 + 1) {
            // The dependent sizes by the size mode as now stored, after the
            // base size (a base that is not finite was skipped: they follow
            // the stored one).
            const int mode = ival(s, int_place(25));
            if (mode == 1) follow_base(s);
            if (mode == 2)
                for (const Row& d : table())
                    if (d.set == Set::Dependent && finite(d.slot)) at(s, d.place) = std::fabs(reals[d.slot]);
        }
        if (!finite(r)) continue;
        const double x = reals[r];
        switch (row.set) {
            case Set::Magnitude: at(s, row.place) = std::fabs(x); break;
            case Set::Signed: at(s, row.place) = x; break;
            case Set::Angle: at(s, row.place) = x * kDegree; break;
            case Set::HatchTolerance: at(s, row.place) = x <= kLeastHatchTolerance ? kLeastHatchTolerance : x; break;
            case Set::TextAngle:
                DIM_set_text_angle(s.v.data(), x);
                DIM_set_aid_angle(s.v.data(), x);
                break;
            default: break;  // the dependent sizes above, slot 27 below, slot 51 ignored
        }
    }
    if (finite(27)) {
        const double degrees = std::fmod(std::trunc(reals[27] + 0.5), 180.0);
        at(s, real_place(27)) = degrees * kDegree;
    }
    if (ival(s, int_place(93)) == 1) {
        double& a1 = at(s, real_place(1));
        double& a2 = at(s, real_place(2));
        double& b1 = at(s, real_place(24));
        double& b2 = at(s, real_place(25));
        const int scale = ival(s, int_place(20));
        if (ival(s, int_place(13)) >= 3) {
            const double f = scale == 2 ? 0.0254 : 25.4;
            b1 = a1 * f, b2 = a2 * f;
        } else {
            const double f = scale == 1 ? 1 / 25.4 : 39.37007874015748;
            a1 = b1 * f, a2 = b2 * f;
        }
    }
    return status;
}

// ---- the settings of a new part ----

// A customer default of module 0; a host error in the look-up counts as
// no default (the part is made all the same).
template <class T>
bool customer_default(const char* name, int type, T* value) {
    int answer = 0;
    if (const int code = caught([&] { answer = cdUIgetDefault(name, type, 0, value); })) {
        ERROR_acknowledge_handled(code);
        return false;
    }
    return answer == 1;
}

Settings new_part_settings() {
    Settings s = builtin();
    double size = 0;
    if (customer_default("Drafting_CharacterSize", CD_TYPE_REAL, &size) && std::isfinite(size) && size > 0) {
        at(s, real_place(4)) = size;
        if (ival(s, int_place(25)) == 1) follow_base(s);
    }
    int places = -1;
    if (customer_default("Drafting_DecimalPlaces", CD_TYPE_INTEGER, &places) && places >= 0 && places <= 9)
        for (int place : {int_place(3), int_place(4), int_place(22), int_place(23), extra(X_DECIMALS_5),
                          extra(X_DECIMALS_6)})
            at(s, place) = places;
    const char* file = nullptr;
    if (customer_default("Drafting_CrosshatchFile", CD_TYPE_TEXT, &file) && file &&
        std::strlen(file) < sizeof xhatch_.file)
        s.file = file;
    return s;
}

// The work part changed: the part that was the work part keeps the current
// settings, the new one's become current (the defaults for a part that has
// none yet). With no work part the blocks stay as they are.
void work_part_changed(tag_t work, tag_t) {
    CurrentSettings& c = current();
    if (c.bound == work) return;
    c.record();
    if (c.bound != 0 && host::parts::state(c.bound)) part_rows[c.bound].settings = std::make_shared<const Settings>(capture());
    if (work != 0) {
        const PartRow* row = part_rows.find(work);
        install(row && row->settings ? *row->settings : new_part_settings());
    }
    current().bound = work;
}
const bool listening = (host::parts::add_work_part_listener(work_part_changed), true);

// ---- part files ----------------------------------------------------------------
//
// Settings are written as the values that differ from the built-in
// defaults: u32 count, then per value u32 place (see the top of this file)
// and its real (integers as whole reals); then the strings crosshatch
// file, material name, radius text, diameter text (with their end marks).
// A value that is not finite is not written.
//
// "DPRF": the settings of the part (the current ones for the work part);
// left out for a part that has none of its own yet.
// "DPRO": one row per annotation with its own settings: u8 vertical flag,
// then the settings.

void write_settings(pf::Writer& out, const Settings& s) {
    const Settings& d = builtin();
    std::uint32_t n = 0;
    for (int k = 0; k < kPlaces; ++k)
        if (std::isfinite(s.v[static_cast<std::size_t>(k)]) && s.v[static_cast<std::size_t>(k)] != d.v[static_cast<std::size_t>(k)]) ++n;
    out.u32(n);
    for (int k = 0; k < kPlaces; ++k) {
        const double v = s.v[static_cast<std::size_t>(k)];
        if (!std::isfinite(v) || v == d.v[static_cast<std::size_t>(k)]) continue;
        out.u32(static_cast<std::uint32_t>(k));
        out.f64(v);
    }
    for (const std::string* t : {&s.file, &s.name, &s.radius, &s.diameter}) out.str(*t);
}

Settings read_settings(pf::Reader& in) {
    Settings s = builtin();
    const std::uint32_t n = in.u32();
    if (n > static_cast<std::uint32_t>(kPlaces) || n > in.left() / 12)
        throw pf::FormatError("more drafting preferences than places");
    std::vector<bool> seen(kPlaces, false);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t place = in.u32();
        const double v = in.f64();
        if (place >= static_cast<std::uint32_t>(kPlaces) || seen[place])
            throw pf::FormatError("a drafting preference of no place, or given twice");
        seen[place] = true;
        if (!std::isfinite(v)) throw pf::FormatError("a drafting preference is not finite");
        if (int_place_kind(static_cast<int>(place)) &&
            (v != std::trunc(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
            throw pf::FormatError("a drafting preference that is an integer is not whole");
        s.v[place] = v;
    }
    s.file = in.str();
    s.name = in.str();
    s.radius = in.str();
    s.diameter = in.str();
    if (s.file.size() >= sizeof xhatch_.file || s.file.find('\0') != std::string::npos)
        throw pf::FormatError("a crosshatch file name too long for the block");
    if (s.name.size() >= sizeof xhatch_.name || s.name.find('\0') != std::string::npos)
        throw pf::FormatError("a material name too long for the block");
    if (!kept_symbol(s.radius) || !kept_symbol(s.diameter))
        throw pf::FormatError("a symbol text without its end mark or too long");
    // The texts become text objects: they must be UTF-8.
    if (!utf8(s.radius) || !utf8(s.diameter) || !utf8(s.name)) throw pf::FormatError("a text that is not UTF-8");
    return s;
}

// The settings a part has: the current ones for the part they belong to,
// else those it keeps; null for a part that has none yet.
std::shared_ptr<const Settings> settings_of_part(tag_t part) {
    if (part == current().bound) return std::make_shared<const Settings>(capture());
    const PartRow* row = part_rows.find(part);
    return row ? row->settings : nullptr;
}

void write_part_section(pf::Writer& out, const pf::SaveContext& ctx) {
    if (const auto s = settings_of_part(ctx.part)) write_settings(out, *s);
}

void read_part_section(pf::Reader& in, pf::LoadContext& ctx) {
    auto s = std::make_shared<const Settings>(read_settings(in));
    if (!in.done()) throw pf::FormatError("bytes after the drafting preferences");
    part_rows[ctx.part].settings = std::move(s);
}

bool keeps_settings(const objects::Object& o) {
    return o.type == HOST_TYPE_DIMENSION || (o.type == HOST_TYPE_NOTE && o.subtype != HOST_SUBTYPE_DRAFT_POINT);
}

void write_object_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects) {
        const ObjectRow* r = objects::is_alive(t) ? object_rows.find(t) : nullptr;
        if (r && r->settings) rows.push_back(t);
    }
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const ObjectRow& r = *object_rows.find(t);
        row.u8(static_cast<std::uint8_t>(r.vertical));
        write_settings(row, *r.settings);
    });
}

void read_object_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, ObjectRow>> read;
    // Rows of the same bytes share their settings, as the copies did.
    std::map<std::string, std::shared_ptr<const Settings>, std::less<>> same;
    pf::read_rows(in, ctx, {"drafting preferences of annotations", 8 + 1 + 4 + 16, false},
                  [&](tag_t t, pf::Reader& row) {
                      if (!keeps_settings(objects::require(t)))
                          throw pf::FormatError("drafting preferences of an object that keeps none");
                      ObjectRow r;
                      const std::uint8_t vertical = row.u8();
                      if (vertical > 1) throw pf::FormatError("a note's vertical flag is neither 0 nor 1");
                      r.vertical = vertical;
                      const std::string bytes(row.raw(row.left()));
                      auto it = same.find(bytes);
                      if (it == same.end()) {
                          pf::Reader settings(bytes);
                          auto s = std::make_shared<const Settings>(read_settings(settings));
                          if (!settings.done()) throw pf::FormatError("bytes after an annotation's settings");
                          it = same.emplace(bytes, std::move(s)).first;
                      }
                      r.settings = it->second;
                      read.emplace_back(t, std::move(r));
                  });
    for (auto& [t, r] : read) object_rows[t] = std::move(r);
}

const bool sections_registered = (pf::register_section({{'D', 'P', 'R', 'F'}, write_part_section, read_part_section}),
                                  pf::register_section({{'D', 'P', 'R', 'O'}, write_object_section, read_object_section}),
                                  true);

// ---- annotations ----

const objects::Object& need_annotation(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no drafting object", t, o.type);
    return o;
}

// Runs a change of an annotation whole or not at all: laying it out again
// may raise (a font its part cannot letter), and takes back its settings.
template <class Change>
void whole_change(Change&& change) {
    const ModelSnapshot before = snapshot_model();
    try {
        change();
    } catch (...) {
        restore_model(before);
        throw;
    }
}

// The row of an annotation to change, with a copy of the current settings
// when it had none.
ObjectRow& own_row(tag_t t) {
    ObjectRow& row = object_rows[t];
    if (!row.settings) row.settings = shared_current();
    return row;
}

template <class Get>
TextLook look(Get get) {
    TextLook l;
    auto positive = [](double v, double dflt) { return std::isfinite(v) && v > 0 ? v : dflt; };
    l.font = std::max(0, whole(get(int_place(88))));
    l.color = whole(get(int_place(87)));
    l.width = whole(get(int_place(89)));
    l.justification = whole(get(int_place(27)));
    l.size = positive(get(real_place(4)), 3.5);
    l.aspect = positive(get(real_place(46)), 1.0);
    const double char_factor = get(real_place(45));
    l.char_spacing = std::isfinite(char_factor) && char_factor > 1 ? char_factor - 1 : 0.0;
    const double line_factor = get(real_place(47));
    l.line_spacing = std::isfinite(line_factor) && line_factor >= 0 ? line_factor : 1.0;
    const double angle = get(real_place(3));
    l.text_angle = std::isfinite(angle) ? angle : 0.0;
    return l;
}

double current_place(int place) {
    if (place < kLineInts) return dimspc_[place];
    if (place < kLineReals) return dmcfwp_.attributes[place - kLineInts];
    if (place < kHatch) return dmcfwp_.lettering[place - kLineReals];
    return capture().v[static_cast<std::size_t>(place)];
}

}  // namespace

Lettering lettering_of(const TextLook& look) {
    Lettering l;
    l.font = look.font;
    l.size = look.size;
    l.aspect = look.aspect;
    l.char_spacing = look.char_spacing;
    l.line_spacing = look.line_spacing;
    return l;
}

TextLook text_look(unsigned int annotation) {
    const ObjectRow* row = annotation != 0 ? object_rows.find(annotation) : nullptr;
    if (row && row->settings) {
        const Settings& s = *row->settings;
        return look([&](int place) { return s.v[static_cast<std::size_t>(place)]; });
    }
    return look(current_place);
}

ArrowLook arrow_look(unsigned int annotation) {
    const ObjectRow* row = annotation != 0 ? object_rows.find(annotation) : nullptr;
    auto get = [&](int place) {
        return row && row->settings ? row->settings->v[static_cast<std::size_t>(place)] : current_place(place);
    };
    ArrowLook a;
    const double length = get(real_place(5)), angle = get(real_place(20));
    if (std::isfinite(length) && length > 0) a.length = length;
    if (std::isfinite(angle) && angle > 0 && angle < std::numbers::pi) a.angle = angle;
    return a;
}

NumberLook number_look(unsigned int annotation) {
    const Settings s = settings_of(annotation);
    int ints[DPREF_INTS];
    double reals[DPREF_REALS];
    whole_record(s, ints, reals);
    NumberLook n;
    n.decimals = ints[3], n.decimal_point = ints[1], n.linear_units = ints[13];
    n.radius = without_end(s.radius), n.diameter = without_end(s.diameter);
    return n;
}

void keep_settings(unsigned int annotation) {
    const objects::Object* o = objects::find(annotation);
    if (!o || !keeps_settings(*o)) return;
    object_rows[annotation].settings = shared_current();
}

bool is_vertical_note(unsigned int note) {
    const ObjectRow* row = object_rows.find(note);
    return row && row->vertical != 0;
}

void object_record(unsigned int annotation, int ints[DPREF_INTS], double reals[DPREF_REALS]) {
    whole_record(settings_of(annotation), ints, reals);
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

void ANN_PREF_begin_edit(void) {
    HOST_ENTRY();
    han::current().record();
}

void DIM_ask_symbol_texts(TEXT_p_t* radius, TEXT_p_t* diameter) {
    auto call = HOST_ENTRY(radius, diameter);
    call.need(radius, "the radius text output"), call.need(diameter, "the diameter text output");
    *radius = han::new_text(han::current().radius);
    try {
        *diameter = han::new_text(han::current().diameter);
    } catch (...) {
        TEXT_free(*radius);
        *radius = nullptr;
        throw;
    }
}

namespace {
void set_symbol(const host::Call& call, TEXT_p_t text, bool radius) {
    call.need(text, "the symbol text");
    const std::string t = han::utf8_of(text);
    if (!han::kept_symbol(t))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a symbol text must end with the end mark after at most %d characters",
                  DPREF_SYMBOL_MAX);
    han::current().record();
    han::Settings s = han::capture();
    if (radius) han::set_radius(s, t);
    else han::set_diameter(s, t);
    han::install(s);
}
}  // namespace

void DIM_set_radius_symbol(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    set_symbol(call, text, true);
}

void DIM_set_diameter_symbol(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    set_symbol(call, text, false);
}

void DIM_ask_angular_tolerance_units(int* units) {
    auto call = HOST_ENTRY(units);
    call.need(units, "the units output");
    *units = han::whole(dimspc_[han::int_place(15)]);
}

void DIM_set_angular_tolerance_units(int units) {
    auto call = HOST_ENTRY(units);
    if (units < 1 || units > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "angular tolerance units %d", units);
    han::current().record();
    dimspc_[han::int_place(15)] = units;
}

namespace {
void set_block_angle(const host::Call& call, double* block, int place, double degrees) {
    call.need(block, "the dimension block");
    if (!std::isfinite(degrees)) call.fail(HOST_ERR_BAD_ARGUMENT, "the angle is not finite");
    if (block == dimspc_) han::current().record();
    block[place] = degrees * han::kDegree;
}
}  // namespace

void DIM_set_text_angle(double* block, double degrees) {
    auto call = HOST_ENTRY(block, degrees);
    set_block_angle(call, block, DIMSPC_REAL(3), degrees);
}

void DIM_set_aid_angle(double* block, double degrees) {
    auto call = HOST_ENTRY(block, degrees);
    set_block_angle(call, block, han::extra(han::X_AID_ANGLE), degrees);
}

// ---- topic records ----

void ANN_GBL_ask_dimension_preferences(ANN_GBL_dimension_t* record) {
    auto call = HOST_ENTRY(record);
    han::ask_current_topic(call, han::DIMENSION, record);
}
void ANN_GBL_set_dimension_preferences(const ANN_GBL_dimension_t* record) {
    auto call = HOST_ENTRY(record);
    han::set_topic(call, han::DIMENSION, record);
}

namespace {
bool filled(int arrow) { return arrow == 1 || arrow == 4; }
bool unfilled(int arrow) { return arrow == 0 || arrow == -1; }
}  // namespace

void ANN_GBL_ask_line_arrow_preferences(ANN_GBL_line_arrow_t* record) {
    auto call = HOST_ENTRY(record);
    han::ask_current_topic(call, han::LINE_ARROW, record);
}
void ANN_GBL_set_line_arrow_preferences(const ANN_GBL_line_arrow_t* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    const int a = record->arrow_types[0], b = record->arrow_types[1];
    if ((filled(a) && unfilled(b)) || (filled(b) && unfilled(a)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "arrow types %d and %d differ in their fill", a, b);
    han::set_topic(call, han::LINE_ARROW, record);
}

void ANN_GBL_ask_lettering_preferences(ANN_GBL_lettering_t* record) {
    auto call = HOST_ENTRY(record);
    han::ask_current_topic(call, han::LETTERING, record);
}
void ANN_GBL_set_lettering_preferences(const ANN_GBL_lettering_t* record) {
    auto call = HOST_ENTRY(record);
    han::set_topic(call, han::LETTERING, record);
}

void ANN_GBL_ask_symbol_preferences(ANN_GBL_symbol_t* record) {
    auto call = HOST_ENTRY(record);
    han::ask_current_topic(call, han::SYMBOL, record);
}
void ANN_GBL_set_symbol_preferences(const ANN_GBL_symbol_t* record) {
    auto call = HOST_ENTRY(record);
    han::set_topic(call, han::SYMBOL, record);
}

void ANN_GBL_ask_units_format_preferences(ANN_GBL_units_format_t* record) {
    auto call = HOST_ENTRY(record);
    han::ask_current_topic(call, han::UNITS, record);
}
void ANN_GBL_set_units_format_preferences(const ANN_GBL_units_format_t* record) {
    auto call = HOST_ENTRY(record);
    han::set_topic(call, han::UNITS, record);
}

void ANN_GBL_ask_diameter_radius_preferences(ANN_GBL_diameter_radius_t* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    const han::Settings s = han::capture();
    han::ask_topic(s, han::DIAMETER_RADIUS, record);
    record->diameter_kind = han::diameter_kind(s.diameter);
    record->radius_kind = han::radius_kind(s.radius);
    record->diameter_symbol = record->radius_symbol = nullptr;
    TEXT_p_t diameter = han::new_text(han::without_end(s.diameter));
    try {
        record->radius_symbol = han::new_text(han::without_end(s.radius));
    } catch (...) {
        TEXT_free(diameter);
        throw;
    }
    record->diameter_symbol = diameter;
}

void ANN_GBL_set_diameter_radius_preferences(const ANN_GBL_diameter_radius_t* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    if (record->diameter_kind < 1 || record->diameter_kind > 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "diameter symbol kind %d", record->diameter_kind);
    if (record->radius_kind < 1 || record->radius_kind > 5)
        call.fail(HOST_ERR_BAD_ARGUMENT, "radius symbol kind %d", record->radius_kind);
    han::check_topic(call, han::DIAMETER_RADIUS, record);
    std::string diameter, radius;
    if (record->diameter_kind == 3)
        diameter = han::user_symbol(call, call.need(record->diameter_symbol, "the diameter text"), "diameter text");
    if (record->radius_kind == 3)
        radius = han::user_symbol(call, call.need(record->radius_symbol, "the radius text"), "radius text");
    han::current().record();
    han::Settings s = han::capture();
    han::put_topic(s, han::DIAMETER_RADIUS, record);
    han::set_diameter(s, han::diameter_text(record->diameter_kind, diameter));
    han::set_radius(s, han::radius_text(record->radius_kind, radius));
    han::install(s);
}

void ANN_GBL_ask_hatch_fill_preferences(ANN_GBL_hatch_fill_t* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    const han::Settings s = han::capture();
    han::ask_topic(s, han::HATCH, record);
    std::memset(record->file, 0, sizeof record->file);
    std::memset(record->material, 0, sizeof record->material);
    std::memcpy(record->file, s.file.data(), std::min(s.file.size(), sizeof record->file - 1));
    std::memcpy(record->material, s.name.data(), std::min(s.name.size(), sizeof record->material - 1));
}

void ANN_GBL_set_hatch_fill_preferences(const ANN_GBL_hatch_fill_t* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    if (!std::memchr(record->file, 0, sizeof record->file) || !std::memchr(record->material, 0, sizeof record->material))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a name without its terminator");
    han::check_topic(call, han::HATCH, record);
    const std::string file = record->file;
    const std::string material = record->material;
    const std::string path = han::checked_file(file);
    if (path.empty()) call.fail(DPREF_ERR_CROSSHATCH_FILE, "%s is no crosshatch file", file.c_str());
    const int place = han::place_in(path, material);
    if (place < 0) call.fail(DPREF_ERR_CROSSHATCH_FILE, "%s cannot be opened", path.c_str());
    if (place == 0) call.fail(DPREF_ERR_NO_MATERIAL, "%s is not in %s", material.c_str(), path.c_str());
    han::Settings s = han::capture();
    switch (han::read_material(path, place, s)) {
        case han::kRead: break;
        case han::kNoMaterial:
            call.fail(DPREF_ERR_NO_MATERIAL, "%s cannot be read from %s", material.c_str(), path.c_str());
        default: call.fail(DPREF_ERR_CROSSHATCH_FILE, "%s cannot be opened", path.c_str());
    }
    if (!file.empty()) s.file = file;
    han::put_topic(s, han::HATCH, record);
    han::current().record();
    han::install(s);
}

// ---- the small global settings ----

void ANN_GBL_ask_text_above_leader(int* value) {
    auto call = HOST_ENTRY(value);
    call.need(value, "the output");
    *value = han::whole(dimspc_[han::extra(han::X_TEXT_ABOVE_LEADER)]);
}
void ANN_GBL_set_text_above_leader(int value) {
    auto call = HOST_ENTRY(value);
    if (value < 0 || value > 8) call.fail(HOST_ERR_BAD_ARGUMENT, "text above leader %d", value);
    han::current().record();
    dimspc_[han::extra(han::X_TEXT_ABOVE_LEADER)] = value;
}
void ANN_GBL_ask_angular_suppress_zeros(int* value) {
    auto call = HOST_ENTRY(value);
    call.need(value, "the output");
    *value = han::whole(dimspc_[han::extra(han::X_ANGULAR_SUPPRESS)]);
}
void ANN_GBL_set_angular_suppress_zeros(int value) {
    auto call = HOST_ENTRY(value);
    if (value < 0 || value > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "angular suppress-zeros setting %d", value);
    han::current().record();
    dimspc_[han::extra(han::X_ANGULAR_SUPPRESS)] = value;
}

// ---- one annotation's settings ----

int ANN_ask_object_preferences(unsigned int annotation, int ints[DPREF_INTS], double reals[DPREF_REALS],
                               TEXT_p_t* radius, TEXT_p_t* diameter) {
    auto call = HOST_ENTRY(annotation, ints, reals, radius);
    call.need(ints, "the integers"), call.need(reals, "the reals");
    call.need(radius, "the radius text output"), call.need(diameter, "the diameter text output");
    const host::objects::Object& o = han::need_annotation(call, annotation);
    if (!han::keeps_settings(o)) call.fail(HOST_ERR_WRONG_CLASS, "%u keeps no drafting preferences", annotation);
    int status;
    if (call.status(status)) return status;
    const han::Settings s = han::settings_of(annotation);
    const std::string path = han::file_of_copy(s);
    if (path.empty()) return 2;
    const int found = han::place_in(path, s.name);
    if (found < 0) return 2;
    int record_ints[DPREF_INTS];
    double record_reals[DPREF_REALS];
    han::whole_record(s, record_ints, record_reals);
    const int pattern = han::ival(s, han::int_place(31));
    record_ints[31] = found > 0 ? found : pattern > 0 ? pattern : 1;
    TEXT_p_t r = han::new_text(han::without_end(s.radius));
    TEXT_p_t d = nullptr;
    try {
        d = han::new_text(han::without_end(s.diameter));
    } catch (...) {
        TEXT_free(r);
        throw;
    }
    std::copy(record_ints, record_ints + DPREF_INTS, ints);
    std::copy(record_reals, record_reals + DPREF_REALS, reals);
    *radius = r, *diameter = d;
    return 0;
}

int ANN_set_object_preferences(unsigned int annotation, const int ints[DPREF_INTS], const double reals[DPREF_REALS],
                               TEXT_p_t radius, TEXT_p_t diameter) {
    auto call = HOST_ENTRY(annotation, ints, reals, radius);
    call.need(ints, "the integers"), call.need(reals, "the reals");
    const host::objects::Object& o = han::need_annotation(call, annotation);
    const bool keeps = han::keeps_settings(o);
    const bool crosshatch = o.type == HOST_TYPE_NOTE && o.subtype == DPREF_SUBTYPE_CROSSHATCH;
    const unsigned int part = o.part;
    int status;
    if (call.status(status)) return status;
    if (!keeps) return 1;
    han::Settings s = han::settings_of(annotation);
    const int result = han::apply_whole_record(s, ints, reals, radius, diameter, part);
    if (crosshatch) {
        // A crosshatch is made again from its material.
        const std::string path = han::file_of_copy(s);
        if (path.empty() || han::place_in(path, s.name) <= 0) return 2;
    }
    auto kept = std::make_shared<const han::Settings>(std::move(s));
    han::whole_change([&] {
        han::object_rows[annotation].settings = std::move(kept);
        han::lay_out_again(annotation);
    });
    return result;
}

void ANN_ask_text_above_leader(unsigned int annotation, int* value) {
    auto call = HOST_ENTRY(annotation, value);
    call.need(value, "the output");
    const host::objects::Object& o = han::need_annotation(call, annotation);
    if (o.type == HOST_TYPE_NOTE && o.subtype != ANN_SUBTYPE_LABEL)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is neither a label nor a dimension", annotation);
    *value = han::ival(han::settings_of(annotation), han::extra(han::X_TEXT_ABOVE_LEADER));
}

namespace {
void need_dimension(const host::Call& call, unsigned int t) { call.live_of_type(t, HOST_TYPE_DIMENSION); }
void need_note(const host::Call& call, unsigned int t) {
    const host::objects::Object& o = call.live_of_type(t, HOST_TYPE_NOTE);
    if (o.subtype != HOST_SUBTYPE_DRAFT_NOTE) call.fail(HOST_ERR_WRONG_CLASS, "%u is no note", t);
}
}  // namespace

void ANN_ask_angular_suppress_zeros(unsigned int annotation, int* value) {
    auto call = HOST_ENTRY(annotation, value);
    call.need(value, "the output");
    need_dimension(call, annotation);
    *value = han::ival(han::settings_of(annotation), han::extra(han::X_ANGULAR_SUPPRESS));
}

void ANN_ask_angular_units(unsigned int annotation, int* units, int* tolerance_units) {
    auto call = HOST_ENTRY(annotation, units, tolerance_units);
    call.need(units, "the units output"), call.need(tolerance_units, "the tolerance units output");
    need_dimension(call, annotation);
    const han::Settings s = han::settings_of(annotation);
    *units = han::ival(s, han::extra(han::X_ANGULAR_NOMINAL));
    *tolerance_units = han::ival(s, han::int_place(15));
}

void ANN_ask_vertical_note(unsigned int note, int* vertical) {
    auto call = HOST_ENTRY(note, vertical);
    call.need(vertical, "the output");
    need_note(call, note);
    *vertical = han::is_vertical_note(note) ? 1 : 0;
}

void ANN_set_vertical_note(unsigned int note, int vertical) {
    auto call = HOST_ENTRY(note, vertical);
    need_note(call, note);
    if (vertical != 0 && vertical != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "vertical flag %d", vertical);
    han::whole_change([&] {
        han::own_row(note).vertical = vertical;
        han::lay_out_again(note);
    });
}

void ANN_log_and_update(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    han::need_annotation(call, annotation);
    char line[64];
    std::snprintf(line, sizeof line, "annotation %u updated", annotation);
    ERROR_note(han::kModule, __LINE__, line);
    han::lay_out_again(annotation);
}

}  // extern "C"
