// Simplified curve groups of member views (host/apps/drawing/curve_groups.h).
#include "host/apps/drawing/curve_groups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/splines.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"
#include "host/store/parts/rm.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using Pt = std::array<double, 2>;
using V3 = std::array<double, 3>;

// Stands in when the view's own tolerance is not above 0. The caller tests !(tolerance > 0) rather
// than tolerance <= 0, so a NaN ends up here too.
constexpr double kDefaultTolerance = 1e-6;

// One master replaced in one view. The curves belong to the group: delete_group destroys them with
// it. A curve may still be deleted by itself, so the tags in the list can be dead and readers
// filter them with is_alive.
struct Group {
    tag_t view = 0, master = 0;
    int option = 1;
    std::vector<tag_t> curves;
};
// Keyed by the group object's tag. groups_of is the way back from a master to its groups, and the
// two have to change together: a group missing from its master's list is not found by group_in and
// does not go when the master dies.
host::TagTable<Group> groups("simplified curve groups");
// The groups of each master, in the order made.
host::TagTable<std::vector<tag_t>> groups_of("simplified curve groups of masters");

const OM_class_t kGroupClass = objects::register_class("DRAFT_CURVE_GROUP", OM_CLASS_OBJECT);
// Has to stay below kGroupClass: initialisers in one source file run in the order written, and
// this one uses the class just registered.
const bool group_known = (part_rules::register_known_kind(kGroupClass, 0, 0, 0, "CRVG"), true);

// Looks the tag up with find rather than require, so an unknown or dead tag answers false instead
// of raising an error.
bool is_section_edge(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->type == SX_TYPE_SOLID && o->subtype == SX_SUBTYPE_EDGE;
}
// The liveness test comes first, so SL_is_curve_a_sil is asked about live objects only.
bool is_silhouette(tag_t t) { return objects::is_alive(t) && SL_is_curve_a_sil(t) != 0; }
bool is_solid_edge(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE;
}

// The views of the object's part.
std::vector<tag_t> views_of_part(tag_t object) {
    std::vector<tag_t> out;
    // Takes views of whatever kind: modelling views, sheets and members. The callers narrow the
    // list by what a view draws or by SX_is_sxview.
    for (tag_t v : objects::objects_of_part(objects::require(object).part))
        if (objects::require(v).type == HOST_TYPE_VIEW) out.push_back(v);
    return out;
}

// Goes from the view to the solids of its two legs and from each solid to its edges, looking for
// the tag. The arrays handed back on the way are released here with SM_free.
bool edge_of_section_view(tag_t view, tag_t edge) {
    for (int leg : {1, 2}) {
        int n = 0;
        unsigned int* solids = nullptr;
        SX_ask_sxsolids_of_sxview(view, leg, &n, &solids);
        bool found = false;
        // The search ends through the loop condition and not with a return, so that the solids
        // array is still released below.
        for (int i = 0; i < n && !found; ++i) {
            int ne = 0;
            unsigned int* edges = nullptr;
            SX_ask_bound_of_section(solids[i], &ne, &edges, nullptr, nullptr, nullptr);
            found = std::find(edges, edges + ne, edge) != edges + ne;
            SM_free(edges);
        }
        SM_free(solids);
        if (found) return true;
    }
    return false;
}

// Neither kind of drafting edge is asked for its view directly, so the views of its part are
// searched: a silhouette is looked for among the curves each view draws, a section edge among the
// solids of the section views. A solid edge gives 0.
tag_t first_view_of(tag_t dedge) {
    if (is_silhouette(dedge)) {
        for (tag_t v : views_of_part(dedge))
            for (const ViewCurve& c : drawn_curves(v))
                if (c.silhouette == dedge) return v;
        return 0;
    }
    if (is_section_edge(dedge))
        for (tag_t v : views_of_part(dedge))
            if (SX_is_sxview(v) != 0 && edge_of_section_view(v, dedge)) return v;
    return 0;
}

// The master as the view draws it, in view coordinates (unscaled, along
// the view's X and Y axes): lines, arcs and point runs.
struct Shape {
    int form = 0;  // 0 line (points = ends), 1 arc, 2 points of another curve
    Pt centre{0, 0};
    // Radius in unscaled view units; angles in radians from the view's X axis.
    double radius = 0, a0 = 0, a1 = 0;
    std::vector<Pt> points;
};

