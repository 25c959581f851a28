// Simplify and imprint features: the checks of the records in their order,
// faces taken off and split by the kernel, previews, asks, edits, undo and
// host answers mapped to statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "kx_modl_simplify.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/simplify/simplify_fixture.h"

namespace {

namespace hc = host::control;
using kxtest::SimplifyModel;

tag simplify_edge_of(tag body) {
    return host::kernel::object_of(host::kernel::edges_of(host::kernel::entity_of(body)).front());
}

constexpr double kPi = std::numbers::pi;
const double kBlock = 100.0 * 50 * 20;
const double kHole = kPi * 10 * 10 * 20;

// A record taking off the first hole, with lists the rows change.
struct Lists {
    std::vector<tag> first, second, third, first_edges, second_edges, imprints;
    tag expression = NULL_TAG;
    simplify_data data() {
        return {static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()), second.data(),
                static_cast<int>(third.size()), third.data(), static_cast<int>(first_edges.size()),
                first_edges.data(), static_cast<int>(second_edges.size()), second_edges.data(),
                static_cast<int>(imprints.size()), imprints.data(), expression};
    }
};

int features_of(unsigned int part) {
    int n = 0;
    unsigned int* all = nullptr;
    FREC_ask_features_of_part(part, &n, &all);
    KX_free(all);
    return n;
}

// A simplify taking the first hole off, answering `expected` (answers the
// feature).
tag take_first_hole_off(const SimplifyModel& m, int expected = 0) {
    Lists l;
    l.first = {m.holes[0]};
    simplify_data d = l.data();
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), expected);
    KX_free(faces);
    return feature;
}

// A row changes the lists of a record taking off the first hole, then the
// record made of them.
struct Row {
    const char* what;
    std::function<void(const SimplifyModel&, Lists&)> lists;
    std::function<void(simplify_data&)> record;
    int expected;
};

// Each rule refused, in the order the checks run (an earlier rule wins
// where a record breaks two), by creation and preview alike, before the
// host is asked and with every output cleared.
TEST(SimplifyValidation, EachRuleRefusesBeforeAnyChange) {
    const auto same = [](const SimplifyModel&, Lists&) {};
    const auto as_is = [](simplify_data&) {};
    const Row rows[] = {
        {"no first face", same, [](auto& d) { d.n_first_faces = 0; }, 875299},
        {"no first face and a negative count after", same,
         [](auto& d) {
             d.n_first_faces = 0;
             d.n_second_edges = -1;
         },
         875299},
        {"a first face that is an edge", [](auto& m, auto& l) { l.first = {m.top_front_edge}; }, as_is, 875028},
        {"a first face that is null", [](auto&, auto& l) { l.first = {NULL_TAG}; }, as_is, 875028},
        {"first faces of two bodies", [](auto& m, auto& l) { l.first.push_back(m.other_top); }, as_is, 875300},
        {"a second face of another body", [](auto& m, auto& l) { l.second = {m.other_top}; }, as_is, 875300},
        {"an edge of another body", [](auto& m, auto& l) {
             l.first_edges = {m.top_front_edge, simplify_edge_of(m.other_body)};
         }, as_is, 875300},
        {"a first face twice", [](auto& m, auto& l) { l.first.push_back(m.holes[0]); }, as_is, 875301},
        {"a third face twice", [](auto& m, auto& l) { l.third = {m.front, m.front}; }, as_is, 875301},
        {"a negative second count", same, [](auto& d) { d.n_second_faces = -1; }, 875302},
        {"a negative third count", same, [](auto& d) { d.n_third_faces = -2; }, 875302},
        {"a negative second edge count", same, [](auto& d) { d.n_second_edges = -1; }, 875302},
        {"a negative imprint count", same, [](auto& d) { d.n_imprint_features = -1; }, 875302},
        {"a third face also first", [](auto& m, auto& l) { l.third = {m.holes[0]}; }, as_is, 875303},
        {"a third face also second",
         [](auto& m, auto& l) {
             l.second = {m.top};
             l.third = {m.front, m.top};
         },
         as_is, 875303},
        {"a second edge also first",
         [](auto& m, auto& l) {
             l.first_edges = {m.top_front_edge};
             l.second_edges = {m.top_back_edge, m.top_front_edge};
         },
         as_is, 875303},
        {"an edge list holding a face", [](auto& m, auto& l) { l.first_edges = {m.top}; }, as_is, 875031},
        {"an imprint that is no imprint", [](auto& m, auto& l) { l.imprints = {m.block}; }, as_is, 1105004},
        {"an expression that is a face", [](auto& m, auto& l) { l.expression = m.top; }, as_is, 1105004},
        {"a null first array", same, [](auto& d) { d.first_faces = nullptr; }, 1105004},
        {"a null edge array with a count", same,
         [](auto& d) {
             d.n_first_edges = 1;
             d.first_edges = nullptr;
         },
         1105004},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SimplifyModel m = kxtest::make_simplify_model("checks.prt", 1);
        Lists l;
        l.first = {m.holes[0]};
        row.lists(m, l);
        simplify_data d = l.data();
        row.record(d);
        const int before = features_of(m.part);
        hc::set_journal(true);
        tag feature = 7;
        int n = 7, first = 7, second = 7;
        tag* faces = reinterpret_cast<tag*>(&n);
        EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), row.expected);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(faces, nullptr);
        EXPECT_EQ(n + first + second, 0);
        int r = 7, b = 7, e = 7;
        tag *removed = &feature, *bounding = &feature;
        double v0 = 1, v1 = 1;
        EXPECT_EQ(KX_MODL_preview_simplify(&d, &r, &removed, &b, &bounding, &e, &v0, &v1), row.expected);
        EXPECT_EQ(removed, nullptr);
        EXPECT_EQ(r + b + e, 0);
        EXPECT_EQ(hc::call_count("SIMPL_do_create_simpl_feature"), 0);
        EXPECT_EQ(hc::call_count("SIMPL_get_preview_data_of_parms"), 0);
        EXPECT_EQ(features_of(m.part), before);
    }
}

