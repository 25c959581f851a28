// Tables of a part, their records, filters and the part-file section.
//
// The component keeps its own journal records: each change of a table
// (creation, a record linked or unlinked, a field appended, the cursor
// moved) records the step that takes it back, so a checkpoint costs nothing
// and a change costs the same whatever the size of its table.
#include "host/store/tables/tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::tables {
namespace {

namespace pf = host::part_file;
// An object a field names: saved as the object's number in the file.
struct Ref {
    // Zero stands for no object. The tag can outlast its object, so write_section and TBL_ask_tag
    // check that the object is alive before they use the tag.
    unsigned int tag = 0;
};
using Field = std::variant<int, double, std::string, Ref>;

// The table is set when the record is made and stays set after the record is unlinked, so an undo
// step can get from a record's id to its table without holding a reference to either.
struct Record {
    unsigned int table = 0;
    std::vector<Field> fields;
    // False for a record just made, a deleted one and a reference record. While it is true the id
    // stands in the table's order and, if the first field is text, in by_name as well.
    bool linked = false;  // stands in its table
    bool working = false; // a reference record (outside the model)
    // Where the record stood when last found in its table: tried first, so
    // that finding a record's row costs a look, unless records were
    // inserted or deleted before it since (the hint is checked, never
    // trusted).
    mutable std::size_t row_hint = 0;
};

// The order vector is the row sequence and by_name is an index over the same linked records, so a
// change to one must be matched in the other; link, unlink and append do this, and so do their
// undo steps. A cursor of -1 points at no row.
struct Table {
    int type = 0;
    unsigned int body = 0;
    unsigned int owner = 0;
    int cursor = -1;
    std::vector<unsigned int> order;
    // Records by first text (any order within a name).
    std::unordered_map<std::string, std::vector<unsigned int>> by_name;
};

// The name is a copy and the result a snapshot: records linked or deleted after filtering do not
// change it until TBL_filter_records runs again for this filter.
struct Filter {
    unsigned int table = 0;
    std::string name;
    std::vector<unsigned int> passed;  // in table order, once filtered
    bool filtered = false;
};

// One store serves the tables of different parts; TBL_cycle_tables tells them apart by asking each
// table's object for its part.
struct State {
    std::unordered_map<unsigned int, Table> tables;  // by table object
    std::unordered_map<unsigned int, Record> records;
    std::unordered_map<unsigned int, Filter> filters;
    std::vector<unsigned int> refs;  // reference records alive
    std::vector<unsigned int> table_order;  // creation order
    // One counter numbers records, reference records and filters, so an id of one sort is not also
    // an id of another. It starts at 1, which leaves 0 free to mean none in the cycling and lookup
    // calls.
    unsigned int next_id = 1;
};

// Made on first use, so the static initialisers here can run in any order, and not destroyed at
// exit.
State& state() {
    static State* s = new State;
    return *s;
}

class Component final : public ModelComponent {
public:
    const char* name() const override { return "tables"; }
    // The id counter is left as it is, so records made after a reset do not take the numbers of
    // those just cleared. Nothing is recorded for undo here.
    void reset() override {
        State& s = state();
        s.tables.clear();
        s.records.clear();
        s.filters.clear();
        s.refs.clear();
        s.table_order.clear();
    }
};
const bool registered = [] {
    static Component c;
    register_model_component(&c);
    return true;
}();

using journal::on_undo;

// The class is registered on the first call, which is the initialiser of kind_registered below at
// the latest; later calls return the same class.
OM_class_t table_class() {
    static const OM_class_t cls = objects::register_class("TBL_table_c", OM_CLASS_OBJECT);
    return cls;
}
const bool kind_registered = (part_rules::register_known_kind(table_class(), 0, 0, 0, "TBLS"), true);

// An entry in the map is not enough: it stays when the table's object dies, and only undo or a
// reset takes it out. So the object is checked as well.
Table& need_table(const Call& call, unsigned int table) {
    State& s = state();
    auto it = s.tables.find(table);
    if (it == s.tables.end() || !objects::is_alive(table)) call.dead_tag(table);
    return it->second;
}
// Accepts linked, deleted and reference records alike, which is why the append and ask calls work
// on all three. Calls that need a row go through need_linked instead.
Record& need_record(const Call& call, unsigned int record) {
    auto it = state().records.find(record);
    if (it == state().records.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "no record %u", record);
    return it->second;
}
Record& need_linked(const Call& call, unsigned int record) {
    Record& r = need_record(call, record);
    if (!r.linked) call.fail(HOST_ERR_BAD_ARGUMENT, "record %u stands in no table", record);
    return r;
}
// The kind is the position of the type in Field: 0 integer, 1 real, 2 text, 3 object. Checking it
// here means the std::get in the callers cannot throw.
const Field& need_field(const Call& call, const Record& r, int field, std::size_t kind) {
    if (field < 0 || static_cast<std::size_t>(field) >= r.fields.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "field %d out of range", field);
    const Field& f = r.fields[static_cast<std::size_t>(field)];
    if (f.index() != kind) call.fail(HOST_ERR_BAD_ARGUMENT, "field %d is of another kind", field);
    return f;
}

// Null when the record has no fields or its first field is not text; such a record has no name and
// is left out of by_name.
const std::string* first_text(const Record& r) {
    return !r.fields.empty() ? std::get_if<std::string>(&r.fields[0]) : nullptr;
}

void index_add(Table& t, unsigned int id, const Record& r) {
    if (const std::string* n = first_text(r)) t.by_name[*n].push_back(id);
}
// Finds the entry through the text now in field 0, so it must run while that field is still there.
// A name whose last record goes is dropped from the map, so the index holds no empty lists.
void index_remove(Table& t, unsigned int id, const Record& r) {
    const std::string* n = first_text(r);
    if (!n) return;
    auto it = t.by_name.find(*n);
    if (it == t.by_name.end()) return;
    auto& ids = it->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty()) t.by_name.erase(it);
}

