// Tabular notes and the font tables of parts
// (host/apps/drawing/tabular_notes.h).
#include "host/apps/drawing/tabular_notes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/symbol_fonts.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

// Stores tabular notes (a grid with sparse text cells) and the font tables of parts, both keyed by
// object tag, behind a C interface. An entry point opens a call record, checks its arguments
// through it and then works on the stored Note or FontTable; reads use the tables' find, changes
// go through operator[]. Cell text is stored without line wrapping, and the wrapping is worked out
// from column width, character size and aspect ratio whenever a cell is asked for. A character
// size has to be entered in the note's size map before a cell can use it. The "TABN" section
// writes both kinds of object to part files and reads them back.
struct TABNOT_xess_client_object_s {
    int values[4];
};

namespace host::tabnot {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;

// The two classes have to stay above `kinds_known`: namespace-scope objects of one source file are
// initialised from top to bottom, and the registration below uses their values.
const OM_class_t kNoteClass = objects::register_class("TABNOT_entity_c", OM_CLASS_OBJECT);
const OM_class_t kFontTableClass = objects::register_class("JQFONT_table", OM_CLASS_OBJECT);
// The comma operator turns the two registration calls into an initialiser, so they run during
// static initialisation; the bool itself carries no information.
const bool kinds_known = (part_rules::register_known_kind(kNoteClass, 0, 0, 0, "TABN"),
                          part_rules::register_known_kind(kFontTableClass, 0, 0, 0, "TABN"), true);

// One filled cell. `text` has no wrap markers, and `first` and `second` take the values 1 to 3
// when set through TABNOT_set_cell_params. `client` is a copy of the numbers from a client object,
// not a link to it.
struct Cell {
    std::string text;
    double size = 0;
    int font = 0, first = 1, second = 1;
    int values[2] = {0, 0};
    unsigned char flags[6] = {};
    int client[4] = {};
};

using Address = std::pair<int, int>;

// Rules kept between calls: `heights` has rows_of(params) entries, `widths` has cols_of(params),
// and each key in `cells` lies inside that grid. An address without an entry in `cells` is an
// empty cell. The map orders cells by row, then column, which is also the order in which they are
// listed and saved.
struct Note {
    TABNOT_params_t params{};
    std::vector<double> heights, widths;
    std::map<Address, Cell> cells;
    // A negative entry in either map marks a free slot. That is why the constructor fills them
    // with -1: font 0 is a valid font number, so zeros would look like used slots.
    int fonts[TABNOT_FONT_MAP_SIZE];
    double sizes[TABNOT_SIZE_MAP_SIZE];
    Note() {
        std::fill(std::begin(fonts), std::end(fonts), -1);
        std::fill(std::begin(sizes), std::end(sizes), -1.0);
    }
};
host::TagTable<Note> notes("tabular notes");

// A font's number is its index in `names`. Names are appended and not removed or reordered, so
// numbers already handed out keep their meaning. Index 0 is "Blockfont" in a new table, and the
// loader insists on it too.
struct FontTable {
    std::vector<std::string> names{"Blockfont"};
};
host::TagTable<FontTable> tables("font tables");

// The first two settings are the row and column counts, with a floor of 1: settings of 0 and 4
// give one row and four columns. The parameters keep the number as given; just the grid uses the
// raised one.
int rows_of(const TABNOT_params_t& p) { return std::max(1, p.settings[0]); }
int cols_of(const TABNOT_params_t& p) { return std::max(1, p.settings[1]); }

// The class check comes first because the result of find is dereferenced without a test of its
// own.
const Note& need_note(const Call& call, tag_t t) {
    call.live_of_class(t, kNoteClass, "a tabular note");
    return *notes.find(t);
}

// Runs before anything is stored, so that rejected parameters leave the note as it was.
void check_params(const Call& call, const TABNOT_params_t* p) {
    call.need(p, "the parameters");
    // Finiteness has to be tested before the ranges: comparisons with NaN are false, so a NaN
    // aspect ratio would slip past `<= 0` below.
    bool finite = std::isfinite(p->aspect_ratio) && std::isfinite(p->border_width);
    for (double v : p->origin) finite = finite && std::isfinite(v);
    for (double v : p->values) finite = finite && std::isfinite(v);
    if (!finite) call.fail(HOST_ERR_BAD_ARGUMENT, "a value is not finite");
    if (p->border_type < 1 || p->border_type > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "border type %d", p->border_type);
    // The aspect ratio must be above 0 because per_line multiplies it into the character width it
    // divides by. A border width of 0 is allowed.
    if (p->aspect_ratio <= 0 || p->border_width < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "aspect ratio or border width");
}

// The grid follows the parameters: new rows and columns start at 0, cells
// outside it go.
void fit_grid(Note& n) {
    // Rows and columns that remain keep their sizes. Going from 3 rows to 2 drops the height of
    // row 2 and its cells; going back to 3 brings row 2 back with height 0 and no cells.
    const int r = rows_of(n.params), c = cols_of(n.params);
    n.heights.resize(static_cast<std::size_t>(r), 0.0);
    n.widths.resize(static_cast<std::size_t>(c), 0.0);
    std::erase_if(n.cells, [&](const auto& kv) { return kv.first.first >= r || kv.first.second >= c; });
}

// Addresses count from 0, so a note of 2 rows and 3 columns ends at {1, 2}. The pair is written to
// `out`, which the caller provides, and the returned reference is to that same object.
const Address& need_address(const Call& call, const Note& n, const TABNOT_cell_address_t* a, Address& out) {
    call.need(a, "the cell address");
    if (a->row < 0 || a->column < 0 || a->row >= static_cast<int>(n.heights.size()) ||
        a->column >= static_cast<int>(n.widths.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "cell {%d, %d} is outside the note", a->row, a->column);
    out = {a->row, a->column};
    return out;
}

// Character counts of UTF-8 text (continuation bytes do not count).
bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The text with wrap markers after every `per_line` characters.
std::string wrapped(const std::string& text, int per_line, int* lines) {
    // With 3 characters per line "abcdefg" becomes "abc", "def" and "g" with a marker between
    // them, and `lines` is 3. A `per_line` of 0 turns wrapping off and gives one line; empty text
    // has 0 lines.
    std::string out;
    int in_line = 0;
    *lines = text.empty() ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The marker goes in just before the character that no longer fits, so text that exactly
        // fills its last line gets no marker at the end. Testing for the start of a character
        // keeps a marker from landing inside a multi-byte UTF-8 sequence.
        if (per_line > 0 && starts_char(text[i]) && in_line == per_line) {
            out += TABNOT_WRAP_MARKER;
            in_line = 0;
            ++*lines;
        }
        if (starts_char(text[i])) ++in_line;
        out += text[i];
    }
    return out;
}

// How many characters fit in a column, or 0 for no wrapping. Width 10, character size 2 and aspect
// ratio 0.5 make a character 1 wide, so 10 fit. A column that has not been given a width is 0 wide
// and therefore does not wrap.
int per_line(const Note& n, int column, const Cell& c) {
    const double w = n.widths[static_cast<std::size_t>(column)];
    const double char_w = c.size * n.params.aspect_ratio;
    if (w <= 0 || char_w <= 0) return 0;
    // The small addition absorbs rounding: 0.3 / 0.1 comes out just below 3 in doubles and would
    // be floored to 2. The lower bound of 1 matters because 0 would mean "do not wrap", the
    // opposite of what a very narrow column needs.
    return std::max(1, static_cast<int>(std::floor(w / char_w + 1e-9)));
}

// Index of the first slot holding this size, or -1. Free slots are skipped by their negative
// value, and the tolerance lets a computed size such as 0.1 + 0.2 match an entry of 0.3.
int size_entry(const Note& n, double size) {
    for (int i = 0; i < TABNOT_SIZE_MAP_SIZE; ++i)
        if (n.sizes[i] >= 0 && std::fabs(n.sizes[i] - size) <= 1e-10) return i;
    return -1;
}

int char_count(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), starts_char));
}

