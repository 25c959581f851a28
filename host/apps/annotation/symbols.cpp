// User symbols (symbols.h): file symbols placed from a font of the part's
// font table, symbols embedded in the texts of drafting objects, and custom
// symbols built from the part's own geometry, texts and leaders.
#include "host/apps/annotation/symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

namespace objects = host::objects;
namespace han = host::annotation;
namespace pf = host::part_file;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;
using Stroke = std::array<double, 4>;

// Codes of band 1175000 that the creation answers (the library has their
// texts).
constexpr int kUnsupportedGeometry = 1175161;
// Answered by text_code for a text whose note, type, strings or reals break a rule; a default
// index out of range has its own code, the next one.
constexpr int kBadText = 1175162;
constexpr int kDefaultOutOfBounds = 1175163;
// Answered by leader_path. Unlike a raised error, these four codes come back through the status
// output together with a null object.
constexpr int kNoLeaderConnection = 1175164;

// A leader of a custom symbol as made: the path from the symbol's origin to
// the real point of its object.
struct Leader {
    // The first point is the symbol's origin and the last the point found on the object.
    // leader_path adds one point per segment, so a leader of two segments holds three points.
    std::vector<P3> points;
    int side = -1;
    tag_t object = 0;
    // Kept with the leader and saved with the part; drawing the leader and following its object do
    // not read it.
    tag_t view = 0;
};

// A user symbol. A file symbol keeps its font, flags, angle, length and
// height and its strokes relative to its origin (they follow the origin
// when it moves); a custom symbol its definition, attributes and leaders.
struct Symbol {
    // Decides which of the fields below mean something. place_from_work_area leaves it true,
    // create sets it false.
    bool file = true;
    int font = 0, flags = 0, units = 0;
    // For a file symbol the angle is already worked into the strokes; for a custom symbol angle
    // and scale are kept as given and only answered back. Length and height stay 0 for a custom
    // symbol.
    double angle = 0, length = 0, height = 0, scale = 1;
    // Each stroke is x1, y1, x2, y2 relative to the origin, so moving the symbol needs no change
    // here. A custom symbol leaves this empty.
    std::vector<Stroke> strokes;
    // For a custom symbol made by create, `second` is its number of leaders.
    int definition_value = 0, second = 0;
    // Objects the symbol refers to but does not own. They may die before it, so readers and the
    // save pass this list through live().
    std::vector<tag_t> geometry;
    std::vector<std::array<int, 2>> pairs;
    // Attribute objects made for this symbol alone; their tags are queued for destruction when the
    // symbol dies.
    std::vector<tag_t> attributes;
    std::vector<Leader> leaders;
};
host::TagTable<Symbol> symbol_rows("user symbols");

// A symbol attribute: the text record of a custom symbol.
struct Attribute {
    host::symbols::AttributeText text;
    // The custom symbol the attribute was made for: the back reference to that symbol's attribute
    // list.
    tag_t symbol = 0;
};
host::TagTable<Attribute> attributes("symbol attributes");

// The symbols embedded in the first text of a drafting object, in order,
// with their strokes in the object's view coordinates and the symbol object
// that stands for each (0 for none).
struct Embedded {
    // Number of the font in the work part's font table from which the strokes were taken at the
    // time of embedding.
    int font = 0;
    P3 point{0, 0, 0};
    double length = 0, height = 0;
    int value = 0;
    // Already moved to `point`, unlike the strokes of a Symbol, which are relative to an origin.
    // Code that reads both must add the origin to the latter only.
    std::vector<Stroke> strokes;
    tag_t object = 0;
};
// The order is part of the data: a symbol object finds its entry by position, so taking out or
// reordering entries would detach the objects behind them. Entries are only appended.
struct EmbeddedList {
    std::vector<Embedded> symbols;
};
host::TagTable<EmbeddedList> embedded("embedded symbols");

// An embedded symbol object: where its symbol is embedded.
constexpr int kEmbeddedText = 1;  // symbols join the first text
struct EmbeddedObject {
    // The note or dimension that holds the symbol. It may die before this object does, so
    // embedded_entry tests it again at each use.
    tag_t owner = 0;
    int text = kEmbeddedText;
    int position = 0;  // from 1 among the text's symbols
};
host::TagTable<EmbeddedObject> embedded_objects("embedded symbol objects");

// The entry of a live symbol object in its owner's list, or null (no such
// object, or its owner gone).
const Embedded* embedded_entry(tag_t t, const EmbeddedObject** row = nullptr) {
    // The link is checked from both ends: the object must be alive and have a row, its owner must
    // be alive and have a list, and the position must lie within that list.
    const EmbeddedObject* r = objects::is_alive(t) ? embedded_objects.find(t) : nullptr;
    if (!r || !objects::is_alive(r->owner)) return nullptr;
    const EmbeddedList* e = embedded.find(r->owner);
    if (!e || r->position < 1 || r->position > static_cast<int>(e->symbols.size())) return nullptr;
    const Embedded& m = e->symbols[static_cast<std::size_t>(r->position - 1)];
    // The entry must name this object in return; otherwise the position points at a symbol that
    // belongs to another object.
    if (m.object != t) return nullptr;
    if (row) *row = r;
    return &m;
}

OM_class_t symbol_class() { return han::class_for_type(HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL); }
// Set before kinds_known further down uses it, because the namespace-level constants of one source
// are initialised in the order they are written.
const OM_class_t kAttributeClass = objects::register_class(SMSP_ATT_CLASS_NAME, OM_CLASS_RM_ENTITY);

// Declared ahead because the registration below needs its address while the body comes after
// create.
void* create_custom_symbol(const void* parms);
// The comma expression runs the registration during static initialisation; the bool exists only to
// carry it.
const bool creator_set = (objects::set_class_creator(symbol_class(), create_custom_symbol), true);

bool is_symbol_class(OM_class_t cls) { return objects::is_subclass(cls, symbol_class()); }

// Asks for a live tag, then for the symbol class, then for a row. A live object of the class that
// has no row is refused as a wrong class too, so callers may use the reference without a test.
const Symbol& need_symbol(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Symbol* s = is_symbol_class(o.cls) ? symbol_rows.find(t) : nullptr;
    if (!s) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no user symbol", t);
    return *s;
}

const Attribute& need_attribute(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Attribute* a = objects::is_subclass(o.cls, kAttributeClass) ? attributes.find(t) : nullptr;
    if (!a) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no symbol attribute", t);
    return *a;
}

// True for n of 0; infinities and NaN both make it false.
bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// ---- glyphs ----------------------------------------------------------------

