// Parts lists (host/apps/partslist/partslist.h).
#include "host/apps/partslist/partslist.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/drawing/labels.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/platform/support/listing.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::partslist {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;

// One column of a parts list. texts holds the title, the second text and the format, in that
// order. attribute is a '|'-separated spec whose first two parts tell cell() where the column's
// text comes from. The listing draws on texts[0], texts[1] and attribute; the other values are
// stored and saved with the list.
struct Field {
    std::string texts[3];
    std::string attribute;
    int value1 = 0, mode = 0, value2 = 0;
};

// Everything kept for one parts list. Rows are not stored, apart from the frozen ones: build_rows
// derives them from entries and fields at each call. The map keeps the fields in ascending column
// order, and a row's cells follow that order by position, not by column number.
struct List {
    std::map<int, Field> fields;  // by column
    std::string modes_text;
    // Modes m1 to m6: header form, sorting, cell layout, rule lines around the body, first callout
    // number and column width in characters. The defaults must pass modes_allowed, which is why
    // the layout starts at 1.
    int modes[6] = {0, 0, 1, 0, 0, 0};
    double modes_value = 0;
    int second_sort = 0;
    std::string sort_text;
    // frozen is the number of rows PLIST_set_frozen_level really froze, which may be less than the
    // level asked for.
    int report_mode = 0, skip_level = 0, frozen = 0;
    Settings settings;
    std::vector<tag_t> entries;     // listed objects, in order of listing
    std::vector<Row> frozen_rows;   // the content of the frozen rows
    tag_t note = 0;
};
// The side table that makes a report object a parts list: an object without an entry here is none,
// whatever its type.
host::TagTable<List> lists("parts lists");
// Membership counts per occurrence, raised and lowered by the occ_ftn_ routines and raised on
// loading. They are separate from the entries of a list, which ES_add_to_report and es4831_ change
// without touching the counts.
host::TagTable<int> members("parts-list memberships");

// The comma expression makes the registration run while this constant is initialised, before any
// routine needs the kind.
const bool kind_known =
    (part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_REPORT, 0, 0, "ENTS PLST"), true);

// The display modes a list may hold (m5 is free).
bool modes_allowed(const int m[6], double value) {
    // ES_edit_report_modes and read_section both use this test, so modes accepted by an edit are
    // accepted again on loading. A width of 0 means no fitting, while 1 to 6 and anything above 16
    // are refused. The finite test keeps NaN and infinity away from the rounding in row_lines.
    return m[0] >= 0 && m[0] <= 4 && m[1] >= 0 && m[1] <= 2 && m[2] >= 1 && m[2] <= 5 && m[3] >= 0 && m[3] <= 1 &&
           (m[5] == 0 || (m[5] >= 7 && m[5] <= 16)) && std::isfinite(value) && value >= 0;
}

// The column width that texts are fitted to (m6), 0 for none.
std::size_t column_width(const List& l) { return l.modes[5] > 0 ? static_cast<std::size_t>(l.modes[5]) : 0; }

// Answers null for an unknown tag and for an entry whose object is no longer alive, so callers
// need one test for both.
const List* list_of(tag_t t) {
    const List* l = lists.find(t);
    return l && objects::is_alive(t) ? l : nullptr;
}

// The raising counterpart of list_of, for routines without a status of their own. The type is
// checked first; a report object without an entry in lists then fails as a wrong class. The return
// relies on fail not coming back.
const List& need_list(const Call& call, tag_t t) {
    call.live_of_type(t, HOST_TYPE_REPORT);
    const List* l = list_of(t);
    if (!l) call.fail(HOST_ERR_WRONG_CLASS, "%u is no parts list", t);
    return *l;
}

// Copies a host text into a string; null gives an empty one. The buffer has one character more
// than the length, for the terminator TEXT_strcpy writes, and pop_back removes it again.
std::string text_of(TEXT_p_t t) {
    if (!t) return {};
    std::string s(static_cast<std::size_t>(TEXT_strlen(t)) + 1, '\0');
    TEXT_strcpy(s.data(), t);
    s.pop_back();
    return s;
}

tag_t part_of(tag_t occurrence) { return OCC_ask_part_of_occ_part(OCC_ask_prototype_of_occ(occurrence)); }

// Derives the name from the part's file: directories off, last extension off, upper case, so
// "lib/bolt.prt" gives "BOLT". The directories go first so that a dot in one of them is not taken
// for the extension. A leading dot is kept, and a part without info gives an empty name.
std::string part_name(tag_t part) {
    const objects::PartInfo* info = objects::part_info(part);
    std::string f = info ? info->file : std::string();
    if (const std::size_t slash = f.find_last_of('/'); slash != std::string::npos) f.erase(0, slash + 1);
    if (const std::size_t dot = f.rfind('.'); dot != std::string::npos && dot > 0) f.erase(dot);
    for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return f;
}

// The first attribute with exactly this title wins; an object without one gives an empty text.
std::string attribute_text(tag_t object, const std::string& title) {
    for (const host::attributes::Attribute& a : host::attributes::of(object))
        if (a.title == title) return host::attributes::as_text(a);
    return {};
}

// Splits at each '|' and keeps empty parts. The result has at least one element, even for an empty
// text, so callers may read element 0 without a test.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s)
        if (c == '|') out.emplace_back();
        else out.back() += c;
    return out;
}

