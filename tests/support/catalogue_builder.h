// Part-library catalogue files for tests and benchmarks: a description of
// a catalogue (views as trees of nodes, part tables with columns and rows)
// and the writer of its SQLite file in the form the part library reads
// (host/apps/partlib/partlib.h). Header-only, so that the host's tests,
// the interface's tests and the benchmarks share it.
#ifndef TESTS_SUPPORT_CATALOGUE_BUILDER_H
#define TESTS_SUPPORT_CATALOGUE_BUILDER_H

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/apps/partlib/partlib.h"

namespace catalogue {

// Turns an in-memory description of a part catalogue into a SQLite file. A CatalogueSpec holds
// views, each a tree of nodes, and part tables; write() replaces the file and fills it in one
// transaction: the catalogue's keys, then each view with its nodes, then each table with its
// columns, rows and indexes. Views and tables get their numbers from their place in the vectors,
// while a node refers to its table by name, which is not checked here. screws_and_washers() builds
// a fixed sample description that can be passed to write().
struct ColumnSpec {
    std::string name;
    int kind = EPLIB_KIND_TEXT;
    bool characteristic = false;
};

struct TableSpec {
    std::string name;
    std::string description;
    // The position is what counts: column k is stored as "ck", and cell k of every row belongs to
    // it.
    std::vector<ColumnSpec> columns;
    // Cells as texts; number columns store them as numbers.
    std::vector<std::vector<std::string>> rows;
    // Rows made on the fly (the benchmark's large tables): called with the
    // row index, fills the row's cells.
    int generated_rows = 0;
    // When set, it takes precedence over rows. The same vector is passed for each row and still
    // holds the previous row's cells, so the function must overwrite or clear it, not just append.
    std::function<void(int, std::vector<std::string>&)> generate;
};

// The order of children is stored as their sequence number, from 0 under each parent.
struct NodeSpec {
    std::string ident, name, bitmap, filter;
    std::string table;  // "" for a node without a table
    std::vector<NodeSpec> children;
};

struct ViewSpec {
    std::string name;
    NodeSpec top;
};

// Nothing is checked for consistency before writing: default_view, for one, is stored as given,
// whether or not a view has that name.
struct CatalogueSpec {
    std::string schema_version = "1";
    std::string name;
    int type = 0;
    std::string external;
    std::string default_view;
    std::vector<ViewSpec> views;
    std::vector<TableSpec> tables;
    bool index_characteristics = true;
};

namespace detail {

// Runs SQL text as it stands, without bound values. The callers below build it only from fixed
// words and numbers; names and cells go through Stmt instead.
inline void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite and is copied before it is freed, because the exception
        // still needs it.
        const std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("catalogue: " + text + " in " + sql);
    }
}

