// Operations on views as a whole (host/apps/drawing/view_ops.h).
#include "host/apps/drawing/view_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/render_sets.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// A view gets a row at its first write through ops[view]. A view without one reads as the defaults
// here: no sketch records, no boundary, no saves, an empty name.
struct ViewOps {
    int sketch_records = 0;
    bool boundary = false;
    int saves = 0;
    double saved_clip[4] = {0, 0, 0, 0};
    double saved_ref[2] = {0, 0};
    double saved_scale = 1.0;
    std::string name_attr;
};
// Queries use find, which leaves the table alone, so that asking about a view does not add a row
// for write_section to save.
host::TagTable<ViewOps> ops("view operations");

// At most one view is expanded: DSS_expand_view and DMV_expand_view write the same record. State 1
// goes with the view's tag, state 0 with tag 0.
struct Expand {
    int state = 0;
    tag_t view = 0;
};
Expand& expand() { return model_state<Expand>("expanded view"); }
// Requests the state during static initialisation instead of at the first expand or query.
const bool registered = (expand(), true);

int sketch_code() { return RM__record_type_codes[0] + RM_RECORD_SKETCH_VIEW; }

// The count comes first, then each object by its index, which runs from 1 to n and not from 0.
std::vector<tag_t> dependents_of(tag_t view) {
    int n = 0;
    es0153_(&view, &n);
    std::vector<tag_t> out;
    for (int i = 1; i <= n; ++i) {
        tag_t o = 0;
        es0151_(&view, &i, &o);
        out.push_back(o);
    }
    return out;
}

// Answers why a view may not be deleted, 0 when it may: 1 work view, 2 in a layout and on no
// drawing, 3 canned, 4 has sketch records, 5 has dependents, 6 not of the work part, 7 expanded.
// The first match wins, so a work view with sketch records answers 1, not 4. The numbers reach
// callers through base_ftn_view_delete_not_ok_, so keep both numbers and order.
int refusal(tag_t view) {
    if (view == DSS_VIEW_ask_work_view()) return 1;
    if (DSS_VIEW_ask_drawing_of_view(view) == 0 && DSS_VIEW_in_layout(view)) return 2;
    if (VIEW_is_canned(view)) return 3;
    if (RM_count_view_records(view, sketch_code()) > 0) return 4;
    int n = 0;
    es0153_(&view, &n);
    if (n > 0) return 5;
    if (objects::require(view).part != CONTEXT_ask_work_part()) return 6;
    if (expand().state == 1 && expand().view == view) return 7;
    return 0;
}

// The view's axes and origin: a member view's own axes (from the model
// origin), else the view's matrix and origin.
void frame_of(tag_t view, double m[9], double o[3]) {
    if (has_geometry(view)) {
        VIEW_ask_orientation(view, m);
        // With a zero origin the view coordinates are plain dot products with the axes. The
        // mappings subtract box_centre, taken in the same frame, so the choice of origin cancels
        // out.
        o[0] = o[1] = o[2] = 0;
        return;
    }
    VIEW_ask_matrix(view, m);
    VIEW_ask_origin(view, o);
}

