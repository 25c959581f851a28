// Tolerance-feature instances and datum labels (tolerance_instances.h):
// their rows, the labels' following of their edges, the refers-to
// operation and the part file's section "TOLI".
//
// "TOLI": one row per instance and per datum label of the part. Each row
// starts with a u8 kind:
//   0 instance     u32 feature number, u32 view number (0: none), 3 f64
//                  origin, 9 f64 orientation, u8 label flag, 2 u8 display
//                  flags, u32 label number (0: none); then its leaders:
//                  u32 count, per leader u32 leader number and u32 line
//                  count with the line numbers (a row of an older file
//                  ends at the label: no leaders); then 2 f64 crosshatch
//                  values (a row that ends before them has 0 and 0)
//   1 datum label  u32 edge number (0: none kept), f64 parameter, u32 view
//                  number, optional text (u8 present, str), i32 standard,
//                  i32 x 2 settings, u8 flag, 3 f64 origin, 3 f64
//                  label point
// Objects not written with the part are written as 0. The reader refuses a
// row of another object, a number out of range or a value not finite.
#include "host/apps/tolerancing/tolerance_instances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
namespace han = host::annotation;

using P3 = std::array<double, 3>;

// The subtype of a datum label among the drafting objects (type 25).
constexpr int kLabelSubtype = 5;

// A leader of an instance with the lines (type 3) of its segments, made in
// the instance's part when the leader was added.
struct InstanceLeader {
    tag_t leader = 0;
    // One line per segment of the leader, in segment order. The lines are objects of their own
    // that can die separately, so users of this list test each one for life.
    std::vector<tag_t> lines;
};

// The row of an instance, kept by its tag in the table below. It names other objects by tag only,
// and those may die first: readers check a tag before they rely on it, and the writer turns a dead
// one into 0.
struct Instance {
    std::vector<InstanceLeader> leaders;
    tag_t feature = 0;
    tag_t view = 0;
    P3 origin{};
    std::array<double, 9> orientation{};
    std::uint8_t label_flag = 0;
    std::array<std::uint8_t, 2> display{};
    // 0 for none. TOL_FEAT_create_instance refuses a label that another instance holds, because
    // destroying an instance takes its label along.
    tag_t label = 0;
    std::array<double, 2> xhatch{};  // an identifier instance's target-area crosshatch
};

// The row of a datum label. The edge and the parameter are what fixes the label's place; the point
// is derived from them and is kept so that a move of the edge can be noticed.
struct Label {
    tag_t edge = 0;
    double parameter = 0;  // 0 at the edge's start, 1 at its end
    tag_t view = 0;
    // An absent text and an empty one are different values here, and the file keeps them apart
    // with a presence byte before the string.
    std::optional<std::string> text;
    int standard = 0;
    int first_setting = 0, second_setting = 0;
    std::uint8_t flag = 0;
    P3 origin{};
    // The edge's point at the parameter as last computed. follow_edges replaces it together with
    // the drawn line, so the two agree.
    P3 point{};
};

// Both tables are keyed by the object's tag. Reading goes through find, which answers null where
// there is no row; indexing with a tag is how a row is first stored.
host::TagTable<Instance> instances("tolerance-feature instances");
host::TagTable<Label> labels("datum labels");

// Tests the object's class before it looks for the row, so null can mean no object, an object of
// another class, or an instance of a subclass that has been given no row.
const Instance* instance_row(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_subclass(o->cls, instance_class()) ? instances.find(t) : nullptr;
}
// Callers also pass a tag that may be 0 or dead, such as an instance's label, and take null to
// mean that there is no label to use.
const Label* label_row(tag_t t) { return objects::is_alive(t) ? labels.find(t) : nullptr; }

// One NaN or infinity among the n values is enough to answer false. The creating calls use it
// because the part file's reader refuses such values.
bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool is_view(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->type == HOST_TYPE_VIEW;
}

// Fetches the kernel's own number for an edge tag. It stays 0 when the call fills in nothing,
// which follow_edges takes as an edge that cannot be evaluated.
int kernel_edge(tag_t edge) {
    int entity = 0;
    es7010_(&edge, &entity);
    return entity;
}