// An edit names objects made before the edited feature only: an imprint
// made after it, or an edge that imprint made, are out of order.
TEST(SimplifyValidation, ObjectsMadeAfterTheEditedFeatureAreRefused) {
    SimplifyModel m = kxtest::make_simplify_model("order.prt", 1);
    const tag feature = take_first_hole_off(m);
    ASSERT_NE(feature, NULL_TAG);
    tag* faces = nullptr;
    int n = 0;
    imprint_loop_data loop{m.top, m.datum};
    tag imprint = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_impr_loop(&loop, &imprint), 0);
    int n_edges = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_MODL_ask_impr_edges(imprint, &n_edges, &edges), 0);
    ASSERT_EQ(n_edges, 1);
    const tag split = edges[0];
    KX_free(edges);
    // The top face, made by the block, comes before: accepted in place.
    Lists ok;
    ok.first = {m.holes[0]};
    ok.second = {m.top};
    // (the hole's face is gone with the simplify; the top face stays)
    Lists late_imprint;
    late_imprint.first = {m.top};
    late_imprint.imprints = {imprint};
    Lists late_edge;
    late_edge.first = {m.top};
    late_edge.first_edges = {split};
    for (Lists* lists : {&late_imprint, &late_edge}) {
        simplify_data e = lists->data();
        n = 5;
        EXPECT_EQ(KX_MODL_edit_simplify_parms(feature, &e, &n, &faces), 875304);
        EXPECT_EQ(n, 0);
    }
    // Another body's face refers to another body than the feature's.
    Lists other;
    other.first = {m.other_top};
    simplify_data o = other.data();
    EXPECT_EQ(KX_MODL_edit_simplify_parms(feature, &o, &n, &faces), 875300);
    // A feature of another kind is no simplify feature.
    EXPECT_EQ(KX_MODL_edit_simplify_parms(imprint, &o, &n, &faces), 1105004);
    EXPECT_EQ(KX_MODL_edit_simplify_parms(feature, nullptr, &n, &faces), 1105005);
}

TEST(SimplifyBlock, HoleTakenOffLeavesTheSolidBlock) {
    SimplifyModel m = kxtest::make_simplify_model("hole.prt", 1);
    ASSERT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
    ASSERT_EQ(kxtest::simplify_face_count(m.body), 7);
    const tag hole = m.holes[0];
    Lists l;
    l.first = {hole};
    l.third = {m.front};
    simplify_data d = l.data();
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
    EXPECT_NE(feature, NULL_TAG);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock, 1e-3);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 6);
    // The faces that closed the gap: top and bottom.
    ASSERT_EQ(n, 2);
    EXPECT_TRUE((faces[0] == m.top && faces[1] == m.bottom) || (faces[0] == m.bottom && faces[1] == m.top));
    KX_free(faces);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Asked back: the face taken off is listed with the kept face.
    simplify_data asked{};
    ASSERT_EQ(KX_MODL_ask_simplify_parms(feature, &asked), 0);
    ASSERT_EQ(asked.n_first_faces, 1);
    EXPECT_EQ(asked.first_faces[0], hole);
    ASSERT_EQ(asked.n_third_faces, 1);
    EXPECT_EQ(asked.third_faces[0], m.front);
    EXPECT_EQ(asked.n_second_faces + asked.n_first_edges + asked.n_second_edges + asked.n_imprint_features, 0);
    EXPECT_EQ(asked.expression, NULL_TAG);
    for (tag* a : {asked.first_faces, asked.second_faces, asked.third_faces, asked.first_edges, asked.second_edges,
                   asked.imprint_features})
        KX_free(a);
    // The update makes it again with the body.
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock, 1e-3);
}

