// The manager's frequent questions on a large database: the part by number,
// the revisions of a part, a folder's contents, a revision's where-used and
// the configured revision, at 10,000 and 100,000 parts (100 parts a folder,
// two revisions a part, each revision B used by the next part's). Each
// should take well under a millisecond and stay flat between the sizes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/platform/pdm/jqmgr.h"

namespace {

// Zero-padded to six digits, so 42 gives "P-000042". Both the filling and the lookups build their
// numbers here, so a change of format reaches both sides together.
std::string number_of(long i) {
    char b[32];
    std::snprintf(b, sizeof b, "P-%06ld", i);
    return b;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// Fills the manager's tables in one transaction, straight through SQLite.
void populate(const std::string& file, long parts) {
    // Everything up to the COMMIT is one transaction, which spares SQLite a commit for each
    // inserted row.
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    exec(db, "BEGIN");
    sqlite3_stmt *folder, *part, *rev, *dset, *item, *used;
    sqlite3_prepare_v2(db, "INSERT INTO folder(id, name, parent) VALUES (?1, ?2, 1)", -1, &folder, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO part(id, number, folder) VALUES (?1, ?2, ?3)", -1, &part, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO revision(id, part, rev, seq, released) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &rev,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO dataset(revision, name, type, file, master) VALUES (?1, ?2, 'master', ?3, 1)",
                       -1, &dset, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO folder_item(folder, position, child_folder, child_part) VALUES (?1, ?2, ?3, ?4)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO where_used(parent_rev, child_rev) VALUES (?1, ?2)", -1, &used, nullptr);
    // Each insert must end in SQLITE_DONE. The reset readies the statement for its next row but
    // keeps the old bindings, so every column is bound again each time, with an explicit null
    // where it has no value.
    auto run = [](sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    };
    const long folders = parts / 100;
    for (long f = 0; f < folders; ++f) {
        const std::string name = "F" + std::to_string(f);
        // Folder 1 is the parent of all these folders, so their own ids start at 2.
        sqlite3_bind_int64(folder, 1, f + 2);
        sqlite3_bind_text(folder, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        run(folder);
        sqlite3_bind_int64(item, 1, 1);
        sqlite3_bind_int64(item, 2, f + 1);
        sqlite3_bind_int64(item, 3, f + 2);
        sqlite3_bind_null(item, 4);
        run(item);
    }
    for (long i = 0; i < parts; ++i) {
        const std::string n = number_of(i);
        // Deals the parts out in turn: with 100 folders, parts 0, 100, 200 and so on land in
        // folder 2. Each folder gets 100 parts whose numbers are far apart.
        const long f = i % folders + 2;
        sqlite3_bind_int64(part, 1, i + 1);
        sqlite3_bind_text(part, 2, n.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(part, 3, f);
        run(part);
        sqlite3_bind_int64(item, 1, f);
        // Grows with the part index, so positions within a folder are distinct and follow the
        // order of the part numbers.
        sqlite3_bind_int64(item, 2, 1000 + i);
        sqlite3_bind_null(item, 3);
        sqlite3_bind_int64(item, 4, i + 1);
        run(item);
        for (int r = 0; r < 2; ++r) {
            // Two ids a part: index 0 has 1 (A) and 2 (B), index 5 has 11 and 12. B is thus 2 * i
            // + 2, which the where-used rows below rely on.
            const long id = 2 * i + r + 1;
            sqlite3_bind_int64(rev, 1, id);
            sqlite3_bind_int64(rev, 2, i + 1);
            sqlite3_bind_text(rev, 3, r ? "B" : "A", -1, SQLITE_STATIC);
            sqlite3_bind_int64(rev, 4, r + 1);
            // Only A is released, so the newest revision of a part and its latest released one
            // differ.
            sqlite3_bind_int64(rev, 5, r ? 0 : 1);
            run(rev);
            const std::string file = "/parts/" + n + "/" + (r ? "B" : "A") + "/" + n + ".prt";
            sqlite3_bind_int64(dset, 1, id);
            sqlite3_bind_text(dset, 2, n.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(dset, 3, file.c_str(), -1, SQLITE_TRANSIENT);
            run(dset);
        }
        // The parent is the next part's B. The modulo closes the chain: the last part's B is used
        // by revision 2, the first part's B, so each B has exactly one user.
        sqlite3_bind_int64(used, 1, 2 * ((i + 1) % parts) + 2);
        sqlite3_bind_int64(used, 2, 2 * i + 2);
        run(used);
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some open.
    for (auto* s : {folder, part, rev, dset, item, used}) sqlite3_finalize(s);
    exec(db, "COMMIT");
    // Gathers the query planner's statistics once all the rows are in, so they reflect the full
    // tables.
    exec(db, "ANALYZE");
    sqlite3_close(db);
}

// The manager on a database of `parts` parts, made once per size.
void open_manager(long parts) {
    // Lives as long as the process. `fresh` is true only for the first call with a size; later
    // benchmarks and repeated runs at that size reuse the file.
    static std::map<long, std::string> made;
    auto [it, fresh] = made.try_emplace(parts, (std::filesystem::temp_directory_path() /
                                                ("kx_jqmgr_bench_" + std::to_string(parts) + ".db"))
                                                   .string());
    host::control::reset();
    host::control::set_env("JQMGR_SERVER", it->second);
    if (fresh) {
        // Drops a file left by an earlier process, which would clash with the fixed ids. The first
        // session is there to create the tables that populate() only inserts into, and it ends
        // before the rows are written through a separate connection.
        std::filesystem::remove(it->second);
        if (JQMGR_initialise() != JQMGR_STARTED) std::abort();
        JQMGR_quit_session();
        populate(it->second, parts);
    }
    if (JQMGR_initialise() != JQMGR_STARTED) std::abort();
}

// Gives 0 if the call leaves the tag unset; the call's status is not looked at.
unsigned int part_tag(long i) {
    unsigned int part = 0;
    JQMGR_ask_part_tag(number_of(i).c_str(), &part);
    return part;
}

void BM_PartByNumber(benchmark::State& state) {
    open_manager(state.range(0));
    long i = 0;
    // 7919 is prime and shares no factor with 10,000 or 100,000, so every part is asked for once
    // before any repeats. At 10,000 the indices run 7919, 5838, 3757. Formatting the number is
    // part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(part_tag((i += 7919) % state.range(0)));
}

void BM_RevisionsOfPart(benchmark::State& state) {
    open_manager(state.range(0));
    // Looked up ahead of the loop, so only the listing and the freeing of its array are timed.
    const unsigned int part = part_tag(state.range(0) / 2);
    for (auto _ : state) {
        int n = 0;
        unsigned int* revs = nullptr;
        JQMGR_list_part_revisions(part, &n, &revs);
        SM_free(revs);
    }
}

void BM_FolderContents(benchmark::State& state) {
    open_manager(state.range(0));
    unsigned int root = 0;
    JQMGR_ask_root_folder(&root);
    int n = 0;
    unsigned int* folders = nullptr;
    JQMGR_list_folder_contents(root, &n, &folders);
    // Takes the middle entry of the root's list, and copies the tag out before the array is freed.
    // `n` is then reused for the folder's own count.
    const unsigned int folder = folders[n / 2];
    SM_free(folders);
    for (auto _ : state) {
        unsigned int* items = nullptr;
        JQMGR_list_folder_contents(folder, &n, &items);
        SM_free(items);
    }
}

void BM_WhereUsed(benchmark::State& state) {
    open_manager(state.range(0));
    int n = 0;
    unsigned int* revs = nullptr;
    JQMGR_list_part_revisions(part_tag(state.range(0) / 3), &n, &revs);
    // Only B revisions have where-used rows. Index 1 is the second of the part's two revisions, so
    // this counts on the list coming with A first.
    const unsigned int rev_b = revs[1];
    SM_free(revs);
    for (auto _ : state) {
        unsigned int* users = nullptr;
        JQMGR_partrev_where_used(rev_b, &n, &users);
        SM_free(users);
    }
}

void BM_ConfiguredRevision(benchmark::State& state) {
    open_manager(state.range(0));
    // Set after open_manager(), which resets the host, and once only, so the loop times the
    // resolution of the revision alone.
    JQMGR_set_config_rule("Latest Released");
    // The last part filled in: "P-009999" at the smaller size.
    const unsigned int part = part_tag(state.range(0) - 1);
    for (auto _ : state) {
        unsigned int rev = 0;
        JQMGR_ask_configured_rev(part, &rev);
        benchmark::DoNotOptimize(rev);
    }
}

// The first benchmark to run at a size also builds its database, outside the timed loop.
BENCHMARK(BM_PartByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RevisionsOfPart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderContents)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WhereUsed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfiguredRevision)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
