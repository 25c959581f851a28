// The part library (host/apps/partlib/partlib.h).
#include "host/apps/partlib/partlib.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/handout.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"

// Opens part-library catalogues kept in SQLite files and answers C calls about them through
// integer handles. A library is loaded first: its views, node trees and table list are read and
// checked into memory, while its tables get handles but stay unloaded. Views and tables are then
// loaded from the library, and queries for cells need a table that is loaded whole. Matching asks
// the database itself, so it also works on unloaded tables. One State holds libraries, views,
// nodes, tables and the result blocks handed out, and unloading a library also ends its views,
// nodes and tables.
HOST_CODE_TEXTS(HOST_EPLIB_CODES);

namespace host::partlib {
namespace {

// ---- SQLite, read-only ----

struct DbClose {
    // The v2 form puts off the real close until the last statement on the connection is finalized,
    // so a Query that outlives the handle for a moment does no harm. It also accepts null.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct StmtFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// A prepared statement; a failure to prepare or step raises `code`.
class Query {
public:
    // Opening a file does not read its header, so a file that is no database first shows itself
    // when a statement is prepared or stepped. That is why both places turn SQLITE_NOTADB into its
    // own code and use `code` for the rest. The Call is kept by reference and must outlive the
    // Query.
    Query(const Call& call, sqlite3* db, const std::string& sql, int code = EPLIB_ERR_DAMAGED) : call_(call), code_(code) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            // The code is read before the finalize, which could replace it. The statement is
            // finalized by hand because s_ does not own it yet and a raise from a constructor runs
            // no destructor for this object.
            const int err = sqlite3_errcode(db);
            sqlite3_finalize(s);
            call.fail(err == SQLITE_NOTADB ? EPLIB_ERR_NOT_A_DATABASE : code_, "%s", sqlite3_errmsg(db));
        }
        s_.reset(s);
    }
    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the text, so the argument may be a temporary.
    Query& bind(int i, const std::string& text) {
        sqlite3_bind_text(s_.get(), i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int i, double v) {
        sqlite3_bind_double(s_.get(), i, v);
        return *this;
    }
    Query& bind(int i, long long v) {
        sqlite3_bind_int64(s_.get(), i, v);
        return *this;
    }
    // True when a row is ready to read, false at the end. Any other result raises, so a loop over
    // next() cannot mistake a failed read for the end of the rows.
    bool next() {
        const int rc = sqlite3_step(s_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3* db = sqlite3_db_handle(s_.get());
        call_.fail(rc == SQLITE_NOTADB ? EPLIB_ERR_NOT_A_DATABASE : code_, "%s", sqlite3_errmsg(db));
    }
    long long integer(int i) const { return sqlite3_column_int64(s_.get(), i); }
    // Ask for null or type before text() on the same column: reading a number as text converts it
    // in place, and the type reported afterwards is undefined.
    bool null(int i) const { return sqlite3_column_type(s_.get(), i) == SQLITE_NULL; }
    int type(int i) const { return sqlite3_column_type(s_.get(), i); }
    double real(int i) const { return sqlite3_column_double(s_.get(), i); }
    // The text pointer is taken before the byte count, the order in which SQLite guarantees that
    // the count belongs to the converted text. A null column gives an empty string, so callers
    // that must tell the two apart ask null() first.
    std::string text(int i) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_.get(), i));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_.get(), i))) : std::string();
    }

private:
    const Call& call_;
    int code_;
    std::unique_ptr<sqlite3_stmt, StmtFinalize> s_;
};

