// The display-side parameters of views (host/apps/drawing/view_display.h).
#include "host/apps/drawing/view_display.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_ops.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_types.h"
#include "host/store/layers/layers.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

int mvcom_[8];

namespace host::view_display {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;
using V = std::array<double, 3>;

// What this service keeps for a view. Rotation, centre and scale are not here: they live with the
// view itself and are reached through frame_of and the host::hidden_lines setters. The defaults
// are also the answer for a view that was never set: planes off, global layers, reference point at
// the origin, drawing scale 1, parallel projection.
struct Params {
    int front_on = 0, back_on = 0;
    // A distance is kept while its plane is off, so switching the status back on finds the last
    // value.
    double front = 0, back = 0;
    int layer_specific = 0;
    unsigned int mask[LAYER_MASK_WORDS] = {};
    double ref[3] = {0, 0, 0};
    double drawing_scale = 1.0;
    double perspective[3] = {0, 0, 0};  // towards the eye, length 1 / distance
};
// The presence of an entry has a meaning of its own: write_section saves a row only for views
// found here. Code that changes a view's frame therefore touches params[view] even when it stores
// nothing in it.
host::TagTable<Params> params("view display");

// The ordered record of display steps. Many entry points below only append to it and leave the
// view as it was.
struct Journal {
    std::vector<Step> steps;
};
Journal& journal() { return host::service_state<Journal>("view display steps"); }
// The comma expression runs journal() during static initialisation, so the state exists before the
// first entry point is called.
const bool registered = (journal(), true);

// The subject is whatever the step is about: a view or drawing tag, a sequence number, a flag, or
// 0 for none. Signed values are cast, so a negative sequence shows up as a large unsigned number.
void note(const char* name, unsigned int subject) { journal().steps.push_back({name, subject}); }

// Mostly called for its check alone. It has to come before params[view], which would otherwise
// make an entry for whatever tag was passed.
const objects::Object& need_view(const host::Call& call, tag_t view) {
    return call.live_of_type(view, HOST_TYPE_VIEW);
}

// Checks the pointer before reading through it, then names the index of the first value that is
// infinite or not a number.
void need_finite(const host::Call& call, const double* p, int n, const char* what) {
    call.need(p, what);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "%s: value %d not finite", what, i);
}

// Zero, negative, infinite and NaN scales are refused; 0.5 passes.
void need_scale(const host::Call& call, double s) {
    if (!std::isfinite(s) || !(s > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a scale of %g", s);
}

// Looks up without creating an entry, so asking about a view never causes a row to be saved for
// it. Views without an entry share one constant set of defaults. Use params[view] to write.
const Params& read(tag_t view) {
    static const Params none{};
    const Params* p = params.find(view);
    return p ? *p : none;
}

// The view's placement: m is a rotation stored row by row, its rows being the view's X, Y and Z
// axes in model coordinates, and c is the model point at the centre of the view.
struct Frame {
    double m[9];
    double c[3];
    double scale;
};
Frame frame_of(tag_t view) {
    Frame f{};
    VIEW_ask_matrix(view, f.m);
    VIEW_ask_origin(view, f.c);
    f.scale = VIEW_ask_scale(view);
    return f;
}

// Model to view axes: each result is the dot product of a row of m with p. No translation is
// applied.
V mul(const double* m, const double* p) {
    V r{};
    for (int i = 0; i < 3; ++i) r[i] = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2];
    return r;
}
// View axes back to model, by the transpose, which is the inverse only because m is a rotation.
// With rows (0,1,0), (-1,0,0), (0,0,1), mul takes (1,0,0) to (0,-1,0) and mul_t takes that back to
// (1,0,0).
V mul_t(const double* m, const double* p) {
    V r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2];
    return r;
}

// Pushes the perspective vector, in stored units, to the view.
void push_perspective(tag_t view) {
    const Params& p = read(view);
    const double s = VIEW_ask_scale(view);
    // The table holds 1 / distance in model units, while the view wants it multiplied by the
    // scale: a distance of 200 is kept as length 0.005 and pushed as 0.01 at scale 2. Each change
    // of scale therefore needs a new push.
    const double stored[3] = {p.perspective[0] * s, p.perspective[1] * s, p.perspective[2] * s};
    host::hidden_lines::set_view_perspective(view, stored);
}