// Collects the pieces of the view's result that come from the master and takes them from the sheet
// back to view coordinates. An empty result means that the view draws nothing usable of the
// master, which CRVGRP_simplify_curves treats as a failure.
std::vector<Shape> shapes_of(tag_t view, tag_t master) {
    std::vector<Shape> out;
    // The sheet mapping of the view: scale and angle.
    const Pt o = view_point_to_sheet(view, {0, 0}), x = view_point_to_sheet(view, {1, 0});
    // The view's unit X vector, mapped to the sheet, has the scale as its length and the view's
    // turn as its direction. If (0,0) lands on (10,10) and (1,0) on (10,12), the scale is 2 and
    // the angle is pi/2; a sheet arc of radius 6 from pi/2 to pi then becomes radius 3 from 0 to
    // pi/2.
    const double scale = std::hypot(x[0] - o[0], x[1] - o[1]);
    const double angle = std::atan2(x[1] - o[1], x[0] - o[0]);
    auto to_view = [&](const Pt& p) { return sheet_point_to_view(view, p); };
    if (is_section_edge(master)) {
        Shape s;
        s.form = 2;
        for (const Pt& p : section_edge_points(master)) s.points.push_back(to_view(p));
        // Two points are a straight edge and can go on as one line; a longer run stays form 2 and
        // is laid out segment by segment.
        if (s.points.size() == 2) s.form = 0;
        if (s.points.size() >= 2) out.push_back(std::move(s));
        return out;
    }
    const bool sil = is_silhouette(master);
    for (const ViewCurve& c : drawn_curves(view)) {
        // A silhouette is matched by its own tag. Other masters are matched by the source of the
        // curve, and curves whose source is marked as a face are passed over.
        if (sil ? c.silhouette != master : (c.source != master || c.source_is_face)) continue;
        Shape s;
        s.form = c.form;
        for (const Pt& p : c.points) s.points.push_back(to_view(p));
        if (c.form == 1) {
            s.centre = to_view(c.centre);
            s.radius = c.radius / scale;
            s.a0 = c.a0 - angle, s.a1 = c.a1 - angle;
        }
        // lay_in_plane takes front() and back() of a line's points, so a shape with fewer than two
        // points must not get through.
        if (s.points.size() >= 2) out.push_back(std::move(s));
    }
    return out;
}

// Temporary curves of the shapes in the view's plane (model space).
struct Temporaries {
    std::vector<tag_t> curves, matrices;
    // Runs at the end of each master's round, also on a break or an exception, so the input curves
    // of the simplification do not stay in the model beside its result.
    ~Temporaries() {
        // Arcs are made on the matrices, so the curves go first.
        for (tag_t t : curves)
            if (objects::is_alive(t)) objects::destroy(t);
        for (tag_t t : matrices)
            if (objects::is_alive(t)) objects::destroy(t);
    }
};

