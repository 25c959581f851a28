// Managing features on the 100 x 50 x 20 block: the update fail option and
// what an update that goes on past a failing blend leaves; the update of
// every feature; the out-of-date features; moving features; removing the
// parameters of bodies and of curves.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/model/feature/update_control.h"
#include "kx_curve.h"
#include "kx_curve_feat.h"
#include "kx_modl_geometry.h"
#include "kx_part.h"
#include "kx_modl_blend.h"
#include "tests/libkxapi/modl/form_fixture.h"
#include "tests/support/part_files.h"

namespace {

using namespace form_test;

// The corner an edge blend of radius r takes off a right-angled edge of
// length l.
double blend_cut(double r, double l) { return (1 - kPi / 4) * r * r * l; }

class Manage : public FormFeature {
protected:
    void TearDown() override {
        UPDATE_set_def_edu_option(0);
        FormFeature::TearDown();
    }
    // The block's top edge along X at y = 0, or the top rim of the hole of
    // diameter 12 (a blend's ends are arcs too, of its own radius).
    tag front_edge() const { return edge(3001, 0); }
    tag rim() const { return edge(3002, 0); }
    tag edge(int type_wanted, double y) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body_))) {
            int type = 0;
            double p[3], d[3], r = 0;
            ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
            if (type != type_wanted) continue;
            if ((type == 3002 && std::fabs(r - 6) < 1e-9 && std::fabs(p[2] - 20) < 1e-9) ||
                (type == 3001 && std::fabs(std::fabs(d[0]) - 1) < 1e-9 && std::fabs(p[1] - y) < 1e-9 &&
                 std::fabs(p[2] - 20) < 1e-9))
                return host::kernel::object_of(e);
        }
        ADD_FAILURE() << "no edge";
        return NULL_TAG;
    }
    tag blend(tag edge, const char* radius) {
        tag_list* edges = nullptr;
        KX_MODL_create_list(&edges);
        KX_MODL_put_list_item(edges, edge);
        tag made = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_blend(radius, edges, 0, 0, 0, 0.01, &made), 0);
        KX_MODL_delete_list(&edges);
        return made;
    }
    tag hole(const char* diameter) {
        double at[] = {70, 25, 20}, into[] = {0, 0, -1};
        tag made = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_simple_hole(at, into, diameter, "20", "0", top_, NULL_TAG, &made), 0);
        return made;
    }
    static int stamp(tag feature) { return FREC_ask_time_stamp(feature); }
    std::size_t faces() const { return host::kernel::faces_of(host::kernel::entity_of(body_)).size(); }
    static int move(tag feature, tag reference, int after) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        KX_MODL_put_list_item(list, feature);
        const int st = KX_MODL_move_feature(list, reference, after);
        KX_MODL_delete_list(&list);
        return st;
    }
    static int remove_parms(bool bodies, tag object) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        KX_MODL_put_list_item(list, object);
        const int st = (bodies ? KX_MODL_delete_body_parms : KX_MODL_delete_object_parms)(list);
        KX_MODL_delete_list(&list);
        return st;
    }
    std::vector<std::string> body_kinds() const {
        int n = 0;
        unsigned int* features = nullptr;
        FREC_ask_body_features(body_, &n, &features);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(host::feature::find(features[i])->kind);
        SM_free(features);
        return out;
    }
    static std::vector<tag> out_of_date() {
        tag* found = nullptr;
        int n = -1;
        EXPECT_EQ(KX_MODL_ask_out_of_date_features(&found, &n), 0);
        std::vector<tag> out(found, found + n);
        KX_free(found);
        return out;
    }
    static std::string failure_of(tag feature) {
        char* text = nullptr;
        EXPECT_EQ(KX_MODL_ask_update_error_message(feature, &text), 0);
        const std::string s = text ? text : "(null)";
        KX_free(text);
        return s;
    }
};

