// Design-data objects: the parameters as given and read back (directions
// made unit length, the kind and mode selectors), the subject's consent,
// and the draw analysis of a drafted prism against its closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/apps/diedesign/ddao.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/draw_data.h"
#include "kx_ddao.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "libkxapi/core/frame.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using assem_fixture::kPi;

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

class DdaoTest : public assem_fixture::AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        part_ = new_part("die.prt");
    }
    // A prism of 100 x 50 x 20 whose side at x = 100 leans by `lean`
    // degrees (inward at the top when positive): its section in the plane
    // y = 0, made by the kernel, swept 50 along +Y.
    static tag prism(double lean) {
        const double top = 100 - 20 * std::tan(lean * kPi / 180);
        const double corners[12] = {0, 0, 0, 100, 0, 0, top, 0, 20, 0, 0, 20};
        int profile = 0, body = 0;
        ZQ_BODY_make_wire(4, corners, 1, &profile);
        const double along[3] = {0, 1, 0};
        ZQ_BODY_extrude(profile, along, 50, &body);
        return host::kernel::object_of(body);
    }
    // Parameters over the objects, drawn along +Z; the directions given
    // with lengths 3, 2, 5 and sqrt 2.
    static design_data_parms parms(std::vector<tag>& objects, int kind = 2) {
        design_data_parms p{};
        p.kind = kind;
        p.objects = objects.data();
        p.object_count = static_cast<int>(objects.size());
        p.value = 0.1;
        p.option = 3;
        p.first_pair[0] = -4.5;
        p.first_pair[1] = 70;
        p.second_pair[0] = 2;
        p.second_pair[1] = 30;
        p.flag = 1;
        p.mode = 1;
        const double d1[3] = {0, 0, 3}, d2[3] = {2, 0, 0}, d3[3] = {0, 5, 0}, d4[3] = {1, 1, 0};
        std::copy(d1, d1 + 3, p.direction_1);
        std::copy(d2, d2 + 3, p.direction_2);
        std::copy(d3, d3 + 3, p.direction_3);
        std::copy(d4, d4 + 3, p.direction_4);
        return p;
    }
    tag part_ = NULL_TAG;
};

// The face's closed forms, found by its centroid.
struct FaceForm {
    const char* what;
    double x, z;  // centroid x and z (y is 25 on the four sides and ends)
    double area;
    int kind;  // 1 drafted, 2 vertical, 3 undercut, 4 flat
    double least, greatest;
    double depth;
};

std::vector<FaceForm> forms(double lean) {
    const double t = std::tan(lean * kPi / 180), top = 100 - 20 * t;
    const double slant = 20 / std::cos(lean * kPi / 180);
    // The ends are trapezoids: the rectangle up to the top's x with the
    // triangle of the lean added (or taken away).
    const double end_area = (100 + top) / 2 * 20;
    const double rect = top * 20, tri = (100 - top) * 20 / 2;
    const double end_x = (rect * top / 2 + tri * (top + (100 - top) / 3)) / (rect + tri);
    const double end_z = 20.0 / 3 * (2 * top + 100) / (top + 100);
    const double lean_abs = std::fabs(lean);
    return {
        {"bottom", 50, 0, 5000, 4, 90, 90, 0},
        {"top", top / 2, 20, top * 50, 4, 90, 90, 0},
        {"left", 0, 10, 1000, 2, 0, 0, 20},
        {"leaning", (100 + top) / 2, 10, slant * 50, lean > 0 ? 1 : 3, lean_abs, lean_abs, 20},
        {"front", end_x, end_z, end_area, 2, 0, 0, 20},
        {"back", end_x, end_z, end_area, 2, 0, 0, 20},
    };
}

}  // namespace