// Resolves a field's spec for one row. "1|QTY" is a value computed from the row, "2|MATERIAL" the
// part's attribute of that title and "3|MATERIAL" the same on the first listed occurrence of the
// part. Without a '|' the whole text serves as both kind and name. An unknown kind or computed
// name gives an empty cell.
std::string cell(const Field& f, const Row& r, tag_t first_occurrence, int number) {
    const std::vector<std::string> spec = split(f.attribute);
    const std::string& name = spec.size() > 1 ? spec[1] : spec[0];
    const int kind = std::atoi(spec[0].c_str());
    if (kind == 1) {
        if (name == "QTY") return std::to_string(r.quantity);
        if (name == "PART_NAME") return part_name(r.part);
        if (name == "CALLOUT") return std::to_string(number);
        return {};
    }
    if (kind == 2) return attribute_text(r.part, name);
    if (kind == 3) return first_occurrence ? attribute_text(first_occurrence, name) : std::string();
    return {};
}

// strtod reads a text that does not start with a number as 0, so such cells sort among the zeros.
bool less_number(const std::string& a, const std::string& b) { return std::strtod(a.c_str(), nullptr) < std::strtod(b.c_str(), nullptr); }

// A listed occurrence's level in the displayed part's tree (1 when it is
// not in the tree): the occurrences from it up to the root, less the root.
int level_of(tag_t occurrence) {
    // For an occurrence directly under the root the chain is 2 and the level 1; one step deeper
    // gives 3 and level 2. The root itself would give 0 and is raised to 1. The limit of 1000 ends
    // the walk if the parents form a loop.
    int chain = 0;
    for (tag_t p = occurrence; p != 0 && chain < 1000; p = host::assembly::parent_occurrence(p)) ++chain;
    return std::max(1, chain - 1);
}

// Whether `above` lies over the occurrence in the tree.
bool lies_below(tag_t occurrence, tag_t above) {
    int steps = 0;
    for (tag_t p = host::assembly::parent_occurrence(occurrence); p != 0 && steps < 1000;
         p = host::assembly::parent_occurrence(p), ++steps)
        if (p == above) return true;
    return false;
}

// The live entries the skip level and the report mode keep, in order.
std::vector<tag_t> reported(const List& l) {
    std::vector<tag_t> live;
    for (tag_t e : l.entries)
        if (objects::is_alive(e) && (l.skip_level == 0 || level_of(e) > l.skip_level)) live.push_back(e);
    // Mode 1 drops an entry that lies below another kept one, leaving the topmost; mode 2 drops an
    // entry that lies above another, leaving the lowest. The comparison is with live, so an
    // assembly already removed by the skip level does not suppress its components.
    if (l.report_mode == 0) return live;
    std::vector<tag_t> out;
    for (tag_t e : live) {
        const bool left_out = std::any_of(live.begin(), live.end(), [&](tag_t o) {
            return o != e && (l.report_mode == 1 ? lies_below(e, o) : lies_below(o, e));
        });
        if (!left_out) out.push_back(e);
    }
    return out;
}

// Turns the entries into rows: one per part, with the count of its reported occurrences as
// quantity. The result is the frozen rows, then the others in sorted order, with callouts filled
// in last. Each new row gets one cell per field in column order, which listing_lines relies on
// when it indexes cells by column position.
std::vector<Row> build_rows(const List& l) {
    // Group what is listed by part, parts in order of first listing.
    std::vector<Row> grouped;
    // Runs parallel to grouped: the first reported occurrence of each part, from which kind 3
    // fields take their attribute.
    std::vector<tag_t> firsts;
    for (tag_t e : reported(l)) {
        const tag_t p = part_of(e);
        auto it = std::find_if(grouped.begin(), grouped.end(), [p](const Row& r) { return r.part == p; });
        if (it == grouped.end()) {
            grouped.push_back(Row{p, 0, false, {}});
            firsts.push_back(e);
            it = grouped.end() - 1;
        }
        ++it->quantity;
    }
    // Cells are made after the grouping is complete, because a QTY cell needs the final quantity.
    // A CALLOUT cell gets "0" for now, since its number depends on the row's place after sorting.
    for (std::size_t i = 0; i < grouped.size(); ++i)
        for (const auto& [column, f] : l.fields) grouped[i].cells.push_back(cell(f, grouped[i], firsts[i], 0));
    // Frozen rows come first as they were; the other rows follow, sorted.
    std::vector<Row> out = l.frozen_rows;
    std::vector<Row> rest;
    // A part with a frozen row gets no second row. Its frozen row keeps the old quantity and
    // cells, even if occurrences were added since.
    for (const Row& r : grouped)
        if (std::none_of(out.begin(), out.end(), [&](const Row& f) { return f.part == r.part; })) rest.push_back(r);
    // The sort column is found by its title and turned into a cell position. If several fields
    // share the title the last one is used; if none has it, key stays -1 and the second sort is
    // skipped.
    int key = -1, i = 0;
    for (const auto& [column, f] : l.fields) {
        if (f.texts[0] == l.sort_text) key = i;
        ++i;
    }
    const int sorting = l.modes[1];
    // The part name sort must come before the second sort. Both are stable, so rows with equal
    // keys in the second sort stay in name order, or in order of first listing when m2 is 1. With
    // m2 at 0 neither sort runs.
    if (sorting == 2)
        std::stable_sort(rest.begin(), rest.end(),
                         [](const Row& a, const Row& b) { return part_name(a.part) < part_name(b.part); });
    if (sorting != 0 && key >= 0 && l.second_sort != 0) {
        const auto k = static_cast<std::size_t>(key);
        std::stable_sort(rest.begin(), rest.end(), [&](const Row& a, const Row& b) {
            // 1 and 2 compare as text, ascending and descending; 3 and 4 do the same as numbers.
            // As text "10" comes before "9", as numbers after it.
            switch (l.second_sort) {
                case 1: return a.cells[k] < b.cells[k];
                case 2: return b.cells[k] < a.cells[k];
                case 3: return less_number(a.cells[k], b.cells[k]);
                default: return less_number(b.cells[k], a.cells[k]);
            }
        });
    }
    out.insert(out.end(), rest.begin(), rest.end());
    // Callouts number the rows as listed, from m5.
    const long first = std::max(1, l.modes[4]);
    int c = 0;
    for (const auto& [column, f] : l.fields) {
        const std::vector<std::string> spec = split(f.attribute);
        if (std::atoi(spec[0].c_str()) == 1 && spec.size() > 1 && spec[1] == "CALLOUT")
            for (std::size_t r = 0; r < out.size(); ++r)
                if (!out[r].frozen)
                    out[r].cells[static_cast<std::size_t>(c)] = std::to_string(first + static_cast<long>(r));
        ++c;
    }
    return out;
}

