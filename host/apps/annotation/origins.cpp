// Annotation origins (origins.h): the annotation class, the origin of each
// kind of annotation, and the ties that keep an origin on a point, a view or
// another annotation.
#include "host/apps/annotation/origins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/class_choice.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// These note subtypes each get a class of their own in class_for_type; the other note subtypes
// share the general annotation class.
constexpr int kDraftPoint = HOST_SUBTYPE_DRAFT_POINT;
constexpr int kAreaFill = 11, kSolidFill = 12;
constexpr int kUserSymbol = 10; // user symbols (symbols.h)

// The last three are registered as children of `annotation`, so one subclass test against it
// accepts all four.
struct Classes {
    OM_class_t annotation, draft_point, fill, user_symbol;
};
// The function-local static registers the classes once, on the first call, whichever initialiser
// or entry point makes it. The parent comes first because its handle is an argument of the other
// three registrations.
const Classes& classes() {
    static const Classes c = [] {
        Classes k{};
        k.annotation = objects::register_class(ANNOT_ANNOTATION_CLASS_NAME, OM_CLASS_RM_ENTITY);
        k.draft_point = objects::register_class("ANNOT_draft_point_c", k.annotation);
        k.fill = objects::register_class("ANNOT_fill_c", k.annotation);
        k.user_symbol = objects::register_class("ANN_USRSYM_c", k.annotation);
        return k;
    }();
    return c;
}

// Compares for equality instead of testing subclasses, so choose() leaves alone a class that
// something else derives from one of these.
bool is_ours(OM_class_t cls) {
    const Classes& c = classes();
    return cls == c.annotation || cls == c.draft_point || cls == c.fill || cls == c.user_symbol;
}

// Objects of the annotation types made as plain model entities (or as one
// of these classes) take the class of their kind; an object that leaves
// those types goes back to a model entity. Other classes are left alone.
OM_class_t choose(OM_class_t cls, int type, int subtype) {
    // For example, a plain model entity that becomes a note of subtype 11 gets the fill class, and
    // a fill retyped to neither note nor dimension falls back to OM_CLASS_RM_ENTITY.
    if (cls != OM_CLASS_RM_ENTITY && !is_ours(cls)) return cls;
    return class_for_type(type, subtype);
}

// The ties, one row per annotation whose origin is tied (or whose origin
// is kept here: annotations of no service that keeps one).
struct Tie {
    // Selects which fields below count: `view` for a view tie, `object` and `object_view` for the
    // two point ties, `text` and `text_view` for the three text ties.
    int type = ANN_ORIGIN_NONE;
    tag_t view = 0, object = 0, object_view = 0, text = 0;
    // Checked when the tie is made, then only reported and saved; placed() does not use it.
    int text_view = 0;
    std::array<double, 2> offset{0, 0};  // OFFSET: from the text's origin
    std::array<double, 2> keep{0, 0};    // GEOMETRY_POINT: from the object's point
    // When false, the tie places the origin once as it is made and follow_ties passes over it, yet
    // it still counts as an associative origin.
    bool follow = true;
    // Set once move_to finds no service that stores the position; `own` has no meaning while this
    // is false.
    bool has_own = false;
    P3 own{0, 0, 0};
};
// A row can outlast its tie: ending one resets the type to none and leaves the row, with any
// origin it holds, in place.
host::TagTable<Tie> ties("annotation origins");

const bool registered = [] {
    const Classes& c = classes();
    objects::set_class_chooser(choose);
    // What the part file keeps of annotations of these classes: the
    // sections of the services that make them, and the ties.
    part_rules::register_known_kind(c.annotation, HOST_TYPE_NOTE, HOST_SUBTYPE_DRAFT_NOTE, HOST_SUBTYPE_DRAFT_NOTE,
                                    "ENTS NOTE AORG");
    // The range takes in subtypes 10 to 12 as well, but notes of those subtypes carry the fill or
    // user symbol class, and the lines below register them under it.
    part_rules::register_known_kind(c.annotation, HOST_TYPE_NOTE, 2, 40, "ENTS ANNO AORG");
    part_rules::register_known_kind(c.draft_point, HOST_TYPE_NOTE, kDraftPoint, kDraftPoint, "ENTS ANNO AORG");
    part_rules::register_known_kind(c.fill, HOST_TYPE_NOTE, kAreaFill, kSolidFill, "ENTS ANNO AORG");
    part_rules::register_known_kind(c.user_symbol, HOST_TYPE_NOTE, kUserSymbol, kUserSymbol, "ENTS ANNO AORG USYM");
    part_rules::register_known_kind(c.annotation, HOST_TYPE_DIMENSION, 0, 0, "ENTS EDIM AORG");
    part_rules::register_known_kind(c.annotation, HOST_TYPE_DIMENSION, 1, 20, "ENTS ANNO AORG");
    return true;
}();

