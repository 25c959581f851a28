// Mating conditions: a peg in a hole solved to its closed-form place, a
// brick into a corner, between two faces too close, at a distance from a
// text; conversions seen through what the host stores; structure faults
// with their index; the mapping of the host's outcomes; refusals before
// any host call; storing, suppressing, deleting, the components mated to
// a component; save, reopen and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/assembly/mating.h"
#include "host/control/control.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/entity_types.h"
#include "kx_modl_exp.h"
#include "kx_undo.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using assem_fixture::child_named;

// Describes a face by its geometry, since the tests do not know the tags in advance. For a plane
// dir, axis and at count; for a cylinder only the radius is compared.
struct FaceWant {
    int type;
    double dir[3];
    double radius;  // cylinders
    int axis;       // planes: the coordinate that is fixed, at `at`
    double at;
};

// Builds three parts and an assembly of them before each test. The parts are saved first because
// the assembly adds them by file path.
class MatingTest : public assem_fixture::AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        double corner[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        tag f = NULL_TAG;
        // HOLE: the block with a radius-5 hole through it at (50, 25).
        hole_ = new_part("hole.prt");
        const char* edges[3] = {"100", "50", "20"};
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &f), 0);
        double below[3] = {50, 25, -1};
        tag body = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_feat_body(f, &body), 0);
        // Diameter 10 gives radius 5. The tool runs from z = -1 to z = 21, one unit beyond the 20
        // thick block at either end, so the hole goes right through.
        ASSERT_EQ(KX_MODL_create_cylinder(2, body, below, "22", "10", up, &f), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        // PEG: a radius-5 shank 30 long and a radius-8 head 5 long on it.
        peg_ = new_part("peg.prt");
        ASSERT_EQ(KX_MODL_create_cyl1(0, corner, "30", "10", up, &f), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(f, &body), 0);
        double head[3] = {0, 0, 30};
        // The head has diameter 16 and starts at z = 30, where the shank ends. This leaves a ring
        // between radius 5 and radius 8 facing down at z = 30, the shoulder that the tests mate.
        ASSERT_EQ(KX_MODL_create_cylinder(1, body, head, "5", "16", up, &f), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        // BRICK: 20 x 30 x 40.
        brick_ = new_part("brick.prt");
        const char* sizes[3] = {"20", "30", "40"};
        ASSERT_EQ(KX_MODL_create_block1(0, corner, sizes, &f), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        // ASM: HOLE at the origin, PEG somewhere turned, BRICK elsewhere,
        // and datum planes x = 0, y = 0, z = 0 (facing +) and z = 10
        // (facing -), x = 30 (facing -).
        asm_ = new_part("asm.prt");
        load_status st{};
        const double zero[3] = {0, 0, 0};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(asm_, path("hole.prt").c_str(), "", "hole", zero,
                                                assem_fixture::kIdentity, 0, &hole_inst_, &st),
                  0);
        // The axes give x and y, and z follows as their cross product, (0, -0.8, 0.6). The peg
        // therefore leans away from the hole's axis and has to be turned as well as moved.
        const double peg_at[3] = {200, -40, 75}, peg_axes[6] = {1, 0, 0, 0, 0.6, 0.8};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(asm_, path("peg.prt").c_str(), "", "peg", peg_at, peg_axes, 0,
                                                &peg_inst_, &st),
                  0);
        // The brick's z axis comes out as (0.8, -0.6, 0), so its 20 x 30 bottom face stands
        // upright until a condition turns it.
        const double brick_at[3] = {300, 100, -50}, brick_axes[6] = {0.6, 0.8, 0, 0, 0, 1};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(asm_, path("brick.prt").c_str(), "", "brick", brick_at, brick_axes,
                                                0, &brick_inst_, &st),
                  0);
        // The occurrences looked up below belong to the displayed part, so the assembly is
        // displayed before they are fetched.
        ASSERT_EQ(KX_PART_set_display_part(asm_), 0);
        const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, nz[3] = {0, 0, -1};
        const double p10[3] = {0, 0, 10}, p30[3] = {30, 0, 0}, nx[3] = {-1, 0, 0};
        dx0_ = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, o, x);
        dy0_ = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, o, y);
        dz0_ = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, o, z);
        dz10_ = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, p10, nz);
        dx30_ = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, p30, nx);
        const tag root = host::assembly::root_occurrence();
        hole_occ_ = child_named(root, "hole.prt");
        peg_occ_ = child_named(root, "peg.prt");
        brick_occ_ = child_named(root, "brick.prt");
        // Checked here so that a missing component stops the set-up and does not appear later as a
        // puzzling solver result.
        ASSERT_NE(hole_occ_, NULL_TAG);
        ASSERT_NE(peg_occ_, NULL_TAG);
        ASSERT_NE(brick_occ_, NULL_TAG);
    }

    // The face of the part that the wish describes.
    static tag face(tag part, const FaceWant& w) {
        for (tag t : host::objects::objects_of_part(part)) {
            const host::objects::Object& o = host::objects::require(t);
            if (o.type != HOST_TYPE_SOLID || o.subtype != 2) continue;
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            if (KX_MODL_ask_face_data(t, &type, p, d, box, &r, &r2, &sense) != 0 || type != w.type) continue;
            // The first cylinder of that radius is taken, so a radius must be unique in its part:
            // the peg has 5 and 8, the hole part only 5.
            if (type == KX_MODL_FACE_CYLINDER && std::abs(r - w.radius) < 1e-9) return t;
            if (type != KX_MODL_FACE_PLANE) continue;
            // The stored direction may point into the body; multiplied by the sense it is the
            // outward normal, which is what dir describes.
            const double n[3] = {d[0] * sense, d[1] * sense, d[2] * sense};
            bool same = true;
            for (int k = 0; k < 3; ++k) same = same && std::abs(n[k] - w.dir[k]) < 1e-9;
            // The normal alone is not enough: the peg's bottom at z = 0 and its shoulder at z = 30
            // both face down, and only the fixed coordinate tells them apart.
            if (same && std::abs(p[w.axis] - w.at) < 1e-9) return t;
        }
        // A function that returns a value cannot use the fatal assertions, so the failure is
        // recorded and a null tag returned.
        ADD_FAILURE() << "no such face";
        return NULL_TAG;
    }
    // Builds the wish from an axis and a sign: axis 2, sign -1 and place 30 ask for normal (0, 0,
    // -1) at z = 30.
    static tag plane(tag part, int axis, double sign, double at) {
        FaceWant w{KX_MODL_FACE_PLANE, {0, 0, 0}, 0, axis, at};
        w.dir[axis] = sign;
        return face(part, w);
    }
    static tag cylinder(tag part, double r) { return face(part, {KX_MODL_FACE_CYLINDER, {0, 0, 0}, r, 0, 0}); }

    // Fields not set here stay zero: no second objects, no text and no help points. Tests that
    // need them fill them in afterwards.
    static KX_ASSEM_mc_constraint constraint(int kind, int from_type, tag from, tag from_occ, int to_type, tag to,
                                               tag to_occ) {
        KX_ASSEM_mc_constraint c{};
        c.mate_type = static_cast<unsigned char>(kind);
        c.from_type = static_cast<unsigned char>(from_type);
        c.from_object = from;
        c.from_part_occ = from_occ;
        c.to_type = static_cast<unsigned char>(to_type);
        c.to_object = to;
        c.to_part_occ = to_occ;
        return c;
    }

    // Align the peg's shank with the hole, mate its shoulder on the top.
    KX_ASSEM_mc_data peg_in_hole() {
        KX_ASSEM_mc_data d{};
        d.mated_instance = peg_inst_;
        // The from side has to lie in the component being mated, here the peg, and the to side
        // outside it; the structure check refuses the reverse.
        d.constraints[0] = constraint(MC_ALIGN, MC_GEOM_CYLINDER, cylinder(peg_, 5), peg_occ_, MC_GEOM_CYLINDER,
                                      cylinder(hole_, 5), hole_occ_);
        d.constraints[1] = constraint(MC_MATE, MC_GEOM_PLANE, plane(peg_, 2, -1, 30), peg_occ_, MC_GEOM_PLANE,
                                      plane(hole_, 2, 1, 20), hole_occ_);
        d.num_constraints = 2;
        return d;
    }
    // The from side is a face of the brick. The datum belongs to the assembly itself and is
    // reached through no component, hence the null occurrence.
    KX_ASSEM_mc_constraint brick_to_datum(int kind, int axis, double sign, double at, tag datum) {
        return constraint(kind, MC_GEOM_PLANE, plane(brick_, axis, sign, at), brick_occ_, MC_GEOM_DATUM_PLANE, datum,
                          NULL_TAG);
    }
    KX_ASSEM_mc_data brick(std::vector<KX_ASSEM_mc_constraint> cs) {
        KX_ASSEM_mc_data d{};
        d.mated_instance = brick_inst_;
        // The list is copied without a length check, so it must fit the record's array; the tests
        // pass at most three constraints.
        for (std::size_t i = 0; i < cs.size(); ++i) d.constraints[i] = cs[i];
        d.num_constraints = static_cast<int>(cs.size());
        return d;
    }

    // The bounding box of a component's body as it occurs in ASM.
    static void body_box(tag occ, double box[6]) {
        // Starting from the null tag gives the first entity of the occurrence, which is enough
        // because each part here is made as one body. The tag belongs to the occurrence, so the
        // box is in assembly coordinates.
        const tag body = KX_ASSEM_cycle_ents_in_part_occ(occ, NULL_TAG);
        ASSERT_NE(body, NULL_TAG);
        ASSERT_EQ(KX_MODL_ask_bounding_box(body, box), 0);
    }
    static void expect_box(const double box[6], const std::vector<double>& want) {
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[static_cast<std::size_t>(k)], 1e-6) << k;
    }
    static void apply_motion(const double t[16], const double p[3], double out[3]) {
        // Each row holds three rotation terms and then the shift, so the shifts are elements 3, 7
        // and 11. The last row is not used.
        for (int i = 0; i < 3; ++i) out[i] = t[4 * i] * p[0] + t[4 * i + 1] * p[1] + t[4 * i + 2] * p[2] + t[4 * i + 3];
    }
    // For records filled by the library only. The records the tests build themselves point at
    // literals, which must not be freed.
    static void free_texts(KX_ASSEM_mc_data& d) {
        KX_free(d.mc_text);
        for (int i = 0; i < d.num_constraints; ++i) KX_free(d.constraints[i].constraint_text);
    }
    // Counts the stored conditions that refer to the instance, so a test can see what the host
    // really holds and not just what the library reports.
    int mc_count(tag instance) {
        int n = 0;
        unsigned int* list = nullptr;
        OM_ask_referencing_top_objects(instance, OM_ask_class_of_name("OCC_mating_condition_c"), &n, &list);
        SM_free(list);
        return n;
    }

    tag hole_ = NULL_TAG, peg_ = NULL_TAG, brick_ = NULL_TAG, asm_ = NULL_TAG;
    tag hole_inst_ = NULL_TAG, peg_inst_ = NULL_TAG, brick_inst_ = NULL_TAG;
    tag hole_occ_ = NULL_TAG, peg_occ_ = NULL_TAG, brick_occ_ = NULL_TAG;
    tag dx0_ = NULL_TAG, dy0_ = NULL_TAG, dz0_ = NULL_TAG, dz10_ = NULL_TAG, dx30_ = NULL_TAG;
};