// The scale goes to the view before push_perspective, which reads it back; the other way round
// would push a vector for the old scale. Callers have checked the scale already.
void set_scale(tag_t view, double s) {
    params[view];  // the view's parameters now belong to this service
    host::hidden_lines::set_view_scale(view, s);
    push_perspective(view);
    host::parts::note_change(view);
}

// Moves the view without turning it: orient_view takes rotation and centre together, so the
// current matrix is read and handed back unchanged.
void set_centre(tag_t view, const double c[3]) {
    double m[9];
    VIEW_ask_matrix(view, m);
    // Makes the entry if there is none, so that the new centre is saved with the part.
    params[view];
    host::hidden_lines::orient_view(view, m, c);
    host::parts::note_change(view);
}

// The box, in view axes (rotation only), of the bodies the view shows.
bool shown_box(tag_t view, double lo[3], double hi[3]) {
    double m[9];
    VIEW_ask_matrix(view, m);
    bool any = false;
    const tag_t part = objects::require(view).part;
    for (tag_t o : objects::objects_of_part(part)) {
        const objects::Object& ob = objects::require(o);
        if (ob.type != HOST_TYPE_SOLID || ob.subtype != HOST_SUBTYPE_BODY) continue;
        const int body = host::kernel::entity_of(o);
        // Objects without a kernel body have no box to ask for, and bodies erased in the view or
        // otherwise not showing there must not influence a fit.
        if (body == 0 || !ES_VDG_is_visible_in_view(o, view)) continue;
        double b[6];
        ZQ_TOPOL_find_box(body, b);
        // The bits of k choose one end of the box on each axis: k = 5 takes b[3], b[1], b[5]. All
        // eight corners are needed because after rotation any of them can be the extreme one. The
        // result encloses the turned box, so it can be larger than the body's own extent in the
        // view.
        for (int k = 0; k < 8; ++k) {
            const double corner[3] = {b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]};
            const V v = mul(m, corner);
            for (int i = 0; i < 3; ++i) {
                // The first corner starts the range; lo and hi arrive uninitialised from the
                // callers.
                lo[i] = any ? std::min(lo[i], v[i]) : v[i];
                hi[i] = any ? std::max(hi[i], v[i]) : v[i];
            }
            any = true;
        }
    }
    // When this is false, lo and hi were not written and must not be read.
    return any;
}

// For callers that cannot go on without a view: a lookup answer of 0 becomes an error instead of a
// tag.
tag_t view_of_sequence(const host::Call& call, int sequence) {
    const tag_t v = DSS_VIEW_ask_view_of_seq(sequence);
    if (v == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no view shows in sequence %d", sequence);
    return v;
}

// ---- Part files ----------------------------------------------------------------
//
// "VDSP": one row per view whose parameters this service set: matrix (9
// reals), centre (3), scale, perspective vector (3), front and back status
// (i32) and distance (real), layer status (i32) and mask (17 u32 as i32),
// reference point (3), drawing scale.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Walks the objects being saved rather than the table, and leaves out views that are no longer
    // alive even if they still have an entry.
    for (tag_t t : ctx.objects)
        if (params.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Params& p = *params.find(t);
        // The frame is read from the view at the time of saving, as the table has no copy of it.
        // The order of the fields from here on must stay the same as in read_section.
        const Frame f = frame_of(t);
        for (double v : f.m) row.f64(v);
        for (double v : f.c) row.f64(v);
        row.f64(f.scale);
        for (double v : p.perspective) row.f64(v);
        row.i32(p.front_on), row.f64(p.front);
        row.i32(p.back_on), row.f64(p.back);
        row.i32(p.layer_specific);
        for (unsigned int w : p.mask) row.i32(static_cast<int>(w));
        for (double v : p.ref) row.f64(v);
        row.f64(p.drawing_scale);
    });
}

