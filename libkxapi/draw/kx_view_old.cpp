// The numbered view interface: centre and scale, fit, orientation,
// clipping planes, perspective, view kind, reference point and drawing
// scale, layer visibility, the work view, saving, deleting, renaming and
// the cycles of view names and objects (kx_view_old.h).
#include "kx_view_old.h"

#include <cmath>
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_view_ops.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/csys/kx_csys_internal.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/draw/kx_view_lookup.h"
#include "libkxapi/draw/kx_view_old_internal.h"
#include "libkxapi/mtx/kx_mtx_internal.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/drawing/view_ops.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/model/display/layout.h"
#include "host/model/display/settings.h"
#include "host/model/feature/queries.h"
#include "host/numeric/acom.h"
#include "host/numeric/conics.h"
#include "host/numeric/view_matrix.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/views.h"
#include "host/store/entities/wcs.h"
#include "host/store/layers/layers.h"
#include "host/store/parts/parts.h"

namespace kv = kx::view;

namespace {

constexpr int kNameRoom = KX_COUNTED_NAME_ROOM;  // a C-string name holds at most 131 characters
// Longest name write_name copies out. It adds a terminator after it, so a caller's buffer needs
// room for one character more.
constexpr int kViewNameMax = KX_DRAW_MAX_NAME;
constexpr int kShown = 2;           // DSS_ask_suppress_display: the display is drawn
// Not simply the opposite of kShown: a state that is neither draws nothing, yet still has
// annotation rescaled in set_reference and still passes 1 as the display flag in uc6432 and
// uc6450.
constexpr int kFullySuppressed = 3;
constexpr int kLayers = 256;
// Distances assumed for a plane that is off on entry, so that the front-behind-back test in
// set_clipping passes when a single plane is on. A front plane at 50 with the back plane off gives
// 50 - (-10000) = 10050, which is not negative.
constexpr double kFarFront = 10000.0, kFarBack = -10000.0;
// set_reference takes a scale of this magnitude or less as a request to keep the present scale.
constexpr double kScaleFloor = 1e-10;
// Byte offset into the host's acom_ block. Together with kAnnotationBit it depends on that block's
// layout, so both must follow it if it changes.
constexpr int kAnnotationByte = 4936;
constexpr unsigned char kAnnotationBit = 0x40;

// Statuses of the family.
constexpr int kWrongKind = 3, kExpanded = 4, kNameExists = 4, kEmptyName = 4, kNotDisplayed = 9,
              kSaveExpanded = 10, kDrawingCurrent = 11, kOnDrawing = 23, kBadRequest = 30, kBadValue = 31,
              kBadMethod = 32, kOutOfRange = 33, kFrontLimited = 34;

// Answer of a name lookup. A status other than 0 is returned to the caller before the other fields
// are used. The sequence then picks the path: a displayed view is read and changed through the
// display's DSS_VIEW_ and gt calls, another one through the stored view's VIEW_ calls.
struct Found {
    tag view = NULL_TAG;
    int sequence = 0;
    int work = 0;
    int status = 0;
    bool displayed() const { return sequence > 0; }
};

// The caller's C-string name as a counted name; false for a null name or
// one too long for the counted name's room.
bool counted_of(const char* name, counted_name& out) {
    // Cleared before the checks, so a refused name leaves an empty counted name and not stale
    // text.
    out = counted_name{};
    if (!name) return false;
    // The bounded scan stops at the room's size even when the caller's text has no terminator. A
    // name of 131 characters passes; a longer one makes strnlen answer kNameRoom and is refused.
    // The terminator is not copied, as count carries the length.
    const std::size_t n = strnlen(name, kNameRoom);
    if (n >= static_cast<std::size_t>(kNameRoom)) return false;
    out.count = static_cast<int>(n);
    std::memcpy(out.text, name, n);
    return true;
}

// The view of a name through the general lookup (kx0640_'s body).
Found lookup(const char* name, int context) {
    Found f;
    counted_name counted;
    if (!counted_of(name, counted)) {
        // A null or overlong name gets the same status as one the lookup itself rejects, so
        // callers have one case to handle.
        f.status = kv::kInvalidName;
        return f;
    }
    kv::lookup_name(&counted, &context, &f.view, &f.sequence, &f.work, &f.status);
    return f;
}

// The view of a name through the view search (ask_view_of_name).
Found by_name(const char* name, int context) {
    Found f;
    counted_name counted;
    if (!counted_of(name, counted)) {
        f.status = kv::kInvalidName;
        return f;
    }
    // Goes straight to the search, not through kx0640_'s body, so the context passed here decides
    // whether plain names or "@" names are accepted.
    kv::ask_view_of_name(&counted, &context, &f.view, &f.sequence, &f.work, &f.status);
    return f;
}

// NaN and both infinities fail. Range tests alone would not stop NaN, because each comparison with
// it is false.
bool finite(const double* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

int type_of(tag view) {
    int type = 0;
    VIEW_ask_type(view, &type);
    return type;
}

// True when the type maps back to a positive v12 type. For such views the layer mask and the
// distances of planes that are on go to the stored view as well as the display; uc6434 and uc6439
// refuse other views.
bool model_kind(tag view) { return VIEW_map_back_v12_type(type_of(view)) > 0; }
bool member(tag view) { return VIEW_is_drafting_member(view) != 0; }
bool shown() { return DSS_ask_suppress_display() == kShown; }

// Calls gt091_ for the work view alone. The edits of a displayed view that start with this call
// gt092_ before they return, work view or not, and an early error return inside such an edit must
// do the same.
void open_work(const Found& f) {
    if (f.work) gt091_();
}

// The sequence goes in negated and by address, hence the local copy.
void redraw(int sequence) {
    const int minus = -sequence;
    gt660_(&minus);
}

// The refresh tail of a change to a displayed view.
void refresh_tail(const Found& f, bool reoriented) {
    // The mappings are brought up to date first, because the redraw that follows relies on them.
    // With the display suppressed the drawing is skipped, but the mappings and the closing gt092_
    // still happen.
    DSS_VIEW_update_vdc_gsc_mappings(f.view);
    if (shown()) {
        if (reoriented) gt596_(&f.sequence);
        redraw(f.sequence);
    }
    gt092_();
}

// A uc entry point that checks initialisation and arms a frame.
template <class F>
int checked(F&& work) {
    // Used by uc6430 to uc6439. The entry points from uc6440 on go through kx::guarded instead, so
    // moving a body from one group to the other changes what is checked before it runs.
    return kx::frame(kx::standard, std::forward<F>(work));
}

// ---- Reference point and drawing scale (uc6443, and uc6431 for member views) ----

int set_reference(const Found& f, const double point[3], double scale) {
    // The order of these tests decides the status. A view on a drawing answers 3 and an expanded
    // member view 4 whatever the values are, and a view that is not parametric answers 0 without
    // its values being looked at.
    if (DWG_ask_drawing_of_view(f.view) != NULL_TAG) return kWrongKind;
    if (member(f.view) && DMV_is_view_expanded()) return kExpanded;
    if (!VIEW_is_parametric(f.view)) return 0;
    // The scale must be tested for NaN here: both comparisons below would be false for it, and it
    // would be stored as the new scale.
    if (!point || !finite(point, 3) || !std::isfinite(scale)) return kBadValue;
    // A scale of 0 keeps the present one, 2 replaces it, and -1 is refused by the next line.
    const bool keep = std::fabs(scale) <= kScaleFloor;
    if (!keep && scale < 0) return kBadValue;
    // Read before the edit, since the annotation factor next / present needs the old value. Going
    // from 0.5 to 1 gives a factor of 2; a kept scale gives 1.
    const double present = VIEW_ask_drawing_scale(f.view);
    const double next = keep ? present : scale;
    const bool modelling = type_of(f.view) == HOST_VIEW_TYPE_MODELLING;
    return kx::edit_with_tail([&] {
        // A view that is not displayed has only its stored values changed. The reference point is
        // set for modelling views alone, in both branches.
        if (!f.displayed()) {
            if (modelling) VIEW_set_reference_point(f.view, point);
            if (!keep) VIEW_set_drawing_scale(f.view, scale);
        } else {
            if (modelling) DSS_VIEW_set_reference_pt(f.view, point);
            // When the scale is kept, the display is handed its own scale back; next, by contrast,
            // comes from the stored view.
            DSS_VIEW_set_drawing_scale(f.view, keep ? DSS_VIEW_ask_drawing_scale(f.view) : scale);
            mb529_(&present, &next);
            // acom_ is read as raw bytes to test one bit. Annotation is rescaled when that bit is
            // set and the display is not fully suppressed.
            const auto* bytes = reinterpret_cast<const unsigned char*>(acom_);
            if (DSS_ask_suppress_display() != kFullySuppressed && (bytes[kAnnotationByte] & kAnnotationBit) != 0)
                ANN_adjust_to_view_scale(f.view, next / present);
            if (member(f.view)) dsp661_(&f.sequence, &mvcom_[1]);
            DSS_VIEW_update_vdc_gsc_mappings(f.view);
            if (shown()) redraw(f.sequence);
        }
        // Runs for displayed and undisplayed member views alike, and not when the scale is kept.
        // It writes the scale to the stored view too, which is where uc6442 reads it for a member
        // view. The annotation is then adjusted about the view's reference point on the drawing.
        if (!keep && member(f.view) && DMV_ask_drawing_of_view(f.view) != NULL_TAG) {
            double ref[2];
            DMV_ask_drawing_reference_pt(f.view, ref);
            VIEW_set_drawing_scale(f.view, scale);
            ANN_adjust_to_dmv_scale_angle(f.view, ref, next / present, 0, 0);
            SX_move_parent_view(f.view);
        }
        return 0;
    });
}

// ---- Clipping planes (uc6437) ----

struct Plane {
    // A working copy: set_clipping fills it from the display, apply_request changes it, and it is
    // written back only after the checks have passed. A refused request therefore leaves the view
    // as it was.
    bool on;
    double distance;
};

// Applies one plane's request; 0, or 33 (the front plane may not go off in
// perspective).
int apply_request(int request, double given, double computed, bool front, bool perspective, double tol, Plane& p,
                  bool& changed) {
    // Request 1 turns the plane off, 2 sets the given distance and 3 the computed one. 0 and 4
    // change nothing here, but 4 still lets set_clipping limit the front plane in perspective,
    // which 0 does not.
    switch (request) {
        case 1:
            // Refused even when the front plane is already off.
            if (front && perspective) return kOutOfRange;
            if (p.on) p.on = false, changed = true;
            break;
        case 2:
            // A distance within the tolerance of the present one is no change, and the old value
            // stays. With a tolerance of 0.001, a plane on at 10 ignores a request for 10.0005. A
            // plane that is off is turned on whatever its distance.
            if (!(p.on && std::fabs(p.distance - given) <= tol)) p = {true, given}, changed = true;
            break;
        case 3:
            // Compared exactly, without the tolerance, as a computed depth is taken as it comes.
            if (!(p.on && p.distance == computed)) p = {true, computed}, changed = true;
            break;
        default: break;
    }
    return 0;
}

int set_clipping(const Found& f, const int requests[2], const double distances[2]) {
    const tag view = f.view;
    const double tol = EQ_ask_number_tolerance();
    // Just status 1 counts as on. The far distances remain for a plane that is off, since its
    // distance is not read.
    Plane front{DSS_VIEW_ask_front_clip_stat(view) == 1, kFarFront};
    Plane back{DSS_VIEW_ask_back_clip_stat(view) == 1, kFarBack};
    if (front.on) front.distance = DSS_VIEW_ask_front_clip(view);
    if (back.on) back.distance = DSS_VIEW_ask_back_clip(view);
    // A modelling view may not have either plane turned off, so the whole request is refused,
    // including a valid one for the other plane.
    if (type_of(view) == HOST_VIEW_TYPE_MODELLING && (requests[0] == 1 || requests[1] == 1)) return kWrongKind;
    // A given distance that is not a number would reach the host's planes.
    for (int i = 0; i < 2; ++i)
        if (requests[i] == 2 && !std::isfinite(distances[i])) return kBadValue;
    double computed[2] = {0, 0};
    // One call yields both depths, front then back, and it is made only if at least one plane asks
    // for it.
    if (requests[0] == 3 || requests[1] == 3) DSS_CLIP_calculate_z_clip_depths(view, &computed[0], &computed[1]);
    const bool perspective = DSS_VIEW_is_perspective(view) != 0;
    bool changed = false;
    int result = 0;
    // Returning directly is enough here: gt091_ has not been called yet, so there is nothing to
    // close.
    if (int st = apply_request(requests[0], distances[0], computed[0], true, perspective, tol, front, changed))
        return st;
    // In perspective the front plane may lie no further than the inverse length of the perspective
    // vector. For (0, 0, 0.01) the limit is 100, so a front plane at 150 is moved to 100. The edit
    // still goes ahead, and the caller learns of the move from status 34.
    if (requests[0] != 0 && front.on && perspective) {
        double p[3];
        DSS_VIEW_ask_perspective_vector(view, p);
        const double limit = 1.0 / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (front.distance > limit) front.distance = limit, result = kFrontLimited, changed = true;
    }
    // The answer can be ignored: a nonzero one comes only for the front plane.
    apply_request(requests[1], distances[1], computed[1], false, perspective, tol, back, changed);
    // The result is 0 on this path, because limiting the front plane also marks a change.
    if (!changed) {
        open_work(f);
        gt092_();
        return result;
    }
    // Tested after the limit, so it judges the distances that would be stored. Front 5 with back 8
    // answers 31; equal distances are accepted.
    if ((front.on || back.on) && front.distance - back.distance < 0) return kBadValue;
    const bool model = model_kind(view);
    const int st = kx::edit_with_tail([&] {
        open_work(f);
        // Both states are set before the distances, and a distance is written only for a plane
        // that is on.
        DSS_VIEW_set_front_clip_stat(view, front.on ? 1 : 0);
        DSS_VIEW_set_back_clip_stat(view, back.on ? 1 : 0);
        if (front.on) {
            DSS_VIEW_set_front_clip(view, front.distance);
            if (model) VIEW_set_front_clip(view, 1, front.distance);
        }
        if (back.on) {
            DSS_VIEW_set_back_clip(view, back.distance);
            if (model) VIEW_set_back_clip(view, 1, back.distance);
        }
        refresh_tail(f, false);
        return 0;
    });
    // A failure of the edit takes precedence over the notice that the front plane was limited.
    return st != 0 ? st : result;
}

// The orientation asked by a method of uc6434; 0, 31 (no matrix) or 32
// (none could be made).
int orientation_by(int method, tag csys, const double vectors[6], double m[9]) {
    switch (method) {
        // The six numbers are two vectors of three. Methods 1 and 4 both build the matrix from
        // them, through different routines, and answer 32 when that fails.
        case 1: return h160_(vectors, vectors + 3, m) == 0 ? 0 : kBadMethod;
        case 2: {
            unsigned int matrix = 0;
            // Method 2 takes the matrix of the work coordinate system and needs neither csys nor
            // vectors.
            ES_ask_matrix_tag_of_entity(WCS_ask_tag(), &matrix);
            ES_ask_elements_of_matrix(matrix, m);
            return 0;
        }
        case 3: {
            tag matrix = NULL_TAG;
            kx::csys::ask_matrix_of_object(csys, &matrix);
            // An object without a matrix answers 31, before the null tag could be used to fetch
            // elements.
            if (matrix == NULL_TAG) return kBadValue;
            ES_ask_elements_of_matrix(matrix, m);
            return 0;
        }
        // This is method 4: uc6434 has already refused numbers outside 1 to 4.
        default: return kx::mtx::frame_of_rows(vectors, vectors + 3, m) == 0 ? 0 : kBadMethod;
    }
}

// Layer n (1 to 256) of a mask.
bool layer_bit(const unsigned int* mask, int n) { return mbtts_(reinterpret_cast<const int*>(mask), &n) != 0; }

// The copy goes by count and not by a terminator in the text. A longer name is cut at kViewNameMax
// characters without a status to say so.
void write_name(const counted_name& n, char* out) {
    const int count = n.count < kViewNameMax ? n.count : kViewNameMax;
    std::memcpy(out, n.text, static_cast<std::size_t>(count));
    out[count] = '\0';
}

}  // namespace

// ---- Centre, scale, fit, orientation --------------------------------------------

KXAPI int uc6430(const char* view_name, double vector[3], double* scale) {
    return checked([&] {
        // Outputs are checked before the name: the lookup of the work view
        // (an empty name) may make the part's standard views.
        if (!vector || !scale) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        double origin[3], m[9], s = 1.0;
        // The display can differ from the stored view, so a displayed view is asked through its
        // sequence and tag on the display.
        if (!f.displayed()) {
            VIEW_ask_origin(f.view, origin);
            s = VIEW_ask_scale(f.view);
            VIEW_ask_matrix(f.view, m);
        } else {
            gt083_(&f.sequence, origin);
            gt084_(&f.sequence, &s);
            DSS_VIEW_ask_3x3(f.view, m);
        }
        double back[9];
        h110_(m, back);
        // For a displayed view this mirrors uc6431, which carries the centre through the matrix
        // and negates the result. Here the origin is negated and carried through the matrix that
        // h110_ makes from m.
        for (double& o : origin) o *= -1.0;
        h100_(origin, back, vector);
        *scale = s;
        return 0;
    });
}

KXAPI int uc6431(const char* view_name, const double centre[3], double scale) {
    return checked([&] {
        const double tol = EQ_ask_number_tolerance();
        // Scales between -tol and tol pass as a request to keep the present scale. With a
        // tolerance of 0.001, 0 recentres only, 2 also rescales and -1 answers 31.
        if (!centre || !finite(centre, 3) || !std::isfinite(scale) || scale <= -tol) return kBadValue;
        const bool rescale = scale >= tol;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        // For a member view the arguments mean reference point and drawing scale. The call leaves
        // before the edit below because set_reference opens its own.
        if (member(f.view)) return set_reference(f, centre, scale);
        return kx::edit_with_tail([&] {
            open_work(f);
            double m[9], present;
            if (f.displayed()) {
                DSS_VIEW_ask_3x3(f.view, m);
                present = DSS_VIEW_ask_scale(f.view);
            } else {
                VIEW_ask_matrix(f.view, m);
                present = VIEW_ask_scale(f.view);
            }
            double translation[3];
            // The translation is the centre carried through the view's matrix and negated. It is
            // used for a displayed view; a stored view takes the centre itself as its origin.
            h100_(centre, m, translation);
            for (double& t : translation) t *= -1.0;
            if (f.displayed()) {
                DSS_VIEW_set_translation(f.view, translation);
                if (rescale) dsp408_(&f.sequence, &scale);
                DSS_VIEW_update_vdc_gsc_mappings(f.view);
                // When nothing is drawn, a sheet view has DSS_LYT_recalc_all_amvs run for its
                // drawing in place of the redraw.
                if (shown()) redraw(f.sequence);
                else if (type_of(f.view) == HOST_VIEW_TYPE_SHEET) DSS_LYT_recalc_all_amvs(DWG_ask_drawing_of_view(f.view));
                gt092_();
            } else {
                VIEW_set_origin(f.view, centre);
                if (rescale) {
                    double clip[4];
                    VIEW_ask_xy_clip(f.view, clip);
                    // The clip window shrinks as the scale grows: going from 1 to 2 turns limits
                    // of -10 and 10 into -5 and 5. The old scale was read above, before
                    // VIEW_set_scale replaces it.
                    for (double& c : clip) c *= present / scale;
                    VIEW_set_scale(f.view, scale);
                    VIEW_set_xy_clip(f.view, clip);
                    const unsigned int v = f.view;
                    dsp473_(&v, &present, &scale);
                }
            }
            return 0;
        });
    });
}

KXAPI int uc6432(const char* view_name, int mode) {
    return checked([&] {
        // Modes other than 1 do not look at the name at all, so even a null or unknown one answers
        // 0.
        if (mode != 1) {
            const int flag = DSS_ask_suppress_display() == kFullySuppressed ? 0 : 1;
            gt631_(&flag);
            return 0;
        }
        const Found f = by_name(view_name, 1 + KX_VIEW_CONTEXT_AT0);
        if (f.status) return f.status;
        if (!f.displayed()) return kNotDisplayed;
        return kx::edit_with_tail([&] {
            open_work(f);
            DSS_FIT_update_view_params(f.sequence, 1.0);
            if (shown()) redraw(f.sequence);
            gt092_();
            return 0;
        });
    });
}

KXAPI int uc6433(const char* view_name, double matrix[9]) {
    return checked([&] {
        if (!matrix) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        // The displayed matrix is preferred, since uc6434 and uc6435 apply a new orientation to
        // the display.
        if (f.displayed()) DSS_VIEW_ask_3x3(f.view, matrix);
        else VIEW_ask_matrix(f.view, matrix);
        return 0;
    });
}

KXAPI int uc6434(const char* view_name, int method, tag csys, const double vectors[6]) {
    return checked([&] {
        if (method < 1 || method > 4) return kOutOfRange;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        if (!f.displayed()) return kNotDisplayed;
        if (!model_kind(f.view)) return kWrongKind;
        // Methods 2 and 3 do not use the vectors, so a null pointer is accepted for them. For 1
        // and 4 a missing or non-finite vector answers 32, the same as vectors no matrix can be
        // made from.
        if ((method == 1 || method == 4) && (!vectors || !finite(vectors, 6))) return kBadMethod;
        return kx::edit_with_tail([&] {
            open_work(f);
            double m[9];
            // The matrix is made in full before it is applied, so a failure leaves the orientation
            // alone. gt092_ still has to run, because open_work came first.
            if (int st = orientation_by(method, csys, vectors, m)) {
                gt092_();
                return st;
            }
            DSS_VIEW_apply_matrix(DISPLAY_ask_tag_of_active_vseq(f.sequence), m);
            refresh_tail(f, true);
            return 0;
        });
    });
}

KXAPI int uc6435(const char* view_name, const double angles[3]) {
    return checked([&] {
        if (!angles || !finite(angles, 3)) return kBadValue;
        const Found f = by_name(view_name, 1);
        if (f.status) return f.status;
        if (!f.displayed()) return kNotDisplayed;
        return kx::edit_with_tail([&] {
            open_work(f);
            double present[9], turned[9];
            DSS_VIEW_ask_3x3(f.view, present);
            v6037a_(present, angles, turned);
            int status = 0;
            // The turned matrix is applied only if h751_ answers 0; otherwise the view keeps its
            // present orientation and the caller gets 32.
            h751_(turned, &status);
            if (status != 0) {
                gt092_();
                return kBadMethod;
            }
            DSS_VIEW_apply_matrix(f.view, turned);
            refresh_tail(f, true);
            return 0;
        });
    });
}

// ---- Clipping planes and perspective -------------------------------------------

KXAPI int uc6436(const char* view_name, int states[2], double distances[2]) {
    return checked([&] {
        if (!states || !distances) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        if (!f.displayed()) {
            int on[2];
            double d[2];
            VIEW_ask_front_clip(f.view, &on[0], &d[0]);
            VIEW_ask_back_clip(f.view, &on[1], &d[1]);
            // State 1 is off and 2 is on. The distance of a plane that is off is left untouched,
            // so the caller must not read it.
            for (int i = 0; i < 2; ++i) {
                states[i] = on[i] ? 2 : 1;
                if (on[i]) distances[i] = d[i];
            }
            return 0;
        }
        // The display's status is one lower than the state handed out: 0 becomes 1 and 1 becomes
        // 2. A higher status gives a state above 2, which is why the distances are fetched for 2
        // and up.
        states[0] = DSS_VIEW_ask_front_clip_stat(f.view) + 1;
        states[1] = DSS_VIEW_ask_back_clip_stat(f.view) + 1;
        if (states[0] >= 2) distances[0] = DSS_VIEW_ask_front_clip(f.view);
        if (states[1] >= 2) distances[1] = DSS_VIEW_ask_back_clip(f.view);
        return 0;
    });
}

KXAPI int uc6437(const char* view_name, const int requests[2], const double distances[2]) {
    return checked([&] {
        if (!requests || !distances) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        // This test precedes the range check, so a bad request on an expanded member view answers
        // 4 and not 30.
        if (member(f.view) && DMV_is_view_expanded()) return kExpanded;
        for (int i = 0; i < 2; ++i)
            if (requests[i] < 0 || requests[i] > 4) return kBadRequest;
        if (!f.displayed()) return kNotDisplayed;
        return set_clipping(f, requests, distances);
    });
}

KXAPI int uc6438(const char* view_name, int* flag, double* distance) {
    return checked([&] {
        if (!flag || !distance) return kBadValue;
        *flag = 1;
        // The flag is already 1, no perspective, so a failed lookup leaves that answer. The
        // distance is written only when a perspective length is found.
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        if (!VIEW_is_parametric(f.view)) return 0;
        double v[3], scale = 1.0;
        if (!f.displayed()) {
            VIEW_ask_perspective_vector(f.view, v);
            scale = VIEW_ask_scale(f.view);
        } else {
            // A displayed view in perspective gets flag 2 even if its vector turns out too short
            // below, in which case the distance stays unwritten.
            if (!DSS_VIEW_is_perspective(f.view)) return 0;
            *flag = 2;
            DSS_VIEW_ask_perspective_vector(f.view, v);
        }
        // The distance is the scale over the vector's length: (0, 0, 0.02) gives 50 for a
        // displayed view, where the scale stays 1, and 100 for a stored view of scale 2. The
        // tolerance test prevents a division by zero.
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > EQ_ask_number_tolerance()) {
            *flag = 2;
            *distance = scale / length;
        }
        return 0;
    });
}

