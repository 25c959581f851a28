// The ordinate creators on the holed block's top view (scale 0.5): an
// origin at the block's left end, a horizontal margin, dimensions at the
// hole's centre and the right end reading 50 and 100, and 120 once the
// length is edited; in both forms. The host's results translated table by
// table; the older form's undo mark, the texts given back and the
// continued-run flag on every path.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/ordinate.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_draw.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"

namespace {

namespace hc = host::control;

class DrfOrdinateTest : public DrfTest {
protected:
    tag front_top() const { return edge_between({0, 0, 20}, {100, 0, 20}); }
    annotation_assoc left_end() const { return end_at(front_top(), top, {0, 0, 20}); }
    annotation_assoc right_end() const { return end_at(front_top(), top, {100, 0, 20}); }
    annotation_assoc hole_centre() const { return {rim(), top, 2, 0, NULL_TAG, {0, 0}}; }

    // The older form's origin and horizontal margin 15 below it.
    void older_origin_and_margin(tag* origin, tag* margin) const {
        const annotation_assoc at = left_end();
        ASSERT_EQ(KX_DRF_create_ordorigin(&at, top, 1, 0, 1, origin), 0);
        const annotation_assoc o{*origin, top, 0, 0, NULL_TAG, {0, 0}};
        ASSERT_EQ(KX_DRF_create_ordmargin(0, 1, &o, -15, 70, 0, 0, margin), 0);
    }
    tag older_dim(tag origin, tag margin, const annotation_assoc& point, const dimension_text& text = {}) const {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_orddimension(origin, margin, &point, 150, 150, -1, 0, &text, 0, 0, &t), 0);
        return t;
    }
    static std::string text_of(tag t) { return kxtest::text_line(t, 1); }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    std::size_t made() const { return host::objects::objects_of_part(part).size(); }
    // Texts made and given back since the journal was cleared.
    static int texts_made() { return hc::call_count("TEXT_init_string") + hc::call_count("TEXT_create_string"); }
    static int texts_freed() { return hc::call_count("TEXT_free"); }
};

// The story in the older form: 50 and 100, 120 after the edit and the
// views' update; the same once the part is reopened; no mark is left.
TEST_F(DrfOrdinateTest, OlderFormMeasuresFollowsTheModelAndIsReadBack) {
    const int before = marks();
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    const tag centre = older_dim(origin, margin, hole_centre());
    const tag right = older_dim(origin, margin, right_end());
    EXPECT_EQ(text_of(centre), "50");
    EXPECT_EQ(text_of(right), "100");
    EXPECT_EQ(marks(), before);

    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text_of(right), "120");
    EXPECT_EQ(text_of(centre), "50");

    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    std::vector<std::string> texts;
    int origins = 0, margins = 0;
    for (tag t : host::objects::objects_of_part(read)) {
        const host::annotation::OrdinateView v = host::annotation::ordinate(t);
        if (v.kind == 1) ++origins;
        if (v.kind == 2) ++margins;
        if (v.kind == 3) texts.push_back(text_of(t));
    }
    EXPECT_EQ(origins, 1);
    EXPECT_EQ(margins, 1);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"120", "50"}));
}

// The newer form: the same readings; appended lines follow the main text;
// undo removes what was made.
// Lengths in the units of the linear units preference: inches (slot 13
// from 3 on) of the millimetre part, at three decimal places.
TEST_F(DrfOrdinateTest, LinearUnitsShowInches) {
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    ints[3] = 3;
    ints[13] = 3;
    ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, dia), 0);
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    EXPECT_EQ(text_of(older_dim(origin, margin, hole_centre())), "1.969");  // 50 mm
    EXPECT_EQ(text_of(older_dim(origin, margin, right_end())), "3.937");    // 100 mm
}