// Fills the six words as row, column, font, size map index, line count and character count. The
// character count is taken from the stored text, so wrap markers are not in it. The size index is
// -1 when the map entry has been overwritten since the cell was set. `text` may be null when the
// wrapped text is not wanted.
void cell_words(const Note& n, const Address& a, const Cell& c, int words[6], std::string* text) {
    int lines = 0;
    const std::string w = wrapped(c.text, per_line(n, a.second, c), &lines);
    words[0] = a.first, words[1] = a.second, words[2] = c.font, words[3] = size_entry(n, c.size);
    words[4] = lines, words[5] = char_count(c.text);
    if (text) *text = w;
}

// Callers look the tag up in `tables` and use the result directly afterwards, so this check has to
// come first.
tag_t need_table(const Call& call, tag_t table) {
    call.live_of_class(table, kFontTableClass, "a font table");
    return table;
}

// ---- Part files ----------------------------------------------------------------
//
// "TABN": one row per tabular note or font table: u8 kind (1 note, 2
// table); a note: the parameters (origin 3 reals, 6 settings i32, aspect
// ratio, two values (reals), border type (i32), border width (real), 7
// flags (u8)), row heights and column widths (count, reals), the font map
// (i32) and the size map (reals), the cells (count; per cell row, column,
// text, size, font, first, second, two values, six flags, four client
// values); a table: its font names (count, texts).

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Dead objects are left out even if their tag still has an entry in one of the tables.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && (notes.find(t) || tables.find(t))) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // The order and width of the fields from here on have to match read_section exactly, since
        // the values carry no names or type marks within a row.
        if (const Note* n = notes.find(t)) {
            row.u8(1);
            const TABNOT_params_t& p = n->params;
            for (double v : p.origin) row.f64(v);
            for (int v : p.settings) row.i32(v);
            row.f64(p.aspect_ratio), row.f64(p.values[0]), row.f64(p.values[1]);
            row.i32(p.border_type), row.f64(p.border_width);
            for (unsigned char f : p.flags) row.u8(f);
            for (const std::vector<double>* v : {&n->heights, &n->widths}) {
                row.u32(static_cast<std::uint32_t>(v->size()));
                for (double d : *v) row.f64(d);
            }
            for (int f : n->fonts) row.i32(f);
            for (double s : n->sizes) row.f64(s);
            row.u32(static_cast<std::uint32_t>(n->cells.size()));
            for (const auto& [a, c] : n->cells) {
                row.i32(a.first), row.i32(a.second);
                row.str(c.text);
                row.f64(c.size);
                row.i32(c.font), row.i32(c.first), row.i32(c.second), row.i32(c.values[0]), row.i32(c.values[1]);
                for (unsigned char f : c.flags) row.u8(f);
                for (int v : c.client) row.i32(v);
            }
            return;
        }
        // `rows` holds only tags found in one of the two tables, so a tag that is not a note has a
        // font table here.
        const FontTable& f = *tables.find(t);
        row.u8(2);
        row.u32(static_cast<std::uint32_t>(f.names.size()));
        for (const std::string& s : f.names) row.str(s);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here first and stored after the last one has been read, so a FormatError
    // halfway leaves `notes` and `tables` as they were.
    std::vector<std::pair<tag_t, Note>> read_notes;
    std::vector<std::pair<tag_t, FontTable>> read_tables;
    pf::read_rows(in, ctx, {"tabular notes", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        const int kind = row.u8();
        // The kind byte must agree with the class of the object the row belongs to; a mismatch
        // stops the load.
        if (kind == 2) {
            if (o.cls != kFontTableClass) throw pf::FormatError("a font table row of another object");
            FontTable f;
            // A new FontTable already contains "Blockfont", and the row lists it as well. Without
            // the clear it would be there twice and the number of each later font would be off by
            // one.
            f.names.clear();
            const std::uint32_t count = row.u32();
            for (std::uint32_t i = 0; i < count; ++i) f.names.push_back(row.str());
            if (f.names.empty() || f.names.front() != "Blockfont") throw pf::FormatError("a font table without font 0");
            read_tables.emplace_back(t, std::move(f));
            return;
        }
        if (kind != 1 || o.cls != kNoteClass) throw pf::FormatError("a tabular note row of another object");
        Note n;
        TABNOT_params_t& p = n.params;
        for (double& v : p.origin) v = row.f64();
        for (int& v : p.settings) v = row.i32();
        p.aspect_ratio = row.f64(), p.values[0] = row.f64(), p.values[1] = row.f64();
        p.border_type = row.i32(), p.border_width = row.f64();
        for (unsigned char& f : p.flags) f = row.u8();
        for (std::vector<double>* v : {&n.heights, &n.widths}) {
            const std::uint32_t count = row.u32();
            // The count is checked before the loop, so a damaged one cannot make it append
            // billions of entries. The limit is 1,048,576 rows or columns.
            if (count > 1u << 20) throw pf::FormatError("a tabular note too big");
            for (std::uint32_t i = 0; i < count; ++i) v->push_back(row.f64());
        }
        for (int& f : n.fonts) f = row.i32();
        for (double& s : n.sizes) s = row.f64();
        // The lengths just read must agree with the counts in the settings, because code elsewhere
        // takes the grid size from the vectors and relies on the two being equal.
        if (static_cast<int>(n.heights.size()) != rows_of(p) || static_cast<int>(n.widths.size()) != cols_of(p) ||
            p.border_type < 1 || p.border_type > 3)
            throw pf::FormatError("bad tabular note parameters");
        const std::uint32_t count = row.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            Address a;
            a.first = row.i32(), a.second = row.i32();
            Cell c;
            c.text = row.str();
            c.size = row.f64();
            c.font = row.i32(), c.first = row.i32(), c.second = row.i32(), c.values[0] = row.i32();
            c.values[1] = row.i32();
            for (unsigned char& f : c.flags) f = row.u8();
            for (int& v : c.client) v = row.i32();
            // Keeps the rule that fit_grid maintains for notes in memory: no cell outside the
            // grid. per_line uses the column as an index into `widths` without checking it.
            if (a.first < 0 || a.second < 0 || a.first >= rows_of(p) || a.second >= cols_of(p))
                throw pf::FormatError("a tabular note cell outside the note");
            // If an address occurs twice in a row, the later cell replaces the earlier one.
            n.cells[a] = std::move(c);
        }
        read_notes.emplace_back(t, std::move(n));
    });
    for (auto& [t, n] : read_notes) notes[t] = std::move(n);
    for (auto& [t, f] : read_tables) tables[t] = std::move(f);
}

