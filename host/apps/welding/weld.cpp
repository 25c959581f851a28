// Weld features (weld.h): rows beside plain feature records, found on the
// bodies by the kernel (host/kernel/ops/weld_contacts.h) when made and, for
// the associative ones, again at every update.
#include "host/apps/welding/weld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/modeling/process_aid/process_aid.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/weld_contacts.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/numeric/tolerances.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"
#include "host/store/parts/parts.h"

// Keeps a side table of weld rows keyed by feature tag, next to the plain feature records that
// hold only the type name and the guide lines. Creation checks its input, searches the bodies for
// contact, makes the feature and stores the row last; the queries then answer from that row
// without searching again. At an update the follower repeats the search for associative welds and
// replaces their rows. The same rows are written to and read from a section of the part file, so a
// field added to the row has to be added to both the writer and the reader.
HOST_CODE_TEXTS(HOST_WELD_CODES);

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;

// Names are compared whole and in their letter case, so a new weld type name needs an entry in one
// of these two lists. The reader of the part file uses them as well: a saved weld whose type name
// is dropped here is refused at load.
constexpr std::array<std::string_view, 6> kSpotNames = {"SPOT_WELD",   "ARC_SPOT_WELD", "DOLLOP",
                                                        "DOLLOP_WELD", "CLINCH",        "CLINCH_WELD"};
constexpr std::array<std::string_view, 3> kSeamNames = {"SEAM_WELD", "BEAD", "BEAD_WELD"};
constexpr std::string_view kNonAssociative = "_NON_ASSOCIATIVE";

struct NameKind {
    int kind = 0;  // 0: no weld name
    bool associative = true;
};

// The kind of a type name: a weld name, whole and in its letter case, or
// one with the non-associative ending.
NameKind kind_of_name(std::string_view name) {
    bool associative = true;
    // The size test is strict, so the bare ending is not cut down to an empty name.
    // "BEAD_NON_ASSOCIATIVE" becomes "BEAD" with associative false, while "BEAD" keeps the
    // default.
    if (name.size() > kNonAssociative.size() && name.ends_with(kNonAssociative)) {
        name.remove_suffix(kNonAssociative.size());
        associative = false;
    }
    for (std::string_view n : kSpotNames)
        if (n == name) return {WELD_KIND_SPOT, associative};
    for (std::string_view n : kSeamNames)
        if (n == name) return {WELD_KIND_SEAM, associative};
    return {};
}

// One struct serves both kinds of weld, and kind tells which half is filled. For a spot weld the
// lists faces, near and near_d run parallel to bodies, and feet and normals hold three numbers for
// each body; the queries index them by the body's position without a further check. For a seam
// bodies has exactly two entries, and the order matters.
struct WeldRow {
    int kind = 0;
    bool associative = true;
    // Only stored, saved and reported: the update does not look at it, since it already leaves
    // non-associative welds alone.
    bool frozen = false;
    std::vector<tag_t> bodies;  // joined bodies (a seam: the guide's body, the other)
    tag_t datum = 0;            // the weld datum it was made from
    // Spot welds.
    std::array<double, 3> point{};
    double diameter = 0;
    std::vector<tag_t> faces;                 // nearest face per body
    std::vector<double> feet, normals;        // 3 per body
    std::vector<std::vector<tag_t>> near;     // faces within the tolerance, per body
    std::vector<std::vector<double>> near_d;  // their distances
    // Seam welds.
    int guide_kind = 0;
    tag_t guide = 0;       // the edge or the groove face
    tag_t guide_edge = 0;  // the edge the guide runs along
    int number = 0;
    // The length of one weld of the seam. Together, number times segment must fit on the contact
    // length when the guide is found.
    double segment = 0;
    std::vector<double> stretches;  // 6 per guide curve
};
// The table is made on the heap and not deleted, so it outlives the static objects that may still
// use it at exit. The constant below calls this once during static initialization, so the table
// exists before the first weld is made or loaded.
host::TagTable<WeldRow>& rows() {
    static auto* const t = new host::TagTable<WeldRow>("welds");
    return *t;
}
const bool registered = (rows(), true);

// A row counts only while its feature record can be found, so a row left behind by a deleted
// feature reads as no weld. Callers may therefore use the record of a weld they got through here
// without testing it for null.
const WeldRow* row_of(tag_t feature) { return hf::find(feature) ? rows().find(feature) : nullptr; }

// The contact tolerance is read afresh at each call, so a changed setting takes effect at the next
// search. A setting of zero or less falls back to 1e-4.
double tolerance() { return srfc1_[0] > 0 ? srfc1_[0] : 1e-4; }

bool live(tag_t t) { return t != 0 && ho::find(t) != nullptr; }

// Copies the tags into a block from SM_alloc that the caller takes over. At least one element is
// asked for, so an empty list does not become a request for zero bytes. With terminated set, {5,
// 7} becomes {5, 7, 0}.
tag_t* tag_array(const std::vector<tag_t>& tags, bool terminated = false) {
    const std::size_t n = tags.size() + (terminated ? 1 : 0);
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * (n ? n : 1)));
    for (std::size_t i = 0; i < tags.size(); ++i) out[i] = tags[i];
    if (terminated) out[tags.size()] = 0;
    return out;
}