TEST_F(DrfOrdinateTest, NewerFormMeasuresAndUndoRemovesIt) {
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "ordinates", &st);
    const annotation_assoc l = left_end(), r = right_end();
    tag origin = NULL_TAG, margin = NULL_TAG, centre = NULL_TAG, right = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_ordinate_origin(l.object, 1, l.assoc_modifier, top, 1, 0, 1, &origin), 0);
    ASSERT_EQ(KX_DRF_create_ordinate_margin(0, 1, origin, -15, 70, 0, 0, &margin), 0);
    ASSERT_EQ(KX_DRF_create_ordinate_dim(origin, margin, rim(), 2, 0, 150, 150, -1, 0, nullptr, 0, nullptr, 0, 0,
                                         &centre),
              0);
    const auto lines = kxtest::lines_of({"TO RIGHT END", "2 PLACES"});
    ASSERT_EQ(KX_DRF_create_ordinate_dim(origin, margin, r.object, 1, r.assoc_modifier, 150, 150, -1, 0, nullptr, 2,
                                         lines.data(), 0, 0, &right),
              0);
    EXPECT_EQ(text_of(centre), "50");
    EXPECT_EQ(text_of(right), "100");
    EXPECT_EQ(kxtest::text_line(right, 2), "TO RIGHT END");
    EXPECT_EQ(kxtest::text_line(right, 3), "2 PLACES");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    for (tag t : {origin, margin, centre, right}) EXPECT_FALSE(host::objects::is_alive(t));
}

// The host's results, one row per result: the codes of the dimension,
// origin and margin creators (0 for "the failure code by the tag").
struct ResultRow {
    int result, dimension, origin, margin;
};
constexpr int kByTag = 0;
const ResultRow kResults[] = {
    {-1, 732901, 732901, 732901}, {0, 0, 0, 0},
    {1, kByTag, kByTag, kByTag},  {2, 732009, 732002, 732003},
    {3, 732011, 732010, 732002},  {4, 732003, 732004, 732012},
    {5, 732002, 732005, 732008},  {6, 732010, 732006, 732010},
    {7, 732004, 732013, 732016},  {8, 732005, 732014, 732017},
    {9, 732006, 732015, kByTag},  {10, 732006, 732024, kByTag},
    {11, 732019, kByTag, kByTag}, {12, 732024, kByTag, kByTag},
    {13, 732025, kByTag, kByTag}, {14, kByTag, kByTag, kByTag},
    {99, kByTag, kByTag, 732018},
};

int expected(int code, bool with_tag, int result) {
    if (result == 0) return 0;
    if (code != kByTag) return code;
    return with_tag ? 732900 : 732001;
}

// Each creator of both forms, each result scripted with and without a tag
// handed back: the table's code; the tag is written as the host left it.
TEST_F(DrfOrdinateTest, HostResultsAreTranslatedTableByTable) {
    const annotation_assoc point{front_top(), top, 1, 1, NULL_TAG, {0, 0}};
    const dimension_text no_text{};
    struct Creator {
        const char* name;
        const char* host;
        int ResultRow::*column;
        int (*call)(const annotation_assoc&, const dimension_text&, tag*);
    };
    const Creator creators[] = {
        {"older dimension", "drf_Ordinate_CreateDimension", &ResultRow::dimension,
         [](const annotation_assoc& p, const dimension_text& t, tag* out) {
             return KX_DRF_create_orddimension(1, 2, &p, 0, 0, 0, 0, &t, 0, 0, out);
         }},
        {"newer dimension", "drf_Ordinate_CreateDimension", &ResultRow::dimension,
         [](const annotation_assoc& p, const dimension_text&, tag* out) {
             return KX_DRF_create_ordinate_dim(1, 2, p.object, 1, 1, 0, 0, 0, 0, "x", 0, nullptr, 0, 0, out);
         }},
        {"older origin", "drf_Ordinate_CreateOrigin", &ResultRow::origin,
         [](const annotation_assoc& p, const dimension_text&, tag* out) {
             return KX_DRF_create_ordorigin(&p, 3, 1, 0, 1, out);
         }},
        {"newer origin", "drf_Ordinate_CreateOrigin", &ResultRow::origin,
         [](const annotation_assoc& p, const dimension_text&, tag* out) {
             return KX_DRF_create_ordinate_origin(p.object, 1, 1, 3, 1, 0, 1, out);
         }},
        {"older margin", "drf_Ordinate_CreateMargin", &ResultRow::margin,
         [](const annotation_assoc& p, const dimension_text&, tag* out) {
             return KX_DRF_create_ordmargin(0, 1, &p, 5, 10, 0, 0, out);
         }},
        {"newer margin", "drf_Ordinate_CreateMargin", &ResultRow::margin,
         [](const annotation_assoc& p, const dimension_text&, tag* out) {
             return KX_DRF_create_ordinate_margin(0, 1, p.object, 5, 10, 0, 0, out);
         }},
    };
    for (const Creator& c : creators) {
        for (const ResultRow& row : kResults) {
            for (const tag handed : {tag{0}, tag{4711}}) {
                hc::return_status(c.host, row.result);
                hc::give_outputs(c.host, {host::Value(static_cast<unsigned>(handed))});
                tag out = 99;
                EXPECT_EQ(c.call(point, no_text, &out), expected(row.*(c.column), handed != 0, row.result))
                    << c.name << " result " << row.result << " tag " << handed;
                EXPECT_EQ(out, handed) << c.name << " result " << row.result;
                hc::clear_script(c.host);
            }
        }
    }
}

