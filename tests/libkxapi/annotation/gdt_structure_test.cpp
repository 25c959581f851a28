// The structure and definition of tolerance features on the holed block
// (through hole of diameter 20 at x = 50, blind hole of diameter 10): the
// structure the test control makes (sub-, super-, complex and linked
// features, the retained flag) as the queries read it, also once features
// died; region definitions between two blocks standing on the top face;
// the region parameters of the work part; the completion of size data with
// its decimal places; the directed dimension from the left face to the
// hole, measured again by the update after the hole's diameter changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/control/control.h"
#include "host/control/tolerancing.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/display.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace control = host::control;

// Feature type numbers handed to plain_feature. The type decides which deviations size data takes:
// with 0.5, 0.0, -0.0625, -0.25 scripted for an inch fit, type 3 reads the first two and type 4
// the last two.
constexpr int kHoleFeature = 3;
constexpr int kShaftFeature = 4;

// The static helpers wrap one query each, check its status with EXPECT and return the plain value,
// so a test can compare structure in one line and goes on after a mismatch. Arrays and records the
// queries hand out are freed inside the helpers, so no caller holds library memory.
class GdtStructure : public GdtHolesTest {
protected:
    // Sums the marks of kinds 0, 1 and 2. The total means nothing alone; tests take it before a
    // call and compare it afterwards, so that a mark left behind shows up as a difference.
    static int marks() {
        return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(2);
    }

    // The body of a new block of the sizes at the corner (a body of its own).
    unsigned int block_body(std::vector<const char*> sizes, std::vector<double> corner) {
        return FREC_ask_body(feature("BLOCK", std::move(sizes), std::move(corner)));
    }

    // Takes over the array: the tags are copied out first and the array is freed, so the pointer
    // is dead for the caller afterwards. Both n and list must have been written by the query; a
    // count of 0 with a null list gives an empty vector.
    static std::vector<tag> list_of(int n, tag* list) {
        std::vector<tag> out(list, list + n);
        KX_free(list);
        return out;
    }
    static std::vector<tag> sub_features(tag feature) {
        // Starts at -1, a count no list can have, so the 0 of an empty list has to come from the
        // query itself.
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_GDT_ask_sub_features(feature, &n, &list), 0);
        return list_of(n, list);
    }
    static std::vector<tag> linked_features(tag feature) {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_GDT_ask_linked_features(feature, &n, &list), 0);
        return list_of(n, list);
    }
    // The list is converted on a refusal too. A feature that is not complex is expected to give
    // status 1830054 and an empty vector, which works only because the query writes the count as 0
    // even when it refuses.
    static std::vector<tag> complex_sub_features(tag feature, int status = 0) {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_GDT_ask_complex_sub_features(feature, &n, &list), status);
        return list_of(n, list);
    }
    static tag super_feature(tag feature) {
        // Starts at a tag that is not null, so that a NULL_TAG result proves the query wrote its
        // output.
        tag out = 1;
        EXPECT_EQ(KX_GDT_ask_super_feature(feature, &out), 0);
        return out;
    }
    // Like super_feature, but the query refuses a feature that is in no complex feature with
    // 1830055. The output is returned on that path as well, and the tests expect it to be cleared
    // to NULL_TAG.
    static tag complex_feature(tag feature, int status = 0) {
        tag out = 1;
        EXPECT_EQ(KX_GDT_ask_complex_feature(feature, &out), status);
        return out;
    }
    static bool ask(int (*query)(tag, logical*), tag feature) {
        // Starts true, so a query that returned 0 without writing its answer would fail wherever
        // false is expected.
        logical out = true;
        EXPECT_EQ(query(feature, &out), 0);
        return out;
    }

    // A directed dimension from the faces along direction kind 0, plus 0.1
    // minus 0.2 of two places.
    struct Dimension {
        // Owns the tags that set points to, while record in turn points to set. An object must
        // therefore stay where it was built and outlive the call that reads its record: a copy
        // would still point into the original.
        std::vector<tag> faces;
        KX_GDT_face_set set{};
        // Value-initialised, so the fields the constructor leaves alone, the direction kind among
        // them, stay 0 or null.
        KX_GDT_directed_dimension record{};
        explicit Dimension(std::vector<tag> on) : faces(std::move(on)) {
            // Count and address are taken from the member after the move, not from the emptied
            // parameter. The vector must not grow later, because a reallocation would leave this
            // pointer dangling.
            set = {static_cast<int>(faces.size()), faces.data()};
            record.faces = &set;
            record.tolerance.size_value_type = 1;
            record.tolerance.upper = {NULL_TAG, 0.1, 2};
            // The lower limit is written without a sign: 0.2 here is the minus 0.2 of the
            // dimension.
            record.tolerance.lower = {NULL_TAG, 0.2, 2};
            record.tolerance.tol_format = 2;
            record.tolerance.decimal_places = 2;
        }
    };
    // The nominal size a directed dimension reads, or the status.
    static double dimension_size(tag feature, int status = 0) {
        KX_GDT_directed_dimension* d = nullptr;
        EXPECT_EQ(KX_GDT_ask_directed_dimension(feature, &d), status);
        // A null record is no failure in itself: a feature without a directed dimension answers
        // status 0 and no record. The -1 can't be mistaken for a measured distance.
        if (!d) return -1;
        // Read before anything is freed. The keywords are still reached through d after the first
        // KX_GDT_free, so the order below matters: contents of the record, contents of the
        // keywords, the keywords block, and d itself last.
        const double size = d->tolerance.feature_size;
        KX_GDT_free(KX_GDT_DIRECTED_DIMENSION_RECORD, d);
        KX_GDT_free(KX_GDT_MODIFIERS_RECORD, d->tolerance.keywords);
        KX_free(d->tolerance.keywords);
        KX_free(d);
        return size;
    }
};

