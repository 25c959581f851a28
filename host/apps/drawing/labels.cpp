// Drafting notes, the notes of member views and view labels
// (host/apps/drawing/labels.h).
#include "host/apps/drawing/labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/annotation/origins.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/queries.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// One record per drafting note, plain or label. The parameters and letter mean something only
// while label_of is not 0. A new label has view and label_of equal, but relating or detaching the
// note later changes view alone, so the two must not be taken for one another. Deleting a view
// does not clear these tags here.
struct Note {
    std::string text;
    double pos[2] = {0, 0};
    tag_t sheet = 0;     // the sheet view it lies in
    tag_t view = 0;      // the member view its origin is related to
    tag_t label_of = 0;  // the view it labels
    int marked = 0;      // 1 section-line label, 2 associated elsewhere
    DMV_label_parms_t parms{};
    std::string letter;
};
host::TagTable<Note> notes("drafting notes");

// The starting values for new labels: sets[k] serves label kind k + 1 and keeps that kind in
// settings[0], which is how a changed set finds its place again. The letter is the one the next
// label takes. The three sets differ only in kind, prefix text and the second switch, which starts
// on for the third kind alone.
struct LabelDefaults {
    DMV_label_parms_t sets[3]{};
    std::string letter = "A";
    LabelDefaults() {
        for (int k = 0; k < 3; ++k) {
            DMV_label_parms_t& p = sets[k];
            p.sizes[0] = 3.5, p.sizes[1] = 2.5, p.sizes[2] = 1.25;
            p.settings[0] = k + 1, p.settings[1] = 1, p.settings[2] = 1, p.settings[3] = 2, p.settings[4] = 1;
            p.switches[0] = 1, p.switches[1] = k == 2 ? 1 : 0;
            std::strcpy(p.texts[0], k == 0 ? "VIEW" : k == 1 ? "SECTION" : "DETAIL");
            std::strcpy(p.texts[1], "SCALE");
        }
    }
};
LabelDefaults& label_defaults() { return model_state<LabelDefaults>("view label defaults"); }
// Runs label_defaults once during static initialisation; the comma expression yields true only so
// that there is a variable to initialise. The registrations below work the same way.
const bool registered = (label_defaults(), true);
const bool kind_known = (part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_NOTE, HOST_SUBTYPE_DRAFT_NOTE,
                                                         HOST_SUBTYPE_DRAFT_NOTE, "ENTS NOTE"),
                         true);

// A table entry alone does not make a note: its object must be alive too. Lookups go through this
// test, so an entry that outlasts its object answers null.
const Note* note_of(tag_t t) {
    const Note* n = notes.find(t);
    return n && objects::is_alive(t) ? n : nullptr;
}

// Checks in steps: live_of_type deals with the tag and entity type first, then the subtype and the
// table entry must both say drafting note. The reference points into the notes table, so copy the
// record before changing it piece by piece.
const Note& need_note(const Call& call, tag_t t) {
    const objects::Object& o = call.live_of_type(t, HOST_TYPE_NOTE);
    const Note* n = note_of(t);
    if (o.subtype != HOST_SUBTYPE_DRAFT_NOTE || !n) call.fail(HOST_ERR_WRONG_CLASS, "%u is not a drafting note", t);
    return *n;
}

void need_member_view(const Call& call, tag_t v) {
    call.live_of_type(v, HOST_TYPE_VIEW);
    if (!VIEW_is_drafting_member(v)) call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a member view", v);
}

