// The tolerancing service's geometry, units and validation
// (tolerance_features.h): part units, the expression of a value in the other
// unit system, the annotation decimal places, features of size and their
// sizes, coplanar faces, the relation of a feature to its datum, the faces of
// a stepped shaft or hole, and the table of which tolerance a feature may
// take.
//
// Which tolerance a feature may take (TOL_FEAT_is_valid_tolerance). Every
// check needs at least one face; then the rule of its check type (the table
// kRules below) names
//   - the surface kinds every face must have,
//   - the relations to the primary datum it takes (NONE: no datum; "with a
//     datum": PARALLEL, PERPENDICULAR or INCLINED, a datum of another
//     feature's faces),
//   - and what the faces must make besides:
//
//   check                     faces                         datum relation        besides
//   0  straightness           planar, cylindrical           NONE
//   1  flatness               planar                        NONE                  all in one plane
//   2  circularity            cylindrical, conical, sphere  NONE
//   3  cylindricity           cylindrical                   NONE
//   4  profile of a line      any                           any
//   5  profile of a surface   any                           any
//   6  angularity             any                           INCLINED
//   7  perpendicularity       any                           PERPENDICULAR
//   8  parallelism            any                           PARALLEL
//   9  position               any                           any                   a feature of size, or a
//                                                                                 pattern of more than one face
//   10 concentricity          cylindrical, conical, sphere  with a datum          a feature of size
//   11 symmetry               planar                        with a datum          a feature of size
//   12 circular runout        cylindrical, conical          with a datum
//   13 total runout           cylindrical, conical          with a datum
//   16 size                   any                           any                   a feature of size
//   17 directed dimension     any                           not NONE
//   18 directed dimension     any                           not NONE
//   20 wall thickness         planar                        any                   a feature of size (two
//                                                                                 opposed parallel planes)
//   22 depth                  planar, cylindrical           any                   all planar, a hole with a
//                                                                                 planar floor across its axis,
//                                                                                 or a hole's cylinders alone
//                                                                                 whose depth can be measured
//
// Any other check type is not taken (0). The pattern type is read by the
// position rule only (a pattern: a type other than 0); the feature type is
// read by no rule (its range is checked). The kinds are the record's
// surface types, the feature of size its of_size flag (both as
// TOL_FEAT_ask_tolerance_data fills them); the flatness and depth rules read
// the faces' geometry.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/expr.h"
#include "host/store/parts/parts.h"