// ---- structure -------------------------------------------------------------

TEST_F(GdtStructure, TheQueriesReadTheStructureTheControlMade) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    const tag top = plain_feature(part_, {top_});
    const tag bottom = plain_feature(part_, {bottom_});
    const tag left = plain_feature(part_, {left_});
    const tag right = plain_feature(part_, {right_});
    // The first argument is the super-feature, the second its sub-feature. top goes under hole
    // here and into the complex feature left below, so the test also shows that the two relations
    // are kept apart and one feature can be in both.
    control::make_tolerance_sub_feature(hole, top);
    control::make_tolerance_sub_feature(hole, bottom);
    control::make_complex_tolerance_feature(left, {right, top});
    // Made once but read from both ends: the table expects right among hole's links and hole among
    // right's.
    control::link_tolerance_features(hole, right);
    control::set_tolerance_feature_retained(bottom, true);

    struct Case {
        const char* what;
        tag feature;
        bool retained, linked, complex, complex_sub;
        tag super, complex_of;
        std::vector<tag> subs, links;
    };
    // The expected lists are compared in order, so subs must name top before bottom, the order in
    // which they were put under hole.
    const Case cases[] = {
        {"the super-feature, linked", hole, false, true, false, false, NULL_TAG, NULL_TAG, {top, bottom}, {right}},
        {"a sub-feature in a complex one", top, false, false, false, true, hole, left, {}, {}},
        {"a retained sub-feature", bottom, true, false, false, false, hole, NULL_TAG, {}, {}},
        {"the complex feature", left, false, false, true, false, NULL_TAG, NULL_TAG, {}, {}},
        {"a linked complex sub-feature", right, false, true, false, true, NULL_TAG, left, {}, {hole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ask(KX_GDT_is_retained, c.feature), c.retained);
        EXPECT_EQ(ask(KX_GDT_is_linked_feature, c.feature), c.linked);
        EXPECT_EQ(ask(KX_GDT_is_complex_feature, c.feature), c.complex);
        EXPECT_EQ(ask(KX_GDT_is_complex_sub_feature, c.feature), c.complex_sub);
        EXPECT_EQ(super_feature(c.feature), c.super);
        // A feature outside any complex feature is refused with 1830055, yet its output must still
        // read NULL_TAG, which is the complex_of value of those rows.
        EXPECT_EQ(complex_feature(c.feature, c.complex_sub ? 0 : 1830055), c.complex_of);
        EXPECT_EQ(sub_features(c.feature), c.subs);
        EXPECT_EQ(linked_features(c.feature), c.links);
        // right comes first, although its feature was made after top's, because the members keep
        // the order of the list given to make_complex_tolerance_feature. For the other features
        // the query refuses with 1830054 and the list is empty.
        const std::vector<tag> members = c.complex ? std::vector<tag>{right, top} : std::vector<tag>{};
        EXPECT_EQ(complex_sub_features(c.feature, c.complex ? 0 : 1830054), members);
    }
}

