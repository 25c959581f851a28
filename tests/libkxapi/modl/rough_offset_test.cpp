// Rough offsets: a block offset whole and by faces with sharp corners,
// edited and updated, asked back and freed; with and without a coordinate
// system; refusals that leave the model and the marks as they were; a host
// error on its way to the caller's handler; undo and the part file.
#include <csetjmp>
#include <cstring>
#include <map>

#include "host/apps/modeling/bodybuild/rough_offset.h"
#include "host/base/services/error.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/rm.h"
#include "kx_modl_body_build.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
namespace ctl = host::control;

// The volumes expected below rest on a starting block of 100 by 50 by 20, which is 100000; the
// refusal and error tests compare with exactly that to show that nothing was built.
class RoughOffset : public FormFeature {
protected:
    // The record borrows the vector's storage, so the vector must outlive the record and must not
    // grow while it is in use. Options and the second text stay zero unless a test sets them.
    rough_offset_data data(std::vector<tag>& entities, const char* distance, tag csys = NULL_TAG) {
        rough_offset_data d{};
        d.entities = entities.data();
        d.num_entities = static_cast<int>(entities.size());
        d.csys = csys;
        std::strcpy(d.expression_1, distance);
        return d;
    }
    tag csys_tilted() const {
        // Z of this system runs along -X of the world.
        const double origin[3] = {7, 8, 9};
        // The rows are the X, Y and Z axes in world coordinates. X (0,0,1) cross Y (0,1,0) gives Z
        // (-1,0,0), so the system is right-handed.
        const double rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        return host::wcs::make_csys(part_, origin, rows, false);
    }
};

