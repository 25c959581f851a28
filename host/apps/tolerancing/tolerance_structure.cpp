// The structure of tolerance features, their regions, the region
// parameters of a part, the size of a directed dimension and the measures
// of the update (tolerance_structure.h).
#include "host/apps/tolerancing/tolerance_structure.h"

#include <algorithm>
#include <cmath>

#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;

// Keeps the links between tolerance features of a part and measures their faces through the
// kernel. The extern "C" calls check their tags and arguments, then read or change rows in the
// tables of tolerance_store.h. Parent links are not stored: a parent is found by scanning the part
// for the row that lists the child. Lists keep dead tags, so readers filter them through
// live_features or faces_of. Part-level crosshatch settings are copied into each region, while a
// separate update step writes the measures table that TOL_FEAT_ask_last_measures reads.
constexpr int kSolidBody = 5601;

// What the last update measured of a feature (model state: undo rolls it
// back with the update).
host::TagTable<TOL_FEAT_measures_t> measures("tolerance feature measures");

// The returned reference is the table's own row, not a copy, so it shows later changes to the
// feature. Callers rely on fail not returning, since a null row would be dereferenced next.
const Feature& need_feature(const Call& call, tag_t t) {
    call.live(t);
    const Feature* f = feature_row(t);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
    return *f;
}

// Hands the tag back so that a getter can check the part and look up its settings in one
// expression.
tag_t need_part(const Call& call, tag_t part) {
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", part);
    return part;
}

tag_t part_of_object(tag_t t) { return objects::require(t).part; }

// Keeps the order of the stored list and leaves that list untouched. A tag whose object is alive
// but of another class is dropped too, because feature_row gives null for it.
std::vector<tag_t> live_features(const std::vector<tag_t>& list) {
    std::vector<tag_t> out;
    for (tag_t t : list)
        if (feature_row(t)) out.push_back(t);
    return out;
}

// The caller receives its own block from the transient pool, never a pointer into a table row. An
// empty list gives count 0 and a null pointer, with nothing allocated.
void hand_out(const std::vector<tag_t>& tags, int* count, unsigned int** out) {
    *count = static_cast<int>(tags.size());
    *out = nullptr;
    if (tags.empty()) return;
    auto* block = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), block);
    *out = block;
}

// The live feature whose list (of the member) holds `feature`, or 0.
tag_t holder_of(tag_t feature, std::vector<tag_t> Feature::*list) {
    // Scans all objects of the feature's part, so each call costs time in proportion to the part's
    // size. Only live features are considered: once a parent has died, its child counts as having
    // none and can be given a new one. The member pointer lets one scan serve both sub_features
    // and complex_members.
    for (tag_t t : objects::objects_of_part(part_of_object(feature))) {
        const Feature* f = feature_row(t);
        if (f && std::find((f->*list).begin(), (f->*list).end(), feature) != (f->*list).end()) return t;
    }
    return 0;
}

// NaN and both infinities are refused along with zero and negative numbers.
bool finite_above_zero(double v) { return std::isfinite(v) && v > 0; }

// The live faces of the feature.
std::vector<tag_t> faces_of(const std::vector<tag_t>& faces) {
    std::vector<tag_t> out;
    for (tag_t f : faces)
        if (objects::is_alive(f)) out.push_back(f);
    return out;
}

// A live solid body object of the part: its kernel body, else 0.
int solid_body(tag_t object, tag_t part) {
    // The order matters: zero and dead tags are turned away before part_of_object looks the object
    // up. An object of another part also gives 0 instead of an error, so callers can treat every
    // unsuitable tag alike.
    if (object == 0 || !objects::is_alive(object) || part_of_object(object) != part) return 0;
    const int body = host::kernel::entity_of(object);
    // An entity that is its own body is a body. A face or an edge belongs to a different entity
    // and is refused here, before its type is asked.
    if (body == 0 || host::kernel::body_of(body) != body) return 0;
    int type = 0;
    ZQ_BODY_ask_type(body, &type);
    return type == kSolidBody ? body : 0;
}