bool is_text_tie(int type) {
    return type == ANN_ORIGIN_VERTICAL_TEXT || type == ANN_ORIGIN_HORIZONTAL_TEXT || type == ANN_ORIGIN_OFFSET;
}
bool is_point_tie(int type) { return type == ANN_ORIGIN_GEOMETRY_POINT || type == ANN_ORIGIN_POINT; }

// The tie in force: none when what it is tied to has died.
Tie tie_of(tag_t t) {
    // Returns a copy and never alters the row, so queries can call it freely; follow_ties is what
    // clears the row of a dead tie.
    const Tie* r = objects::is_alive(t) ? ties.find(t) : nullptr;
    Tie out = r ? *r : Tie{};
    const bool dead = (is_point_tie(out.type) && !objects::is_alive(out.object)) ||
                      (is_text_tie(out.type) && !is_annotation(out.text)) ||
                      (out.type == ANN_ORIGIN_VIEW && !objects::is_alive(out.view));
    // Only the type is reset, so callers must look at it before using the other fields. The note's
    // view relation below is a fallback: a stored tie that is still in force wins over it.
    if (dead) out.type = ANN_ORIGIN_NONE;
    // A note related to its view by the drafting service.
    if (out.type == ANN_ORIGIN_NONE && host::drawing::is_note(t))
        if (const tag_t v = host::drawing::note_view(t); v != 0) out.type = ANN_ORIGIN_VIEW, out.view = v;
    return out;
}

// Changes the tie of `t`, keeping what the row holds besides.
void put_tie(tag_t t, const Tie& tie) {
    // Starts from the existing row so that `has_own` and `own` survive. Storing `tie` whole would
    // lose the position of an annotation whose origin is kept only here.
    Tie r = ties.find(t) ? *ties.find(t) : Tie{};
    r.type = tie.type, r.view = tie.view, r.object = tie.object, r.object_view = tie.object_view;
    r.text = tie.text, r.text_view = tie.text_view, r.offset = tie.offset, r.keep = tie.keep;
    r.follow = tie.follow;
    ties[t] = r;
}

void end_tie(tag_t t) {
    // The test keeps an annotation that was never tied from gaining an empty row. The default Tie
    // also puts `follow` back to true.
    if (const Tie* r = ties.find(t); r && r->type != ANN_ORIGIN_NONE) put_tie(t, Tie{});
}

// Looks in the same places as move_to writes, in the same order: the drafting service for notes,
// then the annotation service, then the row here. Change the two together, or a moved origin would
// read back from the old place.
P3 origin_now(tag_t t) {
    P3 o{0, 0, 0};
    if (host::drawing::is_note(t)) {
        double p[2];
        host::drawing::note_position(t, p);
        return P3{p[0], p[1], 0};
    }
    // For a dimension this first answer only shows that the service knows the object; the
    // dimension's own text origin takes precedence over it.
    if (origin_of(t, o)) {
        // A dimension keeps its text origin itself.
        if (objects::require(t).type == HOST_TYPE_DIMENSION)
            if (const DimensionView d = dimension(t); d.found) return d.origin;
        return o;
    }
    if (const Tie* r = ties.find(t); r && r->has_own) return r->own;
    return o;
}

void move_to(tag_t t, const P3& o) {
    // The texts' own copy of the origin goes with it.
    move_text_origin(t, o);
    if (host::drawing::is_note(t)) return host::drawing::set_note_position(t, o[0], o[1]);
    // When the annotation service takes the move, the dimension's separate copy must move too,
    // because origin_now prefers that copy.
    if (move_origin(t, o)) {
        move_dimension_origin(t, o);
        return;
    }
    // No service holds this origin, so it is kept in the row, beside whatever tie the row already
    // has.
    Tie r = ties.find(t) ? *ties.find(t) : Tie{};
    r.has_own = true, r.own = o;
    ties[t] = r;
}

