// Feature parameter texts, directions and locations of a block and a
// cylinder, and the queries of instance sets, instances, datums, points
// features, hollows and sews under fault simulation: every run with a host
// error at one host call ends clean (no text, array or list leaked, no
// mark or frame left behind).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/apps/modeling/bodyops/datums.h"
#include "host/store/entities/curve_entities.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/taper/taper.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/model/smart/smart.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/queries.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/libkxapi/modl/story_models.h"
#include "tests/libkxapi/modl/host_block.h"

namespace {

// Used only inside the story functions, which return int. The builders that run before a story
// call the host and the library without it.
#define STEP FAULTSIM_STEP

// Written by model() and read by parms(). They are globals because the story and its builder are
// handed to the simulation as plain functions without arguments.
unsigned int g_block = 0, g_cylinder = 0;

// Builder of the first story. The part has to be the work part before the features are made, and
// the journal is cleared last so that entries from the building are not left in it when the story
// starts.
void model() {
    kxtest::fresh_process();
    const unsigned int part = host::parts::create("parms.prt");
    host::parts::set_work_part(part);
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &g_block);
    const char* cyl[] = {"10", "30"};
    // Six numbers: a point, then a unit direction along z. At x = 200 the cylinder stands clear of
    // the block, which ends at x = 100.
    const double axis[] = {200, 0, 0, 0, 0, 1};
    FEAT_create(part, "CYLINDER", 2, cyl, 6, axis, 0, nullptr, 0, 0, &g_cylinder);
    host::control::clear_journal();
}

int parms() {
    STEP(KX_initialize());
    char* sizes[3] = {};
    STEP(KX_MODL_ask_block_parms(g_block, 0, sizes));
    // The texts belong to the caller and go back through KX_free before the next step. A text
    // still held when a later step ends the story would show up as a leak.
    for (char* s : sizes) KX_free(s);
    char *diameter = nullptr, *height = nullptr;
    STEP(KX_MODL_ask_cylinder_parms(g_cylinder, 0, &diameter, &height));
    KX_free(diameter);
    KX_free(height);
    // These answers are written into arrays of the caller, so there is nothing to free after the
    // two asks below.
    double first[3], second[3], at[3];
    STEP(KX_MODL_ask_feat_direction(g_cylinder, first, second));
    STEP(KX_MODL_ask_feat_location(g_block, at));
    return 0;
}

TEST(ParmsFaultSimulation, EveryRunEndsClean) {
    // The story and its builder go in together, so the ids in the globals are those of the latest
    // build when the story reads them.
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"parms", parms, model});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that made no run at all would have no faults to report and
    // would pass.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

// Feature ids written by places() and read by place_queries(). Each one belongs to another kind of
// feature, so a query given the wrong id would not test what it is meant to.
unsigned int g_set = 0, g_instance = 0, g_copy = 0, g_hollow = 0, g_points = 0, g_axis = 0, g_plane = 0;
unsigned int g_circular = 0, g_sweep = 0, g_taper = 0;

// Sweeps have no creator here: records of the feature service.
void no_body(const host::Call&, host::feature::Record&, const std::vector<double>&) {}
// Together with no_body this makes a kind whose callbacks do nothing: neither a body nor numbers
// come from them, and the records serve only for their parameter texts.
std::vector<std::pair<int, double>> no_numbers(const host::feature::Record&, const std::vector<double>&) { return {}; }