// True when the kernel body meets one of the faces.
bool meets(int body, const std::vector<tag_t>& faces) {
    for (tag_t f : faces) {
        const int face = host::kernel::face_of_object(f);
        if (face == 0) continue;
        double d = 0, pa[3], pb[3];
        ZQ_ENTITY_ask_min_distance(body, face, &d, pa, pb);
        // Touching counts as meeting: the body need not overlap the face, only come within
        // srfc1_[0] of it. One such face is enough, and faces without a kernel face were skipped
        // above.
        if (d <= srfc1_[0]) return true;
    }
    return false;
}

// The distance from the faces `from` to the faces `to` along the unit
// direction: the closest pair of faces measured by the kernel, its
// closest points' separation projected on the direction.
std::optional<double> distance_along(const std::vector<tag_t>& from, const std::vector<tag_t>& to, const Vec3& d) {
    // The pair is chosen by true distance, not by its projection. With one pair 5 apart projecting
    // to 3 and another 4 apart projecting to 4, the result is 4. The result stays empty when
    // either list has no usable face.
    std::optional<double> nearest, along;
    for (tag_t a : from) {
        const int fa = host::kernel::face_of_object(a);
        if (fa == 0) continue;
        for (tag_t b : to) {
            const int fb = host::kernel::face_of_object(b);
            if (fb == 0) continue;
            double dist = 0, pa[3], pb[3];
            ZQ_ENTITY_ask_min_distance(fa, fb, &dist, pa, pb);
            // On a tie the earlier pair stays, so the result depends on the order of the faces
            // when equally close pairs project differently.
            if (nearest && dist >= *nearest) continue;
            nearest = dist;
            // For closest points (0,0,0) and (3,4,0) and direction (1,0,0) this gives 3, although
            // the distance is 5. The absolute value makes the result independent of which way the
            // direction points. It is a length only if the direction has length 1.
            along = std::abs((pb[0] - pa[0]) * d[0] + (pb[1] - pa[1]) * d[1] + (pb[2] - pa[2]) * d[2]);
        }
    }
    return along;
}

// Measures the present geometry on each call and does not use the measures table. No dimension, no
// orientation and no measurable pair of faces all raise the same error.
double dimension_size(const Call& call, tag_t feature) {
    const Feature& f = need_feature(call, feature);
    if (!f.dimension) call.fail(TOL_ERR_CANNOT_COMPUTE_SIZE, "Can't compute size!");
    const std::vector<tag_t> from = faces_of(f.dimension->faces);
    const std::vector<tag_t> to = faces_of(f.faces);
    // The dimension's own faces decide the direction. The feature's faces are asked only when
    // those give none, so swapping the two can change the size.
    std::optional<Orientation> o = orientation_of(from);
    if (!o) o = orientation_of(to);
    const std::optional<double> size = o ? distance_along(from, to, o->direction) : std::nullopt;
    if (!size) call.fail(TOL_ERR_CANNOT_COMPUTE_SIZE, "Can't compute size!");
    return *size;
}

// Covers the crosshatch fields only. The bodies are tested separately by bodies_valid, which
// answers false where this raises.
void check_region_hatch(const Call& call, const TOL_FEAT_region_definition_t& d) {
    if (d.xhatch_on != 0 && d.xhatch_on != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "crosshatch on is %d", d.xhatch_on);
    if (!std::isfinite(d.xhatch_angle)) call.fail(HOST_ERR_BAD_ARGUMENT, "the crosshatch angle is not finite");
    if (!finite_above_zero(d.xhatch_distance))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the crosshatch distance is not above 0");
}