KXAPI int uc6439(const char* view_name, int method, double distance, const double eye[3]) {
    return checked([&] {
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        if (!f.displayed()) return kNotDisplayed;
        if (!model_kind(f.view)) return kWrongKind;
        // Comes before the method check, so a view that is not parametric answers 0 even for a
        // method out of range.
        if (!VIEW_is_parametric(f.view)) return 0;
        if (method < 1 || method > 3) return kBadMethod;
        // Each value is judged only for the method that uses it: method 1 ignores both, 2 needs a
        // finite distance and 3 a finite eye point.
        if ((method == 2 && !std::isfinite(distance)) || (method == 3 && (!eye || !finite(eye, 3)))) return kBadValue;
        return kx::edit_with_tail([&] {
            open_work(f);
            if (method == 1) {
                DSS_PER_remove_perspective(f.view);
            } else if (method == 2) {
                // The host can refuse a distance after gt091_ has run, so this way out closes with
                // gt092_ as well.
                if (DSS_PER_set_distance(f.view, distance) != 0) {
                    gt092_();
                    return kBadValue;
                }
            } else {
                DSS_PER_set_eye_point(f.view, eye);
            }
            refresh_tail(f, false);
            return 0;
        });
    });
}

// ---- Kind, reference point, drawing scale, layers ------------------------------

