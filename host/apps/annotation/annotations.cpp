// The annotation service (annotations.h): annotations with their
// associations, drafting points, leaders, arrows and blocks, their points
// evaluated from the geometry and mapped into their views.
#include "host/apps/annotation/annotations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/edit_log.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

// Keeps a row of data beside each annotation object and recomputes its points from the geometry it
// is associated with. build and es2537_ make rows; evaluate turns associations into points on the
// drawing and copies them to the arrows, lines and arcs that name them by sequence number. A
// second table leads from an object to its annotations, so follow_edits can re-evaluate the
// affected ones after a model update, drafting points before the annotations on them, and then
// call the listeners. The same rows are saved and loaded in the "ANNO" section. The common blocks
// here carry es2537_'s input and the last annotation made.
ANN_common_t anncom_ = {0, {0, 0, 0}};
ANN_drfpt_common_t drfptcom_ = {};
ANN_text_common_t dtxcom_ = {};

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// Associates an annotation with geometry. An object of 0 means a free position. `point` is a
// cached result and keeps its last value when the geometry no longer answers.
struct Assoc {
    tag_t object = 0, view = 0;
    int type = 1, modifier = 0;
    tag_t second = 0;
    P3 position{0, 0, 0};  // a drawing position (types 1, 11); a model point near the intersection (7)
    P3 point{0, 0, 0};     // the point as last evaluated, in the view
    // Apart from the association's index: deleting an association shifts the indexes behind it but
    // leaves the sequence numbers alone, so arrows and blocks keep their ties.
    int seq = 0;           // the sequence number arrows and blocks name it by
};
// Adds to the caller's data the arrow's own number. The inherited `on` names an association's
// sequence number, with 0 for a free arrow.
struct Arrow : ArrowSpec {
    int sequence = 1;
};
// `from` and `to` name the associations that the first and second end follow; 0 leaves that end
// where it was put. `ends` holds both ends as x, y, z.
struct Line {
    int id = 0, word = 0, from = 0, to = 0, line_segments = 0;
    std::array<double, 6> ends{};
    std::vector<ANN_segment_t> segs;
};
// `on` names the association the centre follows, or is 0. The geometry is centre x, centre y and
// radius, so following moves the first two values.
struct Arc {
    int id = 0, on = 0;
    std::array<int, 2> header{0, 0}, words{0, 0};
    std::array<double, 3> geometry{0, 0, 0};
    std::array<double, 2> angles{0, 0};
    std::vector<ANN_segment_t> segs;
};
// The row kept per annotation. `leaders`, `matrix` and the block words are stored and handed on
// without being interpreted here; the points and block positions are what evaluate rewrites.
struct Annotation {
    P3 origin{0, 0, 0};
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<tag_t> views;
    std::vector<Assoc> assocs;
    std::vector<int> leaders;
    std::vector<Arrow> arrows;
    std::vector<Line> lines;
    std::vector<Arc> arcs;
    // A drafting point's data.
    int point_kind = 0, end_flag = 0;
    P3 offset{0, 0, 0};
    std::array<double, 2> params{0, 0};
};
host::TagTable<Annotation> table("annotations");

// The annotations that associate each object (by the association's object
// or its second object), so that an edit of an object reaches just the
// annotations on it. Model state beside the rows it indexes; an entry whose
// annotation died is passed over where it is read.
host::TagTable<std::vector<tag_t>> users("annotations on objects");

// Adds the annotation to the index entry of each live object it associates. Nothing is taken out
// when an association goes; annotations_on checks the row again instead.
void note_users(tag_t t, const Annotation& a) {
    for (const Assoc& s : a.assocs)
        for (tag_t o : {s.object, s.second}) {
            if (o == 0 || !objects::is_alive(o)) continue;
            // The entry is looked up before it is written, so an annotation already listed is not
            // added twice, even when the object is both first and second object of one
            // association.
            const std::vector<tag_t>* row = users.find(o);
            if (!row || std::find(row->begin(), row->end(), t) == row->end()) users[o].push_back(t);
        }
}

// Puts an annotation's row in and indexes its associations.
void put(tag_t t, Annotation&& a) {
    // Indexing comes before the move, which would leave no associations to read.
    note_users(t, a);
    table[t] = std::move(a);
}

// The subtype ranges, 2 to 40 for notes and 1 to 20 for dimensions, are the ones build accepts.
// Change both together, or annotations could be made that are not registered here.
const bool kinds_known = (part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_NOTE, 2, 40, "ENTS ANNO"),
                          part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_DIMENSION, 1, 20, "ENTS ANNO"),
                          true);

// Puts the common blocks back to their starting values, so that input left for es2537_ and the
// last annotation's tag do not outlive a service reset.
void reset_commons() {
    anncom_ = ANN_common_t{0, {0, 0, 0}};
    drfptcom_ = ANN_drfpt_common_t{};
    dtxcom_ = ANN_text_common_t{};
}
const bool commons_reset = (host::register_service_reset("annotation commons", reset_commons), true);

bool is_annotation_type(int type) { return type == HOST_TYPE_NOTE || type == HOST_TYPE_DIMENSION; }

// Null for a dead object even if the table still holds its row, and null for a live object that
// never had one. The functions below rely on this one test for both cases.
const Annotation* row_of(tag_t t) { return objects::is_alive(t) ? table.find(t) : nullptr; }

// Needs a row as well as the type and subtype: a drafting point without one has no origin to
// offer.
bool is_drafting_point(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->type == HOST_TYPE_NOTE && o->subtype == HOST_SUBTYPE_DRAFT_POINT && table.find(t);
}

// A live annotation object: its row, or an empty one for objects of the
// types that this service did not make.
const Annotation& need(const Call& call, tag_t t) {
    // One shared empty row, so that queries on an annotation without data answer counts of 0 and
    // fail on an index. Callers that write use need_editable, which refuses such objects.
    static const Annotation none{};
    const objects::Object& o = call.live(t);
    if (!is_annotation_type(o.type)) call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no annotation", t, o.type);
    const Annotation* a = table.find(t);
    return a ? *a : none;
}

// ---- geometry ----

std::optional<hostnum::Curve> curve(tag_t t) {
    if (!objects::is_alive(t)) return std::nullopt;
    return host::curves::curve_of(t);
}

// The point at a share of the curve's parameter range, not of its length: limits 2 and 6 with
// share 0.25 evaluate at parameter 3.
std::optional<P3> curve_point(tag_t t, double share) {
    const auto c = curve(t);
    if (!c) return std::nullopt;
    double lim[2] = {0, 0};
    hostnum::curve_limits(c->record(), lim);
    P3 p{};
    if (hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * share, p.data(), nullptr) !=
        hostnum::CurveError::ok)
        return std::nullopt;
    return p;
}

// The centre in model space of an arc object or a circular edge; none for other types and for
// edges that are not circular.
std::optional<P3> centre_of(tag_t t) {
    if (!objects::is_alive(t)) return std::nullopt;
    const objects::Object& o = objects::require(t);
    if (o.type == HOST_TYPE_ARC) {
        const host::curves::Entity* e = host::curves::find(t);
        if (!e) return std::nullopt;
        double m[9];
        host::curves::matrix_values(*e, m);
        const double* c = e->arc() + 2;
        // The arc keeps its centre in its own frame, so it is turned by the matrix, whose rows are
        // the frame's axes. Centre (1, 2, 0) with x axis (0, 1, 0) and y axis (-1, 0, 0) gives
        // (-2, 1, 0).
        return P3{c[0] * m[0] + c[1] * m[3] + c[2] * m[6], c[0] * m[1] + c[1] * m[4] + c[2] * m[7],
                  c[0] * m[2] + c[1] * m[5] + c[2] * m[8]};
    }
    P3 c{}, axis{}, x{};
    double r = 0, range[2];
    if (o.type == HOST_TYPE_SOLID && host::kernel::edge_circle_of(t, c.data(), axis.data(), x.data(), &r, range))
        return c;
    return std::nullopt;
}

std::optional<P3> point_object(tag_t t) {
    const objects::Object* o = objects::find(t);
    if (!o || o->type != HOST_TYPE_POINT) return std::nullopt;
    const host::curves::Entity* e = host::curves::find(t);
    if (!e) return std::nullopt;
    return P3{e->point[0], e->point[1], e->point[2]};
}

// `near` is passed to em10_ along with the two curves. The result is none when either object has
// no curve or no point is found.
std::optional<P3> intersection(tag_t a, tag_t b, const P3& near) {
    if (!curve(a) || !curve(b)) return std::nullopt;
    int status = 0;
    P3 p{};
    double ta = 0, tb = 0;
    em10_(&a, &b, near.data(), &status, p.data(), &ta, &tb);
    // Here a status of 0 means no point, the reverse of the status b415_ gives its callers.
    if (status == 0) return std::nullopt;
    return p;
}

// A drafting point is seen by the annotations on it at its origin plus its offset: origin (10, 5,
// 0) with offset (1, 0, 0) gives (11, 5, 0).
std::optional<P3> drafting_point_model(tag_t t) {
    const Annotation* a = table.find(t);
    if (!a) return std::nullopt;
    return P3{a->origin[0] + a->offset[0], a->origin[1] + a->offset[1], a->origin[2] + a->offset[2]};
}

