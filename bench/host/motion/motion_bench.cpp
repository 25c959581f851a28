// Solving a crank-slider (crank 50, rod 200, crank driven at 360 degrees a
// second) over one second in 1,000 and in 10,000 steps. Each step is a
// predictor and a few Newton iterations on the same constraints, so the
// time should grow linearly with the steps (ten times the steps about ten
// times the time; counters small_s, large_s and their ratio).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/paired_rounds.h"
#include "host/apps/motion/kinematics.h"
#include "host/apps/motion/mech.h"
#include "host/control/control.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace {

unsigned motion_link(unsigned mech, const char* name) {
    unsigned l = 0;
    es8770_(name, mech, &l);
    es8565_(&l);
    return l;
}

unsigned motion_joint(unsigned mech, int subtype, unsigned l1, unsigned l2, const double at[3], const double axis[3]) {
    MECH_joint_record_t r{};
    r.type = HOST_TYPE_MECH_JOINT, r.subtype = subtype, r.mechanism = mech, r.color = 7;
    unsigned j = 0;
    es8670_(&r, &j);
    const unsigned links[2] = {l1, l2};
    const int serial = 1;
    const double position[6] = {at[0], at[1], at[2], at[0] + axis[0], at[1] + axis[1], at[2] + axis[2]};
    es8671_(&j, links, &serial, position);
    es8565_(&j);
    return j;
}

void crank_slider() {
    const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 2, 2, 1, 0};
    unsigned mech = 0;
    es8570_("BENCH", settings, 5.0, &mech);
    const double g[3] = {0, -9814.56, 0};
    es8534_(&mech, g);
    const double origin[3] = {0, 0, 0}, pin[3] = {50, 0, 0}, end[3] = {250, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    const unsigned crank = motion_link(mech, "CRANK"), rod = motion_link(mech, "ROD"), block = motion_link(mech, "BLOCK");
    const unsigned driven = motion_joint(mech, 4, crank, 0, origin, z);
    motion_joint(mech, 3, crank, rod, pin, z);
    motion_joint(mech, 3, rod, block, end, z);
    motion_joint(mech, 6, block, 0, end, x);
    unsigned driver = 0;
    es9975_(mech, 2, driven, &driver);
    const double speed = 360;
    es9032_(&driver, &speed);
}

// One solve of `steps` steps from a fresh crank-slider: its processor
// seconds; `failed` set when the run does not give steps + 1 frames.
double crank_slider_solve(int steps, bool& failed) {
    host::control::reset();
    host::parts::set_work_part(host::parts::create("bench.prt"));
    crank_slider();
    const double t0 = bench::cpu_seconds();
    KMP_batch_analysis(steps, 1.0, 0);
    const double t = bench::cpu_seconds() - t0;
    if (KMP_ask_num_anim_frames() != steps + 1) failed = true;
    return t;
}

// 10,000 and 1,000 steps in alternate order a round: the ratio of the
// medians is the goal's (linear: about 10).
void BM_CrankSlider(benchmark::State& state) {
    bool failed = false;
    bench::size_rounds(
        state, [&] { return crank_slider_solve(10000, failed); }, [&] { return crank_slider_solve(1000, failed); },
        failed, "the crank-slider did not solve");
    state.counters["small_steps"] = 1000;
    state.counters["large_steps"] = 10000;
}
BENCHMARK(BM_CrankSlider)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