KXAPI int uc6440(const char* view_name, int* kind) {
    // There are two answers: 3 for a modelling view and 2 for other types.
    return kx::guarded([&] {
        if (!kind) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        *kind = type_of(f.view) == HOST_VIEW_TYPE_MODELLING ? 3 : 2;
        return 0;
    });
}

KXAPI int uc6442(const char* view_name, double point[3], double* scale) {
    return kx::guarded([&] {
        if (!point || !scale) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        if (DWG_ask_drawing_of_view(f.view) != NULL_TAG) return kWrongKind;
        // Such a view has no reference values to read, so the point is zero and the scale 1. A
        // displayed member view is read from the stored view below, like an undisplayed one.
        if (!VIEW_is_parametric(f.view)) {
            point[0] = point[1] = point[2] = 0;
            *scale = 1.0;
        } else if (f.displayed() && !member(f.view)) {
            DSS_VIEW_ask_reference_pt(f.view, point);
            *scale = DSS_VIEW_ask_drawing_scale(f.view);
        } else {
            VIEW_ask_reference_point(f.view, point);
            *scale = VIEW_ask_drawing_scale(f.view);
        }
        return 0;
    });
}

KXAPI int uc6443(const char* view_name, const double point[3], double scale) {
    return kx::guarded([&] {
        if (!point) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        return set_reference(f, point, scale);
    });
}

