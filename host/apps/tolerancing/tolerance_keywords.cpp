// Keyword tables of parts and the appended text of frames and tolerance
// features (tolerance_keywords.h), and the part file's section "TOLK".
#include "host/apps/tolerancing/tolerance_keywords.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"

// Answers keyword questions by laying a part's own row over a fixed table of standard keywords,
// and reads or replaces the lines appended to frames and tolerance annotations. Lookups go through
// keyword_at and index_of_name, so a part without a row still answers from the fixed table. A row
// comes into being when a text is set, a user keyword is added or the section is read. The entry
// functions check their arguments before they write. Appended lines live in the frame and feature
// rows of the tolerance store, apart from the keyword rows.
HOST_CODE_TEXTS(HOST_TOL_KEYWORD_CODES);

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// Both members must be non-null in every slot of kStandard. The array is sized from
// TOL_FEAT_MAX_KEYWORD, so a missing entry would still compile and leave null pointers that
// index_of_name compares as strings.
struct StandardKeyword {
    const char* name;
    const char* text;
};

// The standard keywords by host index (documented in tolerance_keywords.h).
constexpr std::array<StandardKeyword, TOL_FEAT_MAX_KEYWORD + 1> kStandard{{
    {"ALL_AROUND", "ALL AROUND"},
    {"ALL_OVER", "ALL OVER"},
    {"BETWEEN", "BETWEEN"},
    {"CONTINUOUS_FEATURE", "CF"},
    {"INDIVIDUALLY", "INDIVIDUALLY"},
    {"FREE_STATE", "FREE STATE"},
    {"TANGENT_PLANE", "TANGENT PLANE"},
    {"STATISTICAL", "ST"},
    {"UNEQUALLY_DISPOSED", "UZ"},
    {"EACH_ELEMENT", "EACH ELEMENT"},
    {"EACH_RADIAL_ELEMENT", "EACH RADIAL ELEMENT"},
    {"THRU", "THRU"},
    {"BOUNDARY", "BOUNDARY"},
    {"TYPICAL", "TYP"},
    {"PLACES", "PLACES"},
    {"NOT_CONVEX", "NOT CONVEX"},
    {"INDEPENDENCY", "INDEPENDENCY"},
    {"MAXIMUM_BOUNDARY", "MMB"},
    {"LEAST_BOUNDARY", "LMB"},
    {"REGARDLESS_BOUNDARY", "RMB"},
    {"SIMULTANEOUS", "SIM REQT"},
}};

// Also the bounds check for indexing kStandard. Both ends count: 0 and TOL_FEAT_MAX_KEYWORD are
// standard, -1 and TOL_FEAT_MAX_KEYWORD + 1 are not.
bool is_standard(int index) { return index >= 0 && index <= TOL_FEAT_MAX_KEYWORD; }

// What a part keeps of its table: the standard keywords whose texts were
// set, and the user keywords (each with its name).
struct Keyword {
    // Must be false exactly for standard indices: keyword_at takes a false flag as leave to index
    // kStandard. add_user_keyword and read_section both keep this rule.
    bool user = false;
    std::string name;  // a user keyword's; a standard one's is fixed
    std::string text;
};
// The map is ordered, so the section is written by ascending index whatever the order in which
// keywords were added.
struct KeywordRow {
    std::map<int, Keyword> keywords;
};

host::TagTable<KeywordRow> keyword_tables("tolerancing keywords");

// A keyword as it reads: its name and text.
struct Found {
    std::string name, text;
};

// The part's row wins over the fixed table. The result holds copies, so it stays valid when the
// row changes afterwards.
std::optional<Found> keyword_at(tag_t part, int index) {
    if (const KeywordRow* row = keyword_tables.find(part)) {
        const auto it = row->keywords.find(index);
        if (it != row->keywords.end()) {
            if (it->second.user) return Found{it->second.name, it->second.text};
            // A non-user entry has an empty name in the row, so the name comes from the fixed
            // table and just the text from the row.
            return Found{kStandard[static_cast<std::size_t>(index)].name, it->second.text};
        }
    }
    if (!is_standard(index)) return std::nullopt;
    const StandardKeyword& k = kStandard[static_cast<std::size_t>(index)];
    return Found{k.name, k.text};
}

