// Pasting form features that keep rows beside their records: the datum
// planes they stand on or run to and their link references go with the
// copy, their objects mapped as the other references are; a plane given no
// new one stays the old plane, and one given an object that is no datum
// plane refuses the paste with the model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/apps/modeling/copy/feature_copy.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/bodyops/datums.h"
#include "kx_modl_copy.h"
#include "kx_modl_e_feat.h"
#include "tests/libkxapi/modl/redef_fixture.h"

namespace {

using form_test::kBlockVolume;
using form_test::kPi;

class PasteRows : public redef_test::Redefine {
protected:
    // A second block 100 x 50 x 14 at x 200, its body.
    void SetUp() override {
        Redefine::SetUp();
        const char* sizes[] = {"100", "50", "14"};
        const double origin[] = {200, 0, 0};
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        block2_ = block;
        body2_ = FREC_ask_body(block);
        top2_ = face_of_feature(block, ZQ_SURF_PLANE, {0, 0, 1});
    }
    // The datum plane given another point and direction, as a user edits
    // it; the next update places it there.
    void move_plane(tag plane, std::vector<double> at, std::vector<double> normal) {
        unsigned int point = 0;
        ES_create_point(at.data(), &point);
        tag dirr = NULL_TAG;
        ASSERT_EQ(KX_SO_create_dirr_doubles(part_, 0, normal.data(), &dirr), 0);
        const tag feature = MODL_ask_feature_of_rm_entity(plane);
        ASSERT_EQ(KX_MODL_edit_datum_point(feature, point), 0);
        ASSERT_EQ(KX_MODL_edit_datum_direction(feature, dirr), 0);
    }
    static double volume_of(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_VOLUME];
    }
    // Pastes the feature alone with the pairs; the copy (NULL_TAG when the
    // paste failed) and the paste's status.
    tag paste(tag feature, std::vector<tag> olds, std::vector<tag> news, int* status) {
        tag group[] = {feature};
        *status = KX_MODL_paste_features(group, 1, olds.data(), news.data(), static_cast<int>(olds.size()), 0, 0);
        if (*status != 0) return NULL_TAG;
        int n = 0;
        unsigned int *olds_out = nullptr, *news_out = nullptr;
        FREC_ask_last_copy(&n, &olds_out, &news_out);
        const tag copy = n == 1 ? news_out[0] : NULL_TAG;
        SM_free(olds_out);
        SM_free(news_out);
        return copy;
    }
    // The outside references' descriptions of the feature.
    static std::vector<std::string> described(tag feature, std::vector<tag>* refs_out) {
        tag group[] = {feature};
        tag* refs = nullptr;
        char** texts = nullptr;
        int n = 0;
        EXPECT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.emplace_back(texts[i]);
            refs_out->push_back(refs[i]);
            KX_free(texts[i]);
        }
        KX_free(texts);
        KX_free(refs);
        return out;
    }
    tag block2_ = NULL_TAG, body2_ = NULL_TAG, top2_ = NULL_TAG;
};

// A hole of diameter 10 from the top running to a datum plane at z 5 (15
// deep) is listed with its plane; pasted onto the second block (top 14)
// with the plane at z 3 given for it, the copy runs to that plane, 11
// deep; given no new plane it runs to the old one, 9 deep; given a face
// for the plane the paste is refused and nothing changes.
TEST_F(PasteRows, HoleRunsToTheDatumPlaneGivenForItsOwn) {
    const tag floor = datum_plane(5);
    const tag floor2 = datum_plane({250, 10, 3}, {0, 0, 1});
    double at[] = {30, 25, 20}, down[] = {0, 0, -1};
    tag h = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_simple_hole(at, down, "10", "8", "0", top_, floor, &h), 0);
    ASSERT_NEAR(volume(), kBlockVolume - kPi * 25 * 15, 1e-6);
    std::vector<tag> refs;
    const std::vector<std::string> texts = described(h, &refs);
    ASSERT_EQ(refs, (std::vector<tag>{top_, floor}));
    EXPECT_EQ(texts[1].rfind("Through datum plane of SIMPLE HOLE(", 0), 0u) << texts[1];

    const double second = 100.0 * 50 * 14;
    struct Case {
        const char* name;
        tag plane_given;
        int status;
        double depth;  // of the copy (0: no copy)
    };
    const Case cases[] = {
        {"a face for the plane", top2_, 670533, 0},
        {"the second block's plane", floor2, 0, 11},
        {"no new plane", NULL_TAG, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(1, "paste", &mark), 0);
        const std::vector<double> before{volume(), volume_of(body2_)};
        int status = -1;
        const tag copy = paste(h, {top_, floor}, {top2_, c.plane_given}, &status);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ((std::vector<double>{volume(), volume_of(body2_)}), before);
        } else {
            ASSERT_NE(copy, NULL_TAG);
            EXPECT_EQ(FREC_ask_body(copy), body2_);
            EXPECT_NEAR(volume_of(body2_), second - kPi * 25 * c.depth, 1e-6);
            tag f1 = NULL_TAG, f2 = 1;
            ASSERT_EQ(KX_MODL_ask_thru_faces(copy, &f1, &f2), 0);
            EXPECT_EQ(f1, c.plane_given == NULL_TAG ? floor : c.plane_given);
            // The copy follows its plane as any feature running to one.
            const tag moved = c.plane_given == NULL_TAG ? floor : floor2;
            move_plane(moved, {0, 0, 6}, {0, 0, 1});
            ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
            EXPECT_NEAR(volume_of(body2_), second - kPi * 25 * 8, 1e-6);
        }
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
        EXPECT_NEAR(volume_of(body2_), second, 1e-6);
    }
}