// The view a tie's point is drawn in: its own, else the annotation's first.
tag_t point_view(tag_t t, tag_t object_view) {
    // The result can be 0, for a note related to no view or an annotation shown in none; tie_point
    // is then asked with view 0.
    if (object_view != 0) return object_view;
    if (host::drawing::is_note(t)) return host::drawing::note_view(t);
    const std::vector<tag_t> v = views_of_annotation(t);
    return v.empty() ? 0 : v.front();
}

bool point_of(tag_t t, const Tie& tie, P3& p) {
    // The object is checked first, so tie_point is not asked about a dead tag. `p` is meaningful
    // only when this returns true.
    return objects::is_alive(tie.object) && tie_point(tie.object, point_view(t, tie.object_view), t, p);
}

// Where the tie puts the origin now (false: it leaves it).
bool placed(tag_t t, const Tie& tie, P3& o) {
    // Starting from the present origin leaves the coordinates a tie does not govern as they are,
    // such as z under a geometry point tie.
    o = origin_now(t);
    P3 p{};
    switch (tie.type) {
        case ANN_ORIGIN_GEOMETRY_POINT:
            if (!point_of(t, tie, p)) return false;
            // With the object's point at (10, 20) and a kept distance of (3, -2), the origin goes
            // to (13, 18).
            o[0] = p[0] + tie.keep[0], o[1] = p[1] + tie.keep[1];
            return true;
        case ANN_ORIGIN_POINT:
            if (!point_of(t, tie, p)) return false;
            o = p;
            return true;
        // A vertical alignment shares x and a horizontal one shares y. An origin at (4, 7) tied to
        // a text at (10, 2) becomes (10, 7) here and (4, 2) in the next case.
        case ANN_ORIGIN_VERTICAL_TEXT: o[0] = origin_now(tie.text)[0]; return true;
        case ANN_ORIGIN_HORIZONTAL_TEXT: o[1] = origin_now(tie.text)[1]; return true;
        case ANN_ORIGIN_OFFSET: {
            const P3 q = origin_now(tie.text);
            // A text at (10, 2) with offset (0, -5) gives (10, -3).
            o[0] = q[0] + tie.offset[0], o[1] = q[1] + tie.offset[1];
            return true;
        }
        // View ties end here: they store no position to compute, and move_with_view shifts them by
        // the view's own displacement instead.
        default: return false;
    }
}

// Brings every followed tie of the live annotations up to date, each after
// the annotation it is tied to; ties whose object or text died end.
void follow_ties(tag_t part) {
    // The tags are gathered before anything is settled, so the walk over the objects is finished
    // by the time rows and positions change. Part 0 takes in the annotations of every part.
    std::vector<tag_t> tied;
    for (int type : {HOST_TYPE_NOTE, HOST_TYPE_DIMENSION})
        for (tag_t t : objects::objects_of_type(type))
            if (const Tie* r = ties.find(t); r && r->type != ANN_ORIGIN_NONE)
                if (part == 0 || objects::require(t).part == part) tied.push_back(t);
    std::vector<tag_t> done;
    // Works depth first. If A is tied to B and B to a point, settling A first settles B, so A
    // reads B's new origin even when A comes earlier in the list.
    auto settle = [&](tag_t t, auto&& self, int depth) -> void {
        // A tag is marked done before its target is visited, which settles shared targets once and
        // ends the recursion if ties should form a ring.
        if (std::find(done.begin(), done.end(), t) != done.end() || depth > 10000) return;
        done.push_back(t);
        const Tie tie = tie_of(t);
        if (tie.type == ANN_ORIGIN_NONE) {
            // The row still names a tie but tie_of finds its target dead, so the row is cleared.
            // Targets reached by recursion that never had a tie are left untouched.
            if (const Tie* r = ties.find(t); r && r->type != ANN_ORIGIN_NONE) end_tie(t);
            return;
        }
        // Returns before the recursion; if the text has a followed tie of its own, its own entry
        // in the list settles it.
        if (!tie.follow) return;
        // The target is settled even when it lies outside the part being updated, since this
        // annotation's position depends on it.
        if (is_text_tie(tie.type)) self(tie.text, self, depth + 1);
        P3 o{};
        // An origin that is already right is not written again, so an update that changes nothing
        // moves nothing.
        if (placed(t, tie, o) && o != origin_now(t)) move_to(t, o);
    };
    for (tag_t t : tied) settle(t, settle, 0);
}

