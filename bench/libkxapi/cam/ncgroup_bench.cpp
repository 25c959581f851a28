// Member lists and walks of manufacturing groups: operations spread over
// 100 program groups under the program root. Listing every group's
// members and walking the whole tree should both grow linearly with the
// number of operations (compare 1,000 with 10,000).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/shipped_host.h"
#include "host/apps/machining/cam.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_ncgroup.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr int kGroups = 100;

// A fresh session with `operations` operations, in turn in each of the
// program groups; answers the program groups and the root.
struct Tree {
    tag root = NULL_TAG;
    std::vector<tag> groups;
};

Tree tree(int operations) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    host::parts::set_work_part(host::parts::create("groups.prt"));
    KX_CAM_init_session();
    Tree t;
    void* setup = TAG_ask_pointer_of_tag(SETUP_ask_current_setup());
    t.root = OM_ask_object_tag(SETUP_ask_root(setup, CAM_VIEW_PROGRAM));
    for (int g = 0; g < kGroups; ++g) {
        tag group = NULL_TAG;
        KX_NCPROG_create("mill_planar", "PROGRAM", &group);
        KX_NCGROUP_accept_member(t.root, group);
        t.groups.push_back(group);
    }
    // The operations straight from their template with names of their own
    // (the creators' default names are not what is measured here).
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    void* tmpl = TAG_ask_pointer_of_tag(OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c")));
    for (int i = 0; i < operations; ++i) {
        void* op = PARAM_create_object(tmpl, ("OP_" + std::to_string(i)).c_str());
        PARAM_place(op, TAG_ask_pointer_of_tag(t.groups[static_cast<std::size_t>(i % kGroups)]), 2, nullptr);
    }
    return t;
}

void BM_member_lists(benchmark::State& state) {
    const Tree t = tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long seen = 0;
        for (tag g : t.groups) {
            int count = 0;
            tag* members = nullptr;
            KX_NCGROUP_ask_member_list(g, &count, &members);
            seen += count;
            KX_free(members);
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_member_lists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

logical count_member(tag, void* data) {
    ++*static_cast<long*>(data);
    return 1;
}

void BM_full_walk(benchmark::State& state) {
    const Tree t = tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long seen = 0;
        KX_NCGROUP_cycle_members(t.root, count_member, &seen);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_full_walk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