// The kernel's array is copied and freed here, so callers have nothing to release. A kernel error
// gives the same empty list as an entity with no such parts.
std::vector<int> sub_entities(int entity, int cls) {
    int* found = nullptr;
    int count = 0;
    if (KI_idcoen_sm(entity, cls, &found, &count) != 0) return {};
    std::vector<int> out(found, found + count);
    SM_free(found);
    return out;
}

// Callers use the returned entity at once, relying on call.fail not to return.
int body_entity(const Call& call, tag_t body) {
    const int e = host::kernel::entity_of(body);
    if (e == 0 || !ES_solid_is_a_body(body)) call.fail(WELD_ERR_BAD_DATA, "object %u is no body", body);
    return e;
}

// The faces of each body under the spot weld's point.
void find_spot(const Call& call, WeldRow& r) {
    const double tol = tolerance();
    // All five lists are emptied together and refilled one entry per body below, which keeps them
    // in step with bodies when a weld is found again.
    r.faces.clear(), r.feet.clear(), r.normals.clear(), r.near.clear(), r.near_d.clear();
    for (tag_t body : r.bodies) {
        const int entity = body_entity(call, body);
        tag_t nearest = 0;
        double best = 0, foot[3] = {}, normal[3] = {};
        std::vector<tag_t> near;
        std::vector<double> near_d;
        for (int face : host::kernel::faces_of(entity)) {
            double d = 0, f[3], n[3];
            ZQ_FACE_ask_point_distance(face, r.point.data(), &d, f, n);
            // Faces out of tolerance are dropped before anything is recorded, so the nearest face
            // is also one of the near faces. With a tolerance of 1e-4, distances of 0.00005,
            // 0.00002 and 0.3 give two near faces, and the second is the nearest.
            if (d > tol) continue;
            const tag_t object = host::kernel::object_of(face);
            near.push_back(object);
            near_d.push_back(d);
            // A nearest of 0 means no face has been taken yet, which is why best may start at 0.
            // The strict comparison keeps the first face on a tie, as when the point lies on an
            // edge shared by two faces.
            if (nearest == 0 || d < best) {
                nearest = object, best = d;
                std::copy(f, f + 3, foot);
                std::copy(n, n + 3, normal);
            }
        }
        // One body without a face at the point fails the whole weld; a spot weld is not kept with
        // part of its bodies.
        if (nearest == 0)
            call.fail(WELD_ERR_NO_CONTACT, "no face of body %u lies under the point (%g, %g, %g)", body, r.point[0],
                      r.point[1], r.point[2]);
        r.faces.push_back(nearest);
        r.feet.insert(r.feet.end(), foot, foot + 3);
        r.normals.insert(r.normals.end(), normal, normal + 3);
        r.near.push_back(std::move(near));
        r.near_d.push_back(std::move(near_d));
    }
}

// Adds the straight distance between the two ends of each stretch, six numbers at a time: (0,0,0)
// to (3,4,0) adds 5. On a curved edge this is the chord, not the arc. The gaps between stretches
// are not counted, and an empty list gives 0.
double length_of(const std::vector<double>& stretches) {
    double l = 0;
    for (std::size_t i = 0; i + 5 < stretches.size(); i += 6)
        l += std::hypot(stretches[i + 3] - stretches[i], stretches[i + 4] - stretches[i + 1],
                        stretches[i + 5] - stretches[i + 2]);
    return l;
}

// The stretches of an edge on the other body.
std::vector<double> contact(int edge, int other) {
    int n = 0;
    double* ends = nullptr;
    ZQ_EDGE_ask_contact(edge, other, tolerance(), &n, &ends);
    // Each stretch is six numbers, the start point and then the end point. They are copied out
    // before the kernel's array is freed.
    std::vector<double> out(ends, ends + 6 * n);
    SM_free(ends);
    return out;
}

// The seam's guide edge and its stretches on the other body.
void find_seam(const Call& call, WeldRow& r) {
    const int other = body_entity(call, r.bodies[1]);
    int guide = host::kernel::entity_of(r.guide);
    if (guide == 0) call.fail(WELD_ERR_BAD_DATA, "the guide %u is no edge or face", r.guide);
    // The old result is cleared first, so a groove face with no edge in contact ends with no
    // stretches and is refused below instead of keeping its earlier ones.
    r.stretches.clear();
    r.guide_edge = 0;
    if (r.guide_kind == WELD_GUIDE_EDGE) {
        r.stretches = contact(guide, other);
        r.guide_edge = r.guide;
    } else {
        // The groove face's edge that lies longest on the other body.
        double best = 0;
        for (int edge : sub_entities(guide, ZQ_CLASS_EDGE)) {
            std::vector<double> s = contact(edge, other);
            const double l = length_of(s);
            // The length was taken before s is moved from. Since best starts at 0 and the
            // comparison is strict, an edge that merely touches the other body at a point is not
            // chosen, and of two equally long edges the first wins.
            if (l > best) best = l, r.stretches = std::move(s), r.guide_edge = host::kernel::object_of(edge);
        }
    }
    const double l = length_of(r.stretches);
    // Contact no longer than the tolerance counts as none, so a guide that only meets the body at
    // a corner is refused.
    if (r.stretches.empty() || l <= tolerance())
        call.fail(WELD_ERR_NO_CONTACT, "the guide %u does not lie on body %u", r.guide, r.bodies[1]);
    // The welds laid end to end must fit on the contact length, with the tolerance allowed on top.
    // On a guide of 40, three welds of 10 need 30 and fit, while five need 50 and are refused.
    if (r.number * r.segment > l + tolerance())
        call.fail(WELD_ERR_NO_CONTACT, "%d welds of %g do not fit on a guide of %g", r.number, r.segment, l);
}