TEST_F(GdtStructure, DeadFeaturesArePassedOverAndUndoBringsThemBack) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    const tag top = plain_feature(part_, {top_});
    const tag bottom = plain_feature(part_, {bottom_});
    const tag left = plain_feature(part_, {left_});
    control::make_tolerance_sub_feature(hole, top);
    control::make_tolerance_sub_feature(hole, bottom);
    control::make_complex_tolerance_feature(left, {top});
    control::link_tolerance_features(bottom, left);

    int set = 0;
    // Set after the structure is built and before the first delete, so that going back to it
    // revives the features without taking the structure away.
    const unsigned int mark = UNDO_JQ_set_mark(1, "delete", &set);
    ASSERT_EQ(set, 0);
    // run answers 0 when the action goes through and another value when the host refuses it; the
    // test of refused structures relies on the second case.
    ASSERT_EQ(run([&] { TOL_FEAT_delete_feature(top); }), 0);
    ASSERT_EQ(run([&] { TOL_FEAT_delete_feature(left); }), 0);
    // Both deletes show here from the surviving side: hole had top and bottom and now lists only
    // bottom, and bottom, whose one link went to left, no longer counts as linked.
    EXPECT_EQ(sub_features(hole), std::vector<tag>{bottom});
    EXPECT_FALSE(ask(KX_GDT_is_linked_feature, bottom));
    EXPECT_EQ(linked_features(bottom), std::vector<tag>{});
    // hole is deleted only now because its sub-features were asked just above. bottom outlives its
    // super-feature and then reads NULL_TAG as having none.
    ASSERT_EQ(run([&] { TOL_FEAT_delete_feature(hole); }), 0);
    EXPECT_EQ(super_feature(bottom), NULL_TAG);

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    // The undo restores the relations together with the features, and in the old order: top is
    // listed before bottom again, not appended after it.
    EXPECT_EQ(sub_features(hole), (std::vector<tag>{top, bottom}));
    EXPECT_EQ(complex_feature(top), left);
    EXPECT_EQ(linked_features(bottom), std::vector<tag>{left});
}