// Owns one prepared INSERT that is used for many rows: bind the values by position, counted from
// 1, then call run(), then bind the next row. It must be gone before the database is closed, since
// sqlite3_close refuses while a statement is left.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("catalogue: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // SQLITE_TRANSIENT makes SQLite take its own copy at once. write() depends on it: passing a
    // const char* key here creates a temporary string that is gone before run(). The length of -1
    // means the text ends at its first NUL.
    void text(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.c_str(), -1, SQLITE_TRANSIENT); }
    void integer(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
    void null(int i) { sqlite3_bind_null(s_, i); }
    void real(int i, double v) { sqlite3_bind_double(s_, i, v); }
    void run() {
        if (sqlite3_step(s_) != SQLITE_DONE) throw std::runtime_error("catalogue: a row was not written");
        // SQLite accepts new bindings only after a reset. A reset keeps the old values, so they
        // are cleared as well; a parameter left unbound for the next row is then NULL rather than
        // the previous row's value.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Node ids count down, so that an order taken from ids instead of the
// sequence numbers shows.
inline void write_node(Stmt& s, long long view_id, long long parent, int seq, const NodeSpec& n, long long& next_id) {
    // The counter is shared by reference through the whole recursion and across the views, so an
    // id is not used twice in a file.
    const long long id = next_id--;
    s.integer(1, id);
    s.integer(2, view_id);
    // A parent of 0 means a view's top node and is stored as NULL.
    if (parent) s.integer(3, parent);
    else s.null(3);
    s.integer(4, seq);
    s.text(5, n.ident);
    s.text(6, n.name);
    s.text(7, n.bitmap);
    s.text(8, n.filter);
    // Only the table name becomes NULL when empty; the other texts are stored as empty strings.
    if (n.table.empty()) s.null(9);
    else s.text(9, n.table);
    // The node is written before its children because they bind the same statement again.
    s.run();
    for (std::size_t i = 0; i < n.children.size(); ++i)
        write_node(s, view_id, id, static_cast<int>(i), n.children[i], next_id);
}

}  // namespace detail

// Writes the catalogue's file (replacing one that is there).
inline void write(const std::string& path, const CatalogueSpec& c) {
    // A missing file is no error here. An old one has to go, because opening would otherwise keep
    // its content and the CREATE TABLE statements would fail.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        throw std::runtime_error("catalogue: cannot create " + path);
    }
    // Declared before every Stmt, so it is destroyed after them, also when an exception leaves the
    // function. Closing before COMMIT rolls the transaction back.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    using detail::exec;
    // One transaction for everything; otherwise each INSERT would be committed on its own, which
    // is far slower for large tables.
    exec(db, "BEGIN");
    exec(db, "CREATE TABLE eplib_catalogue(key TEXT PRIMARY KEY, value TEXT)");
    // UNIQUE makes a repeated view name end in an exception from run(); the table names below are
    // held to the same rule.
    exec(db, "CREATE TABLE eplib_views(view_id INTEGER PRIMARY KEY, name TEXT UNIQUE, seq INTEGER)");
    exec(db,
         "CREATE TABLE eplib_nodes(node_id INTEGER PRIMARY KEY, view_id INTEGER, parent_id INTEGER, seq INTEGER, "
         "ident TEXT, name TEXT, bitmap TEXT, filter TEXT, table_name TEXT)");
    exec(db, "CREATE TABLE eplib_tables(table_id INTEGER PRIMARY KEY, name TEXT UNIQUE, description TEXT)");
    exec(db, "CREATE TABLE eplib_columns(table_id INTEGER, seq INTEGER, name TEXT, kind INTEGER, characteristic INTEGER)");
    {
        detail::Stmt s(db, "INSERT INTO eplib_catalogue VALUES(?, ?)");
        const std::pair<const char*, std::string> keys[] = {{"schema_version", c.schema_version},
                                                            {"name", c.name},
                                                            {"type", std::to_string(c.type)},
                                                            {"external", c.external},
                                                            {"default_view", c.default_view}};
        for (const auto& [k, v] : keys) {
            s.text(1, k);
            s.text(2, v);
            s.run();
        }
    }
    {
        detail::Stmt v(db, "INSERT INTO eplib_views VALUES(?, ?, ?)");
        detail::Stmt n(db, "INSERT INTO eplib_nodes VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Counts down in depth-first order. For the sample catalogue "Metric" gets 100000, its
        // "Screws" 99999, the two screw tables' nodes 99998 and 99997, and its "Washers" 99996.
        long long next_node = 100000;
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            const long long id = static_cast<long long>(i) + 1;
            v.integer(1, id);
            v.text(2, c.views[i].name);
            v.integer(3, static_cast<long long>(i));
            v.run();
            detail::write_node(n, id, 0, 0, c.views[i].top, next_node);
        }
    }
    for (std::size_t t = 0; t < c.tables.size(); ++t) {
        const TableSpec& spec = c.tables[t];
        const long long id = static_cast<long long>(t) + 1;
        {
            detail::Stmt s(db, "INSERT INTO eplib_tables VALUES(?, ?, ?)");
            s.integer(1, id);
            s.text(2, spec.name);
            s.text(3, spec.description);
            s.run();
        }
        // Named by number, so the table's own name never becomes part of SQL text.
        const std::string rows = "eplib_rows_" + std::to_string(id);
        // Both statements grow in the column loop and so stay in step. A text column followed by a
        // number column gives "row_index INTEGER PRIMARY KEY, c0 TEXT, c1 REAL" and "VALUES(?, ?,
        // ?".
        std::string create = "CREATE TABLE " + rows + "(row_index INTEGER PRIMARY KEY";
        std::string insert = "INSERT INTO " + rows + " VALUES(?";
        {
            detail::Stmt s(db, "INSERT INTO eplib_columns VALUES(?, ?, ?, ?, ?)");
            for (std::size_t k = 0; k < spec.columns.size(); ++k) {
                const ColumnSpec& col = spec.columns[k];
                s.integer(1, id);
                s.integer(2, static_cast<long long>(k));
                s.text(3, col.name);
                s.integer(4, col.kind);
                s.integer(5, col.characteristic ? 1 : 0);
                s.run();
                create += ", c" + std::to_string(k) + (col.kind == EPLIB_KIND_NUMBER ? " REAL" : " TEXT");
                insert += ", ?";
            }
        }
        // The rows table must exist before the INSERT is prepared, since preparing looks up the
        // table.
        exec(db, create + ")");
        detail::Stmt s(db, insert + ")");
        std::vector<std::string> cells;
        const int n = spec.generate ? spec.generated_rows : static_cast<int>(spec.rows.size());
        for (int r = 0; r < n; ++r) {
            if (spec.generate) spec.generate(r, cells);
            const std::vector<std::string>& row = spec.generate ? cells : spec.rows[static_cast<std::size_t>(r)];
            s.integer(1, r);
            // Cells beyond the last column are ignored, and columns without a cell stay NULL.
            for (std::size_t k = 0; k < row.size() && k < spec.columns.size(); ++k) {
                // Parameter 1 is the row index, so cell k goes to k + 2. std::stod throws on an
                // empty or non-numeric text, which abandons the whole file.
                if (spec.columns[k].kind == EPLIB_KIND_NUMBER) s.real(static_cast<int>(k) + 2, std::stod(row[k]));
                else s.text(static_cast<int>(k) + 2, row[k]);
            }
            s.run();
        }
        // The indexes come after the rows, so each is built once instead of being updated at every
        // insert.
        if (c.index_characteristics) {
            // One index per characteristic, and one on all of them in
            // column order (a match of several needs no row lookups).
            std::string all;
            int n_charx = 0;
            for (std::size_t k = 0; k < spec.columns.size(); ++k)
                if (spec.columns[k].characteristic) {
                    exec(db, "CREATE INDEX " + rows + "_c" + std::to_string(k) + " ON " + rows + "(c" +
                                 std::to_string(k) + ")");
                    // The first characteristic adds "c" and later ones ", c". Plain washers have
                    // theirs at positions 1 and 2, which gives "c1, c2".
                    all += (n_charx++ ? ", c" : "c") + std::to_string(k);
                }
            // With a single characteristic this would only repeat the index made above.
            if (n_charx > 1) exec(db, "CREATE INDEX " + rows + "_charx ON " + rows + "(" + all + ")");
        }
    }
    exec(db, "COMMIT");
}

