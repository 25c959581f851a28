// Mating conditions: the host's record, instance paths, validation, the
// solve (host/numeric/rigid_fit.h does the fit), storage and the section
// "MCON". See mating.h.
#include "host/apps/assembly/mating.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/modeling/bodybuild/promotion.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/rigid_fit.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

HOST_CODE_TEXTS(HOST_MC_CODES);

namespace host::assembly::detail {
namespace {

namespace pf = host::part_file;
namespace ho = host::occurrences;

const OM_class_t kMcClass = host::objects::register_class("OCC_mating_condition_c", OM_CLASS_OBJECT);
// The class by which OM_ask_referencing_top_objects asks for part
// occurrences (those of the tree are of the occurrence classes).
const OM_class_t kPartOccQueryClass = host::objects::register_class("OCC_part_occurrence_c", OM_CLASS_OBJECT);
// The comma expression makes the registration run while the program's static objects are being set
// up. It has to stay below kMcClass, because initialisers in one source file run from top to
// bottom and this one uses that class number.
const bool mc_kind_known = (host::part_rules::register_known_kind(kMcClass, 0, 0, 0, "MCON"), true);

// An object as a stored condition keeps it: its tag, or, for one read
// from a file that lies in another part (or stood for an occurrence of
// the tree), that part's file name (without directory) and the entity id,
// by which it is found once that part is loaded.
struct Ref {
    // A tag other than 0 decides alone: resolve then checks only whether that object is alive and
    // does not fall back on file and eid. References built from a caller's record have just the
    // tag; those read by file name have tag 0 and the other two fields.
    tag_t tag = 0;
    std::string file;
    std::uint32_t eid = 0;
};

// The host's own copy of one constraint of a caller's record. stored_of fills it and fill_record
// turns it back; strings and vectors own their contents here, so the caller may free its record
// afterwards.
struct StoredConstraint {
    // The three words are carried from the record to the file and back without being interpreted
    // here.
    int word_1 = 0, word_2 = 0, word_3 = 0;
    unsigned char mate_type = 0, from_type = 0, to_type = 0, sub_type = 0;
    // In help_points bit 1 says that from_help holds a point and bit 2 that to_help does, as build
    // tests them. The second from and second to objects have no help point.
    unsigned char second_from_type = 0, second_to_type = 0, help_points = 0;
    Ref from, to, second_from, second_to;
    std::vector<Ref> from_path, to_path, second_from_path, second_to_path;
    bool text_given = false;
    std::string text;
    double from_help[3] = {0, 0, 0}, to_help[3] = {0, 0, 0};
    // Not written to the file: read_mcs works it out again from the mate type, so a status that a
    // caller stored does not outlast saving and loading.
    int status = 0;
};

struct Mc {
    // The component that the condition places. The condition object is created in the part that
    // owns this instance, and OCC_create_mc refuses a second condition for the same instance.
    tag_t instance = 0;
    bool text_given = false;
    std::string text;
    bool suppressed = false;
    std::vector<StoredConstraint> constraints;
};
host::TagTable<Mc>& mcs() {
    // The table is made at first use and not deleted, so it can still be reached while other
    // static objects are being destroyed at program exit.
    static auto* const t = new host::TagTable<Mc>("mating conditions");
    return *t;
}

// Makes the table exist from program start instead of at the first mating condition.
const bool tables_made = (mcs(), true);

std::string base_name(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Answers 0 for a reference that cannot be followed now. For one kept by file name this may be
// temporary: the result is not stored in the reference, so the same call finds the object once its
// part is loaded.
tag_t resolve(const Ref& r) {
    if (r.tag != 0) return host::objects::is_alive(r.tag) ? r.tag : 0;
    if (r.file.empty()) return 0;
    for (tag_t p : host::parts::loaded_parts()) {
        const host::objects::PartInfo* info = host::objects::part_info(p);
        // Names are compared without their directories, so a part is still found after its
        // directory was moved. If two loaded parts share a leaf name, the first one that has the
        // entity id is taken.
        if (!info || base_name(info->file) != r.file) continue;
        const tag_t t = host::objects::tag_of_eid(r.eid, p);
        const host::objects::Object* o = host::objects::find(t);
        // The found object must belong to the part being looked at; otherwise the search goes on
        // with the next loaded part.
        if (o && o->part == p) return t;
    }
    return 0;
}

bool is_mc(tag_t t) {
    const host::objects::Object* o = host::objects::find(t);
    return o && o->cls == kMcClass && mcs().find(t) != nullptr;
}

// Relies on call.fail not returning: the last line dereferences the table entry without testing it
// again.
const Mc& require_mc(const host::Call& call, tag_t mc) {
    call.live(mc);
    if (!is_mc(mc)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no mating condition", mc);
    return *mcs().find(mc);
}

// ---- Paths ----

std::vector<tag_t> path_of_occ(tag_t occ) {
    // Walks from the occurrence up to the root and collects the instances, which come out bottom
    // first and are reversed at the end. With instance 10 under the root and 20 below it, the walk
    // gathers 20, 10 and answers {10, 20}. The root has no instance and adds nothing, so its path
    // is empty, as is that of a tag that is no node.
    std::vector<tag_t> out;
    for (tag_t n = occ; n != 0;) {
        const Node* node = nodes().find(n);
        if (!node) return {};
        if (node->instance != 0) out.push_back(node->instance);
        n = node->parent;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// The part occurrence at the end of the path (the root for an empty one);
// 0 when it leads nowhere.
tag_t occ_of_path(const std::vector<tag_t>& path) {
    // The tree is brought up to date first, since the walk depends on the current children of each
    // node.
    refresh_tree();
    tag_t cur = session().root;
    for (tag_t i : path) {
        // A 0 inside the path stands for an instance that could not be resolved. The walk must
        // stop there, as going on from the last good node would name the wrong component.
        if (cur == 0 || i == 0) return 0;
        cur = child_by_instance(cur, i);
    }
    return cur;
}

std::vector<tag_t> path_tags(const ASSY_ipath_t& p) {
    std::vector<tag_t> out;
    // A null array gives an empty path whatever the count says, and so does a count of 0 or less.
    for (int k = 0; k < p.count && p.instances; ++k) out.push_back(p.instances[k]);
    return out;
}

// Overwrites p without freeing what it held. The block comes from SM_alloc and passes to whoever
// owns the record; an empty path gives count 0 and a null pointer instead of an empty block.
void hand_path(const std::vector<tag_t>& tags, ASSY_ipath_t& p) {
    p.count = static_cast<int>(tags.size());
    p.word = 0;
    p.instances = nullptr;
    if (tags.empty()) return;
    p.instances = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), p.instances);
}

void hand_list(const std::vector<tag_t>& tags, int* count, unsigned int** out) {
    *count = static_cast<int>(tags.size());
    *out = nullptr;
    if (tags.empty()) return;
    *out = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), *out);
}

// ---- Geometry ----

// Where an object is seen: the prototype and the place that carries its
// own space into the displayed part's.
struct Seen {
    tag_t proto = 0;
    ho::Place place;
    std::vector<tag_t> path;  // the instances down to its part occurrence
};

// Finds out which object carries the geometry and how it lies in the displayed part. False means
// the object is dead, its path leads nowhere or no place is known; out may then be partly filled
// and must not be used.
bool seen(tag_t object, const std::vector<tag_t>& path, Seen& out) {
    if (object == 0 || !host::objects::is_alive(object)) return false;
    // An occurrence of geometry already knows its place in the tree, so its own path is used and
    // the one passed in is ignored. A part occurrence is left to the code below.
    if (OCC_is_occurrence(object) && !OCC_is_part_occurrence(object)) {
        const ho::Place* p = ho::place_of(object);
        if (!p) return false;
        out.proto = p->prototype;
        out.place = *p;
        out.path = path_of_occ(ho::part_occurrence_of(object));
        return out.proto != 0;
    }
    out.proto = object;
    out.path = path;
    // With an empty path the object is taken to lie in the displayed part itself, and the place
    // keeps its default value.
    if (path.empty()) return true;
    const tag_t occ = occ_of_path(path);
    if (occ == 0) return false;
    const ho::Place* p = ho::place_of(occ);
    if (!p) return false;
    out.place = *p;
    return true;
}

using hostnum::Geometry;
using hostnum::Shape;

// The result goes through a local array, so p can be both input and output without a coordinate
// being overwritten while it is still needed.
void place_point(const ho::Place& pl, double p[3]) {
    double o[3];
    pl.point(p, o);
    std::copy(o, o + 3, p);
}
void place_direction(const ho::Place& pl, double d[3]) {
    double o[3];
    pl.direction(d, o);
    std::copy(o, o + 3, d);
}
// A point of the displayed part's space in the place's own.
void unplace_point(const ho::Place& pl, const double p[3], double out[3]) {
    const double v[3] = {p[0] - pl.origin[0], p[1] - pl.origin[1], p[2] - pl.origin[2]};
    for (int j = 0; j < 3; ++j) out[j] = pl.rows[j] * v[0] + pl.rows[3 + j] * v[1] + pl.rows[6 + j] * v[2];
}

bool finite3(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

int kernel_entity(tag_t object) {
    unsigned int o = object;
    int e = 0;
    es7010_(&o, &e);
    return e;
}

// The geometry of the object as its type says, in the displayed part's
// space; false when the object is not of the type (or gives none).
bool geometry_of(int type, const Seen& s, bool have_help, const double help[3], Geometry& g) {
    const host::objects::Object* o = host::objects::find(s.proto);
    if (!o) return false;
    switch (type) {
        case MC_GEOM_POINT:
            if (o->type != HOST_TYPE_POINT) return false;
            g.shape = Shape::point;
            ES_ask_coordinates_of_point(s.proto, g.point);
            break;
        case MC_GEOM_LINE: {
            if (o->type == HOST_TYPE_LINE) {
                double a[3], b[3];
                ES_ask_coordinates_of_line(s.proto, a, b);
                // A line is kept as its start point and the vector to its end, which is not
                // brought to unit length here. From (1, 2, 0) to (4, 2, 0) gives the point (1, 2,
                // 0) and the direction (3, 0, 0).
                g = {Shape::line, {a[0], a[1], a[2]}, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, 0};
                break;
            }
            if (o->type != HOST_TYPE_SOLID || !ES_solid_is_a_edge(s.proto)) return false;
            int ct = 0;
            double r = 0;
            g.shape = Shape::line;
            ZQ_EDGE_ask_curve_data(kernel_entity(s.proto), &ct, g.point, g.direction, &r);
            // The curve data are fetched before the kind of curve is known, so this test is what
            // keeps a curved edge from passing as a line.
            if (ct != ZQ_CURVE_LINE) return false;
            break;
        }
        case MC_GEOM_PLANE:
        case MC_GEOM_CYLINDER:
        case MC_GEOM_CONE:
        case MC_GEOM_SPHERE:
        case MC_GEOM_FREE_FORM: {
            // Plane, cylinder, cone, sphere and free-form geometry are all taken from a face of a
            // solid; a solid object that is an edge or a whole body is refused.
            if (o->type != HOST_TYPE_SOLID || !ES_solid_is_a_face(s.proto)) return false;
            const int face = kernel_entity(s.proto);
            if (face == 0) return false;
            int st = 0, sense = 1;
            double r = 0, r2 = 0;
            ZQ_FACE_ask_data(face, &st, g.point, g.direction, &r, &r2, &sense);
            g.radius = r;
            if (type == MC_GEOM_FREE_FORM) {
                // A free-form face has no single plane, so the help point must say where the
                // tangent plane touches. Without a finite one the constraint is refused; this also
                // rules out free-form for the second from and second to objects, which build
                // passes without help.
                if (!have_help || !finite3(help)) return false;
                double local[3], uv[2] = {0, 0}, n[3];
                int found = 0, surface = 0;
                unplace_point(s.place, help, local);
                KI_clpten(local, face, uv, &found);
                if (!found) return false;
                ZQ_FACE_ask_surf(face, &surface);
                KI_enpops(surface, uv[0], uv[1], g.point, n);
                // The face's normal: the surface's, turned when the face
                // runs against it.
                for (int k = 0; k < 3; ++k) g.direction[k] = sense < 0 ? -n[k] : n[k];
                g.shape = Shape::plane;
                g.radius = 0;
                break;
            }
            const int want = type == MC_GEOM_PLANE      ? ZQ_SURF_PLANE
                             : type == MC_GEOM_CYLINDER ? ZQ_SURF_CYLINDER
                             : type == MC_GEOM_CONE     ? ZQ_SURF_CONE
                                                        : ZQ_SURF_SPHERE;
            // The surface found must be of the kind the constraint names: a record that says
            // cylinder is refused when its face is a cone, rather than solved as something else.
            if (st != want) return false;
            if (type == MC_GEOM_PLANE) {
                g.shape = Shape::plane;
                // Only a plane has its direction turned with the face's sense, because mate and
                // align differ in which way the normals point. For the round surfaces the
                // direction is left as the kernel gives it.
                if (sense < 0)
                    for (double& d : g.direction) d = -d;
            } else {
                g.shape = type == MC_GEOM_CYLINDER ? Shape::cylinder : type == MC_GEOM_CONE ? Shape::cone : Shape::sphere;
            }
            break;
        }
        case MC_GEOM_DATUM_PLANE:
        case MC_GEOM_DATUM_AXIS:
            if (o->type != (type == MC_GEOM_DATUM_PLANE ? HOST_TYPE_DATUM_PLANE : HOST_TYPE_DATUM_AXIS)) return false;
            if (!host::profiles::direction_data(s.proto, g.point, g.direction)) return false;
            g.shape = type == MC_GEOM_DATUM_PLANE ? Shape::plane : Shape::line;
            break;
        default: return false;
    }
    // Up to here the values are in the prototype's space. A point takes the whole place, a
    // direction goes through the place's separate direction function.
    place_point(s.place, g.point);
    place_direction(s.place, g.direction);
    return finite3(g.point) && finite3(g.direction);
}

// Decides which kinds take part in the solve. The others up to MC_TANGENT may be stored, but get
// status 0 and are not solved. The first test relies on the numeric order of the MC_ constants, so
// a new kind numbered below MC_ANGLE would count as solved.
bool solved_kind(int kind) { return kind <= MC_ANGLE || kind == MC_CENTRE || kind == MC_TANGENT; }

// To be called only for kinds that solved_kind accepts: any other kind would silently come out as
// tangent.
hostnum::Relation relation_of(int kind) {
    switch (kind) {
        case MC_MATE: return hostnum::Relation::mate;
        case MC_ALIGN: return hostnum::Relation::align;
        case MC_DISTANCE: return hostnum::Relation::distance;
        case MC_PARALLEL: return hostnum::Relation::parallel;
        case MC_PERPENDICULAR: return hostnum::Relation::perpendicular;
        case MC_ANGLE: return hostnum::Relation::angle;
        case MC_CENTRE: return hostnum::Relation::centre;
        default: return hostnum::Relation::tangent;
    }
}

// For MC_CENTRE the sub-type tells how many objects each side has: 0 is one to one, 1 one to two,
// 2 two to one and 3 two to two. So sub-types 2 and 3 need a second from object, and 1 and 3 a
// second to object.
bool uses_second_from(const ASSY_mc_constraint_t& c) {
    return c.mate_type == MC_CENTRE && (c.sub_type == 2 || c.sub_type == 3);
}
bool uses_second_to(const ASSY_mc_constraint_t& c) {
    // An angle of sub-type 0 also needs a second to object, which has to pass the same checks as
    // the others.
    return (c.mate_type == MC_CENTRE && (c.sub_type == 1 || c.sub_type == 3)) ||
           (c.mate_type == MC_ANGLE && c.sub_type == 0);
}

bool contains(const std::vector<tag_t>& path, tag_t instance) {
    return std::find(path.begin(), path.end(), instance) != path.end();
}

// The part that a condition of the instance lives in (the instance's
// parent); its expressions give the values.
tag_t part_of_instance(tag_t instance) {
    const host::objects::Object* o = host::objects::find(instance);
    return o ? o->part : 0;
}

// Checks the record and builds the relations of its solved kinds; the
// MC_STRUCT_ status, *detail the constraint at fault. *all_solved false
// when a kind is kept but not solved.
int build(const assy_mc_t& mc, std::vector<hostnum::RelationSpec>* out, int* detail, bool* all_solved) {
    *detail = -1;
    *all_solved = true;
    // This range check comes before the constraint array is touched. It also protects stored_of,
    // which loops to num_constraints without a check of its own and is therefore called only after
    // build has succeeded.
    if (mc.num_constraints < 1 || mc.num_constraints > ASSY_MC_MAX_CONSTRAINTS) return MC_STRUCT_NO_CONSTRAINTS;
    if (mc.mated_instance == 0 || !host::objects::is_alive(mc.mated_instance) ||
        !instances().find(mc.mated_instance))
        return MC_STRUCT_NO_INSTANCE;
    const tag_t part = part_of_instance(mc.mated_instance);
    for (int i = 0; i < mc.num_constraints; ++i) {
        *detail = i;
        const ASSY_mc_constraint_t& c = mc.constraints[i];
        // One object of the constraint together with the place in spec where its geometry goes.
        // The pointers lead into the caller's record and into this round's spec, so the list must
        // not outlive the round.
        struct Side {
            tag_t object;
            const ASSY_ipath_t* path;
            int type;
            bool from;
            bool help;
            const double* point;
            Geometry* g;
        };
        hostnum::RelationSpec spec;
        std::vector<Side> sides = {
            {c.from_object, &c.from_path, c.from_type, true, (c.help_points & 1) != 0, c.from_help_point, &spec.from},
            {c.to_object, &c.to_path, c.to_type, false, (c.help_points & 2) != 0, c.to_help_point, &spec.to}};
        if (uses_second_from(c))
            sides.push_back({c.second_from_object, &c.second_from_path, c.second_from_type, true, false, nullptr,
                             &spec.second_from});
        if (uses_second_to(c))
            sides.push_back({c.second_to_object, &c.second_to_path, c.second_to_type, false, false, nullptr,
                             &spec.second_to});
        std::vector<Seen> seens(sides.size());
        // The checks run in a fixed order over all sides: first that the objects can be found,
        // then inside or outside, then geometry. A constraint with several mistakes thus reports
        // the earliest group, not the first side that has one.
        for (std::size_t k = 0; k < sides.size(); ++k)
            if (!seen(sides[k].object, path_tags(*sides[k].path), seens[k])) return MC_STRUCT_NO_OBJECT;
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // A from object must lie in the component being moved and a to object outside it. If
            // both moved together, no motion of the component could change how they lie to each
            // other. The test looks for the mated instance anywhere on the path, so objects deeper
            // inside the component count as inside.
            const bool inside = contains(seens[k].path, mc.mated_instance);
            if (sides[k].from && !inside) return MC_STRUCT_FROM_OUTSIDE;
            if (!sides[k].from && inside) return MC_STRUCT_TO_INSIDE;
        }
        if (c.mate_type > MC_TANGENT) return MC_STRUCT_BAD_GEOMETRY;
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const int type = sides[k].type;
            // Kinds below 3 carry no help points: no tangent plane.
            if (type == MC_GEOM_FREE_FORM && c.mate_type < 3) return MC_STRUCT_BAD_GEOMETRY;
            if (!geometry_of(type, seens[k], sides[k].help, sides[k].point, *sides[k].g))
                return MC_STRUCT_BAD_GEOMETRY;
        }
        if (c.mate_type == MC_DISTANCE || c.mate_type == MC_ANGLE) {
            double v = 0;
            // The text is evaluated as an expression in the part that owns the instance. Without a
            // text, or with an empty one, the value stays 0; a text that cannot be evaluated is
            // reported as bad geometry.
            if (c.text_given && c.text && *c.text && EXP_ask_value_of_exp_str(part, c.text, &v) != 0)
                return MC_STRUCT_BAD_GEOMETRY;
            spec.value = v;
        }
        // Such a constraint has passed the object and geometry checks above but adds no relation.
        // The caller must look at all_solved before fitting, as out then describes only part of
        // the condition.
        if (!solved_kind(c.mate_type)) {
            *all_solved = false;
            continue;
        }
        spec.relation = relation_of(c.mate_type);
        spec.sub_type = c.sub_type;
        // Each side may be good on its own while the pair does not suit the relation, so the
        // finished combination is checked once more before it is added.
        if (!hostnum::relation_takes(spec)) return MC_STRUCT_BAD_GEOMETRY;
        out->push_back(spec);
    }
    *detail = 0;
    return MC_STRUCT_OK;
}

// ---- Records ----


void free_path(ASSY_ipath_t& p) {
    SM_free(p.instances);
    p = {0, nullptr, 0};
}

// The references hold tags only; file name and entity id are worked out when the condition is
// written.
std::vector<Ref> refs_of(const ASSY_ipath_t& p) {
    std::vector<Ref> out;
    for (tag_t t : path_tags(p)) out.push_back({t, "", 0});
    return out;
}

// Keeps the length and order of the path: an instance that cannot be found becomes 0 and is not
// dropped. {10, missing, 30} gives {10, 0, 30}, which occ_of_path then answers with 0 instead of
// following a shorter, wrong path.
std::vector<tag_t> tags_of(const std::vector<Ref>& refs) {
    std::vector<tag_t> out;
    for (const Ref& r : refs) out.push_back(resolve(r));
    return out;
}

// Makes a copy independent of the record, null texts becoming empty ones. The record must have
// passed build, since num_constraints is used here as it stands.
Mc stored_of(const assy_mc_t& r) {
    Mc m;
    m.instance = r.mated_instance;
    m.text_given = r.text_given != 0;
    m.text = r.text ? r.text : "";
    m.suppressed = r.suppressed != 0;
    for (int i = 0; i < r.num_constraints; ++i) {
        const ASSY_mc_constraint_t& c = r.constraints[i];
        StoredConstraint s;
        s.word_1 = c.word_1;
        s.word_2 = c.word_2;
        s.word_3 = c.word_3;
        s.mate_type = c.mate_type;
        s.from_type = c.from_type;
        s.to_type = c.to_type;
        s.sub_type = c.sub_type;
        s.second_from_type = c.second_from_type;
        s.second_to_type = c.second_to_type;
        s.help_points = c.help_points;
        s.from = {c.from_object, "", 0};
        s.to = {c.to_object, "", 0};
        s.second_from = {c.second_from_object, "", 0};
        s.second_to = {c.second_to_object, "", 0};
        s.from_path = refs_of(c.from_path);
        s.to_path = refs_of(c.to_path);
        s.second_from_path = refs_of(c.second_from_path);
        s.second_to_path = refs_of(c.second_to_path);
        s.text_given = c.text_given != 0;
        s.text = c.text ? c.text : "";
        std::copy(c.from_help_point, c.from_help_point + 3, s.from_help);
        std::copy(c.to_help_point, c.to_help_point + 3, s.to_help);
        s.status = c.status;
        m.constraints.push_back(std::move(s));
    }
    return m;
}

// ---- Moving the component ----

void mul(const double a[16], const double b[16], double out[16]) {
    // The product is built in a local array because move_instance passes the same matrix as input
    // and output.
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::copy(r, r + 16, out);
}

void place_transform(const ho::Place& p, double t[16], bool inverse) {
    if (!inverse) {
        to_transform(p.rows, p.origin, t);
        return;
    }
    // The rows of a place are the prototype's axes; the transform's
    // rotation block has them as columns. Its inverse: the transpose and
    // -R^T origin.
    double fwd[16];
    to_transform(p.rows, p.origin, fwd);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t[4 * i + j] = fwd[4 * j + i];
        // Entries 3, 7 and 11 of a transform hold its shift. For an unturned place with origin (5,
        // 0, 0) the first round gives -(1*5 + 0 + 0) = -5, which takes the point (5, 0, 0) back to
        // (0, 0, 0).
        t[4 * i + 3] = -(fwd[i] * fwd[3] + fwd[4 + i] * fwd[7] + fwd[8 + i] * fwd[11]);
    }
    t[12] = t[13] = t[14] = 0;
    t[15] = 1;
}