// Standard names are searched first and need no row. User names follow, in index order;
// add_user_keyword relies on this search to keep names unique.
std::optional<int> index_of_name(tag_t part, std::string_view name) {
    for (std::size_t i = 0; i < kStandard.size(); ++i)
        if (name == kStandard[i].name) return static_cast<int>(i);
    // The user flag is tested because standard entries in the row carry empty names, which an
    // empty search name would otherwise match.
    if (const KeywordRow* row = keyword_tables.find(part))
        for (const auto& [index, k] : row->keywords)
            if (k.user && k.name == name) return index;
    return std::nullopt;
}

// The part that a table names (a table is named by its part's tag).
tag_t need_table(const Call& call, unsigned int table) {
    const objects::Object& o = call.live(table);
    // The tag is handed back unchanged because it doubles as the key into keyword_tables.
    if (o.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a keyword table", table);
    return table;
}

Found need_keyword(const Call& call, tag_t table, int index) {
    const std::optional<Found> k = keyword_at(table, index);
    if (!k) call.fail(HOST_ERR_BAD_ARGUMENT, "the keyword table %u holds no keyword %d", table, index);
    return *k;
}

// A null pointer and a pointer that is no text fail in separate steps. The characters are copied,
// so the caller's text may change or go afterwards.
std::string characters_of(const Call& call, TEXT_p_t text, const char* what) {
    call.need(text, what);
    std::string_view chars;
    if (!host::text::characters(text, chars)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s is not a text", what);
    return std::string(chars);
}

// ---- appended text ------------------------------------------------------------

void check_location(const Call& call, int location) {
    // Callers index arrays with location - 1 cast to an unsigned type, so this check has to come
    // first: location 0 would otherwise wrap to a huge index.
    if (location < 1 || location > TOL_APPENDED_LOCATIONS)
        call.fail(HOST_ERR_BAD_ARGUMENT, "appended text location %d is not 1 to %d", location, TOL_APPENDED_LOCATIONS);
}

// Collects every line before the caller changes anything, so one bad line refuses the whole call
// and the old lines stay.
std::vector<std::string> read_lines(const Call& call, int count, const TEXT_p_t* lines) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d appended lines", count);
    // A null array is accepted with a count of 0, which is how a location is emptied.
    if (count > 0) call.need(lines, "the appended lines");
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string_view chars;
        if (!host::text::characters(lines[i], chars)) call.fail(HOST_ERR_BAD_ARGUMENT, "appended line %d is not a text", i);
        out.emplace_back(chars);
    }
    return out;
}

// New host texts of the lines in a new transient array (null for none);
// nothing is left behind when a text cannot be made.
void hand_out(const std::vector<std::string>& lines, int* count, TEXT_p_t** out) {
    // The outputs are assigned after the try block, so a failure leaves the caller's variables as
    // they were.
    TEXT_p_t* array = nullptr;
    std::size_t made = 0;
    try {
        if (!lines.empty()) {
            array = static_cast<TEXT_p_t*>(SM_alloc(lines.size() * sizeof(TEXT_p_t)));
            // made counts the finished texts and is the first slot not yet filled. If the third of
            // five texts throws, made is 2, and the handler frees slots 0 and 1 and then the
            // array.
            for (; made < lines.size(); ++made) array[made] = TEXT_create_string(lines[made].c_str());
        }
    } catch (...) {
        host::ReleaseAll all;
        for (std::size_t i = 0; i < made; ++i) all.run([&] { TEXT_free(array[i]); });
        if (array) all.run([&] { SM_free(array); });
        throw;
    }
    *count = static_cast<int>(lines.size());
    *out = array;
}

// Liveness is tested before the row lookup, so a dead tag and an object of another class raise
// different errors.
const Fcf& need_fcf(const Call& call, tag_t t) {
    call.live(t);
    const Fcf* f = fcf_row(t);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a feature control frame", t);
    return *f;
}

const Feature& need_feature(const Call& call, tag_t t) {
    call.live(t);
    const Feature* f = feature_row(t);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", t);
    return *f;
}