// The view coordinates of a model point: (X.(p - o), Y.(p - o), Z.(p - o)).
void to_view(tag_t view, const double p[3], double out[3]) {
    double m[9], o[3];
    frame_of(view, m, o);
    const double d[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    // The axes are the rows of m. With X = (0,1,0), Y = (-1,0,0), Z = (0,0,1) and o = 0, the point
    // (2,3,0) becomes (3,-2,0).
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * d[0] + m[3 * r + 1] * d[1] + m[3 * r + 2] * d[2];
}

// The inverse of to_view: o + v0 X + v1 Y + v2 Z. It multiplies by the transpose, which undoes m
// only while m is a rotation. With the axes of the example in to_view, (3,-2,0) goes back to
// (2,3,0).
void to_model(tag_t view, const double v[3], double out[3]) {
    double m[9], o[3];
    frame_of(view, m, o);
    for (int c = 0; c < 3; ++c) out[c] = o[c] + m[c] * v[0] + m[3 + c] * v[1] + m[6 + c] * v[2];
}

// The centre of the box of the bodies the view's hidden-line result draws
// (view coordinates, with depth); the origin for a view without any.
void box_centre(tag_t view, double centre[3]) {
    centre[0] = centre[1] = centre[2] = 0;
    // The limits start inside out, so the first corner sets both, and lo above hi afterwards means
    // that no body was measured.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    std::vector<tag_t> bodies;
    // Several drawn objects can lead to the same body; each body is kept once, so its box is asked
    // for and turned only once.
    for (tag_t o : drawn_objects(view))
        if (const tag_t b = ES_solid_ask_body(o); b != 0 && std::find(bodies.begin(), bodies.end(), b) == bodies.end())
            bodies.push_back(b);
    for (tag_t b : bodies) {
        const int k = ES_solid_ask_fermalith_tag(b);
        if (k == 0) continue;
        double box[6];
        ZQ_TOPOL_find_box(k, box);
        // The bits of corner pick the low (0 to 2) or high (3 to 5) entry for x, y and z: corner 5
        // takes box[3], box[1], box[5]. All eight are turned, because under a turned view two
        // opposite corners need not give the extents.
        for (int corner = 0; corner < 8; ++corner) {
            const double p[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]};
            double v[3];
            to_view(view, p, v);
            for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
        }
    }
    // Reached when nothing is drawn or no drawn body has a kernel tag. The origin goes through
    // to_view as well, so the answer is in view coordinates like the normal one.
    if (lo[0] > hi[0]) {
        double o[3];
        VIEW_ask_origin(view, o);
        to_view(view, o, centre);
        return;
    }
    for (int i = 0; i < 3; ++i) centre[i] = (lo[i] + hi[i]) / 2;
}

// ---- Part files ----------------------------------------------------------------
//
// "VOPS": one row per view with operation data: sketch records (i32),
// boundary (u8), saves (i32), saved clip (4 reals), reference point (2),
// scale (real), name attribute (text).

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Only live objects of this save that have a row are written, so the lookup by tag in the row
    // writer below finds one for each.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (ops.find(t) && objects::is_alive(t)) rows.push_back(t);
    // The fields have no labels in the file: their order and widths must stay in step with
    // read_section.
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const ViewOps& r = *ops.find(t);
        row.i32(r.sketch_records);
        row.u8(r.boundary ? 1 : 0);
        row.i32(r.saves);
        for (double c : r.saved_clip) row.f64(c);
        row.f64(r.saved_ref[0]), row.f64(r.saved_ref[1]);
        row.f64(r.saved_scale);
        row.str(r.name_attr);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // The row size follows the fields: 4 and 4 for the two counts, 1 for the boundary, 56 for
    // seven reals of 8 bytes, and 4 for the text. A field added to the row changes this sum too.
    pf::read_rows(in, ctx, {"view operations", 4 + 1 + 4 + 56 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("view data of no view");
        ViewOps r;
        r.sketch_records = row.i32();
        r.boundary = row.u8() != 0;
        r.saves = row.i32();
        for (double& c : r.saved_clip) c = row.f64();
        r.saved_ref[0] = row.f64(), r.saved_ref[1] = row.f64();
        r.saved_scale = row.f64();
        r.name_attr = row.str();
        // The row is checked before it is stored, so a refused one leaves no entry in the table.
        if (r.sketch_records < 0 || r.saves < 0) throw pf::FormatError("bad view counts");
        ops[t] = std::move(r);
    });
}

const bool section_registered = (pf::register_section({{'V', 'O', 'P', 'S'}, write_section, read_section}), true);

}  // namespace

