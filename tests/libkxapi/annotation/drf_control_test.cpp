// Controlling expressions of annotations (a note shown while its expression
// is not 0, the controlling objects an annotation takes and refuses, undo,
// saving) and inherited feature data (the hole's diameter dimension that
// follows the hole; the refusals, each leaving the model as it was; the
// order in which the host takes features and old sketches).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/controlling.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/inherited.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_obj.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "tests/libkxapi/annotation/inherited_template.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

constexpr double kAt[3] = {40, 250, 0};

class DrfControlTest : public DrfTest {
protected:
    static tag exp(const char* assignment) {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_exp_tag(assignment, &t), 0);
        return t;
    }
    static tag note(const char* text = "SHOWN") {
        const char* texts[] = {text};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, kAt, 0, &t), 0);
        return t;
    }
    tag label() const {
        annotation_assoc a;
        KX_DRF_init_object_structure(&a);
        a.object = rim(), a.object_view = top, a.assoc_type = 3, a.assoc_modifier = 25;
        const auto lines = kxtest::lines_of({"RIM"});
        const double leader[3] = {120, 210, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_label(1, lines.data(), kAt, 1, &a, leader, &t), 0);
        return t;
    }
    tag diameter() const {
        const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}};
        dimension_text none{nullptr, 0, nullptr};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_diameter_dim(&a, &none, kAt, &t), 0);
        return t;
    }
    static bool blanked(tag t) { return ES_is_blanked(t) != 0; }
    static tag controlling(tag annotation) {
        tag t = 99999;
        EXPECT_EQ(KX_DRF_ask_controlling_exp(annotation, &t), 0);
        return t;
    }
    static std::vector<tag> controlled_by(tag expression) {
        int n = -1;
        tag* objects = nullptr;
        EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(expression, &n, &objects), 0);
        std::vector<tag> out(objects, objects + std::max(n, 0));
        KX_free(objects);
        return out;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    static std::string diameter_symbol() {
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
        EXPECT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
        return dia;
    }
    std::size_t objects_now() const { return host::objects::objects_of_part(part).size(); }
};

// ---- controlling expressions ----

// show=1: the note is shown; show=0 and an update blank it; show=2.5 and an
// update show it again. The expression lists the note it controls.
TEST_F(DrfControlTest, NoteShownWhileItsExpressionIsNotZero) {
    const tag show = exp("show=1");
    const tag n = note(), other = note("OTHER");
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, show), 0);
    EXPECT_EQ(controlling(n), show);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(controlled_by(show), std::vector<tag>{n});

    ASSERT_EQ(KX_MODL_edit_exp("show=0"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(blanked(n));
    EXPECT_FALSE(blanked(other));

    ASSERT_EQ(KX_MODL_edit_exp("show=2.5"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(blanked(n));
}

// A link set while the value is 0 blanks the note at once; a scalar of
// -0.25 shows it and one set to 0 blanks it at the update; removing the link of a blanked note shows it again.
TEST_F(DrfControlTest, LinkTakesEffectWhenSetAndRemoved) {
    const tag zero = exp("hidden=0");
    tag scalar = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_double(part, 0, -0.25, &scalar), 0);
    const tag n = note();
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, zero), 0);
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, scalar), 0);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(controlling(n), scalar);
    EXPECT_TRUE(controlled_by(zero).empty());
    // The scalar's value decides too: 0 blanks at the next update.
    ASSERT_EQ(KX_SO_set_double_of_scalar(scalar, 0.0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(KX_SO_set_double_of_scalar(scalar, -0.25), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(blanked(n));
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, zero), 0);
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(KX_DRF_remove_controlling_exp(n), 0);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(controlling(n), NULL_TAG);
}

// Each annotation kind against each controlling object: the status, the
// controlling expression afterwards (a refusal leaves the one before).
TEST_F(DrfControlTest, ControllingObjectsTakenAndRefused) {
    const tag before = exp("before=3");
    const tag show = exp("shown=7");
    tag scalar = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_double(part, 0, 4.5, &scalar), 0);
    const tag curve = line(1, 2, 30, 40);
    const tag dead = line(5, 6, 7, 8);
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    enum Expect { kBefore, kGiven, kNone };
    struct Object {
        const char* name;
        tag object;
        int status;
        Expect after;
    };
    const std::vector<Object> objects = {{"expression", show, 0, kGiven},
                                         {"scalar", scalar, 0, kGiven},
                                         {"curve", curve, KX_ERR_BAD_PARAM_2, kBefore},
                                         {"null", NULL_TAG, 0, kNone},
                                         {"dead tag", dead, KX_ERR_BAD_PARAM_2, kBefore}};
    const std::vector<std::pair<const char*, tag>> annotations = {
        {"note", note()}, {"label", label()}, {"dimension", diameter()}};
    for (const auto& [kind, annotation] : annotations)
        for (const Object& o : objects) {
            SCOPED_TRACE(std::string(kind) + " / " + o.name);
            ASSERT_EQ(KX_DRF_add_controlling_exp(annotation, before), 0);
            EXPECT_EQ(KX_DRF_add_controlling_exp(annotation, o.object), o.status);
            const tag expected = o.after == kBefore ? before : o.after == kGiven ? o.object : NULL_TAG;
            EXPECT_EQ(controlling(annotation), expected);
            EXPECT_FALSE(blanked(annotation));
        }
}