// Both ways of giving a label its parameters, and the setting of defaults, pass through here
// before anything is stored. Later code relies on it: settings[0] within 1 to 3 is used as an
// index, and the texts are joined as terminated strings.
void check_parms(const Call& call, const DMV_label_parms_t* p) {
    call.need(p, "the label parameters");
    const double tol = EQ_ask_number_tolerance();
    // A size must be above the number tolerance, so zero, negative and vanishingly small sizes are
    // refused; the finite test comes first because a NaN would pass the comparison.
    for (double s : p->sizes)
        if (!std::isfinite(s) || s <= tol) call.fail(HOST_ERR_BAD_ARGUMENT, "label size %g", s);
    const int* s = p->settings;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!in(s[0], 1, 3) || !in(s[1], 1, 2) || !in(s[2], 1, 2) || !in(s[3], 1, 2) || !in(s[4], 1, 3))
        call.fail(HOST_ERR_BAD_ARGUMENT, "label settings %d %d %d %d %d", s[0], s[1], s[2], s[3], s[4]);
    for (int w : p->switches)
        if (w != 0 && w != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "label switch %d", w);
    // The scan stops one character past the limit, so a text with no terminator is refused without
    // reading on. A text of exactly DMV_LABEL_TEXT characters passes.
    for (const char* t : p->texts)
        if (strnlen(t, DMV_LABEL_TEXT + 1) > DMV_LABEL_TEXT) call.fail(HOST_ERR_BAD_ARGUMENT, "label text too long");
}

// Answers the letter as a string of 1 to DMV_LABEL_LETTER characters. Only the length is checked;
// next_letter copes with whatever characters it holds. The upper limit is what lets the letter be
// copied out with strcpy later.
std::string check_letter(const Call& call, const char* letter) {
    call.need(letter, "the letter");
    const std::size_t n = strnlen(letter, DMV_LABEL_LETTER + 1);
    if (n == 0 || n > DMV_LABEL_LETTER) call.fail(HOST_ERR_BAD_ARGUMENT, "view letter of %zu characters", n);
    return std::string(letter, n);
}

// The view's scale: how far one unit of view coordinates goes on the sheet.
double scale_of(tag_t view) {
    // Maps the view origin and the point one unit along x, then measures between them. Taking the
    // difference drops the view's place on the sheet, and hypot gives the length whatever
    // direction the x axis takes there.
    double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    map52a_(&view, o);
    map52a_(&view, x);
    return std::hypot(x[0] - o[0], x[1] - o[1]);
}

std::string format_scale(double s) {
    char buf[64];
    // The larger side is written as the number and the other as 1: a scale of 2 gives "2:1", 0.5
    // gives "1:2" and 1 gives "1:1". %g keeps six significant digits, so a third reads "1:3".
    if (s >= 1) std::snprintf(buf, sizeof buf, "%g:1", s);
    else std::snprintf(buf, sizeof buf, "1:%g", 1 / s);
    return buf;
}

// The label's text and place: the prefix and letter, then the scale when
// the first switch is on, below the view's reference point by the first
// size and the clip's lower edge.
void lay_out_label(Note& n, tag_t view) {
    // The blank is added only when there is a prefix, so an empty prefix leaves the letter alone.
    // With prefix "SECTION", letter "B" and scale 0.5 the whole text is "SECTION B", a line break,
    // then "SCALE 1:2".
    n.text = std::string(n.parms.texts[0]) + (n.parms.texts[0][0] ? " " : "") + n.letter;
    if (n.parms.switches[0]) n.text += "\n" + std::string(n.parms.texts[1]) + " " + format_scale(scale_of(view));
    double clip[4] = {0, 0, 0, 0}, ref[2] = {0, 0};
    VIEW_ask_xy_clip(view, clip);
    DMV_ask_drawing_reference_pt(view, ref);
    n.pos[0] = ref[0];
    // clip[2] is the lower edge in view coordinates, so it is scaled to sheet length before use.
    // With the reference point at y 80, scale 0.5, lower edge -40 and first size 3.5, y becomes 80
    // - 20 - 7 = 53.
    n.pos[1] = ref[1] + scale_of(view) * clip[2] - 2 * n.parms.sizes[0];
}

// Goes from the member view to its drawing and on to that drawing's sheet view; 0 when the view
// has no drawing.
tag_t sheet_of_member(tag_t view) {
    const tag_t d = DMV_ask_drawing_of_view(view);
    return d != 0 ? DWG_ask_drawing_view(d) : 0;
}