// Tries the hint, then searches the whole order and stores what it found. With order {5, 8, 9} and
// a hint of 1 for record 9, order[1] is 8, so the search runs, returns 2 and sets the hint to 2.
// Gives -1 for an id that is unknown or not in this table.
int offset_in(const Table& t, unsigned int id) {
    auto rec = state().records.find(id);
    if (rec == state().records.end()) return -1;
    std::size_t& hint = rec->second.row_hint;
    if (hint < t.order.size() && t.order[hint] == id) return static_cast<int>(hint);
    auto it = std::find(t.order.begin(), t.order.end(), id);
    if (it == t.order.end()) return -1;
    hint = static_cast<std::size_t>(it - t.order.begin());
    return static_cast<int>(hint);
}

// The primitive changes, each recording its way back.
void link(unsigned int id, int row) {
    // Expects a row from 0 to the current count and a record that is not yet linked; the callers
    // see to both. Records behind the row move down by one and their hints go stale, which
    // offset_in repairs when they are next asked for.
    State& s = state();
    Record& r = s.records.at(id);
    Table& t = s.tables.at(r.table);
    t.order.insert(t.order.begin() + row, id);
    r.linked = true;
    r.row_hint = static_cast<std::size_t>(row);
    index_add(t, id, r);
    // The step holds the id alone and looks up the record and its table again when it runs. It
    // searches for the row rather than storing it.
    on_undo([id] {
        State& st = state();
        Record& rec = st.records.at(id);
        Table& tab = st.tables.at(rec.table);
        index_remove(tab, id, rec);
        tab.order.erase(std::find(tab.order.begin(), tab.order.end(), id));
        rec.linked = false;
    });
}
// Expects a linked record, since a row of -1 could not be erased. The record itself stays in the
// records map with its fields, because the undo step puts the same id back.
void unlink(unsigned int id) {
    State& s = state();
    Record& r = s.records.at(id);
    Table& t = s.tables.at(r.table);
    // The row has to be read before the erase: the undo step needs it to put the record back where
    // it stood.
    const int row = offset_in(t, id);
    index_remove(t, id, r);
    t.order.erase(t.order.begin() + row);
    r.linked = false;
    on_undo([id, row] {
        State& st = state();
        Record& rec = st.records.at(id);
        Table& tab = st.tables.at(rec.table);
        tab.order.insert(tab.order.begin() + row, id);
        rec.linked = true;
        index_add(tab, id, rec);
    });
}
// The record starts empty and unlinked. Undo erases it but does not give the number back, so the
// next record still gets a higher one.
unsigned int new_record(unsigned int table) {
    State& s = state();
    const unsigned int id = s.next_id++;
    s.records[id].table = table;
    on_undo([id] { state().records.erase(id); });
    return id;
}
void append(unsigned int id, Field f) {
    State& s = state();
    Record& r = s.records.at(id);
    // True when this field gives a linked record its name, as when TBL_insert_record is followed
    // by TBL_append_string. It is worked out before the push, because afterwards the fields are no
    // longer empty and f has been moved from.
    const bool indexed = r.linked && r.fields.empty() && std::holds_alternative<std::string>(f);
    r.fields.push_back(std::move(f));
    if (indexed) index_add(s.tables.at(r.table), id, r);
    // Reference records are outside the model, so their fields leave no undo step. They are not
    // linked either, so the indexing above does not touch them.
    if (r.working) return;
    on_undo([id, indexed] {
        State& st = state();
        Record& rec = st.records.at(id);
        // The index entry goes first: index_remove reads the name from field 0, which pop_back is
        // about to destroy.
        if (indexed) index_remove(st.tables.at(rec.table), id, rec);
        rec.fields.pop_back();
    });
}
// Does not check the row; TBL_set_table_cursor checks it first, and the delete and clear calls
// pass a value worked out from the count.
void set_cursor(unsigned int table, int row) {
    Table& t = state().tables.at(table);
    const int was = t.cursor;
    t.cursor = row;
    on_undo([table, was] { state().tables.at(table).cursor = was; });
}
// The tag goes into both tables and table_order, which must hold the same tags: the loops over
// table_order look each one up with at(), which throws on a missing entry.
void add_table(unsigned int tag, Table t) {
    State& s = state();
    s.tables[tag] = std::move(t);
    s.table_order.push_back(tag);
    on_undo([tag] {
        State& st = state();
        st.tables.erase(tag);
        st.table_order.erase(std::find(st.table_order.begin(), st.table_order.end(), tag));
    });
}