// The strokes of the font's glyph for a symbol of the length and height,
// mirrored (x negated), flipped (y negated) and turned by the angle, relative
// to the symbol's origin. False when the font has no glyph or no stroke.
bool glyph_strokes(int font, double length, double height, int flags, double angle, std::vector<Stroke>& out) {
    // The result is rebuilt from nothing, so after a false answer `out` holds no strokes of an
    // earlier call.
    out.clear();
    // Mode 0 asks for the font values and leaves the name unused, which is why a null name may be
    // passed.
    const int mode = 0;
    double values[SBF_VALUES] = {0, 0, 0, 0, 0};
    int count = 0;
    et9402_(&mode, &font, values, &count, nullptr);
    // The font lookup answers a count of 0 for a font number without glyph, without a work part or
    // without a font table.
    if (count < 1) return false;
    double d1 = 0;
    et9407_(&font, &d1);
    // D1 is the divisor of the scale below. Written as a negated comparison, the test also turns
    // away NaN.
    if (!(d1 > 0) || !std::isfinite(d1)) return false;
    // et9404_ is told no capacity, so the buffer must have room for the largest glyph whatever
    // this font holds.
    std::vector<unsigned short> words(SBF_STROKES_MAX);
    int n = 0;
    et9404_(&font, &n, words.data());
    n = std::clamp(n, 0, SBF_STROKES_MAX);
    // Grid units to drawing units along X: with a length of 50 and a D1 of 100, sx is 0.5 and a
    // grid distance of 10 is drawn 5 long.
    const double sx = length / d1;
    // Y gets its own scale only for a positive height and strokes with some grid height; height 30
    // over a grid height of 60 gives 0.5. Otherwise the X scale is used, which keeps proportions
    // and avoids dividing by 0 for a flat glyph.
    const double sy = height > 0 && count >= 4 && values[3] > 0 ? height / values[3] : sx;
    const double c = std::cos(angle), s = std::sin(angle);
    std::array<double, 2> previous{0, 0};
    // Guards a glyph whose first word has the pen down: there is no point to draw from yet, so
    // that word only sets the position.
    bool have_previous = false;
    for (int i = 0; i < n; ++i) {
        const unsigned w = words[static_cast<std::size_t>(i)];
        // Bits 7 to 13 hold x and bits 0 to 6 hold y: the word 0x8514 is pen down at x 10, y 20.
        // The anchor is taken off before scaling, so that it falls on the symbol's origin.
        double x = (static_cast<double>((w >> 7) & 0x7f) - values[0]) * sx;
        double y = (static_cast<double>(w & 0x7f) - (count >= 3 ? values[2] : 0.0)) * sy;
        // Mirror and flip act in the symbol's own axes and so must come before the turn; done
        // after it, they would reflect about the drawing's axes and give another picture at most
        // angles.
        if (flags & ANN_SYMBOL_MIRROR) x = -x;
        if (flags & ANN_SYMBOL_FLIP) y = -y;
        // Counterclockwise turn about the origin, angle in radians: (5, 0) turned by a quarter
        // turn becomes (0, 5).
        const std::array<double, 2> p{c * x - s * y, s * x + c * y};
        if ((w & SBF_PEN_DOWN) && have_previous) out.push_back({previous[0], previous[1], p[0], p[1]});
        // Updated for pen-up words too, since such a word is where the next stroke starts.
        previous = p;
        have_previous = true;
    }
    // A glyph made of moves alone counts as no glyph, because nothing would be visible.
    return !out.empty();
}

// A line block from a to b, in run `id` of `run` blocks.
han::LineSpec line_block(int id, const P3& a, const P3& b, int run) {
    han::LineSpec l;
    l.id = id;
    l.ends = {a[0], a[1], a[2], b[0], b[1], b[2]};
    // Blocks of one run share the id and carry the run's number of blocks here, so both must be
    // given consistently by the caller.
    l.line_segments = run;
    return l;
}

// The strokes drawn at `at`: each stroke a run of its own.
std::vector<han::LineSpec> line_blocks(const std::vector<Stroke>& strokes, const P3& at) {
    std::vector<han::LineSpec> lines;
    // Numbered from 1 with a run length of 1, so that strokes that do not touch are not joined
    // into one path. The strokes are flat; both ends take their Z from `at`.
    int id = 0;
    for (const Stroke& k : strokes)
        lines.push_back(line_block(++id, {at[0] + k[0], at[1] + k[1], at[2]}, {at[0] + k[2], at[1] + k[3], at[2]}, 1));
    return lines;
}

// The leaders drawn: one line block per stretch of each leader's path, the
// stretches of a leader one run.
std::vector<han::LineSpec> leader_lines(const std::vector<Leader>& leaders) {
    std::vector<han::LineSpec> lines;
    int id = 0;
    for (const Leader& leader : leaders) {
        ++id;
        // A path of four points gives three blocks with the same id, each carrying 3. An empty
        // path gives -1 here, but the loop then makes no block to carry it.
        const auto stretches = static_cast<int>(leader.points.size()) - 1;
        for (std::size_t i = 0; i + 1 < leader.points.size(); ++i)
            lines.push_back(line_block(id, leader.points[i], leader.points[i + 1], stretches));
    }
    return lines;
}

// ---- the texts of a drafting object ----------------------------------------

// A type-25 object's texts are its text blocks (kind 1); a dimension has its
// main text (kind 2).
int text_count(tag_t object) {
    // Dead or unknown tags and objects of other types have 0 texts, so a caller may use the answer
    // as a range check.
    const objects::Object* o = objects::find(object);
    if (!o || !objects::is_alive(object)) return 0;
    if (o->type == HOST_TYPE_DIMENSION) return 1;
    return o->type == HOST_TYPE_NOTE ? han::text_block_count(object) : 0;
}
int text_kind(tag_t object) {
    // Any object that is no dimension answers kind 1; callers check first that they hold a
    // drafting object.
    const objects::Object* o = objects::find(object);
    return o && o->type == HOST_TYPE_DIMENSION ? 2 : 1;
}

const objects::Object& need_drafting_object(const host::Call& call, tag_t object) {
    const objects::Object& o = call.live(object);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no drafting object", object);
    return o;
}

int embedded_count(tag_t object, int text) {
    // Symbols join the first text only, so another text index answers 0 even when the object holds
    // symbols.
    const EmbeddedList* e = embedded.find(object);
    return e && text == 1 ? static_cast<int>(e->symbols.size()) : 0;
}

// Moves the walk to the next text of a wanted kind after the one it stands
// on; kind 0 when there is none.
int advance(DU_text_walk_t& walk) {
    // The texts of one object share one kind, so the mode either admits them all or none. Mode 0
    // admits both kinds; otherwise it is a mask with bit 1 (value 2) for note texts and bit 2
    // (value 4) for a dimension's text.
    const int n = text_count(walk.object);
    const int kind = text_kind(walk.object);
    const bool wanted = walk.mode == 0 || (walk.mode & (1 << kind)) != 0;
    if (wanted && walk.position < n) {
        ++walk.position;
        walk.kind = kind;
    } else {
        // Parks the walk just past the end, so further calls keep answering 0. For a note with
        // three texts the position runs 1, 2, 3 and then stays at 4.
        walk.position = n + 1;
        walk.kind = 0;
    }
    return walk.kind;
}

void need_walk_text(const host::Call& call, const DU_text_walk_t* walk, int kind, ANN_text_handle_t* text, int* n) {
    call.need(walk, "the walk"), call.need(text, "the text output"), call.need(n, "the count output");
    // The walk is the caller's own memory and may outlive its object, so the object is tested at
    // every use.
    need_drafting_object(call, walk->object);
    // Fails for a walk not yet started (kind 0), one that has ended, one on the other kind of
    // text, and one whose object has fewer texts than when the walk got there.
    if (walk->kind != kind || walk->position < 1 || walk->position > text_count(walk->object))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the walk stands on no text of kind %d", kind);
    *text = ANN_text_handle_t{walk->object, kind, walk->position};
    *n = embedded_count(walk->object, walk->position);
}

// ---- custom symbols --------------------------------------------------------

