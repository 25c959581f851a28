// What the tolerance-feature service keeps (tolerance_features.h): one row
// per object in the model's tables (rolled back by undo, dropped when the
// object dies), the part's settings in a row of the part. Shared by the
// service's sources (features and frames, datum reference frames and
// settings, the part file's section "TOLF").
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_STORE_H
#define HOST_APPS_TOLERANCING_TOLERANCE_STORE_H

#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/base/model.h"

struct TOL_FEAT_datum_type_s;
struct TOL_FEAT_target_type_s;

namespace host::tolerancing {

using tag_t = unsigned int;
// Texts as the host's characters (UTF-8); a group is its lines.
using TextGroups = std::array<std::vector<std::string>, 4>;

struct SizeTolerance {
    int size_value_type = 0;
    int display_kind = 3;
    int inch_decimal_places = 0;
    int mm_decimal_places = 0;
    TOL_value_t upper{};
    TOL_value_t lower{};
    int tol_format = 1;
    TextGroups appended;
    std::vector<int> keywords;
};

struct LimitsAndFits {
    std::optional<std::string> metric_designation;
    std::optional<std::string> inch_class;
    int inch_value = 0;
    int metric_value = 0;
    int fit_type = 0;
};

struct ExpressionModifier {
    int sort = 0;
    TOL_value_t first{};
    std::optional<TOL_value_t> second;
    std::optional<TOL_value_t> third;
};

struct Zone {
    int shape = 5;
    TOL_value_t value{};
    std::uint8_t first_modifier = 0;
    std::uint8_t second_modifier = 0;
    std::uint8_t material_flag = 0;
    int material_modifier = 0;
    int zone_modifier = 0;
    int item = 0;
    std::vector<ExpressionModifier> expression_modifiers;
    std::optional<FCF_value_record_t> kind3;
    std::optional<FCF_value_record_t> kind6;
    int profile_mode = 0;
    TOL_value_t profile{};
};

struct Frame {
    Zone zone;
    tag_t drf = 0;
};

struct Fcf {
    tag_t feature = 0;
    int characteristic = FCF_MIN_CHARACTERISTIC;
    Frame first;
    std::optional<Frame> second;
    TextGroups appended;
    std::vector<int> keywords;
};

struct Definition {
    int kind = 0;
    int item = 0;
    double value = 0;
    int kind3_item = 0;
};

struct DimensionSpec {
    int direction_kind = 0;
    std::vector<tag_t> faces;
    std::vector<int> ref_ids;
    Definition definition;
    std::optional<SizeTolerance> tolerance;
};

// A region's bodies and crosshatch (read with a definition of kind 3).
struct RegionData {
    std::array<tag_t, 2> bodies{};
    bool xhatch_on = true;
    double xhatch_angle = TOL_FEAT_DEFAULT_XHATCH_ANGLE;
    double xhatch_distance = TOL_FEAT_DEFAULT_XHATCH_DISTANCE;
};

struct Feature {
    std::optional<std::string> first_description;
    std::optional<std::string> second_description;
    std::vector<tag_t> faces;  // as made: faces that die stay (passed over)
    std::vector<int> ref_ids;
    int feature_type = 0;
    int pattern_type = 0;
    std::vector<int> keywords;
    Definition definition;
    std::vector<tag_t> fcfs;  // in the order added: frames that die stay
    tag_t datum = 0;
    std::optional<SizeTolerance> size;
    std::optional<LimitsAndFits> fit;  // of a size tolerance of limits and fits
    std::optional<SizeTolerance> depth;
    bool wall_feature = false;  // a wall-thickness feature, with or without its tolerance
    std::optional<SizeTolerance> wall;
    std::optional<DimensionSpec> dimension;
    // Structure and region (tolerance_structure.h): the lists keep the tags
    // as made (dead features are passed over where read), a link is kept
    // on both of its features.
    bool retained = false;
    std::vector<tag_t> sub_features;
    bool complex = false;
    std::vector<tag_t> complex_members;
    std::vector<tag_t> links;
    RegionData region;
};

// What a datum target keeps (tolerance_targets.h).
struct Target {
    tag_t datum = 0;  // the datum identifier it establishes
    std::array<tag_t, 2> points{};
    int target_item = 0;
    int area_item = 0;
    bool skip_geometry = false;
    std::array<TOL_value_t, 2> values{};
    std::vector<tag_t> curves;
    tag_t sheet = 0;  // an area's sheet body and thickened body
    tag_t body = 0;
    bool no_trim_point = false;  // a user-defined area's trim definition
    std::array<double, 3> trim_point{};
    int trim_item = 0;
    std::array<double, 3> trim_vector{};
};

struct Datum {
    tag_t feature = 0;
    int kind = TOL_DATUM_IDENTIFIER;
    std::optional<std::string> label;
    int item = 0;
    std::vector<tag_t> members;  // a multiple datum: the datums it is formed from
    int third_item = 0;          // a multiple datum: passed through
    bool aggregate = false;      // established by all the feature's faces together
    std::vector<int> keywords;   // host datum keywords (4, 17, 18, 19), in order
    std::optional<Target> target;  // a datum target (kinds 0, 1, 5 to 8)
};

struct Reference {
    tag_t datum = 0;
    std::vector<int> material_modifiers;
    int option = 0;
};

struct Drf {
    std::optional<std::string> first_text;
    std::optional<std::string> second_text;
    std::array<Reference, 3> references;
    bool composite = false;
    tag_t base = 0;  // of a composite: its single frame
    int count = 0;   // of a composite: its count (precedence) 0 to 3, as made
};

// The references a composite of the count keeps (0 keeps all three).
inline int kept_references(int count) { return count == 0 ? 3 : count; }

// Keyword contexts of a part's keyword table.
enum KeywordContext { kFrameKeywords = 0, kSizeKeywords = 1, kFeatureKeywords = 2 };

struct PartSettings {
    int standard = 0;
    // Per context, bit k set: host keyword k is valid there.
    std::array<std::uint32_t, 3> keyword_table{};
    bool restricting_release = false;
    // Region tolerances and the target bodies (tolerance_structure.h): the
    // thickness of their bodies and the crosshatch of the regions shown.
    double region_thickness = TOL_FEAT_DEFAULT_REGION_THICKNESS;
    bool xhatch_on = true;
    double xhatch_angle = TOL_FEAT_DEFAULT_XHATCH_ANGLE;
    double xhatch_distance = TOL_FEAT_DEFAULT_XHATCH_DISTANCE;
};

extern host::TagTable<Feature> features;
extern host::TagTable<Fcf> fcfs;
extern host::TagTable<Datum> datums;
extern host::TagTable<Drf> drfs;
extern host::TagTable<PartSettings> part_settings;

OM_class_t feature_class();
OM_class_t fcf_class();
OM_class_t datum_class();
OM_class_t drf_class();
OM_class_t instance_class();
OM_class_t ident_instance_class();
OM_class_t target_instance_class();

// A new cleared block of `count` T from the transient pool (null for 0).
template <class T>
T* transient_array(std::size_t count) {
    if (count == 0) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(count * sizeof(T)));
    std::memset(static_cast<void*>(out), 0, count * sizeof(T));
    return out;
}