TEST_F(GdtStructure, TheControlRefusesAStructureItCannotHold) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    const tag top = plain_feature(part_, {top_});
    const tag bottom = plain_feature(part_, {bottom_});
    const tag inch = plain_feature(inch_part_, {inch_top()});
    // Builds a chain with hole above top above bottom, and closes it through the other relation by
    // making hole a member of the complex feature bottom. That is allowed; only a loop within the
    // sub-feature relation is refused below.
    control::make_tolerance_sub_feature(hole, top);
    control::make_tolerance_sub_feature(top, bottom);
    control::make_complex_tolerance_feature(bottom, {hole});
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // The loop case spans two levels: hole is not the direct super-feature of bottom but stands
    // above it through top, so the control has to walk up the chain and not just compare the
    // direct parent.
    const Case cases[] = {
        {"a feature under itself", [&] { control::make_tolerance_sub_feature(hole, hole); }},
        {"a super-feature under its own sub-feature", [&] { control::make_tolerance_sub_feature(bottom, hole); }},
        {"a second super-feature", [&] { control::make_tolerance_sub_feature(bottom, top); }},
        {"a sub-feature of another part", [&] { control::make_tolerance_sub_feature(hole, inch); }},
        {"a complex feature made twice", [&] { control::make_complex_tolerance_feature(bottom, {top}); }},
        {"a member of another complex feature", [&] { control::make_complex_tolerance_feature(top, {hole}); }},
        {"a member twice", [&] { control::make_complex_tolerance_feature(top, {inch, inch}); }},
        {"a link to itself", [&] { control::link_tolerance_features(top, top); }},
        {"a face as a feature", [&] { control::link_tolerance_features(top, top_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(run(c.make), 0);
    }
    // After the refusals the structure must read as it was built: one sub-feature each, one
    // member, and top neither complex nor linked. This catches a refused call that had already
    // written part of its change.
    EXPECT_EQ(sub_features(hole), std::vector<tag>{top});
    EXPECT_EQ(sub_features(top), std::vector<tag>{bottom});
    EXPECT_EQ(complex_sub_features(bottom), std::vector<tag>{hole});
    EXPECT_FALSE(ask(KX_GDT_is_complex_feature, top));
    EXPECT_FALSE(ask(KX_GDT_is_linked_feature, top));
}

TEST_F(GdtStructure, AnObjectThatIsNoFeatureIsRefusedWithItsCode) {
    // The outputs are shared by the cases and start with values other than the cleared ones, so
    // the checks after the loop can tell a cleared output from an untouched one.
    logical flag = true;
    tag out = 1;
    int n = 3;
    tag* list = nullptr;
    KX_GDT_geometric_definition definition{};
    KX_GDT_geometric_definition* asked = nullptr;
    KX_GDT_limits_and_fits_pair pair{};
    struct Case {
        const char* what;
        std::function<int()> call;
        int status;
    };
    // top_ is a face, a valid object of the wrong kind. The general code is 1830002, but the two
    // complex inquiries have codes of their own, 1830055 for the complex feature and 1830054 for
    // its sub-features, and a null tag gets the same 1830055 as a face.
    const Case cases[] = {
        {"is retained", [&] { return KX_GDT_is_retained(top_, &flag); }, 1830002},
        {"has a definition", [&] { return KX_GDT_has_geometric_definition(top_, &flag); }, 1830002},
        {"has a directed dimension", [&] { return KX_GDT_has_directed_dimension(top_, &flag); }, 1830002},
        {"has limits and fits", [&] { return KX_GDT_has_limits_and_fits_tolerance(top_, &flag); }, 1830002},
        {"has a size tolerance", [&] { return KX_GDT_has_size_tolerance(top_, &flag); }, 1830002},
        {"is linked", [&] { return KX_GDT_is_linked_feature(top_, &flag); }, 1830002},
        {"is complex", [&] { return KX_GDT_is_complex_feature(top_, &flag); }, 1830002},
        {"is a complex sub-feature", [&] { return KX_GDT_is_complex_sub_feature(top_, &flag); }, 1830002},
        {"sub-features", [&] { return KX_GDT_ask_sub_features(top_, &n, &list); }, 1830002},
        {"super-feature", [&] { return KX_GDT_ask_super_feature(top_, &out); }, 1830002},
        {"linked features", [&] { return KX_GDT_ask_linked_features(top_, &n, &list); }, 1830002},
        {"complex feature", [&] { return KX_GDT_ask_complex_feature(top_, &out); }, 1830055},
        {"complex feature of a null tag", [&] { return KX_GDT_ask_complex_feature(NULL_TAG, &out); }, 1830055},
        {"complex sub-features", [&] { return KX_GDT_ask_complex_sub_features(top_, &n, &list); }, 1830054},
        {"set a definition", [&] { return KX_GDT_set_geometric_definition(top_, &definition); }, 1830002},
        {"ask a definition", [&] { return KX_GDT_ask_geometric_definition(top_, &asked); }, 1830002},
        {"set size data", [&] { return KX_GDT_set_size_data(top_, &pair); }, 1830002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.status);
    }
    EXPECT_EQ(out, NULL_TAG);  // the complex inquiries cleared it
    // Still null after the refused list queries, so there is no array to free here.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(pair.size_tolerance, nullptr);
}

TEST_F(GdtStructure, MissingOutputsAndListsAreRefusedByTheirPosition) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    int n = 0;
    tag* list = nullptr;
    struct Case {
        const char* what;
        std::function<int()> call;
        int status;
    };
    // The status is 1105003 plus the position of the refused argument: a bad first argument gives
    // 1105004, a missing second 1105005 and a missing third 1105006.
    const Case cases[] = {
        {"no answer", [&] { return KX_GDT_is_complex_feature(hole, nullptr); }, 1105005},
        {"no count", [&] { return KX_GDT_ask_sub_features(hole, nullptr, &list); }, 1105005},
        {"no array", [&] { return KX_GDT_ask_linked_features(hole, &n, nullptr); }, 1105006},
        {"no super-feature output", [&] { return KX_GDT_ask_super_feature(hole, nullptr); }, 1105005},
        {"no definition output", [&] { return KX_GDT_ask_geometric_definition(hole, nullptr); }, 1105005},
        {"no directed dimension", [&] { return KX_GDT_set_directed_dimension(hole, nullptr); }, 1105005},
        {"a negative count of features", [&] { return KX_GDT_update_features(-1, &hole); }, 1105004},
        {"a count without features", [&] { return KX_GDT_update_features(2, nullptr); }, 1105005},
    };
    // Taken before the refused calls, two of which are updates, to show that an update turned down
    // for its arguments leaves no mark behind.
    const int marks_before = marks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.status);
    }
    EXPECT_EQ(marks(), marks_before);
    // With a count of 0 the null array is accepted; it is refused only when the count says there
    // are features to read from it.
    EXPECT_EQ(KX_GDT_update_features(0, nullptr), 0);
}

// ---- geometric definition and regions --------------------------------------