// The prism drafted by 5 degrees (inward, a drafted face) and leaning out
// by 7 (an undercut face): six entries, each against its closed forms;
// the point a lowest corner; the totals.
TEST_F(DdaoTest, DrawAnalysisOfADraftedAndAnUndercutPrismMatchesClosedForms) {
    for (double lean : {5.0, -7.0}) {
        SCOPED_TRACE(lean);
        std::vector<tag> objects{prism(lean)};
        design_data_parms p = parms(objects);
        tag ddao = NULL_TAG;
        ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
        design_data_result r{};
        ASSERT_EQ(KX_DDAO_ask_result(ddao, &r), 0);
        ASSERT_EQ(r.entry_count, 6);
        const std::vector<FaceForm> want = forms(lean);
        double total = 0;
        std::vector<bool> seen(want.size(), false);
        for (int i = 0; i < r.entry_count; ++i) {
            const design_data_entry& e = r.entries[i];
            int type = 0, subtype = 0;
            KX_OBJ_ask_type_and_subtype(static_cast<tag>(e.word), &type, &subtype);
            EXPECT_EQ(subtype, 2) << "the word is a face";
            // The closed form whose centroid and area this face has.
            const auto at = std::find_if(want.begin(), want.end(), [&](const FaceForm& f) {
                return std::fabs(e.values[3] - f.x) < 1e-6 && std::fabs(e.values[5] - f.z) < 1e-6 &&
                       std::fabs(e.values[0] - f.area) < 1e-6 &&
                       !seen[static_cast<std::size_t>(&f - want.data())];
            });
            ASSERT_NE(at, want.end()) << "entry " << i << " at x " << e.values[3] << ", z " << e.values[5]
                                      << ", area " << e.values[0];
            seen[static_cast<std::size_t>(at - want.begin())] = true;
            SCOPED_TRACE(at->what);
            EXPECT_EQ(e.kind, at->kind);
            EXPECT_NEAR(e.values[1], at->least, 1e-9);
            EXPECT_NEAR(e.values[2], at->greatest, 1e-9);
            EXPECT_NEAR(e.values[6], at->depth, 1e-6);
            EXPECT_NEAR(e.undercut_area, at->kind == 3 ? at->area : 0.0, 1e-6);
            total += at->area;
        }
        EXPECT_EQ(r.result_word, lean > 0 ? 0 : 1) << "undercut faces";
        EXPECT_NEAR(r.result_value_1, total, 1e-6);
        EXPECT_NEAR(r.result_value_2, 0.0, 1e-9) << "the least draft: the walls";
        EXPECT_NEAR(r.result_value_3, 20.0, 1e-6);
        ASSERT_TRUE(r.has_point);
        ASSERT_NE(r.point, nullptr);
        EXPECT_NEAR(r.point[2], 0.0, 1e-9);
        EXPECT_TRUE(std::fabs(r.point[0]) < 1e-9 || std::fabs(r.point[0] - 100) < 1e-9) << r.point[0];
        EXPECT_TRUE(std::fabs(r.point[1]) < 1e-9 || std::fabs(r.point[1] - 50) < 1e-9) << r.point[1];
        EXPECT_EQ(r.subject, 0);
        EXPECT_DOUBLE_EQ(r.value, 0.1);
        EXPECT_EQ(KX_DDAO_free_result(&r), 0);
        EXPECT_EQ(r.point, nullptr);
        EXPECT_EQ(r.entries, nullptr);
    }
}

// A vertical angle above the lean makes the drafted face vertical; faces
// listed one by one answer in the list's order.
TEST_F(DdaoTest, TheVerticalAngleDecidesBetweenDraftedAndVertical) {
    const tag body = prism(5);
    std::vector<tag> faces;
    tag_list* list = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
    int n = 0;
    KX_MODL_ask_list_count(list, &n);
    for (int i = n - 1; i >= 0; --i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(list, i, &f);
        faces.push_back(f);
    }
    KX_MODL_delete_list(&list);
    struct Case {
        double value;
        int drafted_kind;
    } cases[] = {{4.999, 1}, {5.001, 2}};
    for (const Case& c : cases) {
        design_data_parms p = parms(faces, 1);
        p.value = c.value;
        tag ddao = NULL_TAG;
        ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
        design_data_result r{};
        ASSERT_EQ(KX_DDAO_ask_result(ddao, &r), 0);
        ASSERT_EQ(r.entry_count, n);
        int drafted = 0, vertical = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(static_cast<tag>(r.entries[i].word), faces[static_cast<std::size_t>(i)]);
            if (std::fabs(r.entries[i].values[1] - 5) < 1e-9) EXPECT_EQ(r.entries[i].kind, c.drafted_kind);
            drafted += r.entries[i].kind == 1;
            vertical += r.entries[i].kind == 2;
        }
        EXPECT_EQ(drafted, c.drafted_kind == 1 ? 1 : 0) << c.value;
        EXPECT_EQ(vertical, c.drafted_kind == 1 ? 3 : 4) << c.value;
        KX_DDAO_free_result(&r);
    }
}