// ---- The catalogue of screws and washers ----
//
// Library "Fasteners" (type 2, external library "ISO standard parts") with
// the views "Metric" (the default) and "By type":
//   Metric                      ident "metric"
//     Screws                    "metric.screws"
//       Socket head cap screws  "metric.screws.shcs"  table socket_head_cap_screws
//       Hexagon head screws     "metric.screws.hex"   table hexagon_head_screws
//     Washers                   "metric.washers"
//       Plain washers           "metric.washers.plain" table plain_washers
//   By type                     "type"
//     Washers                   "type.washers"        table plain_washers
//     Screws                    "type.screws"         table socket_head_cap_screws
// Socket head cap screws: 12 rows of Size (text) and Length (number), the
// characteristics, Head diameter, Thread pitch and the part file
// "<dir>/shcs_<size>x<length>.prt" (size in lower case).
inline std::string screw_file(const std::string& dir, const std::string& size, const std::string& length) {
    std::string s = size;
    // Only the first character is replaced, so size must not be empty: "M10" and "25" give
    // "<dir>/shcs_m10x25.prt".
    s[0] = 'm';
    return dir + "/shcs_" + s + "x" + length + ".prt";
}

// part_dir only goes into the part file cells; no part files are made here. The nodes are built
// from the leaves up because children are copied into their parent, so a later change to shcs
// would not reach screws.
inline CatalogueSpec screws_and_washers(const std::string& part_dir) {
    CatalogueSpec c;
    c.name = "Fasteners";
    c.type = 2;
    c.external = "ISO standard parts";
    c.default_view = "Metric";
    const auto table = [](const std::string& name) { return NodeSpec{"", "", "", "", name, {}}; };
    NodeSpec shcs = table("socket_head_cap_screws");
    shcs.ident = "metric.screws.shcs";
    shcs.name = "Socket head cap screws";
    shcs.bitmap = "shcs.bmp";
    shcs.filter = "Size=M*";
    NodeSpec hex = table("hexagon_head_screws");
    hex.ident = "metric.screws.hex";
    hex.name = "Hexagon head screws";
    hex.bitmap = "hex.bmp";
    NodeSpec plain = table("plain_washers");
    plain.ident = "metric.washers.plain";
    plain.name = "Plain washers";
    plain.bitmap = "washer.bmp";
    NodeSpec screws{"metric.screws", "Screws", "screws.bmp", "Kind=screw", "", {shcs, hex}};
    NodeSpec washers{"metric.washers", "Washers", "washers.bmp", "Kind=washer", "", {plain}};
    c.views.push_back({"Metric", NodeSpec{"metric", "Metric", "metric.bmp", "", "", {screws, washers}}});
    // This view points at tables that "Metric" uses too, with idents of its own, and lists washers
    // before screws. The hexagon head screws are not in it.
    NodeSpec by_washers{"type.washers", "Washers", "", "", "plain_washers", {}};
    NodeSpec by_screws{"type.screws", "Screws", "", "", "socket_head_cap_screws", {}};
    c.views.push_back({"By type", NodeSpec{"type", "By type", "", "", "", {by_washers, by_screws}}});

    TableSpec s{"socket_head_cap_screws", "Socket head cap screws, metric coarse thread", {}, {}, 0, {}};
    s.columns = {{"Size", EPLIB_KIND_TEXT, true},
                 {"Length", EPLIB_KIND_NUMBER, true},
                 {"Head diameter", EPLIB_KIND_NUMBER, false},
                 {"Thread pitch", EPLIB_KIND_NUMBER, false},
                 {"Part file", EPLIB_KIND_PART_FILE, false}};
    const struct {
        const char* size;
        const char* head;
        const char* pitch;
        const char* lengths[4];
    } sizes[] = {{"M6", "10", "1", {"16", "20", "25", "30"}},
                 {"M8", "13", "1.25", {"20", "25", "30", "40"}},
                 {"M10", "16", "1.5", {"25", "30", "40", "50"}}};
    // Cells follow the column order above. Rows run through four lengths per size, so M8 x 30
    // (second size, third length) has row index 4 + 2 = 6.
    for (const auto& z : sizes)
        for (const char* l : z.lengths) s.rows.push_back({z.size, l, z.head, z.pitch, screw_file(part_dir, z.size, l)});
    TableSpec h{"hexagon_head_screws", "Hexagon head screws", {}, {}, 0, {}};
    h.columns = {{"Size", EPLIB_KIND_TEXT, true},
                 {"Length", EPLIB_KIND_NUMBER, true},
                 {"Width across flats", EPLIB_KIND_NUMBER, false},
                 {"Part file", EPLIB_KIND_PART_FILE, false}};
    // Neither characteristic is enough alone: "M10" matches rows 0 and 1, length 40 matches rows 1
    // and 2, and only both together single out row 1.
    h.rows = {{"M10", "30", "16", part_dir + "/hex_m10x30.prt"},
              {"M10", "40", "16", part_dir + "/hex_m10x40.prt"},
              {"M12", "40", "18", part_dir + "/hex_m12x40.prt"}};
    TableSpec w{"plain_washers", "Plain washers, normal series", {}, {}, 0, {}};
    // The part file comes first here, so the characteristics are c1 and c2, not c0 and c1 as in
    // the screw tables.
    w.columns = {{"Part file", EPLIB_KIND_PART_FILE, false},
                 {"Size", EPLIB_KIND_TEXT, true},
                 {"Inner diameter", EPLIB_KIND_NUMBER, true},
                 {"Outer diameter", EPLIB_KIND_NUMBER, false},
                 {"Thickness", EPLIB_KIND_NUMBER, false}};
    w.rows = {{part_dir + "/washer_m6.prt", "M6", "6.4", "12", "1.6"},
              {part_dir + "/washer_m8.prt", "M8", "8.4", "16", "1.6"},
              {part_dir + "/washer_m10.prt", "M10", "10.5", "20", "2"}};
    // This order sets the table ids: the socket head screws' rows go to eplib_rows_1, the hexagon
    // screws' to eplib_rows_2 and the washers' to eplib_rows_3.
    c.tables = {s, h, w};
    return c;
}

}  // namespace catalogue

#endif