// A pocket 30 x 14 x 6 standing on a datum plane through (10, 5, 20) at
// (30, 25) is pasted onto the second block's datum plane through
// (240, 5, 14): it stands where it stood from its plane's point, at
// (260, 25, 14), and cuts its closed form from the second block, which
// lies wholly below the first plane.
TEST_F(PasteRows, PocketOnADatumPlaneMovesToTheNewPlane) {
    const tag stand = datum_plane({10, 5, 20}, {0, 0, 1});
    const tag stand2 = datum_plane({240, 5, 14}, {0, 0, 1});
    double at[] = {30, 25, 20}, into[] = {0, 0, -1}, along_x[] = {1, 0, 0};
    const char* sizes[] = {"30", "14", "6"};
    tag pocket = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rect_pocket(at, into, along_x, sizes, "0", "0", "0", top_, &pocket), 0);
    ASSERT_EQ(KX_MODL_reattach_target_face(pocket, stand, 0, 0, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    ASSERT_NEAR(volume(), kBlockVolume - 30 * 14 * 6, 1e-6);
    std::vector<tag> refs;
    const std::vector<std::string> texts = described(pocket, &refs);
    ASSERT_EQ(refs, (std::vector<tag>{stand, body_}));
    EXPECT_EQ(texts[0].rfind("Placement datum plane of RECT_POCKET(", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Target body of RECT_POCKET(", 0), 0u) << texts[1];

    int status = -1;
    const tag copy = paste(pocket, {stand, body_}, {stand2, body2_}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(FREC_ask_body(copy), body2_);
    EXPECT_NEAR(volume_of(body2_), 100.0 * 50 * 14 - 30 * 14 * 6, 1e-6);
    const std::vector<double>& n = host::feature::find(copy)->numbers;
    EXPECT_NEAR(n[0], 260, 1e-9);
    EXPECT_NEAR(n[1], 25, 1e-9);
    EXPECT_NEAR(n[2], 14, 1e-9);
    tag target = NULL_TAG, tool = NULL_TAG, dir = NULL_TAG;
    logical flag = 0;
    ASSERT_EQ(KX_MODL_ask_link_faces(copy, &target, &tool, &dir, &flag), 0);
    EXPECT_EQ(target, stand2);
    // The copy follows its own plane: raised 2 it cuts 2 less deep.
    move_plane(stand2, {240, 5, 16}, {0, 0, 1});
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(body2_), 100.0 * 50 * 14 - 30 * 14 * 4, 1e-6);
    EXPECT_NEAR(volume(), kBlockVolume - 30 * 14 * 6, 1e-6);
}

// A slot whose X direction follows the block's left edge (along Y, slot
// 1) and whose tool face is the bottom: the copy's link references are
// the second block's, whether the edge is given or found between the new
// faces of its two faces; an edge given nothing stays the old one.
TEST_F(PasteRows, SlotLinkReferencesAreMappedAsReferences) {
    const tag s = slot();
    const tag left = block_edge(1, 0);
    ASSERT_EQ(KX_MODL_reattach_dir_ref(s, left, 0, 1), 0);
    host::feature::set_tool_face(s, bottom_);
    ASSERT_EQ(KX_MODL_update(), 0);
    std::vector<tag> refs;
    const std::vector<std::string> texts = described(s, &refs);
    ASSERT_EQ(refs, (std::vector<tag>{top_, left}));
    EXPECT_EQ(texts[1].rfind("Direction reference of RECT_SLOT(", 0), 0u) << texts[1];

    const tag bottom2 = face_of_feature(block2_, ZQ_SURF_PLANE, {0, 0, -1});
    const tag left_face = face({-1, 0, 0});
    const tag left_face2 = face_of_feature(block2_, ZQ_SURF_PLANE, {-1, 0, 0});
    // The second block's edge between its top and its left face.
    tag left2 = NULL_TAG;
    for (int e : host::kernel::edges_of(host::kernel::entity_of(body2_))) {
        double b[6];
        ZQ_TOPOL_find_box(e, b);
        if (std::fabs(b[0] - 200) < 1e-9 && std::fabs(b[3] - 200) < 1e-9 && std::fabs(b[2] - 14) < 1e-9 &&
            std::fabs(b[5] - 14) < 1e-9)
            left2 = host::kernel::object_of(e);
    }
    ASSERT_NE(left2, NULL_TAG);
    struct Case {
        const char* name;
        std::vector<tag> olds, news;
        tag dir;
    };
    const std::vector<Case> cases = {
        {"edge given", {top_, left, bottom_}, {top2_, left2, bottom2}, left2},
        {"edge between mapped faces", {top_, left_face, bottom_}, {top2_, left_face2, bottom2}, left2},
        {"edge given nothing", {top_, left, bottom_}, {top2_, NULL_TAG, bottom2}, left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        const tag copy = paste(s, c.olds, c.news, &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(copy, NULL_TAG);
        tag target = NULL_TAG, tool = NULL_TAG, dir = NULL_TAG;
        logical flag = 0;
        ASSERT_EQ(KX_MODL_ask_link_faces(copy, &target, &tool, &dir, &flag), 0);
        EXPECT_EQ(target, top2_);
        EXPECT_EQ(tool, bottom2);
        EXPECT_EQ(dir, c.dir);
        EXPECT_EQ(flag, 1);
    }
}

}  // namespace