TEST_F(Manage, FailOptionMapsBothWaysAndRefusesOthers) {
    const int host_values[] = {0, 1, 1024, 2048, 16384, 32768};
    for (int option = 0; option <= 5; ++option) {
        ASSERT_EQ(KX_MODL_set_update_fail_option(option), 0);
        EXPECT_EQ(UPDATE_ask_def_edu_option(), host_values[option]);
        int back = -1;
        ASSERT_EQ(KX_MODL_ask_update_fail_option(&back), 0);
        EXPECT_EQ(back, option);
    }
    ASSERT_EQ(KX_MODL_set_update_fail_option(4), 0);
    for (int bad : {6, -1}) {
        EXPECT_EQ(KX_MODL_set_update_fail_option(bad), KX_ERR_BAD_PARAM_1);
        int back = -1;
        ASSERT_EQ(KX_MODL_ask_update_fail_option(&back), 0);
        EXPECT_EQ(back, 4);
    }
    EXPECT_EQ(KX_MODL_ask_update_fail_option(nullptr), KX_ERR_BAD_PARAM_1);
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_MODL_set_update_fail_option(1), KX_ERR_NOT_INITIALIZED);
}

// The host takes 0, 1 and 1024 to 32768; of them the caller's options name
// six, and any other reads back as 0 while the update still goes on.
TEST_F(Manage, AHostOptionTheCallerHasNoNameForReadsAsZero) {
    struct Row {
        int host;
        bool taken;
        int read;  // the caller's option asked afterwards
    };
    const Row rows[] = {
        {2, false, 3},     {1023, false, 3},  {1024, true, 2},   {1025, true, 0},
        {4096, true, 0},   {32767, true, 0},  {32768, true, 5},  {32769, false, 5},
        {-1024, false, 5}, {16384, true, 4},
    };
    ASSERT_EQ(KX_MODL_set_update_fail_option(3), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        const std::optional<int> code = host::control::raised_code([&] { UPDATE_set_def_edu_option(row.host); });
        EXPECT_EQ(code.has_value(), !row.taken);
        if (code) EXPECT_EQ(*code, HOST_ERR_BAD_ARGUMENT);
        int back = -1;
        ASSERT_EQ(KX_MODL_ask_update_fail_option(&back), 0);
        EXPECT_EQ(back, row.read);
    }
    // 4096: no option of the caller's, yet one that goes on.
    UPDATE_set_def_edu_option(4096);
    const tag b = blend(front_edge(), "3.5");
    set_formula(b, 0, "60");
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume, 1e-3);
    EXPECT_EQ(CM_update_ask_update_status(), FEAT_ERR_UPDATE_FAILED);
    EXPECT_NE(failure_of(b), "");
}

TEST_F(Manage, UpdateGoesOnPastAFailingBlendWhenTold) {
    const tag b = blend(front_edge(), "3.5");
    const double blended = kBlockVolume - blend_cut(3.5, 100);
    ASSERT_NEAR(volume(), blended, 1e-3);
    // A radius larger than the block's height cannot be built.
    set_formula(b, 0, "60");
    EXPECT_EQ(KX_MODL_update(), FEAT_ERR_UPDATE_FAILED);
    EXPECT_NEAR(volume(), blended, 1e-3);
    EXPECT_EQ(failure_of(b), "");

    ASSERT_EQ(KX_MODL_set_update_fail_option(3), 0);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume, 1e-3);
    const std::string text = failure_of(b);
    EXPECT_NE(text.find("BLEND("), std::string::npos) << text;
    EXPECT_NE(text.find("failed to update"), std::string::npos) << text;
    // The blend is tried again: still failing, the update says so.
    EXPECT_EQ(KX_MODL_update_all_features(), FEAT_ERR_UPDATE_FAILED);
    EXPECT_NEAR(volume(), kBlockVolume, 1e-3);

    set_formula(b, 0, "4.25");
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - blend_cut(4.25, 100), 1e-3);
    EXPECT_EQ(failure_of(b), "");
    EXPECT_EQ(KX_MODL_update_all_features(), 0);
}

// The failure text is asked of a feature only, into an output that is
// there; a refusal hands out nothing.
TEST_F(Manage, UpdateErrorMessageRefusesWhatIsNoFeature) {
    const tag b = blend(front_edge(), "3.5");
    struct Row {
        const char* name;
        tag feature;
        bool output;
        int code;
    };
    const Row rows[] = {
        {"a face", top_, true, KX_MODL_ERR_NOT_A_FEATURE},
        {"no tag", NULL_TAG, true, KX_MODL_ERR_NOT_A_FEATURE},
        {"the body", body_, true, KX_MODL_ERR_NOT_A_FEATURE},
        {"no output", b, false, KX_ERR_BAD_PARAM_2},
        // The feature is looked at before the output.
        {"a face and no output", top_, false, KX_MODL_ERR_NOT_A_FEATURE},
        {"the body and no output", body_, false, KX_MODL_ERR_NOT_A_FEATURE},
        {"the blend", b, true, 0},
    };
    const std::size_t blocks = host::control::live_blocks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char* text = reinterpret_cast<char*>(&text);
        EXPECT_EQ(KX_MODL_ask_update_error_message(row.feature, row.output ? &text : nullptr), row.code);
        if (!row.output) continue;
        if (row.code != 0) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        EXPECT_STREQ(text, "");
        KX_free(text);
    }
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

