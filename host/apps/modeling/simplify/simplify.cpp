// Simplify and imprint features (host/apps/modeling/simplify/simplify.h):
// the kernel takes faces off a body or splits faces along a datum plane's
// section; the update makes each again with its body.
#include "host/apps/modeling/simplify/simplify.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/kernel/engine/held_faces.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/simplify.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/queries.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace hk = host::kernel;
namespace ho = host::objects;

constexpr const char* kSimplify = "SIMPLIFY";
constexpr const char* kLoop = "IMPRINT_LOOP";
constexpr const char* kFaces = "IMPRINT_FACES";

// The lists a simplify feature was made with (objects).
struct Simplify {
    // The first list is what goes, the second and third what should stay. A face given as in both
    // lists stands in first and second: only {1}, both {2}, second only {3} gives first {1,2} and
    // second {2,3}.
    std::vector<tag_t> first, second, third, first_edges, second_edges, imprints;
    // The suppression expression, 0 for none.
    tag_t expression = 0;
};
// What an imprint was made with (objects).
struct Imprint {
    std::vector<tag_t> faces;
    // May be 0 after reading a part file, when the plane was gone at saving; the imprint then
    // stays where it is.
    tag_t datum = 0;
};

// Made at first use, so that the registrations run before main can reach it in any order.
host::TagTable<Simplify>& simplifies() {
    static auto* const t = new host::TagTable<Simplify>("simplify lists");
    return *t;
}
host::TagTable<Imprint>& imprints() {
    static auto* const t = new host::TagTable<Imprint>("imprint lists");
    return *t;
}
// The faces a simplify took off (or is taking off): their objects outlive
// the faces, each holding a copy of its face, so that the feature's lists
// keep answering them.
host::TagTable<bool>& taken_off() {
    static auto* const t = new host::TagTable<bool>("faces taken off");
    return *t;
}
// The kernel asks this through the face keeper, for faces of every origin, so an unmarked object
// simply answers false.
bool is_taken_off(unsigned int object) {
    const bool* kept = taken_off().find(object);
    return kept && *kept;
}
// Marks the faces; answers those not marked before.
std::vector<tag_t> mark_taken_off(const std::vector<tag_t>& faces) {
    // The answer lets a failed creation undo exactly its own marks, leaving those of an earlier
    // simplify. A face listed twice is reported once, since the second pass finds it marked.
    std::vector<tag_t> newly;
    for (tag_t f : faces)
        if (!is_taken_off(f)) {
            taken_off()[f] = true;
            newly.push_back(f);
        }
    return newly;
}
void unmark_taken_off(const std::vector<tag_t>& faces) {
    for (tag_t f : faces) taken_off().erase(f);
}
// A simplify that goes lets go of the faces it took off: a face that no
// other simplify of the part lists dies with its face from then on, as
// any face does, instead of living on as a held copy.
void let_go_of_faces(tag_t object) {
    // The destroy listener runs for objects of every sort; those without simplify lists are passed
    // over here.
    const Simplify* dying = simplifies().find(object);
    if (!dying) return;
    std::vector<tag_t> faces;
    // The edge lists are left out, as only faces carry marks. The second list is included because
    // it repeats the faces given as in both lists.
    for (const auto* list : {&dying->first, &dying->second, &dying->third})
        for (tag_t f : *list)
            if (is_taken_off(f)) faces.push_back(f);
    if (faces.empty()) return;
    // Any listed face that still has its object gives the part to search. If none has one, no
    // other simplify is looked at and all the marks found are dropped.
    tag_t part = 0;
    for (tag_t f : faces)
        if (const ho::Object* o = ho::find(f)) part = o->part;
    if (part != 0)
        for (tag_t t : ho::objects_of_part(part)) {
            // The dying feature still has its lists at this point and would otherwise keep its own
            // faces marked.
            const Simplify* other = t != object ? simplifies().find(t) : nullptr;
            if (!other) continue;
            for (const auto* list : {&other->first, &other->second, &other->third})
                for (tag_t f : *list) faces.erase(std::remove(faces.begin(), faces.end(), f), faces.end());
        }
    unmark_taken_off(faces);
}

// Tables first, then the callbacks that read them. Both run during static initialisation, before
// any feature can be made.
const bool tables_made = (simplifies(), imprints(), taken_off(), hk::set_face_keeper(is_taken_off),
                          ho::add_destroy_listener(let_go_of_faces), true);

// Needs a live object, a record of the kind and the lists beside it, so a non-zero answer lets
// callers dereference the record and the lists. The numbers double as ranges: 2 to 3 means either
// imprint.
int kind_of(tag_t feature) {
    const hf::Record* r = ho::is_alive(feature) ? hf::find(feature) : nullptr;
    if (!r) return 0;
    if (r->kind == kSimplify && simplifies().find(feature)) return 1;
    if (r->kind == kLoop && imprints().find(feature)) return 2;
    if (r->kind == kFaces && imprints().find(feature)) return 3;
    return 0;
}