// The model point an association denotes; none for a free position or
// geometry that no longer answers.
std::optional<P3> model_point(const Assoc& s) {
    if (s.object == 0) return std::nullopt;
    // Drafting points and point objects come before the switch because they have one position
    // whatever the association type says.
    if (is_drafting_point(s.object) && objects::is_alive(s.object)) return drafting_point_model(s.object);
    if (auto p = point_object(s.object)) return p;
    switch (s.type) {
        case 5:
        // Both types mean an end of the curve: modifier 0 the start of its parameter range,
        // another value the end.
        case 6: return curve_point(s.object, s.modifier == 0 ? 0.0 : 1.0);
        case 7: return intersection(s.object, s.second, s.position);
        case 8: return centre_of(s.object);
        // The modifier is a percentage of the parameter range, held to 0 to 100: 25 gives a share
        // of 0.25 and 130 gives 1.
        case 10: return curve_point(s.object, std::clamp(s.modifier, 0, 100) * 0.01);
        default: return std::nullopt;
    }
}

bool is_view(tag_t v) {
    const objects::Object* o = objects::find(v);
    return o && o->type == HOST_TYPE_VIEW;
}

// A model point where the view shows it on the drawing.
P3 map_into(tag_t view, const P3& p) {
    // Without a view the point is answered as it came, z included. Callers use this for
    // annotations that lie in no view.
    if (view == 0 || !is_view(view)) return p;
    double rows[9];
    VIEW_ask_orientation(view, rows);
    // Takes the point along the first two rows of the view's orientation; the third, the depth, is
    // dropped. With an identity orientation (3, 4, 9) becomes (3, 4) before the view places it on
    // the sheet.
    const std::array<double, 2> v{rows[0] * p[0] + rows[1] * p[1] + rows[2] * p[2],
                                  rows[3] * p[0] + rows[4] * p[1] + rows[5] * p[2]};
    const std::array<double, 2> s = host::drawing::view_point_to_sheet(view, v);
    return P3{s[0], s[1], 0};
}

// The association's own view wins over the annotation's first view. 0 is possible and makes
// map_into leave the point unmapped.
tag_t view_of(const Annotation& a, const Assoc& s) {
    if (s.view != 0) return s.view;
    return a.views.empty() ? 0 : a.views.front();
}

// Evaluates the drafting point's origin again from its objects.
bool update_drafting_point(Annotation& a) {
    // The point follows its first association unless it is an intersection with both objects
    // present.
    if (a.point_kind != ANN_DRFPT_INTERSECTION || a.assocs.size() < 2) {
        // Nothing to follow counts as success, and the origin stays.
        if (a.assocs.empty()) return true;
        const auto p = model_point(a.assocs.front());
        if (!p) return false;
        a.origin = *p;
        return true;
    }
    // The old origin serves as the nearby point, so the search starts from the crossing the
    // drafting point had before. On failure origin and parameters are left as they were.
    const auto p = intersection(a.assocs[0].object, a.assocs[1].object, a.origin);
    if (!p) return false;
    a.origin = *p;
    for (int i = 0; i < 2; ++i) {
        const tag_t o = a.assocs[i].object;
        // Each curve's parameter at the new point is stored along with the origin, so that the two
        // describe the same crossing.
        em36_(&o, p->data(), &a.params[i]);
    }
    return true;
}

// The point on the drawing that an association with a margin or a
// centerline denotes (these lie on the drawing already): a margin's first
// end for type 6 modifier 0, its second for another modifier; a
// centerline's first line's ends for type 6, its centre for type 8.
std::optional<P3> drawing_object_point(const Assoc& s) {
    const objects::Object* o = objects::find(s.object);
    if (!o || !objects::is_alive(s.object)) return std::nullopt;
    // The offset of an end within six values x, y, z, x, y, z: 0 for the first end, 3 for the
    // second.
    const int end = s.modifier == 0 ? 0 : 3;
    if (o->type == HOST_TYPE_MARGIN) {
        const OrdinateView m = ordinate(s.object);
        // A margin answers for association type 6 alone, and for margins of kind 2 alone; other
        // combinations give no point.
        if (!m.found || m.kind != 2 || s.type != 6) return std::nullopt;
        return P3{m.line[end], m.line[end + 1], m.line[end + 2]};
    }
    if (o->type != HOST_TYPE_NOTE) return std::nullopt;
    const host::centerlines::CenterlineView c = host::centerlines::centerline(s.object);
    if (!c.found) return std::nullopt;
    // The centre is given as stored for a centerline, while type 6 needs at least one line to take
    // an end from.
    if (s.type == 8) return c.centre;
    if (s.type == 6 && !c.lines.empty()) return P3{c.lines[0][end], c.lines[0][end + 1], c.lines[0][end + 2]};
    return std::nullopt;
}

// Objects that already lie on the drawing: margins, and notes of subtypes 13 to 20. Mapping their
// points through a view would place them twice.
bool on_drawing_object(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && (o->type == HOST_TYPE_MARGIN || (o->type == HOST_TYPE_NOTE && o->subtype >= 13 && o->subtype <= 20));
}

// The point an association denotes now, on the drawing of its view; none
// for geometry that no longer answers.
std::optional<P3> evaluated_point(const Annotation& a, const Assoc& s) {
    // Types 1 and 11 answer their stored position even when they name an object, so these
    // associations do not move with geometry.
    if (s.object == 0 || s.type == 1 || s.type == 11) return s.position;
    // Has to come before model_point, whose result is always mapped into the view.
    if (on_drawing_object(s.object)) return drawing_object_point(s);
    if (const auto p = model_point(s)) return map_into(view_of(a, s), *p);
    return std::nullopt;
}

// The first association holding the sequence number (none: null).
const Assoc* holding(const Annotation& a, int seq) {
    // Sequence numbers are not forced to be unique, since ANN_ASSOC_set_seqnum accepts one that is
    // in use. The first association in the list then gets the blocks.
    for (const Assoc& s : a.assocs)
        if (s.seq == seq) return &s;
    return nullptr;
}

// Evaluates every point of the annotation and lets arrows and blocks follow.
void evaluate(Annotation& a) {
    // The points come first, as the arrows and blocks below copy them. An association that gives
    // no point now keeps its last one, so the annotation does not jump when its geometry is gone.
    for (Assoc& s : a.assocs)
        if (const auto p = evaluated_point(a, s)) s.point = *p;
    // Null for 0 and for a number no association holds; the caller then leaves that arrow or block
    // where it is.
    auto point = [&](int k) -> const P3* {
        const Assoc* s = k >= 1 ? holding(a, k) : nullptr;
        return s ? &s->point : nullptr;
    };
    for (Arrow& w : a.arrows)
        if (const P3* p = point(w.on)) w.origin = {(*p)[0], (*p)[1]};
    for (Line& l : a.lines) {
        // The two ends follow separately: a line may have one end on an association and the other
        // free.
        if (const P3* p = point(l.from)) std::copy(p->begin(), p->end(), l.ends.begin());
        if (const P3* p = point(l.to)) std::copy(p->begin(), p->end(), l.ends.begin() + 3);
    }
    // Moves the centre and leaves the radius.
    for (Arc& c : a.arcs)
        if (const P3* p = point(c.on)) c.geometry[0] = (*p)[0], c.geometry[1] = (*p)[1];
}

// Views named by associations count too: a point can be mapped through a view that the
// annotation's own list lacks.
bool shown_in(const Annotation& a, tag_t view) {
    if (std::find(a.views.begin(), a.views.end(), view) != a.views.end()) return true;
    return std::any_of(a.assocs.begin(), a.assocs.end(), [&](const Assoc& s) { return s.view == view; });
}

// Fills segments by number. For n = 2 the second has word 2, byte 2 and words 200 to 214. A count
// of 0 or less gives an empty list; the byte keeps just the low bits of large numbers.
std::vector<ANN_segment_t> numbered_segments(int n) {
    std::vector<ANN_segment_t> out(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        ANN_segment_t& s = out[static_cast<std::size_t>(i)];
        s = ANN_segment_t{};
        s.word = i + 1;
        s.byte = static_cast<unsigned char>(i + 1);
        for (int k = 0; k < 15; ++k) s.words[k] = 100 * (i + 1) + k;
        s.bytes[0] = 1, s.bytes[1] = 2;
    }
    return out;
}

// The block borrows the line's segment array and does not copy it, so it is valid no longer than
// the Line it was made from.
ANN_line_block_t line_block(const Line& l) {
    ANN_line_block_t b{};
    b.id = l.id, b.word = l.word;
    b.n_segments = static_cast<int>(l.segs.size());
    // Null goes with a count of 0, so a reader need not tell an empty array apart.
    b.segments = l.segs.empty() ? nullptr : l.segs.data();
    std::copy(l.ends.begin(), l.ends.end(), b.ends);
    b.line_segments = l.line_segments;
    return b;
}

// As with line_block, the segments stay the arc's own and must outlive the block.
ANN_arc_block_t arc_block(const Arc& c) {
    ANN_arc_block_t b{};
    b.header[0] = c.header[0], b.header[1] = c.header[1];
    std::copy(c.geometry.begin(), c.geometry.end(), b.geometry);
    b.words[0] = c.words[0], b.words[1] = c.words[1];
    b.angles[0] = c.angles[0], b.angles[1] = c.angles[1];
    b.id = c.id;
    b.n_segments = static_cast<int>(c.segs.size());
    b.segments = c.segs.empty() ? nullptr : c.segs.data();
    return b;
}

// Subtypes are counted within the note type, so the type is checked first; a dimension of the same
// subtype number is refused.
void need_subtype(const Call& call, tag_t t, int subtype, const char* what) {
    const objects::Object& o = call.live_of_type(t, HOST_TYPE_NOTE);
    if (o.subtype != subtype) call.fail(HOST_ERR_WRONG_CLASS, "%u is no %s", t, what);
}