// A face in both lists is taken off (the host's set of faces in both);
// the edit takes the second hole off in place of the first.
TEST(SimplifyBlock, FaceInBothListsGoesAndAnEditTakesAnotherHole) {
    SimplifyModel m = kxtest::make_simplify_model("two.prt", 2);
    Lists l;
    l.first = {m.holes[0]};
    l.second = {m.holes[0], m.top};
    simplify_data d = l.data();
    hc::set_journal(true);
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
    KX_free(faces);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(hc::call_count("OM_remove_from_set"), 1);
    Lists e;
    e.first = {m.holes[1]};
    simplify_data ed = e.data();
    ASSERT_EQ(KX_MODL_edit_simplify_parms(feature, &ed, &n, &faces), 0);
    KX_free(faces);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    // The first hole is back, the second gone.
    const tag back = kxtest::simplify_find(m.body, true, 0, 20, 40);
    EXPECT_NE(back, NULL_TAG);
    EXPECT_EQ(kxtest::simplify_find(m.body, true, 0, 20, 70), NULL_TAG);
}

TEST(SimplifyBlock, PreviewNamesTheFaceAndLeavesTheModel) {
    SimplifyModel m = kxtest::make_simplify_model("preview.prt", 1);
    const int features = features_of(m.part);
    Lists l;
    l.first = {m.holes[0]};
    simplify_data d = l.data();
    int n_removed = 0, n_bounding = 0, entries = 0;
    tag *removed = nullptr, *bounding = nullptr;
    double before = 0, after = 0;
    ASSERT_EQ(KX_MODL_preview_simplify(&d, &n_removed, &removed, &n_bounding, &bounding, &entries, &before, &after),
              0);
    ASSERT_EQ(n_removed, 1);
    EXPECT_EQ(removed[0], m.holes[0]);
    EXPECT_EQ(n_bounding, 2);
    EXPECT_EQ(entries, 1);
    EXPECT_NEAR(before, kBlock - kHole, 1e-3);
    EXPECT_NEAR(after, kBlock, 1e-3);
    KX_free(removed);
    KX_free(bounding);
    EXPECT_EQ(features_of(m.part), features);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
}

// The host's answers as statuses: a warning keeps the feature and hands
// the faces out, a failure leaves nothing.
TEST(SimplifyHostAnswers, AreMappedAndFailuresLeaveNothing) {
    const std::pair<int, int> rows[] = {{671146, 875298}, {671147, 875296}, {671148, 875296},
                                        {671152, 875297}, {670531, 670531}};
    for (const auto& [host_code, expected] : rows) {
        SCOPED_TRACE(host_code);
        SimplifyModel m = kxtest::make_simplify_model("answers.prt", 1);
        const int features = features_of(m.part);
        const tag work = CONTEXT_ask_work_part();
        hc::return_status("SIMPL_do_create_simpl_feature", host_code);
        Lists l;
        l.first = {m.holes[0]};
        simplify_data d = l.data();
        tag feature = NULL_TAG, *faces = nullptr;
        int n = 0, first = 0, second = 0;
        EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), expected);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(first + second, 0);
        KX_free(faces);
        EXPECT_EQ(features_of(m.part), features);
        EXPECT_EQ(CONTEXT_ask_work_part(), work);
        hc::clear_scripts();
    }
}

// A host error in the creation rolls the model back to the creator's mark
// and sets the work part back.
TEST(SimplifyHostAnswers, HostErrorRollsBackAndRestoresTheWorkPart) {
    SimplifyModel m = kxtest::make_simplify_model("rollback.prt", 1);
    const unsigned int elsewhere = host::parts::create("elsewhere.prt");
    CONTEXT_set_work_part(elsewhere);
    hc::raise_on("ZQ_BODY_ask_mass_props", 4711);
    hc::raise_on("KI_idcoen_sm", 4711, 3);
    EXPECT_EQ(take_first_hole_off(m, 4711), NULL_TAG);
    hc::clear_scripts();
    EXPECT_EQ(CONTEXT_ask_work_part(), elsewhere);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    EXPECT_EQ(hc::frame_depth(), 0);
}

TEST(SimplifyOutputs, NullOutputsAreRefusedByPosition) {
    SimplifyModel m = kxtest::make_simplify_model("outputs.prt", 1);
    Lists l;
    l.first = {m.holes[0]};
    simplify_data d = l.data();
    tag feature = 9, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    EXPECT_EQ(KX_MODL_create_simplify(nullptr, &feature, &n, &faces, &first, &second), 1105004);
    EXPECT_EQ(KX_MODL_create_simplify(&d, nullptr, &n, &faces, &first, &second), 1105005);
    EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, nullptr, &faces, &first, &second), 1105006);
    EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, nullptr, &first, &second), 1105007);
    EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, nullptr, &second), 1105013);
    EXPECT_EQ(feature, NULL_TAG);  // the outputs given are cleared before any check
    int r = 0, b = 0, e = 0;
    tag *removed = nullptr, *bounding = nullptr;
    double v0 = 0;
    EXPECT_EQ(KX_MODL_preview_simplify(&d, &r, &removed, &b, &bounding, &e, &v0, nullptr), 1105016);
    simplify_data asked{};
    EXPECT_EQ(KX_MODL_ask_simplify_parms(m.block, &asked), 1105004);
    KX_terminate();
    feature = 9;
    EXPECT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 1105000);
    EXPECT_EQ(feature, NULL_TAG);
}