// The older form: the host call sits under a mark without a name (set
// after the texts, deleted after they are given back); the newer sets no
// mark the user sees.
TEST_F(DrfOrdinateTest, OnlyTheOlderFormSetsAUserMark) {
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    const annotation_assoc r = right_end();
    const auto lines = kxtest::lines_of({"A"});
    const dimension_text text{"M", 1, lines.data()};
    hc::clear_journal();
    older_dim(origin, margin, r, text);
    EXPECT_TRUE(hc::called_before("TEXT_init_string", "UNDO_JQ_set_mark"));
    EXPECT_TRUE(hc::called_before("UNDO_JQ_set_mark", "drf_Ordinate_CreateDimension"));
    EXPECT_TRUE(hc::called_before("drf_Ordinate_CreateDimension", "TEXT_free"));
    EXPECT_TRUE(hc::called_before("TEXT_free", "UNDO_JQ_delete_mark"));
    const auto set = hc::calls("UNDO_JQ_set_mark");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].arg[0], 1);
    EXPECT_STREQ(set[0].text, "");  // no name
    EXPECT_EQ(hc::call_count("UNDO_JQ_undo_to_mark"), 0);
    EXPECT_EQ(texts_made(), 2);
    EXPECT_EQ(texts_freed(), 2);

    hc::clear_journal();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_ordinate_dim(origin, margin, r.object, 1, r.assoc_modifier, 150, 150, -1, 0, "M", 1,
                                         lines.data(), 0, 0, &t),
              0);
    // Only the library's invisible bracket around the texts' release.
    for (const host::JournalRecord& r : hc::calls("UNDO_JQ_set_mark")) EXPECT_EQ(r.arg[0], 0);
    EXPECT_EQ(texts_made(), 2);
    EXPECT_EQ(texts_freed(), 2);
}