// Shared by the three kinds of note that have leaders. Their entry points check the subtype; this
// fills the output from zero, so unused leader slots are 0.
void leader_parms(const Call& call, tag_t t, ANN_leader_parms_t* parms) {
    call.need(parms, "the parameters");
    const Annotation& a = need(call, t);
    *parms = ANN_leader_parms_t{};
    parms->n_leaders = static_cast<int>(a.leaders.size());
    // The array is cut at ANN_LEADERS_MAX while n_leaders holds the full count, so a reader has to
    // stop at the smaller of the two.
    for (std::size_t i = 0; i < a.leaders.size() && i < ANN_LEADERS_MAX; ++i) parms->leaders[i] = a.leaders[i];
    parms->origin[0] = a.origin[0], parms->origin[1] = a.origin[1];
}

// Arrow numbers count from 1 by position in the row. The reference points into that row and ends
// with the next change to its arrows.
const Arrow& need_arrow(const Call& call, const Annotation& a, int arrow) {
    if (arrow < 1 || arrow > static_cast<int>(a.arrows.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "arrow %d of %zu", arrow, a.arrows.size());
    return a.arrows[static_cast<std::size_t>(arrow - 1)];
}

tag_t selector_tag(const Call& call, const void* selector) {
    call.need(selector, "the arrow selector");
    tag_t t = 0;
    // The selector has no type and its first bytes are the tag. Copying them makes no demand on
    // its alignment.
    std::memcpy(&t, selector, sizeof t);
    return t;
}

// `type` keeps the two callers apart: du171_ takes notes and du170_ dimensions, and each refuses
// the other's objects.
void arrow_length(const Call& call, const void* selector, const int* arrow, double* length, int type) {
    call.need(arrow, "the arrow number");
    call.need(length, "the length output");
    const tag_t t = selector_tag(call, selector);
    call.live_of_type(t, type);
    *length = need_arrow(call, need(call, t), *arrow).length;
}

// The view's part holds what is made in the view.
tag_t part_of_view(tag_t view) {
    const objects::Object* o = objects::find(view);
    return o ? o->part : 0;
}

// ---- part files ----------------------------------------------------------------
//
// "ANNO": one row per annotation: origin (3 reals), matrix (9), views
// (count, objects), associations (count; each object, view, i32 type,
// i32 modifier, second object, position (3 reals), point (3)), leaders
// (count, i32), arrows (count; i32 type fill sequence value on, origin (2),
// direction, angle, height, length), line blocks (count; i32 id word from
// to line_segments, ends (6), segments), arc blocks (count; i32 id on,
// header (2 i32), words (2 i32), geometry (3), angles (2), segments), the
// drafting point's i32 kind and end flag, offset (3), parameters (2).
// Segments: count; each i32 word, u8 byte, 15 i32, 2 u8. Objects are their
// numbers in the file (0: none, or not written). Then, when they are not
// 1, 2, ... in order, each association's i32 sequence number (rows without
// them number the associations 1, 2, ...). Arrows and blocks name
// associations by sequence number.

void write_segments(pf::Writer& row, const std::vector<ANN_segment_t>& segs) {
    // Fields go out in the order read_segments takes them in. A change to one needs the same
    // change to the other, or the rest of the row is misread.
    row.u32(static_cast<std::uint32_t>(segs.size()));
    for (const ANN_segment_t& s : segs) {
        row.i32(s.word);
        row.u8(s.byte);
        for (int w : s.words) row.i32(w);
        row.u8(s.bytes[0]), row.u8(s.bytes[1]);
    }
}

std::vector<ANN_segment_t> read_segments(pf::Reader& row) {
    const std::uint32_t n = row.u32();
    // The count is held against the bytes left in the row before the vector is sized, so a corrupt
    // count cannot ask for a huge allocation.
    if (n > row.left() / 66) throw pf::FormatError("an annotation block's segment count");
    std::vector<ANN_segment_t> out(n);
    for (ANN_segment_t& s : out) {
        s = ANN_segment_t{};
        s.word = row.i32();
        s.byte = row.u8();
        for (int& w : s.words) w = row.i32();
        s.bytes[0] = row.u8(), s.bytes[1] = row.u8();
    }
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Rows follow the order of the objects being saved, and objects without annotation data are
    // left out.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (row_of(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Annotation& a = *table.find(t);
        // References become numbers within the file. An object that is dead or not part of this
        // save is written as 0, since its tag would mean nothing on loading.
        auto object = [&](tag_t o) { row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u); };
        auto reals = [&](const double* v, int n) {
            for (int i = 0; i < n; ++i) row.f64(v[i]);
        };
        reals(a.origin.data(), 3);
        reals(a.matrix.data(), 9);
        row.u32(static_cast<std::uint32_t>(a.views.size()));
        for (tag_t v : a.views) object(v);
        row.u32(static_cast<std::uint32_t>(a.assocs.size()));
        for (const Assoc& s : a.assocs) {
            // From here on the field order is shared with read_section, and the fixed size of an
            // association, 68 bytes, is what the reader bounds its count by.
            object(s.object), object(s.view);
            row.i32(s.type), row.i32(s.modifier);
            object(s.second);
            reals(s.position.data(), 3);
            reals(s.point.data(), 3);
        }
        row.u32(static_cast<std::uint32_t>(a.leaders.size()));
        for (int l : a.leaders) row.i32(l);
        row.u32(static_cast<std::uint32_t>(a.arrows.size()));
        for (const Arrow& w : a.arrows) {
            for (int v : {w.type, w.fill, w.sequence, w.value, w.on}) row.i32(v);
            reals(w.origin.data(), 2);
            for (double v : {w.direction, w.angle, w.height, w.length}) row.f64(v);
        }
        row.u32(static_cast<std::uint32_t>(a.lines.size()));
        for (const Line& l : a.lines) {
            for (int v : {l.id, l.word, l.from, l.to, l.line_segments}) row.i32(v);
            reals(l.ends.data(), 6);
            write_segments(row, l.segs);
        }
        row.u32(static_cast<std::uint32_t>(a.arcs.size()));
        for (const Arc& c : a.arcs) {
            for (int v : {c.id, c.on, c.header[0], c.header[1], c.words[0], c.words[1]}) row.i32(v);
            reals(c.geometry.data(), 3);
            reals(c.angles.data(), 2);
            write_segments(row, c.segs);
        }
        row.i32(a.point_kind), row.i32(a.end_flag);
        reals(a.offset.data(), 3);
        reals(a.params.data(), 2);
        // Sequence numbers other than 1, 2, ... only (rows without them read
        // as numbered so).
        bool numbered = true;
        // Compares the numbers with positions. After deleting the second of three associations
        // they are 1 and 3, so both are written; with 1 and 2 the row ends at the parameters.
        for (std::size_t i = 0; i < a.assocs.size(); ++i)
            numbered = numbered && a.assocs[i].seq == static_cast<int>(i) + 1;
        if (!numbered)
            for (const Assoc& s : a.assocs) row.i32(s.seq);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and enter the table when the whole section has been read, so a format
    // error halfway leaves no annotation rows behind.
    std::vector<std::pair<tag_t, Annotation>> read;
    pf::read_rows(in, ctx, {"annotations", 8 * 12, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        if (!is_annotation_type(o.type)) throw pf::FormatError("an annotation row of another object");
        auto object = [&]() -> tag_t {
            // 0 stands for no object; other numbers are turned into tags of this session by the
            // load context.
            const std::uint32_t i = row.u32();
            return i == 0 ? 0 : ctx.tag_of(i);
        };
        // `least` is the smallest number of bytes one entry can take. With 136 bytes left and 68
        // per entry, a count of 2 passes and 3 is refused, before any vector is resized.
        auto count = [&](std::size_t least) {
            const std::uint32_t n = row.u32();
            if (n > row.left() / least) throw pf::FormatError("an annotation count past its row");
            return n;
        };
        auto reals = [&](double* v, int n) {
            for (int i = 0; i < n; ++i) {
                v[i] = row.f64();
                // Infinite values and NaN are refused on loading just as build refuses them, so
                // the rows can be taken to hold finite numbers.
                if (!std::isfinite(v[i])) throw pf::FormatError("an annotation value is not finite");
            }
        };
        Annotation a;
        reals(a.origin.data(), 3);
        reals(a.matrix.data(), 9);
        a.views.resize(count(4));
        for (tag_t& v : a.views) {
            v = object();
            // A view in the annotation's list may not be 0, unlike an association's view below,
            // where 0 means the annotation's first view.
            if (v == 0 || objects::require(v).type != HOST_TYPE_VIEW) throw pf::FormatError("an annotation's view");
        }
        // 68 bytes: three objects and two integers of 4 bytes, and six reals of 8.
        a.assocs.resize(count(68));
        int number = 0;
        for (Assoc& s : a.assocs) {
            // Numbers by position, which holds unless the row ends with numbers of its own.
            s.seq = ++number;
            s.object = object(), s.view = object();
            s.type = row.i32(), s.modifier = row.i32();
            s.second = object();
            reals(s.position.data(), 3);
            reals(s.point.data(), 3);
            if (s.view != 0 && objects::require(s.view).type != HOST_TYPE_VIEW)
                throw pf::FormatError("an association's view");
        }
        a.leaders.resize(count(4));
        for (int& l : a.leaders) l = row.i32();
        // 68 bytes again: five integers of 4 bytes and six reals of 8.
        a.arrows.resize(count(68));
        const int n_assocs = static_cast<int>(a.assocs.size());
        // Blocks name associations by sequence number: checked once the
        // numbers are read (files without them number 1, 2, ...).
        (void)n_assocs;
        // Tests the sign alone, as the sequence numbers to compare with stand at the end of the
        // row. `held` makes the full check.
        auto on = [&](int k) {
            if (k < 0) throw pf::FormatError("a block on no association");
            return k;
        };
        for (Arrow& w : a.arrows) {
            w.type = row.i32(), w.fill = row.i32(), w.sequence = row.i32(), w.value = row.i32(), w.on = on(row.i32());
            reals(w.origin.data(), 2);
            double v[4];
            reals(v, 4);
            w.direction = v[0], w.angle = v[1], w.height = v[2], w.length = v[3];
        }
        // 72 bytes: five integers, six reals and the segment count, with no segments.
        a.lines.resize(count(72));
        for (Line& l : a.lines) {
            l.id = row.i32(), l.word = row.i32(), l.from = on(row.i32()), l.to = on(row.i32());
            l.line_segments = row.i32();
            reals(l.ends.data(), 6);
            l.segs = read_segments(row);
        }
        // 68 bytes: six integers, five reals and the segment count, with no segments.
        a.arcs.resize(count(68));
        for (Arc& c : a.arcs) {
            c.id = row.i32(), c.on = on(row.i32());
            c.header[0] = row.i32(), c.header[1] = row.i32(), c.words[0] = row.i32(), c.words[1] = row.i32();
            reals(c.geometry.data(), 3);
            reals(c.angles.data(), 2);
            c.segs = read_segments(row);
        }
        a.point_kind = row.i32(), a.end_flag = row.i32();
        reals(a.offset.data(), 3);
        reals(a.params.data(), 2);
        // Bytes still left in the row are the only sign that sequence numbers follow. Anything
        // added to the row format later has to take this into account.
        if (row.left() > 0)
            for (Assoc& s : a.assocs)
                if ((s.seq = row.i32()) < 1) throw pf::FormatError("an association's sequence number");
        // 0 is a free block; any other number must belong to an association, or the file is
        // refused.
        auto held = [&](int k) { return k == 0 || holding(a, k) != nullptr; };
        for (const Arrow& w : a.arrows)
            if (!held(w.on)) throw pf::FormatError("a block on no association");
        for (const Line& l : a.lines)
            if (!held(l.from) || !held(l.to)) throw pf::FormatError("a block on no association");
        for (const Arc& c : a.arcs)
            if (!held(c.on)) throw pf::FormatError("a block on no association");
        read.emplace_back(t, std::move(a));
    });
    // put also indexes the associations, which needs the objects they name to be alive by now.
    for (auto& [t, a] : read) put(t, std::move(a));
}