// A block with a hole in its top face copied by a linear set, an instance
// of the hole in the set and one of the block (no set: it stands for the
// block), a closed hollow of a second block, a points feature, a datum
// axis and a datum plane; all made through the host before the story.
void places() {
    const auto [part, block] = fresh_host_block("places.prt");
    const unsigned int body = FREC_ask_body(block);
    unsigned int top = 0;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        // The plane's direction is multiplied by the face's sense to get the side the face looks
        // to. With d[2] = -1 and sense = -1 the product is 1, so the face counts as the top; with
        // d[2] = -1 and sense = 1 it is -1 and does not. If no face fits, top stays 0.
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top = host::kernel::object_of(f);
    }
    const char* at[] = {"10", "10", "20"};
    // Points into the block, against the direction the top face looks to.
    const char* down[] = {"0", "0", "-1"};
    const char* parms[] = {"6", "10", "0"};
    int status = 0;
    FORMF_create_simple_hole(at, down, parms, top, 0, &status);
    // Read straight after the creation, while the hole is the feature created last. Both sets and
    // g_instance below need this id.
    const unsigned int hole = FORMF_ask_created_frec();
    // The creators of the sets get the features to copy but no body as an argument, so the target
    // is set beforehand.
    BREF_set_current_target(body);
    int list = 0;
    KI_crlist(KI_LIST_FEATURES, &list);
    CM_ptcmtgli(list, 0, 1, CM_ask_object_of_eid(hole));
    // The four texts are the ones place_queries() asks back into texts[0] to texts[3].
    ui_create_linear_iset(list, "2", "30", "1", "0", 0, &status);
    KI_free_list(list);
    // The created feature comes back as an object and is turned into an id here. The circular set
    // below is read through the same call, so this has to happen before that set is made.
    g_set = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
    KI_crlist(KI_LIST_FEATURES, &list);
    CM_ptcmtgli(list, 0, 1, CM_ask_object_of_eid(hole));
    // The axis runs along z through (50, 25). Four places at 90 degrees make a full turn: 4 * 90 =
    // 360.
    const char* centre[] = {"50", "25", "0"};
    const double up[] = {0, 0, 1};
    ui_create_circular_iset(list, centre, "4", 0, "90", up, 0, &status);
    KI_free_list(list);
    g_circular = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
    // The builder can run more than once in a process, so the kind is registered only if it is not
    // yet known. The three names A, B and C match the three texts given to FEAT_create below.
    if (!host::feature::find_kind("SWEEP"))
        host::feature::register_kind({"SWEEP", std::vector<std::string>{"A", "B", "C"}, host::feature::kAnyNumbers, 0,
                                      0, false, no_body, no_numbers});
    const char* swept[] = {"10", "2", "3"};
    FEAT_create(part, "SWEEP", 3, swept, 0, nullptr, 0, nullptr, 0, 0, &g_sweep);
    // A face taper of the block's +X side, 5 degrees about its bottom.
    unsigned int side = 0;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        // The same test as for the top face, on the x component: a product near 1 is the side that
        // looks to +X, a product near -1 the opposite one.
        if (type == ZQ_SURF_PLANE && d[0] * sense > 0.999) side = host::kernel::object_of(f);
    }
    // The collector holds just the one side face. It is owned here and freed once the taper has
    // been made.
    const int faces = SC_FACE_c_create_collector(SC_KIND_FACES, 1, &side);
    BREF_set_current_bref_of_face(side);
    unsigned int base = 0;
    const double origin[3] = {0, 0, 0}, z_axis[3] = {0, 0, 1};
    ES_create_point(origin, &base);
    int error = 0;
    ui_create_taper_facs1(0, base, DIRR_create_doubles(side, 0, nullptr, z_axis), "5", 1, faces, 1, 0.001, &error);
    SC_free_collector(faces);
    // After an error the feature created last would still be the circular set or another earlier
    // one, so its id must not be taken for a taper; 0 is kept instead.
    g_taper = error == 0 ? CM_ask_eid_of_object(CM_GBL_ask_created_frec()) : 0;
    g_instance = host::feature::create(part, "INSTANCE");
    host::feature::make_instance(g_instance, hole, 0, 1);
    // The master of this instance is the block itself, which is why place_queries() can ask it for
    // block parameters.
    g_copy = host::feature::create(part, "INSTANCE");
    host::feature::make_instance(g_copy, block, 0, 1);

    const char* small[] = {"10", "10", "10"};
    // Puts the second block at x = 200, away from the first one, so that the hollow works on a
    // body of its own.
    const double aside[] = {200, 0, 0};
    unsigned int second = 0;
    FEAT_create(part, "BLOCK", 3, small, 3, aside, 0, nullptr, 0, 0, &second);
    const char* thickness[] = {"2"};
    const double closed[] = {3, 0};
    FEAT_create(part, "HOLLOW", 1, thickness, 2, closed, 0, nullptr, FREC_ask_body(second), 0, &g_hollow);

    unsigned int points[2] = {};
    const double pa[3] = {1, 0, 0}, pb[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    ES_create_point(pa, &points[0]);
    ES_create_point(pb, &points[1]);
    POINT_create_edit_feature(2, points, 1, &g_points);
    unsigned int axis = 0;
    DATUM_create_fixed_axis(part, pa, z, &axis);
    // The creator gives the datum axis entity, while the queries take a feature, so the owning
    // feature is looked up.
    g_axis = MODL_ask_feature_of_rm_entity(axis);
    // Made directly in the feature store, with no parameter texts and a direction object through
    // pb along z as its only reference.
    g_plane = host::feature::create(part, "DATUM_PLANE", {}, {host::profiles::create_direction_object(part, 197, pb, z)});
    host::control::clear_journal();
}