// ---- Fitting and layout ----------------------------------------------------

constexpr double kSlack = 1e-9;  // 8 / 0.8 is 10 characters, not 9

// A text shrunk into `width` characters: what an odd width mode keeps.
std::string shrunk(const std::string& text, std::size_t width, const Settings& s) {
    // The factor is the relative width of a shrunk character, so more of them fit: width 8 and
    // factor 0.8 keep 10 characters. The result may thus be longer than the column, and placed()
    // passes it through unpadded. A factor above 1 still keeps the full width. Comparing as
    // doubles before the cast also covers a tiny factor, whose quotient would not fit a size_t.
    if (text.size() <= width || s.width_mode % 2 == 0 || !(s.width_factor > 0)) return text;
    const double keep = std::floor(static_cast<double>(width) / s.width_factor + kSlack);
    if (keep >= static_cast<double>(text.size())) return text;
    return text.substr(0, std::max(static_cast<std::size_t>(keep), width));
}

// A text fitted to a column of `width` characters, a line per element.
std::vector<std::string> fitted(const std::string& text, std::size_t width, const Settings& s) {
    // Method 0 leaves the text alone, 2 shrinks it into one line, 1 and 3 break it over lines.
    // Method 3 also shrinks what is left for the last line.
    const int method = s.rules.method;
    if (width == 0 || text.size() <= width || method == 0) return {text};
    if (method == 2) return {shrunk(text, width, s)};
    std::size_t most = std::numeric_limits<std::size_t>::max();
    // An odd height mode limits the lines to as many as fit one row height: factor 0.5 allows 2.
    // The clamp leaves at least one line and keeps the cast in range.
    if (s.height_mode % 2 != 0 && s.height_factor > 0)
        most = static_cast<std::size_t>(std::clamp(std::floor(1.0 / s.height_factor + kSlack), 1.0, 1e6));
    // The shortest line a break at a space may leave. It is at least 1, so every pass of the loop
    // removes something and the loop ends.
    const auto keep = static_cast<std::size_t>(std::max(1, s.rules.min_chars));
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > width && lines.size() + 1 < most) {
        std::size_t cut = width, skip = 0;
        // The search includes position width, so a word that ends exactly at the edge stays whole:
        // "HEX BOLT M8" in 8 characters gives "HEX BOLT" and "M8". The space broken at is dropped.
        // Without a space late enough, the text is cut hard at the width.
        const std::size_t space = rest.find_last_of(' ', width);
        if (space != std::string::npos && space >= keep) cut = space, skip = 1;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut + skip);
    }
    // The last line takes all that remains, which can be wider than the column when the line limit
    // stopped the loop.
    lines.push_back(method == 3 ? shrunk(rest, width, s) : rest);
    return lines;
}

