// Sheet-metal cutouts (host/apps/modeling/smfeat/smcutout.h): the row kept
// beside the feature, the tool swept from the placement face through the
// sheet, the update's follower and the part-file section.
#include "host/apps/modeling/smfeat/smcutout.h"

#include "host/apps/modeling/smfeat/sm_curve_forms.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/kernel/ops/swept_regions.h"
#include "host/kernel/ops/through_curves.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
using host::smfeat::Refusal;
using host::smfeat::V;
using host::smfeat::dot;
using host::smfeat::view;
namespace hf = host::feature;
namespace ff = host::freeform;

// Cuts regions bounded by curves out of a sheet body and keeps each cut following its inputs.
// Caller data becomes a Row, refusal_of checks it, spec_of turns it into a sweep, and the swept
// tool is subtracted from the body as one step of the feature. Construction comes first and
// ignores the through face; create_through then makes the tool again up to that face. The row
// table is shared by these calls, the update's follower and the part-file section. The follower
// sweeps again when the numbers a tool was made from differ from those kept in its row.
constexpr const char* kCutout = "SM_CUTOUT";

// The inputs of one cutout, kept apart from the feature record and looked up by the feature's tag.
struct Row {
    ff::SubRef placement;
    int through_type = 0;
    // Read only while through_type is SMCUTOUT_THROUGH_FACE; otherwise the flag below chooses
    // between the sheet's thickness (0) and the whole body (not 0).
    ff::SubRef through;
    int flag = 0;
    std::vector<tag_t> curves;
    int direction_type = SMCUTOUT_DIRECTION_DEFAULT;
    // Used for the object direction type when direction_object is 0 or no longer alive; a live
    // object's direction takes its place.
    V direction{};
    tag_t direction_object = 0;
    std::vector<double> built;  // what the tool was made from
};

// Made at the first call, so initialisers that run at load can use it in whatever order they come,
// and never destroyed.
host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("sheet-metal cutouts");
    return *t;
}

// Asks for both the record's kind and a row, so code that has passed this test may dereference
// rows().find(feature) without a further check.
bool is_cutout(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kCutout && rows().find(feature);
}

// The checks of the row (0: it makes a cutout).
Refusal refusal_of(const Row& r) {
    if (r.curves.empty()) return {FEAT_ERR_BAD_PARAMETERS, "no cutting curves"};
    for (tag_t c : r.curves)
        if (!host::objects::is_alive(c)) return {FEAT_ERR_BAD_REFERENCE, "a cutting curve is gone"};
    if (r.direction_type != SMCUTOUT_DIRECTION_DEFAULT && r.direction_type != SMCUTOUT_DIRECTION_OBJECT)
        return {FEAT_ERR_BAD_PARAMETERS, "direction type " + std::to_string(r.direction_type)};
    int face = 0;
    V p{}, normal{};
    if (Refusal no = host::smfeat::placement_plane(r.placement, &face, &p, &normal); no.code) return no;
    if (r.through_type == SMCUTOUT_THROUGH_FACE && ff::entity_of(r.through) == 0)
        return {FEAT_ERR_BAD_REFERENCE, "the through face does not resolve"};
    // The curves bound closed regions, each curve on one of them.
    int count = 0;
    const ZQ_strings_t s = view(r.curves, &count);
    if (Refusal no = host::smfeat::closed_regions(s, r.curves.size()); no.code) return no;
    if (r.direction_type == SMCUTOUT_DIRECTION_OBJECT) {
        // A copy, since the row is const here: the object's present direction is checked but not
        // stored.
        V d = r.direction;
        if (r.direction_object != 0 && host::objects::is_alive(r.direction_object))
            DIRR_ask_direction(r.direction_object, d.data());
        const double len = std::sqrt(dot(d, d));
        // Written as a negated comparison so that a length that is not a number is refused too.
        if (!(len > 1e-12) || !std::isfinite(len)) return {FEAT_ERR_BAD_PARAMETERS, "a direction of no length"};
        // The quotient is the cosine between direction and normal. spec_of divides distances by
        // it, so a direction nearly in the face's plane would give a sweep of almost unbounded
        // length.
        if (std::fabs(dot(d, normal)) / len < 1e-6) return {FEAT_ERR_BAD_PARAMETERS, "a direction along the face"};
    }
    return {};
}