const bool section_registered = (pf::register_section({{'T', 'A', 'B', 'N'}, write_section, read_section}), true);

}  // namespace

// The four client numbers of a cell. An unknown note or an empty cell is not an error here and
// gives four zeros. TABNOT_ask_eval_data hands out just the first two of them.
void client_values(unsigned int note, int row, int column, int out[4]) {
    std::fill(out, out + 4, 0);
    const Note* n = notes.find(note);
    if (!n) return;
    auto it = n->cells.find({row, column});
    if (it != n->cells.end()) std::copy(it->second.client, it->second.client + 4, out);
}

// Counts "Blockfont" too, so valid font numbers run from 0 to the result minus 1. A tag without a
// font table gives 0.
int font_count(unsigned int table) {
    const FontTable* f = tables.find(table);
    return f ? static_cast<int>(f->names.size()) : 0;
}

// Answers an empty string for an unknown table or a number out of range instead of reporting an
// error.
std::string font_name(unsigned int table, int font) {
    const FontTable* f = tables.find(table);
    if (!f || font < 0 || static_cast<std::size_t>(font) >= f->names.size()) return {};
    return f->names[static_cast<std::size_t>(font)];
}

namespace {
// The font table each part was last found to have. Texts are measured in
// their part's fonts, character by character, in parts of thousands of
// objects: a part's table is looked for among its objects once, and the
// table found is checked (alive, of that part, a font table) before it is
// used again. A part found without one has none as long as none of the
// objects made since (tags are handed out in ascending order) is one, and
// the undo journal neither lost records nor checkpoints (a roll-back may
// bring a table back).
struct FoundTable {
    // 0 records that the part was searched and had no table, which is a result worth keeping too.
    unsigned int table = 0;
    unsigned int next_tag = 0;  // the first tag not looked at
    std::uint64_t generation = 0;
    // Length of the undo journal at the time of the search. A shorter journal later on means that
    // something was rolled back.
    std::size_t records = 0;
};
std::map<unsigned int, FoundTable> table_of_part;
const bool table_of_part_reset = (host::register_service_reset("font tables of parts", [] { table_of_part.clear(); }), true);

// All the conditions are needed before a remembered tag is used again: the object may have been
// deleted since, and the tag alone does not show which part or class it belongs to.
bool is_font_table_of(unsigned int t, unsigned int part) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && o->part == part && o->cls == kFontTableClass && tables.find(t);
}

