// Materials through the interface: a material linked to a block weighs it,
// is found from it and by name, goes back on unlink and deletion; the host's
// creation answers mapped to this module's codes; the property record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/apps/analysis/sf_material.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kx_modl_parms.h"
#include "kx_modl_geomq.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

using sftest::SfTest;
namespace ctl = host::control;

// Follows materials from creation to deletion on the block of a master part, with the block's mass
// as the main witness: a link gives the body the material's density, and unlinking or deleting the
// material gives the old one back. A property record from steel() goes through make() to become a
// material, and mass_of() then asks the body itself. Where a particular host answer is needed, it
// is scripted or raised through host::control, and the scripts are cleared before real calls
// follow. All tests but the last begin with master_with_block; the last leaves it out because it
// wants the interface not yet initialized.
class Material : public SfTest {
protected:
    // An isotropic steel of the record's units.
    static KX_SF_matl_prop_t steel() {
        KX_SF_matl_prop_t p{};
        // The record is started by the interface before any value is set, so fields not named
        // here, such as the reference temperature, hold the host's start values.
        EXPECT_EQ(KX_SF_init_matl_prop(&p), 0);
        // For an isotropic material the first entry of each array is enough and the other two may
        // stay 0. A second or third entry that contradicts the first is refused, as the "axes
        // differ" row below shows.
        p.youngs_modulus[0] = 205000;
        p.poissons_ratio[0] = 0.29;
        p.shear_modulus[0] = 80000;
        p.mass_density = 7.85e-6;
        p.thermal_conductivity[0] = 0.0519;
        p.thermal_expansion[0] = 1.17e-5;
        return p;
    }
    // The body's mass in kilograms, by its own density.
    static double mass_of(tag body) {
        double acc[11] = {0.99};
        // The arrays start as zeros, so if the call fails without writing, the mass returned is 0
        // and not a stray number.
        double props[47] = {}, stats[13] = {};
        EXPECT_EQ(KX_MODL_ask_mass_props_3d(&body, 1, 1, 4, 0, 1, acc, props, stats), 0);
        return props[KX_MASS_MASS];
    }
    tag make(const char* name, const KX_SF_matl_prop_t& p, int type = KX_SF_MATL_ISOTROPIC) {
        tag m = NULL_TAG;
        // "STEEL" is passed whatever the material is called. The values come from the record: an
        // aluminium made here weighs as its own density says.
        EXPECT_EQ(KX_SF_create_material(name, type, "STEEL", &p, NULL_TAG, &m), 0);
        return m;
    }
};

TEST_F(Material, ALinkedSteelWeighsTheBlockAndIsFoundFromItInAPartThatIsNoTessalyPart) {
    master_with_block();
    // Sets the precondition of this test: the work part is no Tessaly part, and the material
    // functions must work in it all the same.
    ASSERT_EQ(KX_SF__is_work_part_tessaly(), KX_SF_ERR_TESSALY_NOT_INITIALIZED);
    const KX_SF_matl_prop_t p = steel();
    const tag m = make("Steel 1020", p);
    ASSERT_NE(m, NULL_TAG);
    ASSERT_EQ(KX_SF_link_material(block_, m), 0);

    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_material(block_, &found), 0);
    EXPECT_EQ(found, m);
    // 7.85e-6 kg/mm^3 x 100 x 50 x 20 mm^3.
    EXPECT_NEAR(mass_of(block_), 0.785, 1e-9);
    // Names are one without regard to case.
    EXPECT_EQ(KX_SF_locate_named_material("STEEL 1020", &found), 0);
    EXPECT_EQ(found, m);
    int type = 0;
    EXPECT_EQ(KX_SF_ask_material_type(m, &type), 0);
    EXPECT_EQ(type, KX_SF_MATL_ISOTROPIC);

    tag again = 77;
    EXPECT_EQ(KX_SF_create_material("Steel 1020", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &again),
              KX_SF_ERR_DUPLICATE_NAME);
    EXPECT_EQ(again, NULL_TAG);
    // This name differs from the existing one in case alone. Creation must refuse it, or the
    // lookup, which ignores case, would have two materials to choose from.
    EXPECT_EQ(KX_SF_create_material("steel 1020", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &again),
              KX_SF_ERR_DUPLICATE_NAME);
}