// The guide curves as lines of the part: a line of the weld keeps its tag
// and takes its stretch's ends; lines left over are deleted.
void put_guide_curves(tag_t weld, const WeldRow& r) {
    const hf::Record* rec = hf::find(weld);
    std::vector<tag_t> before = rec ? rec->results : std::vector<tag_t>{};
    std::vector<tag_t> now;
    const tag_t part = ho::find(weld)->part;
    for (std::size_t i = 0; i * 6 < r.stretches.size(); ++i) {
        const double* e = &r.stretches[6 * i];
        // Lines are matched to stretches by position. If lines A, B and C existed and two
        // stretches are found, A and B are moved and C goes; if B had been deleted in the
        // meantime, a new line takes its place. Keeping the tags lets whatever refers to a line
        // survive an update.
        if (i < before.size() && live(before[i])) {
            LINE_set_end_points(before[i], e, e + 3);
            now.push_back(before[i]);
        } else {
            tag_t line = 0;
            ES_create_line_in_part(part, e, &line);
            now.push_back(line);
        }
    }
    // When the same lines were merely moved, the record already lists them and is left alone.
    // Otherwise the record gets its new list first, so it no longer names the surplus lines when
    // they are destroyed.
    if (now != before) {
        hf::set_results(weld, now);
        for (tag_t old : before)
            if (std::find(now.begin(), now.end(), old) == now.end() && live(old))
                host::entity::destroy_with_dependents(old);
    }
}

// The search runs first for both kinds. For a seam the lines are touched only after it has
// succeeded, so a failed search leaves the existing guide curves where they were.
void find_again(const Call& call, tag_t weld, WeldRow& r) {
    if (r.kind == WELD_KIND_SPOT) {
        find_spot(call, r);
    } else {
        find_seam(call, r);
        put_guide_curves(weld, r);
    }
}

// Makes the weld feature of a row.
int make(const Call& call, tag_t part, const char* type_name, WeldRow r, tag_t* weld) {
    if (!ho::part_info(part)) call.fail(WELD_ERR_BAD_DATA, "object %u is no part", part);
    // For a seam this covers the guide too, because its body is the first entry of the list.
    // Bodies of another part are refused even if they touch.
    for (tag_t b : r.bodies) {
        const ho::Object* o = ho::find(b);
        if (!o || o->part != part) call.fail(WELD_ERR_BAD_DATA, "body %u is not of part %u", b, part);
    }
    // A datum is optional, and 0 means none. A given one must come back as its own datum, so an
    // object merely linked to a datum is not accepted in its place, and its kind must include
    // spot, arc or seam.
    if (r.datum) {
        int kind = 0;
        unsigned int datum = 0, source = 0;
        if (PROCESS_AID_ask_source_object(r.datum, &datum, &source, &kind) != 0 || datum != r.datum ||
            !(kind & (PROCESS_AID_KIND_SPOT | PROCESS_AID_KIND_ARC | PROCESS_AID_KIND_SEAM)))
            call.fail(WELD_ERR_BAD_DATA, "object %u is no weld datum", r.datum);
    }
    // Found before the record is made: a weld that cannot be found leaves
    // nothing behind.
    if (r.kind == WELD_KIND_SPOT) find_spot(call, r);
    else find_seam(call, r);
    // The feature has to exist before the guide curves, which are created in its part and listed
    // as its results. The row goes into the table last, and the output is set only once all of
    // this has worked; until then it holds the 0 that the caller put there.
    const tag_t made = hf::create(part, type_name);
    if (r.kind == WELD_KIND_SEAM) put_guide_curves(made, r);
    rows()[made] = std::move(r);
    *weld = made;
    return 0;
}

// Spot and seam rows of a live feature, or null.
const WeldRow* weld_row(tag_t weld, int kind = 0) {
    // Does not say why there is no answer: a tag that is no weld and a weld of another kind both
    // give null. Queries that must tell the two apart use refuse below. Kind 0 accepts both kinds.
    const WeldRow* r = row_of(weld);
    return r && (kind == 0 || r->kind == kind) ? r : nullptr;
}

// The row of a weld query: 0, or the query's refusal.
int refuse(tag_t weld, int kind, const WeldRow** out) {
    // The row pointer is set only when 0 is returned, so a caller has to leave on any other code
    // before it uses the row.
    const WeldRow* r = row_of(weld);
    if (!r) return WELD_ERR_NOT_A_WELD;
    if (kind != 0 && r->kind != kind) return WELD_ERR_WRONG_KIND;
    *out = r;
    return 0;
}

// Folds a null test over pointers of different types, so one call can check all outputs of a query
// before any of them is written.
template <class... P>
bool any_null(P*... p) {
    return ((p == nullptr) || ...);
}