// The older form's failures: a null association record (1175002) and a
// host error go back to the mark and delete it, with nothing made, the
// output NULL_TAG and the texts given back; a failing roll-back gives
// 1175060; a failing text conversion answers before any mark.
TEST_F(DrfOrdinateTest, OlderFormFailuresRollBackAndDeleteTheMark) {
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    const auto lines = kxtest::lines_of({"A", "B"});
    const dimension_text text{"M", 2, lines.data()};
    const annotation_assoc r = right_end();
    const int before = marks();
    const std::size_t objects = made();
    struct Case {
        const char* name;
        const char* raise;  // the host routine that fails, or null
        bool null_record;
        int status;
        int set_marks;  // 0: no mark set at all
        int failed_texts;  // conversions that raised (made nothing)
    };
    const Case cases[] = {
        {"null record", nullptr, true, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, 1, 0},
        {"host error", "drf_Ordinate_CreateDimension", false, 7654321, 1, 0},
        {"roll-back fails", "UNDO_JQ_undo_to_mark", true, KX_DRF_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED, 1, 0},
        {"delete fails", "UNDO_JQ_delete_mark", false, 7654321, 1, 0},
        {"text conversion fails", "TEXT_init_string", false, 7654321, 0, 1},
    };
    for (const Case& c : cases) {
        hc::clear_journal();
        if (c.raise) hc::raise_on(c.raise, 7654321, c.raise == std::string("TEXT_init_string") ? 2 : 1);
        tag t = 42;
        EXPECT_EQ(KX_DRF_create_orddimension(origin, margin, c.null_record ? nullptr : &r, 150, 150, -1, 0, &text, 0,
                                             0, &t),
                  c.status)
            << c.name;
        if (c.raise) hc::clear_script(c.raise);
        EXPECT_EQ(hc::call_count("UNDO_JQ_set_mark"), c.set_marks) << c.name;
        if (c.set_marks) {
            EXPECT_EQ(t, NULL_TAG) << c.name;
            EXPECT_GE(hc::call_count("UNDO_JQ_undo_to_mark"), 1) << c.name;
            EXPECT_GE(hc::call_count("UNDO_JQ_delete_mark"), 1) << c.name;
        } else {
            EXPECT_EQ(t, 42u) << c.name;
        }
        EXPECT_EQ(texts_freed(), texts_made() - c.failed_texts) << c.name;
        EXPECT_EQ(marks(), before) << c.name;
        EXPECT_EQ(made(), objects) << c.name;
    }
    // The origin and margin creators alike.
    tag t = 42;
    EXPECT_EQ(KX_DRF_create_ordorigin(nullptr, top, 1, 0, 1, &t), KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL);
    EXPECT_EQ(t, NULL_TAG);
    EXPECT_EQ(KX_DRF_create_ordmargin(0, 1, nullptr, 5, 10, 0, 0, &t), KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(made(), objects);
}

// The newer form: a host error is the status, the texts are given back.
TEST_F(DrfOrdinateTest, NewerFormHostErrorGivesTheTextsBack) {
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    const annotation_assoc r = right_end();
    const auto lines = kxtest::lines_of({"A", "B", "C"});
    hc::clear_journal();
    hc::raise_on("drf_Ordinate_CreateDimension", 7654321);
    tag t = 42;
    EXPECT_EQ(KX_DRF_create_ordinate_dim(origin, margin, r.object, 1, r.assoc_modifier, 150, 150, -1, 0, "M", 3,
                                         lines.data(), 0, 0, &t),
              7654321);
    EXPECT_EQ(t, NULL_TAG);
    EXPECT_EQ(texts_made(), 4);
    EXPECT_EQ(texts_freed(), 4);
    // A null main text makes no text object in the newer form.
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_create_ordinate_dim(origin, margin, r.object, 1, r.assoc_modifier, 150, 150, -1, 0, nullptr, 0,
                                         nullptr, 0, 0, &t),
              7654321);
    EXPECT_EQ(texts_made(), 0);
    hc::clear_script("drf_Ordinate_CreateDimension");
}

