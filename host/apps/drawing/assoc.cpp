// Association records and the drafting entity file (assoc.h).
#include "host/apps/drawing/assoc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/centerlines.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"

// Builds one drafting annotation at a time as a stream of records and associations, then turns the
// stream into an object of the part. A caller opens the file, sets its type from drfcom_,
// initialises it, writes lines, arcs, arrows, texts and associations, finishes the texts and calls
// ANN_EF_write_ef_to_db once. Text origins and the data of a folded radius travel beside the
// stream in dimstc_. Separate helpers map points between a drawing and its member views and find
// the points a folded radius refers to.
int drfcom_[2] = {0, 0};
// Callers and this code exchange a dimension's data here: objects, views, text origin and fold are
// read from it, while reference, line and entity are written back. Opening or closing the entity
// file leaves it unchanged, so values last until overwritten or cleared by the service reset.
DIM_construction_t dimstc_ = {};

namespace {

namespace han = host::annotation;

// Opening takes closed to open, initialising takes open to ready, and closing returns to closed
// from any state. The record functions work only in the ready state, which ready() checks.
enum State { kClosed = 0, kOpen = 1, kReady = 2 };

struct Record {
    int kind = 0;
    int arrow_type = 0;
    std::vector<double> values;  // line: x, y pairs; arc: centre, radius, angle pairs; arrow: x, y, direction
    // A text record.
    ANN_text_block_format_t format{};
    std::vector<std::string> lines;
    // Runs parallel to lines but keeps the length word as given: a record of length 10 with a null
    // at its fifth character gives a line of 4 characters and a length of 10.
    std::vector<int> lengths;
    // A text from ANN_EF_write_text_to_ef starts unfinished and needs j2535 or j2537_; one made by
    // k261g_ starts finished.
    bool finished = false;
    bool placed = false;  // an edit set its position
    bool moved = false;   // ... since it was finished last
    // The closing record's marks.
    int marks[2] = {0, 0};
};

struct EfAssoc {
    int type = 0;
    unsigned int object = 0;
    int sequence = 0;
    int value = 0;
    unsigned int view = 0;
};

struct EntityFile {
    int state = kClosed;
    int type = 0, form = 0;
    std::vector<Record> records;
    std::vector<EfAssoc> assocs;
    std::array<double, 3> origin{0, 0, 0};
    unsigned int part = 0;
    bool lettering_set = false;
    ANN_template_t lettering{};
    bool closed_stream = false;  // k2532_ added the closing record
    std::size_t next = 0;        // the record k2528_ reads next
    int read = -1;               // the record k2528_ read last
    bool written = false;
};
EntityFile& ef() { return host::service_state<EntityFile>("drafting entity file"); }

// The two commons are plain globals outside the service state that holds the entity file, so they
// need a reset of their own.
void reset_commons() {
    drfcom_[0] = drfcom_[1] = 0;
    dimstc_ = DIM_construction_t{};
}
const bool commons_registered = (host::register_service_reset("drafting entity commons", reset_commons), true);

// The order of the tests matters: the short circuit keeps the type lookup from a dead tag, and the
// drawing and view queries from anything that is no view.
bool is_member_view(unsigned int view) {
    return view != 0 && host::objects::is_alive(view) && host::objects::require(view).type == HOST_TYPE_VIEW &&
           DMV_ask_drawing_of_view(view) != 0 && VIEW_is_drafting_member(view) != 0;
}

bool is_entity_type(int type) { return type == 25 || type == 26 || type == 198 || type == 200 || type == 202; }

EntityFile& ready(const host::Call& call) {
    EntityFile& f = ef();
    if (f.state != kReady) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not initialised");
    return f;
}

void need_finite(const host::Call& call, const double* v, int n, const char* what) {
    call.need(v, what);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) call.fail(ANN_ERR_BAD_POSITION, "%s is not finite", what);
}