// The table of the part among the objects made since `f` was found, or 0;
// moves `f` on to now. Answers false when the journal went back since.
bool still_none(FoundTable& f, unsigned int part, unsigned int& table) {
    // A roll-back can revive a table whose tag lies below `next_tag`, where the scan below would
    // not look. Answering false sends font_table_of back to a full search of the part.
    if (f.generation != journal::generation() || f.records > journal::records()) return false;
    const unsigned int now = objects::next_tag();
    table = 0;
    // Only tags handed out since the last look are tested: with `next_tag` at 500 and the next
    // free tag at 503, these are 500, 501 and 502. The scan stops at the first table, yet
    // `next_tag` still moves to the end. That loses nothing, because once a table is recorded the
    // scan is no longer used, and if that table goes away the whole part is searched again.
    for (unsigned int t = f.next_tag; t < now && table == 0; ++t)
        if (is_font_table_of(t, part)) table = t;
    f.next_tag = now, f.records = journal::records();
    f.table = table;
    return true;
}
}  // namespace

// Returns 0 when the part has no font table and does not create one; JQFONT_ask_fte_tag_of_part
// does that.
unsigned int font_table_of(unsigned int part) {
    if (auto it = table_of_part.find(part); it != table_of_part.end()) {
        FoundTable& f = it->second;
        unsigned int table = 0;
        // A remembered table is just rechecked, while a remembered "none" is brought up to date by
        // still_none, which also writes a newly found table into `f.table`. If either answers
        // false, the entry is out of date and the full search below replaces it.
        if (f.table != 0 ? is_font_table_of(f.table, part) : still_none(f, part, table)) return f.table;
    }
    FoundTable found{0, objects::next_tag(), journal::generation(), journal::records()};
    // The first font table among the part's objects wins. The outcome is stored either way, so a
    // part without a table is not searched in full on each call.
    for (unsigned int t : objects::objects_of_part(part))
        if (tables.find(t) && objects::require(t).cls == kFontTableClass) {
            found.table = t;
            break;
        }
    table_of_part[part] = found;
    return found.table;
}

}  // namespace host::tabnot