void copy3(double* to, const double* from) { std::copy(from, from + 3, to); }

// At the update, after the bodies are made again: every associative weld
// of an active record finds its faces and guide again on its bodies (a
// weld whose bodies are gone stays as it was last found).
void follow_welds() {
    const Call call("UPDATE_do_update", nullptr);
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t f : hf::features_of_part(part)) {
            const WeldRow* r = weld_row(f);
            if (!r || !r->associative || hf::is_inactive(f)) continue;
            // The guide is tested apart from the bodies because its edge or face can vanish while
            // the body lives on. A spot weld has guide 0 and passes that test. Objects read back
            // from a file as 0 are not live, so such welds stay as they were saved.
            if (!std::all_of(r->bodies.begin(), r->bodies.end(), live) || (r->guide && !live(r->guide))) continue;
            // The search empties the lists before it fills them, so it works on a copy. The stored
            // row is replaced as a whole after the search, not while it is half filled.
            WeldRow again = *r;
            std::string text;
            // The failure is caught only to be raised again with the weld's tag and a text that
            // names the cause; otherwise the user would see a contact error without knowing which
            // feature it belongs to.
            if (const int code = hf::caught([&] { find_again(call, f, again); }, &text))
                hf::detail::fail_naming(call, f, code, "cannot follow its bodies: " + text);
            *rows().edit(f) = std::move(again);
        }
}
// Adds the follower during static initialization; without this line no weld would move with its
// bodies.
const bool followed = (hf::add_follower(follow_welds), true);

}  // namespace

namespace host::welding {

// A weld answers with itself. With links allowed, a guide line answers with the seam that lists it
// among its results, found by going through the welds of the line's own part. In the other cases
// the answer is 0.
unsigned int weld_of(unsigned int object, bool with_links) {
    if (weld_row(object)) return object;
    if (!with_links) return 0;
    const ho::Object* o = ho::find(object);
    if (!o) return 0;
    for (tag_t f : hf::features_of_part(o->part))
        if (weld_row(f))
            for (tag_t c : hf::find(f)->results)
                if (c == object) return f;
    return 0;
}

}  // namespace host::welding

extern "C" {

int WELD_create_spot(unsigned int part, const char* type_name, const double point[3], int n_bodies,
                     const unsigned int* bodies, double diameter, unsigned int datum, unsigned int* weld) {
    auto call = HOST_ENTRY_TEXT(type_name, part, n_bodies, weld);
    call.need(type_name, "the type name");
    call.need(point, "the point");
    call.need(weld, "the weld output");
    *weld = 0;
    const NameKind k = kind_of_name(type_name);
    if (k.kind != WELD_KIND_SPOT) call.fail(WELD_ERR_BAD_DATA, "\"%s\" names no spot weld", type_name);
    if (n_bodies < 2 || !bodies) call.fail(WELD_ERR_BAD_DATA, "a spot weld joins two bodies or more");
    // Written as a negated comparison so that a value that is not a number is refused too; a plain
    // test for zero or less would let it through.
    if (!(diameter > 0) || !std::isfinite(diameter)) call.fail(WELD_ERR_BAD_DATA, "the diameter %g", diameter);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(point[i])) call.fail(WELD_ERR_BAD_DATA, "the point is no point");
    WeldRow r;
    r.kind = WELD_KIND_SPOT;
    r.associative = k.associative;
    r.bodies.assign(bodies, bodies + n_bodies);
    // A body given twice would count as two sheets though there is just one, so {A, A} is refused
    // even though it passes the test for two bodies.
    for (int i = 0; i < n_bodies; ++i)
        if (std::count(r.bodies.begin(), r.bodies.end(), bodies[i]) > 1)
            call.fail(WELD_ERR_BAD_DATA, "body %u is given twice", bodies[i]);
    std::copy(point, point + 3, r.point.begin());
    r.diameter = diameter;
    r.datum = datum;
    return make(call, part, type_name, std::move(r), weld);
}

int WELD_create_seam(unsigned int part, const char* type_name, int guide_kind, unsigned int guide,
                     unsigned int other_body, int number, double segment, unsigned int datum, unsigned int* weld) {
    auto call = HOST_ENTRY_TEXT(type_name, part, guide, other_body);
    call.need(type_name, "the type name");
    call.need(weld, "the weld output");
    *weld = 0;
    const NameKind k = kind_of_name(type_name);
    if (k.kind != WELD_KIND_SEAM) call.fail(WELD_ERR_BAD_DATA, "\"%s\" names no seam weld", type_name);
    // Only the values themselves are checked here. Whether the welds fit is decided in find_seam,
    // because the contact length is not known before the search.
    if (number < 1 || !(segment > 0) || !std::isfinite(segment))
        call.fail(WELD_ERR_BAD_DATA, "%d welds of length %g", number, segment);
    // The guide kind and the object must agree: an edge passed as a groove guide is refused, as is
    // a face passed as an edge guide.
    const bool edge = guide_kind == WELD_GUIDE_EDGE && ES_solid_is_a_edge(guide);
    const bool face = guide_kind == WELD_GUIDE_GROOVE && ES_solid_is_a_face(guide);
    if (!edge && !face) call.fail(WELD_ERR_BAD_DATA, "object %u is no guide of kind %d", guide, guide_kind);
    const tag_t guide_body = ES_solid_ask_body(guide);
    if (guide_body == other_body) call.fail(WELD_ERR_BAD_DATA, "the guide lies on the other body");
    WeldRow r;
    r.kind = WELD_KIND_SEAM;
    r.associative = k.associative;
    // The order is fixed: find_seam takes the second entry as the body that the guide has to lie
    // on. Swapped, the guide would be tested against its own body.
    r.bodies = {guide_body, other_body};
    r.guide_kind = guide_kind;
    r.guide = guide;
    r.number = number;
    r.segment = segment;
    r.datum = datum;
    return make(call, part, type_name, std::move(r), weld);
}