int place_queries() {
    STEP(KX_initialize());
    // The list is allocated by the library and goes back through KX_MODL_delete_list, which takes
    // the address of the pointer, and not through KX_free.
    tag_list* members = nullptr;
    STEP(KX_MODL_ask_instance(g_set, &members));
    STEP(KX_MODL_delete_list(&members));
    double at[3], first[3], second[3];
    STEP(KX_MODL_ask_feat_location(g_set, at));
    STEP(KX_MODL_ask_feat_location(g_instance, at));
    STEP(KX_MODL_ask_feat_direction(g_instance, first, second));
    tag found = NULL_TAG;
    STEP(KX_MODL_ask_instance_iset(g_instance, &found));
    STEP(KX_MODL_ask_master(g_instance, &found));
    // Four places are enough for the largest answer, that of the linear set. The later asks reuse
    // the array from its start.
    char* texts[4] = {};
    STEP(KX_MODL_ask_linear_iset_parms(g_set, 0, &texts[0], &texts[1], &texts[2], &texts[3]));
    for (char* t : texts) KX_free(t);
    STEP(KX_MODL_ask_block_parms(g_copy, 0, texts));
    // Only the three texts just written are freed. texts[3] still holds the address freed after
    // the linear set, so a loop over the whole array would free it twice.
    for (int i = 0; i < 3; ++i) KX_free(texts[i]);
    STEP(KX_MODL_ask_circular_iset_parms(g_circular, 0, &texts[0], &texts[1], &texts[2]));
    for (int i = 0; i < 3; ++i) KX_free(texts[i]);
    STEP(KX_MODL_ask_feat_location(g_circular, at));
    STEP(KX_MODL_ask_sweep_parms(g_sweep, 0, &texts[0], &texts[1], &texts[2]));
    for (int i = 0; i < 3; ++i) KX_free(texts[i]);
    STEP(KX_MODL_ask_taper_parms(g_taper, 0, &texts[0]));
    KX_free(texts[0]);
    // One ask gives four allocations, the thickness text, two face arrays and the widths, and each
    // is freed by its own call below. The counts, the kind and the body are plain values.
    tag body = NULL_TAG, *open = nullptr, *own = nullptr;
    int kind = 0, n_open = 0, n_own = 0, closed = 0;
    char* thickness = nullptr;
    double* widths = nullptr;
    double value = 0;
    STEP(KX_MODL_ask_hollow_data(g_hollow, &body, &kind, &thickness, &open, &n_open, &own, &n_own, &widths, &value,
                                 &closed));
    KX_free(thickness);
    KX_free(open);
    KX_free(own);
    KX_free(widths);
    int n = 0;
    tag* points = nullptr;
    STEP(KX_MODL_ask_points_parms(g_points, &n, &points));
    KX_free(points);
    STEP(KX_MODL_ask_datum_axis_parms(g_axis, at, first));
    STEP(KX_MODL_ask_datum_point_and_direction(g_axis, at, first));
    char *offset = nullptr, *angle = nullptr;
    STEP(KX_MODL_ask_datum_plane_parms(g_plane, at, first, &offset, &angle));
    return 0;
}

TEST(ParmsFaultSimulation, PlaceAndDataQueriesEndClean) {
    // Here the builder runs only inside the simulation; the ids are not checked beforehand as they
    // are in the sew and form tests.
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"places", place_queries, places});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