// The shortest text that reads back as the number.
std::string number_text(double v) {
    char buf[64];
    // With no format given, to_chars takes the shorter of fixed and scientific notation, and fixed
    // on a tie: 10.0 becomes "10", but 100000.0 becomes "1e+05" (5 characters against 6). The
    // result has no ending zero, hence the length from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The number of a text read whole, or none.
std::optional<double> read_number(const char* text) {
    // Null and empty texts are no number, so a catalogue key that is missing and reads as empty
    // ends up here too.
    if (!text || !*text) return std::nullopt;
    double v = 0;
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, v);
    // The whole text must be used up, so "12mm" is refused though its start parses. from_chars
    // skips no leading blanks and takes no plus sign, so " 12" and "+12" are refused as well. It
    // does accept "inf" and "nan", which the last test keeps out.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// ---- The catalogue in memory ----

struct Column {
    // Kept to EPLIB_MAX_NAME_CHARS bytes by read_header, which the fixed-size copy in
    // EPLIB_ask_part_table_columns depends on.
    std::string name;
    int kind = EPLIB_KIND_TEXT;
    bool characteristic = false;
};

// One node of a view as the catalogue describes it. It carries no handle: several loaded views may
// share it, each with its own handles.
struct Node {
    long long id = 0;
    long long parent = 0;  // 0: the top node
    std::string ident, name, bitmap, filter, table_name;
    // Set when the file's table name is not null, which keeps a node without a table apart from
    // one whose table name is merely empty.
    bool has_table = false;
    std::vector<std::size_t> children;  // indices in the view's nodes, in order
};

struct ViewData {
    long long id = 0;
    std::string name;
    std::vector<Node> nodes;  // nodes[0] is the top node
};

// A table exists under its handle from the loading of its library to the unloading of it; only
// `state` and the fields below it come and go.
struct Table {
    int library = 0;
    long long id = 0;
    std::string name;
    int state = 0;  // 0 not loaded, 1 header, 2 whole
    std::string description;
    std::vector<Column> columns;
    // Valid from state 1 on. While the table is unloaded it is 0, whatever the file holds.
    int n_rows = 0;
    std::vector<std::string> cells;  // whole: n_rows * columns
};

// Owns the open database for as long as it is loaded, since rows and matches are read from it
// later. `tables` and `loaded_views` hold only handles; the objects themselves are in State.
struct Library {
    Db db;
    std::string file;
    std::string name, external, default_view, current_view;
    int type = 0;
    std::vector<ViewData> views;
    std::vector<int> tables;  // handles, in the catalogue's table order
    std::vector<int> loaded_views;
    // The sum of the rows of all its tables, counted once at load, so it does not depend on which
    // tables are loaded now.
    long long n_parts = 0;
};

// A view opened by a caller. It copies nothing from the catalogue but points to it by index, which
// works because a library's views do not change after reading.
struct LoadedView {
    int library = 0;
    std::size_t view = 0;        // index in the library's views
    std::vector<int> node_handles;  // by node index
};

struct LoadedNode {
    int view = 0;
    std::size_t node = 0;
};

struct State {
    // One counter serves libraries, views, nodes and tables, so a handle of one kind is never a
    // valid handle of another. reset() leaves it alone, so handles from before a reset are not
    // given out again.
    int next_handle = 1;
    std::map<int, Library> libraries;
    // Handles in the order of loading, which decides the library that wins when a table name
    // occurs in more than one.
    std::vector<int> library_order;
    std::map<int, LoadedView> views;
    std::map<int, LoadedNode> nodes;
    std::map<int, Table> tables;
    std::map<const void*, int> results;  // handed-out match blocks and their counts

    void reset() {
        // The blocks of match results belong to the memory service, which
        // a reset clears on its own.
        libraries.clear();
        library_order.clear();
        views.clear();
        nodes.clear();
        tables.clear();
        results.clear();
    }
};

State& st() { return host::service_state<State>("partlib"); }
// Calls st() during static initialisation, so the state is asked for before the first entry point
// runs.
const bool registered = (st(), true);

// Turns a handle into its object or raises. The reference points into a std::map, so it survives
// later insertions and lasts until that entry is erased.
template <class Map>
auto& find(const Call& call, Map& map, int handle, const char* what) {
    const auto it = map.find(handle);
    if (it == map.end()) call.fail(EPLIB_ERR_UNKNOWN_HANDLE, "%d is not a loaded %s", handle, what);
    return it->second;
}

Library& library_of(const Call& call, int handle) { return find(call, st().libraries, handle, "part library"); }
LoadedView& view_of(const Call& call, int handle) { return find(call, st().views, handle, "part-library view"); }
Table& table_of(const Call& call, int handle) { return find(call, st().tables, handle, "part table"); }

// Goes from the node handle to its loaded view, then to the library and the catalogue's node. The
// inner lookups use at() because end_view erases node handles together with their view, and a
// library ends its views before it goes.
const Node& node_of(const Call& call, int handle) {
    const LoadedNode& n = find(call, st().nodes, handle, "part-library view node");
    const LoadedView& v = st().views.at(n.view);
    return st().libraries.at(v.library).views[v.view].nodes[n.node];
}

// Also called for its check alone, with the result unused: callers test their outputs this way
// before doing the work and write to them at the end.
template <class T>
T& out(const Call& call, T* pointer) {
    if (!pointer) call.fail(EPLIB_ERR_NULL_ARGUMENT, "an output is null");
    return *pointer;
}

void need_text(const Call& call, const char* text) {
    if (!text) call.fail(EPLIB_ERR_NULL_ARGUMENT, "a text argument is null");
}

// Hands out one text.
int give_text(const Call& call, char** where, const std::string& text) {
    char*& o = out(call, where);
    memory::Handout h;
    o = h.text(text);
    h.done();
    return 0;
}

// Does not check `where`, so callers pass it through out() first.
int give_texts(char*** where, const std::vector<std::string>& texts) {
    memory::Handout h;
    *where = h.texts(texts);
    h.done();
    return 0;
}

int* give_ints(const std::vector<int>& values) {
    // No values give a null pointer and no block, so a caller sees a count of 0 with null, as for
    // the subnodes of a leaf.
    if (values.empty()) return nullptr;
    auto* o = static_cast<int*>(SM_alloc(values.size() * sizeof(int)));
    std::copy(values.begin(), values.end(), o);
    return o;
}

// ---- Reading a catalogue ----

void damaged(const Call& call, const std::string& file, const char* what) {
    // fail raises and does not come back, and callers count on that: read_catalogue uses the
    // parsed type right after a check that ends here.
    call.fail(EPLIB_ERR_DAMAGED, "%s: %s", file.c_str(), what);
}

// A table name cannot be bound as a parameter, so it is built from the integer id: table 7 has its
// rows in eplib_rows_7.
std::string rows_table(long long id) { return "eplib_rows_" + std::to_string(id); }

// Reads and checks everything about a library except its columns and rows. It touches no shared
// state, so a raise leaves nothing behind but the closing of the database. The ids and names of
// the tables come back in `tables`, because their handles are given only once the whole load has
// succeeded.
Library read_catalogue(const Call& call, const char* file_name, std::vector<std::pair<long long, std::string>>& tables) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_name, ec))
        call.fail(EPLIB_ERR_FILE_NOT_FOUND, "%s is not a file", file_name);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_name, &raw, SQLITE_OPEN_READONLY, nullptr);
    Library lib;
    // Owned before the result is looked at: SQLite usually returns a connection even when opening
    // fails, and it must be closed too.
    lib.db.reset(raw);
    if (rc != SQLITE_OK) call.fail(EPLIB_ERR_NOT_A_DATABASE, "%s cannot be opened", file_name);
    lib.file = file_name;
    sqlite3* db = lib.db.get();

    // The version first: a database of another kind is of another version.
    {
        // Asks the schema whether the table is there. Selecting from a missing table would fail in
        // prepare and be reported as damage, when the file is simply a database of another kind.
        Query has(call, db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='eplib_catalogue'");
        has.next();
        if (has.integer(0) == 0) call.fail(EPLIB_ERR_WRONG_VERSION, "%s holds no catalogue", file_name);
    }
    std::map<std::string, std::string> keys;
    for (Query q(call, db, "SELECT key, value FROM eplib_catalogue"); q.next();) keys[q.text(0)] = q.text(1);
    // A missing key reads as empty text, which equals no number, so a catalogue without a version
    // is refused here as well.
    if (keys["schema_version"] != std::to_string(EPLIB_SCHEMA_VERSION))
        call.fail(EPLIB_ERR_WRONG_VERSION, "%s is of schema version \"%s\"", file_name, keys["schema_version"].c_str());
    const auto type = read_number(keys["type"].c_str());
    // The type must be a whole number: "2" passes, "2.5" and a missing key do not.
    if (!type || *type != std::floor(*type) || keys["name"].empty()) damaged(call, lib.file, "no name or type");
    lib.type = static_cast<int>(*type);
    lib.name = keys["name"];
    lib.external = keys["external"];
    lib.default_view = lib.current_view = keys["default_view"];

    for (Query q(call, db, "SELECT view_id, name FROM eplib_views ORDER BY seq, view_id"); q.next();)
        lib.views.push_back(ViewData{q.integer(0), q.text(1), {}});
    if (lib.views.empty()) damaged(call, lib.file, "no views");
    // Together with the check in EPLIB_set_plib_view_name this keeps a rule: current_view is at
    // all times the name of one of the views. EPLIB_load_part_library_view searches without an end
    // test and relies on it.
    bool default_found = false;
    for (const ViewData& v : lib.views) default_found = default_found || v.name == lib.default_view;
    if (!default_found) damaged(call, lib.file, "the default view is none of its views");

    for (Query q(call, db, "SELECT table_id, name FROM eplib_tables ORDER BY table_id"); q.next();)
        tables.emplace_back(q.integer(0), q.text(1));

    for (ViewData& v : lib.views) {
        // From node id to position in v.nodes. Ids are the file's own and need not be dense, while
        // the links in memory are positions.
        std::map<long long, std::size_t> index;
        Query q(call, db,
                "SELECT node_id, parent_id, ident, name, bitmap, filter, table_name FROM eplib_nodes "
                "WHERE view_id = ? ORDER BY parent_id IS NOT NULL, seq, node_id");
        q.bind(1, v.id);
        while (q.next()) {
            Node n;
            n.id = q.integer(0);
            // Null is asked before the value is read. Null becomes 0, the mark of the top node,
            // and the query sorts null parents first so that the top lands at position 0.
            n.parent = q.null(1) ? 0 : q.integer(1);
            n.ident = q.text(2);
            n.name = q.text(3);
            n.bitmap = q.text(4);
            n.filter = q.text(5);
            n.has_table = !q.null(6);
            n.table_name = q.text(6);
            // The first node must have no parent and every later one must have one. On the first
            // row both sides are true and it passes; a second row without a parent gives false
            // against true and is refused, as is a first row with a parent.
            if (v.nodes.empty() != (n.parent == 0)) damaged(call, lib.file, "a view has no top node or two");
            if (n.has_table) {
                bool known = false;
                for (const auto& t : tables) known = known || t.second == n.table_name;
                if (!known) damaged(call, lib.file, "a node names a table that is not there");
            }
            index[n.id] = v.nodes.size();
            v.nodes.push_back(std::move(n));
        }
        if (v.nodes.empty()) damaged(call, lib.file, "a view has no nodes");
        // Parents come in any order in the file: link once all are read,
        // the children in their order (seq) as read.
        for (std::size_t i = 1; i < v.nodes.size(); ++i) {
            const auto p = index.find(v.nodes[i].parent);
            // The second test catches a node that is its own parent. Longer loops are left to the
            // walk below.
            if (p == index.end() || p->second == i) damaged(call, lib.file, "a node's parent is not in its view");
            v.nodes[p->second].children.push_back(i);
        }
        // Every node reached from the top once (no cycles, nothing apart).
        std::vector<std::size_t> stack{0};
        // Each node but the top is in exactly one children list and the top is in none, so a loop
        // can only lie apart from the top. If A and B name each other as parent beside the top,
        // the walk reaches 1 node of 3 and the view is refused. The traversal of views needs this
        // to end.
        std::size_t reached = 0;
        while (!stack.empty() && reached <= v.nodes.size()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            ++reached;
            for (std::size_t c : v.nodes[i].children) stack.push_back(c);
        }
        if (reached != v.nodes.size()) damaged(call, lib.file, "a view's nodes form no tree");
    }
    return lib;
}