// The caller's four directions come back unit length in place; a read
// answers the first two, the third and fourth as zero; every other field
// as given.
TEST_F(DdaoTest, DirectionsAreUnitisedInPlaceAndTheRecordReadsBack) {
    std::vector<tag> objects{prism(5)};
    design_data_parms p = parms(objects);
    tag ddao = NULL_TAG;
    ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
    for (const double* d : {p.direction_1, p.direction_2, p.direction_3, p.direction_4})
        EXPECT_NEAR(norm(d), 1.0, 1e-15);
    EXPECT_NEAR(p.direction_4[0], std::sqrt(0.5), 1e-15);
    design_data_parms q{};
    ASSERT_EQ(KX_DDAO_ask_parms(ddao, &q), 0);
    EXPECT_EQ(q.subject, 0);
    EXPECT_EQ(q.kind, 2);
    ASSERT_EQ(q.object_count, 1);
    EXPECT_EQ(q.objects[0], objects[0]);
    EXPECT_NE(q.objects, objects.data()) << "a copy of the caller's";
    EXPECT_EQ(q.value, 0.1);
    EXPECT_EQ(q.option, 3);
    EXPECT_EQ(q.first_pair[0], -4.5);
    EXPECT_EQ(q.first_pair[1], 70);
    EXPECT_EQ(q.second_pair[1], 30);
    EXPECT_EQ(q.flag, 1);
    EXPECT_EQ(q.mode, 1);
    EXPECT_EQ(q.direction_1[2], 1.0);
    EXPECT_EQ(q.direction_2[0], 1.0);
    for (const double* d : {q.direction_3, q.direction_4}) EXPECT_EQ(norm(d), 0.0);
    EXPECT_EQ(KX_DDAO_free_parms(&q), 0);
    EXPECT_EQ(q.objects, nullptr);
}

// The kind and mode selectors both ways: caller's value, host code, value
// read back.
TEST_F(DdaoTest, KindAndModeMapsBothWays) {
    struct Map {
        int kind, host_kind, kind_back;
        int mode, host_mode, mode_back;
    } maps[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 3, 2}, {3, 4, 3, 3, 0, 0},
                {4, 5, 4, -1, 0, 0}, {5, 6, 5, 2, 3, 2}, {7, 0, 0, 9, 0, 0},  {-2, 0, 0, 1, 1, 1}};
    std::vector<tag> objects{prism(5)};
    for (const Map& m : maps) {
        SCOPED_TRACE(m.kind);
        design_data_parms p = parms(objects, m.kind);
        p.mode = m.mode;
        tag ddao = NULL_TAG;
        ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
        EXPECT_EQ(DDAO_ask_kind(ddao), m.host_kind);
        EXPECT_EQ(DDAO_ask_mode(ddao), m.host_mode);
        design_data_parms q{};
        ASSERT_EQ(KX_DDAO_ask_parms(ddao, &q), 0);
        EXPECT_EQ(q.kind, m.kind_back);
        EXPECT_EQ(q.mode, m.mode_back);
        KX_DDAO_free_parms(&q);
    }
}