int WELD_freeze(unsigned int weld, int on) {
    HOST_ENTRY(weld, on);
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, 0, &r)) return st;
    // An associative weld follows its bodies and cannot be frozen. It gets the same code as a
    // query for the wrong kind of weld.
    if (r->associative) return WELD_ERR_WRONG_KIND;
    rows().edit(weld)->frozen = on != 0;
    return 0;
}

// Answers 0 both for a weld that is not frozen and for a feature that is no spot weld at all, so
// the caller cannot tell them apart. The seam version below works the same way.
int WELD__is_non_assoc_frozen_spot(unsigned int feature) {
    HOST_ENTRY(feature);
    const WeldRow* r = weld_row(feature, WELD_KIND_SPOT);
    return r && !r->associative && r->frozen ? 1 : 0;
}

int WELD__is_non_assoc_frozen_seam(unsigned int feature) {
    HOST_ENTRY(feature);
    const WeldRow* r = weld_row(feature, WELD_KIND_SEAM);
    return r && !r->associative && r->frozen ? 1 : 0;
}

int WELD_locate_welds(unsigned int part, int kinds, int* n_welds, unsigned int** welds) {
    HOST_ENTRY(part, kinds, n_welds, welds);
    if (any_null(n_welds, welds)) return WELD_ERR_NULL_OUTPUT;
    if (!ho::part_info(part)) return WELD_ERR_BAD_DATA;
    if (kinds < 0 || kinds > (WELD_KIND_SPOT | WELD_KIND_SEAM)) return WELD_ERR_BAD_DATA;
    // The kinds are bits, and 0 stands for both. Welds are listed in the order of the part's
    // features, and finding none is a success with a count of 0.
    const int mask = kinds == 0 ? WELD_KIND_SPOT | WELD_KIND_SEAM : kinds;
    std::vector<tag_t> found;
    for (tag_t f : hf::features_of_part(part))
        if (const WeldRow* r = weld_row(f); r && (r->kind & mask)) found.push_back(f);
    *welds = tag_array(found);
    *n_welds = static_cast<int>(found.size());
    return 0;
}

int WELD_ask_spot_face_data(unsigned int weld, double point[3], int* n_faces, WELD_spot_face_t** faces) {
    HOST_ENTRY(weld, point, n_faces, faces);
    if (any_null(point, n_faces, faces)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SPOT, &r)) return st;
    const std::size_t n = r->faces.size();
    auto* out = static_cast<WELD_spot_face_t*>(SM_alloc(sizeof(WELD_spot_face_t) * (n ? n : 1)));
    // Entry i of each list belongs to body i, so the second body's foot starts at index 3 and the
    // third's at index 6. The outputs are set after the block is filled.
    for (std::size_t i = 0; i < n; ++i) {
        out[i].face = r->faces[i];
        out[i].body = r->bodies[i];
        copy3(out[i].point, &r->feet[3 * i]);
        copy3(out[i].normal, &r->normals[3 * i]);
    }
    copy3(point, r->point.data());
    *n_faces = static_cast<int>(n);
    *faces = out;
    return 0;
}

int WELD_ask_spot_face_info(unsigned int weld, double point[3], int* n_sheets, WELD_spot_sheet_t** sheets) {
    HOST_ENTRY(weld, point, n_sheets, sheets);
    if (any_null(point, n_sheets, sheets)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SPOT, &r)) return st;
    const std::size_t n = r->near.size();
    auto* out = static_cast<WELD_spot_sheet_t*>(SM_alloc(sizeof(WELD_spot_sheet_t) * (n ? n : 1)));
    std::size_t made = 0;  // records whose arrays are made
    try {
        for (; made < n; ++made) {
            WELD_spot_sheet_t& s = out[made];
            // Both pointers are null before the first allocation for this record, so the clean-up
            // can tell what was made. If the distances of record 2 out of 4 cannot be allocated,
            // records 0 to 2 are released, with the null skipped, and record 3, which was never
            // filled, is not looked at.
            s = WELD_spot_sheet_t{r->bodies[made], static_cast<int>(r->near[made].size()), nullptr, nullptr};
            s.faces = tag_array(r->near[made]);
            const std::size_t m = r->near_d[made].size();
            s.distances = static_cast<double*>(SM_alloc(sizeof(double) * (m ? m : 1)));
            std::copy(r->near_d[made].begin(), r->near_d[made].end(), s.distances);
        }
    } catch (...) {
        // An allocation failed half way: nothing is handed out.
        WELD_free_spot_info(static_cast<int>(made + 1 <= n ? made + 1 : n), out);
        throw;
    }
    copy3(point, r->point.data());
    *n_sheets = static_cast<int>(n);
    *sheets = out;
    return 0;
}