// Loads in two steps: the rows are parsed and checked here, but applied to the views only in the
// after_sections callback.
void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    struct Read {
        tag_t view;
        Frame f;
        Params p;
    };
    // Shared ownership, because the callback runs after this function has returned and still needs
    // the rows.
    auto rows = std::make_shared<std::vector<Read>>();
    // The row size follows the layout: 16 reals (matrix 9, centre 3, scale 1, perspective 3), 3
    // status integers, 2 plane distances, 17 mask words, and 4 reals for reference point and
    // drawing scale. That is 128 + 12 + 16 + 68 + 32 = 256 bytes. A new field has to change this
    // sum, the reads below and write_section together.
    pf::read_rows(in, ctx, {"view display", 8 * 16 + 4 * 3 + 8 * 2 + 4 * 17 + 8 * 4, false},
                  [&](tag_t t, pf::Reader& row) {
                      if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("view display of no view");
                      Read r{t, {}, {}};
                      for (double& v : r.f.m) v = row.f64();
                      for (double& v : r.f.c) v = row.f64();
                      r.f.scale = row.f64();
                      for (double& v : r.p.perspective) v = row.f64();
                      r.p.front_on = row.i32(), r.p.front = row.f64();
                      r.p.back_on = row.i32(), r.p.back = row.f64();
                      r.p.layer_specific = row.i32();
                      // Undoes the cast made on writing; the mask words are bit patterns, so a
                      // negative integer here is normal.
                      for (unsigned int& w : r.p.mask) w = static_cast<unsigned int>(row.i32());
                      for (double& v : r.p.ref) v = row.f64();
                      r.p.drawing_scale = row.f64();
                      // Written as a negated comparison so that NaN is refused along with zero and
                      // negative scales.
                      if (!(r.f.scale > 0) || !(r.p.drawing_scale > 0)) throw pf::FormatError("bad view scale");
                      rows->push_back(r);
                  });
    // The drafting service orients the canned views as it reads them: the
    // saved orientations go on after every section is read.
    ctx.after_sections([rows]() -> const char* {
        for (const Read& r : *rows) {
            // The parameters go in first and the scale before the push, because push_perspective
            // reads both.
            params[r.view] = r.p;
            host::hidden_lines::orient_view(r.view, r.f.m, r.f.c);
            host::hidden_lines::set_view_scale(r.view, r.f.scale);
            push_perspective(r.view);
        }
        return nullptr;
    });
}

// Registers the section during static initialisation. The four letters identify the rows in saved
// parts, so changing them would cut those parts off from their view parameters.
const bool section_registered = (pf::register_section({{'V', 'D', 'S', 'P'}, write_section, read_section}), true);

}  // namespace

// Answers the live list, not a copy: later calls lengthen it and may move its elements.
const std::vector<Step>& log() { return journal().steps; }
// A separate copy holding the names alone, in call order; the subjects are left out.
std::vector<std::string> step_names() {
    std::vector<std::string> out;
    for (const Step& s : journal().steps) out.push_back(s.name);
    return out;
}

}  // namespace host::view_display

namespace hvd = host::view_display;