// Every answer of the host's creation, scripted: mapped by the one table.
TEST_F(Material, HostCreationAnswersMapToTheModuleCodes) {
    master_with_block();
    const KX_SF_matl_prop_t p = steel();
    // Four host codes have a module code of their own. The others, even ones from outside the
    // material range such as 641018 and -3, end in the general code 1765011.
    const struct {
        int host;
        int expected;
    } rows[] = {
        {1540801, 1765030}, {1540802, 1765027}, {1540803, 1765037}, {1540805, 1765033},
        {1540804, 1765011}, {1540810, 1765011}, {641018, 1765011},  {-3, 1765011},
        {0, 1765011},  // success that made nothing: no tag
    };
    for (const auto& r : rows) {
        // The scripted status takes the place of the host's creation, so nothing is made. That is
        // why the row with 0 must fail too: success without a tag must not reach the caller as
        // success.
        ctl::return_status("PHYS_MAT_create_material", r.host);
        tag m = 55;
        EXPECT_EQ(KX_SF_create_material("Scripted", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &m), r.expected)
            << r.host;
        EXPECT_EQ(m, NULL_TAG) << r.host;
    }
    // The journal check below needs the real creation, so the scripted status has to go first.
    ctl::clear_scripts();
    // The 0 in third place, the caller's arguments around it.
    ctl::set_journal(true);
    ctl::clear_journal();
    tag m = NULL_TAG;
    ASSERT_EQ(KX_SF_create_material("Journalled", KX_SF_MATL_ISOTROPIC, nullptr, &p, master_, &m), 0);
    // The name is kept as text and not among the arguments, so the numbering starts at the second
    // parameter: arg[0] is the type, arg[1] the 0 in third place, arg[3] the part.
    const auto calls = ctl::calls("PHYS_MAT_create_material");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].text, "Journalled");
    EXPECT_EQ(calls[0].arg[0], KX_SF_MATL_ISOTROPIC);
    EXPECT_EQ(calls[0].arg[1], 0);
    EXPECT_EQ(calls[0].arg[3], master_);
}