void lay_in_plane(tag_t view, tag_t part, const std::vector<Shape>& shapes, Temporaries& temps) {
    double rows[9];
    VIEW_ask_orientation(view, rows);
    // rows[0..2] is the view's X axis and rows[3..5] its Y axis in model space. With the axes
    // (1,0,0) and (0,0,1), the view point (2,3) becomes (2,0,3). The third row is not used, which
    // keeps the result in the plane through the origin.
    auto model = [&](const Pt& p) {
        return V3{p[0] * rows[0] + p[1] * rows[3], p[0] * rows[1] + p[1] * rows[4], p[0] * rows[2] + p[1] * rows[5]};
    };
    auto line = [&](const Pt& a, const Pt& b) {
        // Coincident points would make a line of no length. When this skips everything,
        // temps.curves stays empty and the caller reports the master as failed.
        if (std::hypot(b[0] - a[0], b[1] - a[1]) <= 0) return;
        const V3 p = model(a), q = model(b);
        const double ends[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
        unsigned int made = 0;
        ES_create_line_in_part(part, ends, &made);
        temps.curves.push_back(made);
    };
    for (const Shape& s : shapes) {
        if (s.form == 0) {
            line(s.points.front(), s.points.back());
        } else if (s.form == 1 && s.radius > 0) {
            unsigned int matrix = 0;
            ES_create_matrix_in_part(part, rows, 3, &matrix);
            temps.matrices.push_back(matrix);
            // Start and end angle, centre, height above the plane, radius. The centre stays in
            // view coordinates and does not pass through model(), because the matrix already
            // carries the view's orientation.
            const double data[6] = {s.a0, s.a1, s.centre[0], s.centre[1], 0.0, s.radius};
            unsigned int arc = 0;
            ES_create_arc(data, matrix, &arc);
            temps.curves.push_back(arc);
        } else {
            // Also reached by an arc whose radius is not above 0, which is then laid out through
            // its points. Four distinct points in a row give three lines.
            for (std::size_t i = 0; i + 1 < s.points.size(); ++i) line(s.points[i], s.points[i + 1]);
        }
    }
}

void delete_group(tag_t g) {
    const Group* grp = groups.find(g);
    if (!grp) return;
    for (tag_t c : grp->curves)
        if (objects::is_alive(c)) objects::destroy(c);
    // grp points at the record of g, so the master is read and its list is shortened before g
    // itself is destroyed.
    if (auto* list = groups_of.edit(grp->master)) list->erase(std::remove(list->begin(), list->end(), g), list->end());
    objects::destroy(g);
}

// A group follows its master: when the master dies (an update of its view
// draws the silhouettes and section edges again as new objects, an edit
// of the model takes an edge away), its groups go with their curves, and
// the view draws what stands for the master now in full. A group never
// outlives its master.
void master_died(tag_t object) {
    const auto* list = groups_of.find(object);
    if (!list) return;
    // A copy, because delete_group erases from the very list that is being walked.
    const std::vector<tag_t> dying = *list;
    for (tag_t g : dying)
        if (objects::is_alive(g)) delete_group(g);
}
// Hooks master_died into the destruction of objects. It is called for objects of other kinds as
// well, which is why it returns at once when the object has no list of groups.
const int deaths = objects::add_destroy_listener(master_died);

// The master's live group in the given view, or with view 0 its first live group in whatever view.
// 0 when there is none.
tag_t group_in(tag_t master, tag_t view) {
    if (const auto* list = groups_of.find(master))
        for (tag_t g : *list)
            if (objects::is_alive(g) && groups.find(g) && (view == 0 || groups.find(g)->view == view)) return g;
    return 0;
}

// ---- part files ----
//
// "CRVG": one row per group: view, master (objects), option (i32), curves
// (objects).
void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (groups.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Group& g = *groups.find(t);
        // A dead view or master is written as 0, which read_section takes as no object.
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        object(g.view), object(g.master);
        row.i32(g.option);
        std::vector<tag_t> live;
        for (tag_t c : g.curves)
            if (objects::is_alive(c)) live.push_back(c);
        pf::fields::put_objects(row, ctx, live);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    pf::read_rows(in, ctx, {"simplified curve groups", 4 + 4 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        Group g;
        g.view = pf::fields::get_object(row, ctx, "a curve group's view");
        g.master = pf::fields::get_object(row, ctx, "a curve group's master");
        g.option = row.i32();
        // The other code relies on 0 or 1, so a row with another value is refused as a bad file.
        if (g.option != 0 && g.option != 1) throw pf::FormatError("a curve group's option");
        g.curves = pf::fields::get_objects(row, ctx, "a curve group's curves");
        // Curves that did not come through the load read as 0 and are dropped.
        g.curves.erase(std::remove(g.curves.begin(), g.curves.end(), 0u), g.curves.end());
        // The lists by master are not saved; they are built again here from the rows. A group
        // without a master is kept but is in no list, so group_in does not find it.
        if (g.master != 0) groups_of[g.master].push_back(t);
        groups[t] = std::move(g);
    });
}

const bool section_registered = (pf::register_section({{'C', 'R', 'V', 'G'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;
using hdw::tag_t;

extern "C" {

int DEDGE_is_curve_a_dedge(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    (void)call;
    return hdw::is_silhouette(curve) || hdw::is_section_edge(curve) ? 1 : 0;
}

unsigned int ES_VDG_ask_first_view(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const auto& o = call.live(object);
    // A section line answers with the view stored in its own data. What fails this test goes on to
    // first_view_of, which gives 0 for anything but a silhouette or a section edge.
    if (o.type == SX_TYPE_LINE && hdw::section_line_of(object) == object) return hdw::section_line(object).view;
    return hdw::first_view_of(object);
}

// Works in two passes: the first makes the new curves of all masters, the second swaps the groups
// and erasures. Old groups are left alone until each master has been simplified.
int CRVGRP_simplify_curves(unsigned int view, int option, int n, const unsigned int* masters, int* count,
                           unsigned int** curves) {
    auto call = HOST_ENTRY(view, option, n, masters);
    call.need(count, "the count output");
    call.need(curves, "the curves output");
    *count = 0;
    *curves = nullptr;
    int status;
    // The outputs are cleared above this line, so a caller that gets a status back here still
    // reads count 0 and a null array.
    if (call.status(status)) return status;
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (VIEW_is_drafting_member(view) == 0 || !hdw::has_geometry(view))
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is no member view", view);
    if (option != 0 && option != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d masters", n);
    call.need(masters, "the masters");
    for (int i = 0; i < n; ++i) {
        call.live(masters[i]);
        if (!hdw::is_silhouette(masters[i]) && !hdw::is_section_edge(masters[i]) && !hdw::is_solid_edge(masters[i]))
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is no silhouette, section edge or edge", masters[i]);
    }
    double tolerance = VIEW_ask_member_view_tolerance(view);
    if (!(tolerance > 0)) tolerance = hdw::kDefaultTolerance;
    const tag_t part = hob::require(view).part;
    // A failure (a master that cannot be simplified, or an error raised on
    // the way) leaves the model as it was.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        std::vector<std::vector<tag_t>> made(static_cast<std::size_t>(n));
        bool failed = false;
        for (int i = 0; i < n && !failed; ++i) {
            const auto shapes = hdw::shapes_of(view, masters[i]);
            if (shapes.empty()) {
                failed = true;
                break;
            }
            hdw::Temporaries temps;
            hdw::lay_in_plane(view, part, shapes, temps);
            int k = 0;
            unsigned int* pieces = nullptr;
            // Shapes that left no curve at all count as a failure, just like a refusal by the
            // simplification.
            if (temps.curves.empty() || CRV_SIMP_simplify_curves(static_cast<int>(temps.curves.size()),
                                                                 temps.curves.data(), tolerance, &k, &pieces) != 0) {
                failed = true;
                break;
            }
            made[static_cast<std::size_t>(i)].assign(pieces, pieces + k);
            SM_free(pieces);
        }
        if (failed) {
            // Takes back the curves of the masters that did succeed: if the third of three fails,
            // the results of the first two go as well.
            host::restore_model(before);
            return CRVGRP_FAILED;
        }
        std::vector<tag_t> all;
        for (int i = 0; i < n; ++i) {
            const tag_t master = masters[i];
            const tag_t old = hdw::group_in(master, view);
            if (old != 0) hdw::delete_group(old);
            const int dependent = 2;
            for (tag_t c : made[static_cast<std::size_t>(i)]) pxvwdp_(&dependent, &view, &c);
            // With option 0 an erasure left by an earlier option 1 has to be lifted, or the master
            // would stay invisible beside its new group.
            if (option == 1) ES_VDE_erase_entire(master, 1, view, nullptr);
            else if (ES_VDE_is_erased_in_view(master, view) != 0) ES_VDE_remove(master, ES_VDE_KIND_ERASURE, view);
            // The object comes first because its tag is the key in groups and the entry in
            // groups_of.
            const tag_t g = hob::create({hdw::kGroupClass, 0, 0, part});
            hdw::groups[g] = hdw::Group{view, master, option, made[static_cast<std::size_t>(i)]};
            hdw::groups_of[master].push_back(g);
            all.insert(all.end(), made[static_cast<std::size_t>(i)].begin(), made[static_cast<std::size_t>(i)].end());
            host::parts::note_change(g);
        }
        *count = static_cast<int>(all.size());
        if (!all.empty()) {
            *curves = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
            std::copy(all.begin(), all.end(), *curves);
        }
        return 0;
    } catch (...) {
        // Puts the model back before passing the error on, so that an error halfway through the
        // second pass does not leave some masters swapped and others not.
        host::restore_model(before);
        throw;
    }
}

unsigned int CRVGRP_ask_master(unsigned int group) {
    auto call = HOST_ENTRY(group);
    (void)call;
    const hdw::Group* g = hob::is_alive(group) ? hdw::groups.find(group) : nullptr;
    // Besides an object that is no group, a group whose master is dead also answers 0.
    return g && hob::is_alive(g->master) ? g->master : 0;
}

void CRVGRP_simplified_ask_info(unsigned int master, unsigned int* view, unsigned int* group, int* option, int* count,
                                unsigned int** curves) {
    // The entry call reads *view before the null check on the next line, hence the test on the
    // pointer.
    auto call = HOST_ENTRY(master, view ? *view : 0u);
    call.need(view, "the view");
    call.need(group, "the group output");
    call.need(option, "the option output");
    call.need(count, "the count output");
    call.need(curves, "the curves output");
    *group = 0;
    *option = 0;
    *count = 0;
    *curves = nullptr;
    call.live(master);
    if (*view != 0) call.live_of_type(*view, HOST_TYPE_VIEW);
    const tag_t g = hdw::group_in(master, *view);
    // Without a group *view keeps what the caller put in; the other outputs are already cleared.
    if (g == 0) return;
    const hdw::Group& grp = *hdw::groups.find(g);
    *view = grp.view;
    *group = g;
    *option = grp.option;
    // Curves deleted one by one since the group was made are left out, so the count can be lower
    // than the one CRVGRP_simplify_curves gave.
    std::vector<tag_t> live;
    for (tag_t c : grp.curves)
        if (hob::is_alive(c)) live.push_back(c);
    *count = static_cast<int>(live.size());
    if (!live.empty()) {
        *curves = static_cast<unsigned int*>(SM_alloc(live.size() * sizeof(unsigned int)));
        std::copy(live.begin(), live.end(), *curves);
    }
}

}  // extern "C"