TEST_F(GdtStructure, ARegionNeedsTwoSolidBodiesMeetingTheFeature) {
    const tag top = plain_feature(part_, {top_});
    // The corner's z of 20 is the level of the top face, so this block and the next touch it,
    // while the floating one starts at 30 and meets nothing.
    const unsigned int standing = block_body({"10", "10", "4"}, {5, 5, 20});
    const unsigned int other = block_body({"6", "8", "3"}, {70, 30, 20});
    const unsigned int floating = block_body({"5", "5", "5"}, {20, 20, 30});
    const unsigned int inch_body = host::kernel::object_of(inch_body_);
    struct Case {
        const char* what;
        tag first, second;
        int status;
    };
    // A missing body counts as a bad definition argument, the second one, hence 1105005. Bodies
    // that are given but unsuitable get 1830040: one that doesn't meet the face, the same one
    // twice, one from another part, or an object that is no body.
    const Case cases[] = {
        {"one body missing", standing, NULL_TAG, 1105005},
        {"both missing", NULL_TAG, NULL_TAG, 1105005},
        {"a body above the face, not on it", standing, floating, 1830040},
        {"the same body twice", standing, standing, 1830040},
        {"the holed block itself and a block on it", FREC_ask_body(hole_cylinder_), standing, 0},
        {"a body of the inch part", standing, inch_body, 1830040},
        {"a face as a body", standing, top_, 1830040},
        {"two blocks standing on the face", standing, other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, because accepted cases lengthen the list: an accepted
        // definition must add exactly one regeneration, that of the feature, and a refused one
        // none.
        const std::size_t regenerated = host::display::state().regenerated.size();
        const KX_GDT_geometric_definition d{3, 7, 2.5, 4, c.first, c.second};
        EXPECT_EQ(KX_GDT_set_geometric_definition(top, &d), c.status);
        KX_GDT_geometric_definition* back = nullptr;
        // Also asked after the first cases, when nothing has been set yet: the query then still
        // answers 0 with a record, which is why back can be read without a null check.
        ASSERT_EQ(KX_GDT_ask_geometric_definition(top, &back), 0);
        EXPECT_EQ(back->definition_kind, c.status == 0 ? 3 : back->definition_kind);
        if (c.status == 0) {
            EXPECT_EQ(back->first_body, c.first);
            EXPECT_EQ(back->second_body, c.second);
            EXPECT_EQ(back->item, 7);
            EXPECT_EQ(back->value, 2.5);
            EXPECT_EQ(back->kind3_item, 4);
            ASSERT_EQ(host::display::state().regenerated.size(), regenerated + 1);
            EXPECT_EQ(host::display::state().regenerated.back(), top);
        } else {
            EXPECT_EQ(host::display::state().regenerated.size(), regenerated);
        }
        KX_free(back);
    }
    // A plain definition drops the bodies.
    const KX_GDT_geometric_definition plain{1, 2, 0.75, 0, standing, other};
    ASSERT_EQ(KX_GDT_set_geometric_definition(top, &plain), 0);
    KX_GDT_geometric_definition* back = nullptr;
    ASSERT_EQ(KX_GDT_ask_geometric_definition(top, &back), 0);
    EXPECT_EQ(back->definition_kind, 1);
    EXPECT_EQ(back->value, 0.75);
    EXPECT_EQ(back->first_body, NULL_TAG);
    KX_free(back);
    EXPECT_TRUE(ask(KX_GDT_has_geometric_definition, top));
    // The null definition is the second argument, which gives 1105005.
    EXPECT_EQ(KX_GDT_set_geometric_definition(top, nullptr), 1105005);
}

TEST_F(GdtStructure, RegionParametersOfTheWorkPart) {
    struct Case {
        const char* what;
        double thickness;
        int on;
        double angle, distance;
        int status;
    };
    // Thickness and distance must be greater than 0, however small, while the angle may be
    // negative or 0. The NaN case matters because comparisons with NaN are false: a check for
    // values of 0 or below would let it pass, one that demands a value above 0 refuses it.
    const Case cases[] = {
        {"thickness 0", 0.0, 1, 30, 2.5, 1830039},
        {"a negative thickness", -1.5, 1, 30, 2.5, 1830039},
        {"distance 0", 1.5, 1, 30, 0.0, 1830039},
        {"a thickness that is no number", std::nan(""), 1, 30, 2.5, 1830039},
        {"a negative angle", 2.25, 0, -37.5, 1.75, 0},
        {"the smallest positive values", 1e-9, 1, 0, 1e-9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read afresh for each case, so a refusal is measured against what the part held just
        // before it. The setter takes no part; the values are looked up on part_, the work part.
        const double before[] = {TOL_FEAT_ask_region_thickness(part_), TOL_FEAT_ask_xhatch_angle(part_),
                                 TOL_FEAT_ask_xhatch_distance(part_)};
        const int on_before = TOL_FEAT_ask_xhatch_on_off(part_);
        EXPECT_EQ(KX_GDT_set_region_parameters(c.thickness, c.on, c.angle, c.distance), c.status);
        const bool set = c.status == 0;
        // Compared exactly, since the values are stored as given and not calculated.
        EXPECT_EQ(TOL_FEAT_ask_region_thickness(part_), set ? c.thickness : before[0]);
        EXPECT_EQ(TOL_FEAT_ask_xhatch_on_off(part_), set ? c.on : on_before);
        EXPECT_EQ(TOL_FEAT_ask_xhatch_angle(part_), set ? c.angle : before[1]);
        EXPECT_EQ(TOL_FEAT_ask_xhatch_distance(part_), set ? c.distance : before[2]);
    }
    // Another part keeps its defaults.
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(inch_part_), TOL_FEAT_DEFAULT_REGION_THICKNESS);
    // A crosshatch switch the host does not take changes nothing.
    EXPECT_NE(KX_GDT_set_region_parameters(3.5, 2, 10, 1), 0);
    EXPECT_EQ(TOL_FEAT_ask_region_thickness(part_), 1e-9);
}

TEST_F(GdtStructure, ARegionTakesThePartsCrosshatchAndFollowsIt) {
    const tag top = plain_feature(part_, {top_});
    const unsigned int a = block_body({"10", "10", "4"}, {5, 5, 20});
    const unsigned int b = block_body({"6", "8", "3"}, {70, 30, 20});
    // Set before the region is defined, since a new region takes its crosshatch from the part. The
    // definition passed below carries no crosshatch values of its own.
    ASSERT_EQ(KX_GDT_set_region_parameters(1.25, 1, 60, 4.5), 0);
    const KX_GDT_geometric_definition d{3, 0, 0, 0, a, b};
    ASSERT_EQ(KX_GDT_set_geometric_definition(top, &d), 0);
    TOL_FEAT_region_definition_t region{};
    ASSERT_EQ(run([&] { TOL_FEAT_ask_geometric_definition(top, &region); }), 0);
    EXPECT_EQ(region.xhatch_on, 1);
    EXPECT_EQ(region.xhatch_angle, 60);
    EXPECT_EQ(region.xhatch_distance, 4.5);
    // Only the part's parameters change here; the definition is not set again. The same region
    // must then read the new switch, angle and distance.
    ASSERT_EQ(KX_GDT_set_region_parameters(1.25, 0, -15, 0.75), 0);
    ASSERT_EQ(run([&] { TOL_FEAT_ask_geometric_definition(top, &region); }), 0);
    EXPECT_EQ(region.xhatch_on, 0);
    EXPECT_EQ(region.xhatch_angle, -15);
    EXPECT_EQ(region.xhatch_distance, 0.75);
}

// ---- size data -----------------------------------------------------------------

TEST_F(GdtStructure, SizeDataTakesTheDecimalPlacesOfTheLongerLimit) {
    char H[] = "H", RC[] = "RC";
    const unsigned int inch_top_face = inch_top();
    unsigned int inch_bottom = 0;
    for (int f : host::kernel::faces_of(inch_body_)) {
        int type = 0, sense = 1;
        double p[3], dir[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, dir, &r, &r2, &sense);
        // The direction is multiplied by the sense to allow for a reversed face: a z of 1 with
        // sense -1 gives -1 and counts as facing down, just like a z of -1 with sense 1.
        if (type == 4001 && dir[2] * sense < -0.5) inch_bottom = host::kernel::object_of(f);
    }
    struct Case {
        const char* what;
        bool metric;
        int type;
        // The inch routine answers four values, the hole's pair and then the shaft's; the metric
        // one answers two. The pairs of 7 are fillers that a hole feature must not pick up. An
        // empty list leaves the real table to answer.
        std::vector<double> scripted;  // the deviations the fit tables answer
        double upper, lower;
        int places;
    };
    // Both limits get the places of the longer one: 0.025 needs three and -0.1 one, so both get 3.
    // In millimetres the count starts at three, so 0.5 and 0.0 give 3 there but 1 in inches, while
    // 0.0625 still raises it to 4.
    const Case cases[] = {
        {"0.025 and -0.1 in inches", false, kHoleFeature, {0.025, -0.1, 7, 7}, 0.025, -0.1, 3},
        {"0.5 and 0.0 in inches", false, kHoleFeature, {0.5, 0.0, 7, 7}, 0.5, 0.0, 1},
        {"a shaft reads the shaft's deviations", false, kShaftFeature, {0.5, 0.0, -0.0625, -0.25}, -0.0625, -0.25, 4},
        {"0.5 and 0.0 in millimetres", true, kHoleFeature, {0.5, 0.0}, 0.5, 0.0, 3},
        {"0.025 and -0.1 in millimetres", true, kHoleFeature, {0.025, -0.1}, 0.025, -0.1, 3},
        {"0.0625 and 0 in millimetres: four places", true, kHoleFeature, {0.0625, 0.0}, 0.0625, 0.0, 4},
        {"H7 on the 20 mm hole from the table", true, kHoleFeature, {}, 0.021, 0.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inch feature lies on two opposite faces and reads a size of 1.0 from them; the
        // metric one reads 20 from the hole's diameter.
        const tag feature = c.metric ? plain_feature(part_, {hole_}, c.type)
                                     : plain_feature(inch_part_, {inch_top_face, inch_bottom}, c.type);
        const char* routine = c.metric ? "LIM_FITS_ask_values_metric" : "LIM_FITS_ask_values_english";
        std::vector<host::Value> values(c.scripted.begin(), c.scripted.end());
        if (!values.empty()) control::give_outputs(routine, values);
        KX_GDT_limits_and_fits fit{H, RC, 4, 7, 5, 1};
        KX_GDT_limits_and_fits_pair pair{&fit, nullptr};
        ASSERT_EQ(KX_GDT_set_size_data(feature, &pair), 0);
        // Cleared straight after the one call it is meant for. A script left in place could answer
        // in a later case, and the last one has to reach the table itself.
        control::clear_script(routine);
        ASSERT_NE(pair.size_tolerance, nullptr);
        const KX_GDT_size_tolerance& s = *pair.size_tolerance;
        EXPECT_NEAR(s.upper.value, c.upper, 1e-12);
        EXPECT_NEAR(s.lower.value, c.lower, 1e-12);
        EXPECT_EQ(s.upper.decimal_places, c.places);
        EXPECT_EQ(s.lower.decimal_places, c.places);
        EXPECT_EQ(s.upper.expression, NULL_TAG);
        EXPECT_EQ(s.size_value_type, 3);
        EXPECT_EQ(s.tol_format, 4);
        // The 5 differs from the places expected of the limits, which are 1, 3 or 4, so the two
        // counts can't be mistaken for each other.
        EXPECT_EQ(s.decimal_places, 5);
        EXPECT_EQ(s.feature_size, c.metric ? 20.0 : 1.0);
        KX_free(pair.size_tolerance);
    }
}

TEST_F(GdtStructure, SizeDataAlreadyCompleteOrMissingIsLeftAlone) {
    char H[] = "H";
    const tag hole = plain_feature(part_, {hole_}, 5);
    KX_GDT_limits_and_fits fit{H, nullptr, 0, 7, 2, 0};
    KX_GDT_limits_and_fits_pair pair{&fit, nullptr};
    ASSERT_EQ(KX_GDT_set_size_data(hole, &pair), 0);
    // Kept to show below that the second call neither replaces nor refills the block: the address
    // must be the same.
    KX_GDT_size_tolerance* first = pair.size_tolerance;
    ASSERT_NE(first, nullptr);
    // Type 5: a plain size value type, the table's limits of the metric part.
    EXPECT_EQ(first->size_value_type, 1);
    EXPECT_NEAR(first->upper.value, 0.021, 1e-12);
    // 9.5 is a value the table would not give for this fit, where it answers 0.021. If the second
    // call completed the data again, this would be overwritten.
    first->upper.value = 9.5;
    ASSERT_EQ(KX_GDT_set_size_data(hole, &pair), 0);
    EXPECT_EQ(pair.size_tolerance, first);
    EXPECT_EQ(first->upper.value, 9.5);
    KX_free(first);
    // A null pair is accepted as nothing to do, unlike a null definition, which its setter
    // refuses.
    EXPECT_EQ(KX_GDT_set_size_data(hole, nullptr), 0);
    // A feature whose faces give no size.
    const tag top = plain_feature(part_, {top_}, kHoleFeature);
    KX_GDT_limits_and_fits_pair none{&fit, nullptr};
    EXPECT_EQ(KX_GDT_set_size_data(top, &none), 1810101);
    EXPECT_EQ(none.size_tolerance, nullptr);
}

// ---- directed dimension and update -------------------------------------------

TEST_F(GdtStructure, TheDirectedDimensionAndTheSizeFollowTheHoleThroughTheUpdate) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    KX_GDT_size_tolerance size{};
    size.size_value_type = 1;
    size.upper = {NULL_TAG, 0.05, 2};
    size.lower = {NULL_TAG, 0.05, 2};
    size.tol_format = 2;
    size.decimal_places = 2;
    // The size tolerance is set first, so that the checks below can tell it from the directed
    // dimension: having one must not make the feature report the other.
    ASSERT_EQ(KX_GDT_set_size_tolerance_parms(hole, &size), 0);
    EXPECT_FALSE(ask(KX_GDT_has_directed_dimension, hole));
    EXPECT_EQ(dimension_size(hole), -1);  // none yet

    Dimension refused({left_, top_});  // faces of no one orientation
    // The left and top faces stand at right angles and give no common direction to measure along.
    // The refusal must not leave a half-set dimension on the hole, which the next check confirms.
    EXPECT_EQ(KX_GDT_set_directed_dimension(hole, &refused.record), 1830050);
    EXPECT_FALSE(ask(KX_GDT_has_directed_dimension, hole));

    Dimension from_left({left_});
    ASSERT_EQ(KX_GDT_set_directed_dimension(hole, &from_left.record), 0);
    EXPECT_TRUE(ask(KX_GDT_has_directed_dimension, hole));
    EXPECT_TRUE(ask(KX_GDT_has_size_tolerance, hole));
    EXPECT_FALSE(ask(KX_GDT_has_limits_and_fits_tolerance, hole));
    // From the left face (x = 0) to the hole's wall (x = 50 - 10).
    EXPECT_NEAR(dimension_size(hole), 40, 1e-7);

    // The centre stays at x = 50 and the radius grows from 10 to 15, so the wall nearest the left
    // face moves from 40 to 50 - 15 = 35.
    set_hole_diameter("30");
    ASSERT_EQ(KX_GDT_update_features(1, &hole), 0);
    EXPECT_NEAR(dimension_size(hole), 35, 1e-7);
    KX_GDT_size_tolerance* asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_size_tolerance_parms(hole, &asked), 0);
    EXPECT_NEAR(asked->feature_size, 30, 1e-7);
    KX_GDT_free(KX_GDT_MODIFIERS_RECORD, asked->keywords);
    KX_free(asked->keywords);
    KX_free(asked);
    // What the update measured.
    TOL_FEAT_measures_t m{};
    // Answers 1 when measures are on record for the feature. They must agree with what the library
    // reads back, 30 for the diameter and 35 for the distance. The inner check sits in the lambda
    // because run reports only whether the host call failed.
    ASSERT_EQ(run([&] { EXPECT_EQ(TOL_FEAT_ask_last_measures(hole, &m), 1); }), 0);
    EXPECT_EQ(m.has_size, 1);
    EXPECT_NEAR(m.size, 30, 1e-7);
    EXPECT_EQ(m.has_dimension_size, 1);
    EXPECT_NEAR(m.dimension_size, 35, 1e-7);
    EXPECT_EQ(m.has_depth, 0);  // a through hole
}

