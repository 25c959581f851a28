// Loads and boundary conditions through the interface, on the Tessaly
// part of the 100 x 50 x 20 block: a pressure in case "LC1" asked, edited
// and following its expression; the value kinds and direction codes of
// every way a value is given; constraints with a free component; loads
// found on geometry and on the whole model; bad input; undo; the part
// saved and opened again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace load_test {

namespace ha = host::analysis;
namespace ho = host::objects;

// Drives the load and constraint functions of the interface against a Tessaly part that holds the
// block of a master part. The set-up leaves three tags that the tests share: the Tessaly part, its
// body and the case LC1; faces, an edge and scalars are looked up or made from these on demand. A
// typical test makes a load or condition, reads it back through read_load or read_bc into a plain
// record, edits it and compares again. Some results are checked a second time through the host's
// own functions, so the interface and the model behind it must agree.
class Loads : public sftest::SfTest {
protected:
    // The Tessaly part of the block, the work part, with case "LC1".
    void SetUp() override {
        // The order matters: the master with its block comes first, then the Tessaly part, and
        // only then is there a body in that part for find_body to look up. A fatal assertion in
        // here keeps the test body from running, so the tests can rely on all three tags.
        SfTest::SetUp();
        master_with_block();
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tess_), 0);
        find_body();
        ASSERT_NE(body_, NULL_TAG);
        ASSERT_EQ(KX_SF_create_load_case("LC1", &lc1_), 0);
    }
    void find_body() {
        // Kept apart from the set-up because the save test calls it again: once the files are
        // reopened, the body has to be looked up afresh under the new part tag.
        body_ = sftest::live_body_of(tess_);
    }
    // The block's face lying in z = level, its edge along x at y = 0 on it.
    tag face_at(double level) const { return sftest::flat_face(body_, 2, level); }
    // Scans the body's edges for the one whose box is flat in z at 20 (entries 2 and 5) and flat
    // in y at 0 (entries 1 and 4), which leaves an edge along x. The comparisons are exact, so the
    // block must keep whole-number corners. NULL_TAG means that no edge fitted, and the caller has
    // to test for it.
    tag top_edge() const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(e), box);
            if (box[2] == 20 && box[5] == 20 && box[1] == 0 && box[4] == 0) return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    // A failed creation is recorded but does not stop the test, since gtest's ASSERT macros cannot
    // be used in a function that returns a value. The caller then goes on with what s holds.
    tag scalar(double value) const {
        tag s = NULL_TAG;
        EXPECT_EQ(KX_SO_create_scalar_double(tess_, 0, value, &s), 0);
        return s;
    }
    // A load on one geometry object in LC1.
    tag load(int type, tag geometry, std::vector<tag> values, int direction = 0, tag csys = NULL_TAG) const {
        // A null geometry tag becomes a count of 0 and a null pointer, the form that loads on the
        // whole model use. No count of values is handed over, so the vector must hold as many tags
        // as the type takes: one for a pressure, three for a force in components.
        tag made = NULL_TAG;
        EXPECT_EQ(KX_SF_create_load(type, geometry ? 1 : 0, geometry ? &geometry : nullptr, values.data(), lc1_,
                                    csys, direction, &made),
                  0);
        return made;
    }
    // The fields start at -1 so that an output left unwritten shows up in a comparison. For a
    // condition kind stays at -1, because KX_SF_ask_bc has no such output.
    struct Read {
        int type = -1, form = -1, direction = -1, kind = -1, n = -1;
        std::vector<double> values;
    };
    static Read read_load(tag l) {
        Read r;
        double v[KX_SF_LBC_MAX_VALUES] = {};
        EXPECT_EQ(KX_SF_ask_load(l, &r.type, &r.form, &r.direction, &r.kind, nullptr, &r.n, v), 0);
        // If the ask fails without writing n, it is still -1; the max with 0 then gives an empty
        // vector instead of a range that ends before it starts.
        r.values.assign(v, v + std::max(r.n, 0));
        return r;
    }
    static Read read_bc(tag b) {
        Read r;
        double v[KX_SF_LBC_MAX_VALUES] = {};
        EXPECT_EQ(KX_SF_ask_bc(b, &r.type, &r.form, &r.direction, nullptr, &r.n, v), 0);
        r.values.assign(v, v + std::max(r.n, 0));
        return r;
    }

    // These tags hold only while the parts stay open. The save test has tess_ and body_ filled
    // again after reopening and finds LC1 by its name rather than through lc1_.
    tag tess_ = NULL_TAG;
    tag body_ = NULL_TAG;
    tag lc1_ = NULL_TAG;
};

