// Inherited feature data: the template part loaded beside the work part
// and unloaded; the hole's diameter dimension made in the views that show
// it as a circle, as the template says; the refusals; the part file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/inherited.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/annotation/template_parts.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

class InheritedTest : public HoledBlockSheetTest {
protected:
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        for (unsigned int f : host::feature::features_of_part(part_))
            if (host::feature::find(f)->kind == "CYLINDER") hole_ = f;
        ASSERT_NE(hole_, 0u);
    }
    // A template file of the entries (kind, names); the work and displayed
    // parts stay.
    static void write_template(const std::string& file,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
        ASSERT_EQ(write_template_part(file, entries), 0);
    }
    unsigned int load(const std::string& file, int* status = nullptr) const {
        unsigned int t = 0;
        int st = -1;
        ANN_INH_load_template_part(file.c_str(), &t, &st);
        if (status) *status = st;
        return t;
    }
    // The dimensions the inheritance made, with the views given.
    std::vector<unsigned int> inherit(unsigned int tmpl, std::vector<unsigned int> views, int value = 9) const {
        const std::vector<unsigned int> before = host::objects::objects_of_type(HOST_TYPE_DIMENSION);
        ANN_INH_inherit_feature_data(tmpl, static_cast<int>(views.size()), views.data(), 1, &hole_, &value, 0,
                                     nullptr, nullptr);
        std::vector<unsigned int> made;
        for (unsigned int t : host::objects::objects_of_type(HOST_TYPE_DIMENSION))
            if (std::find(before.begin(), before.end(), t) == before.end()) made.push_back(t);
        return made;
    }
    unsigned int hole_ = 0;
};

// Loaded: neither work nor displayed part; unloaded: gone. A part of the
// file loaded before is answered and stays loaded. A missing file: its code.
TEST_F(InheritedTest, TemplateLoadedBesideTheWorkPart) {
    const kxtest::ScratchCwd scratch("kxinh");
    write_template("tmpl.prt", {{"CYLINDER", "DIAMETER"}});
    const std::size_t parts = host::parts::loaded_parts().size();
    int st = -1;
    const unsigned int t = load("tmpl.prt", &st);
    EXPECT_EQ(st, 0);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(host::parts::work_part(), part_);
    EXPECT_EQ(host::parts::display_part(), part_);
    EXPECT_EQ(host::parts::loaded_parts().size(), parts + 1);
    EXPECT_EQ(load("tmpl.prt", &st), t);
    ANN_INH_unload_template_part(t);
    EXPECT_EQ(host::parts::loaded_parts().size(), parts);
    EXPECT_EQ(host::parts::work_part(), part_);

    const unsigned int kept = open_saved_part("tmpl.prt");
    ASSERT_NE(kept, 0u);
    host::parts::set_display_part(part_);
    host::parts::set_work_part(part_);
    EXPECT_EQ(load("tmpl.prt", &st), kept);
    ANN_INH_unload_template_part(kept);
    EXPECT_TRUE(host::parts::is_loaded(kept));

    EXPECT_EQ(load("missing.prt", &st), 0u);
    EXPECT_EQ(st, PART_ERR_FILE_NOT_FOUND);
}

// "DIAMETER" for cylinders, in the front and top views: one diameter
// dimension, in the top view, of the upper rim, reading the diameter of 20,
// driven by the cylinder's diameter expression; an update after the
// diameter became 27 reads 27. Names the host does not know and kinds the
// template does not name make nothing.
TEST_F(InheritedTest, DiameterInTheViewThatShowsTheCircle) {
    const kxtest::ScratchCwd scratch("kxinh");
    write_template("tmpl.prt", {{"CYLINDER", "Flag, diameter"}, {"BLOCK", "DIAMETER"}});
    const unsigned int t = load("tmpl.prt");
    const std::vector<unsigned int> made = inherit(t, {front_, top_});
    ANN_INH_unload_template_part(t);
    ASSERT_EQ(made.size(), 1u);
    const ha::DimensionView v = ha::dimension(made[0]);
    EXPECT_EQ(v.subtype, DIM_SUBTYPE_DIAMETER);
    EXPECT_NEAR(v.value, 20, 1e-9);
    const ha::DimensionEnds ends = ha::dimension_ends(made[0]);
    EXPECT_EQ(ends.view, top_);
    EXPECT_EQ(ends.objects[0], circular_edge_at(body_, 20));
    const unsigned int diameter = ANN_INH_ask_exp_tag_of_dim(made[0]);
    EXPECT_EQ(diameter, host::feature::find(hole_)->exps[0]);
    EXPECT_EQ(ha::inherited_feature_of(made[0]), hole_);
    ASSERT_EQ(EXP_edit_exp(part_, diameter, "27"), 0);
    host::feature::update();
    DMV_update_views(drawing_, 1, &top_, 6, 1);
    EXPECT_NEAR(ha::dimension(made[0]).value, 27, 1e-9);
    EXPECT_EQ(ha::last_inherited_inputs().features, (std::vector<std::pair<unsigned int, int>>{{hole_, 9}}));
}

TEST_F(InheritedTest, Refusals) {
    const kxtest::ScratchCwd scratch("kxinh");
    write_template("tmpl.prt", {{"CYLINDER", "DIAMETER"}});
    const unsigned int t = load("tmpl.prt");
    const int value = 1;
    const unsigned int line = circular_edge_at(body_, 20);
    auto run = [&](unsigned int tmpl, int nv, const unsigned int* views, int nf, const unsigned int* features) {
        return hc::raised_code(
            [&] { ANN_INH_inherit_feature_data(tmpl, nv, views, nf, features, &value, 0, nullptr, nullptr); });
    };
    const std::size_t objects = host::objects::objects_of_part(part_).size();
    EXPECT_EQ(run(t, 1, &line, 1, &hole_), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(run(t, 1, &top_, 1, &line), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(run(part_ + 100000, 1, &top_, 1, &hole_), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(run(hole_, 1, &top_, 1, &hole_), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(run(t, -1, &top_, 1, &hole_), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(run(t, 1, nullptr, 1, &hole_), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
    EXPECT_EQ(hc::raised_code([&] { ANN_INH_ask_exp_tag_of_dim(line); }), HOST_ERR_WRONG_CLASS);
    ANN_INH_unload_template_part(t);
}

// Saved with the part: the dimension still answers its expression and
// follows the hole after the reopen.
TEST_F(InheritedTest, SavedWithThePart) {
    const kxtest::ScratchCwd scratch("kxinh");
    write_template("tmpl.prt", {{"CYLINDER", "DIAMETER"}});
    const unsigned int t = load("tmpl.prt");
    const std::vector<unsigned int> made = inherit(t, {top_});
    ANN_INH_unload_template_part(t);
    ASSERT_EQ(made.size(), 1u);
    host::objects::set_name(made[0], "INHERITED");
    const unsigned int read = save_and_reopen(part_, "ainh.prt");
    ASSERT_NE(read, 0u);
    unsigned int d = 0;
    for (unsigned int o : host::objects::objects_of_part(read))
        if (host::objects::find(o)->name == "INHERITED") d = o;
    ASSERT_NE(d, 0u);
    const unsigned int exp = ANN_INH_ask_exp_tag_of_dim(d);
    ASSERT_NE(exp, 0u);
    EXPECT_NE(ha::inherited_feature_of(d), 0u);
    EXPECT_NEAR(ha::dimension(d).value, 20, 1e-9);
}

}  // namespace
