// A tolerance feature rebuilt from its frames through a cursor, and what
// the service answers of a feature's datum, size data and walls
// (tolerance_features.h). The rebuild reads and checks every frame the
// cursor hands out before anything changes; what it then changes it changes
// whole or not at all (the model goes back to how it was when a frame is not
// valid for the feature as its new data leaves it).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;

// Refuses a dead tag before it looks for the row, so a dead tag and a live object of another class
// raise different errors. The reference answered is to the feature's stored row, not to a copy.
const Feature& feature_of_call(const Call& call, tag_t feature) {
    call.live(feature);
    const Feature* f = feature_row(feature);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", feature);
    return *f;
}

// The order stays but dead faces drop out, so positions in the result no longer match `ref_ids`.
// Code that needs a face's wall has to walk `faces` itself.
std::vector<tag_t> live_faces(const Feature& f) {
    std::vector<tag_t> out;
    for (tag_t t : f.faces)
        if (objects::is_alive(t)) out.push_back(t);
    return out;
}

// The feature's live frames, in its order.
std::vector<tag_t> frames_of(tag_t feature, const Feature& f) {
    std::vector<tag_t> out;
    for (tag_t t : f.fcfs) {
        const Fcf* r = fcf_row(t);
        // A listed frame counts only when its own row names this feature as well.
        if (r && r->feature == feature) out.push_back(t);
    }
    return out;
}

// The feature's live datum, or 0.
tag_t datum_of(const Feature& f) { return f.datum != 0 && datum_row(f.datum) ? f.datum : 0; }

// The check type of a host characteristic (2 to 15): the characteristics'
// own numbering of tolerance checks.
int check_of(int characteristic) {
    // Only 4 and 5 change places; the others move down by two. So 4 gives 3, 5 gives 2, 6 gives 4
    // and 15 gives 13.
    switch (characteristic) {
        case 2: return 0;
        case 3: return 1;
        case 4: return 3;
        case 5: return 2;
        default: return characteristic - 2;
    }
}

}  // namespace

// The datums a reference frame names, in order. Empty references are left out, so a position in
// the result does not tell primary from secondary. A tag without a row gives an empty list.
std::vector<tag_t> datums_of_drf(tag_t drf) {
    const Drf* d = drf_row(drf);
    if (!d) return {};
    int kept = 3;
    if (d->composite) {
        // The count belongs to the composite frame and must be read before `d` moves on to the
        // base, which holds the references. Only one step is followed: a base that is missing or
        // itself composite gives no datums.
        kept = kept_references(d->count);
        d = drf_row(d->base);
        if (!d || d->composite) return {};
    }
    std::vector<tag_t> out;
    for (int i = 0; i < std::min(kept, 3); ++i)
        if (d->references[static_cast<std::size_t>(i)].datum != 0)
            out.push_back(d->references[static_cast<std::size_t>(i)].datum);
    return out;
}