// The whole text must be read as a number: "1.25" is one, "M8" and "8 mm" are not. Layout 5 uses
// this to decide which cells go to the right.
bool is_number(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// A cell's line within its column by the layout m3.
std::string placed(const std::string& text, std::size_t width, int layout) {
    // Layout 1 leaves texts unpadded, 2 sets them left, 3 centres, 4 sets them right, and 5 sets
    // numbers right and other texts left. When centring leaves an odd space over it goes to the
    // right: a room of 3 is split into 1 and 2.
    if (layout == 1 || text.size() >= width) return text;
    const std::size_t room = width - text.size();
    const bool right = layout == 4 || (layout == 5 && is_number(text));
    if (layout == 3) return std::string(room / 2, ' ') + text + std::string(room - room / 2, ' ');
    return right ? std::string(room, ' ') + text : text + std::string(room, ' ');
}

// The lines of one row of texts (titles, second texts or cells).
std::vector<std::string> row_lines(const List& l, const std::vector<std::string>& texts,
                                   const std::vector<std::size_t>& widths) {
    // Every cell is fitted first, because the tallest one decides how many lines the row takes;
    // shorter cells are filled up with blank lines. widths must have an element for each text.
    const int layout = l.modes[2];
    const std::size_t fit_to = column_width(l);
    std::vector<std::vector<std::string>> cells;
    std::size_t height = 1;
    for (const std::string& t : texts) {
        cells.push_back(fitted(t, fit_to, l.settings));
        height = std::max(height, cells.back().size());
    }
    // More spaces than a listing line holds make no difference.
    const std::string margin(layout == 1 ? 1 : static_cast<std::size_t>(std::lround(std::min(l.modes_value, 132.0))), ' ');
    const std::string between = margin + "|" + margin;
    std::vector<std::string> out;
    for (std::size_t k = 0; k < height; ++k) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) line += between;
            line += placed(k < cells[c].size() ? cells[c][k] : std::string(), widths[c], layout);
        }
        out.push_back(line);
    }
    return out;
}

// Lays out the whole list as pl050a and pl040a put it out. m1 chooses the header: 0 titles above
// the rows, 1 titles below, 2 none, 3 and 4 as 0 and 1 with the second texts added. The heading
// text goes on the outer side of the header. Lines hold at most 132 characters.
std::vector<std::string> listing_lines(const List& l) {
    const int header = l.modes[0];
    const std::size_t fit_to = column_width(l);
    std::vector<std::string> titles, seconds;
    for (const auto& [column, f] : l.fields) titles.push_back(f.texts[0]), seconds.push_back(f.texts[1]);
    std::vector<Row> rs = build_rows(l);
    // A negative row position lists the rows from the bottom up. Callouts were assigned before
    // this, so they keep their numbers and run downwards from the last line.
    if (l.settings.rowpos < 0) std::reverse(rs.begin(), rs.end());
    // Column widths: the fit width, else the widest text of the column.
    std::vector<std::size_t> widths(titles.size(), fit_to);
    if (fit_to == 0)
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // The second texts count towards the width only when the header shows them.
            widths[c] = std::max(titles[c].size(), header >= 3 ? seconds[c].size() : 0);
            for (const Row& r : rs) widths[c] = std::max(widths[c], r.cells[c].size());
        }
    // The titles stay the outer line of the header: above the rows the
    // second texts come under them, below the rows over them.
    const bool below = header == 1 || header == 4;
    std::vector<std::string> head;
    if (header != 2) head = row_lines(l, titles, widths);
    if (header >= 3) {
        const std::vector<std::string> more = row_lines(l, seconds, widths);
        head.insert(below ? head.begin() : head.end(), more.begin(), more.end());
    }
    std::vector<std::string> body;
    for (std::size_t i = 0; i < rs.size(); ++i) {
        // Separators and gaps go between rows, so none comes before the first or after the last.
        // With a row maximum of 2 and five rows, "--" stands before the third and the fifth, ahead
        // of the blank gap lines.
        if (i > 0) {
            if (l.settings.rowmax > 0 && i % static_cast<std::size_t>(l.settings.rowmax) == 0) body.emplace_back("--");
            for (int g = 0; g < l.settings.rowgap; ++g) body.emplace_back();
        }
        const std::vector<std::string> lines = row_lines(l, rs[i].cells, widths);
        body.insert(body.end(), lines.begin(), lines.end());
    }
    // The rules are as long as the longest header or body line, up to the line limit. This is
    // measured before trailing spaces are trimmed, so they span the padded columns.
    if (l.modes[3] == 1) {
        std::size_t longest = 0;
        for (const std::string& s : head) longest = std::max(longest, s.size());
        for (const std::string& s : body) longest = std::max(longest, s.size());
        const std::string rule(std::min<std::size_t>(longest, 132), '-');
        body.insert(body.begin(), rule);
        body.push_back(rule);
    }
    std::vector<std::string> lines;
    if (!below && !l.modes_text.empty()) lines.push_back(l.modes_text);
    if (!below) lines.insert(lines.end(), head.begin(), head.end());
    lines.insert(lines.end(), body.begin(), body.end());
    if (below) lines.insert(lines.end(), head.begin(), head.end());
    if (below && !l.modes_text.empty()) lines.push_back(l.modes_text);
    for (std::string& s : lines) {
        if (s.size() > 132) s.resize(132);
        if (l.modes[2] != 1)
            while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    return lines;
}

bool in_list(const List& l, tag_t object) {
    return std::find(l.entries.begin(), l.entries.end(), object) != l.entries.end();
}

// ---- Part files ----------------------------------------------------------------
//
// "PLST": one row per parts list: fields (count; per field column, three
// texts, attribute text, value1, mode, value2), the report modes (text, six
// i32, real), the sort settings (second sort, text, report mode, skip level,
// frozen), fit sizes (two i32, two reals), fit rules (two i32), row max,
// position and gap (i32), the listed objects (objects), the frozen rows
// (count; per row part (object), quantity, cells (count, texts)), the note
// (object).

