// The machining libraries inside the host: the text tables' reader, the
// query parser, the libraries' store and the test-control entry points.
// The C routines are in cam_library.h (which also describes the table
// format and the query language). Host-internal C++.
#ifndef HOST_APPS_MACHINING_CAM_LIBRARY_STORE_H
#define HOST_APPS_MACHINING_CAM_LIBRARY_STORE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_library.h"

namespace host::cam::library {

// Limits of the text tables.
inline constexpr std::size_t kMaxTableText = 1 << 20;
inline constexpr std::size_t kMaxLine = 1024;
inline constexpr std::size_t kMaxName = 30;  // class, attribute, parameter, template names
inline constexpr std::size_t kMaxLibref = 63;
inline constexpr std::size_t kMaxValueText = 132;
inline constexpr std::size_t kMaxClasses = 256;
inline constexpr std::size_t kMaxAttributes = 64;  // of a class, its ancestors' and libref included
inline constexpr std::size_t kMaxRecords = 10000;
// Limits of queries and sort orders.
inline constexpr std::size_t kMaxQueryText = 4096;
inline constexpr std::size_t kMaxQueryDepth = 32;
inline constexpr std::size_t kMaxComparisons = 128;

// A table as read. Class 0 is the root (no name, no attributes); the
// attribute "libref" (a string) is every class's first, kept by the record
// itself.
struct AttrDef {
    std::string name;
    int type = RSET_TYPE_STRING;
    std::string param;  // the parameter of a retrieved object it sets, "" for none
    int line = 0;       // its line of the table
};
struct ClassDef {
    std::string name;
    int parent = -1;  // -1 for the root
    std::vector<int> children;
    std::vector<AttrDef> own;
    std::string template_type, template_subtype;  // "" when it has none of its own
};
struct Value {
    bool set = false;
    int type = RSET_TYPE_STRING;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
};
struct RecordDef {
    int cls = 0;
    std::string libref;
    // (attribute name, value) as given, in the class's attribute names
    std::vector<std::pair<std::string, Value>> values;
};
struct Table {
    std::vector<ClassDef> classes;  // [0] the root
    std::vector<RecordDef> records;
};

// Reads a table's text: 0 and the table, or CAM_ERR_BAD_LIBRARY_TABLE with
// the line number and what is wrong in *why. Changes nothing.
int read_table(std::string_view text, Table& table, std::string* why = nullptr);

// A value written as in a table (a string without quotes) of an attribute
// type: true, or false with the problem.
bool parse_table_value(const std::string& text, int type, Value& v, std::string& problem);

// Numbers as tables and queries write them: an optional sign, decimal
// digits with an optional fraction and exponent (no hex, no inf or nan),
// read alike under every locale. False for anything else, and for a value
// out of range (a real that is not finite, an integer beyond 64 bits).
bool read_library_real(std::string_view text, double& value);
bool read_library_integer(std::string_view text, long long& value);

// The attributes of a class: libref, its ancestors' from the root down,
// then its own.
std::vector<AttrDef> attributes_of(const Table& table, int cls);

// The text of a value as a result set answers it.
std::string value_text(const Value& v);

// A parsed query.
struct Literal {
    bool number = false;
    std::string text;  // as written (a text without its quotes)
    double d = 0;
    bool integral = false;
    std::int64_t i = 0;
};
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
struct Node {
    enum Kind { Cmp, And, Or, All } kind = All;
    std::string attribute;
    Op op = Op::Eq;
    Literal literal;
    std::vector<Node> kids;
};
// Parses a query: 0 and its tree, or CAM_ERR_BAD_QUERY with the column and
// the reason in *why.
int parse_query(std::string_view text, Node& root, std::string* why = nullptr);

// One key of a sort order ("name [ASC|DESC], ...").
struct SortKey {
    std::string name;
    bool descending = false;
};
// Parses a sort order: 0, or CAM_ERR_BAD_SORT with the reason.
int parse_sort(std::string_view text, std::vector<SortKey>& keys, std::string* why = nullptr);

// The SQL condition of a query tree over the attributes of a class (names
// checked): appends the text with `?` placeholders to sql and their values
// to binds. Answers 0, CAM_ERR_UNKNOWN_ATTRIBUTE or CAM_ERR_BAD_QUERY (a
// text compared with a number attribute that is no number) with why.
struct Bound {
    enum Kind { Int, Real, Text } kind = Int;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
};
struct AttrId {
    std::string name;
    int type;
    int id;
};
int condition_sql(const Node& node, const std::vector<AttrId>& attributes, std::string& sql, std::vector<Bound>& binds,
                  std::string* why);

// Test control and reload: the libraries made again from the tables of
// `directory` ("" for the configured one: KX_CAM_LIBRARY_DIR or the
// templates'); answers the load errors ("" for none).
std::string reload(const std::string& directory);
// A record's value changed (value as in a table: "" takes the value away);
// raises CAM_ERR_NO_LIBRARY_ENTRY, CAM_ERR_UNKNOWN_ATTRIBUTE,
// HOST_ERR_BAD_ARGUMENT (a library name of none, a value of the wrong
// type).
void set_value(const std::string& library, const std::string& libref, const std::string& attribute,
               const std::string& value);
// A record taken away (CAM_ERR_NO_LIBRARY_ENTRY when there is none).
void remove_record(const std::string& library, const std::string& libref);

}  // namespace host::cam::library

#endif