namespace {

using tag_t = unsigned int;
namespace ht = host::tolerancing;

// ---- The table of tolerances --------------------------------------------

enum Kinds : unsigned {
    kPlanar = 1u << 0,
    kCylindrical = 1u << 1,
    kConical = 1u << 2,
    kSpherical = 1u << 3,
    kOther = 1u << 4,
    kAnyKind = kPlanar | kCylindrical | kConical | kSpherical | kOther,
};

constexpr unsigned relation_bit(int relation) { return 1u << relation; }
constexpr unsigned kNoDatum = relation_bit(TOL_RELATION_NONE);
constexpr unsigned kWithDatum =
    relation_bit(TOL_RELATION_PARALLEL) | relation_bit(TOL_RELATION_PERPENDICULAR) | relation_bit(TOL_RELATION_INCLINED);
constexpr unsigned kAnyRelation = kWithDatum | relation_bit(TOL_RELATION_SAME) | kNoDatum;
constexpr unsigned kRelated = kAnyRelation & ~kNoDatum;

enum class Besides { Nothing, OnePlane, OfSize, OfSizeOrPattern, Depth };

struct Rule {
    int check;
    unsigned kinds;
    unsigned relations;
    Besides besides;
};

constexpr std::array kRules{
    Rule{0, kPlanar | kCylindrical, kNoDatum, Besides::Nothing},
    Rule{1, kPlanar, kNoDatum, Besides::OnePlane},
    Rule{2, kCylindrical | kConical | kSpherical, kNoDatum, Besides::Nothing},
    Rule{3, kCylindrical, kNoDatum, Besides::Nothing},
    Rule{4, kAnyKind, kAnyRelation, Besides::Nothing},
    Rule{5, kAnyKind, kAnyRelation, Besides::Nothing},
    Rule{6, kAnyKind, relation_bit(TOL_RELATION_INCLINED), Besides::Nothing},
    Rule{7, kAnyKind, relation_bit(TOL_RELATION_PERPENDICULAR), Besides::Nothing},
    Rule{8, kAnyKind, relation_bit(TOL_RELATION_PARALLEL), Besides::Nothing},
    Rule{9, kAnyKind, kAnyRelation, Besides::OfSizeOrPattern},
    Rule{10, kCylindrical | kConical | kSpherical, kWithDatum, Besides::OfSize},
    Rule{11, kPlanar, kWithDatum, Besides::OfSize},
    Rule{12, kCylindrical | kConical, kWithDatum, Besides::Nothing},
    Rule{13, kCylindrical | kConical, kWithDatum, Besides::Nothing},
    Rule{TOL_CHECK_SIZE, kAnyKind, kAnyRelation, Besides::OfSize},
    Rule{TOL_CHECK_DIRECTED_ALONG, kAnyKind, kRelated, Besides::Nothing},
    Rule{TOL_CHECK_DIRECTED_ACROSS, kAnyKind, kRelated, Besides::Nothing},
    Rule{TOL_CHECK_WALL_THICKNESS, kPlanar, kAnyRelation, Besides::OfSize},
    Rule{TOL_CHECK_DEPTH, kPlanar | kCylindrical, kAnyRelation, Besides::Depth},
};

unsigned kind_bit(int surface_type) {
    switch (surface_type) {
    case ZQ_SURF_PLANE: return kPlanar;
    case ZQ_SURF_CYLINDER: return kCylindrical;
    case ZQ_SURF_CONE: return kConical;
    case ZQ_SURF_SPHERE: return kSpherical;
    default: return kOther;
    }
}

const Rule* rule_of(int check) {
    const auto it = std::find_if(kRules.begin(), kRules.end(), [check](const Rule& r) { return r.check == check; });
    return it == kRules.end() ? nullptr : &*it;
}

bool valid_tolerance(const Rule& rule, const TOL_FEAT_tolerance_data_t& data, int pattern_type, int num_faces,
                     int relation) {
    if (num_faces < 1 || data.num_faces < 1) return false;
    for (int i = 0; i < data.num_faces; ++i)
        if ((kind_bit(data.surface_types[i]) & rule.kinds) == 0) return false;
    if ((relation_bit(relation) & rule.relations) == 0) return false;
    const std::vector<tag_t> faces(data.faces, data.faces + data.num_faces);
    switch (rule.besides) {
    case Besides::Nothing: return true;
    case Besides::OnePlane: return ht::faces_coplanar(faces);
    case Besides::OfSize: return data.of_size != 0;
    case Besides::OfSizeOrPattern: return data.of_size != 0 || (pattern_type != 0 && num_faces > 1);
    case Besides::Depth: return ht::has_depth(faces);
    }
    return false;
}

// ---- Faces ---------------------------------------------------------------

struct BlockFree {
    void operator()(void* block) const { SM_free(block); }
};
template <class T>
using Block = std::unique_ptr<T, BlockFree>;

template <class T>
Block<T> new_block(int count) {
    return Block<T>(static_cast<T*>(SM_alloc(sizeof(T) * static_cast<size_t>(count))));
}

// The tolerance feature's live faces (TOL_FEAT_ask_faces: raises for an
// object that is no tolerance feature).
std::vector<tag_t> feature_faces(tag_t feature) {
    int count = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_faces(feature, &count, &raw);
    // Given back by hand, not by a holder: a release that fails raises to
    // the caller (a destructor must not).
    std::vector<tag_t> faces = raw ? std::vector<tag_t>(raw, raw + count) : std::vector<tag_t>{};
    if (raw) SM_free(raw);
    return faces;
}

// The live faces of a tolerance feature (checked to be one) by wall:
// TOL_FEAT_WALL_ONE's, then TOL_FEAT_WALL_TWO's.
std::array<std::vector<tag_t>, 2> feature_walls(tag_t feature) {
    std::array<std::vector<tag_t>, 2> walls;
    const ht::Feature* row = ht::feature_row(feature);
    if (!row) return walls;
    for (std::size_t i = 0; i < row->faces.size() && i < row->ref_ids.size(); ++i) {
        const int wall = row->ref_ids[i];
        if (host::objects::is_alive(row->faces[i]) && wall >= TOL_FEAT_WALL_ONE && wall <= TOL_FEAT_WALL_TWO)
            walls[static_cast<std::size_t>(wall)].push_back(row->faces[i]);
    }
    return walls;
}

// A caller's list of faces: each a live face object (TOL_ERR_BAD_FACE for
// a live object that is no face).
std::vector<tag_t> given_faces(const host::Call& call, int count, const unsigned int* faces) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "face count %d is negative", count);
    if (count > 0) call.need(faces, "the faces");
    std::vector<tag_t> out(faces, faces + count);
    for (tag_t f : out) {
        call.live(f);
        if (host::kernel::face_of_object(f) == 0) call.fail(TOL_ERR_BAD_FACE, "Bad face tag in list!");
    }
    return out;
}