void put_text_list(pf::Writer& row, const std::vector<std::string>& v) {
    row.u32(static_cast<std::uint32_t>(v.size()));
    for (const std::string& s : v) row.str(s);
}

// Writes one row for each live parts list among the saved objects. The sequence of values is the
// file format and read_section takes them in the same sequence, so the two must change together.
void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (list_of(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const List& l = *lists.find(t);
        // Objects are saved by their index in the file. 0 stands for none, and also for an object
        // that is dead or not written in this save.
        auto object = [&](tag_t o) { row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u); };
        row.u32(static_cast<std::uint32_t>(l.fields.size()));
        for (const auto& [column, f] : l.fields) {
            row.i32(column);
            for (const std::string& s : f.texts) row.str(s);
            row.str(f.attribute);
            row.i32(f.value1), row.i32(f.mode), row.i32(f.value2);
        }
        row.str(l.modes_text);
        for (int m : l.modes) row.i32(m);
        row.f64(l.modes_value);
        row.i32(l.second_sort), row.str(l.sort_text), row.i32(l.report_mode), row.i32(l.skip_level), row.i32(l.frozen);
        const Settings& s = l.settings;
        row.i32(s.height_mode), row.i32(s.width_mode), row.f64(s.height_factor), row.f64(s.width_factor);
        row.i32(s.rules.method), row.i32(s.rules.min_chars);
        row.i32(s.rowmax), row.i32(s.rowpos), row.i32(s.rowgap);
        // The entries are filtered before their count is written, since the reader expects exactly
        // as many indices as the count says.
        std::vector<tag_t> kept;
        for (tag_t e : l.entries)
            if (objects::is_alive(e) && ctx.written(e)) kept.push_back(e);
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (tag_t e : kept) object(e);
        row.u32(static_cast<std::uint32_t>(l.frozen_rows.size()));
        for (const Row& r : l.frozen_rows) {
            object(r.part);
            row.i32(r.quantity);
            put_text_list(row, r.cells);
        }
        object(l.note);
    });
}

// Reads the lists into a local vector and stores them after the last row. A FormatError thrown on
// the way therefore leaves lists and members as they were.
void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, List>> read;
    pf::read_rows(in, ctx, {"parts lists", 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_REPORT) throw pf::FormatError("a parts-list row of another object");
        auto object = [&]() -> tag_t {
            const std::uint32_t i = row.u32();
            return i == 0 ? 0 : ctx.tag_of(i);
        };
        // Refuses counts above 1048576 before a loop runs on them, so a damaged count cannot make
        // the reader build huge vectors.
        auto count = [&]() {
            const std::uint32_t n = row.u32();
            if (n > 1u << 20) throw pf::FormatError("a parts list too big");
            return n;
        };
        List l;
        const std::uint32_t nf = count();
        for (std::uint32_t i = 0; i < nf; ++i) {
            const int column = row.i32();
            Field f;
            for (std::string& s : f.texts) s = row.str();
            f.attribute = row.str();
            f.value1 = row.i32(), f.mode = row.i32(), f.value2 = row.i32();
            if (column < 1 || column > PLIST_MAX_COLUMN) throw pf::FormatError("a parts-list field column");
            l.fields[column] = std::move(f);
        }
        l.modes_text = row.str();
        for (int& m : l.modes) m = row.i32();
        l.modes_value = row.f64();
        if (!modes_allowed(l.modes, l.modes_value) || l.modes_text.size() > PLIST_FORMAT_MAX)
            throw pf::FormatError("parts-list display modes out of range");
        l.second_sort = row.i32(), l.sort_text = row.str(), l.report_mode = row.i32(), l.skip_level = row.i32();
        l.frozen = row.i32();
        Settings& s = l.settings;
        s.height_mode = row.i32(), s.width_mode = row.i32(), s.height_factor = row.f64(), s.width_factor = row.f64();
        s.rules.method = row.i32(), s.rules.min_chars = row.i32();
        s.rowmax = row.i32(), s.rowpos = row.i32(), s.rowgap = row.i32();
        const std::uint32_t ne = count();
        // An index of 0 is dropped here, while a frozen row's part and the note keep it as none.
        for (std::uint32_t i = 0; i < ne; ++i)
            if (const tag_t e = object()) l.entries.push_back(e);
        const std::uint32_t nr = count();
        for (std::uint32_t i = 0; i < nr; ++i) {
            Row r;
            r.part = object();
            r.quantity = row.i32();
            // The flag is not in the file, as the rows of this group are the frozen ones.
            // build_rows needs it to leave their callouts alone.
            r.frozen = true;
            const std::uint32_t nc = count();
            for (std::uint32_t c = 0; c < nc; ++c) r.cells.push_back(row.str());
            l.frozen_rows.push_back(std::move(r));
        }
        l.note = object();
        read.emplace_back(t, std::move(l));
    });
    for (auto& [t, l] : read) {
        // The section does not hold the membership counts, so they are raised from the entries: an
        // occurrence listed in two lists gets 2.
        for (tag_t e : l.entries) ++members[e];
        lists[t] = std::move(l);
    }
}

// Ties the four-letter section name to its writer and reader during initialisation, in the same
// way as kind_known.
const bool section_registered = (pf::register_section({{'P', 'L', 'S', 'T'}, write_section, read_section}), true);

}  // namespace