// Working data: reference records and filters (outside the model).
unsigned int new_working_id() { return state().next_id++; }

// ---- The part-file section "TBLS" ----
//
// u32 number of tables; per table: its object's number, type, the body's
// number, the owner table's number (0xFFFFFFFF: none), cursor, u32 number
// of records; per record a u32 number of fields and per field its kind
// (u8: 1 integer, 2 real, 3 text) and value. Tables whose body is not
// written are left out.

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    State& s = state();
    // The tables to write are gathered first because their number comes before the rows. A table
    // is left out when its object is dead, or when the object, its body or its owner table is not
    // being written.
    std::vector<unsigned int> kept;
    for (unsigned int tag : s.table_order) {
        const Table& t = s.tables.at(tag);
        if (objects::is_alive(tag) && ctx.written(tag) && ctx.written(t.body) &&
            (t.owner == 0 || ctx.written(t.owner)))
            kept.push_back(tag);
    }
    // Without tables to keep nothing is written at all, not even a zero count.
    if (kept.empty()) return;
    out.u32(static_cast<std::uint32_t>(kept.size()));
    for (unsigned int tag : kept) {
        const Table& t = s.tables.at(tag);
        out.u32(ctx.index(tag));
        out.i32(t.type);
        out.u32(ctx.index(t.body));
        out.u32(t.owner == 0 ? kNone : ctx.index(t.owner));
        out.i32(t.cursor);
        out.u32(static_cast<std::uint32_t>(t.order.size()));
        for (unsigned int id : t.order) {
            const Record& r = s.records.at(id);
            out.u32(static_cast<std::uint32_t>(r.fields.size()));
            for (const Field& f : r.fields) {
                // The kind byte is the position in Field plus one, so an integer is written as 1
                // and an object as 4. The order of the types in Field is therefore part of the
                // file format, and the cases in read_section must agree with it. A reference to an
                // object that is dead or not written goes out as kNone and comes back as tag 0.
                out.u8(static_cast<std::uint8_t>(f.index() + 1));
                if (const int* i = std::get_if<int>(&f)) out.i32(*i);
                else if (const double* d = std::get_if<double>(&f)) out.f64(*d);
                else if (const Ref* r = std::get_if<Ref>(&f))
                    out.u32(r->tag != 0 && objects::is_alive(r->tag) && ctx.written(r->tag) ? ctx.index(r->tag) : kNone);
                else out.str(std::get<std::string>(f));
            }
        }
    }
}