bool bodies_valid(tag_t feature, tag_t first, tag_t second) {
    const tag_t part = part_of_object(feature);
    const int a = solid_body(first, part);
    const int b = solid_body(second, part);
    // Kernel bodies are compared, not tags, so two different tags that lead to the same body are
    // refused as well.
    if (a == 0 || b == 0 || a == b) return false;
    // The row is used without a null test, so callers must have passed the feature through
    // need_feature first.
    const std::vector<tag_t> faces = faces_of(features.find(feature)->faces);
    return meets(a, faces) && meets(b, faces);
}

// Gives the crosshatch of the part to every region of its live features.
void hatch_regions(tag_t part) {
    // The settings are read back from the part's row, so a setter must store its new value before
    // calling this. All three crosshatch values are overwritten in each region, including ones
    // given to a single region by TOL_FEAT_set_geometric_definition.
    const PartSettings s = settings_of(part);
    for (tag_t t : objects::objects_of_part(part)) {
        const Feature* f = feature_row(t);
        if (!f || f->definition.kind != TOL_FEAT_DEFINITION_REGION) continue;
        RegionData& r = features[t].region;
        r.xhatch_on = s.xhatch_on;
        r.xhatch_angle = s.xhatch_angle;
        r.xhatch_distance = s.xhatch_distance;
    }
}

// The update step: each live tolerance feature logged for update since the
// last update is measured again.
void measure_logged() {
    for (tag_t t : host::edit_log::pending_updates()) {
        const Feature* f = feature_row(t);
        if (!f) continue;
        TOL_FEAT_measures_t m{};
        const std::vector<tag_t> faces = faces_of(f->faces);
        // This assigns the whole record, so it has to come before the depth and dimension are
        // filled in, or it would clear them.
        if (auto size = size_of_faces(faces)) m = {1, *size, 0, 0, 0, 0};
        if (auto depth = depth_of_faces(faces)) {
            m.has_depth = 1;
            m.depth = *depth;
        }
        // Same direction rule as dimension_size, but a dimension that cannot be measured leaves
        // has_dimension_size at 0 and raises nothing, so the remaining features are still
        // measured.
        if (f->dimension) {
            std::vector<tag_t> from = faces_of(f->dimension->faces);
            std::optional<Orientation> o = orientation_of(from);
            if (!o) o = orientation_of(faces);
            if (auto d = o ? distance_along(from, faces, o->direction) : std::nullopt) {
                m.has_dimension_size = 1;
                m.dimension_size = *d;
            }
        }
        // Stored even when nothing could be measured. The zero record replaces older values, so
        // they cannot be mistaken for the latest ones.
        measures[t] = m;
    }
}

// The comma expression exists for its side effect: initialising this constant adds measure_logged
// to the update steps. Without it the measures table would never be filled.
const bool step_registered = (host::update_steps::add(&measure_logged), true);

}  // namespace

void make_sub_feature(tag_t super, tag_t sub) {
    auto call = HOST_ENTRY_AS("TOL_FEAT_make_sub_feature", super, sub);
    need_feature(call, super);
    need_feature(call, sub);
    if (super == sub || part_of_object(super) != part_of_object(sub))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a feature of the same part, not itself, becomes a sub-feature");
    // A feature has at most one live super-feature, which is what lets holder_of stop at its first
    // match.
    if (holder_of(sub, &Feature::sub_features) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "feature %u has a super-feature", sub);
    // Up from `super` (a structure read from a file may hold a loop: each
    // feature is passed once).
    std::vector<tag_t> above;
    // Refuses a loop. If A holds B and B holds C, putting A under C walks C, B, A and meets `sub`.
    // The check above would let this pass, because A has no super-feature of its own.
    for (tag_t up = super; up != 0 && std::find(above.begin(), above.end(), up) == above.end();
         up = holder_of(up, &Feature::sub_features)) {
        if (up == sub) call.fail(HOST_ERR_BAD_ARGUMENT, "feature %u is above feature %u", sub, super);
        above.push_back(up);
    }
    features[super].sub_features.push_back(sub);
}