TEST_F(MatingTest, PegInHoleSolvesToItsClosedFormPlaceAndMovesWhenApplied) {
    KX_ASSEM_mc_data d = peg_in_hole();
    int result = -1;
    KX_ASSEM_mc_solve_data sd{};
    double t[16];
    ASSERT_EQ(KX_ASSEM_solve_mc(&d, &result, &sd, t), 0);
    EXPECT_EQ(result, 0);
    // The shoulder's centre where it stands now (PEG's (0, 0, 30) placed by
    // the instance) goes to (50, 25, 20).
    const double shoulder_now[3] = {200, -40 + 30 * -0.8, 75 + 30 * 0.6};
    double s[3];
    // The transform is a motion from the present place, not a new placement. The point fed in is
    // therefore (200, -64, 93), where the shoulder stands now, and not its place in the part.
    apply_motion(t, shoulder_now, s);
    EXPECT_NEAR(s[0], 50, 1e-6);
    EXPECT_NEAR(s[1], 25, 1e-6);
    EXPECT_NEAR(s[2], 20, 1e-6);
    // One freedom left: the turn about the hole's axis.
    EXPECT_EQ(sd.count_1, 0);
    // The first list, of sliding directions, is empty because the mated shoulder stops the only
    // slide that the aligned axes leave. The turn remains in the second list.
    EXPECT_EQ(sd.count_2, 1);
    // The axis may come back pointing up or down, so only its size along z is tested.
    EXPECT_NEAR(std::abs(sd.vectors_2[0][2]), 1, 1e-9);
    EXPECT_NEAR(sd.solve_point[0], 50, 1e-6);
    EXPECT_NEAR(sd.solve_point[1], 25, 1e-6);

    // Solving stored nothing; applying stores it and moves the peg.
    logical has = true;
    KX_ASSEM_mc_data back{};
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ_, &has, &back), 0);
    // The flag was set to true beforehand, so the call must have cleared it.
    EXPECT_FALSE(has);
    int structure = -1;
    ASSERT_EQ(KX_ASSEM_apply_mc_data(&d, &structure, &result), 0);
    EXPECT_EQ(structure, 0);
    EXPECT_EQ(result, 0);
    double box[6];
    body_box(peg_occ_, box);
    // The shoulder sits at z = 20, so the 30 long shank reaches down to -10 and the 5 high head up
    // to 25. The head's radius 8 about (50, 25) gives 42 to 58 and 17 to 33.
    expect_box(box, {42, 17, -10, 58, 33, 25});
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ_, &has, &back), 0);
    ASSERT_TRUE(has);
    // The condition was asked for by occurrence, yet the record names the instance, as the one
    // applied did.
    EXPECT_EQ(back.mated_instance, peg_inst_);
    ASSERT_EQ(back.num_constraints, 2);
    EXPECT_FALSE(back.suppressed);
    EXPECT_EQ(back.constraints[0].mate_type, MC_ALIGN);
    EXPECT_EQ(back.constraints[0].from_part_occ, peg_occ_);
    EXPECT_EQ(back.constraints[0].to_part_occ, hole_occ_);
    EXPECT_EQ(back.constraints[1].from_object, d.constraints[1].from_object);
    EXPECT_EQ(back.constraints[1].to_object, d.constraints[1].to_object);
    free_texts(back);

    // HOLE has PEG mated to it, once (two constraints lead there).
    tag* occs = nullptr;
    int n = -1;
    ASSERT_EQ(KX_ASSEM_ask_comps_mated_to_me(hole_occ_, &occs, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(occs[0], peg_occ_);
    KX_free(occs);
    ASSERT_EQ(KX_ASSEM_ask_comps_mated_to_me(peg_occ_, &occs, &n), 0);
    // The relation runs one way: the peg is mated to the hole, but nothing is mated to the peg.
    EXPECT_EQ(n, 0);
    KX_free(occs);
}

class MatingOutcomes : public MatingTest {
public:
    using MatingTest::brick;
    using MatingTest::brick_to_datum;
    tag dx0() const { return dx0_; }
    tag dy0() const { return dy0_; }
    tag dz0() const { return dz0_; }
    tag dz10() const { return dz10_; }
};

TEST_F(MatingOutcomes, BrickCasesGiveTheirOutcomesAndFreedoms) {
    // The distance text below refers to p1, so the expression has to exist before the condition is
    // solved. With p1 = 10 the text p1 + 2 gives 12.
    ASSERT_EQ(KX_MODL_create_exp("p1=10"), 0);
    struct Row {
        std::string name;
        std::vector<KX_ASSEM_mc_constraint> cs;
        // Result 0 means solved, 1 that the constraints contradict each other and 2 that the
        // condition was not solved. The counts are the sliding and the turning freedoms left.
        int result, count_1, count_2;
    };
    KX_ASSEM_mc_constraint distance = brick_to_datum(MC_DISTANCE, 2, -1, 0, dz0());
    // The distance comes from the text, not from a number in the record, and the text counts only
    // with its given flag set.
    distance.constraint_text = const_cast<char*>("p1 + 2");
    distance.constraint_text_given = true;
    // One plane on another leaves two slides and one turn, hence 2 and 1. The contradicting pair
    // reports the same freedoms, since its two planes are parallel. The unsolved orientation
    // reports none.
    const std::vector<Row> rows = {
        {"into a corner",
         {brick_to_datum(MC_MATE, 0, -1, 0, dx0()), brick_to_datum(MC_MATE, 1, -1, 0, dy0()),
          brick_to_datum(MC_MATE, 2, -1, 0, dz0())},
         0, 0, 0},
        {"40 tall between faces 10 apart",
         {brick_to_datum(MC_MATE, 2, -1, 0, dz0()), brick_to_datum(MC_MATE, 2, 1, 40, dz10())}, 1, 2, 1},
        {"at p1 + 2 from the floor", {distance}, 0, 2, 1},
        {"an orientation, kept but not solved", {brick_to_datum(MC_ORIENT, 2, -1, 0, dz0())}, 2, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KX_ASSEM_mc_data d = brick(r.cs);
        int result = -1;
        KX_ASSEM_mc_solve_data sd{};
        double t[16];
        ASSERT_EQ(KX_ASSEM_solve_mc(&d, &result, &sd, t), 0);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(sd.count_1, r.count_1);
        EXPECT_EQ(sd.count_2, r.count_2);
        if (r.result == 2) {
            // Elements 0, 5, 10 and 15 are the diagonal, so this expects the identity: an unsolved
            // condition moves nothing.
            for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], k % 5 == 0 ? 1.0 : 0.0);
        }
        if (r.name == "at p1 + 2 from the floor") {
            // BRICK's corner (0, 0, 0) stands at (300, 100, -50) on its
            // bottom face; the face goes to z = 12.
            const double corner[3] = {300, 100, -50};
            double q[3];
            apply_motion(t, corner, q);
            // Only the height is tested, because the distance leaves the brick free to slide in x
            // and y and to turn about z.
            EXPECT_NEAR(q[2], 12, 1e-6);
        }
    }
    // Applied, the corner puts the brick in the first octant's corner.
    KX_ASSEM_mc_data corner = brick(rows[0].cs);
    int structure = -1, result = -1;
    ASSERT_EQ(KX_ASSEM_apply_mc_data(&corner, &structure, &result), 0);
    EXPECT_EQ(result, 0);
    double box[6];
    body_box(brick_occ_, box);
    // The box runs from the origin to (20, 30, 40), the brick's own sizes in order, so the tilted
    // brick was turned upright as well as moved.
    expect_box(box, {0, 0, 0, 20, 30, 40});
    // An inconsistent condition is reported, and nothing is stored.
    KX_ASSEM_mc_data thick = brick(rows[1].cs);
    logical deleted = false;
    // The corner condition applied above goes first; otherwise the count at the end would find it
    // and could not show whether the contradicting one was stored.
    ASSERT_EQ(KX_ASSEM_delete_mc(brick_occ_, &deleted), 0);
    EXPECT_TRUE(deleted);
    // The call itself gives 0: the contradiction is an answer in result, not an error code.
    ASSERT_EQ(KX_ASSEM_apply_mc_data(&thick, &structure, &result), 0);
    EXPECT_EQ(structure, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(mc_count(brick_inst_), 0);
}

TEST_F(MatingTest, StructureFaultsNameTheirConstraint) {
    struct Row {
        std::string name;
        // Gets a fresh, sound peg record for each row and damages one thing in it, so the status
        // and index belong to that damage alone.
        std::function<void(KX_ASSEM_mc_data&)> spoil;
        int status, detail;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The detail is the index of the faulty constraint, counted from 0, or -1 when the fault
    // belongs to the whole record. A sound record gives 0, so the detail means something only
    // beside a fault status.
    const std::vector<Row> rows = {
        {"sound", [](KX_ASSEM_mc_data&) {}, MC_STRUCT_OK, 0},
        {"no constraints", [](KX_ASSEM_mc_data& d) { d.num_constraints = 0; }, MC_STRUCT_NO_CONSTRAINTS, -1},
        {"no object", [](KX_ASSEM_mc_data& d) { d.constraints[1].to_object = NULL_TAG; }, MC_STRUCT_NO_OBJECT, 1},
        {"from outside the peg",
         [&](KX_ASSEM_mc_data& d) {
             // The hole's own top face is put on the from side together with the hole's
             // occurrence, so the pair is consistent in itself and only its side is wrong.
             d.constraints[1].from_object = plane(hole_, 2, 1, 20);
             d.constraints[1].from_part_occ = hole_occ_;
         },
         MC_STRUCT_FROM_OUTSIDE, 1},
        {"to inside the peg",
         [&](KX_ASSEM_mc_data& d) {
             // The head's cylinder, radius 8, is a real cylinder of the peg, so the geometry suits
             // and only the component is wrong.
             d.constraints[0].to_object = cylinder(peg_, 8);
             d.constraints[0].to_part_occ = peg_occ_;
         },
         MC_STRUCT_TO_INSIDE, 0},
        {"a face as a point", [](KX_ASSEM_mc_data& d) { d.constraints[1].from_type = MC_GEOM_POINT; },
         MC_STRUCT_BAD_GEOMETRY, 1},
        {"a tangent plane where no help point goes",
         [](KX_ASSEM_mc_data& d) { d.constraints[1].from_type = MC_GEOM_FREE_FORM; }, MC_STRUCT_BAD_GEOMETRY, 1},
        {"a help point of no value",
         [&](KX_ASSEM_mc_data& d) {
             // The kind is changed to parallel, where a free-form face may carry a help point, so
             // that the value which is not a number is the only thing left to refuse.
             d.constraints[1].mate_type = MC_PARALLEL;
             d.constraints[1].from_type = MC_GEOM_FREE_FORM;
             d.constraints[1].help_points = 1;
             d.constraints[1].from_help_point[0] = nan;
         },
         MC_STRUCT_BAD_GEOMETRY, 1},
        {"a text that does not evaluate",
         [](KX_ASSEM_mc_data& d) {
             // The text is read as a distance only for a matching kind, so the mate is changed to
             // a distance first.
             d.constraints[1].mate_type = MC_DISTANCE;
             d.constraints[1].constraint_text = const_cast<char*>("nosuch + 1");
             d.constraints[1].constraint_text_given = true;
         },
         MC_STRUCT_BAD_GEOMETRY, 1},
        {"an unknown kind", [](KX_ASSEM_mc_data& d) { d.constraints[0].mate_type = 42; }, MC_STRUCT_BAD_GEOMETRY, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KX_ASSEM_mc_data d = peg_in_hole();
        r.spoil(d);
        // No status or detail in the table is -7, so an unwritten output would show.
        int status = -7, detail = -7;
        ASSERT_EQ(KX_ASSEM_check_mc_structure(&d, &status, &detail), 0);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(detail, r.detail);
        // The sound record stops here: applying it would store a condition and move the peg under
        // the rows that follow.
        if (r.status == MC_STRUCT_OK) continue;
        // Applied, it is reported and nothing is stored or moved.
        int result = -7;
        ASSERT_EQ(KX_ASSEM_apply_mc_data(&d, &status, &result), 0);
        EXPECT_EQ(status, r.status);
        // A structure fault also sets the solve result to 1, while the call still gives 0. A
        // caller must read both outputs and not just the return value.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(mc_count(peg_inst_), 0);
    }
}

TEST_F(MatingTest, SecondObjectsAndHelpPointsReachTheHostAsTheKindSays) {
    struct Row {
        std::string name;
        int kind, sub;
        bool second_from, second_to;
    };
    // Each row fills in both second objects, and the flags tell which should survive. A centre of
    // sub-type 1 keeps the second to object and sub-type 2 the second from object. An angle of
    // sub-type 0 keeps its axis on the to side, and sub-type 1 keeps neither.
    const std::vector<Row> rows = {
        {"centre between two", MC_CENTRE, 1, false, true},
        {"centre of two", MC_CENTRE, 2, true, false},
        {"angle about an axis", MC_ANGLE, 0, false, true},
        {"plain angle", MC_ANGLE, 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KX_ASSEM_mc_constraint c = brick_to_datum(r.kind, 0, -1, 0, dx0_);
        c.sub_type = static_cast<unsigned char>(r.sub);
        c.second_from_type = MC_GEOM_PLANE;
        // The face at x = 20, opposite the first one, so that a centre has two sides of the brick
        // to lie between.
        c.second_from_object = plane(brick_, 0, 1, 20);
        c.second_from_part_occ = brick_occ_;
        c.second_to_type = MC_GEOM_DATUM_PLANE;
        // For a centre the second plane is parallel to the first, x = 30 beside x = 0; for an
        // angle it stands square to it.
        c.second_to_object = r.kind == MC_CENTRE ? dx30_ : dz0_;
        KX_ASSEM_mc_data d = brick({c});
        int structure = -1;
        // Stored suppressed, the condition is not solved, so the test sees how the record is
        // converted without needing a solvable arrangement.
        ASSERT_EQ(KX_ASSEM_create_suppressed_mc(&d, &structure), 0);
        ASSERT_EQ(structure, 0);
        // The call also sets the flag in the caller's record, so d cannot be passed on to be
        // solved without clearing it.
        EXPECT_TRUE(d.suppressed);
        logical has = false;
        KX_ASSEM_mc_data back{};
        ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(brick_inst_, &has, &back), 0);
        ASSERT_TRUE(has);
        EXPECT_TRUE(back.suppressed);
        EXPECT_EQ(back.constraints[0].sub_type, r.sub);
        // An object that the kind does not use reads back as null although the caller supplied it,
        // and its occurrence goes with it.
        EXPECT_EQ(back.constraints[0].second_from_object, r.second_from ? c.second_from_object : NULL_TAG);
        EXPECT_EQ(back.constraints[0].second_from_part_occ, r.second_from ? brick_occ_ : NULL_TAG);
        EXPECT_EQ(back.constraints[0].second_to_object, r.second_to ? c.second_to_object : NULL_TAG);
        free_texts(back);
        // Each creation reused the one condition.
        EXPECT_EQ(mc_count(brick_inst_), 1);
    }

    // Help points: a free-form face gets bit 1 and (0, 0, 0) from kind 3
    // on; kind 10 asks the host whether a type carries one; kinds below 3
    // pass none.
    struct HelpRow {
        std::string name;
        KX_ASSEM_mc_constraint c;
        unsigned char bits;
        bool asked;
    };
    KX_ASSEM_mc_constraint free_form = brick_to_datum(MC_PARALLEL, 0, -1, 0, dx0_);
    free_form.from_type = MC_GEOM_FREE_FORM;
    // No help-point bit is set for this point, so its 7s must not reach the host; zeros are
    // expected back.
    free_form.from_help_point[0] = free_form.from_help_point[1] = free_form.from_help_point[2] = 7;
    KX_ASSEM_mc_constraint tangent =
        constraint(MC_TANGENT, MC_GEOM_CYLINDER, cylinder(peg_, 5), peg_occ_, MC_GEOM_PLANE, plane(hole_, 2, 1, 20),
                   hole_occ_);
    KX_ASSEM_mc_constraint mate = brick_to_datum(MC_MATE, 0, -1, 0, dx0_);
    // Both bits are set on a kind that takes no help points, so they have to be dropped and read
    // back as 0.
    mate.help_points = 3;
    const std::vector<HelpRow> helps = {
        {"free-form face", free_form, 1, false}, {"tangent cylinder", tangent, 1, true}, {"mate", mate, 0, false}};
    for (const HelpRow& h : helps) {
        SCOPED_TRACE(h.name);
        KX_ASSEM_mc_data d{};
        // The from side must lie in the mated component, so the instance is chosen to match the
        // constraint's occurrence.
        d.mated_instance = h.c.from_part_occ == peg_occ_ ? peg_inst_ : brick_inst_;
        d.constraints[0] = h.c;
        d.num_constraints = 1;
        // Cleared after the faces were looked up, so the count below covers this creation alone.
        host::control::clear_journal();
        int structure = -1;
        ASSERT_EQ(KX_ASSEM_create_suppressed_mc(&d, &structure), 0);
        ASSERT_EQ(structure, 0);
        // Only the tangent needs the host's answer; the other two are decided from the kind and
        // the geometry type.
        EXPECT_EQ(host::control::call_count("MC_geom_type_has_help_point") > 0, h.asked);
        logical has = false;
        KX_ASSEM_mc_data back{};
        ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(d.mated_instance, &has, &back), 0);
        EXPECT_EQ(back.constraints[0].help_points, h.bits);
        if (h.bits & 1) {
            for (double v : back.constraints[0].from_help_point) EXPECT_EQ(v, 0.0);
        }
        free_texts(back);
    }
}

TEST_F(MatingTest, TheHostsOutcomesMapToTheSolveResult) {
    struct Row {
        int outcome;
        int status, result;
    };
    // The host's 1 becomes 0, its 2 becomes 1 and its 0 becomes 2. An outcome outside these, such
    // as 7, gives an error code and leaves the caller's result at -5.
    const std::vector<Row> rows = {{1, 0, 0}, {2, 0, 1}, {0, 0, 2}, {7, 670001, -5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.outcome);
        // Makes the host call report the row's outcome in place of a real solution.
        host::control::give_outputs("ASSY_process_mating_list", {r.outcome});
        KX_ASSEM_mc_data d = peg_in_hole();
        int result = -5;
        KX_ASSEM_mc_solve_data sd{};
        // The nines stand for leftovers of an earlier solve; they must be cleared even in the row
        // that ends in an error.
        sd.count_1 = sd.count_2 = 9;
        double t[16] = {};
        EXPECT_EQ(KX_ASSEM_solve_mc(&d, &result, &sd, t), r.status);
        EXPECT_EQ(result, r.result);
        // The host gave no solution: the identity and no freedoms.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], k % 5 == 0 ? 1.0 : 0.0);
        EXPECT_EQ(sd.count_1, 0);
        EXPECT_EQ(sd.count_2, 0);
    }
    // The scripted outcome is withdrawn before the suppressed case, so it cannot influence what
    // follows.
    host::control::clear_scripts();
    // A suppressed record is not solved: result 0, outputs untouched.
    KX_ASSEM_mc_data d = peg_in_hole();
    d.suppressed = true;
    host::control::clear_journal();
    int result = -5;
    KX_ASSEM_mc_solve_data sd{};
    sd.count_1 = 9;
    double t[16];
    t[0] = 42;
    ASSERT_EQ(KX_ASSEM_solve_mc(&d, &result, &sd, t), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sd.count_1, 9);
    EXPECT_EQ(t[0], 42);
    // The journal confirms that the host was not asked to solve, which the unchanged outputs alone
    // would not prove.
    EXPECT_EQ(host::control::call_count("ASSY_process_mating_list"), 0);
}

TEST_F(MatingTest, BadArgumentsAreRefusedBeforeAnyHostCall) {
    KX_ASSEM_mc_data d = peg_in_hole();
    KX_ASSEM_mc_data eleven = d, negative = d;
    // Eleven is one past the largest count used for the limit test and -1 is below zero; both are
    // refused as a fault of the first argument, the record.
    eleven.num_constraints = 11;
    negative.num_constraints = -1;
    int a = 0, b = 0;
    KX_ASSEM_mc_solve_data sd{};
    double t[16];
    logical l = false;
    tag* occs = nullptr;
    // Building the record looks up faces through the library, so the journal is emptied only once
    // everything is ready.
    host::control::clear_journal();
    // The codes follow the argument's position: 1105004 for the first, 1105005 for the second, up
    // to 1105007 for the fourth.
    EXPECT_EQ(KX_ASSEM_check_mc_structure(nullptr, &a, &b), 1105004);
    EXPECT_EQ(KX_ASSEM_check_mc_structure(&d, nullptr, &b), 1105005);
    EXPECT_EQ(KX_ASSEM_check_mc_structure(&d, &a, nullptr), 1105006);
    EXPECT_EQ(KX_ASSEM_check_mc_structure(&eleven, &a, &b), 1105004);
    EXPECT_EQ(KX_ASSEM_solve_mc(&negative, &a, &sd, t), 1105004);
    EXPECT_EQ(KX_ASSEM_solve_mc(&d, &a, &sd, nullptr), 1105007);
    EXPECT_EQ(KX_ASSEM_apply_mc_data(&eleven, &a, &b), 1105004);
    EXPECT_EQ(KX_ASSEM_apply_mc_data(&d, &a, nullptr), 1105006);
    EXPECT_EQ(KX_ASSEM_create_suppressed_mc(nullptr, &a), 1105004);
    EXPECT_EQ(KX_ASSEM_create_suppressed_mc(&eleven, &a), 1105004);
    EXPECT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ_, nullptr, &d), 1105005);
    EXPECT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ_, &l, nullptr), 1105006);
    EXPECT_EQ(KX_ASSEM_delete_mc(peg_occ_, nullptr), 1105005);
    EXPECT_EQ(KX_ASSEM_ask_comps_mated_to_me(peg_occ_, nullptr, &a), 1105005);
    EXPECT_EQ(KX_ASSEM_ask_comps_mated_to_me(peg_occ_, &occs, nullptr), 1105006);
    // Covers all the calls above at once: not one of them got as far as the host.
    EXPECT_TRUE(host::control::journal().empty());
    // A dead component, and a tag that is no component, come back as the
    // host's codes through the frame.
    const double at[3] = {1, 2, 3}, up[3] = {0, 0, 1};
    const tag dead = host::profiles::create_direction_object(asm_, HOST_TYPE_DATUM_PLANE, at, up);
    // The tag was valid a moment ago, so the next call meets a destroyed object and not a made-up
    // number.
    host::objects::destroy(dead);
    EXPECT_EQ(KX_ASSEM_ask_mc_data_of_compnt(dead, &l, &d), 670003);
    // The datum plane is alive but is not a component, which gives a different code from the
    // destroyed one.
    EXPECT_EQ(KX_ASSEM_delete_mc(dx0_, &l), 670006);
    EXPECT_FALSE(l);
}

