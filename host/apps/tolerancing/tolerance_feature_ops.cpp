// Edits of a tolerance feature itself (tolerance_features.h): its set
// operation for the data it answers (TOL_FEAT_set_output_data) and the
// replacement of its faces (TOL_FEAT_set_faces). Each checks everything it
// is handed before it changes the feature's row, so that a refusal changes
// nothing; the row is changed through the table's recording accessor (undo
// brings the old row back) and the feature's part is marked modified. The
// row's fields are those the part file's section saves already.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;

constexpr int kSteppedShaft = 20;
constexpr int kSteppedHole = 21;

const Feature& need_feature_row(const Call& call, tag_t feature) {
    call.live(feature);
    const Feature* f = feature_row(feature);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", feature);
    return *f;
}

void check_range(const Call& call, int value, int lo, int hi, const char* what) {
    if (value < lo || value > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is not %d to %d", what, value, lo, hi);
}

// The faces and walls of an edit, checked in this order: a face at all,
// each a live face of a body of the part with a wall in range, no face
// twice, the faces of a stepped shaft or hole for those feature types, and
// a feature of size for a feature that carries a size tolerance.
struct Faces {
    std::vector<tag_t> faces;
    std::vector<int> ref_ids;
};

Faces checked_faces(const Call& call, tag_t feature, int feature_type, bool sized, int count,
                    const unsigned int* faces, const int* ref_ids) {
    if (count < 1) call.fail(TOL_ERR_BAD_FACES_FOR_EDIT, "%d faces: a feature keeps one at least", count);
    call.need(faces, "the faces");
    const tag_t part = objects::require(feature).part;
    Faces out;
    for (int i = 0; i < count; ++i) {
        const objects::Object* o = objects::find(faces[i]);
        if (!o || !ES_solid_is_a_face(faces[i]) || o->part != part)
            call.fail(TOL_ERR_BAD_FACE, "tag %u is not a live face of a body of part %u", faces[i], part);
        const int wall = ref_ids ? ref_ids[i] : TOL_FEAT_WALL_ONE;
        check_range(call, wall, TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO, "reference identifier");
        if (std::find(out.faces.begin(), out.faces.end(), faces[i]) != out.faces.end())
            call.fail(TOL_ERR_BAD_FACES_FOR_EDIT, "face %u is given twice", faces[i]);
        out.faces.push_back(faces[i]);
        out.ref_ids.push_back(wall);
    }
    if ((feature_type == kSteppedShaft || feature_type == kSteppedHole) &&
        !TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(feature, count, faces))
        call.fail(TOL_ERR_BAD_FACES_FOR_EDIT, "the faces make no stepped shaft or hole");
    if (sized && !size_of_faces(out.faces))
        call.fail(TOL_ERR_NOT_FEATURE_OF_SIZE, "tolerance feature %u carries a size tolerance: its faces must "
                  "make a feature of size", feature);
    return out;
}

std::vector<int> checked_keywords(const Call& call, tag_t part, int count, const TOL_FEAT_keyword_t* keywords) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d keywords", count);
    if (count > 0) call.need(keywords, "the keywords");
    const std::uint32_t valid = settings_of(part).keyword_table[kFeatureKeywords];
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        const int k = keywords[i].keyword;
        check_range(call, k, 0, TOL_FEAT_MAX_KEYWORD, "keyword");
        if (!(valid >> k & 1u)) call.fail(HOST_ERR_BAD_ARGUMENT, "keyword %d is not valid for a tolerance feature", k);
        out.push_back(k);
    }
    return out;
}

Definition checked_definition(const Call& call, const TOL_FEAT_geometric_definition_t& d) {
    if (d.kind < 0 || d.kind > 6 || d.kind == 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "definition kind %d is not 0 to 3, 5 or 6", d.kind);
    if (!std::isfinite(d.value)) call.fail(HOST_ERR_BAD_ARGUMENT, "the definition's value is not a finite number");
    return {d.kind, d.item, d.value, d.kind3_item};
}

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

void TOL_FEAT_set_output_data(unsigned int feature, const TOL_FEAT_output_data_t* data, int flag) {
    auto call = HOST_ENTRY(feature, data, flag);
    const ht::Feature& old = ht::need_feature_row(call, feature);
    call.need(data, "the output data");
    if (flag != TOL_FEAT_SET_KEEP_FACES && flag != TOL_FEAT_SET_WITH_FACES)
        call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d is not %d or %d", flag, TOL_FEAT_SET_KEEP_FACES,
                  TOL_FEAT_SET_WITH_FACES);
    const TOL_FEAT_data_t& d = data->data;
    ht::check_range(call, d.feature_type, 0, TOL_FEAT_MAX_FEATURE_TYPE, "feature type");
    ht::check_range(call, d.pattern_type, 0, TOL_FEAT_MAX_PATTERN_TYPE, "pattern type");
    const ht::tag_t part = host::objects::require(feature).part;
    std::vector<int> keywords = ht::checked_keywords(call, part, d.num_keywords, d.keywords);
    const ht::Definition definition = ht::checked_definition(call, d.definition);
    std::optional<ht::Faces> faces;
    if (flag == TOL_FEAT_SET_WITH_FACES)
        faces = ht::checked_faces(call, feature, d.feature_type, old.size.has_value(), d.faces.num_faces,
                                  d.faces.faces, d.faces.ref_ids);

    ht::Feature& f = *ht::features.edit(feature);
    f.first_description = ht::read_c_text(d.description.first);
    f.second_description = ht::read_c_text(d.description.second);
    f.feature_type = d.feature_type;
    f.pattern_type = d.pattern_type;
    f.keywords = std::move(keywords);
    f.definition = definition;
    if (faces) {
        f.faces = std::move(faces->faces);
        f.ref_ids = std::move(faces->ref_ids);
        ht::note_feature_faces(feature, f.faces);
    }
    host::parts::note_change(feature);
}

void TOL_FEAT_set_faces(unsigned int feature, const TOL_FEAT_faces_edit_t* edit) {
    auto call = HOST_ENTRY(feature, edit);
    const ht::Feature& old = ht::need_feature_row(call, feature);
    call.need(edit, "the faces");
    ht::Faces faces = ht::checked_faces(call, feature, old.feature_type, old.size.has_value(), edit->num_faces,
                                        edit->faces, edit->ref_ids);
    ht::Feature& f = *ht::features.edit(feature);
    f.faces = std::move(faces.faces);
    f.ref_ids = std::move(faces.ref_ids);
    ht::note_feature_faces(feature, f.faces);
    host::parts::note_change(feature);
}

}  // extern "C"