// The records of a drafting text array (drafting_text.h): each a length
// word and then L / 4 + 1 words of characters.
void read_text_array(const host::Call& call, int n_words, const int* words, std::vector<std::string>& lines,
                     std::vector<int>& lengths) {
    if (n_words < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a text of %d words", n_words);
    if (n_words > 0) call.need(words, "the text");
    int at = 0;
    while (at < n_words) {
        const int length = words[at];
        if (length < 0 || length > DRF_TEXT_LENGTH_MAX)
            call.fail(HOST_ERR_BAD_ARGUMENT, "a text record of length %d", length);
        // The division rounds down and adds one, so there is at least one byte beyond the text.
        // Length 8 gives 3 words (12 bytes) and length 10 also gives 3; with its length word such
        // a record takes 4 words.
        const int w = length / 4 + 1;
        // Tested before any character is read: in an array of 3 words, a first record of length 8
        // needs 4 words and is refused.
        if (at + 1 + w > n_words)
            call.fail(HOST_ERR_BAD_ARGUMENT, "a text record runs past the %d words of its array", n_words);
        const char* chars = reinterpret_cast<const char*>(words + at + 1);
        lines.emplace_back(chars, static_cast<std::size_t>(std::find(chars, chars + length, '\0') - chars));
        lengths.push_back(length);
        at += 1 + w;
    }
}

// j2537_ (placed) finishes also the texts that an edit placed since they
// were finished; a placed text counts as finished only after that.
void finish_texts(const host::Call& call, bool placed = false) {
    EntityFile& f = ready(call);
    bool any = false;
    for (Record& r : f.records) {
        if (r.kind != ANN_EF_TEXT) continue;
        // A text never finished is finished by either caller, and its moved mark is cleared too.
        // One finished earlier and moved since passes only when placed is true; j2535 leaves it as
        // it is, and ANN_EF_write_ef_to_db then refuses the file.
        if (!r.finished || (placed && r.moved)) r.finished = any = true, r.moved = false;
    }
    // A call that finds nothing to do fails, so finishing twice in a row, with no new or moved
    // text between, raises an error.
    if (!any) call.fail(HOST_ERR_BAD_ARGUMENT, "no text to finish");
}

// The annotation the stream describes.
han::AnnotationSpec spec_of(const EntityFile& f, int type, int subtype) {
    han::AnnotationSpec spec;
    spec.type = type, spec.subtype = subtype, spec.part = f.part;
    spec.origin = f.origin;
    for (const EfAssoc& a : f.assocs) {
        han::AssocSpec s;
        s.object = a.object, s.view = a.view, s.type = a.type, s.modifier = a.sequence;
        s.position = f.origin;
        spec.assocs.push_back(s);
        if (a.view != 0 && std::find(spec.views.begin(), spec.views.end(), a.view) == spec.views.end())
            spec.views.push_back(a.view);
    }
    // The id is the record's position in the stream from 1, and records that give no geometry
    // here, such as texts, use up a number too. In a stream of line, text, arc, the arc has id 3.
    int id = 0;
    for (const Record& r : f.records) {
        ++id;
        const std::vector<double>& v = r.values;
        if (r.kind == ANN_EF_LINE) {
            const int n = static_cast<int>(v.size() / 2);
            // A line record of n points becomes n - 1 separate segments that share the record's id
            // and each carry the segment count. The points (0,0), (4,0), (4,3) give the segments
            // (0,0)-(4,0) and (4,0)-(4,3), both with line_segments 2.
            for (int i = 0; i + 1 < n; ++i) {
                han::LineSpec l;
                l.id = id;
                l.ends = {v[2 * i], v[2 * i + 1], 0, v[2 * i + 2], v[2 * i + 3], 0};
                l.line_segments = n - 1;
                spec.lines.push_back(l);
            }
        } else if (r.kind == ANN_EF_ARC) {
            // The first three values are the centre and radius, and the angle pairs start at index
            // 3. An arc with two pairs has 7 values, so i takes 3 and 5 and two arcs with the same
            // circle result.
            for (std::size_t i = 3; i + 1 < v.size(); i += 2) {
                han::ArcSpec c;
                c.id = id;
                c.geometry = {v[0], v[1], v[2]};
                c.angles = {v[i], v[i + 1]};
                spec.arcs.push_back(c);
            }
        } else if (r.kind == ANN_EF_ARROW) {
            han::ArrowSpec w;
            w.type = r.arrow_type;
            w.origin = {v[0], v[1]};
            w.direction = v[2];
            spec.arrows.push_back(w);
        }
    }
    return spec;
}

// ---- a folded radius's reference geometry ----

using P3 = std::array<double, 3>;

bool point_of(unsigned int t, P3& out) {
    const host::objects::Object* o = host::objects::find(t);
    if (!o || !host::objects::is_alive(t) || o->type != HOST_TYPE_POINT) return false;
    const host::curves::Entity* e = host::curves::find(t);
    if (!e) return false;
    out = {e->point[0], e->point[1], e->point[2]};
    return true;
}

// The centre of an arc or a circular edge (model space).
bool centre_of(unsigned int t, P3& out) {
    const host::objects::Object* o = host::objects::find(t);
    if (!o || !host::objects::is_alive(t)) return false;
    if (o->type == HOST_TYPE_ARC) {
        double c[3], rows[9];
        ES_ask_centre_of_arc(t, c, rows);
        // The centre comes in the arc's own axes, whose directions are the rows, so summing the
        // rows weighted by the coordinates turns it into model space. With rows (0,1,0), (-1,0,0),
        // (0,0,1) and a centre of (2,3,5), the result is (-3,2,5).
        for (int i = 0; i < 3; ++i) out[i] = c[0] * rows[i] + c[1] * rows[3 + i] + c[2] * rows[6 + i];
        return true;
    }
    if (o->type == HOST_TYPE_SOLID && PX_curve_ask_type(t) == PX_CURVE_CIRCLE) {
        PX_curve_ask_centre(t, out.data());
        return true;
    }
    return false;
}

// The point of a curve at a share of its parameter range (model space).
bool share_point(unsigned int t, double share, P3& out) {
    if (!host::objects::is_alive(t)) return false;
    const auto c = host::curves::curve_of(t);
    if (!c) return false;
    double lim[2] = {0, 0};
    hostnum::curve_limits(c->record(), lim);
    // The share runs linearly over the curve's parameter, not its length: limits of 2 and 6 with a
    // share of 0.25 evaluate at 3. An evaluation error gives false.
    return hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * share, out.data(), nullptr) ==
           hostnum::CurveError::ok;
}