// Turns a refusal into a failure of the call, for code that runs inside a guarded step or the
// update and has no code to return.
void need_accepted(const Call& call, const Row& r) {
    const Refusal no = refusal_of(r);
    if (no.code != 0) call.fail(no.code, "%s", no.why.c_str());
}

// The sweep of the row's regions that the cutout cuts, with what it is made
// from (print).
ZQ_SWEEP_spec_t spec_of(const Call& call, const Row& r, std::vector<double>* print, const ZQ_strings_t* section) {
    // Checked again at each sweep because the follower comes here long after creation, when a
    // curve or face may be gone.
    need_accepted(call, r);
    int face = 0;
    V p{}, n{};
    host::smfeat::placement_plane(r.placement, &face, &p, &n);
    double thickness = 0;
    ZQ_FACE_ask_sheet_thickness(face, &thickness);
    // The default direction runs against the outward normal, straight into the sheet.
    V d{-n[0], -n[1], -n[2]};
    if (r.direction_type == SMCUTOUT_DIRECTION_OBJECT) {
        d = r.direction;
        if (r.direction_object != 0 && host::objects::is_alive(r.direction_object))
            DIRR_ask_direction(r.direction_object, d.data());
        const double len = std::sqrt(dot(d, d));
        for (double& x : d) x /= len;
        // A direction pointing out of the sheet is reversed, so either sense of an axis gives the
        // same cut: with n = (0, 0, 1), d = (0, 0, 1) becomes (0, 0, -1).
        if (dot(d, n) > 0)
            for (double& x : d) x = -x;
    }
    // The cosine between d and the inward normal; dividing a height above the face by it gives the
    // length along d. At 60 degrees from the normal it is 0.5, so a sheet 2 thick takes 4 along d.
    const double across = -dot(d, n);  // above 0
    const std::vector<double> samples = host::kernel::skin_samples(*section);
    // The samples are a flat list of coordinates, so three numbers are one point; the first point
    // is the one measured to the face below.
    if (samples.size() < 3) call.fail(FEAT_ERR_BAD_PARAMETERS, "the cutting curves have no points");
    const V c{samples[0], samples[1], samples[2]};
    const V cp{c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    // Along d from the curves' plane to the placement face, and through
    // the sheet.
    const double to_face = dot(cp, n) / across;
    const double through = thickness / across;
    // Keeps both ends of the tool off the sheet's two faces, so that the subtraction does not meet
    // coinciding planes.
    const double lead = 0.05 * thickness;
    ZQ_SWEEP_spec_t s{};
    s.kind = ZQ_SWEEP_EXTRUDE;
    s.section = section;
    s.solid = 1;
    for (int i = 0; i < 3; ++i) s.direction[i] = d[static_cast<std::size_t>(i)];
    // Limits are lengths along d from the curves, negative when the start lies behind them. With
    // curves 10 above the face, a sheet 2 thick and across 0.5, to_face is 20, through 4 and lead
    // 0.1: the sweep runs from 19.9 to 24.1. Curves lying in the face start at -0.1.
    s.limits[0] = to_face - lead;
    s.limits[1] = to_face + through + lead;
    if (r.through_type == SMCUTOUT_THROUGH_FACE) {
        s.trim = 1;
        s.trims[0] = ff::entity_of(r.through);
        s.trim_sense = 0;  // along d, into the sheet
    } else if (r.flag != 0) {
        // Through all: past the far end of the body's box.
        double box[6];
        ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(ES_solid_ask_body(ff::object_of(r.placement))), box);
        // The box's diagonal is at least as long as the distance between two points of the body,
        // so adding it clears the far side whichever way d runs. A box of 3 by 4 by 12 adds 13 /
        // across.
        const double span = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                      (box[5] - box[2]) * (box[5] - box[2]));
        s.limits[1] = to_face + through + span / across + lead;
    }
    // The print must hold whatever shapes the tool: an input left out of it could change without
    // the follower making the tool again.
    if (print) {
        print->assign(samples.begin(), samples.end());
        print->insert(print->end(), {p[0], p[1], p[2], n[0], n[1], n[2], thickness, d[0], d[1], d[2], s.limits[0],
                                     s.limits[1], double(r.through_type), double(r.flag != 0)});
        // The limits do not depend on the through face, so its own print is added to let a change
        // of that face show.
        if (r.through_type == SMCUTOUT_THROUGH_FACE) ff::add_print(*print, s.trims[0]);
    }
    return s;
}