// Adds to the total that refusal reads through RM_count_view_records; above 0 it blocks deletion
// with code 4. The tag is not checked here: callers must pass a view and keep the total at 0 or
// more, since read_section refuses other rows.
void add_sketch_records(unsigned int view, int n) { ops[view].sketch_records += n; }

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

namespace {
const hob::Object& need_view(const host::Call& call, unsigned int view) {
    return call.live_of_type(view, HOST_TYPE_VIEW);
}
// Stops NaN and infinity before they enter the mapping arithmetic, where they would spread into
// the results. The message gives the index of the first bad coordinate, from 0.
void need_finite(const host::Call& call, const double* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "coordinate %d not finite", i);
}
// The view check comes first, so a tag of another class is reported as such before the member
// question is asked.
void need_member(const host::Call& call, unsigned int view) {
    need_view(call, view);
    if (!VIEW_is_drafting_member(view)) call.fail(HOST_ERR_WRONG_CLASS, "view %u is no member view", view);
}
}  // namespace

extern "C" {

// The entry line takes 0 for a null view, so the pointer is not read before the null check below
// it.
void base_ftn_view_delete_not_ok_(const unsigned int* view, int* code) {
    auto call = HOST_ENTRY(view ? *view : 0, code);
    call.need(view), call.need(code);
    need_view(call, *view);
    *code = static_cast<int>(call.int_out(0, hdw::refusal(*view)));
}

// Deletes a view under the same rules as base_ftn_view_delete_not_ok_: a nonzero code from refusal
// raises an error that carries it, and the view stays.
int es6090_(const unsigned int* view) {
    auto call = HOST_ENTRY(view ? *view : 0);
    int status;
    if (call.status(status)) return status;
    call.need(view);
    need_view(call, *view);
    if (const int why = hdw::refusal(*view)) call.fail(HOST_ERR_BAD_ARGUMENT, "view %u may not go (%d)", *view, why);
    const unsigned int v = *view;
    // The view's data is dropped while its tag is still live; once destroyed, the tag no longer
    // names an object.
    hdw::forget_view(v);
    hob::destroy(v);
    return 0;
}

int RM_count_view_records(unsigned int view, int code) {
    auto call = HOST_ENTRY(view, code);
    need_view(call, view);
    const hdw::ViewOps* r = hdw::ops.find(view);
    // Only the sketch record code is counted; any other code answers 0, even for a view with
    // records.
    return static_cast<int>(call.int_out(0, r && code == hdw::sketch_code() ? r->sketch_records : 0));
}

int VIEW_is_boundary_defined(unsigned int view) {
    auto call = HOST_ENTRY(view);
    need_view(call, view);
    const hdw::ViewOps* r = hdw::ops.find(view);
    return static_cast<int>(call.int_out(0, r && r->boundary ? 1 : 0));
}

void VIEW_set_boundary_defined(unsigned int view, int defined) {
    auto call = HOST_ENTRY(view, defined);
    need_member(call, view);
    hdw::ops[view].boundary = defined != 0;
    host::parts::note_change(view);
}

int DSSV2_ask_expand_state(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, hdw::expand().state));
}

// Searches the work part only and answers the first view with that sequence, or 0 when there is
// none.
unsigned int DSS_VIEW_ask_view_of_seq(int sequence) {
    auto call = HOST_ENTRY(sequence);
    unsigned int found = 0;
    // Views that are not displayed have no sequence above 0, so a search for 0 or less could match
    // one of them; it answers 0 instead.
    if (sequence > 0) {
        const unsigned int part = CONTEXT_ask_work_part();
        for (unsigned int t : hob::objects_of_part(part))
            if (hob::require(t).type == HOST_TYPE_VIEW && DSS_VIEW_ask_active_vseq_of_tag(t) == sequence) {
                found = t;
                break;
            }
    }
    return static_cast<unsigned int>(call.int_out(0, found));
}