P3 on_drawing(unsigned int view, const P3& model) {
    P3 out{};
    ANN_map_point(view, 0, model.data(), out.data());
    return out;
}

}  // namespace

extern "C" {

void ANN_ASSOC_init_assoc_line(ANN_assoc_line_t* line) {
    auto call = HOST_ENTRY(line);
    call.need(line, "the line");
    std::memset(line, 0, sizeof *line);
}

void MAP_drawing_to_view(const double point[3], unsigned int drawing, unsigned int view, double out[3]) {
    auto call = HOST_ENTRY(drawing, view);
    call.need(point, "the point");
    call.need(out, "the output");
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) call.fail(HOST_ERR_BAD_ARGUMENT, "a point");
    // The point is copied before anything is written, so the input and output may be the same
    // array. A view that is no member view is not an error: the point then passes through
    // unmapped, with its third coordinate set to 0.
    std::array<double, 2> p{point[0], point[1]};
    if (is_member_view(view)) p = host::drawing::sheet_point_to_view(view, p);
    out[0] = p[0], out[1] = p[1], out[2] = 0;
}

void map515_(const unsigned int* view, const double in[3], double out[2]) {
    auto call = HOST_ENTRY(view);
    call.need(view, "the view");
    call.need(in, "the point");
    call.need(out, "the output");
    std::array<double, 2> p{in[0], in[1]};
    if (is_member_view(*view)) p = host::drawing::view_point_to_sheet(*view, p);
    out[0] = p[0], out[1] = p[1];
}

int k26700_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    // A dead tag or an object of another type answers 0 here instead of raising an error, so
    // callers may ask about any tag.
    if (!host::objects::is_alive(*object) || host::objects::require(*object).type != HOST_TYPE_SOLID) return 0;
    return PX_curve_ask_type(*object) == PX_CURVE_CIRCLE ? 1 : 0;
}

// ---- the entity file's states ----

void ANN_EF_open_entity_file(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != kClosed) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is already open");
    ef() = EntityFile{};
    ef().state = kOpen;
}