// An unknown or dead list gives no rows rather than an error. The rows are computed afresh, so
// they follow changes in the entries and attributes, apart from the frozen ones.
std::vector<Row> rows(unsigned int list) {
    const List* l = list_of(list);
    return l ? build_rows(*l) : std::vector<Row>{};
}

int memberships(unsigned int occurrence) {
    const int* n = members.find(occurrence);
    return n ? *n : 0;
}

Settings settings(unsigned int list) {
    const List* l = list_of(list);
    return l ? l->settings : Settings{};
}

}  // namespace host::partslist

namespace hpl = host::partslist;
namespace hob = host::objects;

extern "C" {

// Answers the first parts list among the work part's objects, or 0 when there is none or no work
// part. It does not raise for either.
unsigned int pl001(void) {
    HOST_ENTRY();
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) return 0;
    for (unsigned int t : hob::objects_of_part(part))
        if (hpl::list_of(t)) return t;
    return 0;
}

// Creates a report object in the work part and gives it an empty List, which is what makes list_of
// accept it. It does not look for an existing list.
unsigned int pl002(void) {
    auto call = HOST_ENTRY();
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    const unsigned int t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_REPORT, 0, part});
    hpl::lists[t] = hpl::List{};
    return t;
}

// A column that already has a field gets the new one in its place. The arguments are checked and
// the texts copied before the list is touched.
void ES_add_report_field(unsigned int list, int column, TEXT_p_t title, TEXT_p_t second, TEXT_p_t format,
                         TEXT_p_t attribute, int value1, int mode, int value2) {
    auto call = HOST_ENTRY(list, column, mode);
    hpl::need_list(call, list);
    if (column < 1 || column > PLIST_MAX_COLUMN || mode < 0 || mode > 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "column %d, mode %d", column, mode);
    hpl::Field f;
    f.texts[0] = hpl::text_of(title), f.texts[1] = hpl::text_of(second), f.texts[2] = hpl::text_of(format);
    f.attribute = hpl::text_of(attribute);
    f.value1 = value1, f.mode = mode, f.value2 = value2;
    hpl::List& l = hpl::lists[list];
    l.fields[column] = std::move(f);
    // Frozen rows gain an empty cell for a new column.
    for (hpl::Row& r : l.frozen_rows) r.cells.resize(l.fields.size());
}

// Answers 1 for no parts list and 2 for a column without a field, and changes nothing in either
// case.
void es4830_(const unsigned int* list, const int* column, int* status) {
    auto call = HOST_ENTRY(list, column, status);
    call.need(list), call.need(column), call.need(status);
    const hpl::List* l = hpl::list_of(*list);
    if (!l) {
        *status = 1;
        return;
    }
    if (!l->fields.count(*column)) {
        *status = 2;
        return;
    }
    hpl::List& w = hpl::lists[*list];
    // Frozen cells are held by position, so the position must be taken before the field is erased.
    // With columns 1, 5 and 9, removing column 5 removes cell 1 of each frozen row.
    const auto index = std::distance(w.fields.begin(), w.fields.find(*column));
    w.fields.erase(*column);
    for (hpl::Row& r : w.frozen_rows)
        if (index < static_cast<long>(r.cells.size())) r.cells.erase(r.cells.begin() + index);
    *status = 0;
}

// Answers status 1 instead of raising for an unknown list, null rules, a method outside 0 to 3 or
// a minimum below 1.
void es4826_(const unsigned int* list, const void* rules, int* status) {
    auto call = HOST_ENTRY(list, rules, status);
    call.need(list), call.need(status);
    const auto* r = static_cast<const PLIST_fit_rules_t*>(rules);
    if (!hpl::list_of(*list) || !r || r->method < 0 || r->method > 3 || r->min_chars < 1) {
        *status = 1;
        return;
    }
    hpl::lists[*list].settings.rules = *r;
    *status = 0;
}

void es4827_(const unsigned int* list, const int* height_mode, const int* width_mode, const double* height_factor,
             const double* width_factor) {
    auto call = HOST_ENTRY(list, height_mode, width_mode);
    call.need(list), call.need(height_mode), call.need(width_mode), call.need(height_factor), call.need(width_factor);
    hpl::need_list(call, *list);
    // Zero and negative factors are accepted and stored; the fitting code skips a factor that is
    // not above 0.
    if (!std::isfinite(*height_factor) || !std::isfinite(*width_factor))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a fit factor is not finite");
    hpl::Settings& s = hpl::lists[*list].settings;
    s.height_mode = *height_mode, s.width_mode = *width_mode;
    s.height_factor = *height_factor, s.width_factor = *width_factor;
}