// The header of a table from its catalogue.
// The columns, and the number of rows unless only the columns are wanted.
void read_header(const Call& call, sqlite3* db, Table& t, const std::string& file, bool count_rows = true) {
    // Built aside and moved into the table only after the checks, so a bad column leaves t.columns
    // as it was.
    std::vector<Column> columns;
    // The position in this order is the column's index everywhere, and also the number in the rows
    // table: columns with seq 10, 20 and 30 are stored as c0, c1 and c2.
    Query q(call, db, "SELECT name, kind, characteristic FROM eplib_columns WHERE table_id = ? ORDER BY seq");
    q.bind(1, t.id);
    int part_files = 0;
    while (q.next()) {
        Column c{q.text(0), static_cast<int>(q.integer(1)), q.integer(2) != 0};
        // The name's size is in bytes, not characters as read. An empty name is refused too, as no
        // criterion could sensibly name it.
        if (c.kind < EPLIB_KIND_NUMBER || c.kind > EPLIB_KIND_PART_FILE || c.name.empty() ||
            c.name.size() > EPLIB_MAX_NAME_CHARS)
            damaged(call, file, "a column of a bad kind or name");
        if (c.kind == EPLIB_KIND_PART_FILE) {
            ++part_files;
            if (c.characteristic) damaged(call, file, "a part-file column is a characteristic");
        }
        columns.push_back(std::move(c));
    }
    // Exactly one is needed: match_table takes its result text from that column without checking
    // that it found one. It also means that a table has at least one column, so the SELECT over
    // its columns is never empty.
    if (part_files != 1) damaged(call, file, "a table without one part-file column");
    t.columns = std::move(columns);
    if (!count_rows) return;
    Query n(call, db, "SELECT count(*) FROM " + rows_table(t.id));
    n.next();
    t.n_rows = static_cast<int>(n.integer(0));
}

// A table without a row in eplib_tables leaves the description as it is and raises nothing.
void read_description(const Call& call, sqlite3* db, Table& t) {
    Query q(call, db, "SELECT description FROM eplib_tables WHERE table_id = ?");
    q.bind(1, t.id);
    if (q.next()) t.description = q.text(0);
}

// Names the first n columns of a rows table: for 3 it gives "c0, c1, c2".
std::string column_list(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", c" : "c") + std::to_string(i);
    return s;
}

std::string cell_text(const Query& q, int i) {
    // Goes by how the value is stored, not by the column's declared kind. A stored 10 and a stored
    // 10.0 both read "10", and null reads as empty text.
    return q.type(i) == SQLITE_FLOAT || q.type(i) == SQLITE_INTEGER ? number_text(q.real(i)) : q.text(i);
}

void load_header(const Call& call, Table& t) {
    if (t.state >= 1) return;
    Library& lib = st().libraries.at(t.library);
    // Works on a copy, so a raise half way leaves the table unloaded and not with columns but no
    // description.
    Table fresh = t;
    read_header(call, lib.db.get(), fresh, lib.file);
    read_description(call, lib.db.get(), fresh);
    t = std::move(fresh);
    t.state = 1;
}