// Subject 0 keeps the object's subject while the rest changes; a subject
// another object of the part holds is refused and changes nothing; a free
// one is taken.
TEST_F(DdaoTest, TheSubjectChangesOnlyWithTheObjectsConsent) {
    std::vector<tag> objects{prism(5)};
    design_data_parms p = parms(objects);
    p.subject = 7;
    tag first = NULL_TAG, second = NULL_TAG;
    ASSERT_EQ(KX_DDAO_create(&p, &first), 0);
    p.subject = 11;
    ASSERT_EQ(KX_DDAO_create(&p, &second), 0);
    p.subject = 7;
    tag third = NULL_TAG;
    EXPECT_EQ(KX_DDAO_create(&p, &third), KX_DDAO_ERR_NOT_CREATED) << "a subject already held";
    EXPECT_EQ(third, NULL_TAG);

    struct Edit {
        int subject;
        double value;
        int status;
        int subject_after;
        double value_after;
    } edits[] = {{0, 2.5, 0, 11, 2.5}, {7, 9, KX_DDAO_ERR_SUBJECT_REFUSED, 11, 2.5},
                 {-3, 9, KX_DDAO_ERR_SUBJECT_REFUSED, 11, 2.5}, {13, 3.5, 0, 13, 3.5}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.subject);
        p.subject = e.subject;
        p.value = e.value;
        EXPECT_EQ(KX_DDAO_edit(&p, second), e.status);
        design_data_parms q{};
        ASSERT_EQ(KX_DDAO_ask_parms(second, &q), 0);
        EXPECT_EQ(q.subject, e.subject_after);
        EXPECT_EQ(q.value, e.value_after);
        KX_DDAO_free_parms(&q);
    }
    // An edit the object cannot take (a vertical angle past 90) changes
    // nothing, the subject included.
    p.subject = 21;
    p.value = 95;
    EXPECT_EQ(KX_DDAO_edit(&p, second), KX_DDAO_ERR_NOT_EDITED);
    EXPECT_EQ(DDAO_ask_subject(second), 13);
    EXPECT_EQ(DDAO_ask_value(second), 3.5);
    // A subject held by another object is refused before the values are
    // looked at; the subject 21 stays free for a later edit.
    p.subject = 7;
    EXPECT_EQ(KX_DDAO_edit(&p, second), KX_DDAO_ERR_SUBJECT_REFUSED);
    EXPECT_EQ(DDAO_ask_subject(second), 13);
    EXPECT_EQ(DDAO_ask_value(second), 3.5);
    p.subject = 21;
    p.value = 90;
    EXPECT_EQ(KX_DDAO_edit(&p, second), 0);
    EXPECT_EQ(DDAO_ask_subject(second), 21);
    EXPECT_EQ(DDAO_ask_value(second), 90);
}

// The refusals: null records, tags of no design-data object (a body is of
// subtype 0 too), a direction too short to unitise.
TEST_F(DdaoTest, RefusalsGiveTheirCodes) {
    std::vector<tag> objects{prism(5)};
    design_data_parms p = parms(objects);
    tag ddao = NULL_TAG;
    ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
    tag out = 99;
    EXPECT_EQ(KX_DDAO_create(nullptr, &out), KX_DDAO_ERR_NOT_CREATED);
    EXPECT_EQ(KX_DDAO_edit(nullptr, ddao), KX_DDAO_ERR_NOT_EDITED);
    EXPECT_EQ(KX_DDAO_ask_parms(ddao, nullptr), KX_DDAO_ERR_NOT_READ);
    EXPECT_EQ(KX_DDAO_ask_result(ddao, nullptr), KX_DDAO_ERR_NO_RESULT);
    const tag body = objects[0];
    for (tag wrong : {NULL_TAG, body}) {
        SCOPED_TRACE(wrong);
        design_data_parms q{};
        q.value = 5;
        EXPECT_EQ(KX_DDAO_edit(&p, wrong), KX_DDAO_ERR_NOT_DDAO);
        EXPECT_EQ(KX_DDAO_ask_parms(wrong, &q), KX_DDAO_ERR_NOT_DDAO);
        EXPECT_EQ(q.value, 0.1) << "reset";
        design_data_result r{};
        r.entry_count = 4;
        EXPECT_EQ(KX_DDAO_ask_result(wrong, &r), KX_DDAO_ERR_NOT_DDAO);
        EXPECT_EQ(r.entry_count, 0) << "reset";
    }
    // Lengths at the unitising tolerance: 1e-10 is refused, 2e-10 taken.
    struct Short {
        double length;
        int status;
    } shorts[] = {{1e-10, KX_DDAO_ERR_NOT_CREATED}, {0, KX_DDAO_ERR_NOT_CREATED}, {2e-10, 0}};
    for (const Short& s : shorts) {
        design_data_parms q = parms(objects);
        q.direction_3[1] = s.length;
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DDAO_create(&q, &t), s.status) << s.length;
    }
    // Objects that are no faces or bodies make no object.
    std::vector<tag> wrong{ddao};
    design_data_parms q = parms(wrong);
    EXPECT_EQ(KX_DDAO_create(&q, &out), KX_DDAO_ERR_NOT_CREATED);
}