// Works in two passes: the whole section is decoded and checked into local data, and only then is
// the store changed. A malformed section therefore throws before any table or record is added.
void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    struct Read {
        unsigned int tag;
        Table table;
        std::vector<std::vector<Field>> records;
    };
    std::vector<Read> read;
    const std::uint32_t n = in.u32();
    // A table takes at least six 4-byte values: number, type, body, owner, cursor and record
    // count. With 48 bytes left, a count of 3 is refused before the loop starts.
    if (n > in.left() / 24) throw pf::FormatError("table count beyond the section");
    for (std::uint32_t i = 0; i < n; ++i) {
        Read r;
        r.tag = ctx.tag_of(in.u32());
        // The table objects must exist by now: this section adds content to them and does not
        // create them.
        const objects::Object* o = objects::find(r.tag);
        if (!o || o->cls != table_class()) throw pf::FormatError("a table row for an object that is no table");
        r.table.type = in.i32();
        r.table.body = ctx.tag_of(in.u32());
        const std::uint32_t owner = in.u32();
        r.table.owner = owner == kNone ? 0 : ctx.tag_of(owner);
        // The owner is checked by the class of its object, not against the tables read so far, so
        // the order of tables in the section does not matter for it.
        if (r.table.owner != 0) {
            const objects::Object* w = objects::find(r.table.owner);
            if (!w || w->cls != table_class() || r.table.owner == r.tag)
                throw pf::FormatError("a table kept beside an object that is no other table");
        }
        r.table.cursor = in.i32();
        const std::uint32_t count = in.u32();
        // Even an empty record takes 4 bytes for its field count, which bounds the number of
        // records by the bytes left.
        if (count > in.left() / 4) throw pf::FormatError("record count beyond the section");
        // With 3 records the cursor may be -1, 0, 1 or 2; for an empty table only -1 passes.
        if (r.table.cursor < -1 || r.table.cursor >= static_cast<int>(count))
            throw pf::FormatError("cursor out of the table");
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t nf = in.u32();
            // A field takes at least its kind byte, so there cannot be more fields than bytes
            // left.
            if (nf > in.left()) throw pf::FormatError("field count beyond the section");
            std::vector<Field> fields;
            for (std::uint32_t f = 0; f < nf; ++f) {
                switch (in.u8()) {
                    case TBL_FIELD_INT: fields.emplace_back(in.i32()); break;
                    case TBL_FIELD_REAL: fields.emplace_back(in.f64()); break;
                    case TBL_FIELD_TEXT: fields.emplace_back(in.str()); break;
                    case TBL_FIELD_TAG: {
                        const std::uint32_t n = in.u32();
                        fields.emplace_back(Ref{n == kNone ? 0 : ctx.tag_of(n)});
                        break;
                    }
                    default: throw pf::FormatError("unknown field kind");
                }
            }
            r.records.push_back(std::move(fields));
        }
        // A second row for the same object would overwrite the first in the map and put its tag
        // into table_order twice.
        for (const Read& before : read)
            if (before.tag == r.tag) throw pf::FormatError("table given twice");
        read.push_back(std::move(r));
    }
    for (Read& r : read) {
        // The table goes in before its records because link looks it up by tag. Its cursor is
        // already set although the order is still empty; the links below fill the rows it was
        // checked against.
        add_table(r.tag, std::move(r.table));
        int row = 0;
        for (auto& fields : r.records) {
            const unsigned int id = new_record(r.tag);
            // The fields are appended before the record is linked, so append does no indexing and
            // link enters the finished record under its name once.
            for (Field& f : fields) append(id, std::move(f));
            link(id, row++);
        }
    }
}