// The continued run of dimensions: the older origin and margin creators
// end it under their frame, the newer ones once the initialisation check
// is passed; a refused call leaves it.
TEST_F(DrfOrdinateTest, OriginAndMarginCreatorsEndTheRunAfterTheInitialisationCheck) {
    tag origin = NULL_TAG, margin = NULL_TAG;
    older_origin_and_margin(&origin, &margin);
    older_dim(origin, margin, right_end());
    ASSERT_EQ(ordcom_.continued, 1);
    // Origin NULL_TAG continues the run.
    const annotation_assoc c = hole_centre();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_orddimension(NULL_TAG, NULL_TAG, &c, 150, 150, -1, 0, nullptr, 0, 0, &t), KX_ERR_BAD_PARAM_8);
    const dimension_text none{};
    ASSERT_EQ(KX_DRF_create_orddimension(NULL_TAG, NULL_TAG, &c, 150, 150, -1, 0, &none, 0, 0, &t), 0);
    EXPECT_EQ(text_of(t), "50");

    struct Creator {
        const char* name;
        int (*call)(tag origin);
    };
    const Creator creators[] = {
        {"older origin",
         [](tag) {
             tag out = NULL_TAG;
             return KX_DRF_create_ordorigin(nullptr, NULL_TAG, 1, 0, 1, &out);
         }},
        {"older margin",
         [](tag o) {
             const annotation_assoc a{o, NULL_TAG, 0, 0, NULL_TAG, {0, 0}};
             tag out = NULL_TAG;
             return KX_DRF_create_ordmargin(5, 1, &a, 5, 10, 0, 0, &out);
         }},
        {"newer origin",
         [](tag) {
             tag out = NULL_TAG;
             return KX_DRF_create_ordinate_origin(NULL_TAG, 1, 1, NULL_TAG, 1, 0, 1, &out);
         }},
        {"newer margin",
         [](tag o) {
             tag out = NULL_TAG;
             return KX_DRF_create_ordinate_margin(5, 1, o, 5, 10, 0, 0, &out);
         }},
    };
    for (const Creator& k : creators) {
        // Refused before initialisation: the run goes on.
        ordcom_.continued = 1;
        kx_reset_session_for_tests();
        EXPECT_EQ(k.call(origin), KX_ERR_NOT_INITIALIZED) << k.name;
        EXPECT_EQ(ordcom_.continued, 1) << k.name;
        ASSERT_EQ(KX_initialize(), 0);
        // Called (and refused by the host): the run is ended.
        EXPECT_NE(k.call(origin), 0) << k.name;
        EXPECT_EQ(ordcom_.continued, 0) << k.name;
    }
}

// Argument checks before anything is made: a null output, text record or
// lines by position; before initialisation 1105000 first.
TEST_F(DrfOrdinateTest, ArgumentChecks) {
    const annotation_assoc r = right_end();
    const dimension_text bad_count{nullptr, -1, nullptr}, no_lines{nullptr, 2, nullptr};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_DRF_create_orddimension(1, 2, &r, 0, 0, 0, 0, nullptr, 0, 0, &t), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_DRF_create_orddimension(1, 2, &r, 0, 0, 0, 0, &bad_count, 0, 0, &t), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_DRF_create_orddimension(1, 2, &r, 0, 0, 0, 0, &no_lines, 0, 0, &t), KX_ERR_BAD_PARAM_8);
    const dimension_text none{};
    EXPECT_EQ(KX_DRF_create_orddimension(1, 2, &r, 0, 0, 0, 0, &none, 0, 0, nullptr),
              KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_ordorigin(&r, top, 1, 0, 1, nullptr), KX_ERR_BAD_PARAM_6);
    EXPECT_EQ(KX_DRF_create_ordmargin(0, 1, &r, 0, 1, 0, 0, nullptr), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_DRF_create_ordinate_dim(1, 2, 3, 1, 1, 0, 0, 0, 0, nullptr, -1, nullptr, 0, 0, &t),
              KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_ordinate_dim(1, 2, 3, 1, 1, 0, 0, 0, 0, nullptr, 1, nullptr, 0, 0, &t),
              KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_ordinate_dim(1, 2, 3, 1, 1, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, nullptr),
              KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_ordinate_origin(1, 1, 1, 1, 1, 0, 1, nullptr), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(KX_DRF_create_ordinate_margin(0, 1, 1, 0, 1, 0, 0, nullptr), KX_ERR_BAD_PARAM_8);
    EXPECT_EQ(hc::call_count("drf_Ordinate_CreateDimension") + hc::call_count("drf_Ordinate_CreateOrigin") +
                  hc::call_count("drf_Ordinate_CreateMargin"),
              0);
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_DRF_create_orddimension(1, 2, &r, 0, 0, 0, 0, nullptr, 0, 0, nullptr), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_DRF_create_ordinate_dim(1, 2, 3, 1, 1, 0, 0, 0, 0, nullptr, -1, nullptr, 0, 0, nullptr),
              KX_ERR_NOT_INITIALIZED);
}

}  // namespace