void ES_edit_report_modes(unsigned int list, TEXT_p_t text, int m1, int m2, int m3, int m4, int m5, int m6,
                          double value) {
    auto call = HOST_ENTRY(list, m1, m6, value);
    hpl::need_list(call, list);
    const int m[6] = {m1, m2, m3, m4, m5, m6};
    if (!hpl::modes_allowed(m, value))
        call.fail(HOST_ERR_BAD_ARGUMENT, "report modes %d %d %d %d %d, value %g", m1, m2, m3, m4, m6, value);
    // The heading is copied and measured before anything is stored, so a refused call leaves the
    // old modes complete. read_section applies the same length limit.
    std::string modes_text = hpl::text_of(text);
    if (modes_text.size() > PLIST_FORMAT_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a heading of more than 50 characters");
    hpl::List& l = hpl::lists[list];
    l.modes_text = std::move(modes_text);
    std::copy(m, m + 6, l.modes);
    l.modes_value = value;
}

void ES_read_report_modes(unsigned int list, TEXT_p_t* text, int modes[6], double* value) {
    auto call = HOST_ENTRY(list, text, modes, value);
    call.need(text), call.need(modes), call.need(value);
    const hpl::List& l = hpl::need_list(call, list);
    std::copy(l.modes, l.modes + 6, modes);
    *value = l.modes_value;
    *text = TEXT_create_string(l.sort_text.c_str());
}

void PLIST_ask_sort_of_pl(unsigned int list, int* second_sort, TEXT_p_t* text, int* report_mode, int* skip_level,
                          int* frozen) {
    auto call = HOST_ENTRY(list, second_sort, text, report_mode);
    call.need(second_sort), call.need(text), call.need(report_mode), call.need(skip_level), call.need(frozen);
    const hpl::List& l = hpl::need_list(call, list);
    *second_sort = l.second_sort;
    *text = TEXT_create_string(l.sort_text.c_str());
    *report_mode = l.report_mode, *skip_level = l.skip_level, *frozen = l.frozen;
}

void PLIST_set_sort_of_pl(unsigned int list, int second_sort, TEXT_p_t text, int report_mode, int skip_level,
                          int frozen) {
    auto call = HOST_ENTRY(list, second_sort, report_mode, skip_level);
    hpl::need_list(call, list);
    if (second_sort < 0 || second_sort > 4 || report_mode < 0 || report_mode > 2 || skip_level < 0 || frozen < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "sort settings %d %d %d %d", second_sort, report_mode, skip_level, frozen);
    std::string sort_text = hpl::text_of(text);
    hpl::List& l = hpl::lists[list];
    l.second_sort = second_sort;
    l.sort_text = std::move(sort_text);
    l.report_mode = report_mode, l.skip_level = skip_level;
    // The new sort settings are stored first, because refreezing picks the leading rows under the
    // new order. When the level is unchanged, the rows already frozen stay as they are, even if
    // the new order would choose others.
    if (frozen != l.frozen) {
        int f = 0;
        PLIST_set_frozen_level(list, frozen, &f);
    }
}

void PLIST_set_frozen_level(unsigned int list, int level, int* frozen) {
    auto call = HOST_ENTRY(list, level, frozen);
    call.need(frozen);
    const hpl::List& l = hpl::need_list(call, list);
    if (level < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "frozen level %d", level);
    // Thaw, then freeze the first `level` rows as they are now.
    hpl::List copy = l;
    // Clearing the frozen rows in a copy lets build_rows work out every row from the current
    // entries, while the list itself stays unchanged until the result is ready. Level 0 ends with
    // no frozen rows.
    copy.frozen_rows.clear();
    std::vector<hpl::Row> now = hpl::build_rows(copy);
    // A level beyond the number of rows freezes them all: level 10 on three rows stores and
    // answers 3.
    if (static_cast<std::size_t>(level) < now.size()) now.resize(static_cast<std::size_t>(level));
    for (hpl::Row& r : now) r.frozen = true;
    hpl::List& w = hpl::lists[list];
    w.frozen_rows = std::move(now);
    w.frozen = static_cast<int>(w.frozen_rows.size());
    *frozen = w.frozen;
}

void PLIST_set_rowmax_of_pl(unsigned int list, int rows) {
    auto call = HOST_ENTRY(list, rows);
    hpl::need_list(call, list);
    // 0 turns the separators off.
    if (rows < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "row maximum %d", rows);
    hpl::lists[list].settings.rowmax = rows;
}

void PLIST_set_rowpos_of_pl(unsigned int list, int position) {
    auto call = HOST_ENTRY(list, position);
    hpl::need_list(call, list);
    // The listing looks at the sign alone: negative positions list the rows in reverse.
    if (position != -2 && position != -1 && position != 1 && position != 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "row position %d", position);
    hpl::lists[list].settings.rowpos = position;
}

void PLIST_set_rowgap_of_pl(unsigned int list, int gap) {
    auto call = HOST_ENTRY(list, gap);
    hpl::need_list(call, list);
    if (gap < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "row gap %d", gap);
    hpl::lists[list].settings.rowgap = gap;
}

// Answers 0 for a live part occurrence that leads to a part and 1 for anything else. The tests run
// in this order so that the occurrence queries see only a live object.
int es4819_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object);
    return *object != 0 && hob::is_alive(*object) && OCC_is_part_occurrence(*object) && hpl::part_of(*object) != 0
               ? 0
               : 1;
}