namespace {

// The relation of the feature (its faces as they stand) to the primary
// datum of a frame's first datum reference frame, as
// TOL_FEAT_ask_feature_relationship answers it.
int relation_to_primary(tag_t feature, const std::vector<tag_t>& faces, const Fcf& frame) {
    const Drf* d = drf_row(frame.first.drf);
    // A composite frame has no primary datum here, although datums_of_drf would look through it to
    // its base.
    const tag_t datum = d && !d->composite ? d->references[0].datum : 0;
    const Datum* row = datum != 0 ? datum_row(datum) : nullptr;
    const Feature* other = row ? feature_row(row->feature) : nullptr;
    // The link must hold both ways: the datum names a feature and that feature still names the
    // datum. Otherwise the frame counts as having no relation.
    if (!other || other->datum != datum) return TOL_RELATION_NONE;
    if (row->feature == feature) return TOL_RELATION_SAME;
    return relation_of(faces, live_faces(*other));
}

// Refuses a frame that is not valid for the feature as it stands.
void check_valid(const Call& call, tag_t feature, tag_t fcf, const Fcf& frame) {
    // The row is read afresh at each call because the rebuild has just stored new data in it. The
    // frame comes as an argument since it is not stored yet.
    const Feature& f = *feature_row(feature);
    const std::vector<tag_t> faces = live_faces(f);
    TOL_FEAT_tolerance_data_t data{};
    fill_tolerance_data(faces, datum_of(f) != 0, &data);
    int valid = 0;
    try {
        valid = TOL_FEAT_is_valid_tolerance(objects::require(feature).part, &data, check_of(frame.characteristic),
                                            f.feature_type, f.pattern_type, data.num_faces,
                                            relation_to_primary(feature, faces, frame));
    } catch (...) {
        // `data` holds memory from fill_tolerance_data that no destructor frees, so it is released
        // here before the error goes on.
        TOL_FEAT_free_tolerance_data(&data);
        throw;
    }
    // Released before the verdict is looked at, because call.fail leaves the function by raising.
    TOL_FEAT_free_tolerance_data(&data);
    if (!valid)
        call.fail(TOL_ERR_INVALID_TOLERANCE, "frame %u (characteristic %d) is not valid for tolerance feature %u", fcf,
                  frame.characteristic, feature);
}

// The array is allocated with SM_alloc and passes to the caller. An empty list gives count 0 and a
// null pointer, with nothing allocated.
void hand_out(const std::vector<tag_t>& tags, int* count, unsigned int** out) {
    unsigned int* block = nullptr;
    if (!tags.empty()) {
        block = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
        std::copy(tags.begin(), tags.end(), block);
    }
    *count = static_cast<int>(tags.size());
    *out = block;
}

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

void TOL_FEAT_rebuild_fcfs(unsigned int feature, const TOL_FEAT_output_data_t* data,
                           const TOL_FEAT_fcf_cursor_t* cursor, int flag) {
    auto call = HOST_ENTRY(feature, data, cursor, flag);
    // A copy of the frame tags, taken before any change. It fixes which frames the cursor must
    // give and in what order.
    const std::vector<ht::tag_t> frames = ht::frames_of(feature, ht::feature_of_call(call, feature));
    call.need(data, "the output data");
    call.need(cursor, "the cursor");
    call.need(cursor->next, "the cursor's routine");
    if (flag != TOL_FEAT_SET_KEEP_FACES && flag != TOL_FEAT_SET_WITH_FACES)
        call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d is not %d or %d", flag, TOL_FEAT_SET_KEEP_FACES,
                  TOL_FEAT_SET_WITH_FACES);
    const ht::tag_t part = hobj::require(feature).part;

    // Every frame from the cursor, read and checked: nothing changes yet.
    std::vector<ht::Fcf> rows;
    for (;;) {
        // Both are cleared on each round, so a routine that leaves one unset is refused below
        // instead of passing with the previous frame's values.
        unsigned int fcf = 0;
        const FCF_data_t* frame = nullptr;
        if (!cursor->next(cursor->context, &fcf, &frame)) break;
        // The size test comes first and keeps the index in range when the cursor gives too many
        // frames. With frames A and B, giving B first fails as frame 1, and a third frame fails as
        // frame 3.
        if (rows.size() >= frames.size() || fcf != frames[rows.size()])
            call.fail(HOST_ERR_BAD_ARGUMENT, "frame %u is not frame %zu of tolerance feature %u", fcf, rows.size() + 1,
                      feature);
        call.need(frame, "a frame's data");
        ht::Fcf row = ht::frame_of_data(call, part, *frame);
        // frame_of_data is not told the feature, so the owner is set here; without it frames_of
        // would skip the frame.
        row.feature = feature;
        rows.push_back(std::move(row));
    }
    // Catches a cursor that ends early; extra or misplaced frames were refused in the loop.
    if (rows.size() != frames.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "the cursor handed out %zu of the %zu frames of tolerance feature %u",
                  rows.size(), frames.size(), feature);