// Each argument bad in two ways at once: the session comes before a null
// record, and the feature's kind before a null record or output. The
// outputs given are cleared before the session is checked; nothing changes.
TEST(SimplifyOutputs, TheSessionThenTheFeatureThenTheRecord) {
    SimplifyModel m = kxtest::make_simplify_model("order.prt", 1);
    const double before = kxtest::simplify_volume(m.body);
    const int face_count = kxtest::simplify_face_count(m.body);
    int n = 7;
    tag* faces = reinterpret_cast<tag*>(&n);
    struct Row {
        const char* what;
        int code;
        std::function<int()> call;
        bool clears = false;  // the face or edge outputs given are cleared
    };
    const std::vector<Row> with_session = {
        {"ask simplify: no simplify feature, no record", 1105004,
         [&] { return KX_MODL_ask_simplify_parms(m.block, nullptr); }},
        {"edit simplify: no simplify feature, no record", 1105004,
         [&] { return KX_MODL_edit_simplify_parms(m.block, nullptr, &n, &faces); }, true},
        {"edit simplify: no simplify feature, no outputs", 1105004,
         [&] { return KX_MODL_edit_simplify_parms(m.block, nullptr, nullptr, nullptr); }},
        {"edit loop: no loop, no record", 1105004, [&] { return KX_MODL_edit_impr_loop_parms(m.block, nullptr); }},
        {"edit faces: no imprint, no record", 1105004, [&] { return KX_MODL_edit_impr_faces_parms(m.block, nullptr); }},
        {"ask loop: no loop, no record", 1105004, [&] { return KX_MODL_ask_impr_loop_parms(m.block, nullptr); }},
        {"ask faces: no imprint, no record", 1105004, [&] { return KX_MODL_ask_impr_faces_parms(m.block, nullptr); }},
        {"ask edges: no imprint, no outputs", 1105004, [&] { return KX_MODL_ask_impr_edges(m.block, nullptr, nullptr); }},
        {"ask edges: no imprint", 1105004, [&] { return KX_MODL_ask_impr_edges(m.block, &n, &faces); }, true},
    };
    for (const Row& r : with_session) {
        SCOPED_TRACE(r.what);
        n = 7;
        faces = reinterpret_cast<tag*>(&n);
        EXPECT_EQ(r.call(), r.code);
        EXPECT_EQ(n, r.clears ? 0 : 7);
        EXPECT_EQ(faces, r.clears ? nullptr : reinterpret_cast<tag*>(&n));
        EXPECT_NEAR(kxtest::simplify_volume(m.body), before, 1e-9);
        EXPECT_EQ(kxtest::simplify_face_count(m.body), face_count);
    }
    KX_terminate();
    tag feature = 9;
    int first = 5, second = 6, removed_n = 4, bounding_n = 3, entries = 2;
    tag *removed = &feature, *bounding = &feature;
    double v0 = 1.5, v1 = 2.5;
    const std::vector<Row> without_session = {
        {"create simplify, no record", 1105000,
         [&] { return KX_MODL_create_simplify(nullptr, &feature, &n, &faces, &first, &second); }},
        {"preview, no record", 1105000,
         [&] {
             return KX_MODL_preview_simplify(nullptr, &removed_n, &removed, &bounding_n, &bounding, &entries, &v0, &v1);
         }},
        {"create loop, no record", 1105000, [&] { return KX_MODL_create_impr_loop(nullptr, &feature); }},
        {"create faces, no record", 1105000, [&] { return KX_MODL_create_impr_faces(nullptr, &feature); }},
        {"create faces, no record, no output", 1105000, [] { return KX_MODL_create_impr_faces(nullptr, nullptr); }},
    };
    for (const Row& r : without_session) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.code);
    }
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(removed_n, 0);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(bounding_n, 0);
    EXPECT_EQ(bounding, nullptr);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(v0, 0.0);
    EXPECT_EQ(v1, 0.0);
}

TEST(ImprintLoop, SplitsTheTopAlongThePlane) {
    SimplifyModel m = kxtest::make_simplify_model("loop.prt", 0);
    imprint_loop_data d{m.top, m.datum};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_impr_loop(&d, &feature), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock, 1e-3);
    int n = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_MODL_ask_impr_edges(feature, &n, &edges), 0);
    ASSERT_EQ(n, 1);
    double length = 0;
    ZQ_EDGE_ask_length(host::kernel::entity_of(edges[0]), &length);
    EXPECT_NEAR(length, 50, 1e-6);
    double box[6];
    ZQ_TOPOL_find_box(host::kernel::entity_of(edges[0]), box);
    EXPECT_NEAR(box[0], 25, 1e-6);
    EXPECT_NEAR(box[3], 25, 1e-6);
    KX_free(edges);
    imprint_loop_data asked{};
    ASSERT_EQ(KX_MODL_ask_impr_loop_parms(feature, &asked), 0);
    EXPECT_EQ(asked.face, m.top);
    EXPECT_EQ(asked.datum, m.datum);
    // The update makes the split again with the body.
    EXPECT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
}