void ES_add_to_report(unsigned int list, unsigned int object, int v1, int v2, double v3) {
    auto call = HOST_ENTRY(list, object, v1, v2);
    (void)v3;
    const hpl::List& l = hpl::need_list(call, list);
    call.live(object);
    if (!OCC_is_part_occurrence(object)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no part occurrence", object);
    // An occurrence is listed once at most. build_rows adds 1 to the quantity per entry, so a
    // duplicate would count the same occurrence twice.
    if (!hpl::in_list(l, object)) hpl::lists[list].entries.push_back(object);
}

// Rows stand for parts, not occurrences. The answer is 1 when a list in the object's own part has
// it as an entry and holds a frozen row for its part, even if the occurrence was added after the
// freeze.
int PLIST_ask_row_frozen(unsigned int object) {
    HOST_ENTRY(object);
    if (!hob::is_alive(object) || !OCC_is_part_occurrence(object)) return 0;
    const unsigned int part = hpl::part_of(object);
    for (unsigned int t : hob::objects_of_part(hob::require(object).part))
        if (const hpl::List* l = hpl::list_of(t); l && hpl::in_list(*l, object))
            for (const hpl::Row& r : l->frozen_rows)
                if (r.part == part) return 1;
    return 0;
}

// Takes the occurrence out of each list in its own part that holds it. Frozen rows are stored
// content and keep their quantities.
void es4831_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object);
    call.live(*object);
    for (unsigned int t : hob::objects_of_part(hob::require(*object).part))
        if (const hpl::List* l = hpl::list_of(t); l && hpl::in_list(*l, *object)) {
            std::vector<unsigned int>& e = hpl::lists[t].entries;
            e.erase(std::remove(e.begin(), e.end(), *object), e.end());
        }
}

void occ_ftn_part_occ_added_to_pl_(const unsigned int* occurrence) {
    auto call = HOST_ENTRY(occurrence);
    call.need(occurrence);
    call.live(*occurrence);
    ++hpl::members[*occurrence];
}

void occ_ftn_part_occ_del_from_pl_(const unsigned int* occurrence) {
    auto call = HOST_ENTRY(occurrence);
    call.need(occurrence);
    call.live(*occurrence);
    // The count stops at 0, so a removal without a matching addition changes nothing.
    if (hpl::memberships(*occurrence) > 0) --hpl::members[*occurrence];
}

void pl050a(const unsigned int* list, const int* mode, int* device) {
    auto call = HOST_ENTRY(list, mode, device);
    call.need(list), call.need(mode), call.need(device);
    const hpl::List& l = hpl::need_list(call, *list);
    if (*mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "listing mode %d", *mode);
    // All lines are laid out before the first goes out. Each line goes to g512_, and for device 0
    // to the listing window as well. A refused line ends the listing with its status, after the
    // earlier lines have already gone out.
    for (const std::string& line : hpl::listing_lines(l)) {
        int length = static_cast<int>(line.size()), status = 0;
        if (*device == 0) listUIprintf("%s\n", line.c_str());
        g512_(line.c_str(), &length, &status);
        if (status != 0) call.fail(status, "listing line refused");
    }
}

void pl040a(const unsigned int* list, const int* option, const double* position, unsigned int* note, int* status) {
    auto call = HOST_ENTRY(list, option, position, note);
    call.need(list), call.need(option), call.need(note), call.need(status);
    const hpl::List& l = hpl::need_list(call, *list);
    // A missing or non-finite position is answered with status 1 before a note is made or changed.
    if (!position || !std::isfinite(position[0]) || !std::isfinite(position[1])) {
        *status = 1;
        return;
    }
    std::string text;
    for (const std::string& line : hpl::listing_lines(l)) text += (text.empty() ? "" : "\n") + line;
    // The caller's note is rewritten only if it is alive and is the one recorded for this list.
    // Any other tag leads to a new note in the list's part, which then becomes the recorded one,
    // so a foreign note is not overwritten.
    unsigned int n = *note != 0 && hob::is_alive(*note) && *note == l.note ? *note : 0;
    if (n == 0) n = host::drawing::make_note(0, text, position[0], position[1], hob::require(*list).part);
    else host::drawing::set_note(n, text, position[0], position[1]);
    hpl::lists[*list].note = n;
    *status = 0;
}

// The recorded tag may outlive the note, so a note that is no longer alive is answered as 0.
void es4805_(const unsigned int* list, unsigned int* note) {
    auto call = HOST_ENTRY(list, note);
    call.need(list), call.need(note);
    const hpl::List& l = hpl::need_list(call, *list);
    *note = l.note != 0 && hob::is_alive(l.note) ? l.note : 0;
}

// Joins the values into the '|'-separated form that cell() takes apart: 2, "MATERIAL", "", 0, 1, 5
// gives "2|MATERIAL||0|1|5", of which cell() reads the first two parts. A kind outside 1 to 3
// answers status 1, but the text is still made.
void at3301(const int* kind, TEXT_p_t first, TEXT_p_t second, const int* v3, const int* v4, const int* v5,
            TEXT_p_t* out, int* status) {
    auto call = HOST_ENTRY(kind, v3, out, status);
    call.need(kind), call.need(v3), call.need(v4), call.need(v5), call.need(out), call.need(status);
    const std::string s = std::to_string(*kind) + "|" + hpl::text_of(first) + "|" + hpl::text_of(second) + "|" +
                          std::to_string(*v3) + "|" + std::to_string(*v4) + "|" + std::to_string(*v5);
    *out = TEXT_create_string(s.c_str());
    *status = *kind >= 1 && *kind <= 3 ? 0 : 1;
}

}  // extern "C"