// A result without entries answers the reset record; the free functions
// take records that own nothing, and null ones.
TEST_F(DdaoTest, EmptyResultAndFreeingEmptyRecords) {
    std::vector<tag> none;
    design_data_parms p = parms(none, 0);
    tag ddao = NULL_TAG;
    ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
    design_data_result r{};
    r.subject = 5;
    r.value = 3;
    ASSERT_EQ(KX_DDAO_ask_result(ddao, &r), 0);
    EXPECT_EQ(r.subject, 0);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.has_point, 0);
    EXPECT_EQ(r.point, nullptr);
    EXPECT_EQ(r.entries, nullptr);
    EXPECT_EQ(r.entry_count, 0);
    EXPECT_EQ(KX_DDAO_free_result(&r), 0);
    EXPECT_EQ(KX_DDAO_free_result(nullptr), 0);
    design_data_parms q{};
    EXPECT_EQ(KX_DDAO_free_parms(&q), 0);
    EXPECT_EQ(KX_DDAO_free_parms(nullptr), 0);
}

// Before the session starts: 1105000, the record reset all the same.
TEST_F(DdaoTest, BeforeInitialisationTheRecordIsResetAndRefused) {
    kx_reset_session_for_tests();
    design_data_parms q{};
    q.value = 7;
    q.kind = 3;
    EXPECT_EQ(KX_DDAO_ask_parms(1, &q), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(q.value, 0.1);
    EXPECT_EQ(q.kind, 0);
    design_data_result r{};
    r.entry_count = 2;
    EXPECT_EQ(KX_DDAO_ask_result(1, &r), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(r.entry_count, 0);
}

// An undo takes back an edit and a creation; saved and opened again, the
// object answers as made.
TEST_F(DdaoTest, UndoAndSaveKeepTheObjects) {
    std::vector<tag> objects{prism(5)};
    design_data_parms p = parms(objects);
    p.subject = 4;
    tag ddao = NULL_TAG;
    ASSERT_EQ(KX_DDAO_create(&p, &ddao), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "edit", &mark), 0);
    p.value = 12;
    p.subject = 0;
    ASSERT_EQ(KX_DDAO_edit(&p, ddao), 0);
    tag later = NULL_TAG;
    p.subject = 9;
    ASSERT_EQ(KX_DDAO_create(&p, &later), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(DDAO_ask_value(ddao), 0.1);
    EXPECT_FALSE(host::objects::is_alive(later));

    design_data_result before{};
    ASSERT_EQ(KX_DDAO_ask_result(ddao, &before), 0);
    const int entries = before.entry_count;
    const double area = before.result_value_1;
    KX_DDAO_free_result(&before);
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    const tag part = open(path("die.prt"));
    ASSERT_NE(part, NULL_TAG);
    tag again = NULL_TAG;
    for (tag t : host::objects::objects_of_part(part))
        if (OM_ask_class(t) == DDAO_ask_class()) again = t;
    ASSERT_NE(again, NULL_TAG);
    design_data_parms q{};
    ASSERT_EQ(KX_DDAO_ask_parms(again, &q), 0);
    EXPECT_EQ(q.subject, 4);
    EXPECT_EQ(q.first_pair[0], -4.5);
    ASSERT_EQ(q.object_count, 1);
    KX_DDAO_free_parms(&q);
    design_data_result after{};
    ASSERT_EQ(KX_DDAO_ask_result(again, &after), 0);
    ASSERT_EQ(after.entry_count, entries);
    EXPECT_NEAR(after.result_value_1, area, 1e-9);
    EXPECT_NEAR(after.point[2], 0.0, 1e-9);
    KX_DDAO_free_result(&after);
}

// A cap of a sphere of radius 10 cut at x = -6 (its edge a circle of
// radius 8): over the sphere face itself the normal's cosine along
// (0, 1, 1) runs between -0.8 and 0.8 (on the circle), along (-1, 0, 1) up
// to 1 (inside, where the normal is the direction) and down to
// (0.6 - 0.8) / sqrt 2 (on the circle). The face's parameter box holds
// normals such as (-0.36, 0.48, -0.8) that the face has not: the box would
// answer 0.905 and -0.311.
TEST_F(DdaoTest, DrawDataTakesTheNormalsWithinATrimmedFacesOwnBoundary) {
    const double centre[3] = {0, 0, 0}, cut[3] = {-6, 0, 0}, away[3] = {1, 0, 0};
    int body = 0;
    ZQ_BODY_make_sphere(centre, 10, &body);
    ZQ_BODY_trim_by_plane(body, cut, away);
    int sphere_face = 0;
    for (int f : host::kernel::faces_of(body)) {
        ZQ_face_draw_t data{};
        const double along_x[3] = {-1, 0, 0};
        ZQ_FACE_ask_draw_data(f, along_x, &data);
        if (data.greatest_cos > 0) sphere_face = f;  // the flat end faces +X throughout
    }
    ASSERT_NE(sphere_face, 0);
    struct Case {
        double direction[3];
        double least, greatest;
    } cases[] = {
        {{0, 1, 1}, -0.8, 0.8},
        {{-1, 0, 1}, -0.2 / std::sqrt(2.0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction[0]);
        ZQ_face_draw_t data{};
        ZQ_FACE_ask_draw_data(sphere_face, c.direction, &data);
        // Within the precision of the cut circle's curve on the sphere.
        EXPECT_NEAR(data.least_cos, c.least, 1e-8);
        EXPECT_NEAR(data.greatest_cos, c.greatest, 1e-8);
        // The cap's area: 2 pi r h with h = 4.
        EXPECT_NEAR(data.area, 80 * assem_fixture::kPi, 1e-7 * 80 * assem_fixture::kPi);
    }
}

// The points a binder wrap of faces is fitted through keep to the face
// itself: on the same cap every point lies beyond the cut (x <= -6) with a
// normal at least 0.6 along -X, and its edge's points lie on the circle
// (y and z out to 8 at most); the face's parameter box reaches x = -3.6 at its
// corners, where the cap is not.
TEST_F(DdaoTest, PointsInsideAFaceKeepToItsBoundary) {
    const double centre[3] = {0, 0, 0}, cut[3] = {-6, 0, 0}, away[3] = {1, 0, 0};
    int body = 0;
    ZQ_BODY_make_sphere(centre, 10, &body);
    ZQ_BODY_trim_by_plane(body, cut, away);
    int cap = 0;
    for (int f : host::kernel::faces_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[0] < -9) cap = f;
    }
    ASSERT_NE(cap, 0);
    int n = 0;
    double* s = nullptr;
    ZQ_FACE_ask_inside_points(cap, 5, &n, &s);
    ASSERT_GT(n, 25 / 2);
    double reach_y = 0, reach_z = 0;
    for (int i = 0; i < n; ++i) {
        const double* p = s + 6 * i;
        EXPECT_LE(p[0], -6 + 1e-7) << i;
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 10, 1e-7) << i;
        EXPECT_LE(p[3], -0.6 + 1e-7) << i;
        EXPECT_NEAR(p[3] * 10, p[0], 1e-6) << "the outward normal, " << i;
        reach_y = std::max(reach_y, std::fabs(p[1]));
        reach_z = std::max(reach_z, std::fabs(p[2]));
    }
    // Five points along the circle: within a fifth of a turn of its widest.
    for (double reach : {reach_y, reach_z}) {
        EXPECT_LE(reach, 8 + 1e-7);
        EXPECT_GE(reach, 8 * std::cos(assem_fixture::kPi / 5) - 1e-7);
    }
    SM_free(s);
    // Refusals: a grid of one point a side, a tag of no face.
    struct Refusal {
        int face, n, code;
    } refusals[] = {{cap, 1, KERNEL_ERR_BAD_PARAMETER}, {body, 5, KERNEL_ERR_WRONG_ENTITY}};
    for (const Refusal& r : refusals) {
        const int code = kx::frame(kx::no_check, [&] {
            ZQ_FACE_ask_inside_points(r.face, r.n, &n, &s);
            return 0;
        });
        EXPECT_EQ(code, r.code) << r.n;
        EXPECT_EQ(s, nullptr);
    }
}