const bool section_registered =
    (pf::register_section({{'T', 'B', 'L', 'S'}, write_section, read_section}), true);

}  // namespace

// Empty for an unknown record as well as for one without a text in its first field, so a caller
// cannot tell the two from an empty name.
std::string name_of(unsigned int record) {
    auto it = state().records.find(record);
    if (it == state().records.end()) return {};
    const std::string* n = first_text(it->second);
    return n ? *n : std::string{};
}

std::size_t count_named(unsigned int table, std::string_view name) {
    auto it = state().tables.find(table);
    if (it == state().tables.end()) return 0;
    auto n = it->second.by_name.find(std::string(name));
    return n == it->second.by_name.end() ? 0 : n->second.size();
}

// The index keeps ids in no particular order, so the rows are looked up and sorted. If by_name
// gives {9, 4} with 9 in row 3 and 4 in row 1, the pairs sort to (1, 4), (3, 9) and the result is
// {4, 9}. An unknown table or name gives an empty list.
std::vector<unsigned int> records_named(unsigned int table, std::string_view name) {
    std::vector<unsigned int> out;
    auto it = state().tables.find(table);
    if (it == state().tables.end()) return out;
    const Table& t = it->second;
    auto n = t.by_name.find(std::string(name));
    if (n == t.by_name.end()) return out;
    std::vector<std::pair<int, unsigned int>> rows;
    rows.reserve(n->second.size());
    for (unsigned int id : n->second) rows.emplace_back(offset_in(t, id), id);
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) out.push_back(row.second);
    return out;
}

// Goes through the creation order from the back, so the newest match wins. An owner of 0 accepts
// tables with any owner, not just those without one. Returns 0 when there is no match.
unsigned int last_table(unsigned int body, int type, unsigned int owner) {
    const State& s = state();
    for (auto it = s.table_order.rbegin(); it != s.table_order.rend(); ++it) {
        const Table& t = s.tables.at(*it);
        if (t.body == body && t.type == type && (owner == 0 || t.owner == owner) && objects::is_alive(*it)) return *it;
    }
    return 0;
}

// Takes the id of a filter or of a reference record and does nothing for any other id. The record
// is erased only when the id is found in refs, so a model record passed by mistake is kept.
void drop_working(unsigned int id) noexcept {
    State& s = state();
    s.filters.erase(id);
    auto at = std::find(s.refs.begin(), s.refs.end(), id);
    if (at != s.refs.end()) {
        s.refs.erase(at);
        s.records.erase(id);
    }
}

std::size_t working_items() {
    return state().filters.size() + state().refs.size();
}

}  // namespace host::tables

namespace ht = host::tables;