tag_t new_note(tag_t part, const Note& n) {
    const tag_t t = entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_NOTE, HOST_SUBTYPE_DRAFT_NOTE, part});
    notes[t] = n;
    return t;
}

// The predicate is a plain function pointer, so the lambdas passed in cannot capture; the tag they
// compare with travels as key. The order is that of the part's object list.
std::vector<tag_t> notes_where(tag_t part, bool (*pred)(const Note&, tag_t), tag_t key) {
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_part(part))
        if (const Note* n = note_of(t); n && pred(*n, key)) out.push_back(t);
    return out;
}

// Answers the first match. Adding a label is refused while the view has one, which keeps this to a
// single label per view; 0 means none.
tag_t label_of_view(tag_t view) {
    const std::vector<tag_t> l =
        notes_where(objects::require(view).part, [](const Note& n, tag_t v) { return n.label_of == v; }, view);
    return l.empty() ? 0 : l.front();
}

// The notes of a view follow it when the drafting service moves its
// annotations.
void move_notes(tag_t view, const double offset[2]) {
    // Selects by the related view, not by the labelled one. A label moves with its view because it
    // is created related to it, and stops moving once it is detached.
    for (tag_t t : notes_where(objects::require(view).part, [](const Note& n, tag_t v) { return n.view == v; }, view)) {
        Note& n = notes[t];
        n.pos[0] += offset[0], n.pos[1] += offset[1];
    }
}
const bool mover_added = (add_annotation_mover(move_notes), true);

// ---- Part files ----------------------------------------------------------------
//
// "NOTE": one row per drafting note: text, position (2 reals), sheet view,
// related view, labelled view (objects), mark (u8); for a label also its
// parameters: three sizes (reals), five settings and two switches (i32),
// the two texts and the letter.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (note_of(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Note& n = *notes.find(t);
        // Index 0 stands for no object. A null tag, a dead object and an object this save does not
        // write are all stored as 0, so the file refers to no object it lacks.
        auto object = [&](tag_t o) { row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u); };
        row.str(n.text);
        row.f64(n.pos[0]), row.f64(n.pos[1]);
        object(n.sheet), object(n.view), object(n.label_of);
        row.u8(static_cast<std::uint8_t>(n.marked));
        if (n.label_of != 0) {
            for (double s : n.parms.sizes) row.f64(s);
            for (int s : n.parms.settings) row.i32(s);
            for (int s : n.parms.switches) row.i32(s);
            for (const char* s : n.parms.texts) row.str(s);
            row.str(n.letter);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and enter the notes table only after the last one has been read. A
    // format error in any row therefore leaves the table as it was.
    std::vector<std::pair<tag_t, Note>> read;
    pf::read_rows(in, ctx, {"drafting notes", 8 + 4 + 16 + 12 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        if (o.type != HOST_TYPE_NOTE || o.subtype != HOST_SUBTYPE_DRAFT_NOTE)
            throw pf::FormatError("a note row of another object");
        auto view = [&]() -> tag_t {
            const std::uint32_t i = row.u32();
            if (i == 0) return 0;
            const tag_t x = ctx.tag_of(i);
            if (objects::require(x).type != HOST_TYPE_VIEW) throw pf::FormatError("a note's view of another kind");
            return x;
        };
        Note n;
        n.text = row.str();
        n.pos[0] = row.f64(), n.pos[1] = row.f64();
        n.sheet = view(), n.view = view(), n.label_of = view();
        n.marked = row.u8();
        // The mark comes from an unsigned byte, so only its upper limit needs a test.
        if (!std::isfinite(n.pos[0]) || !std::isfinite(n.pos[1]) || n.marked > 2)
            throw pf::FormatError("bad note values");
        if (n.label_of != 0) {
            for (double& s : n.parms.sizes) s = row.f64();
            for (int& s : n.parms.settings) s = row.i32();
            for (int& s : n.parms.switches) s = row.i32();
            for (char* s : n.parms.texts) {
                const std::string v = row.str();
                if (v.size() > DMV_LABEL_TEXT) throw pf::FormatError("a label text too long");
                // The size test just above keeps this copy within the limit that check_parms also
                // sets.
                std::strcpy(s, v.c_str());
            }
            n.letter = row.str();
            if (n.letter.empty() || n.letter.size() > DMV_LABEL_LETTER) throw pf::FormatError("a bad view letter");
        }
        read.emplace_back(t, std::move(n));
    });
    for (auto& [t, n] : read) notes[t] = std::move(n);
}