// The edge's point at the parameter (0 to 1 over its interval).
P3 point_at(int edge, double parameter) {
    // The stored parameter is a fraction of the edge's interval, so it is scaled to the curve's
    // own range first: with an interval of 2 to 6, parameter 0.25 evaluates the edge at 2 + 0.25 *
    // 4 = 3.
    double range[2] = {0, 0};
    ZQ_CURVE_ask_interval(edge, range);
    double out[9] = {};
    ZQ_EDGE_eval(edge, range[0] + parameter * (range[1] - range[0]), 0, out);
    return {out[0], out[1], out[2]};
}

// The single line block of a label, from its origin to its point. Creation and following both
// build it here, so a label that has moved is drawn by the same rule as a new one.
han::LineSpec leader_line(const Label& l) {
    han::LineSpec line;
    line.ends = {l.origin[0], l.origin[1], l.origin[2], l.point[0], l.point[1], l.point[2]};
    return line;
}

// Every datum label whose edge lives goes back to its parameter on it.
void follow_edges() {
    // Visits the labels of every part, not just those near the change, since neither hook that
    // leads here passes on what was changed.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_NOTE)) {
        const Label* l = label_row(t);
        // A label whose edge has died is passed over with its row untouched, so it keeps its last
        // point and line.
        if (!l || l->edge == 0 || !objects::is_alive(l->edge)) continue;
        const int edge = kernel_edge(l->edge);
        if (edge == 0) continue;
        const P3 p = point_at(edge, l->parameter);
        // A label that is still in place is left alone, which avoids rewriting its blocks and row
        // at each update. The limit is an absolute distance: an edge shifted by 0.5 gives 0.5 and
        // goes on, an unchanged one gives about 0 and stops here.
        if (std::hypot(p[0] - l->point[0], p[1] - l->point[1], p[2] - l->point[2]) <= 1e-12) continue;
        // The new state is put together in a copy, so the line block can be drawn from the new
        // point before the row changes, and the old row is not read again after the annotation has
        // been edited.
        Label moved = *l;
        moved.point = p;
        han::set_blocks(t, {leader_line(moved)}, {});
        *labels.edit(t) = moved;
    }
}
// Fits the signature of the view hook. The view's tag is not used, because labels are found by
// their edges and not by the view computed.
void follow_view(tag_t) { follow_edges(); }

// The comma expression registers both hooks while static objects are initialised; the constant
// exists only to make that happen.
const bool follows = (host::feature::add_follower(follow_edges), host::drawing::add_view_computed_hook(follow_view),
                      true);

// Tolerance-feature instances own leaders.
bool takes_leaders(unsigned int object) {
    // Asks for the class and not for a row, so an identifier or target instance can own a leader
    // before it has any data in the table.
    const objects::Object* o = objects::find(object);
    return o && objects::is_subclass(o->cls, instance_class());
}
const bool owns_leaders = (host::product_defs::accept_leader_owners(takes_leaders), true);

// Removes the segment lines and then the leader itself. A line may have been deleted on its own
// before, hence the test for life.
void destroy_leader(const InstanceLeader& l) {
    for (tag_t line : l.lines)
        if (objects::is_alive(line)) objects::destroy(line);
    host::product_defs::delete_leader(l.leader);
}

// Deletes the instance with its leaders (also one made for it and never
// added) and datum label.
void destroy_instance(tag_t t) {
    // Leaders made for the instance but never added are not in its row, so the loop over the row
    // below would miss them; this call covers them.
    host::product_defs::delete_leaders_of(t);
    if (const Instance* i = instances.find(t)) {
        // A copy is taken because the leaders and the label are still needed while the instance is
        // being destroyed, and the row must not be relied on once its object is gone.
        const Instance gone = *i;
        for (const InstanceLeader& l : gone.leaders) destroy_leader(l);
        objects::destroy(t);
        // The label goes last and only if it still is a live datum label: it may be 0, or have
        // been deleted before its instance.
        if (label_row(gone.label)) objects::destroy(gone.label);
        return;
    }
    // Without a row there is no list of leaders and no label to follow, so only the object is left
    // to destroy.
    objects::destroy(t);
}

// The leaders of an instance that live.
std::vector<InstanceLeader> live_leaders(const Instance& i) {
    // Keeps the order in which the leaders were added. The listing and the removal by index both
    // count in this filtered list: with leaders A, B and C of which B is dead, index 1 means C.
    std::vector<InstanceLeader> out;
    for (const InstanceLeader& l : i.leaders)
        if (objects::is_alive(l.leader)) out.push_back(l);
    return out;
}