TEST(ImprintFaces, SplitsTopAndBottom) {
    SimplifyModel m = kxtest::make_simplify_model("faces.prt", 0);
    std::vector<tag> faces = {m.top, m.bottom};
    imprint_faces_data d{2, faces.data(), m.datum};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_impr_faces(&d, &feature), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 8);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock, 1e-3);
    int n = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_MODL_ask_impr_edges(feature, &n, &edges), 0);
    EXPECT_EQ(n, 2);
    KX_free(edges);
    imprint_faces_data asked{};
    ASSERT_EQ(KX_MODL_ask_impr_faces_parms(feature, &asked), 0);
    ASSERT_EQ(asked.n_faces, 2);
    EXPECT_EQ(asked.faces[0], m.top);
    EXPECT_EQ(asked.faces[1], m.bottom);
    EXPECT_EQ(asked.datum, m.datum);
    KX_free(asked.faces);
    // An imprint of the faces kind is no loop, and the other way round.
    imprint_loop_data loop{};
    EXPECT_EQ(KX_MODL_ask_impr_loop_parms(feature, &loop), 1105004);
    // Edited to the top face alone: the next update splits it only.
    imprint_faces_data top{1, &m.top, NULL_TAG};
    ASSERT_EQ(KX_MODL_edit_impr_faces_parms(feature, &top), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
}

// The imprint records' checks: with null entries allowed (edits) a null
// face, datum or a zero count pass and keep what the feature has; without
// (creation) they are refused.
TEST(ImprintValidation, NullsPassOnlyWhereAllowed) {
    SimplifyModel m = kxtest::make_simplify_model("imprint_checks.prt", 0);
    tag loop = NULL_TAG, faces_feature = NULL_TAG;
    imprint_loop_data ld{m.top, m.datum};
    ASSERT_EQ(KX_MODL_create_impr_loop(&ld, &loop), 0);
    std::vector<tag> two = {m.bottom};
    imprint_faces_data fd{1, two.data(), m.datum};
    ASSERT_EQ(KX_MODL_create_impr_faces(&fd, &faces_feature), 0);
    const int faces = kxtest::simplify_face_count(m.body);
    struct LoopRow {
        const char* what;
        imprint_loop_data data;
        int create, edit;
    };
    const LoopRow loops[] = {
        {"both null", {NULL_TAG, NULL_TAG}, 875028, 0},
        {"null datum", {m.top, NULL_TAG}, 1105004, 0},
        {"a datum that is a face", {m.front, m.top}, 1105004, 1105005},
        {"an edge for the face", {m.top_front_edge, m.datum}, 875028, 875028},
        {"a face of another body", {m.other_top, m.datum}, 0, 875300},
    };
    for (const LoopRow& row : loops) {
        SCOPED_TRACE(row.what);
        imprint_loop_data d = row.data;
        tag made = 5;
        const int st = KX_MODL_create_impr_loop(&d, &made);
        if (row.create == 0) {
            // The other block is split by the plane x = 25 nowhere.
            EXPECT_NE(st, 875300);
        } else {
            EXPECT_EQ(st, row.create);
            EXPECT_EQ(made, NULL_TAG);
        }
        EXPECT_EQ(KX_MODL_edit_impr_loop_parms(loop, &d), row.edit);
    }
    std::vector<tag> repeated = {m.front, m.front}, mixed = {m.front, m.other_top};
    struct FacesRow {
        const char* what;
        imprint_faces_data data;
        int create, edit;
    };
    const FacesRow rows[] = {
        {"no faces, no datum", {0, nullptr, NULL_TAG}, 875302, 0},
        {"a negative count", {-1, nullptr, m.datum}, 875302, 875302},
        {"a face twice", {2, repeated.data(), m.datum}, 875301, 875301},
        {"faces of two bodies", {2, mixed.data(), m.datum}, 875300, 875300},
    };
    for (const FacesRow& row : rows) {
        SCOPED_TRACE(row.what);
        imprint_faces_data d = row.data;
        tag made = 5;
        EXPECT_EQ(KX_MODL_create_impr_faces(&d, &made), row.create);
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(KX_MODL_edit_impr_faces_parms(faces_feature, &d), row.edit);
    }
    // Edits that passed with nulls kept the features' faces and datums.
    imprint_loop_data asked{};
    ASSERT_EQ(KX_MODL_ask_impr_loop_parms(loop, &asked), 0);
    EXPECT_EQ(asked.face, m.top);
    EXPECT_EQ(asked.datum, m.datum);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), faces);
    EXPECT_EQ(KX_MODL_edit_impr_loop_parms(faces_feature, &ld), 1105004);
    EXPECT_EQ(KX_MODL_ask_impr_edges(m.block, nullptr, nullptr), 1105004);
    int n = 3;
    tag* edges = nullptr;
    EXPECT_EQ(KX_MODL_ask_impr_edges(m.block, &n, &edges), 1105004);
    EXPECT_EQ(n, 0);
}