void follow_model() { follow_ties(0); }
void follow_view(tag_t view) {
    // Only annotations in the view's own part are gathered; an unknown view does nothing.
    if (const objects::Object* v = objects::find(view)) follow_ties(v->part);
}
// Origins related to a view go with it (the drafting service moves the
// notes of the view itself).
void move_with_view(tag_t view, const double offset[2]) {
    const objects::Object* v = objects::find(view);
    if (!v) return;
    for (int type : {HOST_TYPE_NOTE, HOST_TYPE_DIMENSION})
        for (tag_t t : objects::objects_of_type(type)) {
            const Tie* r = ties.find(t);
            // Notes must be skipped because the drafting service has already shifted them; adding
            // the offset here would move them twice.
            if (!r || r->type != ANN_ORIGIN_VIEW || r->view != view || host::drawing::is_note(t)) continue;
            P3 o = origin_now(t);
            // The shift is relative, so the annotation keeps its place against the view: an origin
            // at (5, 5) with a shift of (2, 0) goes to (7, 5).
            o[0] += offset[0], o[1] += offset[1];
            move_to(t, o);
        }
}
const bool followers_added = (host::feature::add_follower(follow_model),
                              host::drawing::add_view_computed_hook(follow_view),
                              host::drawing::add_annotation_mover(move_with_view), true);

// ---- checks ----

const objects::Object& need_annotation(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    // Subclasses pass, so draft points, fills and user symbols are accepted like general
    // annotations.
    if (!objects::is_subclass(o.cls, classes().annotation)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation", t);
    return o;
}

void need_view_or_none(const Call& call, tag_t view) {
    // 0 is valid: point_view then picks the view from the annotation itself.
    if (view == 0) return;
    const objects::Object* v = objects::find(view);
    if (!v || v->type != HOST_TYPE_VIEW) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is no view", view);
}

// The object of a point tie: one that gives a point, not the annotation.
void need_point_object(const Call& call, tag_t t, tag_t object, tag_t object_view) {
    need_view_or_none(call, object_view);
    call.live(object);
    P3 p{};
    // Runs the same lookup that placed() uses later, so a tie is accepted only if its object
    // yields a point at this moment.
    if (object == t || !tie_point(object, point_view(t, object_view), t, p))
        call.fail(HOST_ERR_WRONG_CLASS, "%u gives no point", object);
}

// The text of a text tie: another annotation, shown in text_view, that is
// not tied (through others) to `t`.
void need_text(const Call& call, tag_t t, tag_t text, int text_view) {
    if (text == t) call.fail(HOST_ERR_WRONG_CLASS, "an annotation cannot be tied to itself");
    need_annotation(call, text);
    const tag_t tv = static_cast<tag_t>(text_view);
    // View 0 skips the check. For a note, the view it is related to and the sheet it lies on also
    // count as places where it is shown.
    if (tv != 0) {
        std::vector<tag_t> shown = views_of_annotation(text);
        if (host::drawing::is_note(text)) {
            shown.push_back(host::drawing::note_view(text));
            shown.push_back(host::drawing::note_sheet(text));
        }
        if (std::find(shown.begin(), shown.end(), tv) == shown.end())
            call.fail(HOST_ERR_BAD_ARGUMENT, "the text %u is not shown in view %u", text, tv);
    }
    int steps = 0;
    // Follows the chain from the proposed text. If B is already tied to A and the call ties A to
    // B, the walk starts at B, finds A as its target and fails. The step limit ends the walk
    // should a ring without `t` exist.
    for (tag_t u = text; u != 0 && steps < 100000; ++steps) {
        const Tie tie = tie_of(u);
        // Only text ties in force lead on to another annotation here; a point tie, a view tie or a
        // dead tie ends the chain.
        if (!is_text_tie(tie.type)) break;
        if (tie.text == t) call.fail(HOST_ERR_BAD_ARGUMENT, "the tie to %u would close a cycle", text);
        u = tie.text;
    }
}

}  // namespace

OM_class_t annotation_class() { return classes().annotation; }

OM_class_t class_for_type(int type, int subtype) {
    // The special subtypes are tested together with the note type, so a note of subtype 12 is a
    // fill while a dimension of subtype 12 gets the general class.
    const Classes& c = classes();
    if (type == HOST_TYPE_NOTE && subtype == kDraftPoint) return c.draft_point;
    if (type == HOST_TYPE_NOTE && (subtype == kAreaFill || subtype == kSolidFill)) return c.fill;
    if (type == HOST_TYPE_NOTE && subtype == kUserSymbol) return c.user_symbol;
    return type == HOST_TYPE_NOTE || type == HOST_TYPE_DIMENSION ? c.annotation : OM_CLASS_RM_ENTITY;
}