unsigned int g_sheet_sew = 0, g_face_sew = 0;

// A sew made by the host: the bodies (target first) and, for a sew of
// faces, the target's and the tool's faces (kernel entities).
unsigned int host_sew(std::vector<int> bodies, std::vector<int> targets, std::vector<int> tools) {
    // The lists go to the sew in a fixed order: bodies, target faces, tool faces, and a fourth one
    // that stays empty. For a sew of sheets the two face lists are empty as well.
    int lists[4] = {};
    for (int& l : lists) KI_crlist(KI_LIST_KERNEL, &l);
    // These lists hold kernel entities, unlike the feature lists in places(), which take objects.
    for (int b : bodies) KI_pttgli(lists[0], 0, 1, b);
    for (int f : targets) KI_pttgli(lists[1], 0, 1, f);
    for (int f : tools) KI_pttgli(lists[2], 0, 1, f);
    unsigned int feature = 0;
    SEW_create_frec(0.001, 0, 0, lists[0], lists[1], lists[2], lists[3], &feature);
    // All four lists are deleted whatever the sew gave, the empty ones too. A failed sew shows
    // only in the returned id, which the test compares with 0.
    for (int& l : lists) {
        int ifail = 0;
        KI_delist(&l, &ifail);
    }
    return feature;
}

// The face of the kernel body on the plane x = at.
int face_at_x(int body, double at) {
    for (int f : host::kernel::faces_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        // box[0] and box[3] are the least and greatest x. For a block from x = 0 to 100 and at =
        // 100, the end face has 100 and 100 and fits; the top face has 0 and 100 and does not. The
        // tolerance takes up rounding in the box.
        if (std::abs(box[0] - at) < 1e-6 && std::abs(box[3] - at) < 1e-6) return f;
    }
    // No face lies on that plane; callers get 0 in place of an entity.
    return 0;
}

// Two square sheets sewn at an edge, and two blocks sewn at their faces.
void sews() {
    kxtest::fresh_process();
    const unsigned int part = host::parts::create("sews.prt");
    host::parts::set_work_part(part);
    // Four points of three coordinates each, as a 2 by 2 grid. The floor lies in z = 0 and the
    // wall in x = 0, and both have the edge from (0, 0, 0) to (0, 10, 0), where they are sewn.
    // Moving one sheet alone would part them.
    double floor[12] = {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0};
    double wall[12] = {0, 0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10};
    int a = 0, b = 0;
    ZQ_BODY_points_sheet(2, 2, floor, &a);
    ZQ_BODY_points_sheet(2, 2, wall, &b);
    // Called for its effect only, as the result is dropped: each new kernel body is given its
    // object before the sew uses it.
    host::kernel::object_of(a);
    host::kernel::object_of(b);
    g_sheet_sew = host_sew({a, b}, {}, {});
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    // The tool starts at x = 100, where the block ends, and has the same 50 by 20 section, so the
    // two end faces coincide. Both calls of face_at_x below rely on this plane.
    const double at[] = {100, 0, 0}, size[] = {20, 50, 20};
    int tool = 0;
    ZQ_BODY_make_block(at, size, &tool);
    host::kernel::object_of(tool);
    g_face_sew = host_sew({body, tool}, {face_at_x(body, 100)}, {face_at_x(tool, 100)});
    host::control::clear_journal();
}

int sew_queries() {
    STEP(KX_initialize());
    tag target = NULL_TAG, *tools = nullptr, *faces = nullptr;
    int n = 0, n2 = 0;
    double tolerance = 0;
    STEP(KX_MODL_ask_sew_sheet_body(g_sheet_sew, &target, &n, &tools, &tolerance));
    KX_free(tools);
    // The pointer is used again for the next ask, so the freed address is cleared first and cannot
    // be taken for a new array.
    tools = nullptr;
    STEP(KX_MODL_ask_sew_solid_body(g_face_sew, &n, &faces, &n2, &tools, &tolerance));
    KX_free(faces);
    KX_free(tools);
    return 0;
}

