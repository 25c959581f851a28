// Retained annotations: the root part's settings (checked, undone, saved and
// read back), and annotations on a line that dies kept as retained in the
// retained look, or deleted, at the update that deletes the line.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/retained.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;

class RetainedTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::control::reset();
        part_ = host::parts::create("retained.prt");
        host::parts::set_display_part(part_);
        host::parts::set_work_part(part_);
    }
    void TearDown() override { host::control::reset(); }

    unsigned int line(double y) const {
        const double ends[6] = {0, y, 0, 30, y, 0};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    // A label whose one association is the end of `object`.
    unsigned int label_on(unsigned int object) const {
        ha::AnnotationSpec s;
        s.part = part_;
        ha::AssocSpec a;
        a.object = object, a.type = 6;
        s.assocs.push_back(a);
        return ha::build(s);
    }
    // Deletes the object through the delete list and the update.
    static void delete_by_update(unsigned int object) {
        LM_open_list_for_delete();
        UPDATE_log_entity_to_delete(object);
        UPDATE_do_update();
    }
    static int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }
    unsigned int part_ = 0;
};

TEST_F(RetainedTest, DefaultsUntilSet) {
    int c = -5, f = -5, w = -5;
    unsigned char s = 9;
    ANN_RETAIN_ask_gbl_cfw(&c, &f, &w);
    ANN_RETAIN_ask_gbl_state(&s);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(s, 0);
}

// Each value at its limits; a value out of range changes none of the three.
TEST_F(RetainedTest, SettingsAreCheckedWhole) {
    struct Case {
        int color, font, width;
        bool ok;
    };
    const Case cases[] = {{0, 0, 0, true},    {216, 7, 3, true},   {217, 4, 2, false}, {-1, 4, 2, false},
                          {30, 8, 2, false},  {30, -1, 2, false},  {30, 4, 4, false},  {30, 4, -1, false}};
    for (const Case& k : cases) {
        ANN_RETAIN_set_gbl_cfw(51, 3, 1);
        const int code = raised([&] { ANN_RETAIN_set_gbl_cfw(k.color, k.font, k.width); });
        EXPECT_EQ(code, k.ok ? 0 : 670004) << k.color << " " << k.font << " " << k.width;
        int c = 0, f = 0, w = 0;
        ANN_RETAIN_ask_gbl_cfw(&c, &f, &w);
        if (k.ok) EXPECT_EQ((std::array<int, 3>{c, f, w}), (std::array<int, 3>{k.color, k.font, k.width}));
        else EXPECT_EQ((std::array<int, 3>{c, f, w}), (std::array<int, 3>{51, 3, 1}));
    }
    EXPECT_EQ(raised([] { ANN_RETAIN_ask_gbl_cfw(nullptr, nullptr, nullptr); }), 670002);
    EXPECT_EQ(raised([] { ANN_RETAIN_ask_gbl_state(nullptr); }), 670002);
    EXPECT_EQ(raised([] { ANN_RETAIN_is_retained(0); }), 670003);
}

TEST_F(RetainedTest, NoRootPartRaises) {
    host::control::reset();
    EXPECT_EQ(raised([] { ANN_RETAIN_set_gbl_state(1); }), 670003);
    int c = 0, f = 0, w = 0;
    EXPECT_EQ(raised([&] { ANN_RETAIN_ask_gbl_cfw(&c, &f, &w); }), 670003);
}

// Settings are the root part's: another part shown has its own.
TEST_F(RetainedTest, SettingsBelongToTheRootPart) {
    ANN_RETAIN_set_gbl_cfw(77, 6, 2);
    const unsigned int other = host::parts::create("other.prt");
    host::parts::set_display_part(other);
    int c = 0, f = 0, w = 0;
    ANN_RETAIN_ask_gbl_cfw(&c, &f, &w);
    EXPECT_EQ(c, 0);
    host::parts::set_display_part(part_);
    ANN_RETAIN_ask_gbl_cfw(&c, &f, &w);
    EXPECT_EQ(c, 77);
}