// Undo takes each feature back with the model.
TEST(SimplifyUndo, EachFeatureGoesWithItsMark) {
    SimplifyModel m = kxtest::make_simplify_model("undo.prt", 1);
    unsigned int mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const tag feature = take_first_hole_off(m);
    ASSERT_NE(feature, NULL_TAG);
    imprint_loop_data ld{m.top, m.datum};
    tag loop = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_impr_loop(&ld, &loop), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
    simplify_data asked{};
    EXPECT_EQ(KX_MODL_ask_simplify_parms(feature, &asked), 1105004);
    imprint_loop_data la{};
    EXPECT_EQ(KX_MODL_ask_impr_loop_parms(loop, &la), 1105004);
}

}  // namespace

namespace {

// The split edge of an imprint: its count, and the x of the first one and
// its length.
struct Split {
    int n = 0;
    double x = NAN, length = NAN;
};
Split split_of(tag imprint) {
    Split s;
    tag* edges = nullptr;
    EXPECT_EQ(KX_MODL_ask_impr_edges(imprint, &s.n, &edges), 0);
    if (s.n > 0) {
        double box[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(edges[0]), box);
        s.x = box[0];
        ZQ_EDGE_ask_length(host::kernel::entity_of(edges[0]), &s.length);
    }
    KX_free(edges);
    return s;
}

tag feature_of_kind(unsigned int part, const char* kind) {
    for (tag f : host::feature::features_of_part(part))
        if (host::feature::find(f)->kind == kind) return f;
    return NULL_TAG;
}

tag point_at(double x, double y, double z) {
    double p[3] = {x, y, z};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
    return t;
}

// Saves the work part, closes it and opens its file again.
unsigned int saved_and_reopened(unsigned int part, const std::filesystem::path& file) {
    EXPECT_EQ(KX_PART_save(), 0);
    EXPECT_EQ(KX_PART_close(part, 0, 0), 0);
    load_status status{};
    tag again = NULL_TAG;
    EXPECT_EQ(KX_PART_open(file.c_str(), &again, &status), 0);
    return again;
}

struct ScratchDir {
    std::filesystem::path dir;
    explicit ScratchDir(const char* name)
        : dir(std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir() { std::filesystem::remove_all(dir); }
};

// The faces of a body (their tags), in order.
std::vector<tag> faces_now(tag body) {
    std::vector<tag> out;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) out.push_back(host::kernel::object_of(f));
    std::sort(out.begin(), out.end());
    return out;
}

// A hole taken off a top split by an earlier imprint: the kernel's closing
// of the gap would make the top's pieces one face again; the simplify
// keeps every face it was not asked to take off (with its tag) and the
// imprint's edge, whether the simplify names the imprint or not, and the
// update makes the same body again.
TEST(SimplifyBlock, EarlierImprintKeepsItsEdgesAndFaces) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "imprint named" : "imprint not named");
        SimplifyModel m = kxtest::make_simplify_model("named_imprint.prt", 2);
        imprint_loop_data ld{m.top, m.datum};
        tag loop = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_impr_loop(&ld, &loop), 0);
        tag* split = nullptr;
        int n_split = 0;
        ASSERT_EQ(KX_MODL_ask_impr_edges(loop, &n_split, &split), 0);
        ASSERT_EQ(n_split, 1);
        const tag split_edge = split[0];
        KX_free(split);
        std::vector<tag> kept = faces_now(m.body);
        ASSERT_EQ(kept.size(), 9u);
        kept.erase(std::find(kept.begin(), kept.end(), m.holes[0]));
        Lists l;
        l.first = {m.holes[0]};
        if (named) l.imprints = {loop};
        simplify_data d = l.data();
        tag feature = NULL_TAG, *faces = nullptr;
        int n = 0, first = 0, second = 0;
        ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
        // The faces that closed the gap: the top's piece with the holes and
        // the bottom.
        EXPECT_EQ(n, 2);
        KX_free(faces);
        EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock - kHole, 1e-3);
        for (const bool updated : {false, true}) {
            SCOPED_TRACE(updated ? "after the update" : "as made");
            EXPECT_EQ(faces_now(m.body), kept);
            const Split s = split_of(loop);
            EXPECT_EQ(s.n, 1);
            EXPECT_NEAR(s.x, 25, 1e-6);
            EXPECT_NEAR(s.length, 50, 1e-6);
            tag* edges = nullptr;
            int n_edges = 0;
            ASSERT_EQ(KX_MODL_ask_impr_edges(loop, &n_edges, &edges), 0);
            EXPECT_EQ(n_edges > 0 ? edges[0] : NULL_TAG, split_edge);
            KX_free(edges);
            if (!updated) ASSERT_EQ(KX_MODL_update(), 0);
        }
    }
}

}  // namespace