// Header and rows, or nothing: the table changes only when both are read.
void load_rows(const Call& call, Table& table) {
    if (table.state == 2) return;
    // load_header may change this copy too, so if the rows then fail to read, even a freshly read
    // header is dropped and the table keeps its earlier state.
    Table t = table;
    load_header(call, t);
    Library& lib = st().libraries.at(t.library);
    std::vector<std::string> cells;
    cells.reserve(static_cast<std::size_t>(t.n_rows) * t.columns.size());
    int rows = 0;
    // Cells are laid out row after row, so the cell at row r and column c is at r * columns + c:
    // with 4 columns, row 2 and column 1 is cell 9.
    for (Query q(call, lib.db.get(),
                 "SELECT " + column_list(t.columns.size()) + " FROM " + rows_table(t.id) + " ORDER BY row_index");
         q.next(); ++rows)
        for (std::size_t c = 0; c < t.columns.size(); ++c) cells.push_back(cell_text(q, static_cast<int>(c)));
    // The count comes from a separate statement, perhaps from a header loaded much earlier, and
    // the file may have changed since. The cell queries index by n_rows, so the two must agree.
    if (rows != t.n_rows) damaged(call, lib.file, "the rows changed while read");
    t.cells = std::move(cells);
    t.state = 2;
    table = std::move(t);
}

// For queries that need state 1 or more: the columns, the row count and the description.
const Table& header_of(const Call& call, int handle) {
    const Table& t = table_of(call, handle);
    if (t.state < 1) call.fail(EPLIB_ERR_TABLE_NOT_LOADED, "part table %d has no header loaded", handle);
    return t;
}

// For queries that read cells, which exist only in state 2. A table with just its header would
// pass the row check and have no cells to index.
const Table& whole_of(const Call& call, int handle) {
    const Table& t = table_of(call, handle);
    if (t.state < 2) call.fail(EPLIB_ERR_TABLE_NOT_LOADED, "part table %d is not loaded whole", handle);
    return t;
}

// Returns the row it was given, so the check can stand inside an index expression. Rows count from
// 0: in a table of 5 rows, 4 is the last and 5 is refused.
int row_index(const Call& call, const Table& t, int row) {
    if (row < 0 || row >= t.n_rows)
        call.fail(EPLIB_ERR_ROW_OUT_OF_RANGE, "row %d of a table of %d rows", row, t.n_rows);
    return row;
}

int column_index(const Call& call, const Table& t, int column) {
    if (column < 0 || column >= static_cast<int>(t.columns.size()))
        call.fail(EPLIB_ERR_COLUMN_OUT_OF_RANGE, "column %d of a table of %zu columns", column, t.columns.size());
    return column;
}

// Drops a view with its node handles and takes it off its library's list. The library must still
// be in State, so unloading a library calls this before erasing it. An unknown handle is ignored.
void end_view(int handle) {
    auto& s = st();
    const auto it = s.views.find(handle);
    if (it == s.views.end()) return;
    for (int n : it->second.node_handles) s.nodes.erase(n);
    auto& lv = s.libraries.at(it->second.library).loaded_views;
    std::erase(lv, handle);
    s.views.erase(it);
}

// ---- Matching ----

struct Criterion {
    std::size_t column;
    bool number;
    double value;
    std::string text;
};

// The criteria on the table's columns; nothing when the table lacks one of
// the named characteristics or a number (`strict`: raises instead).
std::optional<std::vector<Criterion>> criteria_on(const Call& call, const Table& t, int n,
                                                  const EPLIB_charx_t* criteria, bool strict) {
    std::vector<Criterion> out;
    // No criteria give an empty list, not nothing, and an empty list matches every row.
    for (int i = 0; i < n; ++i) {
        const EPLIB_charx_t& c = criteria[i];
        need_text(call, c.name);
        need_text(call, c.value);
        std::size_t col = t.columns.size();
        // Only characteristics count; a plain or part-file column of the same name is passed over.
        // The search does not stop at the first hit, so of two characteristics with one name the
        // later is used.
        for (std::size_t k = 0; k < t.columns.size(); ++k)
            if (t.columns[k].characteristic && t.columns[k].name == c.name) col = k;
        if (col == t.columns.size()) {
            if (strict)
                call.fail(EPLIB_ERR_NOT_A_CHARACTERISTIC, "\"%s\" is no characteristic of \"%s\"", c.name,
                          t.name.c_str());
            return std::nullopt;
        }
        Criterion k{col, t.columns[col].kind == EPLIB_KIND_NUMBER, 0, c.value};
        // The column's kind decides, not the look of the value: "10" against a text column is
        // compared as text and must be equal to the letter.
        if (k.number) {
            const auto v = read_number(c.value);
            if (!v) {
                if (strict) call.fail(EPLIB_ERR_BAD_VALUE, "\"%s\" is not a number", c.value);
                return std::nullopt;
            }
            k.value = *v;
        }
        out.push_back(std::move(k));
    }
    return out;
}

struct Found {
    int table;
    int row;
    std::string part_file;
};

// The matching rows of one table, by an indexed query of the catalogue
// (the caller sets their table handles).
void match_table(const Call& call, const Table& t, const std::vector<Criterion>& criteria, std::vector<Found>& found) {
    std::size_t part_col = 0;
    for (std::size_t k = 0; k < t.columns.size(); ++k)
        if (t.columns[k].kind == EPLIB_KIND_PART_FILE) part_col = k;
    // Only column positions and the table id go into the statement; the values are bound. With the
    // part file in c3, a number criterion on c2 and a text criterion on c0, table 7 gives: SELECT
    // row_index, c3 FROM eplib_rows_7 WHERE c2 BETWEEN ? AND ? AND c0 = ? ORDER BY row_index.
    std::string sql = "SELECT row_index, c" + std::to_string(part_col) + " FROM " + rows_table(t.id);
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        const std::string c = "c" + std::to_string(criteria[i].column);
        sql += (i ? " AND " : " WHERE ") + (criteria[i].number ? c + " BETWEEN ? AND ?" : c + " = ?");
    }
    sql += " ORDER BY row_index";
    Library& lib = st().libraries.at(t.library);
    Query q(call, lib.db.get(), sql);
    // A number takes two parameters and a text one, so this runs apart from the criterion's index:
    // in the example above c2 uses 1 and 2, and c0 uses 3. The order must be that of the loop that
    // built the statement.
    int arg = 1;
    for (const Criterion& c : criteria) {
        if (c.number) {
            // BETWEEN includes both ends, so a value exactly the tolerance away still matches.
            q.bind(arg++, c.value - EPLIB_MATCH_TOLERANCE);
            q.bind(arg++, c.value + EPLIB_MATCH_TOLERANCE);
        } else {
            q.bind(arg++, c.text);
        }
    }
    while (q.next()) found.push_back(Found{0, static_cast<int>(q.integer(0)), q.text(1)});
}