// What is no annotation, and an annotation whose controlling object fails
// the test (a curve another application linked): 1105004, nothing changed.
TEST_F(DrfControlTest, AnnotationChecks) {
    const tag show = exp("show=1");
    const tag curve = line(1, 2, 30, 40);
    const tag n = note();
    EXPECT_EQ(KX_DRF_add_controlling_exp(NULL_TAG, show), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_add_controlling_exp(curve, show), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_remove_controlling_exp(curve), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_remove_controlling_exp(NULL_TAG), KX_ERR_BAD_PARAM_1);
    tag out = 5;
    EXPECT_EQ(KX_DRF_ask_controlling_exp(curve, &out), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(out, NULL_TAG);
    out = 5;
    EXPECT_EQ(KX_DRF_ask_controlling_exp(NULL_TAG, &out), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(KX_DRF_ask_controlling_exp(n, nullptr), KX_ERR_BAD_PARAM_2);

    ANNOT_set_controlling_object(n, curve);
    EXPECT_EQ(controlling(n), NULL_TAG);  // a curve is no controlling expression
    EXPECT_EQ(KX_DRF_add_controlling_exp(n, show), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(ANNOT_ask_controlling_object(n), curve);
    // The curve blanked: the note follows it at the next update.
    ES_write_blank_status(curve, 1);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(blanked(n));
    // Removing takes any link away.
    EXPECT_EQ(KX_DRF_remove_controlling_exp(n), 0);
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
    EXPECT_FALSE(blanked(n));
}

TEST_F(DrfControlTest, ObjectsControlledRefusals) {
    const tag curve = line(1, 2, 30, 40);
    const tag idle = exp("idle=4");
    int n = 7;
    tag* objects = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(NULL_TAG, &n, &objects), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(curve, &n, &objects), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(idle, nullptr, &objects), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(idle, &n, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_ask_objects_controlled_by_exp(idle, &n, &objects), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(objects, nullptr);
}

// Undo takes the link and the blank back; a deleted note drops out of the
// list; a deleted expression ends the link and shows the note at the next
// update.
TEST_F(DrfControlTest, UndoDeletionAndADeadExpression) {
    const tag zero = exp("off=0");
    const tag n = note(), m = note("SECOND");
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "link", &mark), 0);
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, zero), 0);
    ASSERT_EQ(KX_DRF_add_controlling_exp(m, zero), 0);
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(controlling(n), NULL_TAG);
    EXPECT_TRUE(controlled_by(zero).empty());

    ASSERT_EQ(KX_DRF_add_controlling_exp(n, zero), 0);
    ASSERT_EQ(KX_DRF_add_controlling_exp(m, zero), 0);
    EXPECT_EQ(controlled_by(zero), (std::vector<tag>{n, m}));
    ASSERT_EQ(KX_OBJ_delete_object(m), 0);
    EXPECT_EQ(controlled_by(zero), std::vector<tag>{n});
    ASSERT_EQ(KX_MODL_delete_exp_tag(zero), 0);
    EXPECT_EQ(controlling(n), NULL_TAG);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
}

// ---- inherited feature data ----