// Moves the instance so that its occurrence (seen through the from path)
// moves by the motion, given in the displayed part's space.
void move_instance(tag_t instance, const std::vector<tag_t>& from_path, const double motion[16]) {
    // The path is cut just before the instance, which leaves the way to its parent. For the path
    // {10, 20, 30} and instance 20 this is {10}.
    std::vector<tag_t> to_it;
    for (tag_t i : from_path) {
        if (i == instance) break;
        to_it.push_back(i);
    }
    const tag_t parent = occ_of_path(to_it);
    // Both matrices start as the identity and stay so for a component directly under the root,
    // whose parent space is already that of the displayed part.
    double q[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, qi[16];
    std::copy(q, q + 16, qi);
    if (const ho::Place* p = parent ? ho::place_of(parent) : nullptr; p && parent != session().root) {
        place_transform(*p, q, false);
        place_transform(*p, qi, true);
    }
    Instance& inst = *instances().edit(instance);
    double ti[16], m[16];
    to_transform(inst.rows, inst.origin, ti);
    // An instance keeps its place relative to its parent, so the motion has to be expressed in the
    // parent's space: new = inverse(parent) * motion * parent * old. If the parent is turned by 90
    // degrees about z, a motion of 5 along x in the displayed part becomes a shift of (0, -5, 0)
    // in the parent. The order of the products matters.
    mul(qi, motion, m);
    mul(m, q, m);
    mul(m, ti, m);
    double rows[9], origin[3];
    if (!rigid(m, rows, origin)) return;
    std::copy(rows, rows + 9, inst.rows);
    std::copy(origin, origin + 3, inst.origin);
    // The part that owns the instance is the one changed, not the component's own part. The tree
    // is refreshed afterwards so that places asked for later include the move.
    host::parts::mark_modified(host::objects::require(instance).part);
    refresh_tree();
}

// ---- Section "MCON" ----
// A row per mating condition: ref mated instance, u8 text given, str
// text, u8 suppressed, u32 count; per constraint: i32 words 1, 2, 3, u8
// mate type, from type, to type, sub-type, second from type, second to
// type, help points; refs from, to, second from, second to; paths from,
// to, second from, second to (u32 count, refs); u8 text given, str text;
// 6 f64 help points. A ref: u8 0 none, 1 u32 number in the file, 2 str
// part file name and u32 entity id (an object of another part, or the
// prototype of an occurrence).

void write_ref(pf::Writer& row, const pf::SaveContext& ctx, const Ref& r) {
    const tag_t t = resolve(r);
    if (t == 0) {
        // The object's part is not loaded at the moment. Writing the name and id back unchanged
        // keeps the link through a load and save without that part; a plain tag whose object has
        // died becomes "none".
        if (!r.file.empty()) {
            row.u8(2);
            row.str(r.file);
            row.u32(r.eid);
        } else {
            row.u8(0);
        }
        return;
    }
    if (ctx.written(t)) {
        row.u8(1);
        row.u32(ctx.index(t));
        return;
    }
    // An object that is not in this file is written through its prototype. On reading, the
    // reference therefore leads to the prototype and not to the occurrence, and seen finds its
    // place through the path stored with the constraint.
    tag_t proto = t;
    if (OCC_is_occurrence(t) && !OCC_is_part_occurrence(t)) {
        const ho::Place* p = ho::place_of(t);
        proto = p ? p->prototype : 0;
    }
    const host::objects::Object* o = host::objects::find(proto);
    const host::objects::PartInfo* info = o ? host::objects::part_info(o->part) : nullptr;
    if (!info) {
        row.u8(0);
        return;
    }
    row.u8(2);
    row.str(base_name(info->file));
    row.u32(o->eid);
}

Ref read_ref(pf::Reader& row, const pf::LoadContext& ctx) {
    const int kind = row.u8();
    if (kind == 0) return {};
    if (kind == 1) return {ctx.tag_of(row.u32()), "", 0};
    // An unknown kind ends the reading, because the length of what follows it cannot be known.
    if (kind != 2) throw pf::FormatError("a mating condition's object reference");
    Ref r;
    r.file = row.str();
    r.eid = row.u32();
    return r;
}

void write_path(pf::Writer& row, const pf::SaveContext& ctx, const std::vector<Ref>& path) {
    row.u32(static_cast<std::uint32_t>(path.size()));
    for (const Ref& r : path) write_ref(row, ctx, r);
}

std::vector<Ref> read_path(pf::Reader& row, const pf::LoadContext& ctx) {
    const std::uint32_t n = row.u32();
    // Each reference takes at least the one byte of its kind, so a count above the bytes left must
    // be damage. With 40 bytes left, a count of 1000 is refused before the loop starts.
    if (n > row.left()) throw pf::FormatError("a mating condition's path");
    std::vector<Ref> out;
    for (std::uint32_t k = 0; k < n; ++k) out.push_back(read_ref(row, ctx));
    return out;
}

void write_mcs(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Mc* m = mcs().find(t);
        if (!m) return;
        write_ref(row, ctx, {m->instance, "", 0});
        row.u8(m->text_given ? 1 : 0);
        row.str(m->text);
        row.u8(m->suppressed ? 1 : 0);
        row.u32(static_cast<std::uint32_t>(m->constraints.size()));
        for (const StoredConstraint& c : m->constraints) {
            row.i32(c.word_1);
            row.i32(c.word_2);
            row.i32(c.word_3);
            // The order of these bytes and of the lists below is the file format. read_mcs goes
            // through the same fields in the same order, so a change must be made in both places.
            for (unsigned char b : {c.mate_type, c.from_type, c.to_type, c.sub_type, c.second_from_type,
                                    c.second_to_type, c.help_points})
                row.u8(b);
            for (const Ref* r : {&c.from, &c.to, &c.second_from, &c.second_to}) write_ref(row, ctx, *r);
            for (const auto* p : {&c.from_path, &c.to_path, &c.second_from_path, &c.second_to_path})
                write_path(row, ctx, *p);
            row.u8(c.text_given ? 1 : 0);
            row.str(c.text);
            for (double v : c.from_help) row.f64(v);
            for (double v : c.to_help) row.f64(v);
        }
    });
}