TEST_F(Loads, PressureInTheCaseReadsEditsAndKeepsItsScalar) {
    const tag top = face_at(20);
    const tag pressure = load(3, top, {scalar(2.0)});
    ASSERT_NE(pressure, NULL_TAG);
    Read r = read_load(pressure);
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.form, 3);
    EXPECT_EQ(r.direction, 0);
    EXPECT_EQ(r.values, std::vector<double>{2.0});
    tag found = NULL_TAG;
    EXPECT_EQ(KX_SF_ask_lbc_case(pressure, &found), 0);
    EXPECT_EQ(found, lc1_);

    const double three = 3.0;
    // The edit takes an array with one entry for each value that the ask returns. A pressure has a
    // single value, so the address of one double is enough.
    EXPECT_EQ(KX_SF_edit_load(pressure, &three), 0);
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{3.0});
    // The same value asked from the host directly, past the interface: the edit must have reached
    // the model itself.
    EXPECT_EQ(ha::load_values(pressure), std::vector<double>{3.0});
}

TEST_F(Loads, APressureGivenByAnExpressionFollowsIt) {
    tag p = NULL_TAG, given = NULL_TAG;
    // The values of p used here, 2.75, 4.125 and 8, are exact in binary, so the comparisons need
    // no tolerance.
    ASSERT_EQ(KX_MODL_create_exp_tag("p=2.75", &p), 0);
    ASSERT_EQ(KX_SO_create_scalar_exp(tess_, 0, p, &given), 0);
    const tag pressure = load(3, face_at(20), {given});
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{2.75});
    ASSERT_EQ(KX_MODL_edit_exp("p=4.125"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{4.125});
    // An edit gives the load a constant: p stays, the load no longer follows.
    const double edited = 1.5;
    ASSERT_EQ(KX_SF_edit_load(pressure, &edited), 0);
    ASSERT_EQ(KX_MODL_edit_exp("p=8"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{1.5});
    // The scalar first handed over still follows p and reads 8 while the load stays at 1.5. The
    // edit therefore gave the load a value of its own and changed neither that scalar nor the
    // expression.
    double value = 0;
    ASSERT_EQ(KX_SO_ask_double_of_scalar(given, &value), 0);
    EXPECT_EQ(value, 8.0);
}

// One row per way a value is given: what is made, and what is read back
// before and after an edit with the values doubled.
struct ValueCase {
    const char* what;
    bool bc;
    int type;
    int where;                // 0 the top face, 1 an edge of it, 2 the whole model
    std::vector<double> given;  // NaN: no scalar (a free component)
    bool defaults;            // whole-model load: no values handed over
    int direction;
    bool in_csys;             // a coordinate system of the part rather than the absolute one
    // What is read back need not equal what was handed over: "pinned" is made with direction 0 and
    // reads 3. In the rows for conditions kind is -1 and is not compared.
    int form, kind, direction_read;
    std::vector<double> read;
};

TEST_F(Loads, ValueKindsFormsAndDirectionCodesFollowHowTheValueIsGiven) {
    // A free component is NaN in the given values and SF_UNDEFINED_VALUE in those read back. NaN
    // is unequal even to itself, so it has to be found with isnan, while the undefined value can
    // be compared like any other number.
    const double u = SF_UNDEFINED_VALUE, none = std::nan("");
    // The force rows show that the form depends on how the value is given: three components read
    // as form 2, a magnitude alone as 5, a value along the face normal as 1. Gravity shows the
    // same with its default: direction 3 reads the one value 9806.65, direction 0 the vector 0, 0,
    // -9806.65.
    const ValueCase cases[] = {
        {"force absolute", false, 1, 0, {10, 0, -5}, false, 0, false, 2, 2, 0, {10, 0, -5}},
        {"force cylindrical", false, 1, 1, {7.5, 0.25, -2}, false, 1, true, 2, 2, 1, {7.5, 0.25, -2}},
        {"force spherical", false, 1, 0, {3, 1.25, 0.5}, false, 2, true, 2, 2, 2, {3, 1.25, 0.5}},
        {"force magnitude only", false, 1, 1, {12.5}, false, 3, false, 5, 2, 3, {12.5}},
        {"force along the face normal", false, 1, 0, {6.25}, false, 4, false, 1, 2, 4, {6.25}},
        {"bearing along the face normal", false, 2, 0, {3.5}, false, 4, false, 1, 2, 4, {3.5}},
        {"pressure", false, 3, 0, {2}, false, 0, false, 3, 1, 0, {2}},
        {"gravity magnitude", false, 4, 2, {}, true, 3, false, 5, 2, 3, {9806.65}},
        {"gravity components", false, 4, 2, {}, true, 0, true, 6, 2, 0, {0, 0, -9806.65}},
        {"centrifugal", false, 10, 2, {}, true, 0, true, 4, 3, 0, {0, 0}},
        {"displacement without its second", true, 1, 0, {0.25, none, -0.5}, false, 0, false, 2, -1, 0, {0.25, u, -0.5}},
        {"displacement in the normal system", true, 1, 0, {0.125, none, none}, false, 4, false, 1, -1, 4, {0.125, u, u}},
        {"fixed", true, 4, 0, {}, false, 0, false, 4, -1, 0, {}},
        {"pinned", true, 5, 1, {}, false, 0, false, 4, -1, 3, {}},
    };
    // The system lies away from the absolute origin and is turned a quarter turn about z. The
    // force rows that use it expect the very numbers they gave, so a conversion to absolute axes
    // on the way in or out would show.
    const double origin[3] = {50, 25, 0}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const tag csys = host::wcs::make_csys(tess_, origin, axes, false);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tag> scalars;
        // A free component keeps its place as NULL_TAG: 0.25, NaN, -0.5 becomes scalar, NULL_TAG,
        // scalar. Leaving it out would move -0.5 into the second place.
        for (double v : c.given) scalars.push_back(std::isnan(v) ? NULL_TAG : scalar(v));
        const tag g = c.where == 0 ? face_at(20) : c.where == 1 ? top_edge() : NULL_TAG;
        // A null g is wanted for the whole model and turns into a count of 0 below. In the other
        // rows it would mean that the face or edge was not found, and the call would then test
        // something else.
        ASSERT_TRUE(c.where == 2 || g != NULL_TAG);
        tag made = NULL_TAG;
        const int st = c.bc ? KX_SF_create_bc(c.type, g ? 1 : 0, g ? &g : nullptr, scalars.data(), lc1_,
                                              c.in_csys ? csys : NULL_TAG, c.direction, &made)
                            : KX_SF_create_load(c.type, g ? 1 : 0, g ? &g : nullptr, c.defaults ? nullptr : scalars.data(),
                                                lc1_, c.in_csys ? csys : NULL_TAG, c.direction, &made);
        ASSERT_EQ(st, 0);
        Read r = c.bc ? read_bc(made) : read_load(made);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.form, c.form);
        if (!c.bc) EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.direction, c.direction_read);
        EXPECT_EQ(r.values, c.read);
        // Edited with every defined value doubled, read back alike.
        std::vector<double> doubled = c.read;
        // The undefined value is left alone, since doubling it would make a real value of it. So
        // 0.25, undefined, -0.5 becomes 0.5, undefined, -1, and the free component must still be
        // free after the edit.
        for (double& v : doubled)
            if (v != u) v *= 2;
        // For "fixed" and "pinned" the vector is empty and data() may be null; the edit must still
        // return 0.
        ASSERT_EQ(c.bc ? KX_SF_edit_bc(made, doubled.data()) : KX_SF_edit_load(made, doubled.data()), 0);
        r = c.bc ? read_bc(made) : read_load(made);
        EXPECT_EQ(r.values, doubled);
        EXPECT_EQ(r.direction, c.direction_read);
        EXPECT_EQ(r.form, c.form);
    }
}

