// Fuzz target over the machining libraries' table reader. The input is
// table text; the reader must take it or refuse it with its code and a
// reason naming the line, and what it takes must keep the table's limits
// (abort if not).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/apps/machining/cam_library_store.h"
#include "host/control/control.h"

namespace {
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "library table reader: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (host::control::reset(), true);
    (void)once;
    namespace hl = host::cam::library;
    const std::string text(reinterpret_cast<const char*>(data), size);
    hl::Table table;
    std::string why;
    const int code = hl::read_table(text, table, &why);
    if (code != 0) {
        if (code != CAM_ERR_BAD_LIBRARY_TABLE) fail("an unknown code");
        if (!table.classes.empty() || why.rfind("line ", 0) != 0) fail("a refusal that keeps classes or names no line");
        return 0;
    }
    if (table.classes.empty() || table.classes.size() > hl::kMaxClasses + 1) fail("a class count out of its limits");
    if (table.records.size() > hl::kMaxRecords) fail("too many records");
    for (std::size_t c = 1; c < table.classes.size(); ++c) {
        const hl::ClassDef& cd = table.classes[c];
        if (cd.parent < 0 || static_cast<std::size_t>(cd.parent) >= c) fail("a parent declared after its child");
        if (cd.name.empty() || cd.name.size() > hl::kMaxName) fail("a class name out of its limits");
        if (hl::attributes_of(table, static_cast<int>(c)).size() > hl::kMaxAttributes) fail("too many attributes");
    }
    for (const hl::RecordDef& r : table.records) {
        if (r.cls <= 0 || static_cast<std::size_t>(r.cls) >= table.classes.size()) fail("a record of no class");
        if (r.libref.empty() || r.libref.size() > hl::kMaxLibref) fail("a reference out of its limits");
        for (const auto& [name, v] : r.values)
            if (v.type == RSET_TYPE_STRING && v.s.size() > hl::kMaxValueText) fail("a text out of its limits");
    }
    return 0;
}