// A null array is allowed when the count is 0, which asks for all rows.
void need_criteria(const Call& call, int n, const EPLIB_charx_t* criteria) {
    if (n < 0) call.fail(EPLIB_ERR_NULL_ARGUMENT, "%d criteria", n);
    if (n > 0 && !criteria) call.fail(EPLIB_ERR_NULL_ARGUMENT, "the criteria are null");
}

// Hands the results out as one block: the records, then their texts.
void give_results(const std::vector<Found>& found, int* n_results, EPLIB_match_t** results) {
    *n_results = 0;
    *results = nullptr;
    // No matches hand out null and 0 with no block and no entry in `results`;
    // EPLIB_free_match_results accepts that pair.
    if (found.empty()) return;
    std::size_t size = found.size() * sizeof(EPLIB_match_t);
    // One byte more per text for its ending zero: "a.prt" and "bc.prt" need 6 + 7 = 13 bytes after
    // the two records.
    for (const Found& f : found) size += f.part_file.size() + 1;
    auto* block = static_cast<EPLIB_match_t*>(SM_alloc(size));
    // The texts follow the last record, where characters need no alignment. Each record points
    // into the same block, so a single free releases them all and no text may be freed by itself.
    char* text = reinterpret_cast<char*>(block + found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::memcpy(text, found[i].part_file.c_str(), found[i].part_file.size() + 1);
        block[i] = EPLIB_match_t{found[i].table, found[i].row, text};
        text += found[i].part_file.size() + 1;
    }
    // Remembers the address and the count, which EPLIB_free_match_results compares with what the
    // caller brings back.
    st().results[block] = static_cast<int>(found.size());
    *n_results = static_cast<int>(found.size());
    *results = block;
}

// What matching needs of a table: its columns, from the loaded header or
// read for the purpose (without its rows).
Table header_for_matching(const Call& call, const Table& t) {
    // The result is a bare shape without handle, rows or cells. The table itself is not changed,
    // so matching does not alter the loaded state that callers can ask for.
    Table shape;
    shape.library = t.library;
    shape.id = t.id;
    shape.name = t.name;
    if (t.state >= 1) {
        shape.columns = t.columns;
    } else {
        Library& lib = st().libraries.at(t.library);
        read_header(call, lib.db.get(), shape, lib.file, false);
    }
    return shape;
}

}  // namespace
}  // namespace host::partlib

using namespace host::partlib;
using host::Call;

// ---- Libraries ----

extern "C" int EPLIB_load_part_library(const char* file_name, int* library, int* type, char** name, char** external,
                                       int* n_views, char*** view_names, int* n_tables) {
    auto call = HOST_ENTRY_TEXT(file_name, library, n_views, n_tables);
    int status;
    if (call.status(status)) return status;
    need_text(call, file_name);
    for (const void* p : {static_cast<const void*>(library), static_cast<const void*>(type),
                          static_cast<const void*>(name), static_cast<const void*>(external),
                          static_cast<const void*>(n_views), static_cast<const void*>(view_names),
                          static_cast<const void*>(n_tables)})
        if (!p) call.fail(EPLIB_ERR_NULL_ARGUMENT, "an output is null");
    std::vector<std::pair<long long, std::string>> tables;
    // Everything that can fail on the file's content comes before the first change to State, so a
    // refused library leaves no handles behind.
    Library lib = read_catalogue(call, file_name, tables);
    // Every table's header must read before the library counts as loaded.
    std::vector<Table> made;
    for (const auto& [id, table_name] : tables) {
        Table t;
        t.id = id;
        t.name = table_name;
        // Reads each header only to check it and count its rows. The columns are dropped again
        // below and the tables start in state 0, so a caller still has to load those it wants.
        read_header(call, lib.db.get(), t, lib.file);
        lib.n_parts += t.n_rows;
        t.columns.clear();
        made.push_back(std::move(t));
    }
    std::vector<std::string> views;
    for (const ViewData& v : lib.views) views.push_back(v.name);
    host::memory::Handout h;
    char* name_out = h.text(lib.name);
    char* external_out = h.text(lib.external);
    char** views_out = h.texts(views);
    // Nothing raises from here on.
    auto& s = st();
    // The library takes its handle first and its tables the next ones: if the counter stands at 1,
    // a library of two tables gets 1 and its tables 2 and 3.
    const int handle = s.next_handle++;
    for (Table& t : made) {
        t.library = handle;
        t.n_rows = 0;
        const int th = s.next_handle++;
        lib.tables.push_back(th);
        s.tables.emplace(th, std::move(t));
    }
    *type = lib.type;
    *n_tables = static_cast<int>(lib.tables.size());
    // The type and the number of tables are written above, before this move empties `lib`.
    s.libraries.emplace(handle, std::move(lib));
    s.library_order.push_back(handle);
    h.done();
    *library = handle;
    *name = name_out;
    *external = external_out;
    *n_views = static_cast<int>(views.size());
    *view_names = views_out;
    return 0;
}

extern "C" int EPLIB_unload_part_library(int library) {
    auto call = HOST_ENTRY(library);
    int status;
    if (call.status(status)) return status;
    Library& lib = library_of(call, library);
    auto& s = st();
    // Loops over a copy, because end_view removes each handle from loaded_views while the loop
    // runs. The views go first, as end_view still looks up the library.
    for (int v : std::vector<int>(lib.loaded_views)) end_view(v);
    for (int t : lib.tables) s.tables.erase(t);
    std::erase(s.library_order, library);
    // Also closes the database, which the library owns.
    s.libraries.erase(library);
    return 0;
}

// Changes only which view the next EPLIB_load_part_library_view opens. Views that are loaded
// already keep their own index and are not affected.
extern "C" int EPLIB_set_plib_view_name(int library, const char* view_name) {
    auto call = HOST_ENTRY_TEXT(view_name, library);
    int status;
    if (call.status(status)) return status;
    Library& lib = library_of(call, library);
    need_text(call, view_name);
    for (const ViewData& v : lib.views)
        if (v.name == view_name) {
            lib.current_view = v.name;
            return 0;
        }
    call.fail(EPLIB_ERR_UNKNOWN_VIEW, "no view \"%s\"", view_name);
}