// The host's own refusals, each on the side that refuses and at its limit.
TEST_F(Material, CreationRefusesBadNamesTypesValuesAndParts) {
    master_with_block();
    const std::string longest(KX_SF_MATL_NAME_CHARS, 'n');
    const std::string too_long(KX_SF_MATL_NAME_CHARS + 1, 'n');
    struct Row {
        const char* what;
        const char* name;
        int type;
        // Changes a fresh steel record in one respect, so that a row fails for its own reason. It
        // is a plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(KX_SF_matl_prop_t&);
        // When set, the part argument is the block's tag, a body and not a part.
        bool other_part;
        int expected;
    };
    auto none = [](KX_SF_matl_prop_t&) {};
    // The rows come in pairs around a limit where there is one: the longest name passes and one
    // character more fails, a ratio of 0.4999 passes and 0.5 fails. Materials that are made stay
    // in the part, so a new row needs a name of its own to avoid the duplicate check.
    const Row rows[] = {
        {"null name", nullptr, 1, none, false, 1765030},
        {"empty name", "", 1, none, false, 1765030},
        {"blank name", "   ", 1, none, false, 1765030},
        {"control character", "Steel\t1", 1, none, false, 1765030},
        {"too long", too_long.c_str(), 1, none, false, 1765030},
        {"longest", longest.c_str(), 1, none, false, 0},
        {"type 0", "T0", 0, none, false, 1765037},
        {"type 5", "T5", 5, none, false, 1765037},
        {"fluid with stiffness", "F", KX_SF_MATL_FLUID, none, false, 1765011},
        {"ratio 0.5", "N1", 1, [](KX_SF_matl_prop_t& p) { p.poissons_ratio[0] = 0.5; }, false, 1765011},
        {"ratio 0.4999", "N2", 1, [](KX_SF_matl_prop_t& p) { p.poissons_ratio[0] = 0.4999; }, false, 0},
        {"ratio -1", "N3", 1, [](KX_SF_matl_prop_t& p) { p.poissons_ratio[0] = -1; }, false, 1765011},
        {"negative modulus", "E1", 1, [](KX_SF_matl_prop_t& p) { p.youngs_modulus[0] = -205000; }, false, 1765011},
        {"density 0", "D1", 1, [](KX_SF_matl_prop_t& p) { p.mass_density = 0; }, false, 1765011},
        {"nonlinear, one point", "C1", 1,
         [](KX_SF_matl_prop_t& p) {
             p.nonlinear = 1;
             p.n_curve_points = 1;
             // Static because the record keeps only the pointer and is used after the lambda has
             // returned. The two numbers make one point, fewer than a curve needs.
             static double pts[2] = {0, 0};
             p.stress_strain = pts;
         },
         false, 1765011},
        {"nonlinear, no curve", "C2", 1,
         [](KX_SF_matl_prop_t& p) {
             p.nonlinear = 1;
             // The record from steel() has no curve block, so this count of 2 has nothing behind
             // it and must be refused before it is read.
             p.n_curve_points = 2;
         },
         false, 1765011},
        {"axes differ", "A1", 1, [](KX_SF_matl_prop_t& p) { p.youngs_modulus[2] = 200000; }, false, 1765011},
        {"no part", "P1", 1, none, true, 1765033},
    };
    for (const Row& r : rows) {
        KX_SF_matl_prop_t p = steel();
        r.edit(p);
        tag m = 99;
        EXPECT_EQ(KX_SF_create_material(r.name, r.type, nullptr, &p, r.other_part ? block_ : NULL_TAG, &m), r.expected)
            << r.what;
        // Ties the tag to the code in both directions: a refused call leaves NULL_TAG, an accepted
        // one must give a tag.
        EXPECT_EQ(m != NULL_TAG, r.expected == 0) << r.what;
    }
}

TEST_F(Material, UnknownNamesAndUnlinkedObjectsFindNoMaterial) {
    master_with_block();
    // Set to a stray number before each lookup, so that NULL_TAG shows that the failed call
    // cleared it and did not just leave it null.
    tag found = 1234;
    EXPECT_EQ(KX_SF_locate_named_material("Unobtainium", &found), KX_SF_ERR_NO_MATERIAL);
    EXPECT_EQ(found, NULL_TAG);
    found = 1234;
    EXPECT_EQ(KX_SF_locate_named_material(nullptr, &found), KX_SF_ERR_NO_MATERIAL);
    EXPECT_EQ(found, NULL_TAG);
    found = 1234;
    EXPECT_EQ(KX_SF_locate_material(block_, &found), KX_SF_ERR_NO_MATERIAL);
    EXPECT_EQ(found, NULL_TAG);
    // The shipped library's materials are not the part's.
    EXPECT_EQ(KX_SF_locate_named_material("Steel", &found), KX_SF_ERR_NO_MATERIAL);
}

TEST_F(Material, UnlinkAndDeletionGiveTheBodyItsDensityBack) {
    master_with_block();
    const double before = mass_of(block_);
    KX_SF_matl_prop_t alu = steel();
    alu.mass_density = 2.7e-6;
    const tag steel_m = make("Steel", steel());
    const tag alu_m = make("Aluminium", alu);
    ASSERT_EQ(KX_SF_link_material(block_, steel_m), 0);
    // Linking another replaces the link; unlinking goes back to the first
    // density of all.
    ASSERT_EQ(KX_SF_link_material(block_, alu_m), 0);
    // 2.7e-6 kg/mm^3 x 100000 mm^3 is 0.27 kg.
    EXPECT_NEAR(mass_of(block_), 0.27, 1e-9);
    EXPECT_EQ(KX_SF_unlink_material(block_), 0);
    // The second link came while steel was in place. Had it noted steel's density as the one to go
    // back to, the body would weigh 0.785 here instead of its first mass.
    EXPECT_DOUBLE_EQ(mass_of(block_), before);
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_material(block_, &found), KX_SF_ERR_NO_MATERIAL);
    // Not linked: the host's code as it stands; null: the module's.
    EXPECT_EQ(KX_SF_unlink_material(block_), PHYS_MAT_ERR_NOT_LINKED);
    EXPECT_EQ(KX_SF_unlink_material(NULL_TAG), KX_SF_ERR_NULL_TAG);

    ASSERT_EQ(KX_SF_link_material(block_, steel_m), 0);
    EXPECT_NEAR(mass_of(block_), 0.785, 1e-9);
    host::objects::destroy(steel_m);  // the host's deletion of the object
    // No unlink was called: deleting the material must itself release the bodies linked to it and
    // restore their density.
    EXPECT_DOUBLE_EQ(mass_of(block_), before);
    EXPECT_EQ(KX_SF_locate_material(block_, &found), KX_SF_ERR_NO_MATERIAL);
}