TEST_F(RoughOffset, WholeBlockOffsetWithSharpCornersEditedAndAskedBack) {
    std::vector<tag> entities{body_};
    rough_offset_data d = data(entities, "5");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rough_offset(&d, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    // Each pair of opposite faces moves apart by twice the distance: 100+10, 50+10 and 20+10 give
    // 198000. Rounded corners would give less, so the exact product also proves the corners sharp.
    EXPECT_NEAR(volume(), 110.0 * 60 * 30, 1e-6);
    EXPECT_EQ(marks(), 0);
    std::strcpy(d.expression_1, "10");
    ASSERT_EQ(KX_MODL_edit_rough_offset(feature, &d), 0);
    // The edit only changes the feature's data; the body is measured again after the update. The
    // new distance replaces the old one: 20+2*10 gives a height of 40, not 50.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), 120.0 * 70 * 40, 1e-6);

    rough_offset_data back{};
    ASSERT_EQ(KX_MODL_ask_rough_offset(feature, &back), 0);
    ASSERT_EQ(back.num_entities, 1);
    EXPECT_EQ(back.entities[0], body_);
    EXPECT_STREQ(back.expression_1, "10");
    EXPECT_STREQ(back.expression_2, "");
    EXPECT_EQ(back.option_1, 0);
    EXPECT_EQ(back.option_2, 0);
    // No system given: one was made at the work coordinate system.
    EXPECT_EQ(RM_ask_entity_type(back.csys), HOST_TYPE_CSYS);
    // The first call clears the array pointer, and the second shows that freeing a record already
    // freed does no harm.
    KX_MODL_free_rough_offset_data(&back);
    EXPECT_EQ(back.entities, nullptr);
    KX_MODL_free_rough_offset_data(&back);
}

TEST_F(RoughOffset, FacesGoThroughTheirReferencesAndTheSystemPicksByItsZ) {
    // One face: the block grows 5 upwards only.
    std::vector<tag> faces{top_};
    rough_offset_data d = data(faces, "5");
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rough_offset(&d, &feature), 0);
    // Only the top moves, from 20 to 25, so length and width keep their 100 and 50.
    EXPECT_NEAR(volume(), 100.0 * 50 * 25, 1e-6);
    // The face keeps its reference through the update.
    std::strcpy(d.expression_1, "7.5");
    ASSERT_EQ(KX_MODL_edit_rough_offset(feature, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    // The distance counts from the block's own face, not from the face already offset: 20+7.5 is
    // 27.5, where adding to the first offset would give 32.5.
    EXPECT_NEAR(volume(), 100.0 * 50 * 27.5, 1e-6);
    rough_offset_data back{};
    ASSERT_EQ(KX_MODL_ask_rough_offset(feature, &back), 0);
    ASSERT_EQ(back.num_entities, 1);
    // The face is looked up again by its direction, because the answer must name the face as it
    // stands after the update.
    EXPECT_EQ(back.entities[0], face({0, 0, 1}));
    KX_MODL_free_rough_offset_data(&back);

    // The whole body, only the faces facing +Z of a system whose Z is -X of
    // the world: the face at x = 0 moves out by 3.
    const tag csys = csys_tilted();
    std::vector<tag> body{body_};
    rough_offset_data picked = data(body, "3", csys);
    // With option_2 at 0 a body is offset on all its faces, as in the test above; 1 narrows it to
    // the faces that look along the system's Z.
    picked.option_2 = 1;
    tag second = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rough_offset(&picked, &second), 0);
    // The height of 27.5 is the first feature's work, still in place beneath this one. Had the
    // world's Z been used, the height would have grown to 30.5 and the length stayed 100.
    EXPECT_NEAR(volume(), 103.0 * 50 * 27.5, 1e-6);
    ASSERT_EQ(KX_MODL_ask_rough_offset(second, &back), 0);
    // A system given by the caller comes back as the same tag, and no new one takes its place.
    EXPECT_EQ(back.csys, csys);
    EXPECT_EQ(back.option_2, 1);
    KX_MODL_free_rough_offset_data(&back);
}

TEST_F(RoughOffset, RefusalsLeaveTheModelAndTheMarks) {
    std::vector<tag> body{body_};
    unsigned int line = 0;
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    ES_create_line_in_part(part_, ends, &line);
    const tag edge = host::kernel::object_of(host::kernel::edges_of(host::kernel::entity_of(body_)).at(0));
    std::vector<tag> with_line{line}, with_edge{edge}, mixed{body_, top_};
    struct Row {
        const char* what;
        std::vector<tag>* entities;
        int count;  // -2: as many as the entities
        void (*change)(rough_offset_data&);
        // A code of -1 stands for any nonzero status, for the row where the exact answer is not
        // pinned down.
        int code;
    } rows[] = {
        {"a line", &with_line, -2, nullptr, 1105004},
        {"an edge", &with_edge, -2, nullptr, 1105004},
        {"no array with a count of 1", nullptr, 1, nullptr, 1105004},
        {"a count below 0", &body, -1, nullptr, 1105004},
        {"no entities", &body, 0, nullptr, HOST_ERR_BAD_ARGUMENT},
        {"a body with its own face", &mixed, -2, nullptr, HOST_ERR_BAD_ARGUMENT},
        {"a second text", &body, -2, [](rough_offset_data& d) { std::strcpy(d.expression_2, "1"); },
         HOST_ERR_BAD_ARGUMENT},
        {"option 3", &body, -2, [](rough_offset_data& d) { d.option_3 = 1; }, HOST_ERR_BAD_ARGUMENT},
        {"corners of 2", &body, -2, [](rough_offset_data& d) { d.option_1 = 2; }, HOST_ERR_BAD_ARGUMENT},
        {"corners of -1", &body, -2, [](rough_offset_data& d) { d.option_1 = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"a distance that is no expression", &body, -2, [](rough_offset_data& d) { std::strcpy(d.expression_1, "5+"); },
         -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rough_offset_data d{};
        // The row without an array skips data() and keeps a null pointer. Its distance is
        // therefore written separately below, so that the missing array is the only thing wrong
        // with it.
        if (r.entities) d = data(*r.entities, "5");
        std::strcpy(d.expression_1, "5");
        if (r.count != -2) d.num_entities = r.count;
        // The change comes last so that it overrides the valid values set above; each row then
        // fails for its own reason alone.
        if (r.change) r.change(d);
        tag feature = 77;
        const int st = KX_MODL_create_rough_offset(&d, &feature);
        if (r.code == -1) EXPECT_NE(st, 0);
        else EXPECT_EQ(st, r.code);
        // 77 is a marker: a refused create must not write to the caller's tag, not even a null
        // one.
        EXPECT_EQ(feature, 77u);
        EXPECT_NEAR(volume(), 100000, 1e-6);
        EXPECT_EQ(marks(), 0);
    }
    rough_offset_data d = data(body, "5");
    EXPECT_EQ(KX_MODL_create_rough_offset(&d, nullptr), 1105005);
    // With both pointers null the answer is the code for the record, so the record is checked
    // before the output.
    EXPECT_EQ(KX_MODL_create_rough_offset(nullptr, nullptr), 1105004);
    // Asks and edits of another kind of feature.
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_features_of_part(part_, &n, &features);
    // The first feature in the part's list serves as one of another kind. The tag is copied out
    // before the list is freed.
    const tag block = features[0];
    SM_free(features);
    rough_offset_data untouched{};
    untouched.num_entities = 42;
    EXPECT_EQ(KX_MODL_ask_rough_offset(block, &untouched), 1);
    EXPECT_EQ(untouched.num_entities, 42);
    // The kind of the feature answers before a missing record.
    EXPECT_EQ(KX_MODL_ask_rough_offset(block, nullptr), 1);
    EXPECT_EQ(KX_MODL_ask_rough_offset(NULL_TAG, nullptr), 1);
    EXPECT_EQ(KX_MODL_edit_rough_offset(block, &d), HOST_ERR_BAD_ARGUMENT);
    // The edit checks in the opposite order to the ask: a missing record is answered before the
    // kind of the feature is looked at.
    EXPECT_EQ(KX_MODL_edit_rough_offset(block, nullptr), 1105005);
    EXPECT_EQ(marks(), 0);
}

jmp_buf g_caller;

TEST_F(RoughOffset, HostErrorGoesBackToTheMarkDeletesItAndReachesTheCallersHandler) {
    // The record and its vector are static, as are the handler and tag below, so that their values
    // stay defined after the jump. An automatic variable changed between setjmp and longjmp would
    // be indeterminate.
    static std::vector<tag> body;
    body = {body_};
    static rough_offset_data d;
    d = data(body, "5");
    // The kernel's failure inside the host's feature service is a status.
    ctl::raise_on("ZQ_BODY_offset_faces", 670055, 1);
    tag made = 77;
    // This failure comes back as a return value, so no handler is set for it, unlike the routines
    // in the loop below.
    EXPECT_EQ(KX_MODL_create_rough_offset(&d, &made), 670055);
    ctl::clear_script("ZQ_BODY_offset_faces");
    EXPECT_EQ(made, 77u);
    EXPECT_EQ(marks(), 0);
    EXPECT_NEAR(volume(), 100000, 1e-6);
    for (const char* routine : {"RSO_create_feature", "RSO_create_wcs", "RSO_reset_data"}) {
        SCOPED_TRACE(routine);
        ctl::raise_on(routine, 670055, 1);
        static int handler;
        // The buffer is registered here but filled only by setjmp below, so nothing that can raise
        // an error may run between the two.
        handler = KX_ERROR_set_handler(g_caller);
        ASSERT_GE(handler, 0);
        static tag feature;
        feature = 77;
        // setjmp answers 0 on the direct pass and nonzero when the error jumps back, which makes
        // the else branch the expected outcome.
        if (setjmp(g_caller) == 0) {
            KX_MODL_create_rough_offset(&d, &feature);
            KX_ERROR_cancel_handler(handler);
            ADD_FAILURE() << "no error reached the handler";
        } else {
            EXPECT_EQ(KX_ERROR_ask_failure_code(), 670055);
        }
        // The script is cleared before the next round so that only the routine named there fails.
        ctl::clear_script(routine);
        EXPECT_EQ(ctl::frame_depth(), 0);
        EXPECT_EQ(feature, 77u);
        EXPECT_EQ(marks(), 0);
        EXPECT_NEAR(volume(), 100000, 1e-6);
    }
}

TEST_F(RoughOffset, UndoAndThePartFileGiveItBack) {
    std::vector<tag> body{body_};
    const tag csys = csys_tilted();
    rough_offset_data d = data(body, "5", csys);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_rough_offset(&d, &feature), 0);
    // The mark is set after the create and before the edit, so undoing to it must give back the
    // distance of 5 and not remove the feature.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    std::strcpy(d.expression_1, "10");
    ASSERT_EQ(KX_MODL_edit_rough_offset(feature, &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    ASSERT_NEAR(volume(), 336000, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), 198000, 1e-6);

    // Reading the part back gives its objects new tags. The map leads from old to new, and a tag
    // kept from before must go through it; at() throws if the object did not survive.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        FormFeature::fresh();
        ASSERT_EQ(KX_initialize(), 0);
    });
    // volume() measures body_, so it has to point to the body read back before anything is
    // measured.
    body_ = read.at(body_);
    rough_offset_data back{};
    ASSERT_EQ(KX_MODL_ask_rough_offset(read.at(feature), &back), 0);
    EXPECT_EQ(back.csys, read.at(csys));
    EXPECT_STREQ(back.expression_1, "5");
    ASSERT_EQ(back.num_entities, 1);
    EXPECT_EQ(back.entities[0], body_);
    std::strcpy(back.expression_1, "10");
    ASSERT_EQ(KX_MODL_edit_rough_offset(read.at(feature), &back), 0);
    // The record from the ask is passed straight to the edit, so its array may be freed only after
    // that call.
    KX_MODL_free_rough_offset_data(&back);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume(), 336000, 1e-6);
}

}  // namespace