    // The feature's data, then the frames against it: whole or not at all.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // Must come before the checks, which judge each frame against the feature's new types,
        // faces and datum.
        TOL_FEAT_set_output_data(feature, data, flag);
        for (std::size_t k = 0; k < rows.size(); ++k) ht::check_valid(call, feature, frames[k], rows[k]);
        // A separate pass, since moving empties `rows`: no frame is stored until every one has
        // passed.
        for (std::size_t k = 0; k < rows.size(); ++k) ht::fcfs[frames[k]] = std::move(rows[k]);
        host::parts::note_change(feature);
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// Searches the feature's own part and looks at both the first and second segment of each frame. A
// frame that names the datum in both is listed once. A feature without a live datum gives an empty
// list.
void TOL_FEAT_ask_datum_referencers(unsigned int feature, int* count, unsigned int** fcfs) {
    auto call = HOST_ENTRY(feature, count, fcfs);
    const ht::Feature& f = ht::feature_of_call(call, feature);
    call.need(count, "the count output");
    call.need(fcfs, "the frames output");
    const ht::tag_t datum = ht::datum_of(f);
    std::vector<ht::tag_t> found;
    if (datum != 0) {
        for (ht::tag_t t : hobj::objects_of_part(hobj::require(feature).part)) {
            const ht::Fcf* r = ht::fcf_row(t);
            if (!r) continue;
            std::vector<ht::tag_t> named = ht::datums_of_drf(r->first.drf);
            if (r->second) {
                const std::vector<ht::tag_t> kept = ht::datums_of_drf(r->second->drf);
                named.insert(named.end(), kept.begin(), kept.end());
            }
            if (std::find(named.begin(), named.end(), datum) != named.end()) found.push_back(t);
        }
    }
    ht::hand_out(found, count, fcfs);
}

// Answers 1 when a multiple datum has the feature's datum as a member and no plain reference frame
// in the part names it directly.
int TOL_FEAT_is_datum_member_only(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const ht::tag_t datum = ht::datum_of(ht::feature_of_call(call, feature));
    if (datum == 0) return 0;
    bool member = false;
    for (ht::tag_t t : hobj::objects_of_part(hobj::require(feature).part)) {
        if (const ht::Datum* d = ht::datum_row(t)) {
            if (d->kind == TOL_DATUM_MULTIPLE &&
                std::find(d->members.begin(), d->members.end(), datum) != d->members.end())
                member = true;
        } else if (const ht::Drf* r = ht::drf_row(t); r && !r->composite) {
            // A direct reference settles the answer at once, even if a multiple datum with this
            // member was found earlier or would come later in the scan.
            for (const ht::Reference& ref : r->references)
                if (ref.datum == datum) return 0;
        }
    }
    return member ? 1 : 0;
}

// The forms exclude one another: a fit designation hides both tolerance forms, and without one the
// value type picks between them. A feature without a size tolerance, or an unknown form, gives 0
// and no error.
int TOL_FEAT_has_size_form(unsigned int feature, int form) {
    auto call = HOST_ENTRY(feature, form);
    const ht::Feature& f = ht::feature_of_call(call, feature);
    if (!f.size) return 0;
    switch (form) {
        case TOL_SIZE_FORM_LIMITS_AND_FITS: return f.fit ? 1 : 0;
        case TOL_SIZE_FORM_TOLERANCE: return !f.fit && f.size->size_value_type != 2 ? 1 : 0;
        case TOL_SIZE_FORM_TOLERANCE_TYPE_2: return !f.fit && f.size->size_value_type == 2 ? 1 : 0;
        default: return 0;
    }
}

int TOL_FEAT_ask_relation_kind(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const ht::Feature& f = ht::feature_of_call(call, feature);
    bool walls[2] = {false, false};
    // Wall ids serve as indices into `walls`. Faces without an id, dead faces and other ids are
    // passed over, so a feature whose second wall has lost its last live face answers as plain.
    for (std::size_t i = 0; i < f.faces.size() && i < f.ref_ids.size(); ++i)
        if (hobj::is_alive(f.faces[i]) && f.ref_ids[i] >= TOL_FEAT_WALL_ONE && f.ref_ids[i] <= TOL_FEAT_WALL_TWO)
            walls[f.ref_ids[i]] = true;
    return walls[0] && walls[1] ? TOL_FEAT_RELATION_WALLS : TOL_FEAT_RELATION_PLAIN;
}

}  // extern "C"