namespace htn = host::tabnot;
namespace hob = host::objects;

extern "C" {

// Both arguments are checked before the object is created, so a refused call leaves no note
// behind. The new note has no cells, and its rows and columns have size 0.
unsigned int TABNOT_entity_c_create(unsigned int part, const TABNOT_params_t* params) {
    auto call = HOST_ENTRY(part, params);
    htn::check_params(call, params);
    call.live(part);
    const unsigned int t = hob::create({htn::kNoteClass, 0, 0, part});
    htn::Note n;
    n.params = *params;
    htn::fit_grid(n);
    htn::notes[t] = std::move(n);
    return t;
}

// A tag that is unknown, dead or of another class answers 0 rather than failing, so this can be
// used to test a tag before calling the functions that insist on a note.
int TABNOT_is_tabular_note(unsigned int object) {
    HOST_ENTRY(object);
    const hob::Object* o = hob::find(object);
    return o && hob::is_alive(object) && o->cls == htn::kNoteClass ? 1 : 0;
}

void TABNOT_ask_params(unsigned int note, TABNOT_params_t* params) {
    auto call = HOST_ENTRY(note, params);
    call.need(params);
    *params = htn::need_note(call, note).params;
}

// Shrinking the grid discards the cells outside it for good; sizes and cells inside it stay. The
// font and size maps are not touched.
void TABNOT_set_params(unsigned int note, const TABNOT_params_t* params) {
    auto call = HOST_ENTRY(note, params);
    htn::need_note(call, note);
    htn::check_params(call, params);
    htn::Note& n = htn::notes[note];
    n.params = *params;
    htn::fit_grid(n);
}

// Gives grid size, cell count and one entry per filled cell. The `entries` array comes from
// SM_alloc and nothing here keeps hold of it, so releasing it is up to the caller. A note without
// cells leaves it null with a count of 0.
void TABNOT_ask_eval_data(unsigned int note, TABNOT_eval_data_t* eval) {
    auto call = HOST_ENTRY(note, eval);
    call.need(eval);
    const htn::Note& n = htn::need_note(call, note);
    *eval = TABNOT_eval_data_t{};
    eval->values[0] = static_cast<int>(n.heights.size());
    eval->values[1] = static_cast<int>(n.widths.size());
    eval->values[2] = static_cast<int>(n.cells.size());
    eval->values[3] = static_cast<int>(std::count_if(std::begin(n.fonts), std::end(n.fonts), [](int f) { return f >= 0; }));
    eval->count = static_cast<int>(n.cells.size());
    if (n.cells.empty()) return;
    eval->entries = static_cast<TABNOT_eval_entry_t*>(SM_alloc(n.cells.size() * sizeof(TABNOT_eval_entry_t)));
    int i = 0;
    for (const auto& [a, c] : n.cells) {
        TABNOT_eval_entry_t& e = eval->entries[i++];
        int words[6];
        htn::cell_words(n, a, c, words, nullptr);
        e.block1[0] = a.first, e.block1[1] = a.second, e.block1[2] = c.font, e.block1[3] = words[3];
        e.block1[4] = c.first, e.block1[5] = c.second;
        // block2 holds the line count, the character count, the cell's two values and the first
        // two client numbers.
        e.block2[0] = words[4], e.block2[1] = words[5], e.block2[2] = c.values[0], e.block2[3] = c.values[1];
        e.block2[4] = c.client[0], e.block2[5] = c.client[1];
    }
}

// Makes the same range test as need_address but answers 0 for an address outside the grid. A null
// address or a tag that is not a note still fails the call.
int TABNOT_is_valid_address(unsigned int note, const TABNOT_cell_address_t* address) {
    auto call = HOST_ENTRY(note, address);
    call.need(address);
    const htn::Note& n = htn::need_note(call, note);
    return address->row >= 0 && address->column >= 0 && address->row < static_cast<int>(n.heights.size()) &&
                   address->column < static_cast<int>(n.widths.size())
               ? 1
               : 0;
}

// Answers 0 and leaves `*cell` untouched when the address is valid but empty. The text is a new
// string with wrap markers in it: pass it through TABNOT_remove_wrap_data before setting it again,
// since TABNOT_set_cell_params stores text as it comes. The client field is not filled in.
int TABNOT_ask_cell_params(unsigned int note, const TABNOT_cell_address_t* address, TABNOT_cell_params_t* cell) {
    auto call = HOST_ENTRY(note, address, cell);
    call.need(cell);
    const htn::Note& n = htn::need_note(call, note);
    htn::Address a;
    htn::need_address(call, n, address, a);
    auto it = n.cells.find(a);
    if (it == n.cells.end()) return 0;
    const htn::Cell& c = it->second;
    int lines = 0;
    *cell = TABNOT_cell_params_t{};
    cell->text = TEXT_create_string(htn::wrapped(c.text, htn::per_line(n, a.second, c), &lines).c_str());
    cell->size = c.size, cell->font = c.font, cell->first_setting = c.first, cell->second_setting = c.second;
    std::copy(c.values, c.values + 2, cell->values);
    std::copy(c.flags, c.flags + 6, cell->flags);
    return 1;
}

// An empty cell gives a zeroed result, row and column words included, so the words alone do not
// tell which address was asked for.
void TABNOT_ask_cell_eval_data(unsigned int note, const TABNOT_cell_address_t* address, TABNOT_cell_eval_t* eval) {
    auto call = HOST_ENTRY(note, address, eval);
    call.need(eval);
    const htn::Note& n = htn::need_note(call, note);
    htn::Address a;
    htn::need_address(call, n, address, a);
    *eval = TABNOT_cell_eval_t{};
    auto it = n.cells.find(a);
    if (it == n.cells.end()) return;
    std::string text;
    htn::cell_words(n, a, it->second, eval->words, &text);
    eval->text = TEXT_create_string(text.c_str());
}

// Replaces the whole cell; nothing of an earlier one is kept, and without a client object its four
// client numbers become 0. On success the client object is used up and deleted, so the caller must
// not use or free it again. When a check fails the call ends before that, and the object still
// belongs to the caller.
void TABNOT_set_cell_params(unsigned int note, const TABNOT_cell_address_t* address, const TABNOT_cell_params_t* cell) {
    auto call = HOST_ENTRY(note, address, cell);
    call.need(cell);
    const htn::Note& n = htn::need_note(call, note);
    htn::Address a;
    htn::need_address(call, n, address, a);
    if (!std::isfinite(cell->size) || cell->size <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "character size %g", cell->size);
    if (cell->first_setting < 1 || cell->first_setting > 3 || cell->second_setting < 1 || cell->second_setting > 3)
        call.fail(HOST_ERR_BAD_ARGUMENT, "cell settings %d %d", cell->first_setting, cell->second_setting);
    if (std::find(std::begin(n.fonts), std::end(n.fonts), cell->font) == std::end(n.fonts))
        call.fail(HOST_ERR_BAD_ARGUMENT, "font %d is not in the note's font map", cell->font);
    // The size must already be in the map, put there with TABNOT_set_size_mapping; this call does
    // not add it.
    if (htn::size_entry(n, cell->size) < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "size %g is not in the note's size map", cell->size);
    htn::Cell c;
    if (cell->text) {
        // The extra byte is room for the terminating null that TEXT_strcpy writes; pop_back then
        // removes it so that it does not become part of the text.
        std::string s(static_cast<std::size_t>(TEXT_strlen(cell->text)) + 1, '\0');
        TEXT_strcpy(s.data(), cell->text);
        s.pop_back();
        c.text = std::move(s);
    }
    c.size = cell->size, c.font = cell->font, c.first = cell->first_setting, c.second = cell->second_setting;
    std::copy(cell->values, cell->values + 2, c.values);
    std::copy(cell->flags, cell->flags + 6, c.flags);
    if (cell->client) {
        std::copy(cell->client->values, cell->client->values + 4, c.client);
        delete cell->client;
    }
    htn::notes[note].cells[a] = std::move(c);
}

// Deleting an empty cell does nothing, while an address outside the grid is an error.
void TABNOT_delete_cell(unsigned int note, const TABNOT_cell_address_t* address) {
    auto call = HOST_ENTRY(note, address);
    const htn::Note& n = htn::need_note(call, note);
    htn::Address a;
    htn::need_address(call, n, address, a);
    // The lookup comes first so that the note is opened for change just when there is a cell to
    // remove.
    if (n.cells.count(a)) htn::notes[note].cells.erase(a);
}

// Returns a new string and leaves the argument alone. Each byte equal to the marker's first
// character is dropped, wherever it stands in the text.
TEXT_p_t TABNOT_remove_wrap_data(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    call.need(text, "the text");
    std::string s(static_cast<std::size_t>(TEXT_strlen(text)) + 1, '\0');
    TEXT_strcpy(s.data(), text);
    s.pop_back();
    std::erase(s, TABNOT_WRAP_MARKER[0]);
    return TEXT_create_string(s.c_str());
}

// Lowest slot of the note's font map that holds this font, or -1. The test for `font >= 0` keeps a
// negative font from matching a free slot.
int TABNOT_map_jq_to_ss_font(unsigned int note, int font) {
    auto call = HOST_ENTRY(note, font);
    const htn::Note& n = htn::need_note(call, note);
    for (int i = 0; i < TABNOT_FONT_MAP_SIZE; ++i)
        if (n.fonts[i] == font && font >= 0) return i;
    return -1;
}

// First free slot, or -1 when the map is full. The slot is not reserved: a second call gives the
// same answer until TABNOT_set_font_mapping fills it.
int TABNOT_ask_unused_font_in_map(unsigned int note) {
    auto call = HOST_ENTRY(note);
    const htn::Note& n = htn::need_note(call, note);
    for (int i = 0; i < TABNOT_FONT_MAP_SIZE; ++i)
        if (n.fonts[i] < 0) return i;
    return -1;
}

// Overwrites whatever the slot held. The font number is not compared with any font table, and
// since negative numbers are refused a slot cannot be emptied this way. Cells that use the
// previous font keep it.
void TABNOT_set_font_mapping(unsigned int note, int entry, int font) {
    auto call = HOST_ENTRY(note, entry, font);
    htn::need_note(call, note);
    if (entry < 0 || entry >= TABNOT_FONT_MAP_SIZE || font < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "font map %d %d", entry, font);
    htn::notes[note].fonts[entry] = font;
}

int TABNOT_map_jq_to_ss_size(unsigned int note, double size) {
    auto call = HOST_ENTRY(note, size);
    return htn::size_entry(htn::need_note(call, note), size);
}

int TABNOT_ask_unused_size_in_map(unsigned int note) {
    auto call = HOST_ENTRY(note);
    const htn::Note& n = htn::need_note(call, note);
    for (int i = 0; i < TABNOT_SIZE_MAP_SIZE; ++i)
        if (n.sizes[i] < 0) return i;
    return -1;
}

// Sizes must be above 0, as negative entries stand for free slots. Cells set with the size that
// was in the slot keep it, but size_entry then reports -1 for them unless another slot has it too.
void TABNOT_set_size_mapping(unsigned int note, int entry, double size) {
    auto call = HOST_ENTRY(note, entry, size);
    htn::need_note(call, note);
    if (entry < 0 || entry >= TABNOT_SIZE_MAP_SIZE || !std::isfinite(size) || size <= 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "size map %d %g", entry, size);
    htn::notes[note].sizes[entry] = size;
}

}  // extern "C"