TEST_F(Material, LinkingFailsWithOneCodeWhateverTheHostSaid) {
    master_with_block();
    const tag m = make("Steel", steel());
    tag other = NULL_TAG;
    // The next block is built in this new part, which makes it a body foreign to the material made
    // before in the master.
    ASSERT_EQ(KX_PART_new("other.prt", KX_PART_METRIC, &other), 0);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"10", "20", "30"};
    tag feature = NULL_TAG, foreign = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &foreign), 0);
    EXPECT_EQ(KX_SF_link_material(foreign, m), KX_SF_ERR_MATERIAL_LINK_FAILED);  // another part's body
    EXPECT_EQ(KX_SF_link_material(master_, m), KX_SF_ERR_MATERIAL_LINK_FAILED);  // no body
    EXPECT_EQ(KX_SF_link_material(block_, block_), KX_SF_ERR_MATERIAL_LINK_FAILED);  // no material
    EXPECT_EQ(KX_SF_link_material(block_, NULL_TAG), KX_SF_ERR_MATERIAL_LINK_FAILED);
    // Even a code unknown to the module is folded into the one link failure when the host returns
    // it. An error that the host raises, tested at the end, passes through unchanged.
    ctl::return_status("PHYS_MAT_link_object", 42);
    EXPECT_EQ(KX_SF_link_material(block_, m), KX_SF_ERR_MATERIAL_LINK_FAILED);
    ctl::clear_scripts();
    tag found = NULL_TAG;
    // After all these failures the block must have no material, not a link half made.
    EXPECT_EQ(KX_SF_locate_material(block_, &found), KX_SF_ERR_NO_MATERIAL);
    // A raised host error is the status as it stands.
    ctl::raise_on("ZQ_BODY_set_density", 670099);
    EXPECT_EQ(KX_SF_link_material(block_, m), 670099);
}

