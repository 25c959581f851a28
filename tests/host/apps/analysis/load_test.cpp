// Loads and boundary conditions in the host: what creation refuses (and
// that a refusal makes nothing), what an update does to the caller's and
// its own scalars, the conflicts a boundary condition reports, and the
// part file's section "SFLD".
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_load.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_load_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// Exercises loads and boundary conditions on a block 100 by 50 by 20, in a part with an analysis
// master and a current language. The tests pass tags of faces and scalars to the SFLBC_ calls,
// then read the kept data back through the ha:: functions. Refusals are checked by their code and
// by what the part holds afterwards. Definitions are numbers built from the current language, so
// the fixture has to set that language before a test can name one. The last test takes loads
// through encode, decode and apply and compares both parts.
const char kNoNames[6][SFOM_LANG_NAME_BUFSIZE] = {};

class LoadStore : public FeatureModelTest {
protected:
    // The language is set before it is located, because load_defn_ copies the number found here.
    // ASSERT_EQ stops the setup at the first failure, so body_ is not taken from a half-made part.
    void SetUp() override {
        FeatureModelTest::SetUp();
        ha::create_master(part_, "");
        ASSERT_EQ(SFOM_LANG_set_cur_anl_lang("ANSYS/Linear Statics Plus", nullptr, nullptr), 0);
        ASSERT_EQ(make("length=100"), 0);
        body_ = FREC_ask_body(feature("BLOCK", {"length", "50", "20"}, {0, 0, 0}));
        const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
        // A definition is the language number times 1024 plus the type: with language 2, type 3
        // gives 2051.
        load_defn_ = [language](int type) { return language * 1024 + static_cast<unsigned int>(type); };
    }
    // Finds a face lying flat at a height: the lowest and highest z of its box must both equal the
    // level. The block's side faces run from 0 to 20 and fail one of the two. Exact comparison
    // relies on whole-number levels such as 0 and 20. The result is 0 when no face matches.
    unsigned int face_at(double level) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double box[6] = {};
            PX_ask_box(host::kernel::object_of(f), box);
            if (box[2] == level && box[5] == level) return host::kernel::object_of(f);
        }
        return 0;
    }
    unsigned int scalar(double value) const { return SCALAR_create_double(part_, 0, value, 0); }
    // Checks with EXPECT_EQ because gtest's ASSERT_ macros need a void function. A failed creation
    // therefore still returns made, which starts at 0, and callers can test for that.
    unsigned int create_load(int type, std::vector<unsigned int> geometry, const unsigned int* values,
                             int direction = 0, unsigned int csys = 0) const {
        unsigned int made = 0;
        EXPECT_EQ(SFLBC_create_load(load_defn_(type), static_cast<int>(geometry.size()), geometry.data(), values, csys,
                                    direction, kNoNames, -1, 0, 0, 0, &made),
                  0);
        return made;
    }

    unsigned int body_ = 0;
    // Filled in SetUp, since the language number is not known when the fixture is constructed.
    std::function<unsigned int(int)> load_defn_;
};