// The face records hold no arrays of their own, so one free is enough here. The sheet records
// below own two arrays each, which must go before the block that points to them.
int WELD_free_spot_data(int n_faces, WELD_spot_face_t* faces) {
    HOST_ENTRY(n_faces, faces);
    if (faces) SM_free(faces);
    return 0;
}

int WELD_free_spot_info(int n_sheets, WELD_spot_sheet_t* sheets) {
    HOST_ENTRY(n_sheets, sheets);
    if (!sheets) return 0;
    for (int i = 0; i < n_sheets; ++i) {
        if (sheets[i].faces) SM_free(sheets[i].faces);
        if (sheets[i].distances) SM_free(sheets[i].distances);
    }
    SM_free(sheets);
    return 0;
}

int WELD_ask_spot_weld_info(unsigned int weld, double point[3], double axis[3], double* diameter, int* n_bodies,
                            unsigned int** bodies, int* associative) {
    HOST_ENTRY(weld, point, axis, bodies);
    if (any_null(point, axis, diameter, n_bodies, bodies, associative)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SPOT, &r)) return st;
    copy3(point, r->point.data());
    // The axis is the normal at the foot on the first body's nearest face, so it depends on the
    // order in which the bodies were given.
    if (r->normals.size() >= 3) copy3(axis, r->normals.data());
    else std::fill(axis, axis + 3, 0.0);
    *diameter = r->diameter;
    *bodies = tag_array(r->bodies);
    *n_bodies = static_cast<int>(r->bodies.size());
    *associative = r->associative ? 1 : 0;
    return 0;
}

int WELD_ask_seam_weld_info(unsigned int weld, int* guide_kind, unsigned int* guide, double* length, double start[3],
                            double end[3]) {
    HOST_ENTRY(weld, guide_kind, guide, length);
    if (any_null(guide_kind, guide, length, start, end)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    *guide_kind = r->guide_kind;
    *guide = r->guide;
    *length = length_of(r->stretches);
    // The start is the first point of the first stretch and the end is the last point of the last:
    // with two stretches, numbers 0 to 2 and 9 to 11. A row read from a file may have no
    // stretches, and then both outputs fall back to the row's point.
    const std::size_t n = r->stretches.size();
    copy3(start, n ? &r->stretches[0] : r->point.data());
    copy3(end, n ? &r->stretches[n - 3] : r->point.data());
    return 0;
}

int WELD_ask_number_of_welds(unsigned int weld, int* number) {
    HOST_ENTRY(weld, number);
    if (!number) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    *number = r->number;
    return 0;
}

// Shares the contact length left over by the welds among the gaps between them: four welds of 10
// on a length of 100 leave 60 for three gaps, so 20. A single weld has no gap and gives 0, which
// also avoids a division by zero.
int WELD_ask_spacing_of_welds(unsigned int weld, double* spacing) {
    HOST_ENTRY(weld, spacing);
    if (!spacing) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    *spacing = r->number > 1 ? (length_of(r->stretches) - r->number * r->segment) / (r->number - 1) : 0.0;
    return 0;
}

int WELD_ask_segment_len_of_welds(unsigned int weld, double* segment) {
    HOST_ENTRY(weld, segment);
    if (!segment) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    *segment = r->segment;
    return 0;
}

int WELD_ask_body_id(unsigned int weld, unsigned int** ids, int* n_ids) {
    HOST_ENTRY(weld, ids, n_ids);
    if (any_null(ids, n_ids)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, 0, &r)) return st;
    // Deleted bodies are left out here, whereas WELD_ask_spot_weld_info lists them as stored, so
    // the two counts can differ.
    std::vector<tag_t> alive;
    for (tag_t b : r->bodies)
        if (live(b)) alive.push_back(b);
    *ids = tag_array(alive);
    *n_ids = static_cast<int>(alive.size());
    return 0;
}

int WELD_populate_attr_list(int n_ids, const unsigned int* ids, int* n_attrs, WELD_attr_t** attrs) {
    HOST_ENTRY(n_ids, ids, n_attrs, attrs);
    if (any_null(n_attrs, attrs)) return WELD_ERR_NULL_OUTPUT;
    if (n_ids < 0 || (n_ids > 0 && !ids)) return WELD_ERR_BAD_DATA;
    std::vector<WELD_attr_t> found;
    for (int i = 0; i < n_ids; ++i) {
        // One id that is no body refuses the whole call. As the outputs are set only at the end,
        // nothing has been allocated for the caller by then.
        if (!ES_solid_is_a_body(ids[i])) return WELD_ERR_BAD_DATA;
        for (const host::attributes::Attribute& a : host::attributes::of(ids[i])) {
            // The record starts zeroed and at most one character less than the limit is copied, so
            // the texts stay terminated even where a long title or value is cut.
            WELD_attr_t row{};
            row.body = ids[i];
            std::strncpy(row.title, a.title.c_str(), WELD_ATTR_TITLE_CHARS - 1);
            const std::string v = host::attributes::as_text(a);
            std::strncpy(row.value, v.c_str(), WELD_ATTR_VALUE_CHARS - 1);
            found.push_back(row);
        }
    }
    auto* out = static_cast<WELD_attr_t*>(SM_alloc(sizeof(WELD_attr_t) * (found.empty() ? 1 : found.size())));
    std::copy(found.begin(), found.end(), out);
    *attrs = out;
    *n_attrs = static_cast<int>(found.size());
    return 0;
}