extern "C" {

// ---- Display steps ----

void gt091_(void) {
    HOST_ENTRY();
    // Like most of this group, it records the step and changes no view. dsp408_ is the exception
    // that also sets a scale.
    hvd::note("gt091_", 0);
}

void gt092_(void) {
    HOST_ENTRY();
    hvd::note("gt092_", 0);
}

void gt596_(const int* sequence) {
    // The arguments are logged before they are checked, so each pointer is tested here too; a null
    // one reaches call.need, which reports it, instead of being dereferenced.
    auto call = HOST_ENTRY(sequence ? *sequence : 0);
    call.need(sequence, "the sequence");
    hvd::note("gt596_", static_cast<unsigned int>(*sequence));
}

void gt631_(const int* flag) {
    auto call = HOST_ENTRY(flag ? *flag : 0);
    call.need(flag, "the flag");
    hvd::note("gt631_", static_cast<unsigned int>(*flag));
}

// Sets the scale of the view that shows in the sequence. The step is noted last, so a refused
// sequence or scale leaves neither a change nor a record.
void dsp408_(const int* sequence, const double* scale) {
    auto call = HOST_ENTRY(sequence ? *sequence : 0, scale ? *scale : 0.0);
    call.need(sequence, "the sequence"), call.need(scale, "the scale");
    const unsigned int v = hvd::view_of_sequence(call, *sequence);
    hvd::need_scale(call, *scale);
    hvd::set_scale(v, *scale);
    hvd::note("dsp408_", static_cast<unsigned int>(*sequence));
}

// Notes that the view went from one scale to another. The values must be given, but the view's
// scale is not altered here.
void dsp473_(const unsigned int* view, const double* old_scale, const double* new_scale) {
    auto call = HOST_ENTRY(view ? *view : 0, old_scale ? *old_scale : 0.0, new_scale ? *new_scale : 0.0);
    call.need(view), call.need(old_scale), call.need(new_scale);
    hvd::need_view(call, *view);
    hvd::note("dsp473_", *view);
}

void mb529_(const double* old_scale, const double* new_scale) {
    auto call = HOST_ENTRY(old_scale ? *old_scale : 0.0, new_scale ? *new_scale : 0.0);
    call.need(old_scale), call.need(new_scale);
    hvd::note("mb529_", 0);
}

void dsp661_(const int* sequence, const int* word) {
    auto call = HOST_ENTRY(sequence ? *sequence : 0, word ? *word : 0);
    call.need(sequence), call.need(word);
    hvd::note("dsp661_", static_cast<unsigned int>(*sequence));
}

void DSS_VIEW_update_vdc_gsc_mappings(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    hvd::note("DSS_VIEW_update_vdc_gsc_mappings", view);
}

void DSS_LYT_recalc_all_amvs(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    hvd::note("DSS_LYT_recalc_all_amvs", drawing);
}

// Passes the lookup on as it is. Unlike gt083_ and gt084_, it does not treat a sequence without a
// view as an error.
unsigned int DISPLAY_ask_tag_of_active_vseq(int sequence) {
    HOST_ENTRY(sequence);
    return DSS_VIEW_ask_view_of_seq(sequence);
}

// ---- Centre, scale, orientation ----

void gt083_(const int* sequence, double translation[3]) {
    auto call = HOST_ENTRY(sequence ? *sequence : 0, translation);
    call.need(sequence), call.need(translation);
    const unsigned int v = hvd::view_of_sequence(call, *sequence);
    const hvd::Frame f = hvd::frame_of(v);
    // View coordinates are m * p + t, and the centre has to land on zero, so t = -(m * c). With an
    // unrotated view centred at (10, 0, 5) the translation is (-10, 0, -5).
    const hvd::V t = hvd::mul(f.m, f.c);
    for (int i = 0; i < 3; ++i) translation[i] = -t[static_cast<std::size_t>(i)];
}

void gt084_(const int* sequence, double* scale) {
    auto call = HOST_ENTRY(sequence ? *sequence : 0, scale);
    call.need(sequence), call.need(scale);
    *scale = VIEW_ask_scale(hvd::view_of_sequence(call, *sequence));
}

void DSS_VIEW_ask_3x3(unsigned int view, double matrix[9]) {
    auto call = HOST_ENTRY(view, matrix);
    call.need(matrix);
    hvd::need_view(call, view);
    VIEW_ask_matrix(view, matrix);
}

double DSS_VIEW_ask_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return VIEW_ask_scale(view);
}

void DSS_VIEW_set_translation(unsigned int view, const double translation[3]) {
    auto call = HOST_ENTRY(view, translation);
    hvd::need_view(call, view);
    hvd::need_finite(call, translation, 3, "the translation");
    double m[9];
    VIEW_ask_matrix(view, m);
    // The reverse of gt083_: solving t = -(m * c) for the centre gives c = transpose(m) * (-t).
    // The rotation stays as it is.
    const double minus_t[3] = {-translation[0], -translation[1], -translation[2]};
    const hvd::V c = hvd::mul_t(m, minus_t);
    hvd::set_centre(view, c.data());
}

void VIEW_set_origin(unsigned int view, const double origin[3]) {
    auto call = HOST_ENTRY(view, origin);
    hvd::need_view(call, view);
    hvd::need_finite(call, origin, 3, "the origin");
    hvd::set_centre(view, origin);
}

// Same change as dsp408_, addressed by view tag and without recording a step.
void VIEW_set_scale(unsigned int view, double scale) {
    auto call = HOST_ENTRY(view, scale);
    hvd::need_view(call, view);
    hvd::need_scale(call, scale);
    hvd::set_scale(view, scale);
}