void read_mcs(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and go into the table only after the last one was read, so an error
    // in a later row leaves no half-read set of conditions behind.
    std::vector<std::pair<tag_t, Mc>> read;
    pf::read_rows(in, ctx, {"mating conditions", 8 + 1 + 1 + 4 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != kMcClass) throw pf::FormatError("a mating condition of another kind");
        Mc m;
        // Only the tag is kept: the instance is expected in the same file, and a reference by file
        // name would leave 0 here.
        m.instance = read_ref(row, ctx).tag;
        m.text_given = row.u8() != 0;
        m.text = row.str();
        m.suppressed = row.u8() != 0;
        const std::uint32_t n = row.u32();
        // Keeps the stored count within the fixed array of the record, into which fill_record
        // copies without a check.
        if (n > ASSY_MC_MAX_CONSTRAINTS) throw pf::FormatError("too many constraints");
        for (std::uint32_t k = 0; k < n; ++k) {
            StoredConstraint c;
            c.word_1 = row.i32();
            c.word_2 = row.i32();
            c.word_3 = row.i32();
            for (unsigned char* b : {&c.mate_type, &c.from_type, &c.to_type, &c.sub_type, &c.second_from_type,
                                     &c.second_to_type, &c.help_points})
                *b = row.u8();
            for (Ref* r : {&c.from, &c.to, &c.second_from, &c.second_to}) *r = read_ref(row, ctx);
            for (auto* p : {&c.from_path, &c.to_path, &c.second_from_path, &c.second_to_path}) *p = read_path(row, ctx);
            c.text_given = row.u8() != 0;
            c.text = row.str();
            for (double& v : c.from_help) v = row.f64();
            for (double& v : c.to_help) v = row.f64();
            c.status = solved_kind(c.mate_type) ? 1 : 0;
            m.constraints.push_back(std::move(c));
        }
        read.emplace_back(t, std::move(m));
    });
    for (auto& [t, m] : read) mcs()[t] = std::move(m);
}

