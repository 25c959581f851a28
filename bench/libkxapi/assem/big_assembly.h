// The large assembly the assembly benchmarks measure: N/100 subassemblies
// of 100 instances each (N components of three small parts, each a block),
// made with the host's routines and saved in a temporary directory, and
// reopened from its files.
#ifndef BENCH_LIBKXAPI_ASSEM_BIG_ASSEMBLY_H
#define BENCH_LIBKXAPI_ASSEM_BIG_ASSEMBLY_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/shipped_host.h"
#include "host/apps/assembly/assembly.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_core.h"
#include "libkxapi/core/kx_session.h"

namespace big_assembly {

namespace fs = std::filesystem;

// Instances in each subassembly. build divides by it in whole numbers, so a remainder is dropped:
// 1050 components give 10 subassemblies, 1000 instances.
constexpr int kPerSub = 100;

inline void fresh() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
}

// Makes a part holding one block, x by 7 by 3, with x passed as text. The part becomes the work
// part and is left unsaved; build saves it.
inline unsigned int leaf(const std::string& file, const char* x) {
    const unsigned int part = host::parts::create(file);
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {x, "7", "3"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    return part;
}

inline void save(unsigned int part) {
    int zero = 0, result = 0;
    base_save_part(&part, &zero, &zero, &result);
}

// Writes the assembly of `components` into `dir`; answers the top file.
inline std::string build(const fs::path& dir, int components) {
    fresh();
    const unsigned int leaves[3] = {leaf((dir / "a.prt").string(), "11"), leaf((dir / "b.prt").string(), "13"),
                                    leaf((dir / "c.prt").string(), "17")};
    for (unsigned int p : leaves) save(p);
    std::vector<unsigned int> subs;
    for (int s = 0; s < components / kPerSub; ++s) {
        const unsigned int sub = host::parts::create((dir / ("sub" + std::to_string(s) + ".prt")).string());
        for (int i = 0; i < kPerSub; ++i) {
            // Rows of a 4 by 4 matrix, translation in the last column: a quarter turn about Z,
            // then a shift. Instance 2 of subassembly 4 lands at (6, 2, 0).
            const double t[16] = {0, -1, 0, 3.0 * i, 1, 0, 0, 0.5 * s, 0, 0, 1, 0, 0, 0, 0, 1};
            unsigned int inst = 0;
            // Leaves are taken in turn, so 100 instances use the first 34 times and the others 33
            // times each. The names C0 to C99 recur in every subassembly, so a lookup by name
            // needs its subassembly too.
            ASSY_add_part_to_assembly(sub, leaves[i % 3], "", ("C" + std::to_string(i)).c_str(), 0, t, 0, &inst);
        }
        save(sub);
        subs.push_back(sub);
    }
    const std::string top_file = (dir / "top.prt").string();
    const unsigned int top = host::parts::create(top_file);
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const double t[16] = {1, 0, 0, 0, 0, 1, 0, 40.0 * static_cast<double>(s), 0, 0, 1, 0, 0, 0, 0, 1};
        unsigned int inst = 0;
        ASSY_add_part_to_assembly(top, subs[s], "", ("S" + std::to_string(s)).c_str(), 0, t, 0, &inst);
    }
    save(top);
    return top_file;
}

struct Opened {
    tag top = NULL_TAG, root = NULL_TAG;
    std::size_t occurrences = 0;
};

// Resets the session first, so that the open works from the saved files and not from parts build
// left in memory.
inline Opened reopen(const std::string& top_file) {
    fresh();
    Opened o;
    load_status st{};
    KX_PART_open(top_file.c_str(), &o.top, &st);
    KX_free_string_array(st.n_parts, st.file_names);
    KX_free(st.statuses);
    o.root = KX_ASSEM_ask_root_part_occ(o.top);
    return o;
}

struct Dir {
    fs::path path;
    Dir() {
        // mkdtemp overwrites the X characters in place, hence a writable string.
        std::string pattern = (fs::temp_directory_path() / "kxnavbench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Dir() {
        // With an error code remove_all reports a failed removal without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace big_assembly

#endif