// Turns the view about its centre; centre and scale are kept. The matrix must be a proper
// rotation, since mul_t relies on the transpose being the inverse.
void DSS_VIEW_apply_matrix(unsigned int view, const double matrix[9]) {
    auto call = HOST_ENTRY(view, matrix);
    hvd::need_view(call, view);
    hvd::need_finite(call, matrix, 9, "the matrix");
    // A rotation: rows of unit length, square to each other, Z = X x Y.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Dot product of rows i and j: 1 for a row with itself and 0 for two different rows,
            // within 1e-9.
            double d = 0;
            for (int k = 0; k < 3; ++k) d += matrix[3 * i + k] * matrix[3 * j + k];
            if (std::fabs(d - (i == j ? 1.0 : 0.0)) > 1e-9) call.fail(HOST_ERR_BAD_ARGUMENT, "the matrix is no rotation");
        }
    // Rows that passed the test above give a determinant of about 1 or -1, so the sign is enough.
    // A matrix with diagonal 1, 1, -1 passes that test and is caught here as a mirror.
    const double det = matrix[0] * (matrix[4] * matrix[8] - matrix[5] * matrix[7]) -
                       matrix[1] * (matrix[3] * matrix[8] - matrix[5] * matrix[6]) +
                       matrix[2] * (matrix[3] * matrix[7] - matrix[4] * matrix[6]);
    if (det < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the matrix mirrors");
    // Must be read before orient_view replaces the matrix: the old rotation is needed to express
    // the perspective vector in view axes.
    const hvd::Frame f = hvd::frame_of(view);
    hvd::Params& p = hvd::params[view];
    // The perspective vector turns with the view.
    const hvd::V in_view = hvd::mul(f.m, p.perspective);
    // An eye straight in front of the view stays there: a vector (0, 0, 1/d) in view axes becomes
    // the third row of the new matrix divided by d.
    const hvd::V turned = hvd::mul_t(matrix, in_view.data());
    std::copy(turned.begin(), turned.end(), p.perspective);
    host::hidden_lines::orient_view(view, matrix, f.c);
    hvd::push_perspective(view);
    host::parts::note_change(view);
}

// Centres the view on the bodies it shows and scales them to the window. The factor multiplies the
// exact fit, so 0.5 makes the tighter direction fill half the window. With no body showing, the
// view is left alone.
void DSS_FIT_update_view_params(int sequence, double factor) {
    auto call = HOST_ENTRY(sequence, factor);
    const unsigned int view = hvd::view_of_sequence(call, sequence);
    hvd::need_scale(call, factor);
    double lo[3], hi[3];
    if (!hvd::shown_box(view, lo, hi)) return;
    double m[9];
    VIEW_ask_matrix(view, m);
    const double mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // The box is in view axes but a centre is a model point, so its middle has to be turned back.
    const hvd::V c = hvd::mul_t(m, mid);
    hvd::set_centre(view, c.data());
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    constexpr double kFlat = 1e-9;
    // Takes the smaller of the two ratios so that both width and height fit. A direction flatter
    // than 1e-9 is skipped to avoid dividing by zero; if both are flat, s stays infinite and only
    // the centre changes.
    double s = HUGE_VAL;
    if (w > kFlat) s = std::min(s, DSS_VIEW_WINDOW_WIDTH / w);
    if (h > kFlat) s = std::min(s, DSS_VIEW_WINDOW_HEIGHT / h);
    if (std::isfinite(s)) hvd::set_scale(view, factor * s);
}

// ---- Clipping planes ----

void VIEW_ask_front_clip(unsigned int view, int* on, double* distance) {
    auto call = HOST_ENTRY(view, on, distance);
    call.need(on), call.need(distance);
    hvd::need_view(call, view);
    *on = hvd::read(view).front_on;
    *distance = hvd::read(view).front;
}

void VIEW_ask_back_clip(unsigned int view, int* on, double* distance) {
    auto call = HOST_ENTRY(view, on, distance);
    call.need(on), call.need(distance);
    hvd::need_view(call, view);
    *on = hvd::read(view).back_on;
    *distance = hvd::read(view).back;
}

namespace {
// The one place that writes clip planes. Status and distance are stored together, so callers
// changing one pass the stored value of the other. All checks come before params[view], so a
// refused call creates no entry.
void set_plane(const host::Call& call, unsigned int view, bool front, int on, double distance) {
    hvd::need_view(call, view);
    if (on != 0 && on != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a plane status of %d", on);
    if (!std::isfinite(distance)) call.fail(HOST_ERR_BAD_ARGUMENT, "a plane distance that is not finite");
    hvd::Params& p = hvd::params[view];
    (front ? p.front_on : p.back_on) = on;
    (front ? p.front : p.back) = distance;
    host::parts::note_change(view);
}
}  // namespace

void VIEW_set_front_clip(unsigned int view, int on, double distance) {
    auto call = HOST_ENTRY(view, on, distance);
    set_plane(call, view, true, on, distance);
}

void VIEW_set_back_clip(unsigned int view, int on, double distance) {
    auto call = HOST_ENTRY(view, on, distance);
    set_plane(call, view, false, on, distance);
}

int DSS_VIEW_ask_front_clip_stat(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).front_on;
}