// The hole inherited into the top and front views: one diameter dimension,
// in the top view (the front view does not show the hole as a circle),
// reading the diameter text and 20, driven by the hole's diameter; edited
// to 30 and updated it reads 30. No mark is left.
TEST_F(DrfControlTest, InheritedHoleDiameterFollowsTheHole) {
    const kxtest::ScratchCwd scratch("kxinherit");
    ASSERT_EQ(kxtest::write_inherit_template("inherit_template.prt", {{"CYLINDER", "diameter"}}), 0);
    const tag hole = kxtest::feature_of_kind(body, "CYLINDER");
    ASSERT_NE(hole, NULL_TAG);
    const int marks_before = marks();
    const unsigned int loaded = static_cast<unsigned int>(host::parts::loaded_parts().size());
    const std::vector<unsigned int> before = host::objects::objects_of_type(HOST_TYPE_DIMENSION);
    const tag views[2] = {front, top};
    const int value = 11;
    ASSERT_EQ(KX_DRF_inherit_feature_data(1, &hole, &value, 2, views), 0);
    std::vector<unsigned int> made;
    for (unsigned int t : host::objects::objects_of_type(HOST_TYPE_DIMENSION))
        if (std::find(before.begin(), before.end(), t) == before.end()) made.push_back(t);
    ASSERT_EQ(made.size(), 1u);
    const tag d = made[0];
    EXPECT_EQ(ha::dimension(d).subtype, DIM_SUBTYPE_DIAMETER);
    EXPECT_EQ(kxtest::text_line(d, 1), diameter_symbol() + "20");
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(host::parts::loaded_parts().size(), loaded);
    EXPECT_EQ(host::parts::work_part(), part);
    EXPECT_EQ(host::parts::display_part(), part);
    const unsigned int driver = ANN_INH_ask_exp_tag_of_dim(d);
    ASSERT_NE(driver, 0u);
    char* assignment = nullptr;
    ASSERT_EQ(KX_MODL_ask_exp_tag_string(driver, &assignment), 0);
    EXPECT_TRUE(std::string(assignment).ends_with("=20")) << assignment;
    KX_free(assignment);
    EXPECT_EQ(ha::inherited_feature_of(d), hole);

    set_hole_diameter(30);
    EXPECT_EQ(kxtest::text_line(d, 1), diameter_symbol() + "30");
}

// The refusals in their order, each leaving no mark, the model as it was
// and no part loaded beside it.
TEST_F(DrfControlTest, InheritanceRefusals) {
    const kxtest::ScratchCwd scratch("kxinherit");
    ASSERT_EQ(kxtest::write_inherit_template("inherit_template.prt", {{"CYLINDER", "DIAMETER"}}), 0);
    const tag hole = kxtest::feature_of_kind(body, "CYLINDER");
    const tag curve = line(1, 2, 30, 40);
    const tag none = NULL_TAG;
    const int values[2] = {3, 4};
    struct Case {
        const char* name;
        std::vector<tag> features;
        std::vector<tag> views;
        const char* variable;  // null: unset
        int status;
    };
    const std::string good = std::filesystem::absolute("inherit_template.prt").string();
    const std::vector<Case> cases = {
        {"no features", {}, {top}, good.c_str(), 1175157},
        {"a null feature", {hole, none}, {top}, good.c_str(), KX_DRF_ERR_INPUT_TAG_NULL},
        {"a curve for a feature", {hole, curve}, {top}, good.c_str(), 1175165},
        {"no views", {hole}, {}, good.c_str(), 1175158},
        {"a null view", {hole}, {top, none}, good.c_str(), KX_DRF_ERR_INPUT_TAG_NULL},
        {"variable unset", {hole}, {top}, nullptr, 1175159},
        {"no such template", {hole}, {top}, "no_such_template.prt", 1175160},
        {"a curve for a view", {hole}, {curve}, good.c_str(), HOST_ERR_WRONG_CLASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable) hc::set_env(ANN_INH_TEMPLATE_VARIABLE, c.variable);
        else hc::unset_env(ANN_INH_TEMPLATE_VARIABLE);
        const int marks_before = marks();
        const std::size_t objects = objects_now(), parts = host::parts::loaded_parts().size();
        const std::size_t blocks = hc::live_blocks();
        const int n = static_cast<int>(c.features.size()), m = static_cast<int>(c.views.size());
        const tag dummy = NULL_TAG;
        EXPECT_EQ(KX_DRF_inherit_feature_data(n, n ? c.features.data() : &dummy, values, m,
                                              m ? c.views.data() : &dummy),
                  c.status);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(objects_now(), objects);
        EXPECT_EQ(host::parts::loaded_parts().size(), parts);
        EXPECT_EQ(host::parts::work_part(), part);
        EXPECT_EQ(hc::live_blocks(), blocks);
    }
    // Arrays a count says hold elements must be given.
    EXPECT_EQ(KX_DRF_inherit_feature_data(1, nullptr, values, 1, &top), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_inherit_feature_data(1, &hole, nullptr, 1, &top), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_inherit_feature_data(1, &hole, values, 1, nullptr), KX_ERR_BAD_PARAM_5);
}