KXAPI int uc6446(const char* view_name, int* flag, int visibility[256]) {
    return kx::guarded([&] {
        if (!flag || !visibility) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        unsigned int mask[LAYER_MASK_WORDS];
        int specific = 0;
        if (!f.displayed()) {
            const unsigned int v = f.view;
            es6041_(&v, &specific, mask);
        } else {
            specific = DSS_VIEW_ask_layer_mask_stat(f.view);
            DSS_VIEW_ask_layer_mask(f.view, mask);
        }
        *flag = specific ? 2 : 1;
        // The array is filled only when the view has its own mask (flag 2); with flag 1 it keeps
        // the caller's values. Layer n is at index n - 1.
        if (specific)
            for (int n = 1; n <= kLayers; ++n) visibility[n - 1] = layer_bit(mask, n) ? 1 : 0;
        return 0;
    });
}

KXAPI int uc6447(const char* view_name, int mode, const int visibility[256]) {
    return kx::guarded([&] {
        if (mode != 1 && mode != 2) return kBadValue;
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        const tag view = f.view;
        const bool model = model_kind(view);
        // Mode 1 returns the view to the global visibility and does not need the array. A view
        // with no mask of its own that is not a model kind has nothing to undo, so no edit is
        // opened.
        if (mode == 1) {
            const unsigned int v = view;
            int specific = 0;
            unsigned int mask[LAYER_MASK_WORDS];
            es6041_(&v, &specific, mask);
            if (specific || model) {
                return kx::edit_with_tail([&] {
                    base_Layer_SetVisibleToGlobal(view);
                    return 0;
                });
            }
            return 0;
        }
        if (!visibility) return kBadValue;
        // Starts with all layers off, and only the value 1 turns one on: visibility[4] == 1 shows
        // layer 5, while 0 or 2 leaves it hidden.
        unsigned int mask[LAYER_MASK_WORDS] = {};
        for (int n = 1; n <= kLayers; ++n)
            if (visibility[n - 1] == 1) mbtst_(reinterpret_cast<int*>(mask), &n);
        return kx::edit_with_tail([&] {
            if (!f.displayed()) {
                VIEW_set_layer_mask(view, mask);
            } else {
                if (model) VIEW_set_layer_mask(view, mask);
                unsigned int old[LAYER_MASK_WORDS];
                // The old mask is read before it is replaced, because the display update compares
                // it with the new one.
                DSS_VIEW_ask_layer_mask(view, old);
                DSS_VIEW_set_layer_mask(view, mask);
                if (shown()) DSS_LAYER_update_local_mask(view, old, mask);
            }
            if (model && DWG_ask_drawing_of_view(view) == NULL_TAG) SOLVIEW_log_solviews_of_view(view, 2);
            const tag drawing = DMV_ask_drawing_of_view(view);
            // A member view is brought up to date at once only if its drawing is the current one.
            // When view updates are suppressed, the general update runs instead and the drawing's
            // status display is refreshed for a displayed view.
            if (drawing != NULL_TAG && drawing == DWG_ask_current_drawing()) {
                if (!DMV_ask_suppress_view_update()) {
                    DMV_update_views(drawing, 1, &view, 6, 1);
                } else {
                    UPDATE_do_update();
                    if (f.displayed()) DWG_update_status_display(drawing);
                }
            }
            return 0;
        });
    });
}