namespace {
// Writable access to one row height or column width. The reference points into the note's vector,
// so it must not be kept across a call to fit_grid, which may move the elements.
double& dimension(const host::Call& call, unsigned int note, int index, bool row) {
    const htn::Note& n = htn::need_note(call, note);
    const std::size_t count = row ? n.heights.size() : n.widths.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is outside the note", row ? "row" : "column", index);
    htn::Note& w = htn::notes[note];
    return row ? w.heights[static_cast<std::size_t>(index)] : w.widths[static_cast<std::size_t>(index)];
}
const double& dimension_read(const host::Call& call, unsigned int note, int index, bool row) {
    const htn::Note& n = htn::need_note(call, note);
    const std::vector<double>& v = row ? n.heights : n.widths;
    if (index < 0 || static_cast<std::size_t>(index) >= v.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is outside the note", row ? "row" : "column", index);
    return v[static_cast<std::size_t>(index)];
}
// 0 is accepted: for a column it means that its text is not wrapped.
void check_length(const host::Call& call, double v) {
    if (!std::isfinite(v) || v < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "length %g", v);
}
}  // namespace

extern "C" {

void TABNOT_ask_row_height(unsigned int note, int row, double* height) {
    auto call = HOST_ENTRY(note, row, height);
    call.need(height);
    *height = dimension_read(call, note, row, true);
}

void TABNOT_set_row_height(unsigned int note, int row, double height) {
    auto call = HOST_ENTRY(note, row, height);
    check_length(call, height);
    dimension_read(call, note, row, true);
    dimension(call, note, row, true) = height;
}

void TABNOT_ask_col_width(unsigned int note, int column, double* width) {
    auto call = HOST_ENTRY(note, column, width);
    call.need(width);
    *width = dimension_read(call, note, column, false);
}

// Takes effect on wrapping at once: cells hold unwrapped text, so the next query breaks the lines
// for the new width.
void TABNOT_set_col_width(unsigned int note, int column, double width) {
    auto call = HOST_ENTRY(note, column, width);
    check_length(call, width);
    dimension_read(call, note, column, false);
    dimension(call, note, column, false) = width;
}

// The note is checked but not remembered in the object. The caller owns the result and either
// passes it on in TABNOT_set_cell_params, which deletes it on success, or releases it with
// TABNOT_xess_client_object_free, but not both.
TABNOT_xess_client_object_p_t TABNOT_xess_client_object_c_create(unsigned int note, int v1, int v2, int v3, int v4) {
    auto call = HOST_ENTRY(note, v1, v2, v3);
    htn::need_note(call, note);
    return new TABNOT_xess_client_object_s{{v1, v2, v3, v4}};
}

void TABNOT_xess_client_object_free(TABNOT_xess_client_object_p_t client) {
    HOST_ENTRY(client);
    delete client;
}

// Asking can change the part: if it has no font table, one holding just "Blockfont" is created.
// The new table need not be entered in `table_of_part`, because its tag is above those already
// looked at and the next font_table_of finds it there.
unsigned int JQFONT_ask_fte_tag_of_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    call.live(part);
    if (const unsigned int t = htn::font_table_of(part)) return t;
    const unsigned int t = hob::create({htn::kFontTableClass, 0, 0, part});
    htn::tables[t] = htn::FontTable{};
    return t;
}

// Returns the number of the font, adding it if needed. A name already in the table, compared
// exactly, gives its existing number, so adding "Blockfont" answers 0 and the first other name in
// a new table gets 1.
int JQFONT_add_font(const char* name, unsigned int table) {
    auto call = HOST_ENTRY_TEXT(name, table);
    call.need(name, "the font name");
    htn::need_table(call, table);
    // Reading stops one character past the limit, which is enough to tell that a name is too long.
    const std::size_t len = strnlen(name, JQFONT_NAME_MAX + 1);
    if (len == 0 || len > JQFONT_NAME_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "font name of %zu characters", len);
    const std::vector<std::string>& names = htn::tables.find(table)->names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    const int font = static_cast<int>(names.size());
    htn::tables[table].names.emplace_back(name);
    return font;
}

// `name` must have room for the name and its terminating null. Names added through JQFONT_add_font
// need at most JQFONT_NAME_MAX + 1 bytes.
void JQFONT_ask_font_name(unsigned int table, int font, char* name) {
    auto call = HOST_ENTRY(table, font, name);
    call.need(name);
    htn::need_table(call, table);
    const std::vector<std::string>& names = htn::tables.find(table)->names;
    if (font < 0 || static_cast<std::size_t>(font) >= names.size()) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d", font);
    std::strcpy(name, names[static_cast<std::size_t>(font)].c_str());
}

// The result is also the highest font number in the table: "Blockfont" plus two added fonts gives
// 2, and the numbers 0 to 2 are valid.
int JQFONT_ask_number_of_fonts(const unsigned int* table) {
    auto call = HOST_ENTRY(table);
    call.need(table, "the font table");
    htn::need_table(call, *table);
    return htn::font_count(*table) - 1;  // "Blockfont" is not counted
}

void JQFONT_ask_font_header(int font, unsigned int table, JQFONT_font_header_t* header) {
    auto call = HOST_ENTRY(font, table, header);
    call.need(header, "the header output");
    htn::need_table(call, table);
    const std::vector<std::string>& names = htn::tables.find(table)->names;
    if (font < 0 || static_cast<std::size_t>(font) >= names.size()) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d", font);
    // Built in a local, zeroed header and copied out at the end, so a failed call leaves the
    // caller's header unchanged and unset fields are 0.
    JQFONT_font_header_t h{};
    h.number = font;
    h.kind = JQFONT_KIND_TEXT;
    const std::string& name = names[static_cast<std::size_t>(font)];
    std::memcpy(h.name, name.c_str(), std::min(name.size(), static_cast<std::size_t>(JQFONT_NAME_MAX)));
    // A font counts as text unless the symbol fonts have a glyph for it; in that case the call
    // also supplies the values, units and stroke count.
    if (host::symbol_fonts::glyph_of_table(table, font, h.values, &h.d1, &h.units, &h.n_strokes))
        h.kind = JQFONT_KIND_SYMBOL;
    *header = h;
}

// Font 0 counts as a font here, although JQFONT_ask_number_of_fonts leaves it out. A number out of
// range answers 0, but a tag that is not a font table fails the call.
int JQFONT_is_font(unsigned int table, int font) {
    auto call = HOST_ENTRY(table, font);
    htn::need_table(call, table);
    return font >= 0 && font < htn::font_count(table) ? 1 : 0;
}

}  // extern "C"