// Registers at start-up; the variable exists to have the registration run as its initialiser.
const bool section_registered = (pf::register_section({{'A', 'N', 'N', 'O'}, write_section, read_section}), true);

// Views computed again carry their annotations' points along.
const bool hook_added = (host::drawing::add_view_computed_hook(reevaluate_view), true);

}  // namespace

bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Null is refused before the values are read, each with its own error code.
void need_finite(const Call& call, const double* v, int n, const char* what) {
    call.need(v, what);
    if (!finite(v, n)) call.fail(ANN_ERR_BAD_POSITION, "%s is not finite", what);
}

// Makes an annotation from its description. All checks come before the object is created, so a
// refused description leaves nothing in the model.
tag_t build(const AnnotationSpec& spec) {
    auto finite3 = [](const std::array<double, 3>& v) { return finite(v.data(), 3); };
    // Positions are gathered into one verdict and raised once. NaN would otherwise spread into the
    // evaluated points and make the saved part unreadable, as loading refuses it.
    bool ok = finite3(spec.origin) && finite3(spec.offset);
    for (const AssocSpec& s : spec.assocs) ok = ok && finite3(s.position);
    for (const ArrowSpec& w : spec.arrows)
        ok = ok && finite(w.origin.data(), 2) && std::isfinite(w.direction) && std::isfinite(w.angle) &&
             std::isfinite(w.height) && std::isfinite(w.length);
    for (const LineSpec& l : spec.lines) ok = ok && finite(l.ends.data(), 6);
    for (const ArcSpec& c : spec.arcs) ok = ok && finite(c.geometry.data(), 3) && finite(c.angles.data(), 2);
    if (!ok) ERROR_raise("annotations", 0, ANN_ERR_BAD_POSITION, "an annotation position is not finite");
    // Only what a part file keeps and reads back.
    const bool kind = (spec.type == HOST_TYPE_NOTE && spec.subtype >= 2 && spec.subtype <= 40) ||
                      (spec.type == HOST_TYPE_DIMENSION && spec.subtype >= 1 && spec.subtype <= 20);
    if (!kind) ERROR_raise("annotations", 0, HOST_ERR_BAD_ARGUMENT, "type %d subtype %d", spec.type, spec.subtype);
    bool refs = true;
    // Views are checked here because loading refuses a file whose annotation names something else
    // as a view.
    for (tag_t v : spec.views) refs = refs && is_view(v);
    for (const AssocSpec& s : spec.assocs) refs = refs && (s.view == 0 || is_view(s.view));
    const int n = static_cast<int>(spec.assocs.size());
    // Blocks may name 0 or 1 to n. Positions and sequence numbers agree at this stage, since the
    // associations are numbered 1, 2, ... below.
    auto on = [n](int k) { return k >= 0 && k <= n; };
    for (const ArrowSpec& w : spec.arrows) refs = refs && on(w.on);
    for (const LineSpec& l : spec.lines) refs = refs && on(l.from) && on(l.to) && l.segments >= 0;
    for (const ArcSpec& c : spec.arcs) refs = refs && on(c.on) && c.segments >= 0;
    if (!refs) ERROR_raise("annotations", 0, HOST_ERR_BAD_ARGUMENT, "a view that is none, or a block on no association");
    // A part of 0 means the work part.
    const tag_t t = host::entity::create(
        {OM_CLASS_RM_ENTITY, spec.type, spec.subtype, spec.part != 0 ? spec.part : CONTEXT_ask_work_part()});
    Annotation a;
    a.origin = spec.origin;
    a.views = spec.views;
    for (const AssocSpec& s : spec.assocs) {
        Assoc r;
        r.object = s.object, r.view = s.view, r.type = s.type, r.modifier = s.modifier, r.second = s.second;
        r.position = s.position;
        r.seq = static_cast<int>(a.assocs.size()) + 1;
        a.assocs.push_back(r);
    }
    a.leaders = spec.leaders;
    int sequence = 0;
    for (const ArrowSpec& w : spec.arrows) {
        Arrow r;
        // Assigns the inherited part alone, which leaves the sequence to be set on the next line.
        static_cast<ArrowSpec&>(r) = w;
        r.sequence = ++sequence;
        a.arrows.push_back(r);
    }
    for (const LineSpec& l : spec.lines) {
        Line r;
        r.id = l.id, r.word = l.word, r.from = l.from, r.to = l.to, r.line_segments = l.line_segments;
        r.ends = l.ends;
        // The description gives a number of segments; their contents are generated.
        r.segs = numbered_segments(l.segments);
        a.lines.push_back(std::move(r));
    }
    for (const ArcSpec& c : spec.arcs) {
        Arc r;
        r.id = c.id, r.on = c.on, r.header = c.header, r.words = c.words, r.geometry = c.geometry, r.angles = c.angles;
        r.segs = numbered_segments(c.segments);
        a.arcs.push_back(std::move(r));
    }
    a.point_kind = spec.point_kind, a.end_flag = spec.end_flag, a.offset = spec.offset;
    // The origin is brought onto its objects before anything is evaluated. If they give no point,
    // the origin from the description stands.
    if (spec.subtype == HOST_SUBTYPE_DRAFT_POINT && spec.type == HOST_TYPE_NOTE) update_drafting_point(a);
    // Evaluating before the row goes in means the table never shows the new annotation with points
    // that were not worked out.
    evaluate(a);
    put(t, std::move(a));
    // Leaves the new tag in the common block for callers that look there for the last annotation
    // made.
    dtxcom_.annotation = t;
    keep_settings(t);
    return t;
}

// Adds one line block to an annotation. Unlike the setters further down, which answer false, this
// raises an error on bad input.
void add_line(tag_t annotation, const LineSpec& spec) {
    if (!row_of(annotation)) ERROR_raise("annotations", 0, HOST_ERR_DEAD_TAG, "%u is no annotation", annotation);
    Annotation& a = table[annotation];
    const int n = static_cast<int>(a.assocs.size());
    // 0 leaves an end free at the position given in `ends`.
    if (spec.from < 0 || spec.from > n || spec.to < 0 || spec.to > n || !finite(spec.ends.data(), 6))
        ERROR_raise("annotations", 0, HOST_ERR_BAD_ARGUMENT, "a line on no association");
    Line l;
    l.id = spec.id, l.word = spec.word, l.from = spec.from, l.to = spec.to, l.line_segments = spec.line_segments;
    l.ends = spec.ends;
    l.segs = numbered_segments(spec.segments);
    a.lines.push_back(std::move(l));
    // Evaluates the whole row, so the new line's tied ends move to their associations at once.
    evaluate(a);
}

// `index` is the position from 1, not the sequence number. The answer is the stored point; nothing
// is evaluated.
bool assoc_point(tag_t annotation, int index, std::array<double, 3>& point) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || index > static_cast<int>(a->assocs.size())) return false;
    point = a->assocs[static_cast<std::size_t>(index - 1)].point;
    return true;
}

bool set_line_start(tag_t annotation, int index, const std::array<double, 3>& point) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || index > static_cast<int>(a->lines.size()) || !finite(point.data(), 3)) return false;
    // Checks run on the read-only row first, and the table is asked for a writable one when the
    // change is certain. The other setters keep the same order.
    Line& l = table[annotation].lines[static_cast<std::size_t>(index - 1)];
    // Lasts for a free end. An end tied to an association is put back on its point at the next
    // evaluation.
    std::copy(point.begin(), point.end(), l.ends.begin());
    return true;
}