int DSS_VIEW_ask_back_clip_stat(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).back_on;
}

double DSS_VIEW_ask_front_clip(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).front;
}

double DSS_VIEW_ask_back_clip(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).back;
}

void DSS_VIEW_set_front_clip_stat(unsigned int view, int status) {
    auto call = HOST_ENTRY(view, status);
    // The stored distance is read before set_plane has checked the view. That works because read
    // answers defaults for an unknown tag and adds nothing to the table.
    set_plane(call, view, true, status, hvd::read(view).front);
}

void DSS_VIEW_set_back_clip_stat(unsigned int view, int status) {
    auto call = HOST_ENTRY(view, status);
    set_plane(call, view, false, status, hvd::read(view).back);
}

void DSS_VIEW_set_front_clip(unsigned int view, double distance) {
    auto call = HOST_ENTRY(view, distance);
    // Keeps the current status: giving a distance does not switch the plane on.
    set_plane(call, view, true, hvd::read(view).front_on, distance);
}

void DSS_VIEW_set_back_clip(unsigned int view, double distance) {
    auto call = HOST_ENTRY(view, distance);
    set_plane(call, view, false, hvd::read(view).back_on, distance);
}

// Works out how far the shown bodies reach along the view's Z axis, measured from the centre. It
// only answers the depths; the clip planes keep their settings.
void DSS_CLIP_calculate_z_clip_depths(unsigned int view, double* front, double* back) {
    auto call = HOST_ENTRY(view, front, back);
    call.need(front), call.need(back);
    hvd::need_view(call, view);
    *front = *back = 0;
    double lo[3], hi[3];
    if (!hvd::shown_box(view, lo, hi)) return;
    const hvd::Frame f = hvd::frame_of(view);
    // The box is measured from the model origin, so the centre's own depth is subtracted. A box
    // from -10 to 30 with the centre at depth 5 gives front 25 and back -15. With no body showing
    // both stay 0.
    const double depth = hvd::mul(f.m, f.c)[2];
    *front = hi[2] - depth;
    *back = lo[2] - depth;
}

// ---- Perspective ----

int VIEW_is_parametric(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    int type = 0;
    VIEW_ask_type(view, &type);
    // Every view type other than the sheet counts as parametric.
    return type == HOST_VIEW_TYPE_SHEET ? 0 : 1;
}

int VIEW_map_back_v12_type(int type) {
    HOST_ENTRY(type);
    return type == HOST_VIEW_TYPE_MODELLING ? 1 : 0;
}

int DSS_VIEW_is_perspective(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    // A zero vector is how parallel projection is stored. The exact comparison works because
    // removing the perspective writes plain zeros.
    const double* p = hvd::read(view).perspective;
    return p[0] != 0 || p[1] != 0 || p[2] != 0 ? 1 : 0;
}

void DSS_VIEW_ask_perspective_vector(unsigned int view, double vector[3]) {
    auto call = HOST_ENTRY(view, vector);
    call.need(vector);
    hvd::need_view(call, view);
    std::copy(hvd::read(view).perspective, hvd::read(view).perspective + 3, vector);
}

namespace {
// The table is written first because push_perspective takes the vector from there.
void set_perspective(unsigned int view, const double p[3]) {
    std::copy(p, p + 3, hvd::params[view].perspective);
    hvd::push_perspective(view);
    host::parts::note_change(view);
}
}  // namespace

void DSS_PER_remove_perspective(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    const double zero[3] = {0, 0, 0};
    set_perspective(view, zero);
}

// Puts the eye on the view's Z axis through the centre, at the given distance.
int DSS_PER_set_distance(unsigned int view, double distance) {
    auto call = HOST_ENTRY(view, distance);
    int status;
    if (call.status(status)) return status;
    hvd::need_view(call, view);
    // A bad distance is answered with status 1 and changes nothing.
    if (!std::isfinite(distance) || !(distance > 0)) return 1;
    const hvd::Frame f = hvd::frame_of(view);
    // The third row of the matrix is the view's Z axis, of unit length, so the vector gets length
    // 1 / distance: 0.002 for a distance of 500.
    const double p[3] = {f.m[6] / distance, f.m[7] / distance, f.m[8] / distance};
    set_perspective(view, p);
    return 0;
}

