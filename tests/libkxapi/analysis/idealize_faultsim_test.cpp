// Idealization features and offset midsurfaces under fault simulation: a
// story that fills a parameter set and a region, makes an idealization on
// a body and on a region, reads it back and edits it, and makes, asks and
// edits an offset midsurface. A host error at any host call must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model as before (no half-made feature or sheet).
#include <gtest/gtest.h>

#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_sf_idealize.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

unsigned int g_idl_part = 0, g_idl_body = 0, g_idl_plate = 0, g_idl_limit = 0, g_idl_hole_face = 0;

unsigned int idl_story_feature(const char* kind, std::vector<const char*> formulas, std::vector<double> numbers,
                               unsigned int target, int sign) {
    unsigned int f = 0;
    FEAT_create(g_idl_part, kind, static_cast<int>(formulas.size()), formulas.data(),
                static_cast<int>(numbers.size()), numbers.data(), 0, nullptr, target, sign, &f);
    return f;
}

// A 100 x 50 x 20 block with a hole of 6 mm, a 100 x 50 x 4 plate beside
// it, and the limit 8 as a system expression.
void idl_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    g_idl_part = host::parts::create("idealize_story.prt");
    CONTEXT_set_work_part(g_idl_part);
    g_idl_body = FREC_ask_body(idl_story_feature("BLOCK", {"100", "50", "20"}, {0, 0, 0}, 0, FEAT_SIGN_NEW));
    idl_story_feature("CYLINDER", {"6", "22"}, {30, 25, -1, 0, 0, 1}, g_idl_body, FEAT_SIGN_SUBTRACT);
    g_idl_plate = FREC_ask_body(idl_story_feature("BLOCK", {"100", "50", "4"}, {0, 100, 0}, 0, FEAT_SIGN_NEW));
    EXP_create_system_exp(g_idl_part, "8", &g_idl_limit);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_idl_body))) {
        int type = 0, sense = 0;
        double point[3], axis[3], radius = 0, radius2 = 0;
        ZQ_FACE_ask_data(f, &type, point, axis, &radius, &radius2, &sense);
        if (type == ZQ_SURF_CYLINDER) g_idl_hole_face = host::kernel::object_of(f);
    }
}

int idl_story() {
    KX_SF_idealize_parms_p_t parms = nullptr;
    FAULTSIM_STEP(KX_SF_alloc_idealize_parms(&parms));
    FAULTSIM_STEP(KX_SF_set_idealize_parm_exp(parms, KX_SF_IDEALIZE_HOLE_DIAMETER, g_idl_limit));
    tag exp = NULL_TAG;
    FAULTSIM_STEP(KX_SF_ask_idealize_parm_exp(parms, KX_SF_IDEALIZE_HOLE_DIAMETER, &exp));
    FAULTSIM_STEP(KX_SF_set_idealize_parm_faces(parms, KX_SF_IDEALIZE_KEEP_FACES, 0, nullptr));
    int count = 0;
    tag* faces = nullptr;
    FAULTSIM_STEP(KX_SF_ask_idealize_parm_faces(parms, KX_SF_IDEALIZE_KEEP_FACES, &count, &faces));
    KX_free(faces);
    KX_SF_idealize_region_p_t region = nullptr;
    FAULTSIM_STEP(KX_SF_alloc_idealize_region(g_idl_hole_face, NULL_TAG, NULL_TAG, 0, &region));
    tag seed = NULL_TAG;
    FAULTSIM_STEP(KX_SF_ask_idealize_region(region, &seed, nullptr, nullptr, nullptr));
    FAULTSIM_STEP(KX_SF_free_idealize_region(region));
    const KX_SF_idealize_region_record_t record{g_idl_hole_face, NULL_TAG, NULL_TAG};
    tag on_region = NULL_TAG;
    int n_failing = 0;
    tag* failing = nullptr;
    FAULTSIM_STEP(KX_SF_create_idealize_region(&record, parms, &on_region, &n_failing, &failing));
    KX_free(failing);
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_idealize_body(g_idl_body, parms, &feature, &n_failing, &failing));
    KX_free(failing);
    tag body = NULL_TAG;
    KX_SF_idealize_parms_p_t read = nullptr;
    KX_SF_idealize_region_p_t read_region = nullptr;
    FAULTSIM_STEP(KX_SF_ask_idealize_parms(on_region, &body, &read, &read_region));
    FAULTSIM_STEP(KX_SF_free_idealize_parms(read));
    FAULTSIM_STEP(KX_SF_free_idealize_region(read_region));
    FAULTSIM_STEP(KX_SF_set_idealize_parm_exp(parms, KX_SF_IDEALIZE_HOLE_DIAMETER, NULL_TAG));
    FAULTSIM_STEP(KX_SF_set_idealize_parm_exp(parms, KX_SF_IDEALIZE_BLEND_RADIUS, g_idl_limit));
    FAULTSIM_STEP(KX_SF_edit_idealize_parms(feature, parms, &n_failing, &failing));
    KX_free(failing);
    FAULTSIM_STEP(KX_SF_free_idealize_parms(parms));

    tag sheet = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_offset_midsrf(g_idl_plate, 1.5, 0.0, &sheet));
    logical is_offset = 0;
    FAULTSIM_STEP(KX_SF_is_offset_midsrf(sheet, &is_offset));
    double thickness = 0;
    FAULTSIM_STEP(KX_SF_ask_offset_midsrf_thickness(sheet, &thickness));
    FAULTSIM_STEP(KX_SF_edit_offset_midsrf(0.5, 0.0, 2, 0, 1, &sheet));
    return is_offset == 1 && thickness == 4.0 ? 0 : 1;
}

TEST(IdealizeFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"idealize", idl_story, idl_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
