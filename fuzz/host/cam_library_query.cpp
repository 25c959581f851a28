// Fuzz target over the machining libraries' query parser and sort
// orders. The input is a query; it must parse or be refused with
// CAM_ERR_BAD_QUERY; a parsed query's SQL over a fixed class has one bound
// value per placeholder (the user's text never reaches the SQL); the same
// text as a sort order parses or is refused with CAM_ERR_BAD_SORT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/machining/cam_library_store.h"
#include "host/control/control.h"

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "library query parser: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (host::control::reset(), true);
    (void)once;
    namespace hl = host::cam::library;
    const std::string text(reinterpret_cast<const char*>(data), size);
    hl::Node root;
    std::string why;
    const int code = hl::parse_query(text, root, &why);
    if (code != 0) {
        if (code != CAM_ERR_BAD_QUERY || why.empty()) fail("a refusal with another code or no reason");
    } else {
        const std::vector<hl::AttrId> attrs = {{"libref", RSET_TYPE_STRING, 0},
                                               {"diameter", RSET_TYPE_DOUBLE, 1},
                                               {"flutes", RSET_TYPE_INT, 2},
                                               {"description", RSET_TYPE_STRING, 3}};
        std::string sql;
        std::vector<hl::Bound> binds;
        const int rc = hl::condition_sql(root, attrs, sql, binds, &why);
        if (rc != 0 && rc != CAM_ERR_UNKNOWN_ATTRIBUTE && rc != CAM_ERR_BAD_QUERY) fail("an unknown code of the SQL");
        if (rc == 0) {
            if (static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')) != binds.size())
                fail("placeholders and bound values differ");
            if (sql.find('\'') != std::string::npos || sql.find('"') != std::string::npos) fail("a quote in the SQL");
        }
    }
    std::vector<hl::SortKey> keys;
    const int sort = hl::parse_sort(text, keys, &why);
    if (sort != 0 && sort != CAM_ERR_BAD_SORT) fail("a sort refused with another code");
    if (sort == 0 && (keys.empty() || keys.size() > hl::kMaxAttributes)) fail("a sort out of its limits");
    return 0;
}