namespace {

// An imprint follows the datum plane it was made along: the plane moved by
// its own edit, the update splits the top there instead (the 50-long edge
// now at x = 60, still seven faces, the volume kept); undo puts the split
// back at x = 25, and the file keeps the plane as the imprint's parent, so
// a later move of the plane still carries the imprint along.
TEST(ImprintLoop, FollowsItsDatumPlaneThroughUndoAndTheFile) {
    ScratchDir scratch("kx_impr_follow_");
    const std::filesystem::path file = scratch.dir / "follow.prt";
    SimplifyModel m = kxtest::make_simplify_model(file.c_str(), 0);
    double x_axis[3] = {1, 0, 0};
    tag along = NULL_TAG, datum = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_doubles(m.part, 0, x_axis, &along), 0);
    ASSERT_EQ(KX_MODL_create_point_dirr_dplane(point_at(25, 7, 3), along, &datum), 0);
    const tag datum_feature = MODL_ask_feature_of_rm_entity(datum);
    imprint_loop_data d{m.top, datum};
    tag loop = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_impr_loop(&d, &loop), 0);
    int n_parents = 0, n_children = 0;
    tag *parents = nullptr, *children = nullptr;
    ASSERT_EQ(KX_MODL_ask_feat_relatives(loop, &n_parents, &parents, &n_children, &children), 0);
    EXPECT_NE(std::find(parents, parents + n_parents, datum_feature), parents + n_parents);
    KX_free(parents);
    KX_free(children);
    EXPECT_NEAR(split_of(loop).x, 25, 1e-6);

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the move", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_datum_point(datum_feature, point_at(60, 7, 3)), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    Split s = split_of(loop);
    ASSERT_EQ(s.n, 1);
    EXPECT_NEAR(s.x, 60, 1e-6);
    EXPECT_NEAR(s.length, 50, 1e-6);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);
    EXPECT_NEAR(kxtest::simplify_volume(m.body), kBlock, 1e-3);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(split_of(loop).x, 25, 1e-6);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 7);

    ASSERT_EQ(KX_MODL_edit_datum_point(datum_feature, point_at(60, 7, 3)), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const unsigned int part = saved_and_reopened(m.part, file);
    ASSERT_NE(part, 0u);
    const tag again = feature_of_kind(part, "IMPRINT_LOOP"), plane = feature_of_kind(part, "DATUM_PLANE");
    const tag body = FREC_ask_body(feature_of_kind(part, "BLOCK"));
    ASSERT_NE(again, NULL_TAG);
    ASSERT_NE(plane, NULL_TAG);
    EXPECT_NEAR(split_of(again).x, 60, 1e-6);
    ASSERT_EQ(KX_MODL_edit_datum_point(plane, point_at(72.5, 7, 3)), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    s = split_of(again);
    ASSERT_EQ(s.n, 1);
    EXPECT_NEAR(s.x, 72.5, 1e-6);
    EXPECT_NEAR(s.length, 50, 1e-6);
    EXPECT_EQ(kxtest::simplify_face_count(body), 7);
    EXPECT_NEAR(kxtest::simplify_volume(body), kBlock, 1e-3);
}

// The faces a simplify took off: their objects outlive them, each holding
// the face as it was, asked back the same in the session and after the
// part is saved and opened again (a through hole of radius 10 in the
// 20-thick block: area 2 pi 10 20, a cylinder).
TEST(SimplifyBlock, FacesTakenOffStayAliveThroughTheFile) {
    ScratchDir scratch("kx_simpl_taken_");
    const std::filesystem::path file = scratch.dir / "taken.prt";
    SimplifyModel m = kxtest::make_simplify_model(file.c_str(), 1);
    const tag hole = m.holes[0];
    Lists l;
    l.first = {hole};
    simplify_data d = l.data();
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
    KX_free(faces);
    ASSERT_EQ(kxtest::simplify_face_count(m.body), 6);
    const auto taken_off = [](tag simplify) {
        simplify_data asked{};
        EXPECT_EQ(KX_MODL_ask_simplify_parms(simplify, &asked), 0);
        std::vector<tag> out(asked.first_faces, asked.first_faces + asked.n_first_faces);
        for (tag* a : {asked.first_faces, asked.second_faces, asked.third_faces, asked.first_edges,
                       asked.second_edges, asked.imprint_features})
            KX_free(a);
        return out;
    };
    const auto expect_hole_face = [](tag face) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], radius = 0, rad_data = 0;
        ASSERT_EQ(KX_MODL_ask_face_data(face, &type, point, dir, box, &radius, &rad_data, &sense), 0);
        EXPECT_EQ(type, KX_MODL_FACE_CYLINDER);
        EXPECT_NEAR(radius, 10, 1e-6);
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::body_of(host::kernel::entity_of(face)), p);
        EXPECT_NEAR(p[ZQ_MP_AREA], 2 * std::numbers::pi * 10 * 20, 1e-3);
    };
    // In the session: the very face object the caller named.
    std::vector<tag> now = taken_off(feature);
    ASSERT_EQ(now, std::vector<tag>{hole});
    expect_hole_face(hole);
    // The update makes the body again; the face object stays.
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(taken_off(feature), std::vector<tag>{hole});
    expect_hole_face(hole);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 6);

    const unsigned int part = saved_and_reopened(m.part, file);
    ASSERT_NE(part, 0u);
    const tag again = feature_of_kind(part, "SIMPLIFY");
    ASSERT_NE(again, NULL_TAG);
    now = taken_off(again);
    ASSERT_EQ(now.size(), 1u);
    ASSERT_NE(now[0], NULL_TAG);
    expect_hole_face(now[0]);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(taken_off(again), now);
    expect_hole_face(now[0]);
    EXPECT_EQ(kxtest::simplify_face_count(FREC_ask_body(feature_of_kind(part, "BLOCK"))), 6);
}