TEST_F(RetainedTest, SettingsAndFlagsAreUndone) {
    ANN_RETAIN_set_gbl_cfw(77, 6, 2);
    const unsigned int gone = line(5);
    const unsigned int label = label_on(gone);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "retain", &st);
    ANN_RETAIN_set_gbl_cfw(12, 1, 0);
    ANN_RETAIN_set_gbl_state(1);
    ANN_RETAIN_set_gbl_state(0);
    delete_by_update(gone);
    EXPECT_EQ(ANN_RETAIN_is_retained(label), 1);
    EXPECT_EQ(ES_ask_entity_color(label), 12);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(ANN_RETAIN_is_retained(label), 0);
    EXPECT_TRUE(host::objects::is_alive(gone));
    EXPECT_EQ(ha::retain_settings(part_).color, 77);
}

// The update that deletes the line keeps the annotations on it (retained,
// in the retained look) and leaves the others alone.
TEST_F(RetainedTest, AnnotationsOnADeadLineAreKept) {
    ANN_RETAIN_set_gbl_cfw(143, 4, 3);
    const unsigned int gone = line(5), stays = line(40);
    const unsigned int on_gone = label_on(gone), on_stays = label_on(stays);
    const int own_color = ES_ask_entity_color(on_stays);
    delete_by_update(gone);
    ASSERT_TRUE(host::objects::is_alive(on_gone));
    EXPECT_EQ(ANN_RETAIN_is_retained(on_gone), 1);
    EXPECT_EQ(ANN_RETAIN_is_retained(on_stays), 0);
    EXPECT_EQ(ES_ask_entity_color(on_gone), 143);
    EXPECT_EQ(ES_ask_line_font(on_gone), 4);
    EXPECT_EQ(ES_ask_line_width(on_gone), 2);
    EXPECT_EQ(ES_ask_entity_color(on_stays), own_color);
    // Settings changed later do not change it.
    ANN_RETAIN_set_gbl_cfw(9, 1, 1);
    delete_by_update(stays);
    EXPECT_EQ(ES_ask_entity_color(on_gone), 143);
    EXPECT_EQ(ES_ask_entity_color(on_stays), 9);

    // Saved and read back: the flag and the look.
    const unsigned int read = save_and_reopen(part_, "retained_flags.prt");
    std::filesystem::remove("retained_flags.prt");
    ASSERT_NE(read, 0u);
    int retained = 0;
    for (unsigned int t : ha::annotations_of(read)) retained += ha::is_retained(t) ? 1 : 0;
    EXPECT_EQ(retained, 2);
    EXPECT_EQ(ha::retain_settings(read).color, 9);
}

// An annotation on a drafting point of the line is kept; the point itself
// is not flagged.
TEST_F(RetainedTest, AnnotationsThroughADraftingPointAreKept) {
    ANN_RETAIN_set_gbl_cfw(143, 0, 0);
    const unsigned int gone = line(5);
    ha::AnnotationSpec point;
    point.subtype = HOST_SUBTYPE_DRAFT_POINT;
    point.part = part_;
    point.assocs = {{gone, 0, 6, 0}};
    const unsigned int drafted = ha::build(point);
    const unsigned int on_point = label_on(drafted);
    delete_by_update(gone);
    ASSERT_TRUE(host::objects::is_alive(on_point));
    EXPECT_EQ(ANN_RETAIN_is_retained(on_point), 1);
    EXPECT_EQ(ES_ask_entity_color(on_point), 143);
    ASSERT_TRUE(host::objects::is_alive(drafted));
    EXPECT_EQ(ANN_RETAIN_is_retained(drafted), 0);
}

// With state byte 1 they are deleted at that update.
TEST_F(RetainedTest, StateOneDeletesThem) {
    ANN_RETAIN_set_gbl_state(ANN_RETAIN_DELETE);
    const unsigned int gone = line(5), stays = line(40);
    const unsigned int on_gone = label_on(gone), on_stays = label_on(stays);
    delete_by_update(gone);
    EXPECT_FALSE(host::objects::is_alive(on_gone));
    EXPECT_TRUE(host::objects::is_alive(on_stays));
}

// Until an update runs the annotation is neither kept nor deleted.
TEST_F(RetainedTest, SettledAtTheUpdateOnly) {
    const unsigned int gone = line(5);
    const unsigned int on_gone = label_on(gone);
    host::objects::destroy(gone);
    EXPECT_EQ(ANN_RETAIN_is_retained(on_gone), 0);
    LM_open_list();
    UPDATE_do_update();
    EXPECT_EQ(ANN_RETAIN_is_retained(on_gone), 1);
}

}  // namespace