void k2619_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != kOpen) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not open");
    const int type = drfcom_[0];
    if (!is_entity_type(type)) call.fail(HOST_ERR_BAD_ARGUMENT, "entity type %d is not a drafting entity", type);
    ef().type = type, ef().form = drfcom_[1];
}

void k2610_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != kOpen || ef().type == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity is not set");
    if (DWG_ask_current_drawing() == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no current drawing");
    // The type and form are read again because drfcom_ may have changed since k2619_. A type that
    // is no drafting entity is ignored here, and the pair k2619_ stored stays.
    if (is_entity_type(drfcom_[0])) ef().type = drfcom_[0], ef().form = drfcom_[1];
}

void ANN_EF_init_entity_file(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != kOpen) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not open");
    EntityFile& f = ef();
    f.records.clear(), f.assocs.clear();
    f.state = kReady;
    // Drops a centerline construction left over from before, so that it cannot end up in this
    // entity. A routine that leaves a construction for ANN_EF_write_ef_to_db must therefore run
    // after this call.
    host::centerlines::drop_pending();
}

void ANN_EF_close_entity_file(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    // Works in any state, so a caller can also use it to give up after an error. The stream is
    // lost whether or not it was written to the part.
    ef() = EntityFile{};
    host::centerlines::drop_pending();
}

void ANN_MATRIX_ask_matrix(int mode, double matrix[9]) {
    auto call = HOST_ENTRY(mode, matrix);
    call.need(matrix, "the matrix");
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "matrix mode %d", mode);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(matrix, identity, sizeof identity);
}

int ANN_EF_ask_state(void) { return ef().state; }

// ---- records ----

