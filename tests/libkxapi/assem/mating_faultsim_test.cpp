// Mating conditions under fault simulation: converting, checking,
// solving, storing (a brick mated into a corner of datum planes), reading
// back, the components mated to a component, suppressing, creating
// suppressed and deleting, with a host error at each host call: every run
// ends clean, and a failed store leaves nothing stored.
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/mating.h"
#include "host/apps/assembly/navigation.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_modl_face_data.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

// Tags filled in by model and read by corner and mates, which have no parameters to receive them.
unsigned int g_brick_inst = 0, g_brick_occ = 0, g_faces[3] = {0, 0, 0}, g_datums[3] = {0, 0, 0};

// asm.prt (displayed) holds brick.prt (20 x 30 x 40) turned and moved, and
// datum planes x = 0, y = 0, z = 0 facing +.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int brick = host::parts::create("brick.prt");
    CONTEXT_set_work_part(brick);
    const char* sizes[3] = {"20", "30", "40"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(brick, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    base_save_part(&brick, &zero, &zero, &result);
    unsigned int top = host::parts::create("asm.prt");
    PART_set_displayed_part(top);
    CONTEXT_set_work_part(top);
    // Four rows of four, with the position in the last column: the brick's x axis points along
    // (0.6, 0.8, 0), its y axis along z, and its origin stands at (300, 100, -50).
    const double at[16] = {0.6, 0, 0.8, 300, 0.8, 0, -0.6, 100, 0, 1, 0, -50, 0, 0, 0, 1};
    ASSY_add_part_to_assembly(top, brick, "", "BRICK", 0, at, 1, &g_brick_inst);
    for (int axis = 0; axis < 3; ++axis) {
        double n[3] = {0, 0, 0};
        n[axis] = 1;
        g_datums[axis] = host::profiles::create_direction_object(top, HOST_TYPE_DATUM_PLANE, origin, n);
    }
    base_save_part(&top, &zero, &zero, &result);
    // The occurrence hangs under the root of the displayed part, so the assembly has to be
    // displayed and the instance added before this lookup.
    g_brick_occ = host::assembly::child_by_instance(host::assembly::root_occurrence(), g_brick_inst);
    // The brick's faces x = 0, y = 0, z = 0 (facing -).
    for (unsigned int f : host::objects::objects_of_part(brick)) {
        const host::objects::Object& o = host::objects::require(f);
        if (o.type != HOST_TYPE_SOLID || o.subtype != 2) continue;
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r, r2;
        // Faces that cannot be read or are not plane are passed over.
        if (KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense) != 0 || type != KX_MODL_FACE_PLANE) continue;
        // The stored direction times the sense gives the outward normal. The face x = 0 has normal
        // (-1, 0, 0) and a point with x = 0, so it lands in g_faces[0]; the face x = 20 fails both
        // tests.
        for (int axis = 0; axis < 3; ++axis)
            if (d[axis] * sense < -0.5 && std::abs(p[axis]) < 1e-9) g_faces[axis] = f;
    }
    // Drops the host calls recorded during the set-up.
    host::control::clear_journal();
}

// Turns a wrong answer into a failing status, so a step fails both when the call reports an error
// and when it succeeds with the wrong result.
int expect(bool ok) { return ok ? 0 : 1; }

// Builds the record from the tags of the current model. The datum planes lie in the assembly
// itself, so their occurrence stays null. The texts are literals and must not be freed.
KX_ASSEM_mc_data corner() {
    KX_ASSEM_mc_data d{};
    d.mated_instance = g_brick_inst;
    d.num_constraints = 3;
    for (int axis = 0; axis < 3; ++axis) {
        KX_ASSEM_mc_constraint& c = d.constraints[axis];
        c.mate_type = MC_MATE;
        c.from_type = MC_GEOM_PLANE;
        c.from_object = g_faces[axis];
        c.from_part_occ = g_brick_occ;
        c.to_type = MC_GEOM_DATUM_PLANE;
        c.to_object = g_datums[axis];
        c.constraint_text = const_cast<char*>("corner");
        c.constraint_text_given = true;
    }
    d.mc_text = const_cast<char*>("into the corner");
    d.mc_text_given = true;
    return d;
}

int mates() {
    STEP(KX_initialize());
    KX_ASSEM_mc_data d = corner();
    // None of the accepted answers is -1, so an output left unwritten is not taken for success.
    int structure = -1, detail = -1, result = -1;
    if (int st = faultsim::step("KX_ASSEM_check_mc_structure", [&] {
            const int s = KX_ASSEM_check_mc_structure(&d, &structure, &detail);
            return s != 0 ? s : expect(structure == 0);
        }))
        return st;
    KX_ASSEM_mc_solve_data sd{};
    double t[16];
    if (int st = faultsim::step("KX_ASSEM_solve_mc", [&] {
            const int s = KX_ASSEM_solve_mc(&d, &result, &sd, t);
            // Three planes at right angles hold the brick completely, so both lists of remaining
            // freedoms must be empty.
            return s != 0 ? s : expect(result == 0 && sd.count_1 == 0 && sd.count_2 == 0);
        }))
        return st;
    if (int st = faultsim::step("KX_ASSEM_apply_mc_data", [&] {
            const int s = KX_ASSEM_apply_mc_data(&d, &structure, &result);
            return s != 0 ? s : expect(structure == 0 && result == 0);
        }))
        return st;
    logical has = false;
    KX_ASSEM_mc_data back{};
    // The status is kept and not returned at once, because the texts handed out have to be freed
    // first, also when the step fails.
    const int st_read = faultsim::step("KX_ASSEM_ask_mc_data_of_compnt", [&] {
        const int s = KX_ASSEM_ask_mc_data_of_compnt(g_brick_occ, &has, &back);
        return s != 0 ? s : expect(has && back.num_constraints == 3);
    });
    if (has) {
        // These texts came from the library and belong to the caller, unlike the literals in d.
        KX_free(back.mc_text);
        for (int i = 0; i < back.num_constraints; ++i) KX_free(back.constraints[i].constraint_text);
    }
    if (st_read) return st_read;
    tag* occs = nullptr;
    int n = 0;
    const int st_mated = faultsim::step("KX_ASSEM_ask_comps_mated_to_me", [&] {
        return KX_ASSEM_ask_comps_mated_to_me(g_brick_inst, &occs, &n);
    });
    // Freed ahead of the status test, so that the early return does not leak the list.
    KX_free(occs);
    if (st_mated) return st_mated;
    STEP(KX_ASSEM_suppress_mc(g_brick_occ, true));
    STEP(KX_ASSEM_suppress_mc(g_brick_occ, false));
    // The applied condition is still there at this point, so this call meets a component that
    // already has one.
    if (int st = faultsim::step("KX_ASSEM_create_suppressed_mc", [&] {
            const int s = KX_ASSEM_create_suppressed_mc(&d, &structure);
            return s != 0 ? s : expect(structure == 0);
        }))
        return st;
    logical deleted = false;
    return faultsim::step("KX_ASSEM_delete_mc", [&] {
        const int s = KX_ASSEM_delete_mc(g_brick_inst, &deleted);
        // A delete that finds no condition also gives 0, so the flag is needed to show that
        // something was removed.
        return s != 0 ? s : expect(deleted);
    });
}

TEST(MatingFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"mates", mates, model});
    EXPECT_EQ(r.problem, "");
    // Guards against a simulation that ran nothing and would therefore report no faults.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