TEST_F(Material, OrthotropicValuesComeBackAsGiven) {
    master_with_block();
    KX_SF_matl_prop_t p{};
    ASSERT_EQ(KX_SF_init_matl_prop(&p), 0);
    // The three entries of each property differ, so axes swapped on the way in or out would show.
    // The values are compared exactly: the host must store them unrounded.
    const double e[3] = {181000, 10300, 10400}, nu[3] = {0.28, 0.4, 0.0159}, g[3] = {7170, 3680, 7150};
    const double k[3] = {0.005, 0.0007, 0.0008}, a[3] = {-3e-7, 2.8e-5, 2.9e-5};
    for (int i = 0; i < 3; ++i) {
        p.youngs_modulus[i] = e[i];
        p.poissons_ratio[i] = nu[i];
        p.shear_modulus[i] = g[i];
        p.thermal_conductivity[i] = k[i];
        p.thermal_expansion[i] = a[i];
    }
    p.mass_density = 1.6e-6;
    // Differs from the start value of 293.15, so reading it back proves that it was stored and not
    // filled in again.
    p.reference_temperature = 296.5;
    const tag m = make("Carbon Epoxy", p, KX_SF_MATL_ORTHOTROPIC);
    ASSERT_NE(m, NULL_TAG);
    char name[KX_SF_MATL_NAME_CHARS + 1] = "";
    KX_SF_matl_prop_t back{};
    ASSERT_EQ(KX_SF_ask_material(m, name, &back), 0);
    EXPECT_STREQ(name, "Carbon Epoxy");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.youngs_modulus[i], e[i]);
        EXPECT_EQ(back.poissons_ratio[i], nu[i]);
        EXPECT_EQ(back.shear_modulus[i], g[i]);
        EXPECT_EQ(back.thermal_conductivity[i], k[i]);
        EXPECT_EQ(back.thermal_expansion[i], a[i]);
    }
    EXPECT_EQ(back.mass_density, 1.6e-6);
    EXPECT_EQ(back.reference_temperature, 296.5);
    EXPECT_EQ(back.nonlinear, 0);
    // Without a curve no block is allocated, so this record needs no release.
    EXPECT_EQ(back.stress_strain, nullptr);
    int type = 0;
    EXPECT_EQ(KX_SF_ask_material_type(m, &type), 0);
    EXPECT_EQ(type, KX_SF_MATL_ORTHOTROPIC);
    // Ratios that leave the compliance not positive definite.
    p.poissons_ratio[1] = 1.0;
    tag bad = NULL_TAG;
    // Taken as the ratio between the second and third axes, 1.0 squared exceeds 10300 / 10400,
    // about 0.99, the limit for a positive definite compliance.
    EXPECT_EQ(KX_SF_create_material("Bad Carbon", KX_SF_MATL_ORTHOTROPIC, nullptr, &p, NULL_TAG, &bad),
              KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(KX_SF_ask_material_type(NULL_TAG, &type), KX_SF_ERR_NULL_TAG);
    EXPECT_EQ(KX_SF_ask_material(NULL_TAG, name, &back), KX_SF_ERR_NULL_TAG);
    // A null tag gets the module's code, but a live object that is no material gets the host's
    // code unchanged.
    EXPECT_EQ(KX_SF_ask_material_type(block_, &type), PHYS_MAT_ERR_NOT_MATERIAL);
}