void make_complex_feature(tag_t complex, const std::vector<tag_t>& members) {
    auto call = HOST_ENTRY_AS("TOL_FEAT_make_complex_feature", complex, static_cast<int>(members.size()));
    need_feature(call, complex);
    // A complex feature's members are set once; a second call is refused rather than adding to
    // them. Complex features also do not nest: one cannot be a member of another, so no walk
    // upwards is needed here.
    if (feature_row(complex)->complex) call.fail(HOST_ERR_BAD_ARGUMENT, "feature %u is complex", complex);
    if (holder_of(complex, &Feature::complex_members) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "feature %u is a complex sub-feature", complex);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const tag_t m = members[i];
        need_feature(call, m);
        // The search covers only the members before this one, so finding anything means a
        // duplicate. For 5, 7, 5 the third entry is found at index 0 and refused.
        if (m == complex || part_of_object(m) != part_of_object(complex) ||
            std::find(members.begin(), members.begin() + i, m) != members.begin() + i || feature_row(m)->complex ||
            holder_of(m, &Feature::complex_members) != 0)
            call.fail(HOST_ERR_BAD_ARGUMENT, "feature %u cannot become a complex sub-feature", m);
    }
    // Reached only after every member has passed, so a refused call changes nothing. An empty
    // member list is accepted and still marks the feature complex.
    Feature& f = features[complex];
    f.complex = true;
    f.complex_members = members;
}

void link_features(tag_t first, tag_t second) {
    auto call = HOST_ENTRY_AS("TOL_FEAT_link_features", first, second);
    const Feature& a = need_feature(call, first);
    need_feature(call, second);
    if (first == second || part_of_object(first) != part_of_object(second))
        call.fail(HOST_ERR_BAD_ARGUMENT, "features of one part, not the same, are linked");
    // Looking at one side is enough, because both sides are written together below. Links are
    // pairs and do not spread: linking A to B and B to C does not link A to C.
    if (std::find(a.links.begin(), a.links.end(), second) != a.links.end())
        call.fail(HOST_ERR_BAD_ARGUMENT, "features %u and %u are linked", first, second);
    features[first].links.push_back(second);
    features[second].links.push_back(first);
}

void set_retained(tag_t feature, bool retained) {
    auto call = HOST_ENTRY_AS("TOL_FEAT_set_retained", feature, retained ? 1 : 0);
    need_feature(call, feature);
    features[feature].retained = retained;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

// ---- region parameters ----

double TOL_FEAT_ask_region_thickness(unsigned int part) {
    auto call = HOST_ENTRY(part);
    // A part without a row reads as the defaults, and asking does not create a row.
    return ht::settings_of(ht::need_part(call, part)).region_thickness;
}

void TOL_FEAT_set_region_thickness(unsigned int part, double thickness) {
    auto call = HOST_ENTRY(part, thickness);
    ht::need_part(call, part);
    if (!ht::finite_above_zero(thickness)) call.fail(HOST_ERR_BAD_ARGUMENT, "the region thickness is not above 0");
    // Unlike the crosshatch setters, this changes the part's row alone and touches no feature.
    ht::settings_to_edit(part).region_thickness = thickness;
}

int TOL_FEAT_ask_xhatch_on_off(unsigned int part) {
    auto call = HOST_ENTRY(part);
    return ht::settings_of(ht::need_part(call, part)).xhatch_on ? 1 : 0;
}

void TOL_FEAT_set_xhatch_on_off(unsigned int part, int on) {
    auto call = HOST_ENTRY(part, on);
    ht::need_part(call, part);
    if (on != 0 && on != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "crosshatch on is %d, not 0 or 1", on);
    ht::settings_to_edit(part).xhatch_on = on == 1;
    // Must follow the store above, since hatch_regions reads the part's settings again. The angle
    // and distance setters depend on the same order.
    ht::hatch_regions(part);
}

double TOL_FEAT_ask_xhatch_angle(unsigned int part) {
    auto call = HOST_ENTRY(part);
    return ht::settings_of(ht::need_part(call, part)).xhatch_angle;
}

void TOL_FEAT_set_xhatch_angle(unsigned int part, double angle) {
    auto call = HOST_ENTRY(part, angle);
    ht::need_part(call, part);
    // Any finite angle is accepted, negative ones included, and it is stored as given without
    // being brought into a range.
    if (!std::isfinite(angle)) call.fail(HOST_ERR_BAD_ARGUMENT, "the crosshatch angle is not finite");
    ht::settings_to_edit(part).xhatch_angle = angle;
    ht::hatch_regions(part);
}

double TOL_FEAT_ask_xhatch_distance(unsigned int part) {
    auto call = HOST_ENTRY(part);
    return ht::settings_of(ht::need_part(call, part)).xhatch_distance;
}

void TOL_FEAT_set_xhatch_distance(unsigned int part, double distance) {
    auto call = HOST_ENTRY(part, distance);
    ht::need_part(call, part);
    if (!ht::finite_above_zero(distance)) call.fail(HOST_ERR_BAD_ARGUMENT, "the crosshatch distance is not above 0");
    ht::settings_to_edit(part).xhatch_distance = distance;
    ht::hatch_regions(part);
}

// ---- structure ----

int TOL_FEAT_is_retained(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).retained ? 1 : 0;
}