extern "C" {

unsigned int TBL_create_table(unsigned int part, unsigned int body, int type, unsigned int owner) {
    host::Call call = HOST_ENTRY(part, body, type, owner);
    const host::objects::Object& p = call.live(part);
    if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    call.live(body);
    // An owner has to be a live table, while the body may be any live object.
    if (owner != 0) ht::need_table(call, owner);
    const unsigned int tag = host::objects::create({.cls = ht::table_class(), .part = part});
    ht::Table t;
    t.type = type;
    t.body = body;
    t.owner = owner;
    ht::add_table(tag, std::move(t));
    return tag;
}

// Answers 0 for an unknown or dead tag where the ask calls below would fail.
int TBL_is_table(unsigned int object) {
    return ht::state().tables.count(object) != 0 && host::objects::is_alive(object) ? 1 : 0;
}

unsigned int TBL_cycle_tables(unsigned int part, unsigned int table) {
    host::Call call = HOST_ENTRY(part, table);
    const host::objects::Object& p = call.live(part);
    if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    const std::vector<unsigned int>& order = ht::state().table_order;
    auto it = order.begin();
    if (table != 0) {
        // The given table marks a place in the creation order and is not itself checked for being
        // alive, so cycling can go on from a table whose object has died since. The loop after it
        // skips dead tables and those of other parts.
        it = std::find(order.begin(), order.end(), table);
        if (it == order.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is no table", table);
        ++it;
    }
    for (; it != order.end(); ++it)
        if (host::objects::is_alive(*it) && host::objects::require(*it).part == part) return *it;
    return 0;
}

int TBL_ask_table_type(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    return ht::need_table(call, table).type;
}

unsigned int TBL_ask_table_body(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    return ht::need_table(call, table).body;
}

unsigned int TBL_ask_table_owner(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    return ht::need_table(call, table).owner;
}

int TBL_ask_table_cursor(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    return ht::need_table(call, table).cursor;
}

void TBL_set_table_cursor(unsigned int table, int row) {
    host::Call call = HOST_ENTRY(table, row);
    const ht::Table& t = ht::need_table(call, table);
    if (row < -1 || row >= static_cast<int>(t.order.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "row %d", row);
    ht::set_cursor(table, row);
}

int TBL_ask_table_count(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    return static_cast<int>(ht::need_table(call, table).order.size());
}

unsigned int TBL_insert_record(unsigned int table, int row) {
    host::Call call = HOST_ENTRY(table, row);
    const ht::Table& t = ht::need_table(call, table);
    // A row equal to the count is allowed and puts the record at the end: with 3 records, 0 to 3
    // are valid. The cursor keeps its number, so after an insert at or above it, it points at the
    // record before the one it was on.
    if (row < 0 || row > static_cast<int>(t.order.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "row %d", row);
    const unsigned int id = ht::new_record(table);
    ht::link(id, row);
    return id;
}

unsigned int TBL_ask_record_at(unsigned int table, int row) {
    host::Call call = HOST_ENTRY(table, row);
    const ht::Table& t = ht::need_table(call, table);
    // A row outside the table answers 0 instead of failing, so a caller can walk the rows upward
    // until it gets 0.
    if (row < 0 || row >= static_cast<int>(t.order.size())) return 0;
    return t.order[static_cast<std::size_t>(row)];
}

int TBL_ask_record_offset(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    const ht::Record& r = ht::need_linked(call, record);
    return ht::offset_in(ht::state().tables.at(r.table), record);
}

unsigned int TBL_ask_record_table(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    return ht::need_record(call, record).table;
}

void TBL_delete_record(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    const ht::Record& r = ht::need_linked(call, record);
    ht::need_table(call, r.table);
    const unsigned int table = r.table;
    ht::unlink(record);
    const ht::Table& t = ht::state().tables.at(table);
    // Only a cursor past the new end is moved. With 3 records and the cursor at 2, a delete leaves
    // 2 records and moves it to 1; deleting the last remaining record moves it from 0 to -1.
    if (t.cursor >= static_cast<int>(t.order.size())) ht::set_cursor(table, static_cast<int>(t.order.size()) - 1);
}

void TBL_clear_table(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    // The records are taken from the back, so no other record has to move and the undo steps, run
    // in reverse, put them back at the end one after another. The cursor is set once, after the
    // table is empty.
    ht::need_table(call, table);
    while (!ht::state().tables.at(table).order.empty()) ht::unlink(ht::state().tables.at(table).order.back());
    if (ht::state().tables.at(table).cursor != -1) ht::set_cursor(table, -1);
}

void TBL_append_int(unsigned int record, int value) {
    host::Call call = HOST_ENTRY(record, value);
    ht::need_record(call, record);
    ht::append(record, value);
}

void TBL_append_real(unsigned int record, double value) {
    host::Call call = HOST_ENTRY(record, value);
    ht::need_record(call, record);
    ht::append(record, value);
}

void TBL_append_tag(unsigned int record, unsigned int object) {
    host::Call call = HOST_ENTRY(record, object);
    ht::need_record(call, record);
    // Zero is accepted as a reference to nothing; any other tag must be live when it is appended.
    if (object != 0) call.live(object);
    ht::append(record, ht::Ref{object});
}

void TBL_append_string(unsigned int record, const char* text) {
    host::Call call = HOST_ENTRY_TEXT(text, record);
    call.need(text, "text");
    ht::need_record(call, record);
    ht::append(record, std::string(text));
}

int TBL_ask_field_count(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    return static_cast<int>(ht::need_record(call, record).fields.size());
}

int TBL_ask_field_kind(unsigned int record, int field) {
    host::Call call = HOST_ENTRY(record, field);
    const ht::Record& r = ht::need_record(call, record);
    if (field < 0 || static_cast<std::size_t>(field) >= r.fields.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "field %d out of range", field);
    // Gives the kind numbers used in the part file, one higher than the ones need_field expects: a
    // real is 2 here and 1 there.
    return static_cast<int>(r.fields[static_cast<std::size_t>(field)].index()) + 1;
}

int TBL_ask_int(unsigned int record, int field) {
    host::Call call = HOST_ENTRY(record, field);
    return std::get<int>(ht::need_field(call, ht::need_record(call, record), field, 0));
}

double TBL_ask_real(unsigned int record, int field) {
    host::Call call = HOST_ENTRY(record, field);
    return std::get<double>(ht::need_field(call, ht::need_record(call, record), field, 1));
}

unsigned int TBL_ask_tag(unsigned int record, int field) {
    host::Call call = HOST_ENTRY(record, field);
    const unsigned int tag = std::get<ht::Ref>(ht::need_field(call, ht::need_record(call, record), field, 3)).tag;
    // The object may have died since the tag was appended. The caller then gets 0, while the field
    // keeps its tag.
    return tag != 0 && host::objects::is_alive(tag) ? tag : 0;
}

char* TBL_ask_string(unsigned int record, int field) {
    host::Call call = HOST_ENTRY(record, field);
    return SM_string_copy(std::get<std::string>(ht::need_field(call, ht::need_record(call, record), field, 2)).c_str());
}

unsigned int TBL_create_ref_record(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    ht::need_table(call, table);
    // Working data: made outside the journal, deleted by its caller.
    const unsigned int id = ht::new_working_id();
    ht::Record& r = ht::state().records[id];
    r.table = table;
    r.working = true;
    ht::state().refs.push_back(id);
    return id;
}

void TBL_delete_ref_record(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    auto& refs = ht::state().refs;
    // Looks in refs rather than in the records map, so a model record cannot be erased here behind
    // the journal's back.
    auto at = std::find(refs.begin(), refs.end(), record);
    if (at == refs.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "no reference record %u", record);
    refs.erase(at);
    ht::state().records.erase(record);
}

unsigned int TBL_set_table_filter(unsigned int table, int options, unsigned int ref_record, int kind) {
    host::Call call = HOST_ENTRY(table, options, ref_record, kind);
    ht::need_table(call, table);
    const ht::Record& ref = ht::need_record(call, ref_record);
    if (kind != TBL_FILTER_BY_NAME) call.fail(HOST_ERR_BAD_ARGUMENT, "filter kind %d", kind);
    if (options != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "filter options %d", options);
    // Any record whose first field is text can supply the name, a linked one included. The text is
    // copied into the filter, so the reference record may be deleted straight afterwards.
    const std::string* name = ht::first_text(ref);
    if (!name) call.fail(HOST_ERR_BAD_ARGUMENT, "the reference record holds no name");
    const unsigned int id = ht::new_working_id();
    ht::Filter& f = ht::state().filters[id];
    f.table = table;
    f.name = *name;
    return id;
}

void TBL_filter_records(unsigned int filter) {
    host::Call call = HOST_ENTRY(filter);
    auto it = ht::state().filters.find(filter);
    if (it == ht::state().filters.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "no filter %u", filter);
    ht::Filter& f = it->second;
    // Called for its check alone: records_named would answer a dead table with its old records
    // instead of failing.
    const ht::Table& t = ht::need_table(call, f.table);
    (void)t;
    f.passed = ht::records_named(f.table, f.name);
    f.filtered = true;
}

int TBL_ask_filter_count(unsigned int filter) {
    host::Call call = HOST_ENTRY(filter);
    auto it = ht::state().filters.find(filter);
    // A filter that has not run yet is refused rather than counted as 0, so 0 here means that no
    // record had the name.
    if (it == ht::state().filters.end() || !it->second.filtered)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no filtered filter %u", filter);
    return static_cast<int>(it->second.passed.size());
}

void TBL_delete_filter(unsigned int filter) {
    host::Call call = HOST_ENTRY(filter);
    if (ht::state().filters.erase(filter) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no filter %u", filter);
}

// Direction 0 goes forward and 1 backward; record 0 asks for the first or last, and a result of 0
// marks the end. With rows {7, 9, 12}, record 9 gives 12 forward and 7 backward, and 12 forward
// gives 0.
unsigned int TBL_cycle_records(unsigned int table, unsigned int record, int direction, unsigned int filter) {
    host::Call call = HOST_ENTRY(table, record, direction, filter);
    const ht::Table& t = ht::need_table(call, table);
    if (direction != 0 && direction != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "direction %d", direction);
    const std::vector<unsigned int>* seq = &t.order;
    if (filter != 0) {
        auto it = ht::state().filters.find(filter);
        if (it == ht::state().filters.end() || it->second.table != table)
            call.fail(HOST_ERR_BAD_ARGUMENT, "no filter %u of table %u", filter, table);
        // A filter runs by itself on its first use; after that its stored result is cycled as it
        // is.
        if (!it->second.filtered) TBL_filter_records(filter);
        seq = &it->second.passed;
    }
    // Must come before front() and back(), which need at least one element. An empty sequence
    // gives 0 whatever record was passed.
    if (seq->empty()) return 0;
    if (record == 0) return direction == 0 ? seq->front() : seq->back();
    auto at = seq->end();
    if (filter == 0) {
        // Without a filter the row comes from offset_in, which usually answers from the hint. The
        // table and linked checks come first because offset_in would give -1 for a record outside
        // this table, and that is no valid position.
        const auto rec = ht::state().records.find(record);
        if (rec != ht::state().records.end() && rec->second.table == table && rec->second.linked)
            at = seq->begin() + ht::offset_in(t, record);
    } else {
        at = std::find(seq->begin(), seq->end(), record);
    }
    if (at == seq->end()) call.fail(HOST_ERR_BAD_ARGUMENT, "record %u is not cycled", record);
    if (direction == 0) return ++at == seq->end() ? 0 : *at;
    return at == seq->begin() ? 0 : *--at;
}

}  // extern "C"
