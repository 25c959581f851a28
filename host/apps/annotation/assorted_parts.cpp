// Assorted parts (assorted_parts.h): drafting annotations put together from
// loose lines, arcs, arrows and texts, open to further arrows until closed.
#include "host/apps/annotation/assorted_parts.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/text.h"
#include "host/base/services/objects.h"
#include "host/store/entities/display.h"
#include "host/store/parts/parts.h"

// Builds drafting annotations from packed C arrays of arcs, arrows, lines and texts, and lets
// existing ones take more pieces. Input is read and checked into a Pieces value before the model
// is touched; making and merging annotations then runs inside whole(), which puts the model back
// when an exception is thrown. The end flag kept with each annotation links the later calls:
// arrows are accepted until closing sets it to kClosed. Text can also take another path, through
// the entity file, which must be initialised beforehand.
HOST_CODE_TEXTS(HOST_ASSORT_CODES);

namespace host::annotation {
namespace {

namespace objects = host::objects;

// The end flag of a closed assorted part (0, the flag of a new annotation,
// is open).
constexpr int kClosed = 1;

// The default arrow type: the first of the current line and arrow
// preferences, 1 when that is no arrow type.
int default_arrow_type() {
    ANN_GBL_line_arrow_t prefs{};
    ANN_GBL_ask_line_arrow_preferences(&prefs);
    const int t = prefs.arrow_types[0];
    return t >= 1 && t <= 6 ? t : 1;
}

// A type outside 1 to 6 is not an error: 0 or 7, for example, selects the preferred type.
int arrow_type(int type) { return type >= 1 && type <= 6 ? type : default_arrow_type(); }

// An arrow sized by the current preferences (as the leaders' arrows are):
// its height spans the included angle over its length.
ArrowSpec sized_arrow(int type, const double* data) {
    // data holds three values: the origin's x and y, then the direction. The length and angle come
    // from the preferences, never from the caller.
    const ArrowLook look = arrow_look(0);
    ArrowSpec a;
    a.type = arrow_type(type);
    a.fill = 1;
    a.origin = {data[0], data[1]};
    a.direction = data[2];
    a.length = look.length;
    a.angle = look.angle;
    // Half the height is the length times the tangent of half the angle, which is in radians. A
    // length of 4 with a half-angle tangent of 0.25 gives a height of 2.
    a.height = 2 * look.length * std::tan(look.angle / 2);
    return a;
}

// A text of the current template at the position.
ANN_text_block_format_t text_format(const double position[2]) {
    ANN_template_t t{};
    ANN_TMP_ask_current_temp_data(&t);
    return block_format(t, ANN_ASSORT_TEXT_KIND, position);
}


// Answers 0 when no drawing is current, and the aid is then built without a view of its own.
tag_t current_sheet() {
    int drawing = 0;
    dsp800_(&drawing);
    return drawing != 0 ? DWG_ask_drawing_view(static_cast<tag_t>(drawing)) : 0;
}

// The count of piece i, checked against its limit (0 is allowed: skipped).
int piece_count(const Call& call, const int* counts, int i, int most, const char* what) {
    // The caller must have checked that counts is not null. Messages number the pieces from 1,
    // hence i + 1.
    const int k = counts[i];
    if (k < 0 || k > most) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d has a count of %d (0 to %d)", what, i + 1, k, most);
    return k;
}

void need_values(const Call& call, const double* v, long long n, const char* what) {
    // Comes before the null check on purpose: when all counts are 0 the caller may pass a null
    // data array.
    if (n == 0) return;
    call.need(v, what);
    for (long long i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) call.fail(ANN_ERR_BAD_POSITION, "%s: value %lld is not finite", what, i + 1);
}

void need_count(const Call& call, int n, const char* what) {
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d %s", n, what);
}

// One text with at least one line; lengths[j] is the size in bytes of lines[j], and add_block
// passes both on together.
struct Text {
    std::vector<std::string> lines;
    std::vector<int> lengths;
    double position[2];
};

// Everything an aid is made of, read and checked before anything is made.
struct Pieces {
    AnnotationSpec spec;
    std::vector<Text> texts;
    std::vector<const TEXT_p_t*> text_lines;  // each text's first line
};

// Turns the four packed inputs into specs without changing the model. Each kind may be null or
// have n of 0, and its arrays are then not looked at. For arcs, lines and texts a first pass
// checks the counts and adds up how much data they claim, and a second walks the data. A piece
// with a count of 0 takes up no data and gets no id.
Pieces read_pieces(const Call& call, const ANN_ASSORT_arcs_t* arcs, const ANN_ASSORT_arrows_t* arrows,
                   const ANN_ASSORT_lines_t* lines, const ANN_ASSORT_texts_t* texts) {
    Pieces p;
    // Shared by arcs and lines, so line ids carry on after the last arc id and no two pieces have
    // the same one.
    int id = 0;
    if (arcs && arcs->n != 0) {
        need_count(call, arcs->n, "arcs");
        call.need(arcs->counts, "the arcs' counts");
        long long values = 0;
        for (int i = 0; i < arcs->n; ++i) {
            const int k = piece_count(call, arcs->counts, i, ANN_EF_ARC_PAIRS_MAX, "arc");
            // An arc takes x, y and radius, then k pairs of angles. Counts of 2, 0 and 1 claim 7 +
            // 0 + 5 = 12 values.
            if (k > 0) values += 3 + 2 * k;
        }
        need_values(call, arcs->data, values, "the arcs' data");
        const double* v = arcs->data;
        for (int i = 0; i < arcs->n; ++i) {
            const int k = arcs->counts[i];
            if (k == 0) continue;
            // Written as a negated comparison with the radius at v[2]; zero and negative radii
            // both fail. The test sits after the skip because v belongs to the next arc that has
            // data.
            if (!(v[2] > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "arc %d has a radius of %g", i + 1, v[2]);
            ++id;
            // Each angle pair becomes an ArcSpec of its own; the pairs of one arc share its id,
            // centre and radius.
            for (int j = 0; j < k; ++j) {
                ArcSpec c;
                c.id = id;
                c.geometry = {v[0], v[1], v[2]};
                c.angles = {v[3 + 2 * j], v[4 + 2 * j]};
                p.spec.arcs.push_back(c);
            }
            // Must step by the same amount the first pass counted, or every later arc is read from
            // the wrong place. With k = 2 the next arc starts 7 values on.
            v += 3 + 2 * k;
        }
    }
    if (arrows && arrows->n != 0) {
        need_count(call, arrows->n, "arrows");
        call.need(arrows->types, "the arrows' types");
        // The product is taken in long long so that a large n does not overflow int before the
        // check.
        need_values(call, arrows->data, 3LL * arrows->n, "the arrows' data");
        for (int i = 0; i < arrows->n; ++i) p.spec.arrows.push_back(sized_arrow(arrows->types[i], arrows->data + 3 * i));
    }
    if (lines && lines->n != 0) {
        need_count(call, lines->n, "lines");
        call.need(lines->counts, "the lines' counts");
        long long values = 0;
        for (int i = 0; i < lines->n; ++i)
            values += 4LL * piece_count(call, lines->counts, i, ANN_ASSORT_LINE_GROUPS_MAX, "line");
        need_values(call, lines->data, values, "the lines' data");
        const double* v = lines->data;
        for (int i = 0; i < lines->n; ++i) {
            // A count is in groups of two points, four values each. A count of 2 means 4 points
            // from 8 values, joined into 3 segments.
            const int points = 2 * lines->counts[i];
            if (points == 0) continue;
            ++id;
            // Neighbouring points share an end, so the polyline is unbroken across groups as well.
            // Each segment carries the same id and the total number of segments in line_segments.
            for (int j = 0; j + 1 < points; ++j) {
                LineSpec l;
                l.id = id;
                l.ends = {v[2 * j], v[2 * j + 1], 0, v[2 * j + 2], v[2 * j + 3], 0};
                l.line_segments = points - 1;
                p.spec.lines.push_back(l);
            }
            v += 2 * points;
        }
    }
    if (texts && texts->n != 0) {
        need_count(call, texts->n, "texts");
        call.need(texts->counts, "the texts' counts");
        long long n_lines = 0, n_texts = 0;
        for (int i = 0; i < texts->n; ++i) {
            const int k = texts->counts[i];
            if (k < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "text %d has %d lines", i + 1, k);
            n_lines += k;
            // Positions are packed for texts with lines only. Counts of 2, 0 and 1 need 3 lines
            // but just 2 positions, 4 values in all.
            if (k > 0) ++n_texts;
        }
        if (n_lines > 0) call.need(texts->lines, "the texts' lines");
        need_values(call, texts->positions, 2 * n_texts, "the texts' positions");
        const TEXT_p_t* l = texts->lines;
        const double* at = texts->positions;
        for (int i = 0; i < texts->n; ++i) {
            const int k = texts->counts[i];
            if (k == 0) continue;
            Text t;
            for (int j = 0; j < k; ++j) {
                t.lines.push_back(text_chars(call, l[j]));
                t.lengths.push_back(static_cast<int>(t.lines.back().size()));
            }
            t.position[0] = at[0], t.position[1] = at[1];
            p.texts.push_back(std::move(t));
            p.text_lines.push_back(l);
            l += k, at += 2;
        }
    }
    // Also catches arrays whose counts are all 0, which pass the checks above yet yield nothing to
    // build.
    if (p.spec.arcs.empty() && p.spec.arrows.empty() && p.spec.lines.empty() && p.texts.empty())
        call.fail(HOST_ERR_BAD_ARGUMENT, "an assorted part of no pieces");
    return p;
}

// Runs a change whole or not at all.
template <class Make>
auto whole(Make&& make) {
    // The snapshot has to be taken before make runs. Any exception restores it and is thrown on,
    // so the caller still sees the original error.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        return make();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

bool is_assorted(const objects::Object& o) {
    return (o.type == HOST_TYPE_NOTE && o.subtype == ANN_SUBTYPE_ASSORTED) ||
           (o.type == HOST_TYPE_DIMENSION && o.subtype == ANN_SUBTYPE_ASSORTED_DIM);
}

// The test that does not raise, for callers that answer with a status code. The null check has to
// come first because the object is dereferenced afterwards; a negative end flag means the object
// does not count as an assorted part.
bool is_assorted(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && is_assorted(*o) && end_flag(t) >= 0;
}

// A live assorted part: its end flag.
int need_assorted(const Call& call, tag_t t) {
    // Raises for a dead tag before the type is looked at, so the message below can print the type
    // and subtype of a real object.
    const objects::Object& o = call.live(t);
    const int flag = end_flag(t);
    if (!is_assorted(o) || flag < 0)
        call.fail(HOST_ERR_WRONG_CLASS, "%u (type %d, subtype %d) is no assorted part", t, o.type, o.subtype);
    return flag;
}

// Adds a text block of the lines to the annotation.
void add_block(const Call& call, tag_t annotation, const ANN_text_block_format_t& format,
               const std::vector<std::string>& lines, const std::vector<int>& lengths) {
    TextBlockView b;
    b.kind = format.kind;
    b.lines = lines;
    b.lengths = lengths;
    b.format = format;
    // Raising instead of returning false is what lets whole() undo the blocks and pieces already
    // added.
    if (!add_text_block(annotation, b)) call.fail(HOST_ERR_BAD_ARGUMENT, "a text block that %u cannot take", annotation);
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;
namespace hob = host::objects;

extern "C" {

void DRF_create_assortpart_aid(const ANN_ASSORT_arcs_t* arcs, const ANN_ASSORT_arrows_t* arrows,
                               const ANN_ASSORT_lines_t* lines, const ANN_ASSORT_texts_t* texts,
                               unsigned int* aid) {
    auto call = HOST_ENTRY(arcs, arrows, lines, texts);
    call.need(aid, "the aid output");
    // Bad input is reported before the work part is looked up, and nothing has been made by then.
    han::Pieces p = han::read_pieces(call, arcs, arrows, lines, texts);
    if (CONTEXT_ask_work_part() == 0) call.fail(PART_ERR_NO_WORK_PART, "no work part to make the aid in");
    p.spec.type = HOST_TYPE_NOTE, p.spec.subtype = ANN_SUBTYPE_ASSORTED;
    if (const han::tag_t sheet = han::current_sheet()) p.spec.views = {sheet};
    // The first text with lines gives the annotation its origin; without texts the spec keeps its
    // default origin.
    if (!p.texts.empty()) p.spec.origin = {p.texts.front().position[0], p.texts.front().position[1], 0};
    *aid = han::whole([&] {
        // The texts need the tag of a built annotation, so they are added second. If one of them
        // is refused, the annotation is rolled back too and *aid is not written.
        const han::tag_t t = han::build(p.spec);
        for (const han::Text& x : p.texts)
            han::add_block(call, t, han::text_format(x.position), x.lines, x.lengths);
        return t;
    });
}

int ANN_ASSORT_add_assortpart_to_ann(unsigned int annotation, unsigned int pieces, int mode) {
    auto call = HOST_ENTRY(annotation, pieces, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const hob::Object& o = call.live(annotation);
    // The target may be any note or dimension with an end flag, not just an assorted part; a wrong
    // one raises an error.
    if ((o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION) || han::end_flag(annotation) < 0)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation of the annotation service", annotation);
    // Problems with the mode or the pieces come back as a status, unlike those with the target. An
    // annotation cannot be added to itself, which in mode 1 would also destroy the target.
    if ((mode != 0 && mode != 1) || pieces == annotation || !han::is_assorted(pieces))
        return ANN_ERR_ASSORT_INVALID_OBJECT;
    han::whole([&] {
        han::append_blocks(annotation, pieces);
        for (const han::TextBlockView& b : han::text_blocks(pieces))
            han::add_block(call, annotation, b.format, b.lines, b.lengths);
        // Mode 1 uses up the pieces and mode 0 keeps them. They may go only after their text
        // blocks have been copied, and a failure before that leaves both annotations as they were.
        if (mode == 1) hob::destroy(pieces);
        return 0;
    });
    return 0;
}

void DRF_add_arrow_to_assortpart(unsigned int assortpart, const double arrow[3], int type, int fill) {
    auto call = HOST_ENTRY(assortpart, arrow, type, fill);
    const int flag = han::need_assorted(call, assortpart);
    // Covers the null check as well as the three values: x, y and direction.
    han::need_values(call, arrow, 3, "the arrow");
    if (fill != 0 && fill != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "arrow fill %d (0 or 1)", fill);
    if (flag == han::kClosed) call.fail(HOST_ERR_BAD_ARGUMENT, "assorted part %u is closed", assortpart);
    // sized_arrow sets fill to 1, so the caller's value has to be put in afterwards. An unknown
    // type falls back to the preferred one and raises nothing.
    han::ArrowSpec a = han::sized_arrow(type, arrow);
    a.fill = fill;
    if (!han::add_arrow(assortpart, a)) call.fail(HOST_ERR_BAD_ARGUMENT, "the arrow cannot be added");
}

void DRF_close_assortpart_annotation(unsigned int assortpart) {
    auto call = HOST_ENTRY(assortpart);
    han::need_assorted(call, assortpart);
    // Closing a part that is already closed sets the same flag again and raises no error. Nothing
    // in these routines opens it again.
    han::set_end_flag(assortpart, han::kClosed);
}

int DRF_ask_assortpart_open(unsigned int assortpart) {
    auto call = HOST_ENTRY(assortpart);
    // Only the value kClosed counts as closed; any other flag that is not negative answers 1.
    return han::need_assorted(call, assortpart) == han::kClosed ? 0 : 1;
}

void add_text_to_assortpart(int n, const TEXT_p_t* lines, const double position[2]) {
    auto call = HOST_ENTRY(n, lines, position);
    if (ANN_EF_ask_state() != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not initialised");
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a text of %d lines", n);
    call.need(lines, "the lines");
    han::need_values(call, position, 2, "the text position");
    // The drafting text array: per line its length word and L / 4 + 1 words
    // of characters.
    std::vector<int> words;
    // All lines are checked and packed before anything is written, so a line that is too long
    // leaves the entity file unchanged.
    for (int i = 0; i < n; ++i) {
        const std::string l = han::text_chars(call, lines[i]);
        if (l.size() > DRF_TEXT_LENGTH_MAX)
            call.fail(HOST_ERR_BAD_ARGUMENT, "line %d has %zu characters (at most %d)", i + 1, l.size(),
                      DRF_TEXT_LENGTH_MAX);
        words.push_back(static_cast<int>(l.size()));
        // The extra word leaves at least one zero byte after the characters. "ABCDE" gives the
        // length word 5 and 5 / 4 + 1 = 2 character words; a line of 4 characters also takes 2,
        // the second all zero, and an empty line takes 1.
        std::vector<int> chars(l.size() / 4 + 1, 0);
        std::memcpy(chars.data(), l.data(), l.size());
        words.insert(words.end(), chars.begin(), chars.end());
    }
    const ANN_text_block_format_t format = han::text_format(position);
    // The size passed is in words, length words included, not in characters or lines: the single
    // line "ABCDE" gives 3.
    ANN_EF_write_text_to_ef(ANN_EF_TEXT, &format, static_cast<int>(words.size()), words.data());
    j2535();
}

}  // extern "C"