extern "C" int EPLIB_ask_plib_view(int library, char** view_name) {
    auto call = HOST_ENTRY(library, view_name);
    int status;
    if (call.status(status)) return status;
    return give_text(call, view_name, library_of(call, library).current_view);
}

extern "C" int EPLIB_ask_plib_type(int library, int* type) {
    auto call = HOST_ENTRY(library, type);
    int status;
    if (call.status(status)) return status;
    const Library& lib = library_of(call, library);
    out(call, type) = lib.type;
    return 0;
}

extern "C" int EPLIB_ask_member_name(int library, char** name) {
    auto call = HOST_ENTRY(library, name);
    int status;
    if (call.status(status)) return status;
    return give_text(call, name, library_of(call, library).name);
}

extern "C" int EPLIB_ask_part_name(int library, char** file_name) {
    auto call = HOST_ENTRY(library, file_name);
    int status;
    if (call.status(status)) return status;
    return give_text(call, file_name, library_of(call, library).file);
}

extern "C" int EPLIB_ask_part_number(int library, int* n_parts) {
    auto call = HOST_ENTRY(library, n_parts);
    int status;
    if (call.status(status)) return status;
    const Library& lib = library_of(call, library);
    // The total counted at load, so no table has to be loaded, and tables that no node refers to
    // are included.
    out(call, n_parts) = static_cast<int>(lib.n_parts);
    return 0;
}

extern "C" int EPLIB_ask_ext_plib(int library, int* has_external, char** external) {
    auto call = HOST_ENTRY(library, has_external, external);
    int status;
    if (call.status(status)) return status;
    const Library& lib = library_of(call, library);
    // Checks this output before the text is handed out; it is written only after that has
    // succeeded.
    out(call, has_external);
    give_text(call, external, lib.external);
    *has_external = lib.external.empty() ? 0 : 1;
    return 0;
}

// ---- Views and nodes ----

extern "C" int EPLIB_load_part_library_view(int library, int* view) {
    auto call = HOST_ENTRY(library, view);
    int status;
    if (call.status(status)) return status;
    Library& lib = library_of(call, library);
    out(call, view);
    auto& s = st();
    // The search needs no end test because current_view is at all times one of the views' names.
    std::size_t index = 0;
    while (lib.views[index].name != lib.current_view) ++index;
    LoadedView lv{library, index, {}};
    const int handle = s.next_handle++;
    // Node handles are made in the order of the view's nodes, so node_handles[i] belongs to
    // nodes[i]. With the counter at 10, a view of three nodes becomes 10 and its nodes 11, 12 and
    // 13.
    for (std::size_t i = 0; i < lib.views[index].nodes.size(); ++i) {
        const int n = s.next_handle++;
        lv.node_handles.push_back(n);
        s.nodes.emplace(n, LoadedNode{handle, i});
    }
    s.views.emplace(handle, std::move(lv));
    lib.loaded_views.push_back(handle);
    *view = handle;
    return 0;
}

extern "C" int EPLIB_unload_part_library_view(int view) {
    auto call = HOST_ENTRY(view);
    int status;
    if (call.status(status)) return status;
    view_of(call, view);
    end_view(view);
    return 0;
}

extern "C" int EPLIB_ask_plib_view_top(int view, int* top_node) {
    auto call = HOST_ENTRY(view, top_node);
    int status;
    if (call.status(status)) return status;
    const LoadedView& v = view_of(call, view);
    // The front handle is that of nodes[0], the top node. It exists because a view without nodes
    // is refused when the catalogue is read.
    out(call, top_node) = v.node_handles.front();
    return 0;
}

extern "C" int EPLIB_ask_plib_view_name(int view, char** name) {
    auto call = HOST_ENTRY(view, name);
    int status;
    if (call.status(status)) return status;
    const LoadedView& v = view_of(call, view);
    return give_text(call, name, st().libraries.at(v.library).views[v.view].name);
}

extern "C" int EPLIB_ask_plv_node_ident(int node, char** ident) {
    auto call = HOST_ENTRY(node, ident);
    int status;
    if (call.status(status)) return status;
    return give_text(call, ident, node_of(call, node).ident);
}

extern "C" int EPLIB_ask_plv_node_name(int node, char** name) {
    auto call = HOST_ENTRY(node, name);
    int status;
    if (call.status(status)) return status;
    return give_text(call, name, node_of(call, node).name);
}

extern "C" int EPLIB_ask_plv_node_bitmap(int node, char** bitmap) {
    auto call = HOST_ENTRY(node, bitmap);
    int status;
    if (call.status(status)) return status;
    return give_text(call, bitmap, node_of(call, node).bitmap);
}

extern "C" int EPLIB_ask_plv_node_filter(int node, char** filter) {
    auto call = HOST_ENTRY(node, filter);
    int status;
    if (call.status(status)) return status;
    return give_text(call, filter, node_of(call, node).filter);
}

extern "C" int EPLIB_ask_plv_node_subnodes(int node, int* n_nodes, int** nodes) {
    auto call = HOST_ENTRY(node, n_nodes, nodes);
    int status;
    if (call.status(status)) return status;
    const Node& n = node_of(call, node);
    out(call, n_nodes);
    out(call, nodes);
    // Children are positions in the catalogue, so they are turned into handles of the very view
    // through which the node was asked.
    const LoadedView& v = st().views.at(st().nodes.at(node).view);
    std::vector<int> subs;
    for (std::size_t c : n.children) subs.push_back(v.node_handles[c]);
    *nodes = give_ints(subs);
    *n_nodes = static_cast<int>(subs.size());
    return 0;
}

// Lists the nodes depth first, each parent before its children and siblings in their order. It
// uses a stack of its own and no recursion, so deep trees cost no call depth.
extern "C" int EPLIB_traverse_plib_view_nodes(int view, int* n_nodes, int** nodes) {
    auto call = HOST_ENTRY(view, n_nodes, nodes);
    int status;
    if (call.status(status)) return status;
    const LoadedView& v = view_of(call, view);
    out(call, n_nodes);
    out(call, nodes);
    const ViewData& data = st().libraries.at(v.library).views[v.view];
    std::vector<int> order;
    std::vector<std::size_t> stack{0};
    while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        order.push_back(v.node_handles[i]);
        const auto& ch = data.nodes[i].children;
        // Pushed last to first, so that the first child is popped next. For a top T with children
        // A and B, and C under A, the order is T, A, C, B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    *nodes = give_ints(order);
    *n_nodes = static_cast<int>(order.size());
    return 0;
}