// Features and old sketches mixed: the host takes the features, then the
// sketches, each group with its values in input order.
TEST_F(DrfControlTest, FeaturesAndOldSketchesKeepTheirOrder) {
    const kxtest::ScratchCwd scratch("kxinherit");
    ASSERT_EQ(kxtest::write_inherit_template("inherit_template.prt", {{"SKETCH", "DIAMETER"}}), 0);
    const tag hole = kxtest::feature_of_kind(body, "CYLINDER");
    const tag block = kxtest::feature_of_kind(body, "BLOCK");
    ASSERT_NE(block, NULL_TAG);
    auto sketch = [&] {
        host::objects::NewObject o;
        o.type = HOST_TYPE_SKETCH, o.subtype = 0, o.part = part;
        return host::entity::create(o);
    };
    const tag s1 = sketch(), s2 = sketch();
    const std::vector<tag> inputs = {s2, hole, s1, block};
    const std::vector<int> values = {21, 22, 23, 24};
    hc::set_journal(true);
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_inherit_feature_data(4, inputs.data(), values.data(), 1, &top), 0);
    // Loaded, used, unloaded; the host was handed two features and two
    // sketches for the one view.
    EXPECT_TRUE(hc::called_before("ANN_INH_load_template_part", "ANN_INH_inherit_feature_data"));
    EXPECT_TRUE(hc::called_before("ANN_INH_inherit_feature_data", "ANN_INH_unload_template_part"));
    const auto handed = hc::calls("ANN_INH_inherit_feature_data");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].arg[1], 1);
    EXPECT_EQ(handed[0].arg[2], 2);
    EXPECT_EQ(handed[0].arg[3], 2);
    hc::set_journal(false);
    const ha::InheritedInputs& taken = ha::last_inherited_inputs();
    using P = std::pair<unsigned int, int>;
    EXPECT_EQ(taken.features, (std::vector<P>{{hole, 22}, {block, 24}}));
    EXPECT_EQ(taken.sketches, (std::vector<P>{{s2, 21}, {s1, 23}}));
}

// ---- saved with the part ----

TEST_F(DrfControlTest, LinkAndInheritedDimensionSurviveAReopen) {
    const kxtest::ScratchCwd scratch("kxinherit");
    const tag off = exp("off=0");
    const tag n = note("LINKED");
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, off), 0);
    const kxtest::InheritedHole h = kxtest::inherit_hole_dimension(body, top);
    ASSERT_EQ(h.status, 0);
    ASSERT_NE(h.dimension, NULL_TAG);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    ASSERT_NE(read, 0u);
    const std::vector<unsigned int> linked = ha::controlled_annotations();
    ASSERT_EQ(linked.size(), 1u);
    const unsigned int again = linked[0];
    EXPECT_TRUE(blanked(again));
    const unsigned int exp_again = ANNOT_ask_controlling_object(again);
    ASSERT_NE(exp_again, 0u);
    char* assignment = nullptr;
    ASSERT_EQ(KX_MODL_ask_exp_tag_string(exp_again, &assignment), 0);
    EXPECT_STREQ(assignment, "off=0");
    KX_free(assignment);
    ASSERT_EQ(KX_MODL_edit_exp("off=1"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(blanked(again));

    unsigned int dimension = 0;
    for (unsigned int t : host::objects::objects_of_type(HOST_TYPE_DIMENSION))
        if (ha::inherited_feature_of(t) != 0) dimension = t;
    ASSERT_NE(dimension, 0u);
    EXPECT_NE(ANN_INH_ask_exp_tag_of_dim(dimension), 0u);
    EXPECT_EQ(kxtest::text_line(dimension, 1), diameter_symbol() + "20");
}

// The queries of controlling links, retained settings and view state are
// queries: on a saved part they leave it unmodified and set no undo mark.
TEST_F(DrfControlTest, QueriesLeaveTheSavedPartAsItWas) {
    const kxtest::ScratchCwd scratch("kxctlquery");
    const tag show = exp("show=1");
    const tag n = note();
    ASSERT_EQ(KX_DRF_add_controlling_exp(n, show), 0);
    ASSERT_EQ(kxtest::save_part(part), 0);
    ASSERT_EQ(PART_ask_modified(part), 0);
    const int marks_before = UNDO_JQ_ask_number_of_marks(1);
    tag controlling = NULL_TAG;
    ASSERT_EQ(KX_DRF_ask_controlling_exp(n, &controlling), 0);
    EXPECT_EQ(controlling, show);
    int count = 0;
    tag* objects = nullptr;
    ASSERT_EQ(KX_DRF_ask_objects_controlled_by_exp(show, &count, &objects), 0);
    EXPECT_EQ(count, 1);
    KX_free(objects);
    int color = 0, font = 0, width = 0, state = 0;
    ASSERT_EQ(KX_DRF_ask_retain_color_font_width(&color, &font, &width), 0);
    ASSERT_EQ(KX_DRF_ask_retained_state(&state), 0);
    logical flag = 0;
    ASSERT_EQ(KX_DRF_is_annotation_retained(n, &flag), 0);
    ASSERT_EQ(KX_DRF_is_object_out_of_date(sheet, &flag), 0);
    ASSERT_EQ(KX_DRF_ask_suppress_view_update(&flag), 0);
    EXPECT_EQ(PART_ask_modified(part), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks_before);
}

}  // namespace