int WELD_ask_linked_feat_source(unsigned int weld, unsigned int* source) {
    HOST_ENTRY(weld, source);
    if (!source) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, 0, &r)) return st;
    *source = 0;
    // A weld made without a datum is no error: the answer is source 0 with code 0. The same comes
    // back when the datum can no longer be asked.
    if (r->datum == 0) return 0;
    unsigned int datum = 0, src = 0;
    int kind = 0;
    if (PROCESS_AID_ask_source_object(r->datum, &datum, &src, &kind) == 0) *source = src;
    return 0;
}

int WELD_ask_linked_face_parent(unsigned int face, unsigned int* parent) {
    HOST_ENTRY(face, parent);
    if (!parent) return WELD_ERR_NULL_OUTPUT;
    *parent = 0;
    if (!ES_solid_is_a_face(face)) return WELD_ERR_BAD_DATA;
    // The face itself, else its body, as a link object of a datum.
    for (tag_t object : {static_cast<tag_t>(face), ES_solid_ask_body(face)}) {
        int n = 0;
        unsigned int* links = nullptr;
        if (PROCESS_AID_ask_link_objects(object, &n, &links) != 0) continue;
        // The search through the links has to come before they are freed; only its result is used
        // afterwards.
        const bool linked = std::find(links, links + n, object) != links + n;
        SM_free(links);
        if (!linked) continue;
        unsigned int datum = 0, source = 0;
        int kind = 0;
        // The first linked object ends the search. If the face is linked but its source cannot be
        // found, the parent stays 0 and the body is not tried.
        if (PROCESS_AID_ask_source_object(object, &datum, &source, &kind) == 0) *parent = source;
        return 0;
    }
    return 0;
}

int WELD_ask_guide_curves(unsigned int weld, int* n_curves, unsigned int** curves) {
    HOST_ENTRY(weld, n_curves, curves);
    if (any_null(n_curves, curves)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    std::vector<tag_t> alive;
    // Guide lines can be deleted on their own while the record still lists them, so the dead ones
    // are left out.
    for (tag_t c : hf::find(weld)->results)
        if (live(c)) alive.push_back(c);
    *curves = tag_array(alive);
    *n_curves = static_cast<int>(alive.size());
    return 0;
}

// A guide that is gone is reported as 0 with its kind still set, while WELD_ask_seam_weld_info
// returns the stored tag either way.
int WELD_ask_groove_or_edge_guide(unsigned int weld, int* guide_kind, unsigned int* guide) {
    HOST_ENTRY(weld, guide_kind, guide);
    if (any_null(guide_kind, guide)) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, WELD_KIND_SEAM, &r)) return st;
    *guide_kind = r->guide_kind;
    *guide = live(r->guide) ? r->guide : 0;
    return 0;
}

// There is no count output, so the list ends with a 0 that the caller must look for. Each part
// appears once, in the order of the bodies, and deleted bodies add nothing.
int WELD_ask_connected_parts(unsigned int weld, unsigned int** parts) {
    HOST_ENTRY(weld, parts);
    if (!parts) return WELD_ERR_NULL_OUTPUT;
    const WeldRow* r = nullptr;
    if (int st = refuse(weld, 0, &r)) return st;
    std::vector<tag_t> found;
    for (tag_t b : r->bodies)
        if (const ho::Object* o = ho::find(b); o && std::find(found.begin(), found.end(), o->part) == found.end())
            found.push_back(o->part);
    *parts = tag_array(found, true);
    return 0;
}

}  // extern "C"

// ---- part-file section "WELD": the rows of the welds ------------------------
//
// Payload: rows (part_file::write_rows), one per weld feature:
//   5 x i32   kind, associative, frozen, guide kind, number
//   f64       diameter, segment
//   3 x f64   the point
//   objects   bodies (u32 count + numbers), datum, guide, guide edge
//   per body  nearest face, foot (3 x f64), normal (3 x f64), the faces
//             within the tolerance (count + numbers) and their distances
//   stretches u32 count, 6 x f64 each
// An object not saved with the part is written as 0xFFFFFFFF and read back
// as 0. The reader refuses rows of no weld kind, counts that do not agree
// and rows of features whose type names no weld of the row's kind.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr std::string_view kWhat = "a weld";

void put_reals(pf::Writer& out, const std::vector<double>& v) {
    out.u32(static_cast<std::uint32_t>(v.size()));
    for (double d : v) out.f64(d);
}
std::vector<double> get_reals(pf::Reader& in) {
    const std::uint32_t n = in.u32();
    // Each number takes 8 bytes, so with 40 bytes left a count above 5 must be wrong. Testing this
    // before the vector is made keeps a damaged count from asking for a huge block.
    if (n > in.left() / 8) throw pf::FormatError("a weld's list is longer than its row");
    std::vector<double> v(n);
    for (double& d : v) d = in.f64();
    return v;
}