extern "C" int EPLIB_ask_plv_node_table(int node, int* table) {
    auto call = HOST_ENTRY(node, table);
    int status;
    if (call.status(status)) return status;
    const Node& n = node_of(call, node);
    out(call, table);
    if (!n.has_table) call.fail(EPLIB_ERR_NO_TABLE, "node \"%s\" has no part table", n.name.c_str());
    const LoadedView& v = st().views.at(st().nodes.at(node).view);
    // The node knows its table by name, so the search stays within its own library; another loaded
    // library may have a table of the same name.
    for (int t : st().libraries.at(v.library).tables)
        if (st().tables.at(t).name == n.table_name) {
            *table = t;
            return 0;
        }
    call.fail(EPLIB_ERR_NO_TABLE, "node \"%s\" has no part table", n.name.c_str());
}

// ---- Part tables ----

extern "C" int EPLIB_init_part_table(const char* table_name, int* table) {
    auto call = HOST_ENTRY_TEXT(table_name, table);
    int status;
    if (call.status(status)) return status;
    need_text(call, table_name);
    out(call, table);
    for (int l : st().library_order)
        for (int t : st().libraries.at(l).tables)
            if (st().tables.at(t).name == table_name) {
                *table = t;
                return 0;
            }
    call.fail(EPLIB_ERR_UNKNOWN_TABLE, "no part table \"%s\"", table_name);
}

extern "C" int EPLIB_load_part_table(int table, int* n_rows) {
    auto call = HOST_ENTRY(table, n_rows);
    int status;
    if (call.status(status)) return status;
    Table& t = table_of(call, table);
    out(call, n_rows);
    // Reads nothing when the table is whole already, so calling again just returns the row count.
    load_rows(call, t);
    *n_rows = t.n_rows;
    return 0;
}

extern "C" int EPLIB_load_part_table_header(int table, int* n_columns) {
    auto call = HOST_ENTRY(table, n_columns);
    int status;
    if (call.status(status)) return status;
    Table& t = table_of(call, table);
    out(call, n_columns);
    // A table that is already loaded whole stays so; the header is read only from state 0.
    load_header(call, t);
    *n_columns = static_cast<int>(t.columns.size());
    return 0;
}

// The name is known as soon as the library is loaded, yet this asks for a loaded header like the
// other header queries, and raises without one.
extern "C" int EPLIB_ask_part_table_name(int table, char** name) {
    auto call = HOST_ENTRY(table, name);
    int status;
    if (call.status(status)) return status;
    return give_text(call, name, header_of(call, table).name);
}

extern "C" int EPLIB_ask_part_table_desc(int table, char** description) {
    auto call = HOST_ENTRY(table, description);
    int status;
    if (call.status(status)) return status;
    return give_text(call, description, header_of(call, table).description);
}

extern "C" int EPLIB_ask_part_table_num_rows(int table, int* n_rows) {
    auto call = HOST_ENTRY(table, n_rows);
    int status;
    if (call.status(status)) return status;
    const Table& t = header_of(call, table);
    out(call, n_rows) = t.n_rows;
    return 0;
}

extern "C" int EPLIB_ask_part_table_num_cols(int table, int* n_columns) {
    auto call = HOST_ENTRY(table, n_columns);
    int status;
    if (call.status(status)) return status;
    const Table& t = header_of(call, table);
    out(call, n_columns) = static_cast<int>(t.columns.size());
    return 0;
}

extern "C" int EPLIB_ask_part_table_columns(int table, int* n_columns, EPLIB_column_t** columns) {
    auto call = HOST_ENTRY(table, n_columns, columns);
    int status;
    if (call.status(status)) return status;
    const Table& t = header_of(call, table);
    out(call, n_columns);
    out(call, columns);
    auto* block = static_cast<EPLIB_column_t*>(SM_alloc(t.columns.size() * sizeof(EPLIB_column_t)));
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        EPLIB_column_t& c = block[i];
        // Zeroing the record first gives the name its ending zero, since the copy brings only the
        // name's own bytes.
        std::memset(&c, 0, sizeof c);
        std::memcpy(c.name, t.columns[i].name.c_str(), t.columns[i].name.size());
        c.kind = t.columns[i].kind;
        c.characteristic = t.columns[i].characteristic ? 1 : 0;
    }
    *columns = block;
    *n_columns = static_cast<int>(t.columns.size());
    return 0;
}

extern "C" int EPLIB_ask_part_table_size(int table, int* n_rows, int* n_columns) {
    auto call = HOST_ENTRY(table, n_rows, n_columns);
    int status;
    if (call.status(status)) return status;
    const Table& t = header_of(call, table);
    out(call, n_rows);
    out(call, n_columns) = static_cast<int>(t.columns.size());
    *n_rows = t.n_rows;
    return 0;
}

extern "C" int EPLIB_ask_part_table_data(int table, char*** cells) {
    auto call = HOST_ENTRY(table, cells);
    int status;
    if (call.status(status)) return status;
    const Table& t = whole_of(call, table);
    // One flat list of n_rows * columns texts, row after row. The caller needs the column count to
    // split it.
    return give_texts(&out(call, cells), t.cells);
}

extern "C" int EPLIB_ask_part_table_row_data(int table, int row, char*** cells) {
    auto call = HOST_ENTRY(table, row, cells);
    int status;
    if (call.status(status)) return status;
    const Table& t = whole_of(call, table);
    const std::size_t n = t.columns.size();
    // A row is a run of neighbouring cells: row 2 of a table with 4 columns is cells 8 to 11.
    const auto first = t.cells.begin() + static_cast<std::ptrdiff_t>(row_index(call, t, row) * n);
    out(call, cells);
    return give_texts(cells, std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(n)));
}

extern "C" int EPLIB_ask_part_table_row_charx(int table, int row, int* n_values, char*** values) {
    auto call = HOST_ENTRY(table, row, n_values, values);
    int status;
    if (call.status(status)) return status;
    const Table& t = whole_of(call, table);
    const std::size_t first = static_cast<std::size_t>(row_index(call, t, row)) * t.columns.size();
    out(call, n_values);
    out(call, values);
    std::vector<std::string> v;
    // The values come in column order with the other columns left out, so they line up with the
    // characteristics among the columns and not with column numbers.
    for (std::size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].characteristic) v.push_back(t.cells[first + c]);
    give_texts(values, v);
    *n_values = static_cast<int>(v.size());
    return 0;
}