// A material of the shipped library, with its curve, and the record's
// start and release.
TEST_F(Material, TheRecordStartsFromTheHostValuesAndReleasesTheCurve) {
    master_with_block();
    KX_SF_matl_prop_t p;
    // Fills the record with a pattern that is not zero, so each field tested below must have been
    // written by the init call.
    std::memset(&p, 0x5A, sizeof p);
    ASSERT_EQ(KX_SF_init_matl_prop(&p), 0);
    EXPECT_EQ(p.youngs_modulus[0], 0);
    EXPECT_EQ(p.mass_density, 0);
    EXPECT_EQ(p.reference_temperature, 293.15);
    EXPECT_EQ(p.nonlinear, 0);
    EXPECT_EQ(p.n_curve_points, 0);
    EXPECT_EQ(p.stress_strain, nullptr);

    tag m = NULL_TAG;
    // With no record given, the values come from the shipped library, found by the material's
    // name.
    ASSERT_EQ(KX_SF_create_material("Aluminum 6061-T6", KX_SF_MATL_ISOTROPIC, nullptr, nullptr, NULL_TAG, &m), 0);
    // Counted after the creation, so that the one block more below is the curve that the ask
    // allocates for the caller.
    const std::size_t blocks = ctl::live_blocks();
    ASSERT_EQ(KX_SF_ask_material(m, nullptr, &p), 0);
    EXPECT_EQ(ctl::live_blocks(), blocks + 1);
    // The third entry is filled as well: an isotropic material is read back with its value on all
    // the axes.
    EXPECT_EQ(p.youngs_modulus[2], 68900);
    EXPECT_EQ(p.mass_density, 2.7e-6);
    ASSERT_EQ(p.nonlinear, 1);
    ASSERT_EQ(p.n_curve_points, 4);
    // The curve is stored as pairs of strain and stress, so entries 2 and 3 are the second point:
    // 0.004 and 276, which agrees with 276 / 68900.
    EXPECT_EQ(p.stress_strain[2], 0.004);
    EXPECT_EQ(p.stress_strain[3], 276);
    EXPECT_EQ(KX_SF_free_matl_prop(&p), 0);
    EXPECT_EQ(ctl::live_blocks(), blocks);
    // The release also clears the pointer and the count, so the record no longer points to the
    // freed block.
    EXPECT_EQ(p.stress_strain, nullptr);
    EXPECT_EQ(p.n_curve_points, 0);
    // No block of the host: refused, the record as it was.
    double mine[4] = {0, 0, 0.01, 300};
    p.stress_strain = mine;
    p.n_curve_points = 2;
    EXPECT_EQ(KX_SF_free_matl_prop(&p), PHYS_MAT_ERR_BAD_CURVE_BLOCK);
    EXPECT_EQ(p.stress_strain, mine);
    EXPECT_EQ(KX_SF_free_matl_prop(nullptr), PHYS_MAT_ERR_NULL_RECORD);
    // Unknown to the library, or of another type than the library's.
    EXPECT_EQ(KX_SF_create_material("Unobtainium", KX_SF_MATL_ISOTROPIC, nullptr, nullptr, NULL_TAG, &m),
              KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(KX_SF_create_material("Water", KX_SF_MATL_ISOTROPIC, nullptr, nullptr, NULL_TAG, &m),
              KX_SF_ERR_INVALID_MATERIAL_TYPE);
}

// A Tessaly part: its linked block weighs the
// material linked to it, and keeps its density when an update brings it to
// the lengthened master.
TEST_F(Material, ATessalyBlockWeighsItsMaterialThroughAnUpdate) {
    master_with_block();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_SF_create_tessaly("material_fem", &t), 0);
    ASSERT_EQ(KX_SF__is_work_part_tessaly(), 0);
    tag linked = NULL_TAG;
    // The host lists the bodies of all parts, the master's block among them, so the one wanted is
    // picked by its owning part.
    for (int b : host::kernel::bodies()) {
        const host::objects::Object* o = host::objects::find(host::kernel::object_of(b));
        if (o && o->part == t) linked = o->tag;
    }
    ASSERT_NE(linked, NULL_TAG);
    const tag m = make("Steel", steel());
    ASSERT_EQ(KX_SF_link_material(linked, m), 0);
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_locate_material(linked, &found), 0);
    EXPECT_EQ(found, m);
    EXPECT_NEAR(mass_of(linked), 0.785, 1e-9);

    // A fatal assertion inside the helper returns from the helper alone; this wrapper stops the
    // test as well, which would otherwise go on with a block of the old length.
    ASSERT_NO_FATAL_FAILURE(lengthen_block("130"));
    ASSERT_EQ(KX_SF_update_tessaly(), 0);
    // 7.85e-6 x 130000 mm^3 is 1.0205 kg, up from 0.785: the volume follows the master while the
    // density stays. The tag from before the update is used, so the body must also have kept its
    // identity.
    EXPECT_NEAR(mass_of(linked), 7.85e-6 * 130 * 50 * 20, 1e-9);
    EXPECT_EQ(KX_SF_locate_material(linked, &found), 0);
    EXPECT_EQ(found, m);
}

TEST_F(Material, EveryFunctionButFreeNeedsTheInterface) {
    KX_SF_matl_prop_t p{};
    tag t = NULL_TAG;
    int type = 0;
    char name[KX_SF_MATL_NAME_CHARS + 1];
    EXPECT_EQ(KX_SF_create_material("Steel", 1, nullptr, &p, NULL_TAG, &t), KX_ERR_NOT_INITIALIZED);
    // The tags 1 and 2 are made-up numbers. The answer must still be that the interface is not
    // initialized, so that test has to come before a tag is looked at.
    EXPECT_EQ(KX_SF_locate_material(1, &t), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_locate_named_material("Steel", &t), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_link_material(1, 2), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_unlink_material(1), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_ask_material_type(1, &type), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_ask_material(1, name, &p), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_SF_init_matl_prop(&p), KX_ERR_NOT_INITIALIZED);
    // The record is all zeros and has no curve, so there is nothing to release and the answer is 0
    // even without the interface.
    EXPECT_EQ(KX_SF_free_matl_prop(&p), 0);
}

}  // namespace