TEST_F(LoadStore, CreationRefusesWhatTheDefinitionDoesNotTakeAndMakesNothing) {
    const unsigned int top = face_at(20);
    const unsigned int two = scalar(2.0);
    const unsigned int three[3] = {scalar(10), scalar(0), scalar(-5)};
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const unsigned int csys = host::wcs::make_csys(part_, origin, axes, false);
    const unsigned int other_part = host::parts::create("other.prt");
    // Makes part_ the work part whatever creating the second part did to it, so the refusals below
    // come from the arguments.
    CONTEXT_set_work_part(part_);
    const unsigned int edge = host::kernel::object_of(host::kernel::edges_of(host::kernel::entity_of(body_))[0]);
    struct Case {
        const char* what;
        // Goes through load_defn_, so a multiple of 1024 added here moves the language: 3 + 1024 *
        // 300 keeps type 3 but names the current language number plus 300.
        int type;
        std::vector<unsigned int> geometry;
        // Points at scalar tags, not at numbers. The row that passes &top gives a face's tag where
        // a scalar's is expected.
        const unsigned int* values;
        int direction;
        unsigned int csys;
        int code;
    };
    // A row departs from an acceptable call in the respect its text names. Gravity, for example,
    // has null values and direction 3, just as in the successful creation of the last test, so the
    // face is what gets it refused.
    const Case cases[] = {
        {"a pressure on a body", 3, {body_}, &two, 0, 0, SF_LOAD_ERR_BAD_GEOMETRY},
        {"a pressure on no geometry", 3, {}, &two, 0, 0, SF_LOAD_ERR_BAD_GEOMETRY},
        {"a face twice", 3, {top, top}, &two, 0, 0, SF_LOAD_ERR_BAD_GEOMETRY},
        {"another part", 3, {other_part}, &two, 0, 0, SF_LOAD_ERR_BAD_GEOMETRY},
        {"gravity on a face", 4, {top}, nullptr, 3, 0, SF_LOAD_ERR_BAD_GEOMETRY},
        {"a pressure of no scalar", 3, {top}, &top, 0, 0, SF_LOAD_ERR_BAD_VALUES},
        {"a pressure without values", 3, {top}, nullptr, 0, 0, SF_LOAD_ERR_BAD_VALUES},
        {"a pressure with a direction", 3, {top}, &two, 3, 0, SF_LOAD_ERR_BAD_DIRECTION},
        {"a pressure in a system", 3, {top}, &two, 0, csys, SF_LOAD_ERR_BAD_DIRECTION},
        {"a force along a face's normal on an edge", 1, {edge}, three, 4, 0, SF_LOAD_ERR_BAD_DIRECTION},
        {"a force of direction 5", 1, {top}, three, 5, 0, SF_LOAD_ERR_BAD_DIRECTION},
        {"a force in a face as system", 1, {top}, three, 0, top, SF_LOAD_ERR_BAD_DIRECTION},
        {"a magnitude on a face in a system", 1, {top}, three, 3, csys, SF_LOAD_ERR_BAD_DIRECTION},
        {"a definition of no loaded language", 3 + 1024 * 300, {top}, &two, 0, 0, SF_LOAD_ERR_BAD_DEFINITION},
        {"a type the language lacks", 9, {top}, &two, 0, 0, SF_LANG_ERR_BAD_DESCRIPTOR},
    };
    for (const Case& c : cases) {
        // Starts at a value other than 0, so the check below proves that a refused call clears the
        // output.
        unsigned int made = 77;
        const int code = raised([&] {
            SFLBC_create_load(load_defn_(c.type), static_cast<int>(c.geometry.size()), c.geometry.data(), c.values,
                              c.csys, c.direction, kNoNames, -1, 0, 0, 0, &made);
        });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(made, 0u) << c.what;
    }
    // Names and reserved arguments at their one accepted value.
    char named[3][SFOM_LANG_NAME_BUFSIZE] = {"", "", "x"};
    unsigned int made = 0;
    // The third name is "x" where the accepted calls pass three empty ones.
    EXPECT_EQ(raised([&] { SFLBC_create_load(load_defn_(3), 1, &top, &two, 0, 0, named, -1, 0, 0, 0, &made); }),
              HOST_ERR_BAD_ARGUMENT);
    // Passes 0 where the accepted calls pass -1.
    EXPECT_EQ(raised([&] { SFLBC_create_load(load_defn_(3), 1, &top, &two, 0, 0, kNoNames, 0, 0, 0, 0, &made); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(ha::part_loads(part_).empty()) << "nothing made";
    // Shows that the shared arguments are good: the same face and scalar that were refused above
    // succeed once nothing else is wrong.
    EXPECT_NE(create_load(3, {top}, &two), 0u) << "the same pressure given rightly";
}

TEST_F(LoadStore, AnUpdateLeavesTheCallersScalarAndReusesItsOwn) {
    const unsigned int top = face_at(20);
    const unsigned int given = scalar(2.5);
    const unsigned int pressure = create_load(3, {top}, &given);
    // A new load keeps the caller's scalar tag itself, which is why an update must not write into
    // it.
    ASSERT_EQ(ha::load_data(pressure)->scalars, std::vector<unsigned int>{given});
    const double first = 4.25, second = 6.5;
    // An update takes the number directly, where creation took a scalar tag. The load must answer
    // with a scalar of its own holding 4.25.
    ASSERT_EQ(SFLBC_update_load(load_defn_(3), 0, pressure, 0, 0, 0, &first, kNoNames, -1, 0, nullptr), 0);
    const unsigned int own = ha::load_data(pressure)->scalars.at(0);
    EXPECT_NE(own, given);
    EXPECT_EQ(SCALAR_ask_double(given), 2.5) << "the caller's scalar stays";
    EXPECT_EQ(ha::load_values(pressure), std::vector<double>{4.25});
    ASSERT_EQ(SFLBC_update_load(load_defn_(3), 0, pressure, 0, 0, 0, &second, kNoNames, -1, 0, nullptr), 0);
    EXPECT_EQ(ha::load_data(pressure)->scalars, std::vector<unsigned int>{own}) << "its own scalar set again";
    EXPECT_EQ(ha::load_values(pressure), std::vector<double>{6.5});
    // Forms other than the load's mapped one, and numbers it cannot take.
    const double nan = std::nan("");
    // The second argument is the form, 1 here against the 0 accepted above.
    EXPECT_EQ(raised([&] { SFLBC_update_load(load_defn_(3), 1, pressure, 0, 0, 0, &first, kNoNames, -1, 0, nullptr); }),
              SF_LOAD_ERR_BAD_FORM);
    EXPECT_EQ(raised([&] { SFLBC_update_load(load_defn_(3), 0, pressure, 0, 0, 0, &nan, kNoNames, -1, 0, nullptr); }),
              SF_LOAD_ERR_BAD_VALUES);
    // The definition is that of type 1, while the load was created with type 3.
    EXPECT_EQ(raised([&] { SFLBC_update_load(load_defn_(1), 0, pressure, 0, 0, 0, &first, kNoNames, -1, 0, nullptr); }),
              SF_LOAD_ERR_BAD_DEFINITION);
    // Still 6.5, though two of the refused calls offered 4.25: a refusal leaves the earlier value
    // in place.
    EXPECT_EQ(ha::load_values(pressure), std::vector<double>{6.5});
}

TEST_F(LoadStore, EditFormsMapTheKeptForms) {
    // Pairs of kept form and edit form, with -1 for a form that has none. Loads and boundary
    // conditions need separate tables: form 4 gives 0 for a load but 1 for a boundary condition,
    // and form 5 gives 3 for a load but -1 here below.
    const int load_map[][2] = {{1, 2}, {2, 1}, {6, 1}, {3, 0}, {5, 3}, {4, 0}, {0, -1}, {7, -1}};
    for (const auto& m : load_map) EXPECT_EQ(SFLBC_edit_form(0, m[0]), m[1]) << "load form " << m[0];
    const int bc_map[][2] = {{1, 2}, {2, 1}, {4, 1}, {3, 0}, {0, -1}, {5, -1}};
    for (const auto& m : bc_map) EXPECT_EQ(SFLBC_edit_form(1, m[0]), m[1]) << "bc form " << m[0];
}

TEST_F(LoadStore, ABoundaryConditionReportsThoseSharingItsGeometry) {
    const unsigned int top = face_at(20), bottom = face_at(0);
    const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
    // Packed like a load definition, but the type is counted among boundary conditions: 4 is
    // gravity when a load is created.
    const unsigned int fixed = language * 1024 + 4;
    unsigned int first = 0, second = 0, third = 0;
    ASSERT_EQ(SFLBC_create_bc(fixed, 0, 1, &bottom, nullptr, 0, 0, kNoNames, &first, 0), 0);
    // The caller makes the set, hands it to the creating call to be filled, and deletes it
    // afterwards.
    const unsigned int set = OM_create_tag_set();
    const unsigned int both[2] = {top, bottom};
    // Shares the bottom face with the first condition, so that one is reported. The new condition
    // is not put into its own set.
    ASSERT_EQ(SFLBC_create_bc(fixed, 0, 2, both, nullptr, 0, 0, kNoNames, &second, set), 0);
    // Overlaps the second condition on the top face and passes 0 for the set: sharing geometry is
    // reported on request and does not prevent creation.
    ASSERT_EQ(SFLBC_create_bc(fixed, 0, 1, &top, nullptr, 0, 0, kNoNames, &third, 0), 0);
    EXPECT_EQ(OM_ask_tag_set_size(set), 1);
    EXPECT_EQ(OM_is_in_tag_set(set, first), 1);
    OM_delete_tag_set(set);
    EXPECT_EQ(ha::part_bcs(part_), (std::vector<unsigned int>{first, second, third}));
}

TEST_F(LoadStore, TheSectionBringsLoadsBackWithTheirScalarsAndSystem) {
    const unsigned int top = face_at(20);
    // The system is moved off the origin and turned a quarter about z.
    const double origin[3] = {50, 25, 0}, axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const unsigned int csys = host::wcs::make_csys(part_, origin, axes, false);
    const unsigned int force[3] = {scalar(12.5), scalar(0.75), scalar(-3)};
    const unsigned int cylindrical = create_load(1, {top}, force, 1, csys);
    const unsigned int gravity = create_load(4, {}, nullptr, 3);
    int code = -1;
    pf::Image image;
    // Goes through the encoded bytes, so what follows depends on what was written and not on the
    // live objects.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    const unsigned int part = pf::apply(image, "reopened_loads.prt", &code);
    ASSERT_EQ(code, 0);
    const std::vector<unsigned int> loads = ha::part_loads(part);
    ASSERT_EQ(loads.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Loads come back in the order they were made, so index 0 is the cylindrical force and
        // index 1 is gravity. The first part is still open, which lets both sides be read.
        const ha::LoadData& was = *ha::load_data(i == 0 ? cylindrical : gravity);
        const ha::LoadData& now = *ha::load_data(loads[i]);
        EXPECT_EQ(now.type, was.type);
        EXPECT_EQ(now.definition, was.definition);
        EXPECT_EQ(now.form, was.form);
        EXPECT_EQ(now.vector_type, was.vector_type);
        EXPECT_EQ(now.csys_type, was.csys_type);
        // Compares counts because the reopened part has its own objects, whose tags differ from
        // the first part's.
        EXPECT_EQ(now.geometry.size(), was.geometry.size());
        EXPECT_EQ(ha::load_values(loads[i]), ha::load_values(i == 0 ? cylindrical : gravity));
        EXPECT_EQ(now.part, part);
    }
    ASSERT_NE(ha::load_data(loads[0])->csys, 0u);
    // The reference must lead to a system in the reopened part, not back to the one in part_.
    EXPECT_EQ(ho::find(ha::load_data(loads[0])->csys)->part, part);
    // Gravity was created with null values, so this number did not come from the caller.
    EXPECT_EQ(ha::load_values(loads[1]), std::vector<double>{9806.65});

    // A load object without its row is refused.
    pf::Image without = image;
    // Drops the rows but keeps the load objects in the image, which leaves loads with nothing to
    // fill them.
    std::erase_if(without.sections, [](const auto& s) { return s.first == "SFLD"; });
    EXPECT_EQ(pf::apply(without, "no_load_rows.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
}

}  // namespace sf_load_test