TEST(ParmsFaultSimulation, SewQueriesEndClean) {
    // The builder runs once here so that both ids can be checked. If a sew failed, the queries
    // would otherwise be simulated on feature 0. The simulation then gets the builder again and
    // sets the ids anew.
    ASSERT_NO_FATAL_FAILURE(sews());
    ASSERT_NE(g_sheet_sew, 0u);
    ASSERT_NE(g_face_sew, 0u);
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sews", sew_queries, sews});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

// ---- the form features, primitives, hollow and offset ------------------------------

// The kinds of the story, by what asks them.
enum Kind {
    // The order matters. form_features() loops from kSimpleHole to kUGroove, so a form feature
    // must stay within that range and other kinds after it. The value is also the index into
    // g_kind and the number of the block the feature sits on; kKinds is only the count.
    kSimpleHole, kCBoreHole, kCSunkHole, kBoss, kCylPocket, kRectPad, kRectPocket, kRectSlot, kBallSlot, kUSlot,
    kTSlot, kDovetailSlot, kRectGroove, kBallGroove, kUGroove, kChamfer, kCone, kSphere, kTorus, kPrism, kHollow,
    kOffset, kKinds
};
// Filled by form_features() and read by form_queries(), one feature for each Kind.
tag g_kind[kKinds] = {};
unsigned int g_part = 0;

// Each form feature on a block of its own (the grooves on a boss of
// diameter 30), a chamfer, the primitives of the feature service, a closed
// hollow and an offset of a top face; all made before the story.
void form_features() {
    kxtest::fresh_process();
    // Needed in this builder because it makes features through the library itself; the story
    // initializes again as its first step.
    KX_initialize();
    g_part = host::parts::create("forms.prt");
    host::parts::set_work_part(g_part);
    // Holes, pockets and slots go down into the top face, while the boss and the pad rise from it.
    // The x direction sets how the rectangular forms and the slots lie.
    double into[] = {0, 0, -1}, up[] = {0, 0, 1}, x[] = {1, 0, 0};
    const char* sizes[] = {"20", "10", "5"};
    for (int k = kSimpleHole; k <= kUGroove; ++k) {
        const auto [body, top] = kxtest::block_at(g_part, k);
        // The middle of the top face of block k. The blocks stand 200 apart in x, so kBoss, which
        // is 3, is placed at x = 3 * 200 + 50 = 650.
        double at[] = {200.0 * k + 50, 25, 20};
        tag& f = g_kind[k];
        switch (k) {
            case kSimpleHole: KX_MODL_create_simple_hole(at, into, "10", "8", "118", top, NULL_TAG, &f); break;
            case kCBoreHole: KX_MODL_create_c_bore_hole(at, into, "6", "10", "12", "3", "0", top, NULL_TAG, &f); break;
            case kCSunkHole: KX_MODL_create_c_sunk_hole(at, into, "6", "10", "12", "90", "0", top, NULL_TAG, &f); break;
            case kBoss: KX_MODL_create_boss(at, up, "10", "5", "0", top, &f); break;
            case kCylPocket: KX_MODL_create_cyl_pocket(at, into, "12", "5", "1", "0", top, &f); break;
            case kRectPad: KX_MODL_create_rect_pad(at, up, x, sizes, "0", "0", top, &f); break;
            case kRectPocket: KX_MODL_create_rect_pocket(at, into, x, sizes, "1", "0", "0", top, &f); break;
            case kRectSlot:
                KX_MODL_create_rect_slot(at, into, x, "10", "5", "30", top, NULL_TAG, NULL_TAG, &f);
                break;
            case kBallSlot:
                KX_MODL_create_ball_slot(at, into, x, "10", "8", "30", top, NULL_TAG, NULL_TAG, &f);
                break;
            case kUSlot: KX_MODL_create_u_slot(at, into, x, "10", "6", "2", "30", top, NULL_TAG, NULL_TAG, &f); break;
            case kTSlot:
                KX_MODL_create_t_slot(at, into, x, "6", "4", "12", "3", "30", top, NULL_TAG, NULL_TAG, &f);
                break;
            case kDovetailSlot:
                KX_MODL_create_dove_tail_slot(at, into, x, "10", "5", "10", "30", top, NULL_TAG, NULL_TAG, &f);
                break;
            default: {
                // Only the three groove kinds get here. A groove needs a round face, so a boss of
                // diameter 30 is made first and its cylinder is found by the radius, 30 / 2 = 15.
                tag boss = NULL_TAG;
                KX_MODL_create_boss(at, up, "30", "15", "0", top, &boss);
                const tag face = kxtest::cylinder_of(body, 15);
                // Half way up the boss: it stands on z = 20 and is 15 high, so 20 + 15 / 2 = 27.5.
                // Changing the height of the boss means changing this too.
                double mid[] = {200.0 * k + 50, 25, 27.5};
                if (k == kRectGroove) KX_MODL_create_rect_groove(mid, up, "20", "4", face, &f);
                if (k == kBallGroove) KX_MODL_create_ball_groove(mid, up, "20", "4", face, &f);
                if (k == kUGroove) KX_MODL_create_u_groove(mid, up, "20", "4", "1", face, &f);
            }
        }
    }
    const auto [body, top] = kxtest::block_at(g_part, kChamfer);
    tag_list* edges = nullptr;
    KX_MODL_create_list(&edges);
    // Whichever edge the kernel lists first will do, as the story asks only for the texts of the
    // chamfer.
    KX_MODL_put_list_item(edges, host::kernel::object_of(host::kernel::edges_of(host::kernel::entity_of(body)).front()));
    KX_MODL_create_chamfer(1, "2", "3", "45", edges, &g_kind[kChamfer]);
    KX_MODL_delete_list(&edges);

    // Each kind has as many names as texts are given to FEAT_create below: four for the cone, one
    // for the sphere, two for the torus, three for the prism. Kinds already known from an earlier
    // run of the builder are left as they are.
    for (const auto& [name, p] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"CONE", {"P0", "P1", "P2", "P3"}}, {"SPHERE", {"P0"}}, {"TORUS", {"P0", "P1"}}, {"PRISM", {"P0", "P1", "P2"}}})
        if (!host::feature::find_kind(name))
            host::feature::register_kind({name, p, host::feature::kAnyNumbers, 0, 0, false, no_body, no_numbers});
    // A point followed by a direction. The cone takes all six numbers, the sphere only the first
    // three, the point.
    const double placed[6] = {0, 0, -100, 0, 0, 1};
    const char* cone[] = {"10", "5", "20", "7"};
    const char* sphere[] = {"12"};
    const char* torus[] = {"20", "3"};
    const char* prism[] = {"10", "4", "6"};
    unsigned int f = 0;
    FEAT_create(g_part, "CONE", 4, cone, 6, placed, 0, nullptr, 0, 0, &f);
    g_kind[kCone] = f;
    FEAT_create(g_part, "SPHERE", 1, sphere, 3, placed, 0, nullptr, 0, 0, &f);
    g_kind[kSphere] = f;
    FEAT_create(g_part, "TORUS", 2, torus, 0, nullptr, 0, nullptr, 0, 0, &f);
    g_kind[kTorus] = f;
    FEAT_create(g_part, "PRISM", 3, prism, 0, nullptr, 0, nullptr, 0, 0, &f);
    g_kind[kPrism] = f;
    const auto [hollowed, unused] = kxtest::block_at(g_part, kHollow);
    const char* thickness[] = {"2"};
    const double closed[] = {3, 0};
    FEAT_create(g_part, "HOLLOW", 1, thickness, 2, closed, 0, nullptr, hollowed, 0, &f);
    g_kind[kHollow] = f;
    auto [offset_body, offset_top] = kxtest::block_at(g_part, kOffset);
    unsigned int face = offset_top;
    const char* distance[] = {"1.5"};
    FEAT_create(g_part, "OFFSET", 1, distance, 0, nullptr, 1, &face, offset_body, 0, &f);
    g_kind[kOffset] = f;
    host::control::clear_journal();
}