TEST_F(Manage, UpdateAllRebuildsAndWaitsForAPendingUpdate) {
    const tag h = hole("12");
    const tag b = blend(front_edge(), "3.5");
    const double v = volume();
    ASSERT_NEAR(v, kBlockVolume - kPi * 36 * 20 - blend_cut(3.5, 100), 1e-3);
    const int kept = marks();
    EXPECT_EQ(KX_MODL_update_all_features(), 0);
    EXPECT_NEAR(volume(), v, 1e-6);
    EXPECT_EQ(marks(), kept);
    unsigned int first = 0, mark = 0;
    EXPECT_EQ(KX_MODL_ask_update_undo_feat(&first, &mark), 0);
    EXPECT_TRUE(first == h || first == b || host::feature::find(first)) << first;

    UPDATE_log_object_to_update(b);
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(KX_MODL_update_all_features(), KX_MODL_ERR_UPDATE_PENDING);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    EXPECT_EQ(marks(), kept);
    EXPECT_EQ(UPDATE_is_list_empty(), 0);
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(KX_MODL_update_all_features(), 0);
}

TEST_F(Manage, OutOfDateFeaturesFollowAnExpressionEdit) {
    ASSERT_EQ(KX_MODL_create_exp("dia=12"), 0);
    const tag h = hole("dia");
    const tag b = blend(front_edge(), "3.5");
    EXPECT_TRUE(out_of_date().empty());
    ASSERT_EQ(KX_MODL_edit_exp("dia=15"), 0);
    EXPECT_EQ(out_of_date(), std::vector<tag>{h});
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(out_of_date().empty());
    EXPECT_NEAR(volume(), kBlockVolume - kPi * 7.5 * 7.5 * 20 - blend_cut(3.5, 100), 1e-3);
    (void)b;
    tag* none = nullptr;
    EXPECT_EQ(KX_MODL_ask_out_of_date_features(&none, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(Manage, MovedFeaturesKeepTheModelOrChangeNothing) {
    const tag h = hole("12");
    const tag edge_blend = blend(front_edge(), "3.5");
    const double v = volume();
    const int kept = marks();
    const auto move = [](tag feature, tag reference, int after) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        KX_MODL_put_list_item(list, feature);
        const int st = KX_MODL_move_feature(list, reference, after);
        KX_MODL_delete_list(&list);
        return st;
    };
    // The edge blend does not touch the hole: it goes before it and the
    // body stays; then after it again.
    ASSERT_EQ(move(edge_blend, h, 0), 0);
    EXPECT_LT(stamp(edge_blend), stamp(h));
    EXPECT_NEAR(volume(), v, 1e-6);
    EXPECT_EQ(marks(), kept);
    ASSERT_EQ(move(edge_blend, h, 1), 0);
    EXPECT_GT(stamp(edge_blend), stamp(h));
    EXPECT_NEAR(volume(), v, 1e-6);
    // A blend of the hole's rim before the hole that makes the rim: the
    // update cannot build it, and nothing moves.
    const tag rim_blend = blend(rim(), "1.5");
    const int with_rim = marks();
    const double rounded = volume();
    const std::string unmoved = host::control::model_fingerprint();
    EXPECT_EQ(move(rim_blend, h, 0), FEAT_ERR_UPDATE_FAILED);
    EXPECT_EQ(host::control::model_fingerprint(), unmoved);
    EXPECT_GT(stamp(rim_blend), stamp(h));
    EXPECT_NEAR(volume(), rounded, 1e-9);
    EXPECT_EQ(marks(), with_rim);
    // Nothing goes in front of the feature that makes the body, and a
    // reference of no feature is refused: nothing changes.
    int n = 0;
    unsigned int* all = nullptr;
    FREC_ask_body_features(body_, &n, &all);
    const unsigned int block = all[0];
    SM_free(all);
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(move(h, block, 0), FEAT_ERR_BASE_FEATURE);
    EXPECT_EQ(move(h, top_, 0), FEAT_ERR_NOT_A_FEATURE);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    EXPECT_EQ(marks(), with_rim);
}

// With the update told to go on, a blend of the hole's rim moved before the
// hole is left out: the body is the block with its hole, its faces those
// of the hole alone; moved after the hole again it rounds the rim again.
TEST_F(Manage, ABlendMovedBeforeTheHoleItRoundsNoLongerRoundsTheRim) {
    const tag h = hole("12");
    const std::size_t holed = faces();
    const double v = volume();
    const tag rim_blend = blend(rim(), "1.5");
    ASSERT_EQ(faces(), holed + 1);
    const double rounded = volume();
    // A rim of radius 6 rounded by 1.5 loses a ring (Pappus) of
    // cross-section (1 - pi/4) 1.5^2 whose centroid lies at
    // 6 + 1.5 (10 - 3 pi) / (3 (4 - pi)) from the axis.
    const double section = (1 - kPi / 4) * 1.5 * 1.5;
    const double centroid = 6 + 1.5 * (10 - 3 * kPi) / (3 * (4 - kPi));
    EXPECT_NEAR(v - rounded, 2 * kPi * centroid * section, 1e-3);
    ASSERT_EQ(KX_MODL_set_update_fail_option(2), 0);
    const int kept = marks();
    ASSERT_EQ(move(rim_blend, h, 0), 0);
    EXPECT_LT(stamp(rim_blend), stamp(h));
    EXPECT_EQ(faces(), holed);
    EXPECT_NEAR(volume(), v, 1e-6);
    EXPECT_NE(failure_of(rim_blend), "");
    EXPECT_EQ(marks(), kept);
    ASSERT_EQ(move(rim_blend, h, 1), 0);
    EXPECT_EQ(faces(), holed + 1);
    EXPECT_NEAR(volume(), rounded, 1e-6);
    EXPECT_EQ(failure_of(rim_blend), "");
}

// A host answering a failure without raising: what the call logged for
// the update (the moved features) goes back with the model, and the mark
// goes too.
TEST_F(Manage, AFailureAnsweredByTheHostTakesTheCallBack) {
    const tag h = hole("12");
    const tag b = blend(front_edge(), "3.5");
    tag line = NULL_TAG;
    line_data ends{{1, 2, 3}, {12.5, 7, 3}};
    ASSERT_EQ(KX_CURVE_create_line(&ends, &line), 0);
    const unsigned int f = host::feature::create(part_, "LINE_FEATURE", {}, {line});
    ASSERT_EQ(UPDATE_is_list_empty(), 1);
    const int kept = marks();
    struct Row {
        const char* routine;
        std::function<int()> call;
    };
    const Row rows[] = {
        {"ui_move_feature", [&] { return move(b, h, 0); }},
        {"ECP_remove_parms", [&] { return remove_parms(false, line); }},
        {"CM__flatten_recipe_of_bodies", [&] { return remove_parms(true, body_); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.routine);
        const std::string before = host::control::model_fingerprint();
        host::control::return_status(row.routine, FEAT_ERR_BAD_REORDER);
        EXPECT_EQ(row.call(), FEAT_ERR_BAD_REORDER);
        host::control::clear_scripts();
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_EQ(UPDATE_is_list_empty(), 1);
        EXPECT_EQ(marks(), kept);
    }
    EXPECT_GT(stamp(b), stamp(h));
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(line), f);
    EXPECT_EQ(body_kinds(), (std::vector<std::string>{"BLOCK", "SIMPLE HOLE", "BLEND"}));
}

// Moving and removing parameters check no initialisation: before the
// interface starts a move still runs, and a removal finds no part loaded
// (its load state is asked through the interface, which answers 1105000).
TEST_F(Manage, MoveAndRemovalRunBeforeTheInterfaceStarts) {
    const tag h = hole("12");
    const tag b = blend(front_edge(), "3.5");
    const double v = volume();
    kx_reset_session_for_tests();
    ASSERT_EQ(KX_PART_is_loaded("form.prt"), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(move(b, h, 0), 0);
    EXPECT_LT(stamp(b), stamp(h));
    EXPECT_NEAR(volume(), v, 1e-6);
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(remove_parms(true, body_), KX_MODL_ERR_NOT_LOADED);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    tag_list* none = nullptr;
    KX_MODL_create_list(&none);
    EXPECT_EQ(KX_MODL_delete_body_parms(none), 0);
    EXPECT_EQ(KX_MODL_delete_object_parms(none), 0);
    KX_MODL_delete_list(&none);
    EXPECT_EQ(KX_MODL_set_update_fail_option(2), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_MODL_update_all_features(), KX_ERR_NOT_INITIALIZED);
}

TEST_F(Manage, RemovedBodyParametersLeaveThePlainBody) {
    hole("12");
    blend(front_edge(), "3.5");
    const double v = volume();
    std::vector<tag> faces;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) faces.push_back(host::kernel::object_of(f));
    ASSERT_EQ(body_kinds(), (std::vector<std::string>{"BLOCK", "SIMPLE HOLE", "BLEND"}));
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag_list* bodies = nullptr;
    KX_MODL_create_list(&bodies);
    KX_MODL_put_list_item(bodies, body_);
    ASSERT_EQ(KX_MODL_delete_body_parms(bodies), 0);
    EXPECT_EQ(body_kinds(), std::vector<std::string>{"BODY"});
    EXPECT_NEAR(volume(), v, 1e-6);
    std::vector<tag> after;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) after.push_back(host::kernel::object_of(f));
    EXPECT_EQ(after, faces);
    EXPECT_EQ(KX_MODL_update_all_features(), 0);
    EXPECT_NEAR(volume(), v, 1e-6);

    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(body_kinds(), (std::vector<std::string>{"BLOCK", "SIMPLE HOLE", "BLEND"}));
    ASSERT_EQ(KX_MODL_delete_body_parms(bodies), 0);
    KX_MODL_delete_list(&bodies);

    const unsigned int part = kxtest::reopen_part(part_, "form.prt", [] { FormFeature::fresh(); });
    ASSERT_NE(part, 0u);
    std::vector<tag> read;
    for (unsigned int o : host::objects::objects_of_type(HOST_TYPE_SOLID))
        if (ES_solid_is_a_body(o)) read.push_back(o);
    ASSERT_EQ(read.size(), 1u);
    body_ = read[0];
    EXPECT_EQ(body_kinds(), std::vector<std::string>{"BODY"});
    EXPECT_NEAR(volume(), v, 1e-6);
}

TEST_F(Manage, ParameterRemovalRefusesAndChangesNothing) {
    const tag b = blend(front_edge(), "3.5");
    tag line = NULL_TAG;
    line_data ends{{0, 0, 0}, {12.5, 7, 3}};
    ASSERT_EQ(KX_CURVE_create_line(&ends, &line), 0);
    // Occurrences of the body and of the line, turned and moved.
    const double turned[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, moved[3] = {250, -40, 15};
    const tag body_occurrence = host::occurrences::make_occurrence_of(part_, body_, turned, moved);
    const tag line_occurrence = host::occurrences::make_occurrence_of(part_, line, turned, moved);
    ASSERT_TRUE(OCC_is_occurrence(body_occurrence));
    // A part that lists a component no longer there is read only partly:
    // a body and a line of it.
    const std::string partial_file =
        (std::filesystem::temp_directory_path() / "kx_manage_partial.prt").string();
    std::filesystem::remove(partial_file);
    tag partial_body = NULL_TAG, partial_line = NULL_TAG;
    {
        tag partial = host::parts::create(partial_file);
        host::parts::add_component(partial, "kx_manage_gone_component.prt");
        CONTEXT_set_work_part(partial);
        const char* sizes[] = {"30", "20", "10"};
        const double origin[] = {5, 5, 5};
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(partial, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        line_data other{{1, 1, 1}, {7.5, -3, 2}};
        tag made = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_line(&other, &made), 0);
        ASSERT_EQ(kxtest::save_part(partial), 0);
        ASSERT_EQ(KX_PART_close(partial, 1, 0), 0);
        ASSERT_EQ(kxtest::open_part(partial_file, &partial), 0);
        ASSERT_EQ(KX_PART_is_loaded(partial_file.c_str()), PART_PARTIALLY_LOADED);
        for (unsigned int o : host::objects::objects_of_part(partial)) {
            if (ES_solid_is_a_body(o)) partial_body = o;
            if (host::objects::require(o).type == HOST_TYPE_LINE) partial_line = o;
        }
        ASSERT_NE(partial_body, NULL_TAG);
        ASSERT_NE(partial_line, NULL_TAG);
        CONTEXT_set_work_part(part_);
    }
    struct Row {
        const char* name;
        bool bodies;
        tag object;
        int code;
    };
    const Row rows[] = {
        {"a feature among bodies", true, b, KX_MODL_ERR_NOT_A_BODY},
        {"a face among bodies", true, top_, KX_MODL_ERR_NOT_A_BODY},
        {"a line among bodies", true, line, KX_MODL_ERR_NOT_A_BODY},
        {"a body among curves", false, body_, KX_MODL_ERR_WRONG_OBJECT},
        {"a dead tag", true, 987654u, KX_MODL_ERR_NO_OBJECT_DATA},
        {"an occurrence of a body", true, body_occurrence, KX_MODL_ERR_OCCURRENCE},
        {"an occurrence of a curve", false, line_occurrence, KX_MODL_ERR_OCCURRENCE},
        {"a body of a part read partly", true, partial_body, KX_MODL_ERR_NOT_LOADED},
        {"a curve of a part read partly", false, partial_line, KX_MODL_ERR_NOT_LOADED},
    };
    const int kept = marks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = host::control::model_fingerprint();
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        // A good object first: the refusal of the second leaves it too.
        KX_MODL_put_list_item(list, row.bodies ? body_ : line);
        KX_MODL_put_list_item(list, row.object);
        EXPECT_EQ((row.bodies ? KX_MODL_delete_body_parms : KX_MODL_delete_object_parms)(list), row.code);
        KX_MODL_delete_list(&list);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_EQ(marks(), kept);
    }
    std::filesystem::remove(partial_file);
}

TEST_F(Manage, RemovedCurveParametersKeepTheCurves) {
    tag line = NULL_TAG;
    line_data ends{{1, 2, 3}, {12.5, 7, 3}};
    ASSERT_EQ(KX_CURVE_create_line(&ends, &line), 0);
    const unsigned int f = host::feature::create(part_, "LINE_FEATURE", {}, {line});
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, line);
    ASSERT_EQ(KX_MODL_delete_object_parms(list), 0);
    KX_MODL_delete_list(&list);
    EXPECT_EQ(host::feature::find(f), nullptr);
    EXPECT_TRUE(host::objects::is_alive(line));
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(line), 0u);
}