bool set_origin(tag_t annotation, const std::array<double, 3>& origin) {
    if (!row_of(annotation) || !finite(origin.data(), 3)) return false;
    // Changes the origin alone; move_origin also carries the free arrows and blocks along.
    table[annotation].origin = origin;
    return true;
}

bool set_arrow_size(tag_t annotation, int index, double length, double angle, double height) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || index > static_cast<int>(a->arrows.size()) || !std::isfinite(length) ||
        !std::isfinite(angle) || !std::isfinite(height))
        return false;
    Arrow& w = table[annotation].arrows[static_cast<std::size_t>(index - 1)];
    // Size values have no tie to the associations, so no evaluation is needed.
    w.length = length, w.angle = angle, w.height = height;
    return true;
}

std::vector<tag_t> annotations_of(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_part(part))
        if (row_of(t)) out.push_back(t);
    return out;
}

// The annotation's own views first, then those named by its associations, each listed once and
// without 0.
std::vector<tag_t> views_of_annotation(tag_t annotation) {
    std::vector<tag_t> out;
    const Annotation* a = row_of(annotation);
    if (!a) return out;
    auto add = [&](tag_t v) {
        if (v != 0 && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    };
    for (tag_t v : a->views) add(v);
    for (const Assoc& s : a->assocs) add(s.view);
    return out;
}

namespace {
std::vector<ReevaluationListener>& listeners() {
    // Made at first use, so a listener can be registered from another file's start-up code
    // whatever the order of initialisation.
    static std::vector<ReevaluationListener> all;
    return all;
}
}  // namespace

void add_reevaluation_listener(ReevaluationListener listener) {
    // Null and repeated listeners are passed over, so registering twice does not cause two calls.
    if (listener && std::find(listeners().begin(), listeners().end(), listener) == listeners().end())
        listeners().push_back(listener);
}

namespace {
// Evaluates the annotations again, drafting points first (the annotations
// on them read their origins), then tells the listeners of each.
void reevaluate(const std::vector<tag_t>& which) {
    std::vector<tag_t> evaluated;
    // Drafting points are done in the first pass and the other annotations in the second. In a
    // single pass an annotation listed ahead of its drafting point would be evaluated from the old
    // origin.
    for (int pass = 0; pass < 2; ++pass)
        for (tag_t t : which) {
            if (!row_of(t) || is_drafting_point(t) != (pass == 0)) continue;
            Annotation& w = table[t];
            // A drafting point whose objects give no point keeps its origin, and evaluation goes
            // on from there.
            if (pass == 0) update_drafting_point(w);
            evaluate(w);
            evaluated.push_back(t);
        }
    // Listeners run after both passes and so see finished points throughout. The row is looked up
    // again before each call because an earlier listener may have removed the annotation.
    for (tag_t t : evaluated)
        for (ReevaluationListener listener : listeners())
            if (row_of(t)) listener(t);
}

// How much of the update log the annotations have followed (model state:
// an undo takes it back with the log).
struct FollowedEdits {
    std::size_t entries = 0;
};

// At each model update: the annotations on the objects logged as edited
// since the last update (and those on the drafting points among them) are
// evaluated again; the others are not looked at.
void follow_edits() {
    const std::size_t n = edit_log::update_log_size();
    // Read without asking for write access, so an update that logged nothing returns below without
    // touching model state.
    std::size_t from = host::model_value<FollowedEdits>("annotation edits followed").read().entries;
    if (from == n) return;
    // A log shorter than the mark has been started afresh, and so is read from its beginning.
    if (from > n) from = 0;
    std::vector<tag_t> todo;
    std::vector<tag_t> edited = edit_log::logged_since(from);
    // An index loop, as `edited` grows inside it. With a drafting point on an edited curve and a
    // dimension on that point, the curve brings in the point, the point is appended, and its turn
    // brings in the dimension.
    for (std::size_t i = 0; i < edited.size(); ++i)
        for (tag_t a : annotations_on(edited[i]))
            if (std::find(todo.begin(), todo.end(), a) == todo.end()) {
                todo.push_back(a);
                if (is_drafting_point(a)) edited.push_back(a);
            }
    // The mark is set to the size read at the start, before evaluating, so entries that listeners
    // add to the log are left for the next update.
    host::model_state<FollowedEdits>("annotation edits followed").entries = n;
    reevaluate(todo);
}
const bool follows_edits = (host::feature::add_follower(follow_edits), true);
}  // namespace

// The index can hold annotations that have died or been moved to other objects, so each entry is
// confirmed against the associations in its row.
std::vector<tag_t> annotations_on(tag_t object) {
    std::vector<tag_t> out;
    const std::vector<tag_t>* row = users.find(object);
    if (!row) return out;
    for (tag_t t : *row) {
        const Annotation* a = row_of(t);
        if (a && std::any_of(a->assocs.begin(), a->assocs.end(),
                             [&](const Assoc& s) { return s.object == object || s.second == object; }))
            out.push_back(t);
    }
    return out;
}

// Called when a view has been computed again. Looks through the annotations of the view's own
// part; those of other parts are not reached.
void reevaluate_view(tag_t view) {
    const objects::Object* v = objects::find(view);
    if (!v) return;
    std::vector<tag_t> shown;
    for (tag_t t : annotations_of(v->part))
        if (shown_in(*table.find(t), view)) shown.push_back(t);
    reevaluate(shown);
}

// Replaces the lines and arrows of an annotation and leaves its arcs. The answer is false with
// nothing changed when any entry is bad, which is why all checks stand before the first clear.
bool set_blocks(tag_t annotation, const std::vector<LineSpec>& lines, const std::vector<ArrowSpec>& arrows) {
    const Annotation* a = row_of(annotation);
    if (!a) return false;
    const int n = static_cast<int>(a->assocs.size());
    auto on = [n](int k) { return k >= 0 && k <= n; };
    for (const LineSpec& l : lines)
        if (!on(l.from) || !on(l.to) || l.segments < 0 || !finite(l.ends.data(), 6)) return false;
    for (const ArrowSpec& w : arrows)
        if (!on(w.on) || !finite(w.origin.data(), 2) || !std::isfinite(w.direction) || !std::isfinite(w.angle) ||
            !std::isfinite(w.height) || !std::isfinite(w.length))
            return false;
    // The writable row is fetched after the last way out that answers false.
    Annotation& row = table[annotation];
    row.lines.clear();
    for (const LineSpec& spec : lines) {
        Line l;
        l.id = spec.id, l.word = spec.word, l.from = spec.from, l.to = spec.to, l.line_segments = spec.line_segments;
        l.ends = spec.ends;
        // Segment contents are generated anew from the count, so those of the old blocks do not
        // carry over.
        l.segs = numbered_segments(spec.segments);
        row.lines.push_back(std::move(l));
    }
    row.arrows.clear();
    for (const ArrowSpec& w : arrows) {
        Arrow r;
        static_cast<ArrowSpec&>(r) = w;
        row.arrows.push_back(r);
    }
    // Tied ends and arrows move onto their associations now; the free ones keep the positions
    // given.
    evaluate(row);
    return true;
}

// The arc counterpart of set_blocks, with the same rule: check all, then replace. The lines and
// arrows are not touched.
bool set_arcs(tag_t annotation, const std::vector<ArcSpec>& arcs) {
    const Annotation* a = row_of(annotation);
    if (!a) return false;
    const int n = static_cast<int>(a->assocs.size());
    for (const ArcSpec& c : arcs)
        if (c.on < 0 || c.on > n || c.segments < 0 || !finite(c.geometry.data(), 3) || !finite(c.angles.data(), 2))
            return false;
    Annotation& row = table[annotation];
    row.arcs.clear();
    for (const ArcSpec& c : arcs) {
        Arc r;
        r.id = c.id, r.on = c.on, r.header = c.header, r.words = c.words, r.geometry = c.geometry, r.angles = c.angles;
        r.segs = numbered_segments(c.segments);
        row.arcs.push_back(std::move(r));
    }
    evaluate(row);
    return true;
}

int end_flag(tag_t annotation) {
    const Annotation* a = row_of(annotation);
    // -1 tells an annotation without a row from one whose flag is 0.
    return a ? a->end_flag : -1;
}

bool set_end_flag(tag_t annotation, int flag) {
    if (!row_of(annotation)) return false;
    table[annotation].end_flag = flag;
    return true;
}

bool add_arrow(tag_t annotation, const ArrowSpec& arrow) {
    const Annotation* a = row_of(annotation);
    if (!a || arrow.on < 0 || arrow.on > static_cast<int>(a->assocs.size()) || !finite(arrow.origin.data(), 2) ||
        !std::isfinite(arrow.direction) || !std::isfinite(arrow.angle) || !std::isfinite(arrow.height) ||
        !std::isfinite(arrow.length))
        return false;
    Annotation& row = table[annotation];
    Arrow r;
    static_cast<ArrowSpec&>(r) = arrow;
    // Numbered by its place behind the existing arrows: the third arrow gets 3, whatever the
    // description holds.
    r.sequence = static_cast<int>(row.arrows.size()) + 1;
    row.arrows.push_back(r);
    evaluate(row);
    return true;
}

// Copies the blocks and arrows of one annotation to the end of another, detached from any
// association. The source keeps its own.
bool append_blocks(tag_t to, tag_t from) {
    const Annotation* target = row_of(to);
    const Annotation* source = row_of(from);
    if (!target || !source) return false;
    const Annotation src = *source;  // `from` may be `to`
    Annotation& row = table[to];
    int id = 0;
    // Finds the highest identifier in use, to be added to the copied ones. With 4 as the highest,
    // source identifiers 1, 1, 2 become 5, 5, 6: neighbours of one element stay together and do
    // not merge with the target's last element.
    for (const Line& l : row.lines) id = std::max(id, l.id);
    for (const Arc& c : row.arcs) id = std::max(id, c.id);
    for (Line l : src.lines) {
        // The ties are cut because the sequence numbers belong to the source's associations and
        // could match unrelated ones in the target.
        l.id += id, l.from = 0, l.to = 0;
        row.lines.push_back(std::move(l));
    }
    for (Arc c : src.arcs) {
        c.id += id, c.on = 0;
        row.arcs.push_back(std::move(c));
    }
    for (Arrow w : src.arrows) {
        // As the copies are free, they stay where the source had them and no evaluation is needed.
        w.on = 0;
        w.sequence = static_cast<int>(row.arrows.size()) + 1;
        row.arrows.push_back(w);
    }
    return true;
}

bool origin_of(tag_t annotation, std::array<double, 3>& origin) {
    const Annotation* a = row_of(annotation);
    if (!a) return false;
    origin = a->origin;
    return true;
}

// Moves the annotation as laid out on the drawing. A move from (0, 0) to (5, 2) takes a free line
// end at (1, 1) to (6, 3).
bool move_origin(tag_t annotation, const std::array<double, 3>& origin) {
    if (!row_of(annotation) || !finite(origin.data(), 3)) return false;
    Annotation& a = table[annotation];
    // The shift has to be worked out before the origin is overwritten. It covers x and y; a new z
    // goes into the origin alone.
    const double dx = origin[0] - a.origin[0], dy = origin[1] - a.origin[1];
    a.origin = origin;
    // What sits on an association stays on its point; the rest was laid out
    // from the origin and goes with it.
    for (Arrow& w : a.arrows)
        if (w.on == 0) w.origin[0] += dx, w.origin[1] += dy;
    for (Line& l : a.lines) {
        // Tested per end: a line with one tied end stretches, as its other end moves.
        if (l.from == 0) l.ends[0] += dx, l.ends[1] += dy;
        if (l.to == 0) l.ends[3] += dx, l.ends[4] += dy;
    }
    for (Arc& c : a.arcs)
        if (c.on == 0) c.geometry[0] += dx, c.geometry[1] += dy;
    return true;
}

// Finds where an annotation on the object would attach, without making an association. `point` is
// left alone when the object gives none.
bool tie_point(tag_t object, tag_t view, tag_t annotation, std::array<double, 3>& point) {
    Assoc s;
    s.object = object;
    s.type = 8;  // the centre of an arc or circular edge, else its first end
    std::optional<P3> p = model_point(s);
    // The second try has modifier 0 and so asks for the start of the curve. Point objects and
    // drafting points already answer at the first try.
    if (!p) s.type = 6, p = model_point(s);
    if (!p) return false;
    // A view that is given wins; 0 falls back to the annotation's first view, and with none the
    // model point is answered unmapped.
    if (view == 0)
        if (const Annotation* a = row_of(annotation); a && !a->views.empty()) view = a->views.front();
    point = map_into(view, *p);
    return true;
}

std::array<double, 3> map_point(tag_t view, const std::array<double, 3>& model) { return map_into(view, model); }

// The live annotations (drafting points left out) that associate the
// object directly or through a drafting point of it, in the order made.
std::vector<tag_t> annotations_of_object(tag_t object) {
    std::vector<tag_t> out;
    // Drafting points are replaced by the annotations on them, one level deep: a dimension on a
    // drafting point of an edge counts as an annotation of the edge.
    for (tag_t t : annotations_on(object)) {
        if (!is_drafting_point(t)) {
            out.push_back(t);
            continue;
        }
        for (tag_t u : annotations_on(t))
            if (!is_drafting_point(u)) out.push_back(u);
    }
    // Sorting brings equal tags together for unique. An annotation that holds the object both
    // directly and through a drafting point is listed once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Annotation& need_editable(const Call& call, tag_t t) {
    need(call, t);
    // An object of the right type but without a row is refused here, as table[t] would give it an
    // empty one.
    if (!table.find(t)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation of this service", t);
    return table[t];
}

std::size_t need_index(const Call& call, const Annotation& a, int index) {
    if (index < 1 || index > static_cast<int>(a.assocs.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "association %d of %zu", index, a.assocs.size());
    // Turns the caller's index from 1 into a vector index.
    return static_cast<std::size_t>(index - 1);
}

// After an edit of the associations: blocks on a sequence number no
// association holds any more stay where they are, on none; the points are
// evaluated again and the listeners hear of it.
void after_assoc_edit(tag_t t) {
    Annotation& a = table[t];
    // Frees a block whose number is gone. Left in place, the number would tie the block to
    // whichever association is given it later, and the saved row would be refused on loading.
    auto keep = [&](int& k) {
        if (k != 0 && !holding(a, k)) k = 0;
    };
    for (Arrow& w : a.arrows) keep(w.on);
    for (Line& l : a.lines) keep(l.from), keep(l.to);
    for (Arc& c : a.arcs) keep(c.on);
    evaluate(a);
    // Enters new objects in the index, without which their edits would not reach this annotation.
    note_users(t, a);
    // Comes last, when the row is consistent. A listener may change or remove the annotation, so
    // references into the row should not be used after this function returns.
    for (ReevaluationListener listener : listeners())
        if (row_of(t)) listener(t);
}

RecordCounts record_counts(tag_t annotation) {
    RecordCounts n;
    if (const Annotation* a = row_of(annotation)) {
        n.lines = static_cast<int>(a->lines.size()), n.arcs = static_cast<int>(a->arcs.size());
        n.arrows = static_cast<int>(a->arrows.size()), n.assocs = static_cast<int>(a->assocs.size());
        n.leaders = static_cast<int>(a->leaders.size());
    }
    return n;
}

// Rewrites an association in place. Its sequence number is kept, so the arrows and blocks on it
// stay tied and move to the new point.
bool replace_assoc(tag_t annotation, int index, const ANN_assoc_object_t& assoc) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || index > static_cast<int>(a->assocs.size()) || !finite(assoc.position, 2)) return false;
    Annotation& row = table[annotation];
    Assoc& s = row.assocs[static_cast<std::size_t>(index - 1)];
    s.object = assoc.object, s.view = assoc.view, s.type = assoc.type, s.modifier = assoc.modifier;
    s.second = assoc.second_object;
    s.position = {assoc.position[0], assoc.position[1], 0};
    // Starts the cached point from the given position. If the new object gives no point, the old
    // object's point does not linger.
    s.point = s.position;
    after_assoc_edit(annotation);
    return true;
}

// Worked out now from the geometry and left in model space, unlike assoc_point, which answers the
// stored point on the drawing. Free positions have no model point and answer false.
bool assoc_model_point(tag_t annotation, int index, std::array<double, 3>& point) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || static_cast<std::size_t>(index) > a->assocs.size()) return false;
    const auto p = model_point(a->assocs[static_cast<std::size_t>(index) - 1]);
    if (!p) return false;
    point = *p;
    return true;
}