void ANN_EF_write_line_to_ef(int n, const double* points) {
    auto call = HOST_ENTRY(n, points);
    EntityFile& f = ready(call);
    if (n < 2 || n > ANN_EF_LINE_POINTS_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a line of %d points", n);
    need_finite(call, points, 2 * n, "a line point");
    Record r;
    r.kind = ANN_EF_LINE;
    r.values.assign(points, points + 2 * n);
    f.records.push_back(std::move(r));
}

void ANN_EF_write_arc_to_ef(const double centre[3], int n, const double* pairs) {
    auto call = HOST_ENTRY(centre, n, pairs);
    EntityFile& f = ready(call);
    if (n < 1 || n > ANN_EF_ARC_PAIRS_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "an arc of %d pairs", n);
    need_finite(call, centre, 3, "the arc's centre and radius");
    need_finite(call, pairs, 2 * n, "an arc's angle");
    // Rejects a radius of zero as well as a negative one; infinities and NaN were already stopped
    // by the finite check.
    if (!(centre[2] > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "an arc of radius %g", centre[2]);
    Record r;
    r.kind = ANN_EF_ARC;
    r.values.assign(centre, centre + 3);
    r.values.insert(r.values.end(), pairs, pairs + 2 * n);
    f.records.push_back(std::move(r));
}

void ANN_EF_write_arrow_to_ef(int type, const double data[3]) {
    auto call = HOST_ENTRY(type, data);
    EntityFile& f = ready(call);
    if (type < 1 || type > 6) call.fail(HOST_ERR_BAD_ARGUMENT, "arrow type %d", type);
    need_finite(call, data, 3, "the arrow");
    Record r;
    r.kind = ANN_EF_ARROW;
    r.arrow_type = type;
    r.values.assign(data, data + 3);
    f.records.push_back(std::move(r));
}

void ANN_EF_write_text_to_ef(int kind, const ANN_text_block_format_t* format, int n_words, const int* text) {
    auto call = HOST_ENTRY(kind, format, n_words, text);
    EntityFile& f = ready(call);
    if (kind != ANN_EF_TEXT) call.fail(HOST_ERR_BAD_ARGUMENT, "record kind %d is no text", kind);
    call.need(format, "the text data");
    if (format->kind < 1 || format->kind > ANN_TEXT_BLOCK_KINDS)
        call.fail(HOST_ERR_BAD_ARGUMENT, "text block kind %d", format->kind);
    need_finite(call, format->position, 2, "the text position");
    Record r;
    r.kind = ANN_EF_TEXT;
    r.format = *format;
    // The text is read into a local record that joins the stream only after all checks pass, so a
    // malformed array leaves the stream as it was.
    read_text_array(call, n_words, text, r.lines, r.lengths);
    // This catches an array of zero words. A record of length 0 still counts as a line, an empty
    // one, and is accepted.
    if (r.lines.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "a text without a line");
    f.records.push_back(std::move(r));
}

void ANN_EF_write_assoc_to_ef(int type, unsigned int object, int sequence, int value) {
    auto call = HOST_ENTRY(type, object, sequence, value);
    EntityFile& f = ready(call);
    if (object != 0) call.live(object);
    f.assocs.push_back(EfAssoc{type, object, sequence, value, 0});
}

}  // extern "C"

namespace {

// Each text record as a text block of the annotation, from the lines as
// read (no text objects to make and give back).
void write_text_blocks(const host::Call& call, const EntityFile& f, unsigned int t) {
    for (const Record& r : f.records) {
        if (r.kind != ANN_EF_TEXT) continue;
        han::TextBlockView b;
        b.kind = r.format.kind;
        b.lines = r.lines;
        b.lengths = r.lengths;
        b.format = r.format;
        if (!han::add_text_block(t, b)) call.fail(HOST_ERR_BAD_ARGUMENT, "a text record the annotation cannot take");
    }
}

// The folded radius of dimstc_: its main text (the first line of the main
// text records; none: the measured value) and its appended lines go with
// the dimension, as do the fold (dimstc_'s angle in radians, kept in
// degrees) and the text origin.
void adopt_folded_radius(const host::Call& call, const EntityFile& f, unsigned int t) {
    han::FoldedRadiusParts parts;
    parts.arc = dimstc_.objects[1], parts.first = dimstc_.objects[0];
    parts.view = dimstc_.views[1];
    parts.origin = f.origin;
    // Radians become degrees here, so pi / 6 is passed on as 30. The finite check below runs on
    // the converted value.
    parts.fold_angle = dimstc_.fold_angle * 180 / std::numbers::pi;
    std::copy(dimstc_.fold_location, dimstc_.fold_location + 3, parts.fold_location.begin());
    need_finite(call, &parts.fold_angle, 1, "the fold angle");
    need_finite(call, parts.fold_location.data(), 3, "the fold location");
    bool main_taken = false;
    for (const Record& r : f.records) {
        if (r.kind != ANN_EF_TEXT) continue;
        for (std::string l : r.lines) {
            // A line's end and the text's end marks are the array's, not
            // the line's.
            while (!l.empty() && (l.back() == '\n' || l.back() == '\x04')) l.pop_back();
            // Only the first line of the first main text becomes the main text, even when it is
            // empty after trimming. Main text lines "R10" and "TYP" followed by an appended "2X"
            // give the main text "R10" and the appended lines "TYP" and "2X".
            if (r.format.kind == ANN_EF_MAIN_TEXT && !main_taken) parts.main = l, main_taken = true;
            else parts.appended.push_back(l);
        }
    }
    if (const int code = han::adopt_folded_radius(t, parts); code != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the folded radius measures nothing (%d)", code);
}

}  // namespace

extern "C" {

unsigned int ANN_EF_write_ef_to_db(int type, int subtype) {
    auto call = HOST_ENTRY(type, subtype);
    EntityFile& f = ready(call);
    if (f.written) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file was written already");
    if (type != HOST_TYPE_NOTE && type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_BAD_ARGUMENT, "type %d subtype %d is no annotation", type, subtype);
    for (const Record& r : f.records)
        if (r.kind == ANN_EF_TEXT && (!r.finished || r.moved))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a text is not finished");
    if (f.part != 0 && !host::objects::is_alive(f.part)) call.dead_tag(f.part);
    // A user symbol is made from the work area's symbol record, a centerline
    // from the construction its creating routine left.
    const bool centerline = type == HOST_TYPE_NOTE && subtype >= CLINE_LINEAR && subtype <= CLINE_SYMMETRICAL;
    const unsigned int t = type == HOST_TYPE_NOTE && subtype == ANN_SUBTYPE_SYMBOL
                               ? host::symbols::place_from_work_area(call, spec_of(f, type, subtype))
                           : centerline ? host::centerlines::build_written(call, spec_of(f, type, subtype))
                                        : han::build(spec_of(f, type, subtype));
    try {
        if (type == HOST_TYPE_DIMENSION && subtype == DIM_SUBTYPE_FOLDED_RADIUS) {
            // A folded radius becomes a dimension of the dimension service:
            // it measures the arc and keeps its texts and fold with it.
            adopt_folded_radius(call, f, t);
        } else {
            write_text_blocks(call, f, t);
        }
    } catch (...) {
        // Nothing half-written stays in the part.
        host::objects::destroy(t);
        throw;
    }
    // Set only once the object has its texts, so a call that failed does not count as written.
    // After a success the file stays ready and its records can still be read, but a second write
    // is refused until the file is closed and opened again.
    f.written = true;
    dimstc_.entity = t;
    return t;
}

// ---- finishing ----

void k2611_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    EntityFile& f = ready(call);
    need_finite(call, dimstc_.text_origin, 3, "the text origin");
    std::copy(dimstc_.text_origin, dimstc_.text_origin + 3, f.origin.begin());
}

void ANN_TMP_set_app_text_types(const ANN_template_t* tmp) {
    auto call = HOST_ENTRY(tmp);
    EntityFile& f = ready(call);
    call.need(tmp, "the template");
    f.lettering = *tmp;
    f.lettering_set = true;
}

void k261g_(const int* main_text, const int* appended1, const int* appended2, const int* main_data,
            const int* appended1_data, const int* appended2_data) {
    auto call = HOST_ENTRY(main_text, appended1, appended2);
    EntityFile& f = ready(call);
    // Without an earlier ANN_TMP_set_app_text_types, the current template is read once and then
    // kept for later calls on this file.
    if (!f.lettering_set) ANN_TMP_ask_current_temp_data(&f.lettering), f.lettering_set = true;
    const int* arrays[3] = {main_text, appended1, appended2};
    const int* data[3] = {main_data, appended1_data, appended2_data};
    // Records are collected here first, so a malformed second or third array leaves none of the
    // earlier ones in the stream.
    std::vector<Record> made;
    for (int k = 0; k < 3; ++k) {
        if (!arrays[k] || arrays[k][0] == 0) continue;
        Record r;
        r.kind = ANN_EF_TEXT;
        // The three arrays take consecutive block kinds from ANN_EF_MAIN_TEXT on. The format is
        // made with f.origin as it stands now, so k2611_ has to come first for dimstc_'s text
        // origin to be used.
        r.format = han::block_format(f.lettering, ANN_EF_MAIN_TEXT + k, f.origin.data());
        read_text_array(call, arrays[k][0], data[k], r.lines, r.lengths);
        r.finished = true;
        made.push_back(std::move(r));
    }
    for (Record& r : made) f.records.push_back(std::move(r));
}

void k2696(const unsigned int* part) {
    auto call = HOST_ENTRY(part);
    EntityFile& f = ready(call);
    call.need(part, "the part");
    call.live(*part);
    f.part = *part;
}

void k2532_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    EntityFile& f = ready(call);
    // The closing record is added once per file, while the reading position goes back to the start
    // on each call. Calling this again therefore rereads the same records without a second closing
    // record.
    if (!f.closed_stream) {
        Record r;
        r.kind = ANN_EF_CLOSING;
        f.records.push_back(std::move(r));
        f.closed_stream = true;
    }
    f.next = 0, f.read = -1;
}

void k2528_(int* kind) {
    auto call = HOST_ENTRY(kind);
    EntityFile& f = ready(call);
    call.need(kind, "the kind");
    // The end of the stream answers kind -1 and forgets the last record read, so k25r3_ fails
    // after it. For a line, a text and the closing record, the fourth call is the first to answer
    // -1.
    if (f.next >= f.records.size()) {
        f.read = -1;
        *kind = -1;
        return;
    }
    f.read = static_cast<int>(f.next++);
    *kind = f.records[f.read].kind;
}

void k25r3_(const int* first, const int* second) {
    auto call = HOST_ENTRY(first, second);
    EntityFile& f = ready(call);
    call.need(first, "the first mark"), call.need(second, "the second mark");
    // The marks belong to the closing record, so the caller has to step with k2528_ until it
    // answers ANN_EF_CLOSING and call this before reading on.
    if (f.read < 0 || f.records[f.read].kind != ANN_EF_CLOSING)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the record read last is not the closing record");
    need_finite(call, dimstc_.text_origin, 3, "the text origin");
    Record& r = f.records[f.read];
    r.marks[0] = *first, r.marks[1] = *second;
    std::copy(dimstc_.text_origin, dimstc_.text_origin + 3, f.origin.begin());
}

void j2535(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    finish_texts(call);
}

void j2537_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    finish_texts(call, true);
}