bool supported_geometry(tag_t t) {
    // Solids and edges are not accepted as geometry, although a leader may end on an edge:
    // is_curve, not this list, decides that.
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t)) return false;
    switch (o->type) {
        case HOST_TYPE_POINT:
        case HOST_TYPE_LINE:
        case HOST_TYPE_ARC:
        case HOST_TYPE_CONIC:
        case HOST_TYPE_SPLINE:
        case HOST_TYPE_NOTE:
        case HOST_TYPE_DIMENSION: return true;
        default: return false;
    }
}

// An edge counts as a curve here because the evaluator calls in real_point handle both by tag.
bool is_curve(const objects::Object& o) {
    return o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC || o.type == HOST_TYPE_CONIC ||
           o.type == HOST_TYPE_SPLINE || (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_EDGE);
}

// The real point of a leader's object: a point's position, the point of a
// curve or edge nearest to the leader's previous point, an annotation's
// origin. False for an object that gives none.
bool real_point(tag_t object, const P3& previous, P3& out) {
    // A tag that names nothing living answers false instead of raising; create turns that into a
    // status code and follow_leaders into leaving the leader alone.
    const objects::Object* o = objects::find(object);
    if (!o || !objects::is_alive(object)) return false;
    if (o->type == HOST_TYPE_POINT) {
        ES_ask_coordinates_of_point(object, out.data());
        return true;
    }
    if (is_curve(*o)) {
        double parameter = 0;
        // The answer depends on the point before the end: another previous point gives another
        // nearest point on the same curve. Making and following a leader must therefore pass the
        // same one.
        em36_(&object, previous.data(), &parameter);
        // The evaluator has to be given back by evcrvf on both ways out, after a failed evaluation
        // as well as after a good one.
        const unsigned int evaluator = evcrvu(object);
        double result[3] = {0, 0, 0};
        try {
            evcrve(evaluator, 0, parameter, result);
        } catch (...) {
            evcrvf(evaluator);
            throw;
        }
        evcrvf(evaluator);
        // Copied out only once the evaluation has succeeded, so `out` is untouched when it raises.
        out = {result[0], result[1], result[2]};
        return true;
    }
    if (o->type == HOST_TYPE_NOTE || o->type == HOST_TYPE_DIMENSION) {
        ANNOT_ask_origin(object, out.data());
        return true;
    }
    return false;
}

host::symbols::AttributeText attribute_of(const host::Call& call, const ANN_SYMBOL_text_t& t) {
    host::symbols::AttributeText a;
    a.type = t.type;
    a.note = t.note;
    if (t.title) a.title = han::text_chars(call, t.title);
    a.default_index = t.default_index;
    // A null entry becomes an empty string, which keeps the count and the indices as given.
    // text_code, run before this, lets null entries through only for types other than 1 and 2.
    for (int i = 0; i < t.n_strings && t.strings; ++i)
        a.strings.push_back(t.strings[i] ? han::text_chars(call, t.strings[i]) : std::string());
    std::copy(t.integers, t.integers + 3, a.integers.begin());
    std::copy(t.reals, t.reals + 3, a.reals.begin());
    return a;
}

// The first failing rule of the definition's texts, or 0.
int text_code(const ANN_SYMBOL_definition_t& d) {
    // Texts are taken in order and the first failure decides the code; an empty definition passes.
    for (int i = 0; i < d.n_texts; ++i) {
        const ANN_SYMBOL_text_t& t = d.texts[i];
        // The note must be a living draft note; a label, a symbol or a dimension is refused.
        const objects::Object* note = objects::find(t.note);
        if (!note || !objects::is_alive(t.note) || note->type != HOST_TYPE_NOTE ||
            note->subtype != HOST_SUBTYPE_DRAFT_NOTE)
            return kBadText;
        if (t.type < 0 || t.type >= ANN_SYMBOL_TEXT_TYPES) return kBadText;
        if (t.n_strings < 0) return kBadText;
        // Types 1 and 2 are the ones that offer a choice of strings: at least one is needed and
        // none may be null, so that the default index can name an entry.
        if (t.type == 1 || t.type == 2) {
            if (t.n_strings < 1 || !t.strings) return kBadText;
            for (int k = 0; k < t.n_strings; ++k)
                if (!t.strings[k]) return kBadText;
            // -1 stands for no default. With three strings, -1 to 2 pass and 3 is out of bounds.
            if (t.default_index < -1 || t.default_index >= t.n_strings) return kDefaultOutOfBounds;
        } else if (t.n_strings > 0 && !t.strings) {
            return kBadText;
        }
        if (t.type == 5 && !finite(t.reals, 3)) return kBadText;
    }
    return 0;
}

// The leader's path from the origin through its points to its object's
// real point; 0, or kNoLeaderConnection for a leader with no segments or
// whose last segment ends at no object that gives a point.
int leader_path(const host::Call& call, const LEADER_spec_t& spec, const P3& origin, Leader& out) {
    // Two kinds of failure are kept apart: a leader that does not connect is answered as a code,
    // while coordinates that are not finite raise an error.
    if (spec.n_segments < 1 || !spec.segments) return kNoLeaderConnection;
    // The path starts at the symbol's origin whether or not the first segment repeats it, so a
    // first segment given with a start must start there.
    out.points = {origin};
    out.side = spec.side;
    out.view = spec.view;
    for (int k = 0; k < spec.n_segments; ++k) {
        const LEADER_segment_t& s = spec.segments[k];
        if (s.n_points < 1 || !s.points) return kNoLeaderConnection;
        // A segment given with its start starts where the one before ended.
        if (s.n_points > 1) {
            // A segment of one point has no start to compare and simply continues from the last
            // point kept.
            const double* a = s.points[0].point;
            const P3& b = out.points.back();
            if (!finite(a, 3)) call.fail(ANN_ERR_BAD_POSITION, "a leader point is not finite");
            // The gap may be as large as the length tolerance. The stored path goes on from the
            // earlier end, so a small gap does not show in the drawing.
            if (std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) > EQ_ask_length_tolerance()) return kNoLeaderConnection;
        }
        const LEADER_point_t& end = s.points[s.n_points - 1];
        // A segment before the last one adds its end point, and any object named there is not
        // looked at.
        if (k + 1 < spec.n_segments) {
            if (!finite(end.point, 3)) call.fail(ANN_ERR_BAD_POSITION, "a leader point is not finite");
            out.points.push_back({end.point[0], end.point[1], end.point[2]});
            continue;
        }
        P3 p{};
        // The last point comes from the object, not from the coordinates given with it, and is
        // looked for from the point before. An end without an object is refused.
        if (end.object == 0 || !real_point(end.object, out.points.back(), p)) return kNoLeaderConnection;
        out.object = end.object;
        out.points.push_back(p);
    }
    return 0;
}