// The default keyword table (documented in tolerance_features.h).
PartSettings default_settings();
// The part's settings as they read (the defaults when none are kept).
PartSettings settings_of(tag_t part);
// The part's row to change, made with the defaults when missing.
PartSettings& settings_to_edit(tag_t part);

// The row of a live object of the class, or null.
const Feature* feature_row(tag_t t);
const Fcf* fcf_row(tag_t t);
const Datum* datum_row(tag_t t);
const Drf* drf_row(tag_t t);
// The datums a datum reference frame names: a single frame's three, a
// composite's kept ones (zero references left out; dead ones kept).
std::vector<tag_t> datums_of_drf(tag_t drf);

// A frame's row from its data, checked as TOL_FEAT_add_fcf and FCF_set_data
// check it (the feature field left 0); raises on behalf of the call.
Fcf frame_of_data(const host::Call& call, tag_t part, const FCF_data_t& data);

// The part a part or an object lies in (owner 0: the work part, 0 when
// there is none); raises HOST_ERR_DEAD_TAG for a dead object.
tag_t part_of(const host::Call& call, tag_t owner);

// Checks shared by the sources: each raises on behalf of the call.
void check_datum_in_part(const host::Call& call, tag_t datum, tag_t part);
// A live frame of the part: single, or composite when `composite`.
void check_drf_in_part(const host::Call& call, tag_t drf, tag_t part, bool composite);

// Datum targets (tolerance_targets.cpp): kinds 0, 1 and 5 to 8; the type
// of a target copied into datum data (raises on behalf of the call); the
// release of that copy; a new target from data that carries one.
bool is_target_kind(int kind);
void set_target_type(const host::Call& call, TOL_FEAT_datum_data_t* data, const ::TOL_FEAT_datum_type_s& type);
void free_target_block(::TOL_FEAT_target_type_s* target);
tag_t create_target(const host::Call& call, tag_t part, const TOL_FEAT_datum_data_t& data);

// The material modifier codes a frame reference or a zone takes.
bool is_material_code(int code);
// The host keywords a datum takes: 4, 17, 18 and 19.
inline bool is_datum_keyword(int k) { return k == 4 || (k >= 17 && k <= 19); }

// Text groups to and from host texts (blocks of the transient pool).
TextGroups read_text_groups(const host::Call& call, const TOL_text_group_t* groups);
void fill_text_groups(const TextGroups& groups, TOL_text_group_t* out);
std::optional<std::string> read_c_text(const char* text);
char* host_string(const std::optional<std::string>& text);

}  // namespace host::tolerancing

#endif