const bool section_registered = (pf::register_section({{'N', 'O', 'T', 'E'}, write_section, read_section}), true);

}  // namespace

// Part 0 means the work part. The note starts related to no view, labelling none and unmarked.
tag_t make_note(tag_t sheet_view, const std::string& text, double x, double y, tag_t part) {
    Note n;
    n.text = text;
    n.pos[0] = x, n.pos[1] = y;
    n.sheet = sheet_view;
    return new_note(part != 0 ? part : CONTEXT_ask_work_part(), n);
}

// The tag must be that of an existing note: the record is taken straight from the table, without
// the test that set_note_position makes.
void set_note(tag_t note, const std::string& text, double x, double y) {
    Note& n = notes[note];
    n.text = text;
    n.pos[0] = x, n.pos[1] = y;
}

// The mark is one value, so setting it replaces the earlier one: a note cannot be a section-line
// label (1) and associated elsewhere (2) together.
void mark_note_label(tag_t note, int kind) { notes[note].marked = kind; }

tag_t note_sheet(tag_t note) {
    const Note* n = note_of(note);
    return n ? n->sheet : 0;
}

std::string note_text(tag_t note) {
    const Note* n = note_of(note);
    return n ? n->text : std::string();
}

bool is_note(tag_t t) { return note_of(t) != nullptr; }

tag_t note_view(tag_t note) {
    const Note* n = note_of(note);
    return n ? n->view : 0;
}

void set_note_view(tag_t note, tag_t view) {
    if (note_of(note)) notes[note].view = view;
}

void set_note_position(tag_t note, double x, double y) {
    if (!note_of(note)) return;
    Note& n = notes[note];
    n.pos[0] = x, n.pos[1] = y;
}

void note_position(tag_t note, double out[2]) {
    const Note* n = note_of(note);
    out[0] = n ? n->pos[0] : 0;
    out[1] = n ? n->pos[1] : 0;
}

// Chooses by the last character: a digit counts on, a capital steps through the alphabet, and
// anything else gets a "1" added. Thus "A9" gives "A10", "AZ" gives "BA" and "b" gives "b1". An
// empty letter starts at "A".
std::string next_letter(const std::string& letter) {
    std::string s = letter;
    if (s.empty()) return "A";
    const unsigned char last = static_cast<unsigned char>(s.back());
    if (std::isdigit(last)) {
        // The trailing number counts on.
        std::size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        std::string digits = s.substr(i);
        int k = static_cast<int>(digits.size()) - 1;
        // Adds one on the characters themselves, so a long number cannot overflow and leading
        // zeros stay. "199" turns its two nines to zeros and raises the 1, giving "200"; "99" runs
        // out of digits (k is -1) and gets a 1 in front, giving "100".
        for (; k >= 0 && digits[k] == '9'; --k) digits[k] = '0';
        if (k < 0) digits.insert(digits.begin(), '1');
        else ++digits[k];
        s = s.substr(0, i) + digits;
    } else if (last >= 'A' && last <= 'Z') {
        // Capitals count like a number of base 26 without a zero.
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] == 'Z') s[--i] = 'A';
        // After the trailing Zs have become As, the capital before them goes up by one: "AZZ"
        // gives "BAA". With no capital there, an A is inserted at that place instead: "ZZ" gives
        // "AAA" and "3Z" gives "3AA".
        if (i > 0 && s[i - 1] >= 'A' && s[i - 1] < 'Z') ++s[i - 1];
        else s.insert(s.begin() + static_cast<std::ptrdiff_t>(i), 'A');
    } else {
        s += "1";
    }
    // A result that has outgrown the letter limit starts again at "A", so letters can repeat after
    // that.
    return s.size() > DMV_LABEL_LETTER ? std::string("A") : s;
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