// Wrong arguments raise; a definition or leader that breaks a rule sets the status and returns
// null. Both happen before the model is touched, so only failures after the snapshot need to be
// rolled back.
void* create(const host::Call& call, const ANN_USRSYM_create_parms_t& p) {
    const ANN_SYMBOL_definition_t& d = *call.need(p.definition, "the definition");
    call.need(p.status, "the status output");
    call.need(p.origin, "the origin");
    *p.status = 0;
    // `second` is optional. It is zeroed here so that a refused creation leaves a defined value,
    // and set again only on success.
    if (p.second) *p.second = 0;
    // Counts are checked before any pointer or loop uses them; a list with count 0 may have a null
    // pointer.
    if (d.n_geometry < 0 || d.n_pairs < 0 || d.n_texts < 0 || p.n_leaders < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    if (d.n_geometry > 0) call.need(d.geometry, "the geometry");
    if (d.n_pairs > 0) call.need(d.pairs, "the pairs");
    if (d.n_texts > 0) call.need(d.texts, "the texts");
    if (p.n_leaders > 0) call.need(p.leaders, "the leaders");
    han::need_finite(call, p.origin, 3, "the origin");
    if (!std::isfinite(p.angle) || !std::isfinite(p.scale))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the angle or scale is not finite");
    const P3 origin{p.origin[0], p.origin[1], p.origin[2]};

    // Status codes leave through here. Nothing has been made at that point, so there is nothing to
    // undo.
    auto refuse = [&](int code) -> void* {
        *p.status = code;
        return nullptr;
    };
    // The checks run in the order geometry, texts, leaders, and the first one to fail gives the
    // status when several would.
    for (int i = 0; i < d.n_geometry; ++i)
        if (!supported_geometry(d.geometry[i])) return refuse(kUnsupportedGeometry);
    if (const int code = text_code(d)) return refuse(code);
    // The paths are worked out in full before anything is built, because the annotation's line
    // blocks are made from them.
    std::vector<Leader> leaders(static_cast<std::size_t>(p.n_leaders));
    for (int i = 0; i < p.n_leaders; ++i)
        if (const int code = leader_path(call, p.leaders[i], origin, leaders[static_cast<std::size_t>(i)]))
            return refuse(code);
    // The texts are copied out of the caller's structures ahead of the snapshot, so a failure to
    // read one leaves nothing to restore.
    std::vector<host::symbols::AttributeText> texts;
    for (int i = 0; i < d.n_texts; ++i) texts.push_back(attribute_of(call, d.texts[i]));

    // The annotation, its attribute objects and their numbering belong together; a failure partway
    // through restores the state taken here.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        han::AnnotationSpec spec;
        spec.type = HOST_TYPE_NOTE, spec.subtype = ANN_SUBTYPE_SYMBOL;
        spec.origin = origin;
        // Only the leaders are drawn as line blocks of the symbol. The geometry and texts exist as
        // objects of their own and are kept by tag.
        spec.lines = leader_lines(leaders);
        const tag_t t = han::build(spec);
        Symbol s;
        s.file = false;
        s.angle = p.angle, s.scale = p.scale;
        s.definition_value = d.definition_value;
        s.second = p.n_leaders;
        s.geometry.assign(d.geometry, d.geometry + d.n_geometry);
        for (int i = 0; i < d.n_pairs; ++i) s.pairs.push_back({d.pairs[i].first, d.pairs[i].second});
        s.leaders = std::move(leaders);
        // Attributes go into the part where the symbol was built.
        const tag_t part = objects::require(t).part;
        for (host::symbols::AttributeText& text : texts) {
            objects::NewObject o;
            o.cls = kAttributeClass, o.part = part;
            const tag_t a = objects::create(o);
            // The row has to exist before the object is numbered and refers back to the symbol,
            // whose own row follows once the attribute list is complete.
            attributes[a] = Attribute{std::move(text), t};
            host::tolerancing::number_new_object(a);
            s.attributes.push_back(a);
        }
        symbol_rows[t] = std::move(s);
        if (p.second) *p.second = p.n_leaders;
        // The creator hands back the object itself, not its tag; the cast drops the const of the
        // lookup.
        return const_cast<objects::Object*>(objects::find(t));
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// Entry point registered for the symbol class: it receives untyped parameters, which must be an
// ANN_USRSYM_create_parms_t.
void* create_custom_symbol(const void* parms) {
    auto call = HOST_ENTRY(parms);
    return create(call, *static_cast<const ANN_USRSYM_create_parms_t*>(call.need(parms, "the creation parameters")));
}

// Keeps the order and leaves the stored list as it is, so a count taken from the result can be
// smaller than the number given at creation.
std::vector<tag_t> live(const std::vector<tag_t>& tags) {
    std::vector<tag_t> out;
    for (tag_t t : tags)
        if (objects::is_alive(t)) out.push_back(t);
    return out;
}

tag_t* tag_block(const std::vector<tag_t>& tags) {
    // No tags give a null pointer and no allocation. Otherwise the block passes to the caller, to
    // be given back with SM_free.
    if (tags.empty()) return nullptr;
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * tags.size()));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// A custom symbol's attributes are its alone: when the symbol dies they go
// at the update that follows (the deletion's own). Collected as symbols die,
// while their rows are still there; an attribute that died with them (undo)
// is passed over.
std::vector<tag_t>& orphaned() {
    // A local static is made at first use, so the list exists even if a listener runs during
    // static initialisation.
    static std::vector<tag_t> list;
    return list;
}
// The symbol objects of a drafting object's embedded symbols go the same way.
const int symbol_deaths = objects::add_destroy_listener([](tag_t t) {
    // Destroying the attributes right here would nest one destruction inside another; the tags are
    // only noted, and drop_orphans does the work.
    if (const Symbol* s = symbol_rows.find(t)) orphaned().insert(orphaned().end(), s->attributes.begin(), s->attributes.end());
    if (const EmbeddedList* e = embedded.find(t))
        for (const Embedded& m : e->symbols)
            if (m.object != 0) orphaned().push_back(m.object);
});
// A reset discards the queued tags, which would otherwise be applied to objects made afterwards.
const bool orphans_reset = (host::register_service_reset("orphaned symbol attributes", [] { orphaned().clear(); }), true);
void drop_orphans() {
    // The list is emptied before the loop starts. Destroying an object calls the listener above,
    // which may append to it, and a loop over the list itself would then have its iterators
    // invalidated.
    for (tag_t a : std::exchange(orphaned(), {}))
        if (objects::is_alive(a)) objects::destroy(a);
}

// A custom symbol's leaders end at the real points of their objects: at
// each update the ends are found again (from the point before them) and a
// symbol whose ends moved is drawn anew. An object that died or gives no
// point leaves its leader as it was.
void follow_leaders() {
    for (tag_t t : objects::objects_of_type(HOST_TYPE_NOTE)) {
        const objects::Object& o = objects::require(t);
        if (o.subtype != ANN_SUBTYPE_SYMBOL) continue;
        const Symbol* s = symbol_rows.find(t);
        // File symbols and symbols without leaders have nothing to follow.
        if (!s || s->file || s->leaders.empty()) continue;
        // The work is done on a copy, so the stored row changes only when an end has really moved.
        std::vector<Leader> leaders = s->leaders;
        bool moved = false;
        for (Leader& l : leaders) {
            // A path read from a part file may have fewer than two points; such a leader has no
            // point before its end to search from.
            if (l.points.size() < 2) continue;
            P3 p{};
            // The same previous point as in leader_path is used, which keeps an unmoved object's
            // answer the same.
            if (!real_point(l.object, l.points[l.points.size() - 2], p)) continue;
            P3& end = l.points.back();
            // Differences of rounding size do not count as a move; without this margin a symbol
            // could be redrawn at every update.
            if (std::hypot(p[0] - end[0], p[1] - end[1], p[2] - end[2]) <= 1e-12) continue;
            end = p;
            moved = true;
        }
        if (!moved) continue;
        // All leaders are redrawn even if one moved, since the blocks are replaced as a whole.
        han::set_blocks(t, leader_lines(leaders), {});
        symbol_rows.edit(t)->leaders = std::move(leaders);
    }
}

void after_update() {
    // Dead symbols' attributes go first, so following the leaders works on the model as the
    // deletion leaves it.
    drop_orphans();
    follow_leaders();
}
// Hooks both steps onto the model update; without this neither the orphans nor the leaders would
// be dealt with.
const bool follows_updates = (host::feature::add_follower(after_update), true);

// ---- the part file: section "USYM" -----------------------------------------
// One row per object of the part that is a user symbol, a symbol attribute
// a drafting object with embedded symbols or an embedded symbol object, in
// the file's order. A row starts with a byte of what follows (1 symbol, 2
// attribute, 4 embedded symbols, 8 embedded symbol object):
//   symbol: file (u8), font, flags, units (i32), angle, length, height,
//     scale (reals), strokes (reals, four a stroke), definition value and
//     second (i32), geometry (objects), pairs (u32 count, two i32 each),
//     attributes (objects), leaders (u32 count; each side (i32), object,
//     view (objects), points (reals, three a point));
//   attribute: symbol (object), type (i32), note (object), title (str),
//     default index (i32), strings (u32 count, str each), integers (3 i32),
//     reals (reals);
//   embedded: u32 count; each font and value (i32), point, length, height
//     (reals) and strokes (reals, four a stroke);
//   embedded symbol object: the object it is embedded in (object), text and
//     position (i32); it must name a symbol of that object's row that no
//     other symbol object names. A symbol object whose object is gone keeps
//     no row.
const bool kinds_known = (host::part_rules::register_known_kind(kAttributeClass, 0, 0, 0, "USYM"),
                          host::part_rules::register_known_kind(OM_CLASS_RM_ENTITY, ANN_EMBEDDED_SYMBOL_TYPE, 0, 0,
                                                                "ENTS USYM"),
                          true);

// Four numbers per stroke in order; strokes_of is its inverse and both must change together.
std::vector<double> flat(const std::vector<Stroke>& strokes) {
    std::vector<double> v;
    for (const Stroke& s : strokes) v.insert(v.end(), s.begin(), s.end());
    return v;
}
std::vector<Stroke> strokes_of(const std::vector<double>& v) {
    // A count that is not a multiple of four would make the loop below read past the end.
    if (v.size() % 4 != 0) throw pf::FormatError("a symbol's strokes are not whole");
    std::vector<Stroke> out;
    for (std::size_t i = 0; i < v.size(); i += 4) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Only an object whose link holds from both ends gets a row. Reading refuses a file with an
    // object that names no symbol, so a dangling one must not be written.
    const auto placed = [](tag_t t) -> const EmbeddedObject* {
        const EmbeddedObject* r = nullptr;
        return embedded_entry(t, &r) ? r : nullptr;
    };
    for (tag_t t : ctx.objects)
        if (symbol_rows.find(t) || attributes.find(t) || embedded.find(t) || placed(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Symbol* s = symbol_rows.find(t);
        const Attribute* a = attributes.find(t);
        const EmbeddedList* e = embedded.find(t);
        const EmbeddedObject* p = placed(t);
        // One object can be of several kinds: a symbol that also holds embedded symbols has the
        // byte 1 + 4 = 5. Its parts follow in the order of the bits, which read_section relies on.
        row.u8(static_cast<std::uint8_t>((s ? 1 : 0) | (a ? 2 : 0) | (e ? 4 : 0) | (p ? 8 : 0)));
        if (s) {
            row.u8(s->file ? 1 : 0);
            row.i32(s->font), row.i32(s->flags), row.i32(s->units);
            pf::fields::put_reals(row, {s->angle, s->length, s->height, s->scale});
            pf::fields::put_reals(row, flat(s->strokes));
            row.i32(s->definition_value), row.i32(s->second);
            // Dead tags are left out here, so a reloaded symbol can have fewer geometry objects
            // than it was made with.
            pf::fields::put_objects(row, ctx, live(s->geometry));
            row.u32(static_cast<std::uint32_t>(s->pairs.size()));
            for (const auto& pair : s->pairs) row.i32(pair[0]), row.i32(pair[1]);
            pf::fields::put_objects(row, ctx, live(s->attributes));
            row.u32(static_cast<std::uint32_t>(s->leaders.size()));
            for (const Leader& l : s->leaders) {
                row.i32(l.side);
                // A leader whose object died is still saved, with object 0, because its path is
                // still drawn.
                pf::fields::put_object(row, ctx, objects::is_alive(l.object) ? l.object : 0);
                pf::fields::put_object(row, ctx, objects::is_alive(l.view) ? l.view : 0);
                std::vector<double> v;
                for (const P3& p : l.points) v.insert(v.end(), p.begin(), p.end());
                pf::fields::put_reals(row, v);
            }
        }
        if (a) {
            pf::fields::put_object(row, ctx, a->symbol);
            row.i32(a->text.type);
            pf::fields::put_object(row, ctx, objects::is_alive(a->text.note) ? a->text.note : 0);
            row.str(a->text.title);
            row.i32(a->text.default_index);
            row.u32(static_cast<std::uint32_t>(a->text.strings.size()));
            for (const std::string& str : a->text.strings) row.str(str);
            for (int v : a->text.integers) row.i32(v);
            pf::fields::put_reals(row, std::vector<double>(a->text.reals.begin(), a->text.reals.end()));
        }
        if (e) {
            row.u32(static_cast<std::uint32_t>(e->symbols.size()));
            for (const Embedded& m : e->symbols) {
                // The tag of the symbol object is not written here. It is found again on reading
                // from the object's own row, which names owner and position.
                row.i32(m.font), row.i32(m.value);
                pf::fields::put_reals(row, {m.point[0], m.point[1], m.point[2], m.length, m.height});
                pf::fields::put_reals(row, flat(m.strokes));
            }
        }
        if (p) {
            pf::fields::put_object(row, ctx, p->owner);
            row.i32(p->text), row.i32(p->position);
        }
    });
}

std::vector<tag_t> nonzero(std::vector<tag_t> tags) {
    // Drops references that read back as no object, so the lists hold real tags only.
    std::erase(tags, 0u);
    return tags;
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and reach the tables only after the whole section has been read and
    // cross-checked. A format error on the way leaves the tables as they were.
    std::vector<std::pair<tag_t, Symbol>> read_symbols;
    std::vector<std::pair<tag_t, Attribute>> read_attributes;
    std::vector<std::pair<tag_t, EmbeddedList>> read_embedded;
    std::vector<std::pair<tag_t, EmbeddedObject>> read_objects;
    pf::read_rows(in, ctx, {"user symbols", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        const std::uint8_t what = row.u8();
        // Bits beyond the four known ones are refused, since their data could not be skipped and
        // the rest of the row would be misread.
        if (what == 0 || what > 15) throw pf::FormatError("a user symbol row of no kind");
        if (what & 1) {
            // The byte is checked against the object's class, so a row cannot attach symbol data
            // to some other object.
            if (!is_symbol_class(o.cls)) throw pf::FormatError("a user symbol row of another object");
            Symbol s;
            s.file = row.u8() != 0;
            s.font = row.i32(), s.flags = row.i32(), s.units = row.i32();
            const std::vector<double> r = pf::fields::get_reals(row, "a user symbol");
            // Angle, length, height and scale, in the order the writer puts them.
            if (r.size() != 4) throw pf::FormatError("a user symbol's values");
            s.angle = r[0], s.length = r[1], s.height = r[2], s.scale = r[3];
            s.strokes = strokes_of(pf::fields::get_reals(row, "a user symbol"));
            s.definition_value = row.i32(), s.second = row.i32();
            s.geometry = nonzero(pf::fields::get_objects(row, ctx, "a user symbol"));
            const std::uint32_t n_pairs = pf::fields::get_count(row, 8, "a user symbol");
            for (std::uint32_t i = 0; i < n_pairs; ++i) {
                const int first = row.i32();
                s.pairs.push_back({first, row.i32()});
            }
            s.attributes = nonzero(pf::fields::get_objects(row, ctx, "a user symbol"));
            const std::uint32_t n_leaders = pf::fields::get_count(row, 4 + 4 + 4 + 4, "a user symbol");
            for (std::uint32_t i = 0; i < n_leaders; ++i) {
                Leader l;
                l.side = row.i32();
                l.object = pf::fields::get_object(row, ctx, "a symbol leader");
                l.view = pf::fields::get_object(row, ctx, "a symbol leader");
                const std::vector<double> v = pf::fields::get_reals(row, "a symbol leader");
                // Points are stored as runs of three numbers, so the count must divide by three
                // before they are regrouped.
                if (v.size() % 3 != 0) throw pf::FormatError("a symbol leader's points are not whole");
                for (std::size_t k = 0; k < v.size(); k += 3) l.points.push_back({v[k], v[k + 1], v[k + 2]});
                s.leaders.push_back(std::move(l));
            }
            read_symbols.emplace_back(t, std::move(s));
        }
        if (what & 2) {
            if (!objects::is_subclass(o.cls, kAttributeClass)) throw pf::FormatError("a symbol attribute of another object");
            Attribute a;
            a.symbol = pf::fields::get_object(row, ctx, "a symbol attribute");
            a.text.type = row.i32();
            a.text.note = pf::fields::get_object(row, ctx, "a symbol attribute");
            a.text.title = row.str();
            a.text.default_index = row.i32();
            const std::uint32_t n = pf::fields::get_count(row, 4, "a symbol attribute");
            for (std::uint32_t i = 0; i < n; ++i) a.text.strings.push_back(row.str());
            for (int& v : a.text.integers) v = row.i32();
            const std::vector<double> r = pf::fields::get_reals(row, "a symbol attribute");
            if (r.size() != 3) throw pf::FormatError("a symbol attribute's reals");
            std::copy(r.begin(), r.end(), a.text.reals.begin());
            read_attributes.emplace_back(t, std::move(a));
        }
        if (what & 4) {
            if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
                throw pf::FormatError("embedded symbols of no drafting object");
            EmbeddedList e;
            const std::uint32_t n = pf::fields::get_count(row, 4 + 4 + 4 + 4, "embedded symbols");
            for (std::uint32_t i = 0; i < n; ++i) {
                Embedded m;
                m.font = row.i32(), m.value = row.i32();
                const std::vector<double> r = pf::fields::get_reals(row, "an embedded symbol");
                // Three coordinates of the point, then length and height.
                if (r.size() != 5) throw pf::FormatError("an embedded symbol's values");
                m.point = {r[0], r[1], r[2]}, m.length = r[3], m.height = r[4];
                m.strokes = strokes_of(pf::fields::get_reals(row, "an embedded symbol"));
                // The entry's object stays 0 until the check after the rows; a symbol that no
                // object names keeps 0 and remains valid.
                e.symbols.push_back(std::move(m));
            }
            read_embedded.emplace_back(t, std::move(e));
        }
        if (what & 8) {
            if (o.type != ANN_EMBEDDED_SYMBOL_TYPE) throw pf::FormatError("an embedded symbol row of another object");
            EmbeddedObject r;
            r.owner = pf::fields::get_object(row, ctx, "an embedded symbol object");
            r.text = row.i32(), r.position = row.i32();
            read_objects.emplace_back(t, r);
        }
    });
    // Each symbol object names a symbol of its object's row, one object a
    // symbol.
    for (const auto& [t, r] : read_objects) {
        const tag_t owner_tag = r.owner;
        // The owner's row may come before or after the object's row in the file, so the match is
        // made once all rows are in. A tag of 0 finds no owner.
        const auto owner = std::find_if(read_embedded.begin(), read_embedded.end(),
                                        [owner_tag](const auto& e) { return owner_tag != 0 && e.first == owner_tag; });
        if (owner == read_embedded.end() || r.text != kEmbeddedText || r.position < 1 ||
            r.position > static_cast<int>(owner->second.symbols.size()))
            throw pf::FormatError("an embedded symbol object names no embedded symbol");
        // Owner and symbol object are made in one part by j2697_; the same is required of a file.
        if (objects::require(t).part != objects::require(r.owner).part)
            throw pf::FormatError("an embedded symbol object of another part");
        Embedded& m = owner->second.symbols[static_cast<std::size_t>(r.position - 1)];
        // An entry already taken means a second object claims the position. embedded_entry could
        // satisfy only one of them.
        if (m.object != 0) throw pf::FormatError("two objects of one embedded symbol");
        m.object = t;
    }
    // From here on nothing is refused: the tables take over what has been checked.
    for (auto& [t, s] : read_symbols) symbol_rows[t] = std::move(s);
    for (auto& [t, a] : read_attributes) attributes[t] = std::move(a);
    for (auto& [t, e] : read_embedded) embedded[t] = std::move(e);
    for (auto& [t, r] : read_objects) embedded_objects[t] = r;
}

// Ties the reader and writer to the four-letter section; both sides must keep the same field
// order.
const bool section_registered = (pf::register_section({{'U', 'S', 'Y', 'M'}, write_section, read_section}), true);

}  // namespace