// ---- Work view, save, delete, rename, cycles -----------------------------------

KXAPI int uc6448(char name[31]) {
    return kx::guarded([&] {
        if (!name) return kBadValue;
        const tag work = DSS_VIEW_ask_work_view();
        counted_name n{};
        kv::name_of(&work, &n);
        write_name(n, name);
        return 0;
    });
}

KXAPI int uc6449(const char* view_name) {
    return kx::guarded([&] {
        const Found f = by_name(view_name, 1);
        if (f.status) return f.status;
        // The view that is already the work view counts as success, with no edit opened.
        if (f.work) return 0;
        if (!f.displayed()) return kNotDisplayed;
        return kx::edit_with_tail([&] {
            const unsigned int v = f.view;
            gt089_(&v);
            DSS_VIEW_change_work_view(v);
            return 0;
        });
    });
}

KXAPI int uc6450(const char* view_name, const char* new_name, int option_1, int option_2) {
    return kx::guarded([&] {
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        // Expansion has its own status here because 4, used for it elsewhere, means that the name
        // exists in this function.
        if (member(f.view) && DMV_is_view_expanded()) return kSaveExpanded;
        if (!f.displayed()) return kNotDisplayed;
        // The target name is judged with the name check: a missing name or
        // one longer than a view name is an invalid name.
        if (!new_name || strnlen(new_name, kViewNameMax + 1) > static_cast<std::size_t>(kViewNameMax))
            return static_cast<int>(kv::kInvalidName);
        std::string target = new_name;
        // An empty target means the view's own name and leads to a plain save. It must be replaced
        // before the lookup, where an empty name stands for the work view.
        if (target.empty()) {
            counted_name own{};
            kv::name_of(&f.view, &own);
            target.assign(own.text, static_cast<std::size_t>(own.count));
        }
        const Found t = lookup(target.c_str(), 0);
        // Only an invalid name stops here. "No such name" is the normal case for saving under a
        // new name.
        if (t.status == kv::kInvalidName) return static_cast<int>(kv::kInvalidName);
        const int display = DSS_ask_suppress_display() != kFullySuppressed ? 1 : 0;
        // The target is the view itself, so it is saved in place; the tests below on drawings and
        // existing names concern saving under another name only.
        if (t.status == 0 && t.view == f.view) {
            return kx::edit_with_tail([&] {
                DSS_VIEW_save(f.view, display);
                return 0;
            });
        }
        // Tested before the existing name, so while a drawing is current the answer is 11 even if
        // the name is taken.
        if (kx::draw::current_drawing() != NULL_TAG) return kDrawingCurrent;
        if (t.status == 0) return kNameExists;
        if (DSS_VIEW_ask_drawing_of_view(f.view) != NULL_TAG) return kOnDrawing;
        return kx::edit_with_tail([&] {
            DSS_VIEW_save_as(f.view, target.c_str(), static_cast<int>(target.size()), option_1 == 1 ? 1 : 0,
                             option_2 == 1 ? 1 : 0, display);
            return 0;
        });
    });
}