extern "C" int EPLIB_ask_part_table_col_data(int table, int column, char*** cells) {
    auto call = HOST_ENTRY(table, column, cells);
    int status;
    if (call.status(status)) return status;
    const Table& t = whole_of(call, table);
    const std::size_t c = static_cast<std::size_t>(column_index(call, t, column));
    out(call, cells);
    std::vector<std::string> v;
    // Steps by the number of columns: column 1 of a table with 4 columns is cells 1, 5, 9 and so
    // on.
    for (int r = 0; r < t.n_rows; ++r) v.push_back(t.cells[static_cast<std::size_t>(r) * t.columns.size() + c]);
    return give_texts(cells, v);
}

extern "C" int EPLIB_ask_part_table_col_charx(int table, int column, int* characteristic, int* kind) {
    auto call = HOST_ENTRY(table, column, characteristic, kind);
    int status;
    if (call.status(status)) return status;
    const Table& t = header_of(call, table);
    const Column& c = t.columns[static_cast<std::size_t>(column_index(call, t, column))];
    out(call, characteristic);
    out(call, kind) = c.kind;
    *characteristic = c.characteristic ? 1 : 0;
    return 0;
}

extern "C" int EPLIB_ask_part_table_datum(int table, int row, int column, char** text) {
    auto call = HOST_ENTRY(table, row, column, text);
    int status;
    if (call.status(status)) return status;
    const Table& t = whole_of(call, table);
    const std::size_t r = static_cast<std::size_t>(row_index(call, t, row));
    const std::size_t c = static_cast<std::size_t>(column_index(call, t, column));
    return give_text(call, text, t.cells[r * t.columns.size() + c]);
}

// Works in every state, so a caller can learn whether a header or the rows still have to be
// loaded.
extern "C" int EPLIB_ask_part_table_loaded(int table, int* state) {
    auto call = HOST_ENTRY(table, state);
    int status;
    if (call.status(status)) return status;
    const Table& t = table_of(call, table);
    out(call, state) = t.state;
    return 0;
}

extern "C" unsigned char EPLIB_is_part_table_loaded(int table) {
    auto call = HOST_ENTRY(table);
    int status;
    // Compared with zero before the cast, as the return type has only one byte: a status of 256
    // would be cut to 0.
    if (call.status(status)) return static_cast<unsigned char>(status != 0);
    return table_of(call, table).state == 2 ? 1 : 0;
}

// The handle, name and id stay, so the same handle can be loaded again until its library is
// unloaded.
extern "C" int EPLIB_unload_part_table(int table) {
    auto call = HOST_ENTRY(table);
    int status;
    if (call.status(status)) return status;
    Table& t = table_of(call, table);
    t.state = 0;
    t.description.clear();
    t.columns.clear();
    t.n_rows = 0;
    t.cells = {};
    return 0;
}

extern "C" int EPLIB_unload_part_table_data(int table) {
    auto call = HOST_ENTRY(table);
    int status;
    if (call.status(status)) return status;
    Table& t = table_of(call, table);
    // Only a whole table falls back to its header. One in state 0 stays there and must not be
    // marked as having columns it never read.
    if (t.state == 2) t.state = 1;
    t.cells = {};
    return 0;
}

// ---- Matching ----

extern "C" int EPLIB_match_charx_in_plib(int library, int n_criteria, const EPLIB_charx_t* criteria, int* n_results,
                                         EPLIB_match_t** results, int* n_tables) {
    auto call = HOST_ENTRY(library, n_criteria, criteria, results);
    int status;
    if (call.status(status)) return status;
    const Library& lib = library_of(call, library);
    need_criteria(call, n_criteria, criteria);
    out(call, n_results);
    out(call, results);
    out(call, n_tables);
    std::vector<Found> found;
    // Counts the tables that have all the named characteristics with usable values, whether or not
    // a row matched, so a caller can tell "no such characteristic" from "no such part".
    int searched = 0;
    for (int th : lib.tables) {
        const Table header = header_for_matching(call, st().tables.at(th));
        // Not strict: a table that lacks a characteristic is skipped, since tables of one library
        // may differ in their columns.
        const auto on = criteria_on(call, header, n_criteria, criteria, false);
        if (!on) continue;
        ++searched;
        const auto before = found.size();
        match_table(call, header, *on, found);
        // match_table leaves the table handle at 0, so the rows it has just added, from `before`
        // on, get theirs here.
        for (auto i = before; i < found.size(); ++i) found[i].table = th;
    }
    give_results(found, n_results, results);
    *n_tables = searched;
    return 0;
}

extern "C" int EPLIB_match_charx_in_table(int table, int n_criteria, const EPLIB_charx_t* criteria, int* n_results,
                                          EPLIB_match_t** results) {
    auto call = HOST_ENTRY(table, n_criteria, criteria, results);
    int status;
    if (call.status(status)) return status;
    const Table& t = table_of(call, table);
    need_criteria(call, n_criteria, criteria);
    out(call, n_results);
    out(call, results);
    const Table header = header_for_matching(call, t);
    // Strict, so a criterion that does not fit raises instead of giving nothing. The result
    // therefore holds a list when it is used below.
    const auto on = criteria_on(call, header, n_criteria, criteria, true);
    std::vector<Found> found;
    match_table(call, header, *on, found);
    for (Found& f : found) f.table = table;
    give_results(found, n_results, results);
    return 0;
}

extern "C" int EPLIB_free_match_results(int n_results, EPLIB_match_t* results) {
    auto call = HOST_ENTRY(n_results, results);
    int status;
    if (call.status(status)) return status;
    if (n_results == 0 && !results) return 0;  // what a match of no rows hands out
    auto& r = st().results;
    const auto it = r.find(results);
    // Both address and count must be those handed out, and the entry goes with the block, so
    // freeing the same results twice raises on the second call.
    if (!results || it == r.end() || it->second != n_results)
        call.fail(EPLIB_ERR_UNKNOWN_RESULTS, "%d results at %p were not handed out", n_results,
                  static_cast<void*>(results));
    r.erase(it);
    SM_free(results);
    return 0;
}