// Runs at program start, so the section is known before main opens a part.
const bool section_registered = [] {
    pf::register_section({{'M', 'C', 'O', 'N'}, write_mcs, read_mcs});
    return true;
}();

// Writes over the record without freeing texts or paths it already held, so the caller passes an
// empty one. The new blocks are the caller's, to be given back with ASSY__free_assy_mc;
// constraints beyond num_constraints are not touched.
void fill_record(const Mc& m, assy_mc_t* r) {
    r->mated_instance = m.instance;
    r->text_given = m.text_given ? 1 : 0;
    r->text = SM_string_copy(m.text.c_str());
    r->suppressed = m.suppressed ? 1 : 0;
    r->num_constraints = static_cast<int>(m.constraints.size());
    for (std::size_t i = 0; i < m.constraints.size(); ++i) {
        const StoredConstraint& s = m.constraints[i];
        ASSY_mc_constraint_t& c = r->constraints[i];
        c.word_1 = s.word_1;
        c.word_2 = s.word_2;
        c.word_3 = s.word_3;
        c.mate_type = s.mate_type;
        c.from_type = s.from_type;
        c.to_type = s.to_type;
        c.sub_type = s.sub_type;
        c.second_from_type = s.second_from_type;
        c.second_to_type = s.second_to_type;
        c.help_points = s.help_points;
        // Resolved anew at each call: an object whose part is not loaded comes out as 0 and may be
        // found in a later call.
        c.from_object = resolve(s.from);
        c.to_object = resolve(s.to);
        c.second_from_object = resolve(s.second_from);
        c.second_to_object = resolve(s.second_to);
        hand_path(tags_of(s.from_path), c.from_path);
        hand_path(tags_of(s.to_path), c.to_path);
        hand_path(tags_of(s.second_from_path), c.second_from_path);
        hand_path(tags_of(s.second_to_path), c.second_to_path);
        c.text_given = s.text_given ? 1 : 0;
        c.text = SM_string_copy(s.text.c_str());
        std::copy(s.from_help, s.from_help + 3, c.from_help_point);
        std::copy(s.to_help, s.to_help + 3, c.to_help_point);
        c.status = s.status;
    }
}