void DIM_FRAD_update_assoc_and_ref_points(int kind, int value) {
    auto call = HOST_ENTRY(kind, value);
    EntityFile& f = ready(call);
    const unsigned int first = dimstc_.objects[0], second = dimstc_.objects[1];
    call.live(first), call.live(second);
    // For kind 9 the value picks an end of the arc: 2 gives 100 and anything else 0. For other
    // kinds it is a percentage of the parameter range, held to 0 to 100: 130 counts as 100, and 25
    // lies a quarter of the way along.
    const int end = kind == 9 ? (value == 2 ? 100 : 0) : std::clamp(value, 0, 100);
    // The first object's point: a point, the centre of an arc or circular
    // edge, or what a drafting object's first association places.
    P3 reference{}, centre{}, on_arc{};
    bool found = false;
    // Kind 9 expects a note and takes the point of its first association as it comes. The other
    // kinds find a model space point, which still has to be mapped through the first view.
    if (kind == 9) {
        found = host::objects::require(first).type == HOST_TYPE_NOTE && han::assoc_point(first, 1, reference);
    } else {
        P3 model{};
        found = point_of(first, model) || centre_of(first, model);
        if (found) reference = on_drawing(dimstc_.views[0], model);
    }
    if (!found) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u gives no point", first);
    P3 model{};
    if (!centre_of(second, model)) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is no arc", second);
    centre = on_drawing(dimstc_.views[1], model);
    if (!share_point(second, end * 0.01, model)) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u gives no point", second);
    on_arc = on_drawing(dimstc_.views[1], model);
    // The checks and lookups all come before this line, so one that fails adds no association and
    // leaves dimstc_ unchanged. The third association carries the percentage as its sequence,
    // which spec_of passes on as the modifier.
    f.assocs.push_back(EfAssoc{kind == 9 ? 11 : 6, first, 0, 0, dimstc_.views[0]});
    f.assocs.push_back(EfAssoc{8, second, 0, 0, dimstc_.views[1]});
    f.assocs.push_back(EfAssoc{10, second, end, 0, dimstc_.views[1]});
    std::copy(reference.begin(), reference.end(), dimstc_.reference);
    std::copy(centre.begin(), centre.end(), dimstc_.line);
    std::copy(on_arc.begin(), on_arc.end(), dimstc_.line + 3);
}

}  // extern "C"

namespace host::drawing {

std::vector<EfText> ef_texts(const host::Call& call) {
    std::vector<EfText> out;
    for (const Record& r : ready(call).records)
        if (r.kind == ANN_EF_TEXT)
            out.push_back(EfText{r.format, r.lines, r.lengths, r.finished && !r.moved, r.placed});
    return out;
}

void ef_place_last_text(const host::Call& call, const double position[2]) {
    EntityFile& f = ready(call);
    need_finite(call, position, 2, "the text origin");
    // The search runs backwards so that the text written last is the one placed, even when other
    // records, such as the closing one, follow it.
    for (auto r = f.records.rbegin(); r != f.records.rend(); ++r) {
        if (r->kind != ANN_EF_TEXT) continue;
        r->format.position[0] = position[0], r->format.position[1] = position[1];
        // The placed mark stays for good, while moved lasts until the text is finished again;
        // until then ef_texts reports it as unfinished.
        r->placed = r->moved = true;
        return;
    }
    call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file holds no text");
}

}  // namespace host::drawing