void DSS_PER_set_eye_point(unsigned int view, const double eye[3]) {
    auto call = HOST_ENTRY(view, eye);
    hvd::need_view(call, view);
    hvd::need_finite(call, eye, 3, "the eye point");
    const hvd::Frame f = hvd::frame_of(view);
    const double d[3] = {eye[0] - f.c[0], eye[1] - f.c[1], eye[2] - f.c[2]};
    const double n2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The limit is on the squared length, so the eye must be more than 1e-9 from the centre.
    // Nearer than that there is no usable direction and the division below would blow up.
    if (!(n2 > 1e-18)) call.fail(HOST_ERR_BAD_ARGUMENT, "the eye is at the view's centre");
    // Dividing by the squared length gives the direction of d with length 1 / distance: d = (0, 0,
    // 4) gives n2 = 16 and p = (0, 0, 0.25). The matrix is not turned, so the eye may lie off the
    // view's Z axis.
    const double p[3] = {d[0] / n2, d[1] / n2, d[2] / n2};
    set_perspective(view, p);
}

// ---- Layer mask ----

namespace {
// The mask in force: the view's own when it has one, otherwise the global visible mask as it is at
// the time of the call. The global mask is not copied into the table, so later global changes show
// through.
void mask_of(unsigned int view, unsigned int mask[LAYER_MASK_WORDS]) {
    const hvd::Params& p = hvd::read(view);
    if (p.layer_specific) std::copy(p.mask, p.mask + LAYER_MASK_WORDS, mask);
    else LAYER_ask_global_visible_mask(mask);
}
void set_mask(const host::Call& call, unsigned int view, const unsigned int* mask) {
    call.need(mask, "the mask");
    hvd::need_view(call, view);
    hvd::Params& p = hvd::params[view];
    // From here on the view stops following the global mask, even if the mask given happens to
    // equal it.
    p.layer_specific = 1;
    std::copy(mask, mask + LAYER_MASK_WORDS, p.mask);
    host::parts::note_change(view);
}
}  // namespace

void es6041_(const unsigned int* view, int* status, unsigned int mask[17]) {
    auto call = HOST_ENTRY(view ? *view : 0, status, mask);
    call.need(view), call.need(status), call.need(mask);
    hvd::need_view(call, *view);
    *status = hvd::read(*view).layer_specific;
    // Filled in either case; the status tells whether it is the view's own mask (1) or the global
    // one (0).
    mask_of(*view, mask);
}

int DSS_VIEW_ask_layer_mask_stat(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).layer_specific;
}

void DSS_VIEW_ask_layer_mask(unsigned int view, unsigned int mask[17]) {
    auto call = HOST_ENTRY(view, mask);
    call.need(mask);
    hvd::need_view(call, view);
    mask_of(view, mask);
}

void VIEW_set_layer_mask(unsigned int view, const unsigned int mask[17]) {
    auto call = HOST_ENTRY(view, mask);
    set_mask(call, view, mask);
}

void DSS_VIEW_set_layer_mask(unsigned int view, const unsigned int mask[17]) {
    auto call = HOST_ENTRY(view, mask);
    set_mask(call, view, mask);
}

void DSS_LAYER_update_local_mask(unsigned int view, const unsigned int old_mask[17], const unsigned int new_mask[17]) {
    auto call = HOST_ENTRY(view, old_mask, new_mask);
    call.need(old_mask), call.need(new_mask);
    hvd::need_view(call, view);
    hvd::note("DSS_LAYER_update_local_mask", view);
}

void base_Layer_SetVisibleToGlobal(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    // A view already on the global mask is left without a change note, and one that was never set
    // gets no entry.
    if (hvd::read(view).layer_specific == 0) return;
    // Clearing the flag is enough: the old mask words stay in the entry but mask_of ignores them,
    // and set_mask overwrites them before setting them in force again.
    hvd::params[view].layer_specific = 0;
    host::parts::note_change(view);
}

void SOLVIEW_log_solviews_of_view(unsigned int view, int mode) {
    auto call = HOST_ENTRY(view, mode);
    hvd::need_view(call, view);
    hvd::note("SOLVIEW_log_solviews_of_view", view);
}

void DWG_update_status_display(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    hvd::note("DWG_update_status_display", drawing);
}

// ---- Reference point and drawing scale ----

void VIEW_ask_reference_point(unsigned int view, double point[3]) {
    auto call = HOST_ENTRY(view, point);
    call.need(point);
    hvd::need_view(call, view);
    // A view whose reference point was never set answers (0, 0, 0).
    std::copy(hvd::read(view).ref, hvd::read(view).ref + 3, point);
}