std::vector<tag_t> all_mcs() {
    std::vector<tag_t> out;
    for (tag_t t : host::objects::live_objects())
        if (is_mc(t)) out.push_back(t);
    return out;
}

}  // namespace
}  // namespace host::assembly::detail

using namespace host::assembly::detail;

extern "C" {

void ASSY__init_assy_mc(assy_mc_t* mc) {
    auto call = HOST_ENTRY(mc);
    call.need(mc);
    // Forgets pointers without freeing them, so this is for a fresh record; one in use goes
    // through ASSY__free_assy_mc, which clears it too.
    std::memset(mc, 0, sizeof *mc);
}

void ASSY__free_assy_mc(assy_mc_t* mc) {
    [[maybe_unused]] auto call = HOST_ENTRY(mc);
    if (!mc) return;
    // The release gives back every block of the record or (when it fails
    // at its entry) none: its blocks go back through the memory service's
    // own take-back, which cannot fail half-way through the record.
    host::memory::take_back(mc->text);
    // Goes over the whole array and not just num_constraints, so blocks are found even if the
    // count was lowered. In return the unused entries must hold null pointers, which
    // ASSY__init_assy_mc provides.
    for (ASSY_mc_constraint_t& c : mc->constraints) {
        host::memory::take_back(c.text);
        for (ASSY_ipath_t* p : {&c.from_path, &c.to_path, &c.second_from_path, &c.second_to_path})
            host::memory::take_back(p->instances);
    }
    std::memset(mc, 0, sizeof *mc);
}

void ASSY_set_constraint_status(assy_mc_t* mc) {
    auto call = HOST_ENTRY(mc);
    call.need(mc);
    // The count comes from the caller and is brought into the array's range; a negative one means
    // no constraints.
    const int n = std::clamp(mc->num_constraints, 0, ASSY_MC_MAX_CONSTRAINTS);
    for (int i = 0; i < n; ++i) mc->constraints[i].status = solved_kind(mc->constraints[i].mate_type) ? 1 : 0;
}

int ASSY_validate_mc_structure(const assy_mc_t* mc, int* detail) {
    auto call = HOST_ENTRY(mc, detail);
    call.need(mc);
    call.need(detail);
    int status;
    if (call.status(status)) return status;
    std::vector<hostnum::RelationSpec> specs;
    bool all = true;
    // detail receives -1 when the fault is in the record as a whole, the index of the constraint
    // at fault otherwise, and 0 when the structure is good. The status must therefore be read
    // first, since 0 can also mean the first constraint.
    const int st = build(*mc, &specs, detail, &all);
    *detail = static_cast<int>(call.int_out(1, *detail));
    return static_cast<int>(call.int_out(0, st));
}

int ASSY_process_mating_list(int count, assy_mc_t** list, int* scratch, unsigned char* found,
                             ASSY_mc_solution_t** solution, int option_a, int option_b) {
    auto call = HOST_ENTRY(count, list, found, solution);
    (void)scratch;
    (void)option_a;
    (void)option_b;
    call.need(found);
    call.need(solution);
    *found = 0;
    *solution = nullptr;
    if (call.outputs() > 0) return static_cast<int>(call.int_out(0, 0));
    if (count != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d mating conditions (one is solved at a time)", count);
    call.need(list);
    const assy_mc_t* mc = call.need(list[0]);
    // Being suppressed, badly structured, not wholly solvable or without a fit is no error here:
    // the answer is 0, with found 0 and a null solution.
    if (mc->suppressed) return 0;
    std::vector<hostnum::RelationSpec> specs;
    int detail = 0;
    bool all = true;
    // A condition with even one unsolved kind is not fitted, as a motion from the remaining
    // constraints would ignore part of what was asked.
    if (build(*mc, &specs, &detail, &all) != MC_STRUCT_OK || !all) return 0;
    const hostnum::RigidFit fit = hostnum::fit_rigid_motion(specs);
    if (fit.outcome == 0) return 0;
    // One block from SM_alloc that passes to the caller. It is cleared first so that fields not
    // set below are 0.
    auto* s = static_cast<ASSY_mc_solution_t*>(SM_alloc(sizeof(ASSY_mc_solution_t)));
    std::memset(s, 0, sizeof *s);
    std::copy(fit.transform, fit.transform + 16, s->transform);
    std::copy(fit.point, fit.point + 3, s->data.solve_point);
    s->data.count_1 = fit.translations;
    s->data.count_2 = fit.rotations;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            s->data.vectors_1[i][k] = fit.translation[i][k];
            s->data.vectors_2[i][k] = fit.rotation[i][k];
        }
    *solution = s;
    *found = 1;
    return fit.outcome;
}

int MC_geom_type_has_help_point(int geom_type) {
    auto call = HOST_ENTRY(geom_type);
    const bool has = geom_type == MC_GEOM_CYLINDER || geom_type == MC_GEOM_SPHERE || geom_type == MC_GEOM_FREE_FORM;
    return static_cast<int>(call.int_out(0, has ? 1 : 0));
}

unsigned int OCC_build_ipath_of_part_occ(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    require_node(call, part_occurrence);
    return host::bodybuild::make_instance_path(path_of_occ(part_occurrence));
}

unsigned int ASSY_ask_constr_from_part_occ(const ASSY_mc_constraint_t* constraint) {
    auto call = HOST_ENTRY(constraint);
    call.need(constraint);
    // The count is tested first because occ_of_path answers the root for an empty path, while a
    // constraint without a path should give 0.
    return constraint->from_path.count > 0 ? occ_of_path(path_tags(constraint->from_path)) : 0;
}
unsigned int ASSY_ask_constr_to_part_occ(const ASSY_mc_constraint_t* constraint) {
    auto call = HOST_ENTRY(constraint);
    call.need(constraint);
    return constraint->to_path.count > 0 ? occ_of_path(path_tags(constraint->to_path)) : 0;
}
unsigned int ASSY_ask_constr_second_from_part_occ(const ASSY_mc_constraint_t* constraint) {
    auto call = HOST_ENTRY(constraint);
    call.need(constraint);
    return constraint->second_from_path.count > 0 ? occ_of_path(path_tags(constraint->second_from_path)) : 0;
}
unsigned int ASSY_ask_constr_second_to_part_occ(const ASSY_mc_constraint_t* constraint) {
    auto call = HOST_ENTRY(constraint);
    call.need(constraint);
    return constraint->second_to_path.count > 0 ? occ_of_path(path_tags(constraint->second_to_path)) : 0;
}

unsigned int OCC_ask_mc_of_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    require_instance(call, instance);
    const tag_t part = part_of_instance(instance);
    // It is enough to search the instance's own part, since OCC_create_mc puts the condition
    // there. Creation runs the same search to keep to one condition per instance.
    for (tag_t t : host::objects::objects_of_part(part))
        if (is_mc(t) && mcs().find(t)->instance == instance) return t;
    return 0;
}