void write_welds(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> welds;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (weld_row(f)) welds.push_back(f);
    // The fields have no tags in the file, so the order of the writes here is the format, and
    // read_welds has to take them in the same order. The guide lines are not part of the row; they
    // belong to the feature's results.
    pf::write_rows(out, ctx, welds, [&](pf::Writer& row, tag_t t) {
        const WeldRow& r = *rows().find(t);
        for (int v : {r.kind, r.associative ? 1 : 0, r.frozen ? 1 : 0, r.guide_kind, r.number}) row.i32(v);
        row.f64(r.diameter);
        row.f64(r.segment);
        for (double p : r.point) row.f64(p);
        fl::put_objects(row, ctx, r.bodies);
        for (tag_t o : {r.datum, r.guide, r.guide_edge}) fl::put_object(row, ctx, o);
        fl::put_objects(row, ctx, r.faces);
        put_reals(row, r.feet);
        put_reals(row, r.normals);
        row.u32(static_cast<std::uint32_t>(r.near.size()));
        for (std::size_t i = 0; i < r.near.size(); ++i) {
            fl::put_objects(row, ctx, r.near[i]);
            put_reals(row, r.near_d[i]);
        }
        put_reals(row, r.stretches);
    });
}

void read_welds(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first and reach the table only after the whole section has been read,
    // so a format error in a later row does not leave earlier ones behind.
    std::vector<std::pair<tag_t, WeldRow>> read;
    pf::read_rows(in, ctx, {"weld row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (ho::require(t).cls != OM_CLASS_FEATURE) throw pf::FormatError("a weld row of an object that is no feature");
        WeldRow r;
        int flags[5];
        for (int& v : flags) v = row.i32();
        r.kind = flags[0], r.associative = flags[1] != 0, r.frozen = flags[2] != 0, r.guide_kind = flags[3],
        r.number = flags[4];
        r.diameter = row.f64();
        r.segment = row.f64();
        for (double& p : r.point) p = row.f64();
        r.bodies = fl::get_objects(row, ctx, kWhat);
        for (tag_t* o : {&r.datum, &r.guide, &r.guide_edge}) *o = fl::get_object(row, ctx, kWhat);
        r.faces = fl::get_objects(row, ctx, kWhat);
        r.feet = get_reals(row);
        r.normals = get_reals(row);
        const std::uint32_t n = row.u32();
        // An entry holds at least two counts of 4 bytes, one for the faces and one for the
        // distances, so 8 bytes is the least that each body can take even with both lists empty.
        if (n > row.left() / 8) throw pf::FormatError("a weld's list is longer than its row");
        for (std::uint32_t i = 0; i < n; ++i) {
            r.near.push_back(fl::get_objects(row, ctx, kWhat));
            r.near_d.push_back(get_reals(row));
            if (r.near.back().size() != r.near_d.back().size()) throw pf::FormatError("a weld's faces and distances");
        }
        r.stretches = get_reals(row);
        // Holds the row to the sizes that the queries rely on when they index without checks:
        // three bodies need three faces, nine foot numbers and nine normal numbers. Objects that
        // were not saved come back as 0 but keep their place, so the sizes still agree.
        const bool spot = r.kind == WELD_KIND_SPOT && r.bodies.size() >= 2 && r.faces.size() == r.bodies.size() &&
                          r.feet.size() == 3 * r.bodies.size() && r.normals.size() == r.feet.size() &&
                          r.near.size() == r.bodies.size() && r.diameter > 0;
        // Two bodies are required because find_seam reads the second one, and the stretches must
        // come in whole groups of six. No stretches at all is accepted.
        const bool seam = r.kind == WELD_KIND_SEAM && r.bodies.size() == 2 && r.number >= 1 && r.segment > 0 &&
                          (r.guide_kind == WELD_GUIDE_EDGE || r.guide_kind == WELD_GUIDE_GROOVE) &&
                          r.stretches.size() % 6 == 0;
        if (!spot && !seam) throw pf::FormatError("a weld's row is not one the host makes");
        read.emplace_back(t, std::move(r));
    });
    for (const auto& [t, r] : read) {
        const tag_t feature = t;
        const int kind = r.kind;
        const bool associative = r.associative;
        // The type name can be checked only once the feature records are there, so the test is put
        // off until all sections are read. It captures plain copies, because the list it is made
        // from is gone by then. Null means the row is good, and a text refuses it.
        ctx.after_sections([feature, kind, associative]() -> const char* {
            const hf::Record* rec = hf::find(feature);
            // A missing record gives kind 0, which matches no row kept above, so it is refused
            // like a wrong type name. The ending of the name must agree with the saved associative
            // flag as well.
            const NameKind k = rec ? kind_of_name(rec->kind) : NameKind{};
            return k.kind == kind && k.associative == associative ? nullptr : "a weld row of a feature of no weld type";
        });
    }
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// Ties the section name to its writer and reader during static initialization, so that they are
// known before a part is saved or loaded.
const bool section_registered = (pf::register_section({{'W', 'E', 'L', 'D'}, write_welds, read_welds}), true);

}  // namespace