TEST_F(Loads, LoadsAreFoundOnTheirGeometryAndOnTheWholeModel) {
    const tag top = face_at(20), bottom = face_at(0);
    // Two loads of different types share the top face, so a search there must pick by type and not
    // just by geometry.
    const tag pressure = load(3, top, {scalar(2)});
    const tag force = load(1, top, {scalar(1), scalar(2), scalar(3)});
    tag gravity = NULL_TAG, fixed = NULL_TAG;
    ASSERT_EQ(KX_SF_create_load(4, 0, nullptr, nullptr, lc1_, NULL_TAG, 3, &gravity), 0);
    ASSERT_EQ(KX_SF_create_bc(4, 1, &bottom, nullptr, lc1_, NULL_TAG, 0, &fixed), 0);
    struct Case {
        const char* what;
        bool bc;
        tag geometry;
        int type;
        int code;
        // Says whether a list comes back, which the code alone does not settle: some rows that
        // find nothing get an empty list, others a null pointer.
        bool array;
        std::vector<tag> found;
    };
    // On the top face, which holds other loads, a missing type gives the not-found code and an
    // empty list; on the bottom, which holds no load, the answer is 0 and no list. The search for
    // conditions differs: a missing type gives the not-found code and no list.
    const Case cases[] = {
        {"the pressure on the top", false, top, 3, 0, true, {pressure}},
        {"the force on the top", false, top, 1, 0, true, {force}},
        {"no temperature on the top", false, top, 5, KX_SF_ERR_OBJECT_NOT_FOUND, true, {}},
        {"nothing on the bottom", false, bottom, 3, 0, false, {}},
        {"gravity of the model", false, NULL_TAG, 4, 0, true, {gravity}},
        {"no centrifugal load", false, NULL_TAG, 10, KX_SF_ERR_OBJECT_NOT_FOUND, true, {}},
        {"a pressure of the model", false, NULL_TAG, 3, KX_SF_ERR_NULL_TAG, false, {}},
        {"the fixed bottom", true, bottom, 4, 0, true, {fixed}},
        {"no pinned bottom", true, bottom, 5, KX_SF_ERR_OBJECT_NOT_FOUND, false, {}},
        {"no condition on the top", true, top, 4, KX_SF_ERR_OBJECT_NOT_FOUND, false, {}},
        {"conditions of the model", true, NULL_TAG, 4, KX_SF_ERR_NULL_TAG, false, {}},
    };
    for (const Case& c : cases) {
        // Starting from a pointer that is not null, a call that left the output alone would fail
        // the null check instead of passing by luck.
        tag* list = reinterpret_cast<tag*>(&list);  // overwritten by every answer
        EXPECT_EQ(c.bc ? KX_SF_locate_bc(c.geometry, c.type, &list) : KX_SF_locate_load(c.geometry, c.type, &list),
                  c.code)
            << c.what;
        if (!c.array) {
            EXPECT_EQ(list, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.what;
        std::vector<tag> got;
        // No count comes with the answer, so the walk has to stop at NULL_TAG. An empty answer is
        // a list whose first entry is NULL_TAG, and it is still a block that must be freed.
        for (tag* t = list; *t != NULL_TAG; ++t) got.push_back(*t);
        EXPECT_EQ(got, c.found) << c.what;
        KX_free(list);
    }
    int count = 0;
    tag* geometry = nullptr;
    ASSERT_EQ(KX_SF_locate_load_geom(force, &count, &geometry), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(geometry[0], top);
    KX_free(geometry);
    ASSERT_EQ(KX_SF_locate_bc_geom(fixed, &count, &geometry), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(geometry[0], bottom);
    KX_free(geometry);
    // The geometry output of the ask functions ends with NULL_TAG.
    int n = 0;
    double v[KX_SF_LBC_MAX_VALUES] = {};
    ASSERT_EQ(KX_SF_ask_load(pressure, nullptr, nullptr, nullptr, nullptr, &geometry, &n, v), 0);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry[0], top);
    EXPECT_EQ(geometry[1], NULL_TAG);
    KX_free(geometry);
    // A load on the whole model gives a null pointer here, not a list that holds just the closing
    // NULL_TAG, so a caller must test the pointer before walking it.
    ASSERT_EQ(KX_SF_ask_load(gravity, nullptr, nullptr, nullptr, nullptr, &geometry, &n, v), 0);
    EXPECT_EQ(geometry, nullptr) << "the whole model";
}

TEST_F(Loads, BadInputIsRefusedWithItsCodeAndMakesNothing) {
    const tag top = face_at(20);
    const tag two = scalar(2);
    struct Case {
        const char* what;
        int type;
        tag geometry;
        tag lbc_case;
        int code;
    };
    const Case cases[] = {
        {"a type the language lacks", 9, top, lc1_, KX_SF_ERR_INVALID_INPUT},
        {"no case", 3, top, NULL_TAG, KX_SF_ERR_INVALID_INPUT},
        {"a face as the case", 3, top, top, SF_LBC_ERR_NOT_CASE},
        {"a pressure on the body", 3, body_, lc1_, SF_LOAD_ERR_BAD_GEOMETRY},
    };
    for (const Case& c : cases) {
        // The tag starts at 77 so that NULL_TAG afterwards proves that the refused call cleared
        // its output.
        tag made = 77;
        EXPECT_EQ(KX_SF_create_load(c.type, 1, &c.geometry, &two, c.lbc_case, NULL_TAG, 0, &made), c.code) << c.what;
        EXPECT_EQ(made, NULL_TAG) << c.what;
    }
    tag bc = 77;
    EXPECT_EQ(KX_SF_create_bc(8, 1, &top, nullptr, lc1_, NULL_TAG, 0, &bc), KX_SF_ERR_INVALID_INPUT);
    EXPECT_EQ(bc, NULL_TAG);
    // Outputs are tested before anything is made.
    EXPECT_EQ(KX_SF_create_load(3, 1, &top, &two, lc1_, NULL_TAG, 0, nullptr), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_SF_create_bc(4, 1, &top, nullptr, lc1_, NULL_TAG, 0, nullptr), KX_ERR_BAD_PARAM_8);
    // The code names the place of the missing argument: the list is the third argument here, the
    // made tag the eighth in the two creations above.
    EXPECT_EQ(KX_SF_locate_load(top, 3, nullptr), KX_ERR_BAD_PARAM_3);
    // Up to here every creation in this test was refused, so the part must hold no load and no
    // condition, and the case no member.
    EXPECT_TRUE(ha::part_loads(tess_).empty());
    EXPECT_TRUE(ha::part_bcs(tess_).empty());
    tag* members = nullptr;
    int count = -1;
    ASSERT_EQ(KX_SF_locate_lbc_members(lc1_, &count, &members), 0);
    EXPECT_EQ(count, 0) << "the case holds nothing";
    KX_free(members);

    // A tag of another type (or none) to the ask and edit functions.
    const tag pressure = load(3, top, {two});
    tag fixed = NULL_TAG;
    ASSERT_EQ(KX_SF_create_bc(4, 1, &top, nullptr, NULL_TAG, NULL_TAG, 0, &fixed), 0) << "a condition needs no case";
    const double value = 5;
    // The fixed condition stands among the wrong tags for a load, and the next loop gives the
    // pressure to the condition functions: each side must refuse the other's objects, not only
    // faces and null.
    for (tag wrong : {top, NULL_TAG, fixed}) {
        // A count of 9 that comes back as 0 shows that a refused ask resets it, so a caller who
        // ignores the code does not go on to read values.
        int n = 9;
        double v[KX_SF_LBC_MAX_VALUES] = {};
        EXPECT_EQ(KX_SF_ask_load(wrong, nullptr, nullptr, nullptr, nullptr, nullptr, &n, v), KX_SF_ERR_INVALID_TAG);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(KX_SF_edit_load(wrong, &value), KX_SF_ERR_INVALID_TAG);
    }
    for (tag wrong : {top, NULL_TAG, pressure}) {
        int n = 9;
        double v[KX_SF_LBC_MAX_VALUES] = {};
        EXPECT_EQ(KX_SF_ask_bc(wrong, nullptr, nullptr, nullptr, nullptr, &n, v), KX_SF_ERR_INVALID_TAG);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(KX_SF_edit_bc(wrong, &value), KX_SF_ERR_INVALID_TAG);
    }
    // KX_SF_edit_bc was handed this pressure with the value 5 and refused it; the load must still
    // read 2.
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{2});
}

TEST_F(Loads, UndoTakesCreationAndEditsBack) {
    const tag top = face_at(20);
    // Two marks are set, one before the creation and one before the edit, and they are undone from
    // the inner to the outer. That way the edit and the creation are seen to go back separately.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the loads", &mark), 0);
    const tag pressure = load(3, top, {scalar(2)});
    KX_UNDO_mark_id_t edited = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the edit", &edited), 0);
    const double five = 5.5;
    ASSERT_EQ(KX_SF_edit_load(pressure, &five), 0);
    ASSERT_EQ(read_load(pressure).values, std::vector<double>{5.5});
    ASSERT_EQ(KX_UNDO_undo_to_mark(edited, nullptr), 0);
    EXPECT_EQ(read_load(pressure).values, std::vector<double>{2});
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(ha::part_loads(tess_).empty());
    tag* list = nullptr;
    // With its load undone the top face answers like a face that holds no load: code 0 and a null
    // list.
    EXPECT_EQ(KX_SF_locate_load(top, 3, &list), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Loads, WholeModelTypesTakeNeitherGeometryNorValues) {
    const tag top = face_at(20);
    // Values that must be ignored. If they were used, the gravity load would read 1.5 instead of
    // its default 9806.65.
    const tag given[3] = {scalar(1.5), scalar(2.5), scalar(3.5)};
    tag gravity = NULL_TAG, spin = NULL_TAG, temperature = 77;
    // Types 4 and 10 pass no geometry and no values to the host: defaults.
    ASSERT_EQ(KX_SF_create_load(4, 1, &top, given, lc1_, NULL_TAG, 3, &gravity), 0);
    ASSERT_EQ(KX_SF_create_load(10, 1, &top, given, lc1_, NULL_TAG, 0, &spin), 0);
    EXPECT_EQ(read_load(gravity).values, std::vector<double>{9806.65});
    EXPECT_EQ(read_load(spin).values, (std::vector<double>{0, 0}));
    int count = -1;
    // An address that is not null and is not read through, so that the null found below must have
    // been written by the call.
    tag* geometry = reinterpret_cast<tag*>(&count);
    ASSERT_EQ(KX_SF_locate_load_geom(spin, &count, &geometry), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(geometry, nullptr);
    const double rates[2] = {125.5, 2.25};
    ASSERT_EQ(KX_SF_edit_load(spin, rates), 0);
    EXPECT_EQ(read_load(spin).values, (std::vector<double>{125.5, 2.25}));
    // No scalar was taken at creation, yet the edited load holds two in the host's data, one for
    // each value.
    EXPECT_EQ(ha::load_data(spin)->scalars.size(), 2u);
    // Any other type needs its geometry.
    EXPECT_EQ(KX_SF_create_load(5, 0, nullptr, given, lc1_, NULL_TAG, 0, &temperature), SF_LOAD_ERR_BAD_GEOMETRY);
    EXPECT_EQ(temperature, NULL_TAG);
}

TEST_F(Loads, SavedAndOpenedAgainTheCaseHoldsItsLoadsAndCondition) {
    const tag bottom = face_at(0);
    load(3, face_at(20), {scalar(2)});
    tag gravity = NULL_TAG, fixed = NULL_TAG;
    ASSERT_EQ(KX_SF_create_load(4, 0, nullptr, nullptr, lc1_, NULL_TAG, 3, &gravity), 0);
    const tag displacement[3] = {scalar(0.5), NULL_TAG, scalar(-1.25)};
    ASSERT_EQ(KX_SF_create_bc(1, 1, &bottom, displacement, lc1_, NULL_TAG, 0, &fixed), 0);
    // The save call names no part. The Tessaly part is saved first, then the master is made the
    // display part and saved in its turn; both files are needed for the reopening.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_set_display_part(master_), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    // Each turn writes a fresh tag into master_ or tess_ through the pointer, since the old tags
    // ended with the close. The arrays in the load status belong to the caller and are freed in
    // every turn.
    for (auto [file, part] : {std::pair{"master.prt", &master_}, std::pair{"tp.prt", &tess_}}) {
        load_status status{};
        ASSERT_EQ(KX_PART_open(file, part, &status), 0) << file;
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
    find_body();
    ASSERT_NE(body_, NULL_TAG);
    tag lc = NULL_TAG;
    ASSERT_EQ(KX_SF_locate_named_lbc_case("LC1", &lc), 0);
    int count = 0;
    tag* members = nullptr;
    ASSERT_EQ(KX_SF_locate_lbc_members(lc, &count, &members), 0);
    // The pressure, the gravity load and the displacement: loads and conditions count together as
    // members of the case.
    EXPECT_EQ(count, 3);
    KX_free(members);
    tag* list = nullptr;
    ASSERT_EQ(KX_SF_locate_load(face_at(20), 3, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(read_load(list[0]).values, std::vector<double>{2});
    EXPECT_EQ(list[1], NULL_TAG);
    KX_free(list);
    ASSERT_EQ(KX_SF_locate_load(NULL_TAG, 4, &list), 0);
    EXPECT_EQ(read_load(list[0]).values, std::vector<double>{9806.65});
    EXPECT_EQ(read_load(list[0]).direction, 3);
    KX_free(list);
    ASSERT_EQ(KX_SF_locate_bc(face_at(0), 1, &list), 0);
    const Read r = read_bc(list[0]);
    KX_free(list);
    // The free second component must come back from the file as undefined and not as 0, which
    // would hold the face in that direction.
    EXPECT_EQ(r.values, (std::vector<double>{0.5, SF_UNDEFINED_VALUE, -1.25}));
    EXPECT_EQ(r.form, 2);
}

}  // namespace load_test