// The conversion formula of an expression named `name` into the other unit
// system than `units`.
std::string conversion_formula(const std::string& name, int units) {
    return name + (units == TOL_UNITS_INCH ? "*25.4" : "*0.03937007874015748");
}

}  // namespace

namespace host::tolerancing {

void fill_tolerance_data(const std::vector<unsigned int>& faces, bool is_datum, TOL_FEAT_tolerance_data_t* data) {
    *data = TOL_FEAT_tolerance_data_t{};
    const int count = static_cast<int>(faces.size());
    Block<unsigned int> tags;
    Block<int> types;
    if (count > 0) {
        tags = new_block<unsigned int>(count);
        types = new_block<int>(count);
        for (int i = 0; i < count; ++i) {
            tags.get()[i] = faces[i];
            const auto g = face_geometry(faces[i]);
            types.get()[i] = g ? g->kind : 0;
        }
    }
    const auto size = size_of_faces(faces);
    data->num_faces = count;
    data->faces = tags.release();
    data->surface_types = types.release();
    data->is_datum = is_datum ? 1 : 0;
    data->of_size = size ? 1 : 0;
    data->size = size.value_or(0.0);
}

}  // namespace host::tolerancing

extern "C" {

int TOL_ask_part_units(unsigned int part) {
    auto call = HOST_ENTRY(part);
    return PART_ask_units(part) == PART_UNITS_INCH ? TOL_UNITS_INCH : TOL_UNITS_MM;
}

unsigned int TOL_convert_expression(unsigned int expression, int units) {
    auto call = HOST_ENTRY(expression, units);
    if (expression == 0) return 0;
    const host::objects::Object& object = call.live(expression);
    const host::expr::Expression* row = host::expr::find(expression);
    if (!row) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not an expression", expression);
    // The conversion is a system expression of the part whose formula names
    // the expression: found again by its formula, it follows the expression's
    // edits and renames with the rest of the part's expressions.
    const std::string formula = conversion_formula(row->name, units);
    for (tag_t e : host::expr::of_part(object.part)) {
        const host::expr::Expression* r = host::expr::find(e);
        if (r && r->system && !r->constant && r->measure == 0 && r->formula == formula) return e;
    }
    tag_t made = 0;
    if (const int code = host::expr::create_system(object.part, formula, &made); code != 0)
        call.fail(code, "the conversion of expression %u cannot be made", expression);
    return made;
}

int ANN_GBL_ask_decimal_places(void) {
    auto call = HOST_ENTRY();
    return host::annotation::number_look(0).decimals;
}

int TOL_FEAT_is_feature_of_size(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::size_of_faces(feature_faces(feature)) ? 1 : 0;
}

// Measured on every call, so the size follows the model's edits.
void TOL_FEAT_ask_feature_size(unsigned int feature, double* size) {
    auto call = HOST_ENTRY(feature, size);
    call.need(size, "the size");
    const std::vector<tag_t> faces = feature_faces(feature);
    const auto walls = feature_walls(feature);
    const auto computed = !walls[TOL_FEAT_WALL_ONE].empty() && !walls[TOL_FEAT_WALL_TWO].empty()
                              ? ht::distance_between(walls[TOL_FEAT_WALL_ONE], walls[TOL_FEAT_WALL_TWO])
                              : ht::size_of_faces(faces);
    if (!computed) call.fail(TOL_ERR_CANNOT_COMPUTE_SIZE, "Can't compute size!");
    *size = *computed;
}

void TOL_FEAT_ask_feature_depth(unsigned int feature, double* depth) {
    auto call = HOST_ENTRY(feature, depth);
    call.need(depth, "the depth");
    const auto computed = ht::depth_of_faces(feature_faces(feature));
    if (!computed) call.fail(TOL_ERR_CANNOT_COMPUTE_DEPTH, "Can't compute depth!");
    *depth = *computed;
}

int TOL_FEAT_ask_faces_coplanar(int count, const unsigned int* faces) {
    auto call = HOST_ENTRY(count, faces);
    return ht::faces_coplanar(given_faces(call, count, faces)) ? 1 : 0;
}

// The datum may also be given by its tolerance feature (a datum feature
// stands for its datum; a feature without one is no datum: NONE).
int TOL_FEAT_ask_feature_relationship(unsigned int feature, unsigned int datum) {
    auto call = HOST_ENTRY(feature, datum);
    const std::vector<tag_t> faces = feature_faces(feature);
    if (datum == 0) return TOL_RELATION_NONE;
    tag_t other = 0;
    if (TOL_FEAT_is_tolerance_feature(datum))
        other = TOL_FEAT_is_datum_feature(datum) ? datum : 0;
    else
        other = TOL_FEAT_ask_feature_of_datum(datum);
    if (other == 0) return TOL_RELATION_NONE;
    if (other == feature) return TOL_RELATION_SAME;
    return ht::relation_of(faces, feature_faces(other));
}

// The definition kind (0 to 3, 5 or 6, as a feature's geometric definition)
// is checked; every kind compares the faces' orienting planes and axes.
int TOL_FEAT_ask_relationship_to_faces(unsigned int feature, int count, const unsigned int* faces,
                                       int definition_kind) {
    auto call = HOST_ENTRY(feature, count, faces, definition_kind);
    if (definition_kind < 0 || definition_kind > 6 || definition_kind == 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "definition kind %d", definition_kind);
    const std::vector<tag_t> given = given_faces(call, count, faces);
    return ht::relation_of(feature_faces(feature), given);
}

// The faces must also lie on one body, the body of the feature's own faces
// when it has any.
int TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(unsigned int feature, int count, const unsigned int* faces) {
    auto call = HOST_ENTRY(feature, count, faces);
    const std::vector<tag_t> own = feature_faces(feature);
    const std::vector<tag_t> given = given_faces(call, count, faces);
    if (given.empty()) return 0;
    const auto body = [](tag_t face) { return host::kernel::body_of(host::kernel::face_of_object(face)); };
    const int first = own.empty() ? body(given.front()) : body(own.front());
    for (tag_t f : given)
        if (body(f) != first) return 0;
    return ht::stepped_faces(given) ? 1 : 0;
}

void TOL_FEAT_ask_tolerance_data(unsigned int feature, TOL_FEAT_tolerance_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the tolerance data");
    *data = TOL_FEAT_tolerance_data_t{};
    const std::vector<tag_t> faces = feature_faces(feature);
    const bool is_datum = TOL_FEAT_is_datum_feature(feature) != 0;
    ht::fill_tolerance_data(faces, is_datum, data);
}

// A null record is passed over, as SM_free passes over a null block.
void TOL_FEAT_free_tolerance_data(TOL_FEAT_tolerance_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    // Both blocks go, also when the first will not.
    unsigned int* faces = data->faces;
    int* types = data->surface_types;
    *data = TOL_FEAT_tolerance_data_t{};
    host::each_then_raise([faces] { SM_free(faces); }, [types] { SM_free(types); });
}

int TOL_FEAT_is_valid_tolerance(unsigned int part, const TOL_FEAT_tolerance_data_t* data, int check_type,
                                int feature_type, int pattern_type, int num_faces, int relation) {
    auto call = HOST_ENTRY(part, check_type, num_faces, relation);
    if (!host::parts::state(part)) call.dead_tag(part);
    call.need(data, "the tolerance data");
    if (feature_type < 0 || feature_type > TOL_FEAT_MAX_FEATURE_TYPE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "feature type %d", feature_type);
    if (pattern_type < 0 || pattern_type > TOL_FEAT_MAX_PATTERN_TYPE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "pattern type %d", pattern_type);
    if (relation < TOL_RELATION_SAME || relation > TOL_RELATION_NONE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "relation %d", relation);
    if (num_faces < 0 || data->num_faces < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative face count");
    if (data->num_faces > 0) {
        call.need(data->faces, "the data's faces");
        call.need(data->surface_types, "the data's surface types");
    }
    const Rule* rule = rule_of(check_type);
    return rule && valid_tolerance(*rule, *data, pattern_type, num_faces, relation) ? 1 : 0;
}

}  // extern "C"