// Mode 1 expands the view of the sequence, mode 0 ends the expansion whatever the sequence. The
// checks come before the state is written, so a refused call leaves it as it was. A current
// drawing refuses both modes.
void DSS_expand_view(int sequence, int mode) {
    auto call = HOST_ENTRY(sequence, mode);
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (DWG_ask_current_drawing() != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a drawing is current");
    const unsigned int v = DSS_VIEW_ask_view_of_seq(sequence);
    if (mode == 1 && v == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no view of sequence %d", sequence);
    hdw::Expand& e = hdw::expand();
    e.state = mode;
    e.view = mode == 1 ? v : 0;
}

// The counterpart for member views. It sets the same state, without the test for a current
// drawing, and also tells the parts service whether a view is expanded.
void DMV_expand_view(int sequence, int mode) {
    auto call = HOST_ENTRY(sequence, mode);
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    const unsigned int v = DSS_VIEW_ask_view_of_seq(sequence);
    if (mode == 1 && (v == 0 || !VIEW_is_drafting_member(v)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "no member view of sequence %d", sequence);
    hdw::Expand& e = hdw::expand();
    e.state = mode;
    e.view = mode == 1 ? v : 0;
    host::parts::set_view_expanded(mode == 1);
}

int DSS_VIEW_is_displayed(unsigned int view) {
    auto call = HOST_ENTRY(view);
    need_view(call, view);
    return static_cast<int>(call.int_out(0, DSS_VIEW_ask_active_vseq_of_tag(view) > 0 ? 1 : 0));
}

// The member view lookup is asked first and the drawing lookup only when that gives 0. An answer
// of 0 means on no drawing, which refusal relies on for code 2.
unsigned int DSS_VIEW_ask_drawing_of_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    need_view(call, view);
    unsigned int d = DMV_ask_drawing_of_view(view);
    if (d == 0) d = DWG_ask_drawing_of_view(view);
    return static_cast<unsigned int>(call.int_out(0, d));
}

void gt089_(const unsigned int* view) {
    auto call = HOST_ENTRY(view ? *view : 0);
    call.need(view);
    need_view(call, *view);
}

// Start with previous 0 and pass each answer back until 0 comes. With candidates 10, 12, 15 and 12
// not visible, the answers are 10, 15, 0. The list is built anew at each call, and a previous that
// is no longer in it ends the cycle with 0.
unsigned int DSS_VIEW_cycle_visible_objects(unsigned int view, int sequence, int drawing, unsigned int previous) {
    auto call = HOST_ENTRY(view, sequence, drawing, previous);
    const hob::Object& v = need_view(call, view);
    if (sequence <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "view %u is not displayed", view);
    std::vector<unsigned int> candidates;
    if (hdw::has_geometry(view)) {
        candidates = hdw::drawn_objects(view);
        // Sorting by tag keeps the order the same from call to call, which the search for previous
        // needs. The dependents follow in their own order.
        std::sort(candidates.begin(), candidates.end());
        for (unsigned int d : hdw::dependents_of(view)) candidates.push_back(d);
    } else {
        // A view without geometry of its own offers the objects of its part, except views,
        // drawings and layouts.
        for (unsigned int t : hob::objects_of_part(v.part)) {
            const int type = hob::require(t).type;
            if (type != HOST_TYPE_VIEW && type != HOST_TYPE_DRAWING && type != HOST_TYPE_LAYOUT) candidates.push_back(t);
        }
    }
    bool past = previous == 0;
    for (unsigned int t : candidates) {
        if (!past) {
            past = t == previous;
            continue;
        }
        if (hob::is_alive(t) && ES_VDG_is_visible_in_view(t, view)) return t;
    }
    return 0;
}

void DSS_VIEW_save(unsigned int view, int display) {
    auto call = HOST_ENTRY(view, display);
    need_view(call, view);
    // All values are read before the row is touched, so a query that raises leaves the last saved
    // values and the count unchanged.
    double clip[4], ref[2];
    VIEW_ask_xy_clip(view, clip);
    DMV_ask_drawing_reference_pt(view, ref);
    const double scale = DMV_ask_view_scale(view);
    hdw::ViewOps& r = hdw::ops[view];
    std::copy(clip, clip + 4, r.saved_clip);
    std::copy(ref, ref + 2, r.saved_ref);
    r.saved_scale = scale;
    ++r.saves;
    host::parts::note_change(view);
}

int DSS_VIEW_ask_save_count(unsigned int view) {
    auto call = HOST_ENTRY(view);
    need_view(call, view);
    const hdw::ViewOps* r = hdw::ops.find(view);
    return static_cast<int>(call.int_out(0, r ? r->saves : 0));
}

void VIEW_set_view_name_attr(unsigned int view) {
    auto call = HOST_ENTRY(view);
    const hob::Object& v = need_view(call, view);
    // Stores a copy of the name as it is now; a later renaming shows in the attribute only after
    // another call.
    hdw::ops[view].name_attr = v.name.str();
    host::parts::note_change(view);
}

void VIEW_ask_view_name_attr(unsigned int view, char* name, int* count) {
    auto call = HOST_ENTRY(view, name, count);
    call.need(name), call.need(count);
    need_view(call, view);
    const hdw::ViewOps* r = hdw::ops.find(view);
    const std::string n = r ? r->name_attr : std::string();
    // The name is cut to DWG_NAME_ROOM bytes, so the caller's buffer must hold that many. No
    // closing zero is written: the length is in count.
    const std::size_t k = std::min<std::size_t>(n.size(), DWG_NAME_ROOM);
    std::memcpy(name, n.data(), k);
    *count = static_cast<int>(k);
}

// The box centre of the view lands on the drawing reference point. With reference (100,50), scale
// 2 and centre (10,5), a point at view coordinates (13,4) goes to (106,48).
void MAP_model_to_drawing(const double model[3], unsigned int view, double drawing[2]) {
    auto call = HOST_ENTRY(model, view, drawing);
    call.need(model), call.need(drawing);
    need_member(call, view);
    need_finite(call, model, 3);
    double ref[2], centre[3], v[3];
    DMV_ask_drawing_reference_pt(view, ref);
    const double scale = DMV_ask_view_scale(view);
    hdw::box_centre(view, centre);
    hdw::to_view(view, model, v);
    drawing[0] = ref[0] + scale * (v[0] - centre[0]);
    drawing[1] = ref[1] + scale * (v[1] - centre[1]);
}

// Undoes MAP_model_to_drawing in the view plane: in its example (106,48) gives view coordinates
// (13,4) again. A drawing point has no depth, so the result lies at the depth of the box centre,
// and a model point mapped there and back may shift along the view's Z axis.
void MAP_drawing_to_model(const double drawing[2], unsigned int view, double model[3]) {
    auto call = HOST_ENTRY(drawing, view, model);
    call.need(model), call.need(drawing);
    need_member(call, view);
    need_finite(call, drawing, 2);
    double ref[2], centre[3];
    DMV_ask_drawing_reference_pt(view, ref);
    const double scale = DMV_ask_view_scale(view);
    // Written as a negated test so that a NaN scale is refused along with 0 and negative ones,
    // before the division.
    if (!(scale > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "view scale %g", scale);
    hdw::box_centre(view, centre);
    const double v[3] = {centre[0] + (drawing[0] - ref[0]) / scale, centre[1] + (drawing[1] - ref[1]) / scale,
                         centre[2]};
    hdw::to_model(view, v, model);
}

int PART_is_displayed(unsigned int part) {
    auto call = HOST_ENTRY(part);
    // Part 0 answers 0 even when no part is displayed and display_part gives 0 too.
    return static_cast<int>(call.int_out(0, part != 0 && part == host::parts::display_part() ? 1 : 0));
}

}  // extern "C"