unsigned int OCC_create_mc(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    require_instance(call, instance);
    const tag_t part = part_of_instance(instance);
    for (tag_t t : host::objects::objects_of_part(part))
        if (is_mc(t) && mcs().find(t)->instance == instance)
            call.fail(MC_ERR_HAS_MC, "instance %u has mating condition %u", instance, t);
    const tag_t t = host::objects::create({kMcClass, 0, 0, part});
    mcs()[t].instance = instance;
    host::parts::mark_modified(part);
    return t;
}

void OCC_delete_mc(unsigned int mc) {
    auto call = HOST_ENTRY(mc);
    require_mc(call, mc);
    // The owning part is noted before the object is destroyed, as it is needed afterwards to mark
    // the change.
    const tag_t part = host::objects::require(mc).part;
    mcs().erase(mc);
    host::objects::destroy(mc);
    host::parts::mark_modified(part);
}

unsigned int OCC_ask_mated_instance(unsigned int mc) {
    auto call = HOST_ENTRY(mc);
    return require_mc(call, mc).instance;
}

void ASSY__ask_assy_mc_of_occ_mc(unsigned int mc, assy_mc_t* record) {
    auto call = HOST_ENTRY(mc, record);
    call.need(record);
    fill_record(require_mc(call, mc), record);
}