unsigned int ANN_NOTE_ask_assoc_view(unsigned int note) {
    auto call = HOST_ENTRY(note);
    return hdw::need_note(call, note).view;
}

// Takes any annotation, not only drafting notes. All checks come before the first change. For a
// drafting note the record here is updated as well as the annotation service's relation, and both
// must agree for the note to follow its view.
void ANN_ORIGIN_relate_to_view(unsigned int annotation, unsigned int view) {
    auto call = HOST_ENTRY(annotation, view);
    const hob::Object& o = call.live(annotation);
    if (!hob::is_subclass(o.cls, host::annotation::annotation_class()))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation", annotation);
    hdw::need_member_view(call, view);
    if (hob::require(view).part != o.part) call.fail(HOST_ERR_BAD_ARGUMENT, "another part");
    if (hdw::note_of(annotation)) {
        // A note that already lies in a sheet view keeps it; only a note without one takes the
        // sheet of the view's drawing.
        const unsigned int sheet =
            hdw::notes.find(annotation)->sheet != 0 ? hdw::notes.find(annotation)->sheet : hdw::sheet_of_member(view);
        hdw::Note& n = hdw::notes[annotation];
        n.view = view;
        n.sheet = sheet;
    }
    host::annotation::relate_origin_to_view(annotation, view);
}

void ANN_ORIGIN_detach_from_view(unsigned int note) {
    auto call = HOST_ENTRY(note);
    // The record is written only when there is a relation to end, while the annotation service is
    // told in either case. The sheet and any label data stay.
    if (hdw::need_note(call, note).view != 0) hdw::notes[note].view = 0;
    host::annotation::end_view_relation(note);
}

// Lists the notes related to the view, which includes its label while that is still related. The
// array comes from SM_alloc and passes to the caller; with no notes the count is 0 and the pointer
// null.
void DMV_ask_view_notes(unsigned int view, int* count, unsigned int** out) {
    auto call = HOST_ENTRY(view, count, out);
    call.need(count), call.need(out);
    hdw::need_member_view(call, view);
    const std::vector<unsigned int> v = hdw::notes_where(
        hob::require(view).part, [](const hdw::Note& n, hdw::tag_t w) { return n.view == w; }, view);
    *count = static_cast<int>(v.size());
    *out = nullptr;
    if (v.empty()) return;
    *out = static_cast<unsigned int*>(SM_alloc(v.size() * sizeof(unsigned int)));
    std::copy(v.begin(), v.end(), *out);
}

// Answers the sheet view the note lies in, not the member view that ANN_NOTE_ask_assoc_view gives;
// 0 when it has none.
void rm424_(const unsigned int* note, unsigned int* view) {
    auto call = HOST_ENTRY(note, view);
    call.need(note), call.need(view);
    *view = hdw::need_note(call, *note).sheet;
}

int SX_line_is_note_associated(unsigned int note) {
    auto call = HOST_ENTRY(note);
    return hdw::need_note(call, note).marked == 1 ? 1 : 0;
}

int DMV_is_view_label(unsigned int note) {
    auto call = HOST_ENTRY(note);
    return hdw::need_note(call, note).label_of != 0 ? 1 : 0;
}

int DMV_is_note_associated(unsigned int note) {
    auto call = HOST_ENTRY(note);
    return hdw::need_note(call, note).marked == 2 ? 1 : 0;
}