// A deleted simplify lets go of the face it took off: once the update has
// brought the face back, deleting the hole takes the face object with it
// (kept marked, it would live on as a held copy of the hole's face).
TEST(SimplifyBlock, DeletedSimplifyLetsItsFacesDieWithTheirHole) {
    SimplifyModel m = kxtest::make_simplify_model("let_go.prt", 1);
    const tag hole = m.holes[0];
    tag_list* owners = nullptr;
    ASSERT_EQ(KX_MODL_ask_face_feats(hole, &owners), 0);
    tag cylinder = NULL_TAG;
    int n_owners = 0;
    KX_MODL_ask_list_count(owners, &n_owners);
    for (int i = 0; i < n_owners; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(owners, i, &f);
        char* type = nullptr;
        if (KX_MODL_ask_feat_type(f, &type) == 0 && std::string(type) == "CYLINDER") cylinder = f;
        KX_free(type);
    }
    KX_MODL_delete_list(&owners);
    ASSERT_NE(cylinder, NULL_TAG);
    Lists l;
    l.first = {hole};
    simplify_data d = l.data();
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
    KX_free(faces);
    const auto remove = [](tag f) {
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        KX_MODL_put_list_item(list, f);
        const int code = KX_MODL_delete_feature(list);
        KX_MODL_delete_list(&list);
        return code;
    };
    ASSERT_EQ(remove(feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(kxtest::simplify_face_count(m.body), 7);
    ASSERT_TRUE(host::objects::is_alive(hole));
    ASSERT_EQ(remove(cylinder), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(kxtest::simplify_face_count(m.body), 6);
    EXPECT_FALSE(host::objects::is_alive(hole));
}

// The kept faces' section is read strictly: each way of spoiling it makes
// the file corrupt and leaves no part behind.
TEST(SimplifyBlock, SpoiltKeptFacesMakeTheFileCorrupt) {
    namespace pf = host::part_file;
    SimplifyModel m = kxtest::make_simplify_model("kept_faces.prt", 1);
    Lists l;
    l.first = {m.holes[0]};
    simplify_data d = l.data();
    tag feature = NULL_TAG, *faces = nullptr;
    int n = 0, first = 0, second = 0;
    ASSERT_EQ(KX_MODL_create_simplify(&d, &feature, &n, &faces, &first, &second), 0);
    KX_free(faces);
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(m.part, nullptr, true), image), 0);
    std::size_t at = image.sections.size();
    for (std::size_t i = 0; i < image.sections.size(); ++i)
        if (image.sections[i].first == "KKFC") at = i;
    ASSERT_LT(at, image.sections.size());
    const std::string good = image.sections[at].second;
    ASSERT_GT(good.size(), 16u);
    const auto put_u32 = [](std::string& bytes, std::size_t where, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes[where + k] = static_cast<char>((v >> (8 * k)) & 0xff);
    };
    struct Spoil {
        const char* what;
        std::function<void(std::string&)> change;
    };
    // u32 count; per face u32 object number, str kernel data.
    const Spoil spoils[] = {
        {"count beyond the section", [&](std::string& b) { put_u32(b, 0, 0x00ffffffu); }},
        {"object number of no object", [&](std::string& b) { put_u32(b, 4, 0x7fffffffu); }},
        {"the part as the face", [&](std::string& b) { put_u32(b, 4, 0); }},
        {"data without the kernel header", [&](std::string& b) { b[12] = static_cast<char>(b[12] ^ 0x5a); }},
        {"truncated", [&](std::string& b) { b.resize(b.size() - 5); }},
        {"extra bytes", [&](std::string& b) { b += "x"; }},
        {"one face named twice",
         [&](std::string& b) {
             put_u32(b, 0, 2);
             b += b.substr(4);
         }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.what);
        pf::Image bad = image;
        spoil.change(bad.sections[at].second);
        const std::string name = "spoilt_" + std::to_string(&spoil - spoils) + ".prt";
        int code = 0;
        EXPECT_EQ(pf::apply(bad, name, &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        EXPECT_EQ(PART_ask_part_of_filename(name.c_str()), 0u);
    }
    // The section as written opens, its face held again.
    int code = -1;
    const unsigned int again = pf::apply(image, "kept_faces_again.prt", &code);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(code, 0);
}

}  // namespace