namespace {
void set_ref(const host::Call& call, unsigned int view, const double point[3]) {
    hvd::need_view(call, view);
    hvd::need_finite(call, point, 3, "the reference point");
    std::copy(point, point + 3, hvd::params[view].ref);
    host::parts::note_change(view);
}
// The drawing scale is a stored value of its own: setting it neither changes the view's display
// scale nor calls for a new perspective push.
void set_drawing_scale(const host::Call& call, unsigned int view, double scale) {
    hvd::need_view(call, view);
    hvd::need_scale(call, scale);
    hvd::params[view].drawing_scale = scale;
    host::parts::note_change(view);
}
}  // namespace

void VIEW_set_reference_point(unsigned int view, const double point[3]) {
    auto call = HOST_ENTRY(view, point);
    set_ref(call, view, point);
}

void DSS_VIEW_ask_reference_pt(unsigned int view, double point[3]) {
    auto call = HOST_ENTRY(view, point);
    call.need(point);
    hvd::need_view(call, view);
    std::copy(hvd::read(view).ref, hvd::read(view).ref + 3, point);
}

double DSS_VIEW_ask_drawing_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    return hvd::read(view).drawing_scale;
}

void DSS_VIEW_set_reference_pt(unsigned int view, const double point[3]) {
    auto call = HOST_ENTRY(view, point);
    set_ref(call, view, point);
}

void DSS_VIEW_set_drawing_scale(unsigned int view, double scale) {
    auto call = HOST_ENTRY(view, scale);
    set_drawing_scale(call, view, scale);
}

void ANN_adjust_to_view_scale(unsigned int view, double ratio) {
    auto call = HOST_ENTRY(view, ratio);
    hvd::need_view(call, view);
    // Records the request only; no annotation is resized here.
    hvd::note("ANN_adjust_to_view_scale", view);
}

void ANN_adjust_to_dmv_scale_angle(unsigned int view, const double point[2], double ratio, double angle, int option) {
    auto call = HOST_ENTRY(view, point, ratio, angle);
    (void)option;
    call.need(point);
    hvd::need_view(call, view);
    hvd::note("ANN_adjust_to_dmv_scale_angle", view);
}

void SX_move_parent_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hvd::need_view(call, view);
    hvd::note("SX_move_parent_view", view);
}

// ---- Saving under a new name ----

unsigned int DSS_VIEW_save_as(unsigned int view, const char* name, int length, int option_1, int option_2,
                              int display) {
    auto call = HOST_ENTRY(view, length, option_1, option_2);
    (void)display;
    call.need(name, "the name");
    hvd::need_view(call, view);
    // The length counts the characters and must be 1 to 30.
    if (length <= 0 || length > 30) call.fail(HOST_ERR_BAD_ARGUMENT, "a name of %d characters", length);
    // Built from pointer and length, so the caller's name needs no terminating null.
    const std::string n(name, static_cast<std::size_t>(length));
    const hvd::Frame f = hvd::frame_of(view);
    // A copy, not a reference: params[copy] below adds an entry to the same table that read
    // answers from.
    const hvd::Params p = hvd::read(view);
    const unsigned int copy = VIEW_copy_view_with_name(view, n.c_str());
    // Gives the new view an entry even if the source had none, so its frame is saved with the
    // part.
    hvd::params[copy] = p;
    // Orientation and scale are set explicitly from the source's frame, and the perspective is
    // pushed last because it depends on the new view's scale and parameters.
    host::hidden_lines::orient_view(copy, f.m, f.c);
    host::hidden_lines::set_view_scale(copy, f.scale);
    hvd::push_perspective(copy);
    // The subject is the new view, not the one it was made from.
    hvd::note("DSS_VIEW_save_as", copy);
    return copy;
}

}  // extern "C"

// The drawing scale of a view without a drafting frame, for
// VIEW_ask_drawing_scale and VIEW_set_drawing_scale (member_views.cpp), which
// answer a member view's own scale.
double host::view_display::drawing_scale(unsigned int view) { return hvd::read(view).drawing_scale; }

// The leading :: in the call selects the checking helper in the global unnamed namespace. Without
// it the name would resolve to this function itself and recurse without end.
void host::view_display::set_drawing_scale(const host::Call& call, unsigned int view, double scale) {
    ::set_drawing_scale(call, view, scale);
}