void ASSY__set_occ_mc_of_assy_mc(unsigned int mc, const assy_mc_t* record, int mode, int* status) {
    auto call = HOST_ENTRY(mc, record, mode, status);
    call.need(record);
    call.need(status);
    const Mc& m = require_mc(call, mc);
    // A condition stays with its instance for life: a record for another instance is an error, not
    // a way to move the condition over.
    if (record->mated_instance != m.instance)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the record places instance %u, the condition instance %u",
                  record->mated_instance, m.instance);
    int st;
    if (call.status(st)) {
        *status = st;
        return;
    }
    std::vector<hostnum::RelationSpec> specs;
    int detail = 0;
    bool all = true;
    // The structure is checked even for a suppressed record, which skips only the solve and the
    // move. On this and the next failure the stored condition and the component stay as they were.
    if (build(*record, &specs, &detail, &all) != MC_STRUCT_OK) {
        *status = MC_ERR_BAD_STRUCTURE;
        return;
    }
    hostnum::RigidFit fit;
    if (!record->suppressed) {
        if (all) fit = hostnum::fit_rigid_motion(specs);
        // Only outcome 1 is accepted, whereas ASSY_process_mating_list hands back a solution for
        // every outcome other than 0. A solution found there may therefore still be refused here.
        if (!all || fit.outcome != 1) {
            *status = MC_ERR_NOT_SOLVED;
            return;
        }
    }
    mcs()[mc] = stored_of(*record);
    host::parts::mark_modified(host::objects::require(mc).part);
    if (!record->suppressed) move_instance(m.instance, path_tags(record->constraints[0].from_path), fit.transform);
    *status = 0;
}