// The appended texts of the feature's tolerance annotation (size tolerance,
// depth tolerance, wall-thickness tolerance, directed dimension's
// tolerance: the first it has).
template <class F>
auto annotation_texts(F& f) -> decltype(&f.size->appended) {
    // The order of these tests decides which annotation answers: a feature with both a size and a
    // depth tolerance gives the size tolerance's texts. The return type follows F, so one search
    // serves both the read-only feature and the editable one.
    if (f.size) return &f.size->appended;
    if (f.depth) return &f.depth->appended;
    if (f.wall) return &f.wall->appended;
    // A dimension without a tolerance has no texts of its own here, so it falls through to null.
    if (f.dimension && f.dimension->tolerance) return &f.dimension->tolerance->appended;
    return nullptr;
}

// ---- section "TOLK" -------------------------------------------------------------

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    const KeywordRow* row = keyword_tables.find(ctx.part);
    // A part that still reads the standard table writes nothing.
    if (!row) return;
    out.u32(static_cast<std::uint32_t>(row->keywords.size()));
    for (const auto& [index, k] : row->keywords) {
        out.i32(index);
        out.u8(k.user ? 1 : 0);
        // The name is written for user keywords alone; the reader must test the flag in the same
        // place to stay in step.
        if (k.user) out.str(k.name);
        out.str(k.text);
    }
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    const std::uint32_t n = in.u32();
    // An entry takes 9 bytes at least.
    if (n > in.left() / 9) throw pf::FormatError("a keyword count the section cannot hold");
    KeywordRow row;
    // Seeded with the standard names, so a user keyword cannot take one: index_of_name would find
    // the standard keyword instead.
    std::set<std::string> names;
    for (const StandardKeyword& k : kStandard) names.insert(k.name);
    for (std::uint32_t i = 0; i < n; ++i) {
        const int index = in.i32();
        const std::uint8_t user = in.u8();
        if (user > 1) throw pf::FormatError("a keyword's user flag");
        // Refuses when both sides agree: index 5 with flag 1 gives true == true, and index -1 with
        // flag 0 gives false == false.
        if ((user == 1) == is_standard(index)) throw pf::FormatError("a keyword index of the other sort");
        // Without this test emplace would silently keep the first entry and drop the second.
        if (row.keywords.count(index)) throw pf::FormatError("a keyword index twice");
        Keyword k;
        k.user = user == 1;
        if (k.user) {
            k.name = in.str();
            if (k.name.empty() || !names.insert(k.name).second) throw pf::FormatError("a keyword name empty or twice");
        }
        k.text = in.str();
        row.keywords.emplace(index, std::move(k));
    }
    // The row is stored once the whole section has passed, so a format error leaves the part's
    // table untouched.
    keyword_tables[ctx.part] = std::move(row);
}

const bool section_registered = (pf::register_section({{'T', 'O', 'L', 'K'}, write_section, read_section}), true);

}  // namespace

void add_user_keyword(unsigned int part, int index, const std::string& name, const std::string& text) {
    auto call = HOST_ENTRY_AS("TOL_FEAT_add_user_keyword", part, index);
    need_table(call, part);
    if (is_standard(index)) call.fail(HOST_ERR_BAD_ARGUMENT, "keyword %d is a standard keyword", index);
    // The index is known not to be standard by now, so a hit here is a user keyword already in the
    // row.
    if (keyword_at(part, index)) call.fail(HOST_ERR_BAD_ARGUMENT, "keyword %d is taken", index);
    if (name.empty() || index_of_name(part, name))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the keyword name \"%s\" is empty or taken", name.c_str());
    keyword_tables[part].keywords[index] = Keyword{true, name, text};
}

// Standard entries in the row are changed texts of keywords already counted. With 21 standard
// keywords, a row holding a new text for 5 and a user keyword at 30 gives 22.
int keyword_count(unsigned int part) {
    int n = static_cast<int>(kStandard.size());
    if (const KeywordRow* row = keyword_tables.find(part))
        for (const auto& [index, k] : row->keywords)
            if (k.user) ++n;
    return n;
}

}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

unsigned int TOL_FEAT_ask_part_keyword_table(unsigned int part) {
    auto call = HOST_ENTRY(part);
    // A live object that is no part answers 0 and raises nothing; need_table, by contrast, fails
    // on it.
    return call.live(part).cls == OM_CLASS_PART ? part : 0;
}

