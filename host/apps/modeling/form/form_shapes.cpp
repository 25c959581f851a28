// Pads, rectangular pockets, slots and grooves as features (see
// form_features.h): tools swept from a profile across or along the feature's
// frame, or rings turned about a groove's axis.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/apps/modeling/form/form_detail.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/base/hook.h"
#include "host/kernel/engine/face_data.h"
#include "host/kernel/ops/tool_shapes.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"

namespace host::feature::form {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// ---- pads and rectangular pockets: a rounded rectangle swept along Z ----

// A rectangle of half sizes (hx, hy) with corners of radius k.
void rectangle(std::vector<double>& t, double hx, double hy, double k) {
    // The corners go round in order from (-hx, -hy). Each point takes three numbers in the list
    // (x, y, corner radius), and box_tool reads them back with that stride, so this order and
    // layout must stay as they are.
    add_point(t, -hx, -hy, k);
    add_point(t, hx, -hy, k);
    add_point(t, hx, hy, k);
    add_point(t, -hx, hy, k);
}

// The pad (Length, Width, Height, Corner Radius, Taper Angle) grows along
// the direction; the pocket (Length, Width, Depth, Corner Radius, Floor
// Radius, Taper Angle) runs along it into the body.
std::vector<double> box_tool(bool pad, const Call& call, const Record& r, const std::vector<double>& v) {
    // The place comes from the record and the sizes from v, so building the tool and listing its
    // numbers go through the same checks and the same arithmetic.
    const Place p = place_of(call, r);
    need_positive(v[0], "length");
    need_positive(v[1], "width");
    need_positive(v[2], pad ? "height" : "depth");
    need_not_negative(v[3], "corner radius");
    // The two kinds share indexes 0 to 3 and then differ: v[4] is a pad's taper angle but a
    // pocket's floor radius, with the pocket's taper angle following in v[5].
    const double floor = pad ? 0 : v[4];
    need_not_negative(floor, "floor radius");
    // The tangent is how far each side moves inwards per unit of travel along the direction.
    const double k = std::tan(need_angle(pad ? v[4] : v[5], 90, "taper angle"));
    const double hx = v[0] / 2, hy = v[1] / 2, h = v[2];
    // The test is strict, so some straight edge is left between two corners: a 20 by 10 rectangle
    // refuses radius 5. Writing it as a negated "less than" makes it fail for NaN too.
    if (!(v[3] < hx && v[3] < hy)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the corner radius is too big");
    // The sweep starts kLead before the placement plane and is kLead longer, so its far end still
    // lies exactly h from the plane.
    std::vector<double> t = tool_head(ZQ_FORM_PRISM_Z, p, p.dir, p.xdir, -kLead, h + kLead);
    // A pad narrows as it grows; a pocket narrows as it goes down.
    rectangle(t, hx + kLead * k, hy + kLead * k, v[3]);
    const std::size_t n = 4;
    // The near profile was widened by kLead * k because it sits kLead outside the plane; the sides
    // then cross the plane at exactly hx and hy. With length 20, height 10, k 0.1 and a lead of 1,
    // the half length goes from 10.1 at -1 through 10 at the plane to 9 at the far end.
    const double shrink = h * k;
    // The corner radius is the same at both ends, so the smaller far rectangle must still have
    // room for it; the margin keeps its straight edges from vanishing.
    if (!(hx - shrink > v[3] + 1e-6 && hy - shrink > v[3] + 1e-6))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the taper closes the %s", pad ? "pad" : "pocket");
    // The top profile: the same corners at the far end.
    for (std::size_t i = 0; i < n; ++i) {
        // The signs of the near corner tell which far corner belongs to it, so both profiles match
        // point by point. The coordinates are copied out before the insert, which may move the
        // vector's storage; appending leaves the indexes of the first four points unchanged.
        const double a = t[ZQ_FORM_FIRST_POINT + 3 * i], b = t[ZQ_FORM_FIRST_POINT + 3 * i + 1];
        const double sa = a > 0 ? hx - shrink : -(hx - shrink), sb = b > 0 ? hy - shrink : -(hy - shrink);
        t.insert(t.end(), {sa, sb, v[3]});
    }
    // The floor radius follows both profiles. A pad appends 0 here, so pads and pockets give lists
    // of the same length.
    t.push_back(floor);
    return t;
}

// The template argument turns one builder into two plain functions for the kind table. It is also
// the last argument of build_tool: true for the pad, which grows out of the face, while the
// pocket, slots and grooves pass false.
template <bool Pad>
void build_box(const Call& call, Record& r, const std::vector<double>& v) {
    build_tool(call, r, box_tool(Pad, call, r, v), Pad);
}
// Works out the same list as build_box without building anything, under a call of its own because
// no entry's call is at hand. Sizes that box_tool refuses are refused here as well.
template <bool Pad>
std::vector<std::pair<int, double>> box_numbers(const Record& r, const std::vector<double>& v) {
    const Call call("host::feature::form::box_numbers", nullptr);
    return all_numbers(box_tool(Pad, call, r, v));
}

// ---- slots: a cross-section (across Y, down Z) swept along X ----

enum class Slot { rect, ball, u, t, dove_tail };

// Every slot kind has its width (or ball diameter) in v[0], its depth in v[1] and its length last;
// the sizes between them depend on the kind. Profile points are (across, down), with down positive
// into the body.
std::vector<double> slot_tool(Slot kind, const Call& call, const Record& r, const std::vector<double>& v) {
    const Place p = place_of(call, r);
    // The length is the last size.
    const double length = v.back();
    double x0 = 0, run = 0;
    // Two through faces decide the run and the length is then not even checked; with any other
    // number of faces the slot falls back on its length.
    if (p.through.size() == 2) {
        // Both distances are measured from the location along X and may be negative, so the faces
        // can be given in either order. For faces at -30 and 50, each with a lead of 1, x0 is -31
        // and the run is 82.
        const double t1 = through_distance(call, p.through[0], p.at, p.xdir);
        const double t2 = through_distance(call, p.through[1], p.at, p.xdir);
        // Past a face by the lead, up to a datum plane.
        const Bound& near = t1 < t2 ? p.through[0] : p.through[1];
        const Bound& far = t1 < t2 ? p.through[1] : p.through[0];
        x0 = std::min(t1, t2) - lead_past(near);
        run = std::fabs(t2 - t1) + lead_past(near) + lead_past(far);
        // Without this test two coinciding faces could still leave a short run made up of the
        // leads alone. The error is a bad reference, since the faces are at fault and not the
        // sizes.
        if (std::fabs(t2 - t1) < 1e-6) call.fail(FEAT_ERR_BAD_REFERENCE, "the through faces of the slot coincide");
    } else {
        need_positive(length, "length");
        x0 = -length / 2;
        run = length;
    }
    // The profile added below is swept along X from x0 over run. Its upper points lie at -lead,
    // outside the face, so the cut opens cleanly through the placement plane.
    std::vector<double> t = tool_head(ZQ_FORM_PRISM_X, p, p.dir, p.xdir, x0, run);
    const double lead = kLead;
    need_positive(v[0], "width");
    need_positive(v[1], "depth");
    const double w = v[0] / 2, d = v[1];
    switch (kind) {
        case Slot::rect:
            add_point(t, -w, -lead);
            add_point(t, w, -lead);
            add_point(t, w, d);
            add_point(t, -w, d);
            break;
        case Slot::ball:  // a round bottom of the ball's radius
            // The depth must exceed the radius so that the straight sides keep some length above
            // the round bottom.
            if (!(d > w)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the slot is not deeper than its ball's radius");
            add_point(t, -w, -lead);
            add_point(t, w, -lead);
            add_point(t, w, d - w);
            // The -1 stands in place of a corner radius and marks the middle point of an arc
            // between its two neighbours. With ball diameter 10 and depth 8 the sides end at depth
            // 3 and the half circle of radius 5 touches depth 8.
            add_point(t, 0, d, -1);
            add_point(t, -w, d - w);
            break;
        case Slot::u:  // Width, Depth, Corner Radius, Length
            need_not_negative(v[2], "corner radius");
            // Each bottom corner has to fit within half the width and within the depth; a radius
            // equal to either is refused. The upper corners stay sharp, as they lie outside the
            // body.
            if (!(v[2] < w && v[2] < d)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the corner radius is too big");
            add_point(t, -w, -lead);
            add_point(t, w, -lead);
            add_point(t, w, d, v[2]);
            add_point(t, -w, d, v[2]);
            break;
        case Slot::t: {  // Top Width, Top Depth, Bottom Width, Bottom Depth, Length
            need_positive(v[2], "bottom width");
            need_positive(v[3], "bottom depth");
            // The bottom depth counts from the end of the top part, not from the face: a top of 10
            // by 5 over a bottom of 20 by 6 gives wb 10 and db 11.
            const double wb = v[2] / 2, db = d + v[3];
            // With equal widths the points (w, d) and (wb, d) would fall together and the outline
            // would have an edge of no length.
            if (!(wb > w)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the bottom of a T slot is not wider than its top");
            add_point(t, -w, -lead);
            add_point(t, w, -lead);
            add_point(t, w, d);
            add_point(t, wb, d);
            add_point(t, wb, db);
            add_point(t, -wb, db);
            add_point(t, -wb, d);
            add_point(t, -w, d);
            break;
        }
        case Slot::dove_tail: {  // Width, Depth, Angle, Length
            const double k = std::tan(need_angle(v[2], 90, "angle"));
            // The flanks widen downwards, so above the face they close in. A steep angle on a
            // narrow slot would make them meet within the lead: half width 0.5 at 45 degrees with
            // a lead of 1 gives -0.5.
            if (!(w - lead * k > 1e-6)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the dove tail's flanks cross");
            // Narrowing by lead * k here makes the flanks cross the face at exactly half the
            // width. Width 20, depth 10 and angle 15 give a half width of about 9.73 at -1, 10 at
            // the face and 12.68 at the bottom.
            add_point(t, -(w - lead * k), -lead);
            add_point(t, w - lead * k, -lead);
            add_point(t, w + d * k, d);
            add_point(t, -(w + d * k), d);
            break;
        }
    }
    return t;
}

// Fixing the slot kind as a template argument gives each kind a builder of the same signature, as
// register_kind needs.
template <Slot S>
void build_slot(const Call& call, Record& r, const std::vector<double>& v) {
    build_tool(call, r, slot_tool(S, call, r, v), false);
}
// Repeats the tool calculation with its checks and returns the numbers, leaving the record as it
// is.
template <Slot S>
std::vector<std::pair<int, double>> slot_numbers(const Record& r, const std::vector<double>& v) {
    const Call call("host::feature::form::slot_numbers", nullptr);
    return all_numbers(slot_tool(S, call, r, v));
}

// ---- grooves: a ring about the axis, from the groove diameter outwards ----

enum class Groove { rect, ball, u };

// The ring's outer radius is the twelfth number (beyond the face).
std::vector<double> groove_tool(Groove kind, const Call& call, const Record& r, const std::vector<double>& v) {
    const Place p = place_of(call, r);
    // make_groove hands the outer radius to create as an extra number behind the common kNumbers
    // ones. A record without it must be stopped here, before the index is read.
    if (r.numbers.size() <= static_cast<std::size_t>(kNumbers))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a groove without its outer radius");
    const double outer = r.numbers[kNumbers];
    need_positive(v[0], "groove diameter");
    need_positive(v[1], kind == Groove::ball ? "ball diameter" : "width");
    const double rg = v[0] / 2, w = v[1] / 2;
    // A ring is turned rather than swept along a line, so start and run are both 0. The profile
    // points are (distance from the axis, position along the axis), with the location at position
    // 0.
    std::vector<double> t = tool_head(ZQ_FORM_REVOLVE, p, p.dir, p.xdir, 0, 0);
    // The ring must reach beyond the groove's own profile. A ball groove needs w more, because its
    // arc starts at rg + w: groove diameter 40 and ball diameter 6 need an outer radius above 23.
    if (!(outer > rg + (kind == Groove::ball ? w : 0) + 1e-6))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the groove lies outside its face");
    switch (kind) {
        case Groove::rect:
        case Groove::u: {
            // Only the U groove has a third size; reading v[2] for a rectangular one would run
            // past the end of its two sizes.
            const double k = kind == Groove::u ? v[2] : 0;
            need_not_negative(k, "corner radius");
            if (!(k < w)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the corner radius is too big");
            // The radius is set on the two inner corners alone, as the outer ones lie beyond the
            // face. It must be below half the width so that both corners fit side by side on the
            // groove's floor.
            add_point(t, rg, -w, k);
            add_point(t, outer, -w);
            add_point(t, outer, w);
            add_point(t, rg, w, k);
            break;
        }
        case Groove::ball:
            add_point(t, outer, -w);
            add_point(t, outer, w);
            add_point(t, rg + w, w);
            // Again an arc's middle point: the half circle runs from (rg + w, w) to (rg + w, -w)
            // and touches the groove diameter at the location's level.
            add_point(t, rg, 0, -1);
            add_point(t, rg + w, -w);
            break;
    }
    return t;
}

// The groove kind is fixed at compile time, so the table below can hold a plain function for each.
template <Groove G>
void build_groove(const Call& call, Record& r, const std::vector<double>& v) {
    build_tool(call, r, groove_tool(G, call, r, v), false);
}
// Relies on the record already holding the outer radius, just as the builder does.
template <Groove G>
std::vector<std::pair<int, double>> groove_numbers(const Record& r, const std::vector<double>& v) {
    const Call call("host::feature::form::groove_numbers", nullptr);
    return all_numbers(groove_tool(G, call, r, v));
}

// The lambda runs while the program's static objects are initialized, which registers the kinds
// without any call from outside; the constant itself just gives it a reason to run. The order of
// the size names is the order of v in the tool functions, so changing one means changing the
// other.
const bool kinds_made = [] {
    register_kind({"RECT_PAD",
                   {"Length", "Width", "Height", "Corner Radius", "Taper Angle"},
                   kAnyNumbers,
                   0,
                   1,
                   true,
                   build_box<true>,
                   box_numbers<true>});
    register_kind({"RECT_POCKET",
                   {"Length", "Width", "Depth", "Corner Radius", "Floor Radius", "Taper Angle"},
                   kAnyNumbers,
                   0,
                   1,
                   true,
                   build_box<false>,
                   box_numbers<false>});
    // Slots differ in name, sizes and functions alone. Length has to stay the last name, because
    // slot_tool and SLOT_edit_slot_type take the last size as the length.
    const auto slot = [](const char* name, std::vector<std::string> sizes, auto build, auto numbers) {
        register_kind({name, std::move(sizes), kAnyNumbers, 0, 3, true, build, numbers});
    };
    // The number of size names of each slot kind must agree with kCounts in SLOT_edit_slot_type,
    // or slots of that kind are refused there.
    slot("RECT_SLOT", {"Width", "Depth", "Length"}, build_slot<Slot::rect>, slot_numbers<Slot::rect>);
    slot("BALL_SLOT", {"Ball Diameter", "Depth", "Length"}, build_slot<Slot::ball>, slot_numbers<Slot::ball>);
    slot("U_SLOT", {"Width", "Depth", "Corner Radius", "Length"}, build_slot<Slot::u>, slot_numbers<Slot::u>);
    slot("T_SLOT", {"Top Width", "Top Depth", "Bottom Width", "Bottom Depth", "Length"}, build_slot<Slot::t>,
         slot_numbers<Slot::t>);
    slot("DOVE_TAIL_SLOT", {"Width", "Depth", "Angle", "Length"}, build_slot<Slot::dove_tail>,
         slot_numbers<Slot::dove_tail>);
    const auto groove = [](const char* name, std::vector<std::string> sizes, auto build, auto numbers) {
        register_kind({name, std::move(sizes), kAnyNumbers, 1, 1, true, build, numbers});
    };
    groove("RECT_GROOVE", {"Groove Diameter", "Width"}, build_groove<Groove::rect>, groove_numbers<Groove::rect>);
    groove("BALL_GROOVE", {"Groove Diameter", "Ball Diameter"}, build_groove<Groove::ball>,
           groove_numbers<Groove::ball>);
    groove("U_GROOVE", {"Groove Diameter", "Width", "Corner Radius"}, build_groove<Groove::u>,
           groove_numbers<Groove::u>);
    return true;
}();

const std::vector<int> kPlanar{PX_FACE_PLANE};
const std::vector<int> kTurned{PX_FACE_CYLINDER, PX_FACE_CONE, PX_FACE_SPHERE};

// A slot on the link slot's face; through the faces of both through slots
// when both are set.
void make_slot(const Call& call, const char* kind, const char* const location[3], const char* const direction[3],
               const char* const xdirection[3], int n, const char* const parms[], int* status) {
    // The two through slots count only as a pair: with just one of them set, its face is ignored
    // and the slot is made by its length.
    std::vector<unsigned int> through;
    if (thru_object(1) != 0 && thru_object(2) != 0) through = {thru_object(1), thru_object(2)};
    // Checked here because create also serves the grooves, which pass a null X direction to it.
    call.need(xdirection, "the X direction texts");
    create(call, kind, location, direction, xdirection, n, parms, link_object(), through, kPlanar, true, {}, status);
}

// A groove on the link slot's turned face: the ring reaches past the face's
// farthest point from the axis.
void make_groove(const Call& call, const char* kind, const char* const location[3], const char* const direction[3],
                 int n, const char* const parms[], int* status) {
    call.need(status, "the status output");
    const unsigned int face = link_object();
    // Stays 0 when the link slot holds no face. The call still goes on to create with the accepted
    // face types, so the placement is judged there and not here.
    double outer = 0;
    if (face != 0 && ES_solid_is_a_face(face)) {
        double box[6];
        PX_face_ask_box(face, box);
        double at[3], dir[3];
        // A missing text reads as 0 here; these numbers serve only to size the ring, and create
        // receives the texts themselves.
        for (int i = 0; i < 3; ++i) {
            at[i] = location && location[i] ? std::strtod(location[i], nullptr) : 0;
            dir[i] = direction && direction[i] ? std::strtod(direction[i], nullptr) : 0;
        }
        const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // The three bits of c choose the low or high side of the box in x, y and z: c = 5 takes
        // high x, low y and high z. A direction of zero length skips the loop and so avoids
        // dividing by it.
        for (int c = 0; c < 8 && len > 0; ++c) {
            const double q[3] = {box[(c & 1) ? 3 : 0] - at[0], box[(c & 2) ? 4 : 1] - at[1],
                                 box[(c & 4) ? 5 : 2] - at[2]};
            // The part of q along the axis is taken off by Pythagoras, leaving the distance from
            // the axis. No point of a box is farther from a line than its farthest corner, so the
            // result covers the whole face: a cylinder of radius 10 about Z with a tight box gives
            // about 14.14.
            const double along = (q[0] * dir[0] + q[1] * dir[1] + q[2] * dir[2]) / len;
            // For a corner on the axis, rounding can make the difference slightly negative, which
            // the inner max keeps from becoming NaN.
            outer = std::max(outer, std::sqrt(std::max(0.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - along * along)));
        }
    }
    // The lead puts the ring clear of the face even where a box corner lies on it. The sum becomes
    // the extra number that groove_tool looks for.
    create(call, kind, location, direction, nullptr, n, parms, face, {}, kTurned, false, {outer + kLead}, status);
}

// Adapts slot_tool to the signature of ToolOf by fixing the kind, so that the tools can stand in a
// table.
template <Slot S>
std::vector<double> slot_tool_of(const Call& call, const Record& r, const std::vector<double>& v) {
    return slot_tool(S, call, r, v);
}

// The slot kinds by type, 1 to 5, with their tools.
constexpr const char* kSlotKinds[] = {"RECT_SLOT", "BALL_SLOT", "U_SLOT", "T_SLOT", "DOVE_TAIL_SLOT"};
// Both tables are indexed by the type less 1, so their order has to follow the SLOT_TYPE numbers.
constexpr ToolOf kSlotTools[] = {slot_tool_of<Slot::rect>, slot_tool_of<Slot::ball>, slot_tool_of<Slot::u>,
                                 slot_tool_of<Slot::t>, slot_tool_of<Slot::dove_tail>};

}  // namespace
}  // namespace host::feature::form

namespace form = host::feature::form;

// All checks come before retype, so a refused edit leaves the slot alone. The new sizes are put
// together as a list of kept expressions and new values, and retype applies them in one step.
int SLOT_edit_slot_type(unsigned int slot, unsigned int instance, int reserved, int type, int representation,
                        unsigned char* changed) {
    auto call = HOST_ENTRY(slot, instance, type, representation);
    // When the call supplies a status it is returned at once, before the changed flag is checked
    // or written.
    if (int status; call.status(status)) return status;
    call.need(changed, "the changed flag");
    *changed = 0;
    const host::feature::Record* r = host::feature::find(slot);
    int now = 0;
    // An unknown feature gives a null record, which skips the loop; now stays 0 and the same error
    // covers it and a feature of another kind.
    for (int i = 0; r && i < 5; ++i)
        if (r->kind == form::kSlotKinds[i]) now = i + 1;
    // The number of expressions expected for each type. Checking it first makes the fixed indexes
    // below valid, such as v[3] for a T slot.
    constexpr std::size_t kCounts[] = {3, 3, 4, 5, 4};
    if (now == 0 || r->exps.size() != kCounts[now - 1]) return FEAT_ERR_NOT_A_FEATURE;
    if (instance != 0 && !form::is_own_or_instance(slot, instance)) return FEAT_ERR_BAD_REFERENCE;
    if (reserved != 0 || representation != 0 || type < SLOT_TYPE_RECT || type > SLOT_TYPE_DOVE_TAIL)
        return FEAT_ERR_BAD_PARAMETERS;
    // Asking for the type the slot already has succeeds with the flag left at 0.
    if (type == now) return 0;
    const std::vector<double> v = host::feature::detail::values_of(*r);
    const std::vector<unsigned int>& e = r->exps;
    // Width and depth (a T slot's whole depth), the length last.
    const form::Size w{e[0]}, length{e.back()};
    const double wv = v[0];
    const bool t_slot = now == SLOT_TYPE_T;
    // No single expression holds a T slot's whole depth, so the sum becomes a new value: top depth
    // 5 and bottom depth 6 give 11.
    const double fv = t_slot ? v[1] + v[3] : v[1];
    const form::Size f = t_slot ? form::Size{0, fv} : form::Size{e[1]};
    std::vector<form::Size> sizes;
    // Each list must follow the size order registered for its kind. A rectangular slot of width 20
    // and depth 10 becomes a T slot with sizes 20, 5, 40 and 5 before its length.
    switch (type) {
        case SLOT_TYPE_RECT: sizes = {w, f, length}; break;
        case SLOT_TYPE_BALL: sizes = {w, f, length}; break;
        // A quarter of the width fits the width but not every depth: width 20 and depth 4 give
        // radius 5, which slot_tool refuses.
        case SLOT_TYPE_U: sizes = {w, f, {0, wv / 4}, length}; break;
        case SLOT_TYPE_T: sizes = {w, {0, fv / 2}, {0, 2 * wv}, {0, fv / 2}, length}; break;
        default: sizes = {w, f, {0, 15}, length}; break;
    }
    // The new type's tool function goes along with the sizes. A failure code is passed on
    // unchanged and the flag stays 0.
    if (int code = form::retype(call, slot, form::kSlotKinds[type - 1], sizes, form::kSlotTools[type - 1])) return code;
    *changed = 1;
    return 0;
}

extern "C" {

void ui_create_rect_pad(const char* const location[3], const char* const direction[3], const char* const xdirection[3],
                        const char* const parms[5], int* status) {
    // The count given to joined and to create must match both the array and the size names
    // registered for the kind.
    auto call = HOST_ENTRY_TEXT(form::joined(5, parms).c_str(), status);
    call.need(xdirection, "the X direction texts");
    form::create(call, "RECT_PAD", location, direction, xdirection, 5, parms, form::link_object(), {}, form::kPlanar,
                 true, {}, status);
}

void ui_create_rect_pocket(const char* const location[3], const char* const direction[3],
                           const char* const xdirection[3], const char* const parms[6], int* status) {
    // Floor Radius comes before Taper Angle in the texts, as box_tool expects; the pad has no such
    // text, so the two lists are not interchangeable.
    auto call = HOST_ENTRY_TEXT(form::joined(6, parms).c_str(), status);
    call.need(xdirection, "the X direction texts");
    form::create(call, "RECT_POCKET", location, direction, xdirection, 6, parms, form::link_object(), {}, form::kPlanar,
                 true, {}, status);
}

void ui_create_rect_slot(const char* const location[3], const char* const direction[3], const char* const xdirection[3],
                         const char* const parms[3], int* status) {
    // The texts are width, depth and length; make_slot takes the placement and through faces from
    // the host's slots at the time of this call.
    auto call = HOST_ENTRY_TEXT(form::joined(3, parms).c_str(), status);
    form::make_slot(call, "RECT_SLOT", location, direction, xdirection, 3, parms, status);
}
void ui_create_ball_slot(const char* const location[3], const char* const direction[3], const char* const xdirection[3],
                         const char* const parms[3], int* status) {
    // The first text is the ball's diameter, and the depth must be more than half of it.
    auto call = HOST_ENTRY_TEXT(form::joined(3, parms).c_str(), status);
    form::make_slot(call, "BALL_SLOT", location, direction, xdirection, 3, parms, status);
}
void ui_create_u_slot(const char* const location[3], const char* const direction[3], const char* const xdirection[3],
                      const char* const parms[4], int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(4, parms).c_str(), status);
    form::make_slot(call, "U_SLOT", location, direction, xdirection, 4, parms, status);
}
void ui_create_t_slot(const char* const location[3], const char* const direction[3], const char* const xdirection[3],
                      const char* const parms[5], int* status) {
    // The two depths are separate texts that add up to the whole depth of the cut.
    auto call = HOST_ENTRY_TEXT(form::joined(5, parms).c_str(), status);
    form::make_slot(call, "T_SLOT", location, direction, xdirection, 5, parms, status);
}
void ui_create_dove_tail_slot(const char* const location[3], const char* const direction[3],
                              const char* const xdirection[3], const char* const parms[4], int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(4, parms).c_str(), status);
    form::make_slot(call, "DOVE_TAIL_SLOT", location, direction, xdirection, 4, parms, status);
}

void ui_create_rect_groove(const char* const location[3], const char* const direction[3], const char* const parms[2],
                           int* status) {
    // Grooves take no X direction, as a ring looks the same all round its axis.
    auto call = HOST_ENTRY_TEXT(form::joined(2, parms).c_str(), status);
    form::make_groove(call, "RECT_GROOVE", location, direction, 2, parms, status);
}
void ui_create_ball_groove(const char* const location[3], const char* const direction[3], const char* const parms[2],
                           int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(2, parms).c_str(), status);
    form::make_groove(call, "BALL_GROOVE", location, direction, 2, parms, status);
}
void ui_create_u_groove(const char* const location[3], const char* const direction[3], const char* const parms[3],
                        int* status) {
    auto call = HOST_ENTRY_TEXT(form::joined(3, parms).c_str(), status);
    form::make_groove(call, "U_GROOVE", location, direction, 3, parms, status);
}

void ui_create_feature(const int* kind, int* a, int* b, int* c, void* unused, int* status) {
    auto call = HOST_ENTRY(kind, status);
    (void)a;
    (void)b;
    (void)c;
    (void)unused;
    call.need(kind, "the kind");
    call.need(status, "the status output");
    // Apart from a status supplied by the call, the answer is 0. The outputs a, b and c are left
    // unwritten, so a caller must not read results from them.
    int scripted = 0;
    *status = call.status(scripted) ? scripted : 0;
}

}  // extern "C"