namespace host::symbols {

tag_t place_from_work_area(const host::Call& call, host::annotation::AnnotationSpec spec) {
    // The work area is a global that callers fill before placing. It is read here and left
    // unchanged, so its values also serve the next placement.
    const ANN_symbol_work_t& w = symdef_;
    if (!finite(w.origin, 3)) call.fail(ANN_ERR_BAD_POSITION, "the symbol's origin is not finite");
    if (!std::isfinite(w.angle) || !std::isfinite(w.length) || !std::isfinite(w.height))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the symbol's angle, length or height is not finite");
    Symbol s;
    // Only the mirror and flip bits are kept, so the stored flags match what was applied to the
    // strokes.
    s.font = w.font, s.flags = w.flags & (ANN_SYMBOL_MIRROR | ANN_SYMBOL_FLIP), s.units = w.units;
    s.angle = w.angle, s.length = w.length, s.height = w.height;
    // The strokes are made before the annotation, so a font without glyph fails with nothing
    // built.
    if (!glyph_strokes(w.font, w.length, w.height, s.flags, w.angle, s.strokes))
        call.fail(HOST_ERR_BAD_ARGUMENT, "font %d has no glyph", w.font);
    spec.origin = {w.origin[0], w.origin[1], w.origin[2]};
    // The associations the caller prepared are moved to the work area's origin, which replaces the
    // one in the spec.
    for (auto& a : spec.assocs) a.position = spec.origin;
    const std::vector<han::LineSpec> lines = line_blocks(s.strokes, spec.origin);
    // Added after lines the caller may have put into the spec already.
    spec.lines.insert(spec.lines.end(), lines.begin(), lines.end());
    const tag_t t = han::build(spec);
    // Stored once the build has answered a tag; if it raises, no row is left behind.
    symbol_rows[t] = std::move(s);
    return t;
}

std::vector<LeaderPath> leaders(unsigned int symbol) {
    std::vector<LeaderPath> out;
    // A dead tag, an object that is no user symbol and a symbol without leaders all give an empty
    // list.
    if (const Symbol* s = objects::is_alive(symbol) ? symbol_rows.find(symbol) : nullptr)
        for (const Leader& l : s->leaders) {
            LeaderPath p;
            p.points = l.points, p.side = l.side, p.object = l.object;
            out.push_back(std::move(p));
        }
    return out;
}

AttributeText attribute_text(unsigned int attribute) {
    const Attribute* a = objects::is_alive(attribute) ? attributes.find(attribute) : nullptr;
    // An attribute that is dead or unknown gives a default text, not an error.
    return a ? a->text : AttributeText{};
}

std::vector<std::array<double, 4>> strokes(unsigned int object) {
    std::vector<Stroke> out;
    if (!objects::is_alive(object)) return out;
    if (const Symbol* s = symbol_rows.find(object)) {
        // The current origin is added at each call: with an origin of (100, 50) the stroke (0, 0,
        // 5, 0) is answered as (100, 50, 105, 50).
        P3 o{0, 0, 0};
        han::origin_of(object, o);
        for (const Stroke& k : s->strokes) out.push_back({o[0] + k[0], o[1] + k[1], o[0] + k[2], o[1] + k[3]});
    }
    // These strokes already include their point, so no origin is added. They follow the object's
    // own strokes when it has both.
    if (const EmbeddedList* e = embedded.find(object))
        for (const Embedded& m : e->symbols) out.insert(out.end(), m.strokes.begin(), m.strokes.end());
    return out;
}

EmbeddedSymbol embedded_symbol(unsigned int symbol) {
    EmbeddedSymbol out;
    // Set by embedded_entry only when it finds an entry, so it is read inside the branch alone.
    const EmbeddedObject* r = nullptr;
    if (const Embedded* m = embedded_entry(symbol, &r)) {
        out.found = true;
        out.object = r->owner, out.text = r->text, out.position = r->position, out.font = m->font;
    }
    return out;
}

}  // namespace host::symbols