KXAPI int uc6454(const char* view_name) {
    return kx::guarded([&] {
        // An empty name is turned away before the search, so it cannot select a view to delete.
        if (!view_name || !*view_name) return kEmptyName;
        const Found f = by_name(view_name, 1);
        if (f.status) return f.status;
        int reason = 0;
        // Refusal 1 comes out as 3 and 7 as 9, which keeps them apart from the lookup's 1 (no such
        // name) and 2 (invalid name).
        const int st = KX_VIEW_delete(f.view, &reason);
        // Only the refusals 1 to 7 are shifted; another code stays as it is.
        return st >= 1 && st <= 7 ? st + 2 : st;
    });
}

KXAPI int uc6455(const char* view_name, const char* new_name) {
    return kx::guarded([&] {
        const Found f = lookup(view_name, 0);
        if (f.status) return f.status;
        // A new name that is missing or too long for a counted name is an
        // invalid name, as the rename step answers for any name it refuses.
        counted_name n;
        if (!counted_of(new_name, n)) return static_cast<int>(kv::kInvalidName);
        return kx::edit_with_tail([&] {
            const int st = kv::rename_checked(f.view, n.count, n.text);
            // The display step is needed only if the rename succeeded and the view is on a display
            // that is being drawn.
            if (st == 0 && DSS_ask_suppress_display() == kShown && DSS_VIEW_is_displayed(f.view)) {
                const int step = 2;
                gt630_(&step);
            }
            return st;
        });
    });
}