TEST_F(GdtStructure, AnUpdateRefusedOnATagLeavesNothingLogged) {
    const tag hole = plain_feature(part_, {hole_}, kHoleFeature);
    const tag top = plain_feature(part_, {top_});
    const int marks_before = marks();
    const int updates = host::entity::updates_run();
    const std::size_t logged = host::edit_log::update_log_size();

    // The face stands between two good features, so hole has come before it in the list when the
    // refusal happens. hole must not stay logged, and no update may run for it.
    const tag with_face[] = {hole, top_, top};
    EXPECT_EQ(KX_GDT_update_features(3, with_face), 1830002);
    EXPECT_EQ(host::edit_log::update_log_size(), logged);
    EXPECT_EQ(UPDATE_is_entity_logged(hole), 0);
    EXPECT_EQ(host::entity::updates_run(), updates);
    EXPECT_EQ(marks(), marks_before);

    const tag nulls[] = {NULL_TAG, NULL_TAG};
    // Null tags are skipped, not refused. Even with no feature left the call runs one update, so
    // the count goes up by one while the log stays as it was.
    EXPECT_EQ(KX_GDT_update_features(2, nulls), 0);
    EXPECT_EQ(host::entity::updates_run(), updates + 1);
    EXPECT_EQ(host::edit_log::update_log_size(), logged);
    EXPECT_EQ(marks(), marks_before);

    // A feature logged already is logged once; the update takes it.
    const tag twice[] = {top, NULL_TAG, top};
    EXPECT_EQ(KX_GDT_update_features(3, twice), 0);
    // The size counts loggings made and does not drop when the update takes an entity: it is one
    // higher here although top is no longer logged. A feature named twice adds one, not two.
    EXPECT_EQ(host::edit_log::update_log_size(), logged + 1);
    EXPECT_EQ(UPDATE_is_entity_logged(top), 0);
    EXPECT_EQ(marks(), marks_before);

    // Makes the host answer that an update is already running. The call must then refuse with
    // 1830065 and start none, so the count stays at the two updates of the earlier calls.
    control::give_outputs("UPDATE_is_in_update", {1});
    EXPECT_EQ(KX_GDT_update_features(1, &hole), 1830065);
    control::clear_script("UPDATE_is_in_update");
    EXPECT_EQ(host::entity::updates_run(), updates + 2);
}

}  // namespace