bool is_annotation(unsigned int object) {
    // An unknown tag answers false and raises nothing, which lets tie_of use this as its liveness
    // test for texts.
    const objects::Object* o = objects::find(object);
    return o && objects::is_subclass(o->cls, classes().annotation);
}

void relate_origin_to_view(tag_t annotation, tag_t view) {
    // Replaces any earlier tie and leaves the origin where it stands. Nothing is checked here, so
    // the caller must pass an annotation and a view.
    Tie tie;
    tie.type = ANN_ORIGIN_VIEW, tie.view = view;
    put_tie(annotation, tie);
}

void end_view_relation(tag_t annotation) {
    // Ties of other types are left alone, so this can be called without knowing how the annotation
    // is tied.
    if (const Tie* r = ties.find(annotation); r && r->type == ANN_ORIGIN_VIEW) end_tie(annotation);
}

namespace {

// ---- part files ----------------------------------------------------------------
//
// "AORG": one row per annotation with a tie or an origin of its own: i32
// type, view, object, object view, text (objects), i32 text view, offset (2
// reals), kept offset (2), u8 followed, u8 own origin, own origin (3).
// A tie on an object that is not written with the part is left out.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && ties.find(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // A copy is edited for the file; dropping a tie from it leaves the live table as it was.
        Tie r = *ties.find(t);
        const Tie now = tie_of(t);
        auto kept = [&](tag_t o) { return o == 0 || ctx.written(o); };
        // One reference that is not written drops the whole tie, since its index could not be
        // resolved on reading. The annotation's own origin is still saved.
        if (now.type == ANN_ORIGIN_NONE || !kept(now.view) || !kept(now.object) || !kept(now.object_view) ||
            !kept(now.text) || r.type == ANN_ORIGIN_NONE)
            r.type = ANN_ORIGIN_NONE, r.view = r.object = r.object_view = r.text = 0;
        if (r.type == ANN_ORIGIN_NONE && !r.has_own) return;
        // Index 0 stands for no object, and read_section turns it back into tag 0.
        auto object = [&](tag_t o) { row.u32(o != 0 ? ctx.index(o) : 0u); };
        // The order and widths from here on must match read_section field by field.
        row.i32(r.type);
        object(r.view), object(r.object), object(r.object_view), object(r.text);
        row.i32(r.text_view);
        for (double v : r.offset) row.f64(v);
        for (double v : r.keep) row.f64(v);
        row.u8(r.follow ? 1 : 0);
        row.u8(r.has_own ? 1 : 0);
        for (double v : r.own) row.f64(v);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and reach the table only after every one has passed, so a bad
    // section adds no ties.
    std::vector<std::pair<tag_t, Tie>> read;
    // The size adds up as type 4, four object indexes 16, text view 4, offset and kept distance
    // 32, two flags 2 and own origin 24, which is 82 bytes. It must change whenever the written
    // fields do.
    pf::read_rows(in, ctx, {"annotation origins", 4 + 16 + 4 + 32 + 2 + 24, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_annotation(t)) throw pf::FormatError("an origin row of an object that is no annotation");
        auto object = [&]() -> tag_t {
            const std::uint32_t i = row.u32();
            return i == 0 ? 0 : ctx.tag_of(i);
        };
        Tie r;
        r.type = row.i32();
        // The comma operator evaluates from left to right, which keeps the four reads in the order
        // they were written.
        r.view = object(), r.object = object(), r.object_view = object(), r.text = object();
        r.text_view = row.i32();
        for (double& v : r.offset) v = row.f64();
        for (double& v : r.keep) v = row.f64();
        const std::uint8_t follow = row.u8(), own = row.u8();
        for (double& v : r.own) v = row.f64();
        r.follow = follow != 0, r.has_own = own != 0;
        const bool known = r.type == ANN_ORIGIN_NONE || r.type == ANN_ORIGIN_VIEW || is_point_tie(r.type) ||
                           is_text_tie(r.type);
        // Flag bytes above 1 are refused as damage, not read as true, and infinite or NaN
        // coordinates are refused before they can reach a position.
        bool ok = known && follow <= 1 && own <= 1 && finite(r.offset.data(), 2) && finite(r.keep.data(), 2) &&
                  finite(r.own.data(), 3);
        auto of_type = [](tag_t o, int type) { return o == 0 || objects::require(o).type == type; };
        ok = ok && of_type(r.view, HOST_TYPE_VIEW) && of_type(r.object_view, HOST_TYPE_VIEW);
        if (r.type == ANN_ORIGIN_VIEW) ok = ok && r.view != 0;
        if (is_point_tie(r.type)) ok = ok && r.object != 0 && r.object != t;
        // These repeat the conditions that need_text sets for a new tie, because a row from a file
        // does not pass through it.
        if (is_text_tie(r.type)) ok = ok && r.text != 0 && r.text != t && is_annotation(r.text);
        if (!ok) throw pf::FormatError("a bad annotation origin");
        read.emplace_back(t, r);
    });
    // Ties on other annotations that close a cycle are not followed.
    for (auto& [t, r] : read) {
        tag_t u = r.text;
        // For rows A to B and B to A, the walk from A goes to B and returns to A, which is
        // refused. The bound ends a walk that runs into a ring not containing `t`; that ring is
        // caught when one of its own members is the start.
        for (std::size_t steps = 0; is_text_tie(r.type) && u != 0 && steps <= read.size(); ++steps) {
            if (u == t) throw pf::FormatError("annotation origins tied in a cycle");
            const auto next = std::find_if(read.begin(), read.end(), [&](const auto& e) { return e.first == u; });
            // A text with no text tie among the rows read ends the chain.
            if (next == read.end() || !is_text_tie(next->second.type)) break;
            u = next->second.text;
        }
    }
    for (auto& [t, r] : read) ties[t] = r;
}