// The tool of the row (a new kernel body) and what it is made from.
int make_tool(const Call& call, const Row& r, std::vector<double>* print) {
    // count has to outlive the sweep, since the section points at it and at the row's curves.
    int count = 0;
    const ZQ_strings_t section = view(r.curves, &count);
    const ZQ_SWEEP_spec_t s = spec_of(call, r, print, &section);
    int tool = 0;
    ZQ_SWEEP_make(&s, &tool);
    return tool;
}

void follow() {
    const Call call("SMCUTOUT_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t f, const hf::Record&) { return is_cutout(f); },
        [&](tag_t f, const hf::Record& r, const Row& row) {
            std::vector<double> print;
            int count = 0;
            const ZQ_strings_t section = view(row.curves, &count);
            const ZQ_SWEEP_spec_t s = spec_of(call, row, &print, &section);
            // An exact comparison: equal numbers leave the body untouched, and a sheet gone from 2
            // to 3 thick makes the tool again. The new print is stored only after the remade tool
            // is in place, so a failed sweep does not pass for a finished one.
            if (print == row.built) return;
            int tool = 0;
            ZQ_SWEEP_make(&s, &tool);
            hf::put_made_again(f, r, tool);
            rows().edit(f)->built = std::move(print);
        });
}

void start_following() {
    // The static's initialiser runs once, so construction, the build from file and the section
    // reader can each call this without adding the follower twice.
    static const bool added = (hf::add_follower(follow), true);
    (void)added;
}

// The step is copied from the file instead of being swept again; the numbers passed in are not
// used.
void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    start_following();
    ff::copy_step_from_file(call, r, "sheet-metal cutout");
}

// The curves, faces and direction live in the row, so the kind reports no numeric parameters.
std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

// Runs at load, making the row table before the kind is registered.
const bool kind_registered = [] {
    rows();
    hf::register_service_kind({kCutout, {}, 0, 0, 0, false, build_from_file, no_numbers});
    return true;
}();

// A reference that resolves to no face is kept with no object, leaving it to refusal_of to answer
// with a code.
ff::SubRef sub_of_fref(unsigned int fref) {
    const tag_t face = fref ? FREF_ask_face_of_fref(fref) : 0;
    return face ? ff::sub_ref(face) : ff::SubRef{fref, 0};
}

// Only the first reference is read as the placement face, and a through type other than
// SMCUTOUT_THROUGH_FACE becomes 0. A count of curves of 0 or less leaves the list empty, which
// refusal_of then refuses.
Row row_of_data(const Call& call, const SMCUTOUT_data_t& d) {
    Row r;
    if (d.n_frefs < 1 || !d.frefs) call.fail(FEAT_ERR_BAD_REFERENCE, "no placement face reference");
    r.placement = sub_of_fref(d.frefs[0]);
    r.through_type = d.through_type == SMCUTOUT_THROUGH_FACE ? SMCUTOUT_THROUGH_FACE : 0;
    if (r.through_type == SMCUTOUT_THROUGH_FACE) r.through = sub_of_fref(d.through_fref);
    r.flag = d.option_flag;
    if (d.n_curves > 0) {
        call.need(d.curves, "the curves");
        r.curves.assign(d.curves, d.curves + d.n_curves);
    }
    r.direction_type = d.direction_type;
    r.direction = {d.direction[0], d.direction[1], d.direction[2]};
    r.direction_object = d.direction_object;
    return r;
}

// Asks for the reference of the face as it is now, not the one the caller once gave; 0 when the
// face is gone.
unsigned int fref_now(const ff::SubRef& s) {
    const tag_t face = ff::object_of(s);
    return face ? FREF_ask_fref_of_face(face) : 0;
}

}  // namespace