unsigned int DMV_ask_label_view(unsigned int label) {
    auto call = HOST_ENTRY(label);
    const hdw::Note& n = hdw::need_note(call, label);
    // A label can outlive the view it labels; it then still counts as a view label, but this
    // answers 0 rather than a dead tag.
    return n.label_of != 0 && hob::is_alive(n.label_of) ? n.label_of : 0;
}

unsigned int DMV_ask_view_label_of_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_member_view(call, view);
    return hdw::label_of_view(view);
}

void DMV_view_label_ask_view_parms(int kind, DMV_label_parms_t* parms) {
    auto call = HOST_ENTRY(kind, parms);
    call.need(parms);
    if (kind < 1 || kind > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "label kind %d", kind);
    *parms = hdw::label_defaults().sets[kind - 1];
}

void DMV_view_label_set_view_parms(const DMV_label_parms_t* parms) {
    auto call = HOST_ENTRY(parms);
    hdw::check_parms(call, parms);
    // settings[0] picks the set to replace, so kind 2 goes to sets[1]. check_parms must run first,
    // since it holds the kind to 1 to 3.
    hdw::label_defaults().sets[parms->settings[0] - 1] = *parms;
}

void DMV_view_label_ask_next_view_letter(char* letter) {
    auto call = HOST_ENTRY(letter);
    call.need(letter);
    // The caller's buffer must have room for DMV_LABEL_LETTER characters and the terminator.
    std::strcpy(letter, hdw::label_defaults().letter.c_str());
}

void DMV_view_label_set_view_letter_parm(const char* letter) {
    auto call = HOST_ENTRY_TEXT(letter);
    hdw::label_defaults().letter = hdw::check_letter(call, letter);
}

int DMV_view_label_ask_label_parms(unsigned int label, DMV_label_parms_t* parms, char* letter) {
    auto call = HOST_ENTRY(label, parms, letter);
    call.need(parms), call.need(letter);
    const hdw::Note& n = hdw::need_note(call, label);
    // For a note that is no label the answer is 0 and both outputs are left untouched.
    if (n.label_of == 0) return 0;
    *parms = n.parms;
    std::strcpy(letter, n.letter.c_str());
    return 1;
}

void DMV_view_label_edit_parms(unsigned int label, const DMV_label_parms_t* parms, const char* letter) {
    auto call = HOST_ENTRY(label, parms, letter);
    const hdw::Note& old = hdw::need_note(call, label);
    if (old.label_of == 0) call.fail(HOST_ERR_WRONG_CLASS, "note %u is no view label", label);
    hdw::check_parms(call, parms);
    const std::string l = hdw::check_letter(call, letter);
    // Laid out first: the label changes whole or not at all.
    hdw::Note n = old;
    n.parms = *parms;
    n.letter = l;
    hdw::lay_out_label(n, n.label_of);
    hdw::notes[label] = std::move(n);
}

unsigned int DMV_view_label_add_label_from_parms(unsigned int view, const DMV_label_parms_t* parms) {
    auto call = HOST_ENTRY(view, parms);
    hdw::need_member_view(call, view);
    hdw::check_parms(call, parms);
    if (hdw::label_of_view(view) != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "view %u has a label", view);
    hdw::LabelDefaults& d = hdw::label_defaults();
    hdw::Note n;
    n.parms = *parms;
    n.letter = d.letter;
    n.label_of = view;
    n.view = view;
    n.sheet = hdw::sheet_of_member(view);
    hdw::lay_out_label(n, view);
    const unsigned int t = hdw::new_note(hob::require(view).part, n);
    // The letter moves on only once the note exists, so a refused call uses none up. With "A" as
    // the next letter, the new label gets "A" and the defaults then hold "B".
    d.letter = hdw::next_letter(d.letter);
    return t;
}

void DMV_delete_view_label(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_member_view(call, view);
    // A view without a label is left as it is, with no error. Destroying the object is enough,
    // since note_of no longer finds a note whose object is dead.
    if (const unsigned int l = hdw::label_of_view(view)) hob::destroy(l);
}

}  // extern "C"