int TOL_FEAT_is_linked_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    // Judged by live partners: a feature whose linked features have all died reads as not linked,
    // although their tags are still in its list.
    return ht::live_features(ht::need_feature(call, feature).links).empty() ? 0 : 1;
}

void TOL_FEAT_ask_linked_features(unsigned int feature, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(feature, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    ht::hand_out(ht::live_features(ht::need_feature(call, feature).links), count, features);
}

unsigned int TOL_FEAT_ask_super_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    ht::need_feature(call, feature);
    // Gives 0 both for a feature that was never placed under another and for one whose
    // super-feature has died.
    return ht::holder_of(feature, &ht::Feature::sub_features);
}

void TOL_FEAT_ask_sub_features(unsigned int feature, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(feature, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    // Direct sub-features only, in the order they were added. If A holds B and B holds C, asking A
    // gives B alone.
    ht::hand_out(ht::live_features(ht::need_feature(call, feature).sub_features), count, features);
}

int TOL_FEAT_is_complex_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    // Reads the stored flag, so a complex feature stays complex even after all its members have
    // died.
    return ht::need_feature(call, feature).complex ? 1 : 0;
}

int TOL_FEAT_is_complex_sub_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    ht::need_feature(call, feature);
    return ht::holder_of(feature, &ht::Feature::complex_members) != 0 ? 1 : 0;
}

unsigned int TOL_FEAT_ask_complex_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    ht::need_feature(call, feature);
    return ht::holder_of(feature, &ht::Feature::complex_members);
}