// The curves a projection made stay where they are without their feature;
// undo brings the feature back.
TEST_F(Manage, RemovedParametersOfProjectedCurvesKeepTheCurves) {
    tag line = NULL_TAG;
    line_data ends{{10, 5, 40}, {62.5, 31, 52}};
    ASSERT_EQ(KX_CURVE_create_line(&ends, &line), 0);
    proj_data along{};
    along.proj_type = 3;
    along.proj_vector[2] = -1;
    tag projection = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_proj_curves(1, &line, 1, &top_, 3, &along, &projection), 0);
    int n = 0;
    tag* curves = nullptr;
    ASSERT_EQ(KX_CURVE_ask_proj_curves(projection, &n, &curves), 0);
    ASSERT_EQ(n, 1);
    const tag curve = curves[0];
    KX_free(curves);
    ASSERT_EQ(MODL_ask_feature_of_rm_entity(curve), projection);
    // The line dropped onto the top at z 20: its box.
    const auto ends_of = [](tag c) {
        double box[6] = {};
        EXPECT_EQ(KX_MODL_ask_bounding_box(c, box), 0);
        return std::vector<double>(box, box + 6);
    };
    const std::vector<double> dropped = ends_of(curve);
    const std::vector<double> expected = {10, 5, 20, 62.5, 31, 20};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(dropped[i], expected[i], 1e-6) << i;

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "projected", &mark), 0);
    ASSERT_EQ(remove_parms(false, curve), 0);
    EXPECT_EQ(host::feature::find(projection), nullptr);
    ASSERT_TRUE(host::objects::is_alive(curve));
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(curve), 0u);
    EXPECT_EQ(ends_of(curve), dropped);
    // The input line no longer drives it.
    line_data moved{{0, 0, 40}, {30, 40, 45}};
    ASSERT_EQ(KX_CURVE_edit_line_data(line, &moved), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(ends_of(curve), dropped);

    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_NE(host::feature::find(projection), nullptr);
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(curve), projection);
}

}  // namespace