TEST_F(MatingTest, ASuppressedRecordIsAnsweredBeforeTheRestIsLookedAt) {
    // Solving a suppressed record stops at the flag: a record too long, or
    // the solve data and the transform missing, are not looked at; the same
    // faults on a record to be solved are refused, the record's first.
    struct Row {
        const char* what;
        bool suppressed;
        int constraints;
        bool with_data, with_transform;
        int status, result;
    };
    // Missing outputs outrank a bad count: eleven constraints without solve data give the code of
    // parameter 3, and only with both outputs present does the same count give that of parameter
    // 1.
    const Row rows[] = {
        {"suppressed, eleven, no outputs", true, 11, false, false, 0, 0},
        {"suppressed, minus one, no transform", true, -1, true, false, 0, 0},
        {"solved, eleven, no outputs", false, 11, false, false, KX_ERR_BAD_PARAM_3, -5},
        {"solved, eleven", false, 11, true, true, KX_ERR_BAD_PARAM_1, -5},
        {"solved, no transform", false, 2, true, false, KX_ERR_BAD_PARAM_4, -5},
    };
    for (const Row& r : rows) {
        KX_ASSEM_mc_data d = peg_in_hole();
        d.suppressed = r.suppressed;
        d.num_constraints = r.constraints;
        int result = -5;
        KX_ASSEM_mc_solve_data sd{};
        double t[16] = {};
        // Emptied after the record is built, because finding its faces may itself leave entries.
        host::control::clear_journal();
        EXPECT_EQ(KX_ASSEM_solve_mc(&d, &result, r.with_data ? &sd : nullptr, r.with_transform ? t : nullptr),
                  r.status)
            << r.what;
        // A suppressed record writes result 0, while a refused call leaves the -5 alone.
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_TRUE(host::control::journal().empty()) << r.what;
    }
    // The record and the result are needed to answer at all.
    int result = -5;
    EXPECT_EQ(KX_ASSEM_solve_mc(nullptr, &result, nullptr, nullptr), KX_ERR_BAD_PARAM_1);
    KX_ASSEM_mc_data d = peg_in_hole();
    d.suppressed = true;
    // Even a suppressed record needs somewhere to put its result, so a null there is refused.
    EXPECT_EQ(KX_ASSEM_solve_mc(&d, nullptr, nullptr, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(MatingTest, SuppressDeleteSaveReopenAndUndoKeepTheCondition) {
    KX_ASSEM_mc_data d = peg_in_hole();
    d.mc_text = const_cast<char*>("peg seat");
    d.mc_text_given = true;
    d.constraints[1].constraint_text = const_cast<char*>("shoulder");
    d.constraints[1].constraint_text_given = true;
    // A plain number in the constraint, followed through the save to show that more than objects
    // and texts is kept.
    d.constraints[1].constraint_word_3 = 77;
    int structure = -1, result = -1;
    ASSERT_EQ(KX_ASSEM_apply_mc_data(&d, &structure, &result), 0);
    ASSERT_EQ(result, 0);
    // Suppressed: kept, not solved.
    ASSERT_EQ(KX_ASSEM_suppress_mc(peg_occ_, true), 0);
    logical has = false;
    KX_ASSEM_mc_data back{};
    // Asked by instance here and by occurrence further down; both lead to the same condition.
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_inst_, &has, &back), 0);
    EXPECT_TRUE(back.suppressed);
    free_texts(back);
    // Lifted again before saving, since the reopened condition is expected to be active and is
    // solved.
    ASSERT_EQ(KX_ASSEM_suppress_mc(peg_occ_, false), 0);
    // Saved and reopened.
    ASSERT_EQ(KX_PART_save(), 0);
    // The tags held in the fixture belong to the session before this call, so the assembly and its
    // components are looked up afresh below.
    restart();
    const tag reopened = open(path("asm.prt"));
    ASSERT_NE(reopened, NULL_TAG);
    const tag root = host::assembly::root_occurrence();
    const tag peg_occ = child_named(root, "peg.prt"), hole_occ = child_named(root, "hole.prt");
    ASSERT_NE(peg_occ, NULL_TAG);
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ, &has, &back), 0);
    ASSERT_TRUE(has);
    EXPECT_EQ(std::string(back.mc_text), "peg seat");
    ASSERT_EQ(back.num_constraints, 2);
    EXPECT_EQ(std::string(back.constraints[1].constraint_text), "shoulder");
    // The number, the texts and both occurrences must come back from the file, the occurrences as
    // the new tags of the reopened assembly.
    EXPECT_EQ(back.constraints[1].constraint_word_3, 77);
    EXPECT_EQ(back.constraints[0].from_part_occ, peg_occ);
    EXPECT_EQ(back.constraints[0].to_part_occ, hole_occ);
    EXPECT_FALSE(back.suppressed);
    // The reopened condition solves again to the same place (no motion).
    int status = -1, detail = -1;
    back.suppressed = false;
    // The record read back is passed in as it stands, which shows that what the library gives out
    // is acceptable as its own input.
    ASSERT_EQ(KX_ASSEM_check_mc_structure(&back, &status, &detail), 0);
    EXPECT_EQ(status, 0);
    KX_ASSEM_mc_solve_data sd{};
    double t[16];
    ASSERT_EQ(KX_ASSEM_solve_mc(&back, &result, &sd, t), 0);
    EXPECT_EQ(result, 0);
    // The peg was saved in its solved place, so the motion has no shift. Only elements 3, 7 and 11
    // are tested.
    EXPECT_NEAR(t[3], 0, 1e-6);
    EXPECT_NEAR(t[7], 0, 1e-6);
    EXPECT_NEAR(t[11], 0, 1e-6);
    // Freed before back is filled again below, or the pointers to these texts would be lost.
    free_texts(back);
    // Deleted and undone.
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set while the condition still exists, so going back to it must restore the
    // condition.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before delete", &mark), 0);
    logical deleted = false;
    ASSERT_EQ(KX_ASSEM_delete_mc(peg_occ, &deleted), 0);
    EXPECT_TRUE(deleted);
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ, &has, &back), 0);
    EXPECT_FALSE(has);
    ASSERT_EQ(KX_ASSEM_delete_mc(peg_occ, &deleted), 0);
    // Deleting where nothing is stored is no error: the call gives 0 and the flag tells that there
    // was nothing to remove.
    EXPECT_FALSE(deleted);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_ASSEM_ask_mc_data_of_compnt(peg_occ, &has, &back), 0);
    EXPECT_TRUE(has);
    // The undo brings back the whole condition with both constraints, not just the fact that there
    // is one.
    EXPECT_EQ(back.num_constraints, 2);
    free_texts(back);
}

}  // namespace