extern "C" {

void SMCUTOUT_initialize_data(SMCUTOUT_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the cutout data");
    // Null arrays and zero counts are the state that SMCUTOUT_free_data and
    // SMCUTOUT__get_frec_parms expect to find.
    std::memset(data, 0, sizeof *data);
    data->operation = SMCUTOUT_CREATE;
}

void SMCUTOUT_free_data(SMCUTOUT_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the cutout data");
    // Each array is let go as soon as it is freed, so that a caller can
    // free what a failed release left.
    SM_free(data->frefs);
    data->frefs = nullptr;
    data->n_frefs = 0;
    SM_free(data->curves);
    data->curves = nullptr;
    data->n_curves = 0;
}

int SMCUTOUT__check_data(const SMCUTOUT_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the cutout data");
    if (data->n_frefs < 1 || !data->frefs) return FEAT_ERR_BAD_REFERENCE;
    // A curve tag of 0 is a bad parameter, whereas a tag whose object is gone is answered by
    // refusal_of as a bad reference.
    for (int i = 0; i < data->n_curves; ++i)
        if (!data->curves || data->curves[i] == 0) return FEAT_ERR_BAD_PARAMETERS;
    return refusal_of(row_of_data(call, *data)).code;
}

int SMCUTOUT_construct(SMCUTOUT_data_t* data, unsigned int* feature) {
    auto call = HOST_ENTRY(data, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the cutout data");
    call.need(feature, "the feature output");
    *feature = 0;
    start_following();
    Row row = row_of_data(call, *data);
    // The cutout is made through the sheet; create_through takes it on.
    row.through_type = 0;
    row.through = {};
    if (int code = refusal_of(row).code) return code;
    // Taken after the checks, which change nothing, and before the body is cut, so that a failure
    // at a later step can undo the cut, the tool and the feature together.
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    std::string text;
    const int code = hf::caught(
        [&] {
            const tag_t body = ES_solid_ask_body(ff::object_of(row.placement));
            const host::objects::Object* o = host::objects::find(body);
            if (!o) call.fail(FEAT_ERR_BAD_REFERENCE, "the placement face lies on no body");
            const int target = ES_solid_ask_fermalith_tag(body);
            // The tool is made before the subtraction, so thickness and plane are read from the
            // uncut sheet; its print goes into the row that is stored below.
            const int tool = make_tool(call, row, &row.built);
            tag_t tool_object = 0;
            pxlook_(&tool, &tool_object);
            ZQ_BODY_boolean(target, tool, ZQ_SUBTRACT);
            int step = 0;
            ZQ_BODY_ask_step_count(target, &step);
            made = hf::create(o->part, kCutout);
            // The subtraction just made is the body's last step, numbered from 0: with a step
            // count of 3 the feature owns step 2.
            ff::attach_body(made, body, tool_object, step - 1, FEAT_SIGN_SUBTRACT);
            rows()[made] = std::move(row);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    data->feature = made;
    *feature = made;
    return 0;
}

// Both operations take the same path. Of the data only the feature's tag is read: curves,
// direction and flag come from the stored row, so changes to them go through
// SMCUTOUT__update_frec_parms.
int SMCUTOUT_create_through(int operation, SMCUTOUT_data_t* data, unsigned int face) {
    auto call = HOST_ENTRY(operation, data, face);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the cutout data");
    if (operation != SMCUTOUT_CREATE && operation != SMCUTOUT_EDIT)
        call.fail(HOST_ERR_BAD_ARGUMENT, "operation %d", operation);
    const tag_t f = data->feature;
    if (!is_cutout(f)) call.fail(FEAT_ERR_NOT_A_FEATURE, "the data made no cutout");
    if (!ES_solid_is_a_face(face)) return FEAT_ERR_BAD_REFERENCE;
    // The work is done on a copy, so a refused through face leaves the stored row as it was.
    Row row = *rows().find(f);
    row.through_type = SMCUTOUT_THROUGH_FACE;
    row.through = ff::sub_ref(face);
    if (int code = refusal_of(row).code) return code;
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    const int code = hf::caught(
        [&] {
            const hf::Record r = *hf::find(f);
            hf::put_made_again(f, r, make_tool(call, row, &row.built));
            rows()[f] = std::move(row);
        },
        &text);
    if (code != 0) host::restore_model(before);
    return code;
}

void SMCUTOUT__get_frec_parms(unsigned int feature, SMCUTOUT_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the cutout data");
    call.live(feature);
    if (!is_cutout(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no sheet-metal cutout", feature);
    const Row& r = *rows().find(feature);
    // Frees what the structure holds before filling it, so the caller must have initialised it or
    // filled it by an earlier call.
    SMCUTOUT_free_data(data);
    data->frefs = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    data->frefs[0] = fref_now(r.placement);
    data->n_frefs = 1;
    const tag_t body = ES_solid_ask_body(ff::object_of(r.placement));
    data->top_target = body ? ES_solid_ask_fermalith_tag(body) : 0;
    data->through_type = r.through_type;
    data->through_fref = r.through_type == SMCUTOUT_THROUGH_FACE ? fref_now(r.through) : 0;
    data->option_flag = r.flag;
    data->n_curves = static_cast<int>(r.curves.size());
    // Room for at least one entry, so the array is allocated even for an empty list.
    data->curves = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * (r.curves.empty() ? 1 : r.curves.size())));
    for (std::size_t i = 0; i < r.curves.size(); ++i) data->curves[i] = r.curves[i];
    data->direction_type = r.direction_type;
    for (int i = 0; i < 3; ++i) data->direction[i] = r.direction[static_cast<std::size_t>(i)];
    data->direction_object = r.direction_object;
    data->feature = feature;
}

int SMCUTOUT__update_frec_parms(const SMCUTOUT_data_t* data, int mode, unsigned int feature) {
    auto call = HOST_ENTRY(data, mode, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the cutout data");
    if (mode != SMCUTOUT_EDIT) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (!is_cutout(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no sheet-metal cutout", feature);
    Row row = row_of_data(call, *data);
    if (int code = refusal_of(row).code) return code;
    // The old print still describes the tool now in the body. Carrying it over lets the follower
    // see whether the new inputs really change the tool, and skip the sweep if they do not.
    row.built = rows().find(feature)->built;
    rows()[feature] = std::move(row);
    UPDATE_log_object_to_update(feature);
    return 0;
}

int SMCUTOUT_is_a_cutout(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_cutout(feature) ? 1 : 0;
}

}  // extern "C"

// ---- part-file section "SMCT": the cutout rows --------------------------------
//
// Payload: rows, one per cutout: the placement face, the through type and
// face, the flag, the curves, the direction type, vector and object.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr const char* kWhat = "a sheet-metal cutout";

// Fields are written in the order read_section takes them, so the two must change together. The
// through face has its place in every row, with object 0 when there is none, and the print is not
// written.
void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, host::smfeat::forms_of_part(ctx.part, is_cutout), [&](pf::Writer& row, tag_t t) {
        const Row& r = *rows().find(t);
        fl::put_object(row, ctx, ff::object_of(r.placement));
        row.i32(r.through_type);
        fl::put_object(row, ctx, r.through_type == SMCUTOUT_THROUGH_FACE ? ff::object_of(r.through) : 0);
        row.i32(r.flag);
        fl::put_objects(row, ctx, r.curves);
        row.i32(r.direction_type);
        for (double x : r.direction) row.f64(x);
        fl::put_object(row, ctx, r.direction_object);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and stored only once the whole section has been read, so a format
    // error in a later row leaves the table untouched.
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"sheet-metal cutout row", 1, false}, [&](tag_t t, pf::Reader& row) {
        ff::require_feature(t, kWhat);
        // built stays empty here, so the follower's first comparison for this cutout finds a
        // difference and sweeps the tool again.
        Row r;
        // The file holds the face object and no reference, hence the 0.
        r.placement = ff::SubRef{0, fl::get_object(row, ctx, kWhat)};
        r.through_type = row.i32();
        if (r.through_type != 0 && r.through_type != SMCUTOUT_THROUGH_FACE)
            throw pf::FormatError("a sheet-metal cutout of no through type");
        r.through = ff::SubRef{0, fl::get_object(row, ctx, kWhat)};
        r.flag = row.i32();
        r.curves = fl::get_objects(row, ctx, kWhat);
        r.direction_type = row.i32();
        if (r.direction_type != SMCUTOUT_DIRECTION_DEFAULT && r.direction_type != SMCUTOUT_DIRECTION_OBJECT)
            throw pf::FormatError("a sheet-metal cutout of no direction type");
        r.direction = host::smfeat::read_direction(row, kWhat);
        r.direction_object = fl::get_object(row, ctx, kWhat);
        if (r.curves.empty()) throw pf::FormatError("a sheet-metal cutout without curves");
        read.emplace_back(t, std::move(r));
    });
    start_following();
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// The comma expression registers the section at load; the constant exists only to make that
// happen.
const bool section_registered = (pf::register_section({{'S', 'M', 'C', 'T'}, write_section, read_section}), true);

}  // namespace