extern "C" {

// Starts as a user symbol with zero values. It is shared, writable state with one copy for the
// process.
ANN_symbol_work_t symdef_ = {HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL, 0, 0.0, 0.0, 0.0, 0, 0, {0.0, 0.0, 0.0}};

OM_class_t ANN_USRSYM_ask_class(void) {
    HOST_ENTRY();
    return symbol_class();
}

OM_class_t SMSP_ATT_ask_class(void) {
    HOST_ENTRY();
    return kAttributeClass;
}

void ANN_USRSYM_ask_symbol_parameters(unsigned int symbol, int mode, int ints[2], double reals[3]) {
    auto call = HOST_ENTRY(symbol, mode, ints, reals);
    call.need(ints, "the integer parameters output");
    call.need(reals, "the real parameters output");
    const Symbol& s = need_symbol(call, symbol);
    // Mode 1 is the only one answered. The tag is tested first, so a bad tag is reported ahead of
    // a bad mode.
    if (mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (s.file) {
        ints[0] = s.font, ints[1] = s.flags;
        reals[0] = s.angle, reals[1] = s.length, reals[2] = s.height;
    } else {
        // A custom symbol has no font or flags, and its second real is the scale where a file
        // symbol has its length; callers should ask ANN_USRSYM_is_sbf before reading them.
        ints[0] = 0, ints[1] = 0;
        reals[0] = s.angle, reals[1] = s.scale, reals[2] = 0;
    }
}

int ANN_USRSYM_is_sbf(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Raises for an object that is no user symbol; 0 therefore means a custom symbol.
    return need_symbol(call, object).file ? 1 : 0;
}

void j2697_(const unsigned int* object, const int* font, const double point[3], const double* length,
            const double* height, const int* value, int* error) {
    auto call = HOST_ENTRY(object ? *object : 0u, font ? *font : 0, point, error);
    call.need(object, "the object"), call.need(font, "the font"), call.need(point, "the point");
    call.need(length, "the length"), call.need(height, "the height"), call.need(value, "the value");
    call.need(error, "the error output");
    need_drafting_object(call, *object);
    han::need_finite(call, point, 3, "the point");
    if (!std::isfinite(*length) || !std::isfinite(*height))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the length or height is not finite");
    *error = 0;
    Embedded m;
    m.font = *font, m.point = {point[0], point[1], point[2]}, m.length = *length, m.height = *height;
    m.value = *value;
    std::vector<Stroke> relative;
    // An object without texts or a font without a drawable glyph answers 1 and changes nothing.
    // Embedded symbols are neither mirrored, flipped nor turned, so flags and angle are 0.
    if (text_count(*object) < 1 || !glyph_strokes(*font, *length, *height, 0, 0.0, relative)) {
        *error = 1;
        return;
    }
    // The relative strokes are kept apart because the line blocks below add the point themselves.
    for (const Stroke& k : relative)
        m.strokes.push_back({m.point[0] + k[0], m.point[1] + k[1], m.point[0] + k[2], m.point[1] + k[3]});
    // An annotation of the annotation service draws the symbol with its
    // other line blocks.
    P3 origin{};
    // Objects for which origin_of answers false get no line blocks; their strokes live in the
    // embedded row alone.
    if (han::origin_of(*object, origin))
        for (const han::LineSpec& l : line_blocks(relative, m.point)) han::add_line(*object, l);
    // The symbol's own object, in the part of the object it joins.
    const int position = embedded_count(*object, kEmbeddedText) + 1;
    // Made after the position has been counted and before the entry is appended, so the first
    // symbol gets position 1 and lands at index 0.
    m.object = host::entity::create({OM_CLASS_RM_ENTITY, ANN_EMBEDDED_SYMBOL_TYPE, 0, objects::require(*object).part});
    embedded_objects[m.object] = EmbeddedObject{*object, kEmbeddedText, position};
    // Last step: until the entry is in the list, embedded_entry finds nothing at the new object's
    // position.
    embedded[*object].symbols.push_back(std::move(m));
}

// First call of a walk: it stores the object and puts the walk before the first text. du180_ then
// sets the mode and steps to the first wanted text, and du181_ steps on until the kind is 0.
void du100_(DU_text_walk_t* walk, const unsigned int* object) {
    auto call = HOST_ENTRY(walk, object ? *object : 0u);
    call.need(walk, "the walk"), call.need(object, "the object");
    need_drafting_object(call, *object);
    *walk = DU_text_walk_t{*object, 0, 0, 0};
}

void du180_(DU_text_walk_t* walk, const int* mode, int* kind) {
    auto call = HOST_ENTRY(walk, mode ? *mode : 0, kind);
    call.need(walk, "the walk"), call.need(mode, "the mode"), call.need(kind, "the kind output");
    need_drafting_object(call, walk->object);
    walk->mode = *mode;
    // Starting from 0 again lets the same walk be run anew, with another mode if wanted.
    walk->position = 0;
    *kind = advance(*walk);
}

void du181_(DU_text_walk_t* walk, int* kind) {
    auto call = HOST_ENTRY(walk, kind);
    call.need(walk, "the walk"), call.need(kind, "the kind output");
    // Uses the mode left in the walk by du180_.
    need_drafting_object(call, walk->object);
    *kind = advance(*walk);
}

void es265a_(const DU_text_walk_t* walk, int* count) {
    auto call = HOST_ENTRY(walk, count);
    call.need(walk, "the walk"), call.need(count, "the count output");
    need_drafting_object(call, walk->object);
    // The same mask test as in advance, so the count equals the number of steps the walk makes.
    // The walk itself does not move.
    const bool wanted = walk->mode == 0 || (walk->mode & (1 << text_kind(walk->object))) != 0;
    *count = wanted ? text_count(walk->object) : 0;
}

void es265b_(const DU_text_walk_t* walk, ANN_text_handle_t* text, int* n) {
    auto call = HOST_ENTRY(walk, text, n);
    // For note texts; the walk must stand on kind 1, which for a dimension it never does.
    need_walk_text(call, walk, 1, text, n);
}

void es265d_(const DU_text_walk_t* walk, ANN_text_handle_t* text, int* n) {
    auto call = HOST_ENTRY(walk, text, n);
    // The counterpart for a dimension's main text, kind 2.
    need_walk_text(call, walk, 2, text, n);
}

void ANN_USRSYM_ask_embedded_symbol_data(const ANN_text_handle_t* text, int i, int* font) {
    auto call = HOST_ENTRY(text, i, font);
    call.need(text, "the text"), call.need(font, "the font output");
    need_drafting_object(call, text->object);
    // The count is 0 for an object without a list, so any i is refused then and the lookup after
    // the check always finds one.
    const int n = embedded_count(text->object, text->index);
    if (i < 1 || i > n) call.fail(HOST_ERR_BAD_ARGUMENT, "the text has no symbol %d", i);
    *font = embedded.find(text->object)->symbols[static_cast<std::size_t>(i - 1)].font;
}

void ANN_USRSYM_ask_embedded_symbols(unsigned int object, int* count, unsigned int** symbols) {
    auto call = HOST_ENTRY(object, count, symbols);
    call.need(count, "the count output"), call.need(symbols, "the symbols output");
    need_drafting_object(call, object);
    // Symbols without an object of their own are left out, so the count can be below the number of
    // embedded symbols.
    std::vector<tag_t> found;
    if (const EmbeddedList* e = embedded.find(object))
        for (const Embedded& m : e->symbols)
            if (m.object != 0 && embedded_entry(m.object)) found.push_back(m.object);
    *symbols = tag_block(found);
    *count = static_cast<int>(found.size());
}

void ANN_USRSYM_ask_embedded_symbol_owner(unsigned int symbol, unsigned int* object, int* text, int* position) {
    auto call = HOST_ENTRY(symbol, object, text, position);
    call.need(object, "the object output"), call.need(text, "the text output");
    call.need(position, "the position output");
    // The type is tested before the link, so a tag of another type is told apart from a symbol
    // object that has lost its owner.
    call.live_of_type(symbol, ANN_EMBEDDED_SYMBOL_TYPE);
    const host::symbols::EmbeddedSymbol e = host::symbols::embedded_symbol(symbol);
    if (!e.found) call.fail(HOST_ERR_WRONG_CLASS, "symbol object %u is embedded in no live object", symbol);
    *object = e.object, *text = e.text, *position = e.position;
}

void ANN_SYMBOL_init_definition_data(ANN_SYMBOL_definition_t* definition) {
    auto call = HOST_ENTRY(definition);
    call.need(definition, "the definition");
    *definition = ANN_SYMBOL_definition_t{};
}

void ANN_SYMBOL_init_text_data(ANN_SYMBOL_text_t* text) {
    auto call = HOST_ENTRY(text);
    call.need(text, "the text");
    *text = ANN_SYMBOL_text_t{};
    // Zero would name the first string; -1 says there is no default.
    text->default_index = -1;
}

void ANN_SYMBOL_free_definition_symbol_data(ANN_SYMBOL_definition_t* definition) {
    HOST_ENTRY(definition);
    // Null is accepted. Otherwise the caller's structure is emptied before anything is released,
    // so a second call on it finds null pointers and frees nothing.
    if (!definition) return;
    // Every block goes, also after one failed to: the first failure is
    // raised once all are given back.
    const ANN_SYMBOL_definition_t d = std::exchange(*definition, ANN_SYMBOL_definition_t{});
    std::exception_ptr failed;
    // Runs one release and remembers only the first exception, which lets the remaining blocks be
    // released before it is raised.
    const auto give_back = [&failed](auto&& release) {
        try {
            release();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    // Only the array of tags is given back; the objects it names stay in the model.
    if (d.geometry) give_back([&] { SM_free(d.geometry); });
    if (d.pairs) give_back([&] { SM_free(d.pairs); });
    // What the texts point to goes before the array of texts, because the loop reads its pointers
    // from that array.
    for (int i = 0; d.texts && i < d.n_texts; ++i) {
        const ANN_SYMBOL_text_t& t = d.texts[i];
        if (t.title) give_back([&] { TEXT_free(t.title); });
        for (int k = 0; t.strings && k < t.n_strings; ++k)
            if (t.strings[k]) give_back([&] { TEXT_free(t.strings[k]); });
        if (t.strings) give_back([&] { SM_free(t.strings); });
    }
    if (d.texts) give_back([&] { SM_free(d.texts); });
    if (failed) std::rethrow_exception(failed);
}

void ASSOC_init_new_point_structure(unsigned int object, unsigned int view, const double position[3],
                                    LEADER_point_t* point) {
    auto call = HOST_ENTRY(object, view, position, point);
    call.need(point, "the point structure");
    // A point needs something to fix it: the object, or failing that a position.
    if (object == 0) call.need(position, "the position");
    if (position) han::need_finite(call, position, 3, "the position");
    *point = LEADER_point_t{};
    point->object = object;
    point->owner = view;
    if (position) std::copy(position, position + 3, point->point);
    // The kind records whether a position was given: 1 with one, 0 when the point rests on its
    // object alone.
    point->kind = position ? 1 : 0;
}

void ANN_SYMBOL_ask_symbol_data(unsigned int symbol, ANN_SYMBOL_data_t* data) {
    auto call = HOST_ENTRY(symbol, data);
    call.need(data, "the data output");
    const Symbol& s = need_symbol(call, symbol);
    // Both lists are filtered once, so the counts answered below agree with the blocks.
    const std::vector<tag_t> geometry = live(s.geometry);
    const std::vector<tag_t> texts = live(s.attributes);
    ANN_SYMBOL_data_t out{};
    out.geometry = tag_block(geometry);
    try {
        out.texts = tag_block(texts);
    } catch (...) {
        // If the second block cannot be made, the first has no owner yet and must be freed here.
        // The caller's structure is filled only after both exist.
        if (out.geometry) SM_free(out.geometry);
        throw;
    }
    out.n_geometry = static_cast<int>(geometry.size());
    out.n_texts = static_cast<int>(texts.size());
    *data = out;
}

unsigned int ANN_SYMBOL__ask_text_note_tag(unsigned int attribute) {
    auto call = HOST_ENTRY(attribute);
    // Answers the tag as stored; it is 0 for an attribute reloaded from a file saved after its
    // note had died.
    return need_attribute(call, attribute).text.note;
}

void ANN_SYMBOL_free_symbol_data(ANN_SYMBOL_data_t* data) {
    HOST_ENTRY(data);
    // As with the definition, null is accepted and the structure is emptied first, so freeing it
    // twice does no harm.
    if (!data) return;
    // Both blocks go, also when the first fails to: its failure is raised
    // after the second.
    const ANN_SYMBOL_data_t d = std::exchange(*data, ANN_SYMBOL_data_t{});
    std::exception_ptr failed;
    // Either block may be null, since tag_block gives null for an empty list.
    for (unsigned int* block : {d.geometry, d.texts})
        if (block) try {
                SM_free(block);
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
    if (failed) std::rethrow_exception(failed);
}

}  // extern "C"