// The texts given by an ask, freed.
void free_texts(std::initializer_list<char*> texts) {
    // The pointers come in as copies, so the caller's variables keep the freed addresses. They may
    // be passed again only after another ask has written them.
    for (char* t : texts) KX_free(t);
}

int form_queries() {
    // Shared by all the asks below. Each ask is followed by a call that frees exactly the texts it
    // gave; naming one more would free an address from an earlier ask a second time.
    char *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr;
    char* sizes[3] = {};
    // Plain numbers, never freed; thru is overwritten by each ask for a hole or a slot.
    int thru = 0, type = 0;
    STEP(KX_MODL_ask_simple_hole_parms(g_kind[kSimpleHole], 0, &a, &b, &c, &thru));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_c_bore_hole_parms(g_kind[kCBoreHole], 0, &a, &b, &c, &d, &e, &thru));
    free_texts({a, b, c, d, e});
    STEP(KX_MODL_ask_c_sunk_hole_parms(g_kind[kCSunkHole], 0, &a, &b, &c, &d, &e, &thru));
    free_texts({a, b, c, d, e});
    STEP(KX_MODL_ask_boss_parms(g_kind[kBoss], 0, &a, &b, &c));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_cyl_pocket_parms(g_kind[kCylPocket], 0, &a, &b, &c, &d));
    free_texts({a, b, c, d});
    STEP(KX_MODL_ask_rect_pad_parms(g_kind[kRectPad], 0, sizes, &a, &b));
    free_texts({sizes[0], sizes[1], sizes[2], a, b});
    STEP(KX_MODL_ask_rect_pocket_parms(g_kind[kRectPocket], 0, sizes, &a, &b, &c));
    free_texts({sizes[0], sizes[1], sizes[2], a, b, c});
    STEP(KX_MODL_ask_rect_slot_parms(g_kind[kRectSlot], 0, &a, &b, &c, &thru));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_ball_slot_parms(g_kind[kBallSlot], 0, &a, &b, &c, &thru));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_u_slot_parms(g_kind[kUSlot], 0, &a, &b, &c, &d, &thru));
    free_texts({a, b, c, d});
    STEP(KX_MODL_ask_t_slot_parms(g_kind[kTSlot], 0, &a, &b, &c, &d, &e, &thru));
    free_texts({a, b, c, d, e});
    STEP(KX_MODL_ask_dovetail_slot_parms(g_kind[kDovetailSlot], 0, &a, &b, &c, &d, &thru));
    free_texts({a, b, c, d});
    STEP(KX_MODL_ask_rect_groove_parms(g_kind[kRectGroove], 0, &a, &b));
    free_texts({a, b});
    STEP(KX_MODL_ask_ball_groove_parms(g_kind[kBallGroove], 0, &a, &b));
    free_texts({a, b});
    STEP(KX_MODL_ask_u_groove_parms(g_kind[kUGroove], 0, &a, &b, &c));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_chamfer_parms(g_kind[kChamfer], 0, &type, &a, &b, &c));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_cone_parms(g_kind[kCone], 0, &a, &b, &c, &d));
    free_texts({a, b, c, d});
    STEP(KX_MODL_ask_sphere_parms(g_kind[kSphere], 0, &a));
    free_texts({a});
    STEP(KX_MODL_ask_torus_parms(g_kind[kTorus], 0, &a, &b));
    free_texts({a, b});
    STEP(KX_MODL_ask_prism_parms(g_kind[kPrism], 0, &a, &b, &c));
    free_texts({a, b, c});
    STEP(KX_MODL_ask_hollow_parms(g_kind[kHollow], 0, &a));
    free_texts({a});
    STEP(KX_MODL_ask_offset_parms(g_kind[kOffset], 0, &f));
    free_texts({f});
    return 0;
}

TEST(ParmsFaultSimulation, FormAndPrimitiveTextsEndClean) {
    ASSERT_NO_FATAL_FAILURE(form_features());
    // A feature that could not be made stops the test here, before any simulation, and its number
    // in Kind is printed: 9, for example, is kUSlot.
    for (int k = 0; k < kKinds; ++k) ASSERT_NE(g_kind[k], NULL_TAG) << k;
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"forms", form_queries, form_features});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Printed whether the test passes or not, and before the last check, so the description is at
    // hand when that check fails.
    std::printf("%s", faultsim::describe(r).c_str());
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