std::vector<tag_t> set_objects(int set) {
    // A set of 0 stands for an empty list and is not handed to the set service.
    if (set == 0) return {};
    int n = 0;
    unsigned int* objects = nullptr;
    OM_flatten_set(set, &n, &objects);
    std::vector<tag_t> out(objects, objects + n);
    // The flattened block belongs to this function; its contents have been copied by now.
    SM_free(objects);
    return out;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Objects of faces (edges: !faces) of one body, that body (0 for none
// given); false for another object.
bool of_body(const std::vector<tag_t>& objects, bool faces, tag_t* body) {
    // The body is both input and output. Passing the same variable through several calls makes all
    // the lists share one body, and presetting it demands that particular body.
    for (tag_t o : objects) {
        if (!ho::is_alive(o) || !(faces ? ES_solid_is_a_face(o) : ES_solid_is_a_edge(o))) return false;
        const tag_t b = ES_solid_ask_body(o);
        // The first object decides the body when none was set; each later one has to agree with
        // it.
        if (*body == 0) *body = b;
        if (b != *body) return false;
    }
    return true;
}

// Order and length are kept, so the result lines up with the objects it came from.
std::vector<int> entities(const std::vector<tag_t>& objects) {
    std::vector<int> out;
    for (tag_t o : objects) out.push_back(hk::entity_of(o));
    return out;
}

// The kernel entities of class cls around an entity.
std::vector<int> around(int entity, int cls) {
    int* e = nullptr;
    int n = 0;
    // A failing query counts as nothing around the entity, and there is then no block to free.
    if (KI_idcoen_sm(entity, cls, &e, &n) != 0) return {};
    std::vector<int> out(e, e + n);
    SM_free(e);
    return out;
}

// The faces of the body beside the faces (sharing an edge), not among them.
std::vector<int> faces_beside(const std::vector<int>& faces) {
    // Goes from each face to its edges and from each edge to the faces on it, dropping the given
    // faces and repeats. For two adjacent faces of a cube that leaves the other four, each once.
    std::vector<int> out;
    for (int f : faces)
        for (int e : around(f, ZQ_CLASS_EDGE))
            for (int g : around(e, ZQ_CLASS_FACE))
                if (!contains(faces, g) && !contains(out, g)) out.push_back(g);
    return out;
}

// Blocks made for a caller, freed when a later step raises before they
// are handed out.
struct Blocks {
    // Owned by this object until hand_over, by the caller afterwards.
    std::vector<void*> made;
    Blocks() = default;
    // A copy would free the same blocks a second time.
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        // Each free has its own try: an exception leaving a destructor ends the program, and one
        // failing block should not keep the rest from being freed.
        for (void* b : made) try {
                SM_free(b);
            } catch (...) {
            }
    }
    template <class T>
    T* keep(T* block) {
        // An empty list comes as null and needs no freeing. The block is returned either way, so
        // the call can wrap an allocation.
        if (block) made.push_back(block);
        return block;
    }
    void hand_over() { made.clear(); }
};

int* tags_block(const std::vector<int>& v) {
    // An empty list becomes null with a count of 0 instead of an empty block.
    if (v.empty()) return nullptr;
    auto* out = static_cast<int*>(SM_alloc(v.size() * sizeof(int)));
    std::copy(v.begin(), v.end(), out);
    return out;
}
unsigned int* objects_block(const std::vector<tag_t>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(v.size() * sizeof(unsigned int)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// True when the edge or face lies in the plane (point, normal): its box's
// corners that bound it along the normal do.
bool on_plane(int edge, const std::vector<double>& plane) {
    // The box holds the three minima, then the three maxima. Each axis adds its smaller share of
    // the signed distance to lo and its larger share to hi. For the plane z = 5 with normal
    // (0,0,1), a box with z from 5 to 5 gives 0 and 0 and passes, while z from 5 to 8 gives hi = 3
    // and fails.
    double box[6];
    ZQ_TOPOL_find_box(edge, box);
    const double* p = &plane[0];
    const double* n = &plane[3];
    // Dividing by the length makes lo and hi true distances even when the normal is not a unit
    // vector, so the tolerance means the same for every plane.
    const double length = std::hypot(n[0], n[1], n[2]);
    double lo = 0, hi = 0;
    for (int i = 0; i < 3; ++i) {
        const double a = (box[i] - p[i]) * n[i] / length, b = (box[i + 3] - p[i]) * n[i] / length;
        lo += std::min(a, b);
        hi += std::max(a, b);
    }
    return lo > -1e-6 && hi < 1e-6;
}


// The edges of an imprint on its body now: the edges in its plane with a
// face off the plane on both sides (where the plane split a face; an edge
// of a face lying in the plane has that face beside it).
std::vector<int> imprint_edges(tag_t feature) {
    // Worked out from the body as it stands, not from stored edges, so the result follows each
    // rebuild. A feature without a record, a kernel body or a six-number plane has none.
    const hf::Record* r = hf::find(feature);
    const int body = r ? hk::entity_of(r->body) : 0;
    if (body == 0 || r->numbers.size() != 6) return {};
    std::vector<int> out;
    for (int e : hk::edges_of(body)) {
        if (!on_plane(e, r->numbers)) continue;
        // On a block from z = 0 to 10, an imprint at z = 5 leaves edges between faces that reach
        // away from the plane, and these count. At z = 10 the rim edges have the top face beside
        // them, which lies in the plane, so they are skipped.
        const std::vector<int> faces = around(e, ZQ_CLASS_FACE);
        if (!faces.empty() &&
            std::none_of(faces.begin(), faces.end(), [&](int f) { return on_plane(f, r->numbers); }))
            out.push_back(e);
    }
    return out;
}

// The simplify request: its lists checked, the body and the faces to take
// off.
struct Request {
    Simplify lists;
    std::vector<tag_t> removed;  // first_only, then in_both
    tag_t body = 0;
    // 0 when the lists can be used; otherwise the entry point returns this code before it changes
    // anything.
    int code = 0;
};

// Declared ahead because the form taking sets is built on the form taking lists, which the preview
// calls directly.
Request request_of(const std::vector<tag_t>& only, const std::vector<tag_t>& both, const std::vector<tag_t>& second,
                   int n_third, const unsigned int third[], std::vector<tag_t> first_edges,
                   std::vector<tag_t> second_edges, std::vector<tag_t> imprint_list, unsigned int expression);

Request request(int first_only, int in_both, int second_only, int n_third, const unsigned int third[],
                int first_edges, int second_edges, int imprint_set, unsigned int expression) {
    return request_of(set_objects(first_only), set_objects(in_both), set_objects(second_only), n_third, third,
                      set_objects(first_edges), set_objects(second_edges), set_objects(imprint_set), expression);
}

Request request_of(const std::vector<tag_t>& only, const std::vector<tag_t>& both, const std::vector<tag_t>& second,
                   int n_third, const unsigned int third[], std::vector<tag_t> first_edges,
                   std::vector<tag_t> second_edges, std::vector<tag_t> imprint_list, unsigned int expression) {
    Request q;
    // Only the first-list faces are taken off. Those of both lists are put in second as well, so
    // the feature can answer both lists as they were given.
    q.removed = only;
    q.removed.insert(q.removed.end(), both.begin(), both.end());
    q.lists.first = q.removed;
    q.lists.second = both;
    q.lists.second.insert(q.lists.second.end(), second.begin(), second.end());
    // Checked before the pointer range below is formed from the array and count.
    if (n_third < 0 || (n_third > 0 && !third)) {
        q.code = FEAT_ERR_BAD_PARAMETERS;
        return q;
    }
    q.lists.third.assign(third, third + n_third);
    q.lists.first_edges = std::move(first_edges);
    q.lists.second_edges = std::move(second_edges);
    q.lists.imprints = std::move(imprint_list);
    q.lists.expression = expression;
    // A simplify that removes nothing is refused.
    if (q.removed.empty()) {
        q.code = FEAT_ERR_BAD_PARAMETERS;
        return q;
    }
    // The one body variable runs through all five lists, so the first removed face settles the
    // body and a face or edge of another body in a later list is refused.
    if (!of_body(q.lists.first, true, &q.body) || !of_body(q.lists.second, true, &q.body) ||
        !of_body(q.lists.third, true, &q.body) || !of_body(q.lists.first_edges, false, &q.body) ||
        !of_body(q.lists.second_edges, false, &q.body))
        q.code = FEAT_ERR_BAD_REFERENCE;
    // Kinds 0 and 1 are no imprint. That test stands first because the record is dereferenced
    // after it.
    for (tag_t i : q.lists.imprints)
        if (kind_of(i) < 2 || hf::find(i)->body != q.body) q.code = FEAT_ERR_BAD_REFERENCE;
    // 0 means no suppression expression and skips the test; anything else must be a live
    // expression object.
    if (expression != 0 && (!ho::is_alive(expression) || OM_ask_class(expression) != OM_CLASS_EXPRESSION))
        q.code = FEAT_ERR_BAD_REFERENCE;
    return q;
}

// The edges that should stay: the boundary and kept edges and the edges of
// the imprints named.
std::vector<int> edges_to_keep(const Simplify& s) {
    // Only the two edge lists enter here. The edges of the named imprints are watched by their
    // count, through imprint_edge_count.
    std::vector<int> out = entities(s.first_edges);
    for (int e : entities(s.second_edges)) out.push_back(e);
    return out;
}

// The count of the split edges of the imprints named.
std::size_t imprint_edge_count(const Simplify& s) {
    // Taken once before the removal and again in outcome; a smaller second count raises the edge
    // warning. It adds over the imprints, so an edge that two of them share counts twice both
    // times.
    std::size_t n = 0;
    for (tag_t i : s.imprints) n += imprint_edges(i).size();
    return n;
}

// What a removal did: the faces that went and the faces beside them that
// stay, and its answer.
struct Outcome {
    std::vector<int> gone, bounding;
    int named = 0;  // of the faces that went, those named
    int code = 0;
};

// Compares the body before (faces, faces beside) with the body now.
Outcome outcome(int body, const std::vector<int>& faces_before, const std::vector<int>& beside,
                const std::vector<int>& removed, const Simplify& s, const std::vector<int>& keep_edges,
                std::size_t imprint_edges_before) {
    // Has to run while the body still shows the removal. The face and edge ids in the arguments
    // were collected before it, and what is missing now is what went.
    Outcome o;
    const std::vector<int> now = hk::faces_of(body);
    for (int f : faces_before)
        if (!contains(now, f)) {
            // Faces can go that nobody named. They are listed with the rest, and the named count
            // keeps the two apart.
            o.gone.push_back(f);
            if (contains(removed, f)) ++o.named;
        }
    // Of the faces that stood beside the named ones, those still on the body bound the place where
    // the faces were.
    for (int f : beside)
        if (contains(now, f) && !contains(o.gone, f)) o.bounding.push_back(f);
    std::vector<int> kept = entities(s.second);
    for (int f : entities(s.third)) kept.push_back(f);
    // A face given as in both lists is in the second list and in the removed ones; it was meant to
    // go, so it is no boundary failure.
    for (int f : kept)
        if (!contains(removed, f) && contains(o.gone, f)) o.code = SIMPL_ERR_BOUNDARY_FACE;
    // A lost boundary face outranks the warnings below, since callers undo the removal for it and
    // keep the result for a warning.
    if (o.code != 0) return o;
    const std::vector<int> edges = hk::edges_of(body);
    for (int e : keep_edges)
        if (!contains(edges, e)) o.code = SIMPL_WARN_EDGE_GONE;
    if (imprint_edge_count(s) < imprint_edges_before) o.code = SIMPL_WARN_EDGE_GONE;
    // The weakest answer, given only when no edge was lost: with 3 faces gone and 2 of them named,
    // one went unasked.
    if (o.code == 0 && static_cast<int>(o.gone.size()) > o.named) o.code = SIMPL_WARN_MORE_FACES;
    return o;
}

// The range counted as the kernel's own failures, 6000 to 6999. The creation and the edit answer
// SIMPL_ERR_NOT_REMOVED for them and pass other codes through.
bool kernel_code(int code) { return code >= 6000 && code < 7000; }

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// The removal: its refs the faces to take off.
void build_simplify(const Call& call, hf::Record& r, const std::vector<double>&) {
    const int body = hk::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the simplify's body has no kernel body");
    ZQ_BODY_remove_faces(body, static_cast<int>(r.refs.size()), r.refs.data());
    // The removal just appended is the body's last step, counted from 0.
    r.step = step_count(body) - 1;
}

// The split: its numbers the plane, its refs the faces.
void build_imprint(const Call& call, hf::Record& r, const std::vector<double>&) {
    const int body = hk::entity_of(r.body);
    // The call below takes pointers to numbers 0 and 3, the point and the normal, so exactly six
    // are required first.
    if (body == 0 || r.numbers.size() != 6) call.fail(FEAT_ERR_BAD_REFERENCE, "the imprint has no body or plane");
    ZQ_BODY_imprint_plane(body, static_cast<int>(r.refs.size()), r.refs.data(), &r.numbers[0], &r.numbers[3]);
    r.step = step_count(body) - 1;
}

// These kinds have no expressions, so there are no values to carry from expressions into their
// steps.
std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kinds_made = [] {
    // The imprints keep six numbers, a point and a normal; the simplify keeps none. A loop imprint
    // takes one face, the others one up to 1048576.
    hf::register_kind({kSimplify, {}, 0, 1, 1 << 20, true, build_simplify, no_numbers});
    hf::register_kind({kLoop, {}, 6, 1, 1, true, build_imprint, no_numbers});
    hf::register_kind({kFaces, {}, 6, 1, 1 << 20, true, build_imprint, no_numbers});
    // Their lists are kept beside the record: they are not copied.
    for (const char* k : {kSimplify, kLoop, kFaces}) hf::register_data_beside(k, nullptr);
    return true;
}();

// ---- part files ----
// Section "SIMP": per simplify feature its six lists and the expression;
// section "IMPR": per imprint its faces, datum and edges. A face the
// feature took off lives on holding a copy of its face and is written like
// any face object (the kernel's section of kept faces holds its face).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

std::vector<tag_t> written(const pf::SaveContext& ctx, const std::vector<tag_t>& objects) {
    std::vector<tag_t> out;
    // A dead object, or one not going into the file, is written as 0 in its place, so the list
    // keeps its length and order.
    for (tag_t o : objects) out.push_back(o != 0 && ho::is_alive(o) && ctx.written(o) ? o : 0);
    return out;
}

std::vector<tag_t> features_of_kind(tag_t part, int lo, int hi) {
    std::vector<tag_t> out;
    for (tag_t f : hf::features_of_part(part))
        if (const int k = kind_of(f); k >= lo && k <= hi) out.push_back(f);
    return out;
}

void write_simplifies(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, features_of_kind(ctx.part, 1, 1), [&](pf::Writer& row, tag_t feature) {
        const Simplify& s = *simplifies().find(feature);
        // The reader takes the lists in this same order and the rows carry no names, so a change
        // here has to be made there too.
        for (const auto* list : {&s.first, &s.second, &s.third, &s.first_edges, &s.second_edges, &s.imprints})
            fields::put_objects(row, ctx, written(ctx, *list));
        // The one-element list puts the expression through the same test as the lists, giving 0
        // when it is not in the file.
        fields::put_object(row, ctx, written(ctx, {s.expression})[0]);
    });
}

void read_simplifies(pf::Reader& in, pf::LoadContext& ctx) {
    // Gathered first and stored only after the last row, so a malformed row leaves neither marks
    // nor lists behind.
    std::vector<std::pair<tag_t, Simplify>> made;
    pf::read_rows(in, ctx, {"simplify features", 4, false}, [&](tag_t feature, pf::Reader& row) {
        if (ho::require(feature).cls != OM_CLASS_FEATURE) throw pf::FormatError("a simplify row of no feature");
        Simplify s;
        for (auto* list : {&s.first, &s.second, &s.third, &s.first_edges, &s.second_edges, &s.imprints})
            *list = fields::get_objects(row, ctx, "a simplify list");
        s.expression = fields::get_object(row, ctx, "a simplify expression");
        made.emplace_back(feature, std::move(s));
    });
    for (auto& entry : made) {
        // Marks the faces again as the creation did, so that the face keeper answers for them in
        // the loaded part. This has to come before the move below, which empties the list.
        mark_taken_off(entry.second.first);
        simplifies()[entry.first] = std::move(entry.second);
    }
}

void write_imprints(pf::Writer& out, const pf::SaveContext& ctx) {
    // Both imprint kinds share the section; which one a feature is follows from its record. The
    // edges are not stored, since imprint_edges finds them on the body.
    pf::write_rows(out, ctx, features_of_kind(ctx.part, 2, 3), [&](pf::Writer& row, tag_t feature) {
        const Imprint& m = *imprints().find(feature);
        fields::put_objects(row, ctx, written(ctx, m.faces));
        fields::put_object(row, ctx, written(ctx, {m.datum})[0]);
    });
}

void read_imprints(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Imprint>> made;
    pf::read_rows(in, ctx, {"imprint features", 4, false}, [&](tag_t feature, pf::Reader& row) {
        if (ho::require(feature).cls != OM_CLASS_FEATURE) throw pf::FormatError("an imprint row of no feature");
        Imprint m;
        m.faces = fields::get_objects(row, ctx, "imprint faces");
        // The loop query takes the first face without a check, so an imprint always needs at least
        // one.
        if (m.faces.empty()) throw pf::FormatError("an imprint without faces");
        m.datum = fields::get_object(row, ctx, "an imprint's datum");
        made.emplace_back(feature, std::move(m));
    });
    for (auto& entry : made) imprints()[entry.first] = std::move(entry.second);
}

const bool sections_registered =
    (pf::register_section({{'S', 'I', 'M', 'P'}, write_simplifies, read_simplifies}),
     pf::register_section({{'I', 'M', 'P', 'R'}, write_imprints, read_imprints}), true);

// Hands out the kernel tags (ZQ_MEMORY_free frees them).
void hand_out(const std::vector<int>& faces, int** out, int* n) {
    *out = tags_block(faces);
    *n = static_cast<int>(faces.size());
}

// The plane of a datum plane object: point then normal.
bool datum_plane(tag_t datum, std::vector<double>* numbers) {
    // A dead or zero datum is caught before the lookup that insists on an object. The update uses
    // this answer to leave imprints alone whose plane is gone.
    if (!ho::is_alive(datum) || ho::require(datum).type != HOST_TYPE_DATUM_PLANE) return false;
    double point[3], m[9];
    DPLANE_ask_point(datum, point);
    DPLANE_ask_matrix(datum, m);
    *numbers = {point[0], point[1], point[2], m[6], m[7], m[8]};
    return true;
}

// The datum plane's feature stands among the imprint's parents in place of
// the one it had (`old`, 0 for none): the imprint follows it and goes when
// it is deleted.
void set_datum_parent(tag_t feature, tag_t old, tag_t datum) {
    // The parents are features while the datum is a plane object, so both are turned into the
    // features that made them. A plane without a feature gives 0 and adds no parent.
    const tag_t was = old != 0 ? MODL_ask_feature_of_rm_entity(old) : 0;
    const tag_t now = MODL_ask_feature_of_rm_entity(datum);
    std::vector<tag_t>& parents = hf::detail::edit(feature)->parents;
    // The old parent goes before the new one is looked for, so an edit that keeps the same plane
    // takes it out and puts it back, ending with one entry.
    if (was != 0) parents.erase(std::remove(parents.begin(), parents.end(), was), parents.end());
    if (now != 0 && std::find(parents.begin(), parents.end(), now) == parents.end()) parents.push_back(now);
}

// Makes an imprint of the kind on the faces (objects of one body).
int create_imprint(const char* kind, const std::vector<tag_t>& faces, tag_t datum, unsigned int* feature) {
    tag_t body = 0;
    if (faces.empty()) return FEAT_ERR_BAD_PARAMETERS;
    // The body starts at 0 here, so the first face picks it and the others have to match.
    if (!of_body(faces, true, &body)) return FEAT_ERR_BAD_REFERENCE;
    std::vector<double> plane;
    if (!datum_plane(datum, &plane)) return FEAT_ERR_BAD_REFERENCE;
    const int code = hf::create_built(ho::require(body).part, kind, {}, plane, faces, body, FEAT_SIGN_NEW, feature);
    if (code != 0) return code;
    // Stored only after the build succeeded. From here on kind_of recognises the feature, which
    // the edits and queries need.
    imprints()[*feature] = Imprint{faces, datum};
    set_datum_parent(*feature, 0, datum);
    return 0;
}

// Gives an imprint other faces (none: keep) and another datum (0: keep)
// and logs it for the next update.
int edit_imprint(tag_t feature, std::vector<tag_t> faces, tag_t datum) {
    const Imprint& now = *imprints().find(feature);
    // Missing arguments are filled from the stored imprint, and the result is then checked like
    // new input, so a kept face or plane that has since died is refused.
    if (faces.empty()) faces = now.faces;
    if (datum == 0) datum = now.datum;
    // Preset with the feature's own body, so faces of another body are refused: an edit cannot
    // move the imprint.
    tag_t body = hf::find(feature)->body;
    if (!of_body(faces, true, &body)) return FEAT_ERR_BAD_REFERENCE;
    std::vector<double> plane;
    if (!datum_plane(datum, &plane)) return FEAT_ERR_BAD_REFERENCE;
    // The record takes the new faces and plane first. If that fails, the lists and the parent
    // still describe the old imprint.
    if (const int code = FEAT_redefine(feature, static_cast<int>(faces.size()), faces.data(), 6, plane.data()))
        return code;
    Imprint& m = imprints()[feature];
    m.faces = std::move(faces);
    // Has to run before the datum is overwritten, since it needs the old one to find the parent to
    // drop.
    set_datum_parent(feature, m.datum, datum);
    m.datum = datum;
    return 0;
}

// At every update, after the datums are placed again: an imprint whose datum
// plane moved takes the plane's place (its step edited, its body made again),
// so an edit of the plane carries the imprint with it. An imprint whose
// plane was deleted stays where it is.
void follow_imprint_planes() {
    if (imprints().size() == 0) return;
    const Call call("SIMPL_follow_imprint_planes", nullptr);
    for (tag_t part : host::parts::loaded_parts()) {
        // Bodies with an edited step, each listed once, so that two moved imprints on one body
        // cost one regeneration.
        std::vector<int> bodies;
        for (tag_t f : features_of_kind(part, 2, 3)) {
            const hf::Record& r = *hf::find(f);
            std::vector<double> plane;
            // Left alone are imprints without a step after the body's first, detached or inactive
            // ones, and those whose plane is gone.
            if (r.step < 1 || r.detached || hf::is_inactive(f) || !datum_plane(imprints().find(f)->datum, &plane))
                continue;
            // The sizes are compared first because the comparison reads as many of the record's
            // numbers as the plane has. Differences up to 1e-9 count as unmoved, which spares a
            // rebuild at every update.
            if (r.numbers.size() == plane.size() &&
                std::equal(plane.begin(), plane.end(), r.numbers.begin(),
                           [](double a, double b) { return std::fabs(a - b) <= 1e-9; }))
                continue;
            const int body = hk::entity_of(r.body);
            std::string text;
            const int code = hf::caught(
                [&] {
                    // The step's parameters 0 to 2 are the point and 3 to 5 the normal, the same
                    // layout as the record's numbers.
                    for (int i = 0; i < 6; ++i) ZQ_BODY_edit_parameter(body, r.step, i, plane[i]);
                },
                &text);
            // Raises with the imprint named, so that the failed update can be traced to this
            // feature.
            if (code != 0) hf::detail::fail_naming(call, f, code, "cannot follow its datum plane: " + text);
            // Kept in step with the kernel; with the old numbers left in place, the next update
            // would take the plane as moved again.
            hf::detail::edit(f)->numbers = std::move(plane);
            if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
        }
        // Waits until all the imprints of the part have been looked at, so each body is made again
        // with all its moved planes in place.
        for (int body : bodies) ZQ_BODY_regenerate(body);
    }
}

const bool planes_followed = (hf::add_follower(follow_imprint_planes), true);

// The imprint of the kinds (lo..hi), failing through call otherwise.
const Imprint& require_imprint(const Call& call, tag_t feature, int lo, int hi) {
    const int k = kind_of(feature);
    if (k < lo || k > hi) call.fail(FEAT_ERR_NOT_A_FEATURE, "tag %u is no imprint feature of the kind", feature);
    return *imprints().find(feature);
}

}  // namespace

// Answers 1 for a simplify, 2 for a loop imprint, 3 for a faces imprint, and 0 for anything else,
// a deleted feature included.
extern "C" int SIMPL_ask_feature_kind(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    return kind_of(feature);
}

extern "C" int SIMPL_do_create_simpl_feature(int first_only, int in_both, int second_only, int n_third,
                                             const unsigned int third[], int first_edges, int second_edges,
                                             int imprint_set, unsigned int expression, int** faces, int* n_faces,
                                             int* a, int* b, unsigned int* feature) {
    auto call = HOST_ENTRY(first_only, in_both, second_only, feature);
    call.need(faces, "the faces output");
    call.need(n_faces, "the face count output");
    call.need(a, "the first count output");
    call.need(b, "the second count output");
    call.need(feature, "the feature output");
    *faces = nullptr;
    *n_faces = *a = *b = 0;
    *feature = 0;
    int status;
    if (call.status(status)) return status;
    Request q = request(first_only, in_both, second_only, n_third, third, first_edges, second_edges, imprint_set,
                        expression);
    if (q.code != 0) return q.code;
    const int body = hk::entity_of(q.body);
    const std::vector<int> removed = entities(q.removed);
    // The faces, their neighbours and the split edges have to be read before the removal, since
    // afterwards the removed faces can no longer be asked what lay beside them.
    const std::vector<int> before = hk::faces_of(body), beside = faces_beside(removed);
    const std::vector<int> keep_edges = edges_to_keep(q.lists);
    const std::size_t split_edges = imprint_edge_count(q.lists);
    const host::ModelSnapshot snapshot = host::snapshot_model();
    tag_t made = 0;
    // Marked before the build, because the kernel asks the keeper as the faces go and the objects
    // must then already count as kept.
    const std::vector<tag_t> newly = mark_taken_off(q.removed);
    const int code = hf::create_built(ho::require(q.body).part, kSimplify, {}, {}, q.removed, q.body, FEAT_SIGN_NEW,
                                      &made);
    if (code != 0) {
        // Takes back only the marks set by this call; a face that an earlier simplify holds keeps
        // its mark.
        unmark_taken_off(newly);
        return kernel_code(code) ? SIMPL_ERR_NOT_REMOVED : code;
    }
    const Outcome o = outcome(body, before, beside, removed, q.lists, keep_edges, split_edges);
    // Losing a face that was to stay undoes the whole feature. The warnings do not: the feature is
    // kept, the outputs are filled and the warning is the answer.
    if (o.code == SIMPL_ERR_BOUNDARY_FACE) {
        host::restore_model(snapshot);
        return o.code;
    }
    // The expression can be attached only once the feature exists, so its failure has to undo the
    // feature too.
    if (expression != 0)
        if (const int c = FREC_set_suppression_exp(made, expression)) {
            host::restore_model(snapshot);
            return c;
        }
    simplifies()[made] = q.lists;
    // Comes after the last step that can refuse, so a returned error leaves the outputs at null
    // and 0. The counts tell all faces gone from those named: 3 and 2 mean one extra went.
    hand_out(o.bounding, faces, n_faces);
    *a = static_cast<int>(o.gone.size());
    *b = o.named;
    *feature = made;
    return o.code;
}

extern "C" int SIMPL_do_edit_simpl_feature(unsigned int feature, int first_only, int in_both, int second_only,
                                           int n_third, const unsigned int third[], int first_edges,
                                           int second_edges, int imprint_set, int update, unsigned int expression,
                                           int** faces, int* n_faces) {
    auto call = HOST_ENTRY(feature, first_only, update, faces);
    call.need(faces, "the faces output");
    call.need(n_faces, "the face count output");
    *faces = nullptr;
    *n_faces = 0;
    int status;
    if (call.status(status)) return status;
    if (kind_of(feature) != 1) return FEAT_ERR_NOT_A_FEATURE;
    if (update != 0 && update != 1) return FEAT_ERR_BAD_PARAMETERS;
    Request q = request(first_only, in_both, second_only, n_third, third, first_edges, second_edges, imprint_set,
                        expression);
    if (q.code != 0) return q.code;
    // The new lists agree among themselves by now, but may agree on another body than the
    // feature's.
    if (q.body != hf::find(feature)->body) return FEAT_ERR_BAD_REFERENCE;
    const int body = hk::entity_of(q.body);
    const std::vector<int> removed = entities(q.removed);
    // Read from the body as it stands before the edit, so the outcome counts only the faces that
    // this edit makes go.
    const std::vector<int> before = hk::faces_of(body), beside = faces_beside(removed);
    const std::vector<int> keep_edges = edges_to_keep(q.lists);
    const std::size_t split_edges = imprint_edge_count(q.lists);
    const host::ModelSnapshot snapshot = host::snapshot_model();
    mark_taken_off(q.removed);
    // Each following step runs only while the code is 0, and one restore covers a failure in any
    // of them.
    int code = FEAT_redefine(feature, static_cast<int>(q.removed.size()), q.removed.data(), 0, nullptr);
    // Unlike the creation, this passes an expression of 0 on as well.
    if (code == 0) code = FREC_set_suppression_exp(feature, expression);
    if (code == 0) simplifies()[feature] = q.lists;
    // The update raises on failure; catching it as a code lets the restore below run.
    if (code == 0 && update == 1) code = hf::caught([] { hf::update(); });
    if (code != 0) {
        host::restore_model(snapshot);
        // A removal the kernel cannot make shows up either as a kernel code or as a failed update,
        // and both get the same answer.
        return kernel_code(code) || code == FEAT_ERR_UPDATE_FAILED ? SIMPL_ERR_NOT_REMOVED : code;
    }
    // Without the update the body has not been made again, so there is nothing to compare, and the
    // face outputs stay null and 0.
    if (update == 0) return 0;
    const Outcome o = outcome(body, before, beside, removed, q.lists, keep_edges, split_edges);
    if (o.code == SIMPL_ERR_BOUNDARY_FACE) {
        host::restore_model(snapshot);
        return o.code;
    }
    hand_out(o.bounding, faces, n_faces);
    return o.code;
}

extern "C" void SIMPL_ask_simpl_feature_data(unsigned int feature, int* n_first, unsigned int** first,
                                             int* n_second, unsigned int** second, int* n_third,
                                             unsigned int** third, int* n_first_edges, unsigned int** first_edges,
                                             int* n_second_edges, unsigned int** second_edges, int* n_imprints,
                                             unsigned int** imprint_list, unsigned int* expression) {
    auto call = HOST_ENTRY(feature, n_first, first, expression);
    // Counts, arrays and lists run in parallel, in the order the part file also uses, so one index
    // ties them together.
    int* counts[] = {n_first, n_second, n_third, n_first_edges, n_second_edges, n_imprints};
    unsigned int** arrays[] = {first, second, third, first_edges, second_edges, imprint_list};
    for (int i = 0; i < 6; ++i) {
        call.need(counts[i], "a count output");
        call.need(arrays[i], "an array output");
    }
    call.need(expression, "the expression output");
    if (kind_of(feature) != 1) call.fail(FEAT_ERR_NOT_A_FEATURE, "tag %u is no simplify feature", feature);
    const Simplify& s = *simplifies().find(feature);
    const std::vector<tag_t>* lists[] = {&s.first, &s.second, &s.third, &s.first_edges, &s.second_edges, &s.imprints};
    Blocks blocks;
    unsigned int* made[6];
    // All six blocks are made before any output is written. If one allocation raises, the earlier
    // blocks are freed and the caller's pointers stay untouched.
    for (int i = 0; i < 6; ++i) made[i] = blocks.keep(objects_block(*lists[i]));
    blocks.hand_over();
    for (int i = 0; i < 6; ++i) {
        *arrays[i] = made[i];
        *counts[i] = static_cast<int>(lists[i]->size());
    }
    *expression = s.expression;
}

extern "C" int SIMPL_get_preview_data_of_parms(int n_first, const unsigned int first[], int n_second,
                                               const unsigned int second[], int n_third, const unsigned int third[],
                                               int n_first_edges, const unsigned int first_edges[],
                                               int n_second_edges, const unsigned int second_edges[],
                                               int n_imprints, const unsigned int imprint_list[],
                                               unsigned int expression, int* n_removed, unsigned int** removed,
                                               int* n_bounding, unsigned int** bounding, int* n_entries,
                                               double* volume_before, double* volume_after, void*** scratch) {
    auto call = HOST_ENTRY(n_first, first, n_second, scratch);
    call.need(n_removed, "the removed count output");
    call.need(removed, "the removed faces output");
    call.need(n_bounding, "the bounding count output");
    call.need(bounding, "the bounding faces output");
    call.need(n_entries, "the entry count output");
    call.need(volume_before, "the volume output");
    call.need(volume_after, "the volume output");
    call.need(scratch, "the scratch list output");
    *n_removed = *n_bounding = *n_entries = 0;
    *removed = *bounding = nullptr;
    *volume_before = *volume_after = 0;
    *scratch = nullptr;
    int status;
    // The preview answers only 0 or 1, so codes from the steps below are folded into 1.
    if (call.status(status)) return status != 0 ? 1 : 0;
    const int counts[] = {n_first, n_second, n_third, n_first_edges, n_second_edges, n_imprints};
    const unsigned int* arrays[] = {first, second, third, first_edges, second_edges, imprint_list};
    // All counts and arrays are checked here, before the pointer ranges further down are formed
    // from them.
    for (int i = 0; i < 6; ++i)
        if (counts[i] < 0 || (counts[i] > 0 && !arrays[i])) return 1;
    // The lists as the creation takes them: the faces of the first list
    // only, those of both lists, those of the second only.
    std::vector<tag_t> only(first, first + n_first), both, second_only;
    // Sorts the two plain lists into the three the request takes: first {A,B} and second {B,C}
    // give only {A}, both {B} and second only {C}.
    for (int i = 0; i < n_second; ++i) {
        const auto at = std::find(only.begin(), only.end(), second[i]);
        if (at != only.end()) {
            only.erase(at);
            both.push_back(second[i]);
        } else {
            second_only.push_back(second[i]);
        }
    }
    Request q = request_of(only, both, second_only, n_third, third,
                           std::vector<tag_t>(first_edges, first_edges + n_first_edges),
                           std::vector<tag_t>(second_edges, second_edges + n_second_edges),
                           std::vector<tag_t>(imprint_list, imprint_list + n_imprints), expression);
    if (q.code != 0) return 1;
    const int body = hk::entity_of(q.body);
    const std::vector<int> named = entities(q.removed);
    const std::vector<int> before = hk::faces_of(body), beside = faces_beside(named);
    const std::vector<int> keep_edges = edges_to_keep(q.lists);
    const std::size_t split_edges = imprint_edge_count(q.lists);
    double props[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(body, props);
    const double volume = props[ZQ_MP_VOLUME];
    // The removal on the model as it is, then the model put back.
    const host::ModelSnapshot snapshot = host::snapshot_model();
    Outcome o;
    double after = 0;
    // The removal is tried directly on the kernel body, with no feature made. Raising steps are
    // caught so that the restore below is reached on every path.
    const int code = hf::caught([&] {
        ZQ_BODY_remove_faces(body, static_cast<int>(named.size()), named.data());
        // Compared and measured here because the restore brings the removed faces back.
        o = outcome(body, before, beside, named, q.lists, keep_edges, split_edges);
        ZQ_BODY_ask_mass_props(body, props);
        after = props[ZQ_MP_VOLUME];
    });
    host::restore_model(snapshot);
    if (code != 0 || o.code == SIMPL_ERR_BOUNDARY_FACE) return 1;
    std::vector<tag_t> gone, bound;
    // Objects are asked for after the restore, when the faces that went are on the body again.
    for (int f : o.gone) gone.push_back(hk::object_of(f));
    for (int f : o.bounding) bound.push_back(hk::object_of(f));
    Blocks blocks;
    // Room for at least one entry, so the scratch list is a real block even when no face went.
    auto** list = blocks.keep(static_cast<void**>(SM_alloc(std::max<std::size_t>(1, o.gone.size()) * sizeof(void*))));
    for (std::size_t i = 0; i < o.gone.size(); ++i) {
        // Each removed face gets a block of its own holding its kernel tag. The caller ends up
        // owning these besides the list itself.
        auto* entry = blocks.keep(static_cast<int*>(SM_alloc(sizeof(int))));
        *entry = o.gone[i];
        list[i] = entry;
    }
    unsigned int* removed_block = blocks.keep(objects_block(gone));
    unsigned int* bounding_block = blocks.keep(objects_block(bound));
    // The last allocation is done, so nothing below can raise and the blocks may pass to the
    // caller.
    blocks.hand_over();
    *scratch = list;
    *n_entries = static_cast<int>(o.gone.size());
    *removed = removed_block;
    *n_removed = static_cast<int>(gone.size());
    *bounding = bounding_block;
    *n_bounding = static_cast<int>(bound.size());
    *volume_before = volume;
    *volume_after = after;
    return 0;
}

extern "C" int SIMPL_create_imprint_loop_feat(unsigned int face, unsigned int datum, unsigned int* feature) {
    auto call = HOST_ENTRY(face, datum, feature);
    call.need(feature, "the feature output");
    *feature = 0;
    int status;
    if (call.status(status)) return status;
    return create_imprint(kLoop, {face}, datum, feature);
}

extern "C" int SIMPL_create_imprint_faces_feat(int n, const unsigned int faces[], unsigned int datum,
                                               unsigned int* feature) {
    auto call = HOST_ENTRY(n, faces, datum, feature);
    call.need(feature, "the feature output");
    *feature = 0;
    int status;
    if (call.status(status)) return status;
    // The count is tested before the array is required, so a count of 0 answers a code instead of
    // raising for a null array.
    if (n < 1) return FEAT_ERR_BAD_PARAMETERS;
    call.need(faces, "the faces");
    return create_imprint(kFaces, std::vector<tag_t>(faces, faces + n), datum, feature);
}

extern "C" int SIMPL_edit_imprint_loop_feat(unsigned int feature, unsigned int face, unsigned int datum) {
    auto call = HOST_ENTRY(feature, face, datum);
    int status;
    if (call.status(status)) return status;
    if (kind_of(feature) != 2) return FEAT_ERR_NOT_A_FEATURE;
    // A face of 0 becomes an empty list, which edit_imprint reads as keep the face; a datum of 0
    // keeps the plane in the same way.
    return edit_imprint(feature, face == 0 ? std::vector<tag_t>{} : std::vector<tag_t>{face}, datum);
}

extern "C" int SIMPL_edit_imprint_faces_feat(unsigned int feature, int n, const unsigned int faces[],
                                             unsigned int datum) {
    auto call = HOST_ENTRY(feature, n, faces, datum);
    int status;
    if (call.status(status)) return status;
    if (kind_of(feature) != 3) return FEAT_ERR_NOT_A_FEATURE;
    if (n < 0) return FEAT_ERR_BAD_PARAMETERS;
    // The array is required only when faces are given; with a count of 0 it may be null and the
    // old faces stay.
    if (n > 0) call.need(faces, "the faces");
    return edit_imprint(feature, n > 0 ? std::vector<tag_t>(faces, faces + n) : std::vector<tag_t>{}, datum);
}

extern "C" void SIMPL_ask_imprint_loop_feat_data(unsigned int feature, unsigned int* face, unsigned int* datum) {
    auto call = HOST_ENTRY(feature, face, datum);
    call.need(face, "the face output");
    call.need(datum, "the datum output");
    // There is a first face to take, because the creation, the edit and the reader all refuse or
    // refill an empty list.
    const Imprint& m = require_imprint(call, feature, 2, 2);
    *face = m.faces.front();
    *datum = m.datum;
}

extern "C" void SIMPL_ask_imprint_faces_feat_data(unsigned int feature, int* n, unsigned int** faces,
                                                  unsigned int* datum) {
    auto call = HOST_ENTRY(feature, n, faces, datum);
    call.need(n, "the count output");
    call.need(faces, "the faces output");
    call.need(datum, "the datum output");
    const Imprint& m = require_imprint(call, feature, 3, 3);
    *faces = objects_block(m.faces);
    *n = static_cast<int>(m.faces.size());
    *datum = m.datum;
}

extern "C" void SIMPL_ask_imprint_feat_edges(unsigned int feature, int* n, unsigned int** edges) {
    auto call = HOST_ENTRY(feature, n, edges);
    call.need(n, "the count output");
    call.need(edges, "the edges output");
    // Called for its check alone: it raises for anything but the two imprint kinds.
    require_imprint(call, feature, 2, 3);
    std::vector<tag_t> now;
    // The edges are found as kernel tags on the current body and handed out as objects.
    for (int e : imprint_edges(feature)) now.push_back(hk::object_of(e));
    *edges = objects_block(now);
    *n = static_cast<int>(now.size());
}

extern "C" unsigned int MODL_ask_parent_frec(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    if (!ho::is_alive(object)) return 0;
    // A feature is its own answer, which has to be settled before it is asked whether it is a face
    // or an edge.
    if (hf::find(object)) return object;
    // The latest feature of the body whose step made one of the faces.
    const auto maker_of_faces = [](const std::vector<int>& faces) -> tag_t {
        tag_t latest = 0;
        for (int f : faces) {
            const int body = hk::body_of(f);
            const tag_t body_object = body != 0 ? hk::object_of(body) : 0;
            if (body_object == 0) continue;
            for (tag_t feature : hf::features_of_part(ho::require(body_object).part)) {
                const hf::Record* r = hf::find(feature);
                // Only features of the same body with a built step can have made the face.
                if (!r || r->body != body_object || r->step < 0) continue;
                // Several steps may claim the face, or the several faces of an edge; the feature
                // that sorts after the others wins.
                if (contains(hk::faces_made_by_step(body, r->step), f) &&
                    (latest == 0 || FREC_sort_frecs(feature, latest) == 1))
                    latest = feature;
            }
        }
        return latest;
    };
    if (ES_solid_is_a_face(object)) return maker_of_faces({hk::entity_of(object)});
    // An edge has no maker of its own here, so the faces on it are asked: between a face of a
    // block and a face of a later cut, the answer is the cut.
    if (ES_solid_is_a_edge(object)) return maker_of_faces(around(hk::entity_of(object), ZQ_CLASS_FACE));
    return MODL_ask_feature_of_rm_entity(object);
}

extern "C" int ES_VDG_is_dependent(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    // A datum plane answers 0 even when it has parents. The liveness test stands first because the
    // lookup after it insists on an object.
    if (!ho::is_alive(object) || !SO_is_so(object) || ho::require(object).type == HOST_TYPE_DATUM_PLANE) return 0;
    int n = 0;
    unsigned int* parents = nullptr;
    SO_ask_parents(object, 0, &n, &parents);
    // Only the count matters, so the parents' block is freed unread.
    SM_free(parents);
    return n > 0 ? 1 : 0;
}