int TOL_FEAT_keyword_table_has_index(unsigned int table, int index) {
    auto call = HOST_ENTRY(table, index);
    return ht::keyword_at(ht::need_table(call, table), index) ? 1 : 0;
}

int TOL_FEAT_keyword_table_find_name(unsigned int table, TEXT_p_t name, int* index) {
    auto call = HOST_ENTRY(table, name, index);
    const ht::tag_t part = ht::need_table(call, table);
    const std::string wanted = ht::characters_of(call, name, "the keyword name");
    // Checked before the search, so a null output is refused even when the name is not in the
    // table.
    call.need(index, "the index output");
    const std::optional<int> found = ht::index_of_name(part, wanted);
    if (!found) return 0;
    *index = *found;
    return 1;
}

TEXT_p_t TOL_FEAT_ask_keyword_name(unsigned int table, int index) {
    auto call = HOST_ENTRY(table, index);
    return TEXT_create_string(ht::need_keyword(call, ht::need_table(call, table), index).name.c_str());
}

TEXT_p_t TOL_FEAT_ask_keyword_text(unsigned int table, int index) {
    auto call = HOST_ENTRY(table, index);
    return TEXT_create_string(ht::need_keyword(call, ht::need_table(call, table), index).text.c_str());
}

void TOL_FEAT_set_keyword_text(unsigned int table, int index, TEXT_p_t text) {
    auto call = HOST_ENTRY(table, index, text);
    const ht::tag_t part = ht::need_table(call, table);
    // Called for its check alone. Without it the write below would create a nameless non-user
    // entry at an index the table does not hold.
    ht::need_keyword(call, part, index);
    std::string chars = ht::characters_of(call, text, "the keyword text");
    // A standard keyword gets its entry here; a user one has it already.
    ht::keyword_tables[part].keywords[index].text = std::move(chars);
}

void FCF_ask_appended_text(unsigned int fcf, int location, int* count, TEXT_p_t** lines) {
    auto call = HOST_ENTRY(fcf, location, count, lines);
    const ht::Fcf& f = ht::need_fcf(call, fcf);
    ht::check_location(call, location);
    call.need(count, "the count output");
    call.need(lines, "the lines output");
    ht::hand_out(f.appended[static_cast<std::size_t>(location - 1)], count, lines);
}

int FCF_set_appended_text(unsigned int fcf, int location, int count, const TEXT_p_t* lines) {
    auto call = HOST_ENTRY(fcf, location, count, lines);
    ht::need_fcf(call, fcf);
    ht::check_location(call, location);
    std::vector<std::string> read = ht::read_lines(call, count, lines);
    int status = 0;
    // Stands before the edit, so a status returned here leaves the frame's lines unchanged.
    if (call.status(status)) return status;
    ht::fcfs.edit(fcf)->appended[static_cast<std::size_t>(location - 1)] = std::move(read);
    return 0;
}

int TOL_FEAT_ask_appended_text(unsigned int feature, int location, int* count, TEXT_p_t** lines) {
    auto call = HOST_ENTRY(feature, location, count, lines);
    const ht::Feature& f = ht::need_feature(call, feature);
    ht::check_location(call, location);
    call.need(count, "the count output");
    call.need(lines, "the lines output");
    const auto* texts = ht::annotation_texts(f);
    if (!texts) return 0;
    ht::hand_out((*texts)[static_cast<std::size_t>(location - 1)], count, lines);
    return 1;
}

int TOL_FEAT_set_appended_text(unsigned int feature, int location, int count, const TEXT_p_t* lines) {
    auto call = HOST_ENTRY(feature, location, count, lines);
    const ht::Feature& f = ht::need_feature(call, feature);
    ht::check_location(call, location);
    std::vector<std::string> read = ht::read_lines(call, count, lines);
    // Searched first on the read-only feature, so one without a tolerance annotation is never
    // opened for editing. The search is then repeated on the editable row to get a writable place.
    if (!ht::annotation_texts(f)) return 0;
    (*ht::annotation_texts(*ht::features.edit(feature)))[static_cast<std::size_t>(location - 1)] = std::move(read);
    return 1;
}

}  // extern "C"