const bool section_registered = (pf::register_section({{'A', 'O', 'R', 'G'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;

#pragma GCC visibility push(default)
extern "C" {

void ANNOT_ask_origin(unsigned int annotation, double origin[3]) {
    auto call = HOST_ENTRY(annotation, origin);
    call.need(origin, "the origin output");
    han::need_annotation(call, annotation);
    // Reports where the origin stands now; a tie is not evaluated here, so a change in its target
    // shows only after the next update.
    const han::P3 o = han::origin_now(annotation);
    std::copy(o.begin(), o.end(), origin);
}

void ANNOT_set_origin(unsigned int annotation, const double origin[3]) {
    auto call = HOST_ENTRY(annotation, origin);
    han::need_finite(call, origin, 3, "the origin");
    han::need_annotation(call, annotation);
    const han::P3 o{origin[0], origin[1], origin[2]};
    han::Tie tie = han::tie_of(annotation);
    han::P3 p{};
    // A tie to a point keeps the origin where it is put from now on.
    if (tie.type == ANN_ORIGIN_GEOMETRY_POINT && han::point_of(annotation, tie, p)) {
        // With the point at (10, 20) and the new origin at (12, 25), the kept distance becomes (2,
        // 5), and the next update leaves the origin there.
        tie.keep = {o[0] - p[0], o[1] - p[1]};
        han::put_tie(annotation, tie);
    }
    // Other ties are not adjusted, so a followed one puts back the coordinates it governs at the
    // next update.
    han::move_to(annotation, o);
}

int ANNOT_class_origin_locked(OM_class_t cls) {
    [[maybe_unused]] auto call = HOST_ENTRY(cls);
    const han::Classes& c = han::classes();
    // Judged by class alone: draft points and fills, with their subclasses, answer 1, while user
    // symbols and general annotations answer 0.
    return host::objects::is_subclass(cls, c.draft_point) || host::objects::is_subclass(cls, c.fill) ? 1 : 0;
}

void ANNOT_set_origin_unassociated(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    han::need_annotation(call, annotation);
    han::end_tie(annotation);
    // Clearing the row is not enough for a note: while the drafting service still relates it to a
    // view, tie_of would go on reporting a view tie.
    if (host::drawing::is_note(annotation) && host::drawing::note_view(annotation) != 0)
        host::drawing::set_note_view(annotation, 0);
}

int ANNOT_has_associative_origin(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    han::need_annotation(call, annotation);
    // A tie that is not followed counts too, while one whose target has died does not.
    return han::tie_of(annotation).type != ANN_ORIGIN_NONE ? 1 : 0;
}

void ANN_ORIGIN_relate_to_geometry_point(unsigned int annotation, unsigned int object, unsigned int object_view) {
    auto call = HOST_ENTRY(annotation, object, object_view);
    han::need_annotation(call, annotation);
    han::need_point_object(call, annotation, object, object_view);
    han::Tie tie;
    tie.type = ANN_ORIGIN_GEOMETRY_POINT, tie.object = object, tie.object_view = object_view;
    han::P3 p{};
    // The result can be ignored because need_point_object has just made the same lookup succeed.
    han::point_of(annotation, tie, p);
    const han::P3 o = han::origin_now(annotation);
    // The distance is measured from where the annotation already stands, so making this tie moves
    // nothing and no move_to is needed.
    tie.keep = {o[0] - p[0], o[1] - p[1]};
    han::put_tie(annotation, tie);
}

void ANN_ORIGIN_align_with_text(unsigned int annotation, unsigned int text, int text_view, int horizontal, int flag) {
    auto call = HOST_ENTRY(annotation, text, text_view, horizontal);
    han::need_annotation(call, annotation);
    han::need_text(call, annotation, text, text_view);
    han::Tie tie;
    tie.type = horizontal != 0 ? ANN_ORIGIN_HORIZONTAL_TEXT : ANN_ORIGIN_VERTICAL_TEXT;
    tie.text = text, tie.text_view = text_view, tie.follow = flag != 0;
    han::put_tie(annotation, tie);
    han::P3 o{};
    // The alignment is applied once straight away, even when `flag` is 0 and later updates will
    // skip it.
    if (han::placed(annotation, tie, o)) han::move_to(annotation, o);
}

void ANN_ORIGIN_associate_to_point(unsigned int annotation, unsigned int object, unsigned int object_view, int flag) {
    auto call = HOST_ENTRY(annotation, object, object_view, flag);
    han::need_annotation(call, annotation);
    han::need_point_object(call, annotation, object, object_view);
    han::Tie tie;
    tie.type = ANN_ORIGIN_POINT, tie.object = object, tie.object_view = object_view, tie.follow = flag != 0;
    han::put_tie(annotation, tie);
    han::P3 o{};
    // The origin lands on the point itself, unlike the geometry point tie, which keeps the present
    // distance.
    if (han::placed(annotation, tie, o)) han::move_to(annotation, o);
}

void ANN_ORIGIN_align_at_an_offset(unsigned int annotation, unsigned int text, int text_view, const double offset[2],
                                   int flag) {
    auto call = HOST_ENTRY(annotation, text, text_view, offset);
    call.need(offset, "the offset");
    // A NaN or infinite offset is refused here because placed() adds it straight to the text's
    // origin.
    if (!han::finite(offset, 2)) call.fail(HOST_ERR_BAD_ARGUMENT, "the offset is not finite");
    han::need_annotation(call, annotation);
    han::need_text(call, annotation, text, text_view);
    han::Tie tie;
    tie.type = ANN_ORIGIN_OFFSET, tie.text = text, tie.text_view = text_view, tie.follow = flag != 0;
    tie.offset = {offset[0], offset[1]};
    han::put_tie(annotation, tie);
    han::P3 o{};
    if (han::placed(annotation, tie, o)) han::move_to(annotation, o);
}

void ANN_ORIGIN_ask_associative_origin_data(unsigned int annotation, ANN_ORIGIN_data_t* data) {
    auto call = HOST_ENTRY(annotation, data);
    call.need(data, "the data output");
    han::need_annotation(call, annotation);
    // Reading through tie_of means that a dead tie is reported as none and a note related only by
    // the drafting service is reported with its view.
    const han::Tie tie = han::tie_of(annotation);
    *data = ANN_ORIGIN_data_t{};
    data->type = tie.type;
    switch (tie.type) {
        case ANN_ORIGIN_VIEW: data->view = tie.view; break;
        case ANN_ORIGIN_GEOMETRY_POINT:
        case ANN_ORIGIN_POINT: data->object = tie.object, data->object_view = tie.object_view; break;
        // Falls through because an offset tie also has a text and a text view to report.
        case ANN_ORIGIN_OFFSET: data->offset[0] = tie.offset[0], data->offset[1] = tie.offset[1]; [[fallthrough]];
        case ANN_ORIGIN_VERTICAL_TEXT:
        case ANN_ORIGIN_HORIZONTAL_TEXT: data->text = tie.text, data->text_view = tie.text_view; break;
        default: break;
    }
}

}  // extern "C"
#pragma GCC visibility pop