void ASSY_suppress_mc(unsigned int mc, int mode) {
    auto call = HOST_ENTRY(mc, mode);
    require_mc(call, mc);
    if (!mcs().find(mc)->suppressed) mcs().edit(mc)->suppressed = true;
}

void ASSY_unsuppress_mc(int mode, unsigned int mc, int option, int* out) {
    auto call = HOST_ENTRY(mode, mc, option, out);
    require_mc(call, mc);
    if (mcs().find(mc)->suppressed) mcs().edit(mc)->suppressed = false;
    if (out) *out = 0;
}

namespace {
void ask_paths(const host::Call& call, unsigned int mc, int index, bool to, int* count, unsigned int** path,
               int* second_count, unsigned int** second_path) {
    call.need(count);
    call.need(path);
    call.need(second_count);
    call.need(second_path);
    const Mc& m = require_mc(call, mc);
    // The index counts from 0. A new condition has no constraints yet, so every index fails on it.
    if (index < 0 || index >= static_cast<int>(m.constraints.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "constraint %d of %zu", index, m.constraints.size());
    const StoredConstraint& c = m.constraints[static_cast<std::size_t>(index)];
    // Both lists are new blocks for the caller, null when empty. Instances that cannot be found
    // appear as 0, so positions in the path stay true.
    hand_list(tags_of(to ? c.to_path : c.from_path), count, path);
    hand_list(tags_of(to ? c.second_to_path : c.second_from_path), second_count, second_path);
}
}  // namespace

void OCC_ask_to_instance_path(unsigned int mc, int index, int* count, unsigned int** path, int* second_count,
                              unsigned int** second_path) {
    auto call = HOST_ENTRY(mc, index);
    ask_paths(call, mc, index, true, count, path, second_count, second_path);
}

void OCC_ask_from_instance_path(unsigned int mc, int index, int* count, unsigned int** path, int* second_count,
                                unsigned int** second_path) {
    auto call = HOST_ENTRY(mc, index);
    ask_paths(call, mc, index, false, count, path, second_count, second_path);
}

void OM_ask_referencing_top_objects(unsigned int object, int cls, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(object, cls, count, objects);
    call.need(count);
    call.need(objects);
    call.live(object);
    std::vector<tag_t> out;
    if (cls == kMcClass) {
        for (tag_t t : all_mcs()) {
            const Mc& m = *mcs().find(t);
            // A condition refers to the object as its mated instance or through one of its four
            // instance paths. The geometry objects of its constraints are not compared.
            bool refers = m.instance == object;
            for (const StoredConstraint& c : m.constraints)
                for (const auto* p : {&c.from_path, &c.to_path, &c.second_from_path, &c.second_to_path})
                    for (const Ref& r : *p) refers = refers || resolve(r) == object;
            if (refers) out.push_back(t);
        }
    } else if (cls == kPartOccQueryClass && instances().find(object)) {
        refresh_tree();
        // An own stack takes the place of recursion. One instance can give several occurrences,
        // when the part it lies in is itself used more than once, so the walk goes through the
        // whole tree and does not stop at the first match.
        std::vector<tag_t> stack;
        if (session().root != 0) stack.push_back(session().root);
        while (!stack.empty()) {
            const tag_t n = stack.back();
            stack.pop_back();
            if (const Node* node = nodes().find(n); node && node->instance == object) out.push_back(n);
            const std::vector<tag_t> kids = children_of(n);
            // Children are pushed last to first so that the first is taken off next; the result
            // then lists each occurrence before those below it, and brothers in tree order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
    }
    hand_list(out, count, objects);
}

}  // extern "C"