void TOL_FEAT_ask_complex_sub_features(unsigned int feature, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(feature, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    ht::hand_out(ht::live_features(ht::need_feature(call, feature).complex_members), count, features);
}

// ---- geometric definition and regions ----

int TOL_FEAT_has_geometric_definition(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return ht::need_feature(call, feature).definition.kind != 0 ? 1 : 0;
}

void TOL_FEAT_ask_geometric_definition(unsigned int feature, TOL_FEAT_region_definition_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the definition output");
    const ht::Feature& f = ht::need_feature(call, feature);
    *data = TOL_FEAT_region_definition_t{};
    data->definition.kind = f.definition.kind;
    data->definition.item = f.definition.item;
    data->definition.value = f.definition.value;
    data->definition.kind3_item = f.definition.kind3_item;
    // For other kinds the bodies and crosshatch stay zero from the clearing above, so the region's
    // defaults are not reported.
    if (f.definition.kind == TOL_FEAT_DEFINITION_REGION) {
        data->bodies[0] = f.region.bodies[0];
        data->bodies[1] = f.region.bodies[1];
        data->xhatch_on = f.region.xhatch_on ? 1 : 0;
        data->xhatch_angle = f.region.xhatch_angle;
        data->xhatch_distance = f.region.xhatch_distance;
    }
}

void TOL_FEAT_set_geometric_definition(unsigned int feature, const TOL_FEAT_region_definition_t* data) {
    auto call = HOST_ENTRY(feature, data);
    ht::need_feature(call, feature);
    call.need(data, "the definition");
    const TOL_FEAT_geometric_definition_t& d = data->definition;
    // The accepted kinds are 0 to 3, 5 and 6.
    if (d.kind < 0 || d.kind > 6 || d.kind == 4) call.fail(HOST_ERR_BAD_ARGUMENT, "definition kind %d", d.kind);
    if (!std::isfinite(d.value)) call.fail(HOST_ERR_BAD_ARGUMENT, "the definition's value is not finite");
    // Starts from the defaults, so changing to a kind other than a region discards the old bodies
    // and crosshatch. The row is written only after all checks, so a refused definition leaves the
    // previous one whole.
    ht::RegionData region;
    if (d.kind == TOL_FEAT_DEFINITION_REGION) {
        ht::check_region_hatch(call, *data);
        if (!ht::bodies_valid(feature, data->bodies[0], data->bodies[1]))
            call.fail(TOL_ERR_BAD_REGION_BODIES, "the region's bodies are not valid for feature %u", feature);
        region = {{data->bodies[0], data->bodies[1]}, data->xhatch_on == 1, data->xhatch_angle, data->xhatch_distance};
    }
    ht::Feature& f = ht::features[feature];
    f.definition = {d.kind, d.item, d.value, d.kind3_item};
    f.region = region;
}

int TOL_FEAT_are_region_bodies_valid(unsigned int feature, unsigned int first, unsigned int second) {
    auto call = HOST_ENTRY(feature, first, second);
    ht::need_feature(call, feature);
    // Uses the same test as TOL_FEAT_set_geometric_definition, but unsuitable bodies give 0 here
    // instead of an error.
    return static_cast<int>(call.int_out(0, ht::bodies_valid(feature, first, second) ? 1 : 0));
}

void TOL_FEAT_set_region_zr_xhatch(unsigned int part, TOL_FEAT_region_definition_t* data) {
    auto call = HOST_ENTRY(part, data);
    ht::need_part(call, part);
    call.need(data, "the definition");
    // Writes into the caller's block and leaves the model unchanged. Only the three crosshatch
    // fields are filled; the definition and bodies already in the block are kept.
    const ht::PartSettings s = ht::settings_of(part);
    data->xhatch_on = s.xhatch_on ? 1 : 0;
    data->xhatch_angle = s.xhatch_angle;
    data->xhatch_distance = s.xhatch_distance;
}

// ---- directed dimension ----

void TOL_FEAT_ask_directed_dimension_size(unsigned int feature, double* size) {
    auto call = HOST_ENTRY(feature, size);
    call.need(size, "the size output");
    *size = ht::dimension_size(call, feature);
}

// ---- update ----

int TOL_FEAT_ask_last_measures(unsigned int feature, TOL_FEAT_measures_t* out) {
    auto call = HOST_ENTRY(feature, out);
    call.need(out, "the measures output");
    ht::need_feature(call, feature);
    // These values date from the last update that measured the feature and may lag behind its
    // geometry. A return of 1 means a record exists, not that anything was measured, so the has_
    // fields must be checked too.
    const TOL_FEAT_measures_t* m = ht::measures.find(feature);
    *out = m ? *m : TOL_FEAT_measures_t{};
    return m ? 1 : 0;
}

}  // extern "C"
