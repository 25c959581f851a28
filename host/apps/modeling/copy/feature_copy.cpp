// Copying features: copyability, outside references, tag maps and the copy
// (see feature_copy.h).
#include "host/apps/modeling/copy/feature_copy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/sets/feature_sets.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/form_place.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/redefine_rows.h"
#include "host/apps/modeling/redefine/redefine_centerlines.h"

namespace host::feature::copy {
namespace {

using tag_t = unsigned int;

struct Maps {
    std::map<int, std::map<tag_t, tag_t>> maps;
    // Per map, the new references given for the references the features
    // took away, in the order the group lists them.
    std::map<int, std::vector<tag_t>> gone;
    int next = 1;
    std::vector<std::pair<tag_t, tag_t>> last;  // the last copy's pairs
    tag_t global = 0;                           // the current feature record
};
Maps& maps() {
    static Maps m;
    return m;
}
const bool registered = (host::register_service_reset("feature copy maps", [] { maps() = Maps{}; }), true);

std::map<tag_t, tag_t>& require_map(const Call& call, int map) {
    auto it = maps().maps.find(map);
    if (it == maps().maps.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no tag map", map);
    return it->second;
}

// Form features: placed on a face with a location and directions (numbers
// 0-2 location, 3-5 direction, 6-8 X direction; references: the placement
// face first when placed).
bool is_form_kind(const std::string& kind) {
    static const char* const kinds[] = {"SIMPLE HOLE", "CBORE_HOLE",     "CSUNK_HOLE",  "BOSS",        "CYL_POCKET",
                                        "RECT_PAD",    "RECT_POCKET",    "RECT_SLOT",   "BALL_SLOT",   "U_SLOT",
                                        "T_SLOT",      "DOVE_TAIL_SLOT", "RECT_GROOVE", "BALL_GROOVE", "U_GROOVE"};
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}
bool is_placed(const Record& r) { return is_form_kind(r.kind) && r.numbers.size() >= 10 && r.numbers[9] != 0; }

// The object of a reference (a kernel face or edge tag), 0 while gone.
tag_t ref_object(int ref) {
    if (tag_t f = FREF_ask_face_of_fref(static_cast<unsigned int>(ref))) return f;
    return EREF_ask_edge_of_eref(static_cast<unsigned int>(ref));
}

std::string cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

using Vec = std::array<double, 3>;
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec unit(Vec v) {
    const double n = std::sqrt(dot(v, v));
    if (n > 0)
        for (double& x : v) x /= n;
    return v;
}

// The frame of a planar face object (origin, X, Y, Z); false for a face
// that is no plane.
struct Frame {
    Vec o, x, y, z;
};
bool face_frame(tag_t face, Frame& f) {
    const int e = kernel::entity_of(face);
    if (e == 0 || !ES_solid_is_a_face(face)) return false;
    int type = 0, sense = 1;
    double p[3], d[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(e, &type, p, d, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return false;
    f.z = unit({d[0] * sense, d[1] * sense, d[2] * sense});
    double box[6];
    ZQ_TOPOL_find_box(e, box);
    Vec c{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const double h = dot({c[0] - p[0], c[1] - p[1], c[2] - p[2]}, f.z);
    f.o = {c[0] - h * f.z[0], c[1] - h * f.z[1], c[2] - h * f.z[2]};
    Vec x{1, 0, 0};
    if (std::fabs(dot(x, f.z)) > 0.999) x = {0, 1, 0};
    const double k = dot(x, f.z);
    f.x = unit({x[0] - k * f.z[0], x[1] - k * f.z[1], x[2] - k * f.z[2]});
    f.y = cross(f.z, f.x);
    return true;
}

// The frame of a datum plane (origin its point, Z its normal, X as a
// face's); false for an object that is no live datum plane.
bool is_datum_plane(tag_t t) { return t != 0 && host::objects::is_alive(t) && host::objects::require(t).type == 197; }
bool plane_frame(tag_t plane, Frame& f) {
    double p[3], n[3];
    if (!is_datum_plane(plane) || !host::profiles::direction_data(plane, p, n)) return false;
    f.z = unit({n[0], n[1], n[2]});
    f.o = {p[0], p[1], p[2]};
    Vec x{1, 0, 0};
    if (std::fabs(dot(x, f.z)) > 0.999) x = {0, 1, 0};
    const double k = dot(x, f.z);
    f.x = unit({x[0] - k * f.z[0], x[1] - k * f.z[1], x[2] - k * f.z[2]});
    f.y = cross(f.z, f.x);
    return true;
}

// The datum plane a form feature stands on (not on a face of its body),
// 0 for none.
tag_t placement_plane(tag_t feature, const Record& r) {
    if (!is_form_kind(r.kind) || is_placed(r)) return 0;
    const DatumPlacement* d = datum_placements().find(feature);
    return d && is_datum_plane(d->plane) ? d->plane : 0;
}
// The live datum planes a hole or slot runs to.
std::vector<tag_t> through_planes(tag_t feature) {
    std::vector<tag_t> out;
    if (const DatumThrough* d = datum_throughs().find(feature))
        for (tag_t plane : d->planes)
            if (is_datum_plane(plane)) out.push_back(plane);
    return out;
}
// The object of a link reference's kernel face or edge, 0 for none.
tag_t link_object(int entity) { return entity != 0 ? kernel::object_of(entity) : 0; }

Vec carry_point(const Frame& a, const Frame& b, const Vec& q) {
    const Vec d{q[0] - a.o[0], q[1] - a.o[1], q[2] - a.o[2]};
    const double lx = dot(d, a.x), ly = dot(d, a.y), lz = dot(d, a.z);
    return {b.o[0] + lx * b.x[0] + ly * b.y[0] + lz * b.z[0], b.o[1] + lx * b.x[1] + ly * b.y[1] + lz * b.z[1],
            b.o[2] + lx * b.x[2] + ly * b.y[2] + lz * b.z[2]};
}
Vec carry_dir(const Frame& a, const Frame& b, const Vec& v) {
    const double lx = dot(v, a.x), ly = dot(v, a.y), lz = dot(v, a.z);
    return {lx * b.x[0] + ly * b.y[0] + lz * b.z[0], lx * b.x[1] + ly * b.y[1] + lz * b.z[1],
            lx * b.x[2] + ly * b.y[2] + lz * b.z[2]};
}
Vec transform(const double m[16], const Vec& v, double w) {
    Vec out{};
    for (int i = 0; i < 3; ++i) out[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2] + m[4 * i + 3] * w;
    return out;
}


// The faces of a kernel edge (or the edges of a face), kernel tags.
std::vector<int> connected(int entity, int cls) {
    int* out = nullptr;
    int n = 0;
    if (KI_idcoen_sm(entity, cls, &out, &n) != 0) return {};
    std::vector<int> v(out, out + n);
    SM_free(out);
    return v;
}

// Where the copies' references come from: the faces that the group's
// features made stand for the faces their copies made at the same place of
// their steps; an edge between faces so mapped for the edge between their
// new faces.
struct GroupFaces {
    std::vector<std::pair<tag_t, tag_t>> made;  // (old feature, its copy)

    // The new face of a face a group member made, 0 for none.
    tag_t face(int old_face) const {
        for (const auto& [old_f, new_f] : made) {
            const Record* a = find(old_f);
            const Record* b = find(new_f);
            if (!a || !b || a->body == 0 || b->body == 0) continue;
            const std::vector<int> was = kernel::faces_made_by_step(kernel::entity_of(a->body), a->step);
            const auto it = std::find(was.begin(), was.end(), old_face);
            if (it == was.end()) continue;
            const std::vector<int> now = kernel::faces_made_by_step(kernel::entity_of(b->body), b->step);
            const auto k = static_cast<std::size_t>(it - was.begin());
            return k < now.size() ? kernel::object_of(now[k]) : 0;
        }
        return 0;
    }
};


// Runs f while the feature's faces or edges that the feature itself took
// away (a chamfer's edges) are back: its step is left out of its body for
// the time of the call, when one of them is gone.
template <class F>
void with_refs_back(const Record& r, F&& f) {
    bool gone = false;
    for (int k : r.refs) gone = gone || ref_object(k) == 0;
    const int body = r.body != 0 && r.step > 0 ? kernel::entity_of(r.body) : 0;
    if (!gone || body == 0) {
        f();
        return;
    }
    ZQ_BODY_skip_step(body, r.step, 1);
    ZQ_BODY_regenerate(body);
    f();
    ZQ_BODY_skip_step(body, r.step, 0);
    ZQ_BODY_regenerate(body);
}


// One outside reference of a group: its entry and, for a face or edge a
// feature works on, that feature and the reference's place among its own.
struct Outside {
    CMCP_parent_t entry{};
    tag_t feature = 0;
    int ref_index = -1;
};

// The outside references of a group (its features sorted in time order,
// each once): each object once, in the order met. One that no longer
// lives (a face or edge the feature itself took away, met while its step
// was left out) is answered as 0: the model holds no object of it.
std::vector<Outside> outside_references(const std::vector<tag_t>& group) {
    const auto in_group = [&](tag_t f) { return std::find(group.begin(), group.end(), f) != group.end(); };
    std::vector<tag_t> group_exps;
    for (tag_t f : group)
        for (tag_t e : find(f)->exps) group_exps.push_back(e);
    std::vector<Outside> out;
    std::vector<std::pair<tag_t, int>> seen;
    const auto add = [&](tag_t ref, int cls, const std::string& text, tag_t feature = 0, int index = -1) {
        if (ref == 0) return;
        if (std::find(seen.begin(), seen.end(), std::make_pair(ref, cls)) != seen.end()) return;
        seen.emplace_back(ref, cls);
        Outside o;
        o.entry.ref = host::objects::is_alive(ref) ? ref : 0;
        o.entry.ref_class = cls;
        const std::string cut = cut255(text);
        std::memcpy(o.entry.description, cut.c_str(), cut.size() + 1);
        o.feature = feature;
        o.ref_index = index;
        out.push_back(o);
    };
    // The feature that made a body (its first step), 0 for none.
    const auto maker = [](tag_t body) -> tag_t {
        if (body == 0 || !host::objects::is_alive(body)) return 0;
        int n = 0;
        unsigned int* fs = nullptr;
        FREC_ask_body_features(body, &n, &fs);
        tag_t m = 0;
        for (int i = 0; i < n && m == 0; ++i)
            if (find(fs[i])->step == 0) m = fs[i];
        SM_free(fs);
        return m;
    };
    for (tag_t f : group) {
        const Record r = *find(f);
        const std::string name = display_name(f);
        bool named_ref = false;
        // The objects and their bodies while any the feature took away
        // are back.
        std::vector<tag_t> objects, bodies;
        with_refs_back(r, [&] {
            for (int k : r.refs) {
                objects.push_back(ref_object(k));
                bodies.push_back(objects.back() != 0 ? ES_solid_ask_body(objects.back()) : 0);
            }
        });
        for (std::size_t i = 0; i < r.refs.size(); ++i) {
            const tag_t o = objects[i];
            if (o == 0) continue;
            const tag_t made_by = maker(bodies[i]);
            if (made_by != 0 && in_group(made_by)) continue;
            named_ref = true;
            if (ES_solid_is_a_face(o)) {
                const char* role = !is_form_kind(r.kind) ? "Face"
                                   : (i == 0 && is_placed(r)) ? "Placement face"
                                                                  : "Through face";
                add(o, CMCP_REF_FACE, std::string(role) + " of " + name, f, static_cast<int>(i));
            } else {
                add(o, CMCP_REF_EDGE, "Edge of " + name, f, static_cast<int>(i));
            }
        }
        // What a form feature keeps beside its record: the datum planes it
        // stands on or runs to, and the face or edge its X direction
        // follows (its link direction reference).
        if (const tag_t plane = placement_plane(f, r)) add(plane, CMCP_REF_OTHER, "Placement datum plane of " + name);
        for (tag_t plane : through_planes(f)) add(plane, CMCP_REF_OTHER, "Through datum plane of " + name);
        if (const LinkRefs* l = link_refs().find(f)) {
            const tag_t o = link_object(link_dir(*l));
            if (o != 0 && host::objects::is_alive(o) && !in_group(maker(ES_solid_ask_body(o))))
                add(o, ES_solid_is_a_face(o) ? CMCP_REF_FACE : CMCP_REF_EDGE, "Direction reference of " + name);
        }
        if (!named_ref && r.body != 0 && r.step != 0 && !in_group(maker(r.body)))
            add(r.body, CMCP_REF_BODY, "Target body of " + name);
        for (tag_t e : r.exps) {
            const host::expr::Expression* x = host::expr::find(e);
            if (!x) continue;
            for (tag_t u : x->uses) {
                const host::expr::Expression* y = host::expr::find(u);
                if (!y || y->system || std::find(group_exps.begin(), group_exps.end(), u) != group_exps.end())
                    continue;
                add(u, CMCP_REF_OTHER, "Expression " + y->name + " used by " + name);
            }
        }
    }
    return out;
}


// The named expressions (neither system nor measured) that the features'
// formulas and their positioning dimensions use, at any depth, in the
// order met; walked without recursion.
std::vector<tag_t> named_exps_used(const std::vector<tag_t>& group) {
    std::vector<tag_t> todo, seen, named;
    for (tag_t f : group) {
        const Record* r = find(f);
        todo.insert(todo.end(), r->exps.begin(), r->exps.end());
        int n = 0;
        unsigned int* cons = nullptr;
        RPO_ask_constraints(f, &n, &cons);
        for (int i = 0; i < n; ++i) {
            const char* cls = RPO_ask_constraint_class(cons[i]);
            if (!cls || std::strcmp(cls, RPO_DIM_CLASS_NAME) != 0) continue;
            int kind = 0, sides[2] = {};
            unsigned int exp = 0, target = 0, tool = 0;
            RPO_ask_dimension(cons[i], &kind, &exp, &target, &tool, sides);
            if (exp != 0) todo.push_back(exp);
        }
        SM_free(cons);
    }
    while (!todo.empty()) {
        const tag_t e = todo.back();
        todo.pop_back();
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
        const host::expr::Expression* x = host::expr::find(e);
        if (!x) continue;
        if (!x->system && x->measure == 0) named.push_back(e);
        todo.insert(todo.end(), x->uses.rbegin(), x->uses.rend());
    }
    return named;
}

// A formula naming the copies' expressions instead of the old ones.
std::string renamed(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
    for (const auto& given : names) text = host::expr::rename_in(text, given.first, given.second);
    return text;
}

// A formula with every name of the pairs replaced by its new one at once
// (no replacement reads another's result).
std::string renamed_at_once(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
    const auto held = [](std::size_t i) { return "kx_copy_held_" + std::to_string(i) + "_"; };
    for (std::size_t i = 0; i < names.size(); ++i) text = host::expr::rename_in(text, names[i].first, held(i));
    for (std::size_t i = 0; i < names.size(); ++i) text = host::expr::rename_in(text, held(i), names[i].second);
    return text;
}

// The copy's formulas that name the old feature's own expressions (a bent
// plate's allowance reads its radius, a cone's half angle its diameters)
// name the copy's own at the same places instead, so that the copy follows
// its own sizes; answers 0 or the expression service's code.
int own_names_of_copy(const Record& old_record, tag_t copy) {
    const Record& made = *find(copy);
    std::vector<std::pair<std::string, std::string>> names;
    for (std::size_t i = 0; i < old_record.exps.size() && i < made.exps.size(); ++i) {
        const host::expr::Expression* was = host::expr::find(old_record.exps[i]);
        const host::expr::Expression* now = host::expr::find(made.exps[i]);
        if (was && now && was->name != now->name) names.emplace_back(was->name, now->name);
    }
    if (names.empty()) return 0;
    for (tag_t e : made.exps) {
        const host::expr::Expression* x = host::expr::find(e);
        if (!x) continue;
        const std::string text = renamed_at_once(x->formula, names);
        if (text == x->formula) continue;
        if (int code = host::expr::edit(e, text)) return code;
    }
    return 0;
}

// The copies' own named expressions in one part: each named expression
// the copied formulas use is made again there under a name free in that
// part and none of the old names (the old name, else the old name and
// "_1", "_2" ...), with its formula (or the change routine's text) naming
// the copies; `names` maps each old name to its copy's.
int copy_named_exps(tag_t part, const std::vector<tag_t>& named, FREC_copy_change_cb_t change, void* change_data,
                    std::vector<std::pair<std::string, std::string>>& names) {
    std::vector<std::string> old_names;
    for (tag_t e : named) old_names.push_back(host::expr::find(e)->name);
    // A name is free when the part has none of it, no earlier copy took
    // it and it is no other old name (so the renames never chain).
    const auto taken = [&](const std::string& n, const std::string& self) {
        if (host::expr::lookup(part, n) != 0) return true;
        for (const auto& given : names)
            if (given.second == n) return true;
        return n != self && std::find(old_names.begin(), old_names.end(), n) != old_names.end();
    };
    std::vector<std::string> formulas;
    for (tag_t e : named) {
        const host::expr::Expression* x = host::expr::find(e);
        std::string name = x->name;
        for (int k = 1; taken(name, x->name); ++k) name = x->name + "_" + std::to_string(k);
        names.emplace_back(x->name, name);
        std::string text = x->formula;
        if (change) {
            char* given = nullptr;
            if (int code = change(e, &given, change_data)) return code;
            if (given) {
                text = given;
                SM_free(given);
            }
        }
        formulas.push_back(text);
    }
    // Made once what they use is made (the uses among them first).
    std::vector<bool> done(named.size(), false);
    for (std::size_t left = named.size(); left > 0;) {
        const std::size_t before = left;
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (done[i]) continue;
            bool ready = true;
            for (tag_t u : host::expr::find(named[i])->uses) {
                const auto at = std::find(named.begin(), named.end(), u);
                if (at != named.end() && !done[static_cast<std::size_t>(at - named.begin())]) ready = false;
            }
            if (!ready) continue;
            const std::string text = renamed(formulas[i], names);
            tag_t made = 0;
            if (int code = host::expr::create(part, names[i].second, text, &made)) return code;
            done[i] = true;
            --left;
        }
        if (left == before) return FEAT_ERR_BAD_PARAMETERS;
    }
    return 0;
}
}  // namespace

bool kind_copyable(const std::string& kind) {
    // An instance set's copies are made from sources it keeps beside its
    // record, which the copy does not map: it is not copied on its own.
    if (kind == "CIRCULAR_ISET" || kind == "LINEAR_ISET") return false;
    const Kind* k = find_kind(kind);
    if (k == nullptr || k->build == nullptr || k->built_by_its_service) return false;
    // Data kept beside the record that the copy could not hand on.
    const DataBeside* beside = find_data_beside(kind);
    return beside == nullptr || beside->copy != nullptr;
}

bool copyable(tag_t feature) {
    const Record* r = find(feature);
    if (!r || r->meta || is_inactive(feature)) return false;
    return kind_copyable(r->kind);
}

}  // namespace host::feature::copy

namespace hc = host::feature::copy;
namespace hf = host::feature;

extern "C" {

int FMA_can_be_copied(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return hc::copyable(feature) ? 1 : 0;
}

int UDF_frec_is_a_udf_component(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    if (!r) return 0;
    if (r->kind == "UDF" || r->kind == "UDF_TOOL") return 1;
    if (UDF_ask_udf_of_meta_frec(feature) != 0) return 1;
    return UDFS_frec_is_a_def_member(feature);
}

int UDFS_frec_is_a_group(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    return FSET_frec_is_a_group(feature);
}

unsigned int ISET_ask_iset_of_instance(unsigned int instance) {
    [[maybe_unused]] auto call = HOST_ENTRY(instance);
    if (!hf::find(instance)) return 0;
    return ui_get_iset_feature(instance);
}

int ISET_is_a_transform_iset_frec(unsigned int set) {
    [[maybe_unused]] auto call = HOST_ENTRY(set);
    const hf::Record* r = hf::find(set);
    return r && (r->kind == "CIRCULAR_ISET" || r->kind == "LINEAR_ISET") ? 1 : 0;
}

void CMCP_ask_ext_parents_of_frec(const unsigned int* features, int count, int flag1, int flag2,
                                  CMCP_parent_t** entries, int* n_entries, int* set) {
    auto call = HOST_ENTRY(features, count, entries, n_entries);
    (void)flag1;
    (void)flag2;
    call.need(entries, "the entries output");
    call.need(n_entries, "the count output");
    call.need(set, "the set output");
    *entries = nullptr;
    *n_entries = 0;
    *set = 0;
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative feature count %d", count);
    if (count > 0) call.need(features, "the features");
    std::vector<hc::tag_t> group(features, features + count);
    for (hc::tag_t f : group)
        if (!hf::find(f)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", f);
    std::sort(group.begin(), group.end(), [](hc::tag_t a, hc::tag_t b) { return FREC_sort_frecs(a, b) < 0; });
    group.erase(std::unique(group.begin(), group.end()), group.end());
    std::vector<CMCP_parent_t> out;
    for (const hc::Outside& o : hc::outside_references(group)) out.push_back(o.entry);
    *set = OM_create_set();
    for (const CMCP_parent_t& e : out)
        if (e.ref != 0) OM_add_to_set(*set, e.ref);
    if (out.empty()) return;
    *entries = static_cast<CMCP_parent_t*>(SM_alloc(out.size() * sizeof(CMCP_parent_t)));
    std::copy(out.begin(), out.end(), *entries);
    *n_entries = static_cast<int>(out.size());
}

int CMCP_create_map(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    const int id = hc::maps().next++;
    hc::maps().maps[id];
    return id;
}

void CMCP_delete_map(int map) {
    auto call = HOST_ENTRY(map);
    hc::require_map(call, map);
    hc::maps().maps.erase(map);
    hc::maps().gone.erase(map);
}

void CMCP_map_insert(int map, unsigned int old_ref, unsigned int new_ref) {
    auto call = HOST_ENTRY(map, old_ref, new_ref);
    hc::require_map(call, map)[old_ref] = new_ref;
}

void CMCP_map_remove(int map, unsigned int old_ref) {
    auto call = HOST_ENTRY(map, old_ref);
    hc::require_map(call, map).erase(old_ref);
}

unsigned int CMCP_map_lookup(int map, unsigned int old_ref) {
    auto call = HOST_ENTRY(map, old_ref);
    const auto& m = hc::require_map(call, map);
    const auto it = m.find(old_ref);
    return it == m.end() ? 0 : it->second;
}

void CMCP_map_append_for_gone(int map, unsigned int new_ref) {
    auto call = HOST_ENTRY(map, new_ref);
    hc::require_map(call, map);
    hc::maps().gone[map].push_back(new_ref);
}

int CMCP_map_count(void) { return static_cast<int>(hc::maps().maps.size()); }

unsigned int MOD_UI_ask_ref_of_disp_entity(unsigned int entity) {
    [[maybe_unused]] auto call = HOST_ENTRY(entity);
    if (!host::objects::is_alive(entity)) return 0;
    if (ES_solid_is_a_face(entity) || ES_solid_is_a_edge(entity) || ES_solid_is_a_body(entity)) return entity;
    return 0;
}

void CMCP_insert_ref_object_to_map(unsigned int ref_object, unsigned int new_ref, int map) {
    auto call = HOST_ENTRY(ref_object, new_ref, map);
    hc::require_map(call, map)[ref_object] = new_ref;
}

void CMCP_add_imply_object_to_map(unsigned int ref_object, unsigned int new_ref, int map, int set) {
    auto call = HOST_ENTRY(ref_object, new_ref, map, set);
    auto& m = hc::require_map(call, map);
    if (!host::objects::is_alive(ref_object) || !host::objects::is_alive(new_ref)) return;
    if (!(ES_solid_is_a_face(ref_object) || ES_solid_is_a_edge(ref_object))) return;
    const hc::tag_t body = ES_solid_ask_body(ref_object);
    const hc::tag_t new_body = ES_solid_ask_body(new_ref);
    if (body == 0 || new_body == 0 || m.count(body)) return;
    if (set != 0 && OM_is_in_set(set, body)) return;
    m[body] = new_body;
}

int FREC_copy_features(int option1, int option2, const double transform[16], const unsigned int* features, int count,
                       int map, int keep_set, FREC_copy_position_cb_t position, FREC_copy_change_cb_t change,
                       void* change_data) {
    auto call = HOST_ENTRY(features, count, map, keep_set);
    (void)option1;
    (void)option2;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative feature count %d", count);
    if (count > 0) call.need(features, "the features");
    const std::map<hc::tag_t, hc::tag_t> mapping = map != 0 ? hc::require_map(call, map) : std::map<hc::tag_t, hc::tag_t>{};
    const std::vector<hc::tag_t> given_for_gone = map != 0 ? hc::maps().gone[map] : std::vector<hc::tag_t>{};
    std::vector<unsigned int> kept;
    if (keep_set != 0) {
        int n = 0;
        unsigned int* objects = nullptr;
        OM_flatten_set(keep_set, &n, &objects);
        kept.assign(objects, objects + n);
        SM_free(objects);
    }
    std::vector<hc::tag_t> group(features, features + count);
    hc::tag_t part = 0;
    for (hc::tag_t f : group) {
        if (!host::objects::is_alive(f) || !hf::find(f)) return FEAT_ERR_NOT_A_FEATURE;
        if (!hc::copyable(f)) return FEAT_ERR_BAD_PARAMETERS;
        const hc::tag_t p = host::objects::require(f).part;
        if (part != 0 && p != part) return FEAT_ERR_BAD_PARAMETERS;
        part = p;
    }
    std::sort(group.begin(), group.end(), [](hc::tag_t a, hc::tag_t b) { return FREC_sort_frecs(a, b) < 0; });
    group.erase(std::unique(group.begin(), group.end()), group.end());
    static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double* m = transform ? transform : kIdentity;
    const auto mapped = [&](hc::tag_t o) -> hc::tag_t {
        if (std::find(kept.begin(), kept.end(), o) != kept.end()) return o;
        const auto it = mapping.find(o);
        return it != mapping.end() && it->second != 0 ? it->second : o;
    };
    // The references the features took away (listed as 0) take the new
    // references given for them, in the order the group lists them; one
    // given none (0) cannot be copied.
    std::map<std::pair<hc::tag_t, int>, hc::tag_t> for_gone;
    {
        std::size_t k = 0;
        for (const hc::Outside& o : hc::outside_references(group))
            if (o.entry.ref == 0 && o.ref_index >= 0) {
                for_gone[{o.feature, o.ref_index}] = k < given_for_gone.size() ? given_for_gone[k] : 0;
                ++k;
            }
    }

    // With a change routine (an instance of a definition) the copies get
    // their own named expressions: made once per part they go to.
    const std::vector<hc::tag_t> named = change ? hc::named_exps_used(group) : std::vector<hc::tag_t>{};
    std::map<hc::tag_t, std::vector<std::pair<std::string, std::string>>> own_names;

    const host::ModelSnapshot before = host::snapshot_model();
    std::vector<std::pair<hc::tag_t, hc::tag_t>> made;
    bool positioned = false;
    int answer = 0;
    // The copy's own failures and the errors raised in it (its callbacks'
    // included) are its answer; the model is then as before.
    const int raised = hf::caught([&] { answer = [&]() -> int {
    const auto failed = [&](int code) { return code; };
    for (hc::tag_t f : group) {
        const hf::Record r = *hf::find(f);
        std::vector<std::string> formulas;
        for (hc::tag_t e : r.exps) {
            const host::expr::Expression* x = host::expr::find(e);
            std::string text = x ? x->formula : "0";
            if (change) {
                char* given = nullptr;
                if (int code = change(e, &given, change_data)) return failed(code);
                if (given) {
                    text = given;
                    SM_free(given);
                }
            }
            formulas.push_back(text);
        }
        std::vector<hc::tag_t> refs;
        hc::GroupFaces group_faces{made};
        // A face or edge a member made becomes the one its copy made.
        const auto map_face = [&](hc::tag_t face) {
            if (const hc::tag_t n = group_faces.face(host::kernel::entity_of(face))) return n;
            return mapped(face);
        };
        // Faces or edges the feature itself took away (a chamfer's edges)
        // come back while its step is left out.
        bool gone = false;
        for (int k : r.refs) gone = gone || hc::ref_object(k) == 0;
        const int body_entity = r.body != 0 && r.step > 0 ? host::kernel::entity_of(r.body) : 0;
        const bool step_left_out = gone && body_entity != 0;
        if (step_left_out) {
            ZQ_BODY_skip_step(body_entity, r.step, 1);
            ZQ_BODY_regenerate(body_entity);
        }
        // The old objects and the copy's, for the data kept beside.
        std::vector<std::pair<hc::tag_t, hc::tag_t>> objects;
        for (std::size_t i = 0; i < r.refs.size(); ++i) {
            const hc::tag_t o = hc::ref_object(r.refs[i]);
            if (o == 0) return failed(FEAT_ERR_BAD_REFERENCE);
            // None given: the faces around it may still map it (an edge at
            // a member's foot), else the copy is refused below.
            if (const auto g = for_gone.find({f, static_cast<int>(i)}); g != for_gone.end() && g->second != 0) {
                const hc::tag_t given = g->second;
                const bool same_class = host::objects::is_alive(given) &&
                                        (ES_solid_is_a_edge(o) ? ES_solid_is_a_edge(given) : ES_solid_is_a_face(given));
                if (!same_class) return failed(FEAT_ERR_BAD_PARAMETERS);
                refs.push_back(given);
                objects.emplace_back(o, given);
                continue;
            }
            hc::tag_t n = mapped(o);
            if (n == o && ES_solid_is_a_face(o)) n = map_face(o);
            if (n == o && ES_solid_is_a_edge(o)) {
                const std::vector<int> faces = hc::connected(host::kernel::entity_of(o), ZQ_CLASS_FACE);
                std::vector<hc::tag_t> new_faces;
                bool moved = false;
                for (int f : faces) {
                    const hc::tag_t old_face = host::kernel::object_of(f);
                    const hc::tag_t new_face = map_face(old_face);
                    moved = moved || new_face != old_face;
                    new_faces.push_back(new_face);
                }
                if (moved && new_faces.size() == 2) {
                    const std::vector<int> a = hc::connected(host::kernel::entity_of(new_faces[0]), ZQ_CLASS_EDGE);
                    const std::vector<int> b = hc::connected(host::kernel::entity_of(new_faces[1]), ZQ_CLASS_EDGE);
                    for (int e : a)
                        if (std::find(b.begin(), b.end(), e) != b.end()) {
                            n = host::kernel::object_of(e);
                            break;
                        }
                    if (n == o) return failed(FEAT_ERR_BAD_REFERENCE);
                }
            }
            refs.push_back(n);
            objects.emplace_back(o, n);
        }
        if (step_left_out) {
            ZQ_BODY_skip_step(body_entity, r.step, 0);
            ZQ_BODY_regenerate(body_entity);
        }
        // The datum planes a form feature stands on or runs to are mapped
        // as its references are (one given no new plane stays); one given
        // an object that is no datum plane cannot be copied.
        const hc::tag_t old_plane = hc::placement_plane(f, r);
        const hc::tag_t new_plane = old_plane != 0 ? mapped(old_plane) : 0;
        if (old_plane != 0 && !hc::is_datum_plane(new_plane)) return failed(FEAT_ERR_BAD_PARAMETERS);
        std::vector<hc::tag_t> new_through;
        for (hc::tag_t plane : hc::through_planes(f)) {
            new_through.push_back(mapped(plane));
            if (!hc::is_datum_plane(new_through.back())) return failed(FEAT_ERR_BAD_PARAMETERS);
        }
        std::vector<double> numbers = r.numbers;
        if ((hc::is_placed(r) && !refs.empty()) || old_plane != 0) {
            hc::Frame a, b;
            const hc::tag_t old_face = old_plane == 0 ? hc::ref_object(r.refs[0]) : 0;
            hc::Vec loc{numbers[0], numbers[1], numbers[2]}, dir{numbers[3], numbers[4], numbers[5]},
                xd{numbers[6], numbers[7], numbers[8]};
            const bool carried = old_plane != 0
                                     ? new_plane != old_plane && hc::plane_frame(old_plane, a) && hc::plane_frame(new_plane, b)
                                     : refs[0] != old_face && hc::face_frame(old_face, a) && hc::face_frame(refs[0], b);
            if (carried) {
                loc = hc::carry_point(a, b, loc);
                dir = hc::carry_dir(a, b, dir);
                xd = hc::carry_dir(a, b, xd);
            }
            loc = hc::transform(m, loc, 1);
            dir = hc::transform(m, dir, 0);
            xd = hc::transform(m, xd, 0);
            for (int i = 0; i < 3; ++i) {
                numbers[static_cast<std::size_t>(i)] = loc[static_cast<std::size_t>(i)];
                numbers[static_cast<std::size_t>(3 + i)] = dir[static_cast<std::size_t>(i)];
                numbers[static_cast<std::size_t>(6 + i)] = xd[static_cast<std::size_t>(i)];
            }
        }
        hc::tag_t target = 0;
        if (r.step != 0 || r.sign != FEAT_SIGN_NEW) {
            if (!refs.empty())
                target = ES_solid_ask_body(refs[0]);
            else if (r.body != 0)
                target = mapped(r.body);
        }
        const hc::tag_t new_part = target != 0 ? host::objects::require(target).part : part;
        if (!named.empty() && !own_names.count(new_part))
            if (int code = hc::copy_named_exps(new_part, named, change, change_data, own_names[new_part]))
                return failed(code);
        const auto& names = own_names[new_part];
        for (std::string& text : formulas) text = hc::renamed(text, names);
        hc::tag_t copy = 0;
        {
            // The copy runs to its planes while it is built, as a new form
            // feature does.
            hf::form::planes_being_made() = new_through;
            struct Done {
                ~Done() { hf::form::planes_being_made().clear(); }
            } done;
            if (int code = hf::create_built(new_part, r.kind, formulas, numbers, refs, target, r.sign, &copy))
                return failed(code);
        }
        if (int code = hc::own_names_of_copy(r, copy)) return failed(code);
        made.emplace_back(f, copy);
        // Any object the copy's rows name, mapped as its references are: a
        // face or edge a member made becomes its copy's, an edge between
        // mapped faces the edge between the new ones; one that maps to
        // nothing stays itself.
        const hc::GroupFaces with_copy{made};
        const auto map_beside = [&](hc::tag_t o) -> hc::tag_t {
            if (o == 0) return 0;
            hc::tag_t n = mapped(o);
            if (n != o) return n;
            if (ES_solid_is_a_face(o)) {
                const hc::tag_t g = with_copy.face(host::kernel::entity_of(o));
                return g != 0 ? g : o;
            }
            if (!ES_solid_is_a_edge(o)) return o;
            std::vector<hc::tag_t> faces;
            bool moved = false;
            for (int k : hc::connected(host::kernel::entity_of(o), ZQ_CLASS_FACE)) {
                const hc::tag_t old_face = host::kernel::object_of(k);
                const hc::tag_t g = with_copy.face(k);
                faces.push_back(g != 0 ? g : mapped(old_face));
                moved = moved || faces.back() != old_face;
            }
            if (!moved || faces.size() != 2) return o;
            const std::vector<int> a = hc::connected(host::kernel::entity_of(faces[0]), ZQ_CLASS_EDGE);
            const std::vector<int> b = hc::connected(host::kernel::entity_of(faces[1]), ZQ_CLASS_EDGE);
            for (int e : a)
                if (std::find(b.begin(), b.end(), e) != b.end()) return host::kernel::object_of(e);
            return o;
        };
        // A form feature's rows beside its record: the datum planes, its
        // link references (tool face and direction reference, their slot
        // and flip) and its positioning centerlines (the copy's own, drawn
        // where it stands).
        if (new_plane != 0) hf::datum_placements()[copy] = {new_plane};
        if (!new_through.empty()) {
            const hf::DatumThrough* was = hf::datum_throughs().find(f);
            hf::DatumThrough d{new_through, was && was->planes_first, {}};
            hf::datum_plane_numbers(new_through, &d.seen);
            hf::datum_throughs()[copy] = std::move(d);
        }
        if (const hf::LinkRefs* l = hf::link_refs().find(f)) {
            hf::LinkRefs n;
            n.slot = l->slot;
            n.flip = l->flip;
            const hc::tag_t tool = map_beside(hc::link_object(hf::link_tool(*l)));
            const hc::tag_t dir = map_beside(hc::link_object(hf::link_dir(*l)));
            n.tool = tool != 0 ? host::kernel::entity_of(tool) : 0;
            n.dir = dir != 0 ? host::kernel::entity_of(dir) : 0;
            hf::link_refs()[copy] = n;
        }
        if (const hf::FeatureLines* lines = hf::feature_centerlines().find(f)) {
            bool live = false;
            for (hc::tag_t line : lines->lines) live = live || host::objects::is_alive(line);
            if (live) {
                int n_lines = 0;
                unsigned int* copy_lines = nullptr;
                RPO_CL_get_centerlines(copy, &n_lines, &copy_lines);
                SM_free(copy_lines);
            }
        }
        // What the kind's service keeps beside the record goes with it.
        if (const hf::DataBeside* beside = hf::find_data_beside(r.kind); beside && beside->copy) {
            if (r.body != 0) objects.emplace_back(r.body, FREC_ask_body(copy));
            beside->copy(f, copy, [&](hc::tag_t o) {
                for (const auto& pair : objects)
                    if (pair.first == o) return pair.second;
                return mapped(o);
            });
        }
        // Its positioning dimensions: each made again on the copy, its
        // target mapped as the references are and its tool (a face or edge
        // the feature made, or its location) the copy's own, with its
        // formula (or the text the change routine gives). A dimension whose
        // target maps to nothing of the copy's body is left out: the copy
        // stands where it was carried.
        if (hc::is_placed(r)) {
            int n_cons = 0;
            unsigned int* cons = nullptr;
            RPO_ask_constraints(f, &n_cons, &cons);
            const std::vector<hc::tag_t> constraints(cons, cons + n_cons);
            SM_free(cons);
            const hc::GroupFaces now{made};
            const hc::tag_t copy_body = FREC_ask_body(copy);
            const auto map_target = [&](hc::tag_t o) -> hc::tag_t {
                hc::tag_t n = mapped(o);
                if (n == o && ES_solid_is_a_face(o)) n = map_face(o);
                if (n == o && ES_solid_is_a_edge(o)) {
                    std::vector<hc::tag_t> faces;
                    for (int k : hc::connected(host::kernel::entity_of(o), ZQ_CLASS_FACE)) {
                        const hc::tag_t old_face = host::kernel::object_of(k);
                        const hc::tag_t m2 = map_face(old_face);
                        faces.push_back(m2 != old_face ? m2 : mapped(old_face));
                    }
                    if (faces.size() == 2) {
                        const std::vector<int> a = hc::connected(host::kernel::entity_of(faces[0]), ZQ_CLASS_EDGE);
                        const std::vector<int> b = hc::connected(host::kernel::entity_of(faces[1]), ZQ_CLASS_EDGE);
                        for (int e : a)
                            if (std::find(b.begin(), b.end(), e) != b.end()) n = host::kernel::object_of(e);
                    }
                }
                return n != 0 && ES_solid_ask_body(n) == copy_body ? n : 0;
            };
            // A centerline of a member: its copy's centerline of the same
            // place (made when first asked), 0 for none.
            const auto copy_centerline = [&](hc::tag_t line) -> hc::tag_t {
                const hf::CenterLine* c = hf::centerline_rows().find(line);
                if (!c) return 0;
                hc::tag_t owner_copy = 0;
                for (const auto& pair : made)
                    if (pair.first == c->feature) owner_copy = pair.second;
                if (owner_copy == 0) return 0;
                int n_lines = 0;
                unsigned int* lines = nullptr;
                RPO_CL_get_centerlines(owner_copy, &n_lines, &lines);
                hc::tag_t found = 0;
                for (int i = 0; i < n_lines; ++i)
                    if (const hf::CenterLine* d = hf::centerline_rows().find(lines[i]); d && d->which == c->which)
                        found = lines[i];
                SM_free(lines);
                return found;
            };
            for (hc::tag_t c : constraints) {
                const char* cls = RPO_ask_constraint_class(c);
                if (!cls || std::strcmp(cls, RPO_DIM_CLASS_NAME) != 0) continue;
                int kind = 0, sides[2] = {};
                unsigned int exp = 0, target = 0, tool = 0;
                RPO_ask_dimension(c, &kind, &exp, &target, &tool, sides);
                hc::tag_t new_target = target != 0 ? copy_centerline(target) : 0;
                if (new_target == 0 && target != 0) new_target = map_target(target);
                if (new_target == 0) continue;
                hc::tag_t new_tool = 0;
                if (tool != 0) {
                    new_tool = ES_solid_is_a_face(tool) ? now.face(host::kernel::entity_of(tool)) : copy_centerline(tool);
                    if (new_tool == 0) continue;
                }
                const host::expr::Expression* x = host::expr::find(exp);
                std::string text = x ? x->formula : std::string();
                if (change && exp != 0) {
                    char* given = nullptr;
                    if (int code = change(exp, &given, change_data)) return failed(code);
                    if (given) {
                        text = given;
                        SM_free(given);
                    }
                }
                text = hc::renamed(text, names);
                unsigned int made_dim = 0;
                if (int code = RPO_create_dimension(copy, kind, new_target, new_tool, text.empty() ? nullptr : text.c_str(),
                                                    &made_dim))
                    return failed(code);
                if (const hf::DimQualifiers* q = hf::dimension_qualifiers().find(c))
                    hf::dimension_qualifiers()[made_dim] = *q;
                positioned = true;
            }
        }
        if (position) {
            int result = 0;
            const int answer = position(copy, &result);
            if (answer != 0) return failed(answer);
            if (result == FREC_COPY_FAILED_POSITION || result == FREC_COPY_FAILED_UDF)
                return failed(FEAT_ERR_BAD_REFERENCE);
            if (result == FREC_COPY_POSITIONED) positioned = true;
        }
    }
    if (positioned) hf::update();
    return 0;
    }(); });
    const int code = raised != 0 ? raised : answer;
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    hc::maps().last = std::move(made);
    return 0;
}

void FREC_ask_last_copy(int* count, unsigned int** old_features, unsigned int** new_features) {
    auto call = HOST_ENTRY(count, old_features, new_features);
    call.need(count, "the count output");
    call.need(old_features, "the old features output");
    call.need(new_features, "the new features output");
    const auto& last = hc::maps().last;
    *count = static_cast<int>(last.size());
    *old_features = nullptr;
    *new_features = nullptr;
    if (last.empty()) return;
    *old_features = static_cast<unsigned int*>(SM_alloc(last.size() * sizeof(unsigned int)));
    *new_features = static_cast<unsigned int*>(SM_alloc(last.size() * sizeof(unsigned int)));
    for (std::size_t i = 0; i < last.size(); ++i) {
        (*old_features)[i] = last[i].first;
        (*new_features)[i] = last[i].second;
    }
}

unsigned int RPO_ask_link_face_of_frec(unsigned int feature, int index) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature, index);
    const hf::Record* r = hf::find(feature);
    if (!r || !hc::is_placed(*r) || index < 0 || static_cast<std::size_t>(index) >= r->refs.size()) return 0;
    return hc::ref_object(r->refs[static_cast<std::size_t>(index)]);
}

void FREC_set_global_feature_record(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    hc::maps().global = feature;
}

unsigned int FREC_ask_global_feature_record(void) { return hc::maps().global; }

}  // extern "C"