// An instance of a subclass made by another service (identifier and target
// instances) has no row until it is given leaders: it reads as an empty one.
const Instance& need_instance(const host::Call& call, tag_t t) {
    // Static because a reference to it is returned and must stay valid after the call. It is
    // shared by all instances without a row, so a caller that wants to change data has to go to
    // the table instead.
    static const Instance none;
    const objects::Object& o = call.live(t);
    if (!objects::is_subclass(o.cls, instance_class()))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance-feature instance", t);
    const Instance* r = instances.find(t);
    // Only an object of exactly the base class must have a row. An instance of a subclass may lack
    // one and gets the empty row below.
    if (!r && o.cls == instance_class())
        call.fail(HOST_ERR_WRONG_CLASS, "tolerance-feature instance %u holds no data", t);
    return r ? *r : none;
}

// The test for life comes first, so a dead tag is reported as dead and not as an object of the
// wrong class.
void need_feature(const host::Call& call, tag_t t) {
    call.live(t);
    if (!feature_row(t)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
}

// ---- the part file ---------------------------------------------------------------

enum RowKind : std::uint8_t { kInstanceRow = 0, kLabelRow = 1 };

void write_section(pf::Writer& w, const pf::SaveContext& ctx) {
    // Turns a tag into its number in the file. None, a dead object and an object that is not saved
    // with the part all become 0, which the reader takes as none where it allows that.
    auto ref = [&](tag_t t) -> std::uint32_t {
        return t != 0 && objects::is_alive(t) && ctx.written(t) ? ctx.index(t) : 0;
    };
    // The callback is given objects of many kinds. An object that is neither an instance with a
    // row nor a datum label writes nothing.
    pf::write_object_rows(w, ctx, false, [&](pf::Writer&, tag_t t) {
        if (const Instance* i = instance_row(t)) {
            w.u8(kInstanceRow);
            w.u32(ref(i->feature));
            w.u32(ref(i->view));
            for (double v : i->origin) w.f64(v);
            for (double v : i->orientation) w.f64(v);
            w.u8(i->label_flag);
            for (std::uint8_t f : i->display) w.u8(f);
            w.u32(label_row(i->label) ? ref(i->label) : 0);
            // The leaders are filtered before their count is written, because the count precedes
            // them and the reader refuses a leader numbered 0. Of three leaders with one not
            // saved, the file gets the count 2 and two entries.
            std::vector<InstanceLeader> leaders;
            for (const InstanceLeader& l : live_leaders(*i))
                if (ref(l.leader) != 0) leaders.push_back(l);
            w.u32(static_cast<std::uint32_t>(leaders.size()));
            for (const InstanceLeader& l : leaders) {
                w.u32(ref(l.leader));
                // The lines are filtered in the same way and for the same reason: a line number of
                // 0 would make the file unreadable.
                std::vector<std::uint32_t> lines;
                for (tag_t line : l.lines)
                    if (ref(line) != 0) lines.push_back(ref(line));
                w.u32(static_cast<std::uint32_t>(lines.size()));
                for (std::uint32_t n : lines) w.u32(n);
            }
            // These stay at the end of the row, since the reader tells a row without them by the
            // absence of remaining bytes.
            for (double v : i->xhatch) w.f64(v);
        } else if (const Label* l = label_row(t)) {
            w.u8(kLabelRow);
            w.u32(ref(l->edge));
            w.f64(l->parameter);
            w.u32(ref(l->view));
            w.u8(l->text ? 1 : 0);
            if (l->text) w.str(*l->text);
            w.i32(l->standard);
            w.i32(l->first_setting);
            w.i32(l->second_setting);
            w.u8(l->flag);
            for (double v : l->origin) w.f64(v);
            for (double v : l->point) w.f64(v);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    auto bad = [](const char* what) { throw pf::FormatError(what); };
    // Rows are gathered here and reach the tables only after the last one has been accepted, so a
    // FormatError in the middle leaves both tables as they were.
    std::vector<std::pair<tag_t, Instance>> read_instances;
    std::vector<std::pair<tag_t, Label>> read_labels;
    std::vector<tag_t> edges;
    pf::read_rows(in, ctx, {"tolerance-feature instances", 4 + 4 + 1, false}, [&](tag_t t, pf::Reader& r) {
        if (t == ctx.part) bad("an instance row of the part");
        const objects::Object& o = objects::require(t);
        // Reads an object number, with 0 for none. The part itself has a number too but can never
        // be one of these references, so it is refused under the caller's message.
        auto object = [&](const char* what) -> tag_t {
            const std::uint32_t n = r.u32();
            if (n == 0) return 0;
            const tag_t u = ctx.tag_of(n);
            if (u == ctx.part) bad(what);
            return u;
        };
        auto f64 = [&](const char* what) {
            const double v = r.f64();
            if (!std::isfinite(v)) bad(what);
            return v;
        };
        const std::uint8_t kind = r.u8();
        if (kind == kInstanceRow) {
            if (!objects::is_subclass(o.cls, instance_class())) bad("an instance row of another object");
            Instance i;
            i.feature = object("an instance's feature");
            if (i.feature != 0 && objects::require(i.feature).cls != feature_class()) bad("an instance's feature");
            i.view = object("an instance's view");
            if (i.view != 0 && !is_view(i.view)) bad("an instance's view");
            for (double& v : i.origin) v = f64("an instance's origin");
            for (double& v : i.orientation) v = f64("an instance's orientation");
            i.label_flag = r.u8();
            for (std::uint8_t& f : i.display) f = r.u8();
            // The same limits as in TOL_FEAT_create_instance, so a loaded instance cannot hold a
            // flag that could not have been made.
            if (i.label_flag > 1 || i.display[0] > 1 || i.display[1] > 1) bad("an instance's flags");
            i.label = object("an instance's label");
            if (i.label != 0 && objects::require(i.label).type != HOST_TYPE_NOTE) bad("an instance's label");
            const std::uint32_t n_leaders = r.left() > 0 ? r.u32() : 0;
            for (std::uint32_t k = 0; k < n_leaders; ++k) {
                InstanceLeader l;
                l.leader = object("an instance's leader");
                // Unlike the feature, view and label, a leader may not be 0, because the writer
                // leaves out leaders that it cannot number.
                const bool is_leader = l.leader != 0 && static_cast<unsigned int>(objects::require(l.leader).cls) ==
                                                            host::product_defs::leader_class();
                if (!is_leader) bad("an instance's leader");
                const std::uint32_t n_lines = r.u32();
                // A line number takes four bytes, so a count larger than the rest of the row can
                // hold is refused before the loop starts: with 40 bytes left, at most 10 lines are
                // possible.
                if (n_lines > r.left() / 4) bad("an instance leader's lines");
                for (std::uint32_t j = 0; j < n_lines; ++j) {
                    const tag_t line = object("an instance leader's line");
                    if (line == 0 || objects::require(line).type != HOST_TYPE_LINE) bad("an instance leader's line");
                    l.lines.push_back(line);
                }
                i.leaders.push_back(std::move(l));
            }
            // Either both values follow or the row ends here; in a row that ends, the zeros of the
            // new Instance remain.
            if (r.left() > 0)
                for (double& v : i.xhatch) v = f64("an instance's crosshatch value");
            read_instances.emplace_back(t, std::move(i));
        } else if (kind == kLabelRow) {
            if (o.type != HOST_TYPE_NOTE || o.subtype != kLabelSubtype) bad("a datum label row of another object");
            Label l;
            l.edge = object("a datum label's edge");
            // Whether the object is an edge is not asked yet but left to the check after all
            // sections, so the tag is set aside.
            if (l.edge != 0) edges.push_back(l.edge);
            l.parameter = f64("a datum label's parameter");
            // Creation clamps the parameter to this range, and point_at would evaluate the edge
            // outside its interval for anything else.
            if (l.parameter < 0 || l.parameter > 1) bad("a datum label's parameter");
            l.view = object("a datum label's view");
            if (l.view != 0 && !is_view(l.view)) bad("a datum label's view");
            const std::uint8_t present = r.u8();
            if (present > 1) bad("a datum label's text flag");
            if (present) l.text = r.str();
            l.standard = r.i32();
            if (l.standard < 0 || l.standard > TOL_FEAT_MAX_STANDARD) bad("a datum label's standard");
            l.first_setting = r.i32();
            l.second_setting = r.i32();
            l.flag = r.u8();
            for (double& v : l.origin) v = f64("a datum label's origin");
            for (double& v : l.point) v = f64("a datum label's point");
            read_labels.emplace_back(t, std::move(l));
        } else {
            bad("a tolerance-feature instance row of no kind");
        }
    });
    // Runs once the other sections have been read. The list is captured by copy because the local
    // one no longer exists by then. A message refuses the file, null accepts it.
    ctx.after_sections([edges] {
        for (tag_t e : edges)
            if (!ES_solid_is_a_edge(e)) return "a datum label's edge that is no edge";
        return static_cast<const char*>(nullptr);
    });
    for (auto& [t, l] : read_labels) labels[t] = std::move(l);
    for (auto& [t, i] : read_instances) instances[t] = std::move(i);
}

// Every instance has its row.
const char* instances_have_data(tag_t part) {
    // The test is for exactly the base class: identifier and target instances may be without a
    // row, so including subclasses would reject valid parts.
    for (tag_t t : objects::objects_of_part(part)) {
        const OM_class_t cls = objects::require(t).cls;
        if (cls == instance_class() && !instances.find(t))
            return "a tolerance-feature instance without its data";
    }
    return nullptr;
}

// Registered during static initialisation, like the hooks above. Both classes name the same
// section, and the rule adds the check that a plain instance did get its row.
const bool section_registered =
    (host::part_rules::register_known_kind(instance_class(), HOST_TYPE_TOL_INSTANCE, 0, 0, "TOLI"),
     // Identifier instances keep their target-area crosshatch.
     host::part_rules::register_known_kind(ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 0, 0, "TOLI"),
     pf::register_section({{'T', 'O', 'L', 'I'}, write_section, read_section}),
     host::part_rules::register_rule(instances_have_data), true);

}  // namespace

void delete_instances_of(unsigned int feature) {
    // An instance without a row names no feature and is therefore not found here. The row pointer
    // is not used again after destroy_instance, which removes the leaders and the label as well.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_TOL_INSTANCE)) {
        const Instance* i = instance_row(t);
        if (i && i->feature == feature) destroy_instance(t);
    }
}

int live_instance_objects(unsigned int part) {
    // Counts by rows, so an identifier or target instance counts only once it has been given
    // leaders or crosshatch values.
    int n = 0;
    for (tag_t t : objects::objects_of_part(part))
        if (instance_row(t) || label_row(t)) ++n;
    return n;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

void TOL_FEAT_init_instance_data(TOL_FEAT_instance_data_t* data) {
    auto call = HOST_ENTRY(data);
    *call.need(data, "the instance data") = {};
}

unsigned int TOL_FEAT_create_instance(unsigned int feature, const TOL_FEAT_instance_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    // Every check of this call comes before the object is created, so a refused call leaves no
    // half-made instance behind.
    ht::need_feature(call, feature);
    call.need(data, "the instance data");
    const TOL_FEAT_instance_placement_t& p = data->placement;
    if (p.view != 0) {
        call.live(p.view);
        if (!ht::is_view(p.view)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a view", p.view);
    }
    if (!ht::finite(p.origin, 3) || !ht::finite(p.orientation, 9))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the instance's origin or orientation is not finite");
    if (data->label_flag > 1 || data->display_flags[0] > 1 || data->display_flags[1] > 1)
        call.fail(HOST_ERR_BAD_ARGUMENT, "an instance flag is not 0 or 1");
    // The rule runs one way only: a label may be given with the flag at 0, and the instance then
    // holds it without showing it.
    if (data->label_flag && !data->label_present)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the instance shows a datum label but none is given");
    unsigned int label = 0;
    if (data->label_present) {
        call.live(data->label);
        if (!ht::label_row(data->label)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum label", data->label);
        // Looks through the instances of all parts for one that already holds the label. With a
        // shared label, deleting one instance would take away the label of the other.
        for (unsigned int t : hobj::objects_of_type(HOST_TYPE_TOL_INSTANCE))
            if (const ht::Instance* i = ht::instance_row(t); i && i->label == data->label)
                call.fail(HOST_ERR_BAD_ARGUMENT, "datum label %u belongs to instance %u", data->label, t);
        label = data->label;
    }
    ht::Instance i;
    i.feature = feature;
    i.view = p.view;
    std::copy(p.origin, p.origin + 3, i.origin.begin());
    std::copy(p.orientation, p.orientation + 9, i.orientation.begin());
    i.label_flag = data->label_flag;
    i.display = {data->display_flags[0], data->display_flags[1]};
    i.label = label;
    // The instance goes into the feature's part. The row is stored right after, because a plain
    // instance without one is refused by need_instance and by the part rule.
    const unsigned int t =
        hobj::create({ht::instance_class(), HOST_TYPE_TOL_INSTANCE, 0, hobj::require(feature).part});
    ht::instances[t] = std::move(i);
    return t;
}

unsigned int TOL_FEAT_create_datum_label(const TOL_FEAT_datum_label_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the datum label data");
    const hobj::Object& e = call.live(data->edge);
    if (!ES_solid_is_a_edge(data->edge)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not an edge", data->edge);
    int type = 0;
    // Only a straight (3001) or circular (3002) edge can carry a label; the kernel's type code is
    // also given in the error.
    PX_edge_ask_type(data->edge, &type);
    if (type != 3001 && type != 3002)
        call.fail(HOST_ERR_BAD_ARGUMENT, "edge %u is of type %d: a datum label needs a line or circle", data->edge,
                  type);
    if (data->view != 0) {
        call.live(data->view);
        if (!ht::is_view(data->view)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a view", data->view);
    }
    if (!ht::finite(data->origin, 3) || !ht::finite(data->label_point, 3))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the datum label's origin or label point is not finite");
    if (data->standard < 0 || data->standard > TOL_FEAT_MAX_STANDARD)
        call.fail(HOST_ERR_BAD_ARGUMENT, "standard %d is not 0 to %d", data->standard, TOL_FEAT_MAX_STANDARD);
    const int edge = ht::kernel_edge(data->edge);
    double parameter = 0, distance = 0;
    ZQ_EDGE_ask_closest_parameter(edge, data->label_point, &parameter, &distance);
    ht::Label l;
    l.edge = data->edge;
    // Rounding can put the closest parameter a little outside the edge, and the reader refuses
    // such a value: 1.0000001 becomes 1 here.
    l.parameter = std::clamp(parameter, 0.0, 1.0);
    l.view = data->view;
    l.text = ht::read_c_text(data->text);
    l.standard = data->standard;
    l.first_setting = data->first_setting;
    l.second_setting = data->second_setting;
    l.flag = data->flag;
    std::copy(data->origin, data->origin + 3, l.origin.begin());
    // The point is computed from the parameter and not copied from the caller, so it lies on the
    // edge. For a line from (0,0,0) to (10,0,0) and a given point (4,3,0), the parameter is 0.4
    // and the point (4,0,0).
    l.point = ht::point_at(edge, l.parameter);
    host::annotation::AnnotationSpec spec;
    spec.subtype = ht::kLabelSubtype;
    spec.part = e.part;
    spec.origin = l.origin;
    if (data->view != 0) spec.views = {data->view};
    spec.lines = {ht::leader_line(l)};
    // The annotation has to exist before the row, which is stored under its tag. The line block
    // was built earlier, while the label data had not yet been moved away.
    const unsigned int t = host::annotation::build(spec);
    ht::labels[t] = std::move(l);
    return t;
}

unsigned int TOL_FEAT_ask_feature_of_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    const hobj::Object& o = call.live(instance);
    if (!hobj::is_subclass(o.cls, ht::instance_class()))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance-feature instance", instance);
    const ht::Instance* i = ht::instances.find(instance);
    // The feature is looked up again because the stored tag can outlive it; a missing row and a
    // dead feature both answer 0.
    return i && ht::feature_row(i->feature) ? i->feature : 0;
}

void TOL_FEAT_ask_instances(unsigned int feature, int* count, unsigned int** instances) {
    auto call = HOST_ENTRY(feature, count, instances);
    call.need(count, "the count output");
    call.need(instances, "the instances output");
    ht::need_feature(call, feature);
    std::vector<unsigned int> found;
    for (unsigned int t : hobj::objects_of_type(HOST_TYPE_TOL_INSTANCE))
        if (const ht::Instance* i = ht::instance_row(t); i && i->feature == feature) found.push_back(t);
    // Stays null when nothing is found, so no empty block is allocated. The outputs are written
    // last, after everything that can fail.
    unsigned int* block = nullptr;
    if (!found.empty()) {
        block = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
        std::copy(found.begin(), found.end(), block);
    }
    *count = static_cast<int>(found.size());
    *instances = block;
}

void TOL_FEAT_ask_instance_data(unsigned int instance, TOL_FEAT_instance_data_t* data) {
    auto call = HOST_ENTRY(instance, data);
    const ht::Instance& i = ht::need_instance(call, instance);
    call.need(data, "the instance data output");
    TOL_FEAT_instance_data_t out{};
    // Tags are checked when they are asked for, not cleared in the row when their object dies: a
    // view that is gone reads as 0, which also stands for model space.
    out.placement.view = hobj::is_alive(i.view) ? i.view : 0;
    std::copy(i.origin.begin(), i.origin.end(), out.placement.origin);
    std::copy(i.orientation.begin(), i.orientation.end(), out.placement.orientation);
    out.label_flag = i.label_flag;
    out.display_flags[0] = i.display[0];
    out.display_flags[1] = i.display[1];
    // A label that has died is answered as 0 and not present, while label_flag above is answered
    // as it was stored.
    if (ht::label_row(i.label)) {
        out.label = i.label;
        out.label_present = 1;
    }
    *data = out;
}

void TOL_FEAT_ask_instance_xhatch(unsigned int instance, double values[2]) {
    auto call = HOST_ENTRY(instance, values);
    call.live_of_class(instance, static_cast<int>(ht::ident_instance_class()), "an identifier instance");
    call.need(values, "the crosshatch output");
    // An instance made by another service has no row until its crosshatch is set.
    const ht::Instance* i = ht::instances.find(instance);
    values[0] = i ? i->xhatch[0] : 0;
    values[1] = i ? i->xhatch[1] : 0;
}

void TOL_FEAT_set_instance_xhatch(unsigned int instance, const double values[2]) {
    auto call = HOST_ENTRY(instance, values);
    call.live_of_class(instance, static_cast<int>(ht::ident_instance_class()), "an identifier instance");
    call.need(values, "the crosshatch values");
    if (!std::isfinite(values[0]) || !std::isfinite(values[1]))
        call.fail(HOST_ERR_BAD_ARGUMENT, "crosshatch values %g and %g", values[0], values[1]);
    // Makes the row if the instance had none. Such a row has feature 0, so the instance still
    // answers no feature and still counts as a single identifier.
    ht::instances[instance].xhatch = {values[0], values[1]};
}

int TOL_FEAT_ask_instance_kind(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    const hobj::Object& o = call.live(instance);
    // The order matters: target and identifier classes derive from the plain instance class, so
    // asking for that one first would answer plain for all of them.
    if (hobj::is_subclass(o.cls, ht::target_instance_class())) return TOL_FEAT_INSTANCE_TARGET;
    if (hobj::is_subclass(o.cls, ht::ident_instance_class())) {
        const ht::Instance* i = ht::instances.find(instance);
        // Goes from the row to its feature and on to the feature's datum. If a link is missing,
        // the answer is a single identifier; only a datum of the multiple kind gives the other
        // one.
        const ht::Feature* f = i ? ht::feature_row(i->feature) : nullptr;
        const ht::Datum* d = f ? ht::datum_row(f->datum) : nullptr;
        return d && d->kind == TOL_DATUM_MULTIPLE ? TOL_FEAT_INSTANCE_MULTI_IDENT : TOL_FEAT_INSTANCE_SINGLE_IDENT;
    }
    if (hobj::is_subclass(o.cls, ht::instance_class())) return TOL_FEAT_INSTANCE_PLAIN;
    call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance-feature instance", instance);
}

void TOL_FEAT_ask_datum_label_point(unsigned int label, double point[3]) {
    auto call = HOST_ENTRY(label, point);
    call.live(label);
    // Answers the stored point without evaluating the edge, so it is as recent as the last run of
    // follow_edges.
    const ht::Label* l = ht::label_row(label);
    if (!l) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum label", label);
    call.need(point, "the point output");
    std::copy(l->point.begin(), l->point.end(), point);
}

int TOL_FEAT_is_datum_label(unsigned int object) {
    HOST_ENTRY(object);
    // Answers 0 for a dead tag or another kind of object instead of failing, so it can be used to
    // test a tag of unknown kind.
    return ht::label_row(object) ? 1 : 0;
}

void TOL_FEAT_delete_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // Called only for its checks: it fails for a dead tag, another class or a plain instance
    // without data before anything is destroyed.
    ht::need_instance(call, instance);
    ht::destroy_instance(instance);
}

void TOL_FEAT_add_instance_leader(unsigned int instance, unsigned int leader) {
    auto call = HOST_ENTRY(instance, leader);
    // This may be the shared empty row, so it is only read here; the new leader is stored through
    // the table at the end.
    const ht::Instance& i = ht::need_instance(call, instance);
    call.live_of_class(leader, host::product_defs::leader_class(), "a leader");
    // The leader must name this very instance as its owner, since deleting the instance also
    // deletes the leaders made for it.
    if (host::product_defs::leader_owner(leader) != instance)
        call.fail(HOST_ERR_BAD_ARGUMENT, "leader %u was made for another object", leader);
    for (const ht::InstanceLeader& l : i.leaders)
        if (l.leader == leader) call.fail(HOST_ERR_BAD_ARGUMENT, "leader %u is on the instance already", leader);
    if (ht::instance_is_attached(instance))
        call.fail(HOST_ERR_BAD_ARGUMENT, "instance %u is attached: it takes no leader of its own", instance);
    const unsigned int part = hobj::require(instance).part;
    ht::InstanceLeader added{leader, {}};
    // If a segment's line cannot be made, the earlier ones are destroyed and the error goes on:
    // when the third of three fails, two lines are removed and the instance is unchanged.
    try {
        for (const auto& ends : host::product_defs::leader_segments(leader)) {
            unsigned int line = 0;
            ES_create_line_in_part(part, ends.data(), &line);
            added.lines.push_back(line);
        }
    } catch (...) {
        for (unsigned int line : added.lines) hobj::destroy(line);
        throw;
    }
    // The leader enters the row only when all its lines exist. Indexing creates the row for an
    // identifier or target instance that had none.
    ht::instances[instance].leaders.push_back(std::move(added));
}

void TOL_FEAT_ask_instance_leaders(unsigned int instance, int* count, unsigned int** leaders) {
    auto call = HOST_ENTRY(instance, count, leaders);
    const ht::Instance& i = ht::need_instance(call, instance);
    call.need(count, "the count output");
    call.need(leaders, "the leaders output");
    const std::vector<ht::InstanceLeader> live = ht::live_leaders(i);
    unsigned int* block = nullptr;
    if (!live.empty()) {
        block = static_cast<unsigned int*>(SM_alloc(live.size() * sizeof(unsigned int)));
        for (std::size_t k = 0; k < live.size(); ++k) block[k] = live[k].leader;
    }
    *count = static_cast<int>(live.size());
    *leaders = block;
}

void TOL_FEAT_remove_instance_leader(unsigned int instance, int index) {
    auto call = HOST_ENTRY(instance, index);
    // The index counts live leaders, as TOL_FEAT_ask_instance_leaders lists them. An instance
    // without a row has none, so every index is refused and a row is certain to exist further
    // down.
    const std::vector<ht::InstanceLeader> live = ht::live_leaders(ht::need_instance(call, instance));
    if (index < 0 || index >= static_cast<int>(live.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "leader index %d of an instance with %zu leaders", index, live.size());
    const ht::InstanceLeader gone = live[static_cast<std::size_t>(index)];
    // The entry is taken out by its tag, because its place in the row can differ from the index
    // when dead leaders are still listed. This happens before the objects are destroyed, so the
    // row does not name a leader being deleted.
    std::erase_if(ht::instances.edit(instance)->leaders,
                  [&gone](const ht::InstanceLeader& l) { return l.leader == gone.leader; });
    ht::destroy_leader(gone);
}

void TOL_FEAT_add_referenced_objects(unsigned int object, unsigned int set) {
    auto call = HOST_ENTRY(object, set);
    call.live(object);
    // The references are collected first and added at the end, in the order lines, label,
    // annotations. An object that is not an instance contributes only its annotations.
    std::vector<unsigned int> refs;
    if (const ht::Instance* i = ht::instance_row(object)) {
        for (const ht::InstanceLeader& l : ht::live_leaders(*i))
            for (unsigned int line : l.lines)
                if (hobj::is_alive(line)) refs.push_back(line);
        if (ht::label_row(i->label)) refs.push_back(i->label);
    }
    for (unsigned int a : host::annotation::annotations_on(object)) refs.push_back(a);
    // The set is checked before anything goes in.
    OM_ask_tag_set_size(set);
    for (unsigned int t : refs) OM_add_to_tag_set(set, t);
}

}  // extern "C"