// Moves the annotation to a single view: its list and the views of all its associations are
// replaced.
bool show_in_view_alone(tag_t annotation, tag_t view) {
    if (!row_of(annotation) || !is_view(view)) return false;
    Annotation& a = table[annotation];
    a.views = {view};
    for (Assoc& s : a.assocs) s.view = view;
    // The origin is taken as a model point and becomes a drawing point. A second call would map
    // the mapped origin again.
    a.origin = map_into(view, a.origin);
    evaluate(a);
    for (ReevaluationListener listener : listeners())
        if (row_of(annotation)) listener(annotation);
    return true;
}

bool assoc_object(tag_t annotation, int index, tag_t& object) {
    const Annotation* a = row_of(annotation);
    if (!a || index < 1 || static_cast<std::size_t>(index) > a->assocs.size()) return false;
    // The tag as stored, even when the object has died; the ANN_ASSOC queries answer 0 in that
    // case.
    object = a->assocs[static_cast<std::size_t>(index) - 1].object;
    return true;
}

}  // namespace host::annotation

namespace han = host::annotation;
namespace hob = host::objects;

extern "C" {

void ANN_ASSOC_init_assoc_object(ANN_assoc_object_t* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the association object");
    std::memset(object, 0, sizeof *object);
    // Type 1 is a free position, the one type that needs no object, so a structure prepared here
    // is a valid association as it stands.
    object->type = 1;
}

int ANN_ASSOC_ask_num_assoc(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    return static_cast<int>(han::need(call, annotation).assocs.size());
}

void ANN_ASSOC_ask_data(unsigned int annotation, int index, unsigned int* object, int* type, int* modifier) {
    auto call = HOST_ENTRY(annotation, index, object, type);
    call.need(object, "the object output"), call.need(type, "the type output"), call.need(modifier, "the modifier");
    const han::Annotation& a = han::need(call, annotation);
    if (index < 1 || index > static_cast<int>(a.assocs.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "association %d of %zu", index, a.assocs.size());
    const han::Assoc& s = a.assocs[static_cast<std::size_t>(index - 1)];
    *object = s.object != 0 && hob::is_alive(s.object) ? s.object : 0;
    *type = s.type;
    *modifier = s.modifier;
}

int ANN_ASSOC_ask_num_ann_obj(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    // Counts the list that ANN_ASSOC_ask_ann_obj indexes. Both build it anew, so a change to the
    // annotations between calls can shift the positions.
    return static_cast<int>(han::annotations_of_object(object).size());
}

void ANN_ASSOC_ask_ann_obj(unsigned int object, int index, unsigned int* annotation) {
    auto call = HOST_ENTRY(object, index, annotation);
    call.need(annotation, "the annotation output");
    call.live(object);
    // An index below 1 is an error, while one past the end answers 0, so a caller can step up
    // until it gets 0.
    if (index < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "annotation %d", index);
    const std::vector<unsigned int> all = han::annotations_of_object(object);
    *annotation = static_cast<std::size_t>(index) <= all.size() ? all[static_cast<std::size_t>(index - 1)] : 0;
}

void ANN_ASSOC_replace_assoc_obj(unsigned int annotation, int index, unsigned int object) {
    auto call = HOST_ENTRY(annotation, index, object);
    han::Annotation& a = han::need_editable(call, annotation);
    const std::size_t i = han::need_index(call, a, index);
    call.live(object);
    // The change is tried on a copy. An object that gives no point is refused with the row as it
    // was.
    han::Assoc s = a.assocs[i];
    s.object = object;
    // Types 1 and 11 are refused by name because evaluated_point would answer their stored
    // position and the new object would never be used.
    if (s.type == 1 || s.type == 11 || !han::evaluated_point(a, s))
        call.fail(HOST_ERR_WRONG_CLASS, "%u gives no point of association type %d", object, s.type);
    a.assocs[i] = s;
    han::after_assoc_edit(annotation);
}

// Appends an association and answers its index from 1, which can differ from its sequence number.
int ANN_ASSOC_add_assoc_obj(unsigned int annotation, const ANN_assoc_object_t* assoc) {
    auto call = HOST_ENTRY(annotation, assoc);
    call.need(assoc, "the association");
    han::need_finite(call, assoc->position, 2, "the association position");
    han::Annotation& a = han::need_editable(call, annotation);
    // Each tag may be 0, for a free position, no second object or no view of its own, and is
    // checked only when given.
    if (assoc->object != 0) call.live(assoc->object);
    if (assoc->second_object != 0) call.live(assoc->second_object);
    if (assoc->view != 0) call.live_of_type(assoc->view, HOST_TYPE_VIEW);
    han::Assoc s;
    s.object = assoc->object, s.view = assoc->view, s.type = assoc->type, s.modifier = assoc->modifier;
    s.second = assoc->second_object;
    s.position = {assoc->position[0], assoc->position[1], 0};
    int top = 0;
    // Takes the highest number in use, not the count. With numbers 1 and 3 left after a deletion
    // the new one is 4; the count would give 3 and clash.
    for (const han::Assoc& o : a.assocs) top = std::max(top, o.seq);
    s.seq = top + 1;
    s.point = s.position;
    a.assocs.push_back(s);
    // Taken before after_assoc_edit, whose listeners may change the row.
    const int index = static_cast<int>(a.assocs.size());
    han::after_assoc_edit(annotation);
    return index;
}

void ANN_ASSOC_ask_assoc_object(unsigned int annotation, int index, ANN_assoc_object_t* assoc) {
    auto call = HOST_ENTRY(annotation, index, assoc);
    call.need(assoc, "the association output");
    const han::Annotation& a = han::need(call, annotation);
    const han::Assoc& s = a.assocs[han::need_index(call, a, index)];
    *assoc = ANN_assoc_object_t{};
    // A dead object is answered as 0, so the caller does not get a tag that other calls would
    // refuse.
    assoc->object = s.object != 0 && hob::is_alive(s.object) ? s.object : 0;
    assoc->view = s.view;
    assoc->type = s.type, assoc->modifier = s.modifier;
    assoc->second_object = s.second != 0 && hob::is_alive(s.second) ? s.second : 0;
    assoc->position[0] = s.position[0], assoc->position[1] = s.position[1];
}

int ANN_ASSOC_ask_seqnum(unsigned int annotation, int index) {
    auto call = HOST_ENTRY(annotation, index);
    const han::Annotation& a = han::need(call, annotation);
    return a.assocs[han::need_index(call, a, index)].seq;
}

// Renumbers an association. Blocks on the old number do not follow: with an arrow on 2, changing
// that association to 5 leaves the arrow free, unless another association also holds 2.
void ANN_ASSOC_set_seqnum(unsigned int annotation, int index, int seqnum) {
    auto call = HOST_ENTRY(annotation, index, seqnum);
    han::Annotation& a = han::need_editable(call, annotation);
    const std::size_t i = han::need_index(call, a, index);
    // 0 is kept for "no association" in arrows and blocks, and loading refuses numbers below 1.
    if (seqnum < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "sequence number %d", seqnum);
    a.assocs[i].seq = seqnum;
    han::after_assoc_edit(annotation);
}

void ANN_ASSOC_delete_assoc(unsigned int annotation, int index) {
    auto call = HOST_ENTRY(annotation, index);
    han::Annotation& a = han::need_editable(call, annotation);
    const std::size_t i = han::need_index(call, a, index);
    // At least one association remains, so the annotation cannot be left without any by this call.
    if (a.assocs.size() == 1) call.fail(HOST_ERR_BAD_ARGUMENT, "the last association stays");
    // The associations behind it move down by one index and keep their sequence numbers. Blocks on
    // the deleted one become free where they are.
    a.assocs.erase(a.assocs.begin() + static_cast<std::ptrdiff_t>(i));
    han::after_assoc_edit(annotation);
}

void ANN_ASSOC_ask_drf_point_info(unsigned int point, int* kind, int* end_flag) {
    auto call = HOST_ENTRY(point, kind, end_flag);
    call.need(kind, "the kind output"), call.need(end_flag, "the end flag output");
    // The subtype is checked first, since the kind and end flag of other notes are defaults
    // without meaning.
    han::need_subtype(call, point, HOST_SUBTYPE_DRAFT_POINT, "drafting point");
    const han::Annotation& a = han::need(call, point);
    *kind = a.point_kind;
    *end_flag = a.end_flag;
}

void ANN_ASSOC_ask_point(unsigned int annotation, int index, double point[3]) {
    auto call = HOST_ENTRY(annotation, index, point);
    call.need(point, "the point output");
    const han::Annotation& a = han::need(call, annotation);
    if (index < 1 || index > static_cast<int>(a.assocs.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "association %d of %zu", index, a.assocs.size());
    // The point as last evaluated, on the drawing. An edit of the geometry shows after the next
    // update and not before.
    const han::P3& p = a.assocs[static_cast<std::size_t>(index - 1)].point;
    std::copy(p.begin(), p.end(), point);
}

// Counts the annotation's own list of views, which es2647_ indexes from 1. Views named by
// associations alone are not in it.
void es2648_(const unsigned int* annotation, int* count) {
    auto call = HOST_ENTRY(annotation, count);
    call.need(annotation, "the annotation"), call.need(count, "the count output");
    *count = static_cast<int>(han::need(call, *annotation).views.size());
}

void es2647_(const unsigned int* annotation, const int* index, unsigned int* view) {
    auto call = HOST_ENTRY(annotation, index, view);
    call.need(annotation, "the annotation"), call.need(index, "the index"), call.need(view, "the view output");
    const han::Annotation& a = han::need(call, *annotation);
    if (*index < 1 || *index > static_cast<int>(a.views.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "view %d of %zu", *index, a.views.size());
    *view = a.views[static_cast<std::size_t>(*index - 1)];
}

// A label is a note of subtype 2; the tests here and in the two functions below are what keeps the
// three kinds apart.
void ANN_LABEL_ask_parameters(unsigned int label, ANN_leader_parms_t* parms) {
    auto call = HOST_ENTRY(label, parms);
    han::need_subtype(call, label, 2, "label");
    han::leader_parms(call, label, parms);
}

void es2678_(const unsigned int* symbol, ANN_leader_parms_t* parms) {
    auto call = HOST_ENTRY(symbol, parms);
    call.need(symbol, "the symbol");
    han::need_subtype(call, *symbol, 3, "id symbol");
    han::leader_parms(call, *symbol, parms);
}

void ANN_GDT_ask_parameters(unsigned int symbol, ANN_leader_parms_t* parms) {
    auto call = HOST_ENTRY(symbol, parms);
    han::need_subtype(call, symbol, 4, "tolerance symbol");
    han::leader_parms(call, symbol, parms);
}

// The count of the elements that ANN_for_all_elements_of_type would visit for the same kind.
int ANN_ask_record_count(unsigned int annotation, int kind) {
    auto call = HOST_ENTRY(annotation, kind);
    if (kind != ANN_LINE_BLOCK && kind != ANN_ARC_BLOCK) call.fail(HOST_ERR_BAD_ARGUMENT, "element kind %d", kind);
    const han::Annotation& a = han::need(call, annotation);
    return static_cast<int>(kind == ANN_LINE_BLOCK ? a.lines.size() : a.arcs.size());
}

// Calls the visitor for each line or arc in stored order, with a number from 1. Changes the
// visitor makes to the annotation do not show in the running walk.
void ANN_for_all_elements_of_type(unsigned int annotation, int kind, ANN_element_visitor_t visitor, void* data) {
    auto call = HOST_ENTRY(annotation, kind, visitor, data);
    call.need(visitor, "the visitor");
    if (kind != ANN_LINE_BLOCK && kind != ANN_ARC_BLOCK) call.fail(HOST_ERR_BAD_ARGUMENT, "element kind %d", kind);
    // A copy: the visitor may call the host, which may touch the table.
    const han::Annotation a = han::need(call, annotation);
    int i = 0;
    if (kind == ANN_LINE_BLOCK)
        for (const han::Line& l : a.lines) {
            // Lives for one call of the visitor, and its segments belong to the copy above. A
            // visitor that wants to keep a block has to copy both.
            const ANN_line_block_t b = han::line_block(l);
            visitor(annotation, kind, &b, ++i, data);
        }
    else
        for (const han::Arc& c : a.arcs) {
            const ANN_arc_block_t b = han::arc_block(c);
            visitor(annotation, kind, &b, ++i, data);
        }
}

int ANN_ARROW_ask_num_arrows(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return static_cast<int>(han::need(call, object).arrows.size());
}

void ANN_ARROW_ask_type_and_sequence(unsigned int object, int arrow, int* type, int* sequence) {
    auto call = HOST_ENTRY(object, arrow, type, sequence);
    call.need(type, "the type output"), call.need(sequence, "the sequence output");
    const han::Arrow& w = han::need_arrow(call, han::need(call, object), arrow);
    *type = w.type;
    *sequence = w.sequence;
}

// Gives an arrow's data in fixed places: type, sequence, value, fill, then x, y, direction, z,
// angle, height. The length is left out; du170_ and du171_ answer it.
void es2644_(const void* selector, const int* arrow, int ints[ANN_ARROW_INTS], double reals[ANN_ARROW_REALS]) {
    auto call = HOST_ENTRY(selector, arrow, ints, reals);
    call.need(arrow, "the arrow number"), call.need(ints, "the integers"), call.need(reals, "the reals");
    const unsigned int t = han::selector_tag(call, selector);
    const han::Arrow& w = han::need_arrow(call, han::need(call, t), *arrow);
    ints[0] = w.type, ints[1] = w.sequence, ints[2] = w.value, ints[3] = w.fill;
    // Arrows are kept in the plane of the drawing, so z is a constant 0, placed behind the
    // direction.
    reals[0] = w.origin[0], reals[1] = w.origin[1], reals[2] = w.direction, reals[3] = 0;
    reals[4] = w.angle, reals[5] = w.height;
}

void du171_(const void* selector, const int* arrow, double* length) {
    auto call = HOST_ENTRY(selector, arrow, length);
    han::arrow_length(call, selector, arrow, length, HOST_TYPE_NOTE);
}

void du170_(const void* selector, const int* arrow, double* length) {
    auto call = HOST_ENTRY(selector, arrow, length);
    han::arrow_length(call, selector, arrow, length, HOST_TYPE_DIMENSION);
}

void ANN_DRFPT_ask_data(unsigned int point, double origin[3], double offset[3]) {
    auto call = HOST_ENTRY(point, origin, offset);
    call.need(origin, "the origin output"), call.need(offset, "the offset output");
    han::need_subtype(call, point, HOST_SUBTYPE_DRAFT_POINT, "drafting point");
    // Origin and offset are answered apart. Annotations on the point see their sum, as
    // drafting_point_model forms it.
    const han::Annotation& a = han::need(call, point);
    std::copy(a.origin.begin(), a.origin.end(), origin);
    std::copy(a.offset.begin(), a.offset.end(), offset);
}

// Makes an intersection drafting point from the request left in drfptcom_; the caller fills the
// common block before the call.
void es2537_(unsigned int* point) {
    auto call = HOST_ENTRY(point);
    call.need(point, "the point output");
    // Works from a copy, so the request that was checked is the one carried out, even if a call
    // below changes the common block.
    const ANN_drfpt_common_t c = drfptcom_;
    if (c.kind != ANN_DRFPT_INTERSECTION || c.n_objects != 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "drafting point kind %d of %d objects", c.kind, c.n_objects);
    call.live(c.objects[0]), call.live(c.objects[1]);
    call.live_of_type(c.view, HOST_TYPE_VIEW);
    han::need_finite(call, c.parameters, 2, "a parameter");
    han::need_finite(call, c.defaults, 3, "a default value");
    const auto p = han::curve_point(c.objects[0], 0);  // checks the first is a curve
    if (!p || !han::curve(c.objects[1])) call.fail(HOST_ERR_WRONG_CLASS, "the objects must be curves or edges");
    // The origin: the first object's point at its parameter.
    const auto cv = han::curve(c.objects[0]);
    han::P3 origin{};
    // Evaluates at the raw parameter given, where curve_point would take a share of the range. The
    // meeting point itself is searched for at the next update, starting from here.
    hostnum::curve_evaluate(cv->record(), 0, c.parameters[0], origin.data(), nullptr);
    han::Annotation a;
    a.point_kind = c.kind;
    a.origin = origin;
    a.params = {c.parameters[0], c.parameters[1]};
    a.views = {c.view};
    for (int i = 0; i < 2; ++i) {
        han::Assoc s;
        // The two associations mirror each other, each with the other curve as its second object.
        // Both land in the index, so an edit of either curve reaches the point.
        s.object = c.objects[i], s.view = c.view, s.type = 7, s.second = c.objects[1 - i];
        // The nearby point for the intersection search that type 7 makes.
        s.position = origin;
        s.seq = i + 1;
        a.assocs.push_back(s);
    }
    // Created after the checks, so a refused request makes no object, and put in the part of its
    // view.
    const unsigned int t = host::entity::create(
        {OM_CLASS_RM_ENTITY, HOST_TYPE_NOTE, HOST_SUBTYPE_DRAFT_POINT, han::part_of_view(c.view)});
    han::evaluate(a);
    han::put(t, std::move(a));
    dtxcom_.annotation = t;
    *point = t;
}

void ANN_DRFPT_update(unsigned int point) {
    auto call = HOST_ENTRY(point);
    han::need_subtype(call, point, HOST_SUBTYPE_DRAFT_POINT, "drafting point");
    han::need(call, point);
    // Updates a copy and stores it at the end, so objects that do not meet leave the table
    // unwritten.
    han::Annotation a = *han::table.find(point);
    if (!han::update_drafting_point(a)) call.fail(HOST_ERR_BAD_ARGUMENT, "the drafting point's objects do not meet");
    han::evaluate(a);
    // Stored directly and not through put: the associations are the same, so the index has nothing
    // to gain.
    han::table[point] = std::move(a);
}

void em20_(const unsigned int* curve, double ends[6]) {
    auto call = HOST_ENTRY(curve, ends);
    call.need(curve, "the curve"), call.need(ends, "the ends output");
    call.live(*curve);
    // A point answers its coordinates as both ends.
    if (const auto p = han::point_object(*curve)) {
        std::copy(p->begin(), p->end(), ends);
        std::copy(p->begin(), p->end(), ends + 3);
        return;
    }
    // Shares 0 and 1 are the limits of the parameter range, so a closed curve answers the same
    // point twice.
    const auto a = han::curve_point(*curve, 0), b = han::curve_point(*curve, 1);
    if (!a || !b) call.fail(HOST_ERR_WRONG_CLASS, "%u carries no curve", *curve);
    std::copy(a->begin(), a->end(), ends);
    std::copy(b->begin(), b->end(), ends + 3);
}

// Intersects two curves near a picked point. Objects that carry no curve raise an error, while
// curves that do not meet are an ordinary answer through the status.
void b415_(const unsigned int objects[2], const unsigned int* view, const double pick[3], double point[3],
           int* status) {
    auto call = HOST_ENTRY(objects, view, pick, status);
    call.need(objects, "the objects"), call.need(view, "the view"), call.need(pick, "the pick");
    call.need(point, "the point output"), call.need(status, "the status output");
    han::need_finite(call, pick, 3, "the pick");
    call.live(objects[0]), call.live(objects[1]);
    if (*view != 0) call.live_of_type(*view, HOST_TYPE_VIEW);
    if (!han::curve(objects[0]) || !han::curve(objects[1]))
        call.fail(HOST_ERR_WRONG_CLASS, "the objects must be curves or edges");
    const auto p = han::intersection(objects[0], objects[1], {pick[0], pick[1], pick[2]});
    *status = p ? 0 : 1;
    // With status 1 the point output is not written and keeps what the caller had in it.
    if (p) std::copy(p->begin(), p->end(), point);
}

void ANN_map_point(unsigned int view, unsigned int annotation, const double model[3], double out[3]) {
    auto call = HOST_ENTRY(view, annotation, model, out);
    call.need(model, "the point"), call.need(out, "the output");
    han::need_finite(call, model, 3, "the point");
    if (view != 0) call.live_of_type(view, HOST_TYPE_VIEW);
    // The annotation is looked at only when no view is given. With both 0 the point comes back
    // unchanged.
    if (view == 0 && annotation != 0) {
        const han::Annotation& a = han::need(call, annotation);
        if (!a.views.empty()) view = a.views.front();
    }
    const han::P3 p = han::map_into(view, {model[0], model[1], model[2]});
    std::copy(p.begin(), p.end(), out);
}

void PX_curve_ask_centre(unsigned int edge, double centre[3]) {
    auto call = HOST_ENTRY(edge, centre);
    call.need(centre, "the centre output");
    // Edges have the solid type here, so arcs drawn as curves are refused and go to
    // ES_ask_centre_of_arc.
    call.live_of_type(edge, HOST_TYPE_SOLID);
    const auto c = han::centre_of(edge);
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "edge %u is not circular", edge);
    std::copy(c->begin(), c->end(), centre);
}

// Answers the centre as stored, in the arc's own frame, together with the rows of that frame. A
// caller who wants the model point has to combine them as centre_of does.
void ES_ask_centre_of_arc(unsigned int arc, double centre[3], double rows[9]) {
    auto call = HOST_ENTRY(arc, centre, rows);
    call.need(centre, "the centre output"), call.need(rows, "the rows output");
    call.live_of_type(arc, HOST_TYPE_ARC);
    const host::curves::Entity* e = host::curves::find(arc);
    if (!e) call.fail(HOST_ERR_WRONG_CLASS, "arc %u has no data", arc);
    host::curves::matrix_values(*e, rows);
    std::copy(e->arc() + 2, e->arc() + 5, centre);
}

}  // extern "C"