KXAPI int uc6456(char name[31], int* active) {
    return kx::guarded([&] {
        if (!name || !active) return kBadValue;
        *active = 0;
        counted_name n;
        // The name is both input and output, and must be terminated on entry. An empty one starts
        // the cycle.
        if (!counted_of(name, n)) return static_cast<int>(kv::kInvalidName);
        const int kind = KX_VIEW_CONTEXT_VIEWS;
        int status = 0;
        kv::cycle_view_names(&kind, &n, &status);
        if (status) return status;
        write_name(n, name);
        // An empty name marks the end of the cycle, with status 0. It must not reach the lookup
        // below, which would take it for the work view.
        if (n.count == 0) return 0;
        int sequence = 0, current = 0;
        tag view = NULL_TAG;
        // A failure here is not the call's status: the name found is still returned, and active
        // stays 0.
        kv::lookup_name(&n, &kind, &view, &sequence, &current, &status);
        *active = status == 0 && sequence > 0 ? 1 : 0;
        return 0;
    });
}

KXAPI int uc6457(const char* view_name, int kind, tag* object) {
    return kx::guarded([&] {
        if (kind < 1 || kind > 4 || !object) return kBadValue;
        const Found f = lookup(view_name, KX_VIEW_CONTEXT_AT0);
        if (f.status) return f.status;
        const int st = kv::cycle_objects(f.view, f.sequence, kind, object);
        // The library's code for a view that is not displayed becomes this family's 9; other
        // statuses pass unchanged.
        return st == KX_VIEW_ERR_VIEW_NOT_DISPLAYED ? kNotDisplayed : st;
    });
}
