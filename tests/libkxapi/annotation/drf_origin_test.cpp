// Annotation origins on the holed block's top view at scale 0.5 (the
// block's middle (50, 25) at (100, 200) on the drawing): reading and moving
// origins, the refusals of a move, and ties of an origin read back in the
// caller's numbering and followed at updates.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/drawing/labels.h"
#include "host/control/control.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"

namespace {

// Both points are multiples of a quarter, exact in binary, and differ in x and in y. A tie that
// takes one coordinate from the other note therefore shows which one it took: (131.5, 241.75) has
// the other's y, (62.5, 217.25) the other's x.
constexpr double kNoteAt[3] = {131.5, 217.25, 0};
constexpr double kOtherAt[3] = {62.5, 241.75, 0};

// Helpers for the tests below: notes are made at a known place, their origins read back through
// the library, and the block's length changed with the drawing brought up to date. The part, the
// body and the top view come from the base fixture.
class DrfOriginTest : public DrfTest {
protected:
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // If creation fails, the test is marked failed and goes on with whatever tag was left,
    // NULL_TAG if none was written.
    tag note_at(const double at[3], const char* text = "ORIGIN") {
        const char* texts[] = {text};
        tag note = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &note), 0);
        return note;
    }
    static std::vector<double> origin_of(tag object) {
        // Starting from NAN makes a call that reports success but writes nothing fail the later
        // comparisons, since NAN is near no number. Only x and y are handed on.
        double o[3] = {NAN, NAN, NAN};
        EXPECT_EQ(KX_DRF_ask_origin(object, o), 0);
        return {o[0], o[1]};
    }
    // The vertical edge of the block's end at x = len, y = 0: one point in
    // the top view.
    tag end_edge(double len) const { return edge_between({len, 0, 0}, {len, 0, 20}); }
    // The order matters: the expression is edited, the model rebuilt from it, and only then are
    // the views that have become out of date redrawn, which is when tied origins can follow. An
    // ASSERT that fails here leaves this helper only, so the calling test still runs on.
    static void set_len(double len) {
        ASSERT_EQ(KX_MODL_edit_exp(("len=" + std::to_string(len)).c_str()), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    }
};

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. The origin is read once into a local, and the do/while makes the whole a single statement.
#define EXPECT_AT(object, x, y)                           \
    do {                                                  \
        const std::vector<double> o_ = origin_of(object); \
        EXPECT_NEAR(o_[0], (x), 1e-9);                    \
        EXPECT_NEAR(o_[1], (y), 1e-9);                    \
    } while (0)

// ---- reading and moving ----

TEST_F(DrfOriginTest, NoteOriginIsReadAndMoved) {
    const tag note = note_at(kNoteAt);
    EXPECT_AT(note, 131.5, 217.25);
    double o[3] = {};
    int status = 0;
    // The old form takes its arguments by pointer and answers through the status word, where 1
    // means success, not 0. The word starts at 0 so that an untouched status fails the check.
    kx5552_(&note, o, &status);
    EXPECT_EQ(status, 1);
    EXPECT_DOUBLE_EQ(o[0], 131.5);
    EXPECT_DOUBLE_EQ(o[1], 217.25);

    // The counters run on across calls, so the test keeps their values from before the move and
    // compares differences. One move must log exactly this note and run exactly one update.
    const int updates = host::entity::updates_run();
    const std::size_t logged = host::edit_log::update_log_size();
    const double to[3] = {88.25, 163.5, 0};
    ASSERT_EQ(KX_DRF_set_origin(note, to), 0);
    EXPECT_AT(note, 88.25, 163.5);
    // Logged for update, and the update ran.
    EXPECT_EQ(host::edit_log::logged_since(logged), std::vector<unsigned int>{note});
    EXPECT_EQ(host::entity::updates_run(), updates + 1);

    const double again[3] = {140.75, 176.125, 0};
    status = 0;
    kx5553_(&note, again, &status);
    EXPECT_EQ(status, 1);
    EXPECT_AT(note, 140.75, 176.125);
}

// What is no annotation answers 1105004 with the origin cleared; the old
// form answers 2.
TEST_F(DrfOriginTest, AskingTheOriginOfWhatIsNoAnnotationIsRefused) {
    const tag note = note_at(kNoteAt);
    // A tag that was valid once: the note is made and then deleted, which is a different case from
    // a number that never named an object.
    const tag dead = note_at(kOtherAt);
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    struct Case {
        const char* what;
        tag object;
    } cases[] = {{"a body", body}, {"a member view", top}, {"null tag", NULL_TAG}, {"a dead tag", dead},
                 {"no object", 987654}};
    for (const Case& c : cases) {
        // Filled with non-zero values so that the zero checked below can only come from the
        // refused call clearing the output.
        double o[3] = {5, 6, 7};
        EXPECT_EQ(KX_DRF_ask_origin(c.object, o), 1105004) << c.what;
        EXPECT_EQ(o[0], 0) << c.what;
        int status = 0;
        kx5552_(&c.object, o, &status);
        EXPECT_EQ(status, 2) << c.what;
    }
    // The last digit follows the argument's position: 1105004 for the object, 1105005 for the
    // second argument and, in the tie calls below, 1105006 for the third.
    EXPECT_EQ(KX_DRF_ask_origin(note, nullptr), 1105005);
    int status = 0;
    kx5552_(nullptr, nullptr, &status);
    EXPECT_EQ(status, 2);
}

// Every refusal of a move: nothing moves, nothing is logged, no update runs.
TEST_F(DrfOriginTest, RefusedMovesChangeNothing) {
    const tag note = note_at(kNoteAt);
    // The two edges meet at the block's corner (0, 0, 20). At scale 0.5 about (50, 25) that corner
    // is drawn at x = 100 - 25 = 75 and y = 200 - 12.5 = 187.5, so the last pair (76, 188) lies
    // close beside it.
    annotation_assoc a{edge_between({0, 0, 20}, {100, 0, 20}), top, 4, 0, edge_between({0, 0, 20}, {0, 50, 20}),
                       {76, 188}};
    const tag drafting_point = KX_DRF__create_drf_point(&a);
    ASSERT_NE(drafting_point, NULL_TAG);
    const tag hatch = ES_create_drafting_entity(25, ANN_SUBTYPE_CROSSHATCH, 0);
    const tag fill = ES_create_drafting_entity(25, ANN_SUBTYPE_AREA_FILL, 0);
    // Confirms that the host takes the bare entity for a crosshatch; otherwise the refusal below
    // would not prove anything about crosshatches.
    ASSERT_EQ(DRF_AID_is_crosshatch(hatch), 1);
    const double to[3] = {88.25, 163.5, 0};
    const double not_finite[3] = {88.25, INFINITY, 0};
    struct Case {
        const char* what;
        tag object;
        const double* origin;
    } cases[] = {{"a body", body, to},
                 {"a drafting point", drafting_point, to},
                 {"an area fill", fill, to},
                 {"a crosshatch", hatch, to},
                 {"null tag", NULL_TAG, to},
                 {"no object", 987654, to},
                 {"a point not finite", note, not_finite}};
    for (const Case& c : cases) {
        // Some of the refused objects are annotations with an origin of their own and some, such
        // as the body or the null tag, are not. The origin is compared only where there is one to
        // read.
        const bool annotation = host::annotation::is_annotation(c.object);
        double before[3] = {};
        if (annotation) ANNOT_ask_origin(c.object, before);
        // Taken afresh for each case and checked after both the newer and the old form have been
        // refused, so one pair of checks covers both calls.
        const int updates = host::entity::updates_run();
        const std::size_t logged = host::edit_log::update_log_size();
        EXPECT_EQ(KX_DRF_set_origin(c.object, c.origin), 1105004) << c.what;
        int status = 0;
        kx5553_(&c.object, c.origin, &status);
        EXPECT_EQ(status, 2) << c.what;
        EXPECT_EQ(host::entity::updates_run(), updates) << c.what;
        EXPECT_EQ(host::edit_log::update_log_size(), logged) << c.what;
        if (annotation) {
            double after[3] = {};
            ANNOT_ask_origin(c.object, after);
            // Compared byte for byte, without a tolerance: a refused move must not even write the
            // same place back with rounding. All three coordinates are covered.
            EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << c.what;
        }
    }
    EXPECT_EQ(KX_DRF_set_origin(note, nullptr), 1105005);
    int status = 0;
    kx5553_(nullptr, to, &status);
    EXPECT_EQ(status, 2);
    EXPECT_AT(note, 131.5, 217.25);
}

// The note is made while the session is open and the session is reset afterwards, so the missing
// session is the only reason for the refusal. The origin is then read through the host, which
// keeps the check independent of the library's session.
TEST_F(DrfOriginTest, SettingAnOriginWantsAnOpenSession) {
    const tag note = note_at(kNoteAt);
    kx_reset_session_for_tests();
    const double to[3] = {88.25, 163.5, 0};
    EXPECT_EQ(KX_DRF_set_origin(note, to), 1105000);
    double o[3];
    ANNOT_ask_origin(note, o);
    EXPECT_DOUBLE_EQ(o[0], 131.5);
}

// A failed update takes the move back: the old form hands its status on.
TEST_F(DrfOriginTest, AFailedUpdateTakesTheMoveBack) {
    const tag note = note_at(kNoteAt);
    const double to[3] = {88.25, 163.5, 0};
    // The update fails in two ways: here it returns a status, further down it raises an error. The
    // codes differ, so a status left from the first failure cannot pass for the second.
    host::control::return_status("UPDATE_do_update", 670077);
    EXPECT_EQ(KX_DRF_set_origin(note, to), 670077);
    EXPECT_AT(note, 131.5, 217.25);
    host::control::clear_scripts();
    host::control::raise_on("UPDATE_do_update", 670078, 1);
    int status = 0;
    // The status is the update's own code, not the 2 that the old form gives for a refused
    // argument. Callers must therefore treat everything but 1 as failure.
    kx5553_(&note, to, &status);
    EXPECT_EQ(status, 670078);
    host::control::clear_scripts();
    EXPECT_AT(note, 131.5, 217.25);
}

// ---- ties ----

struct TieCase {
    // The type is in the caller's numbering, and x and y are drawing coordinates.
    const char* what;
    int type;
    double x, y;  // where the origin is after the call
};

// Each type set and read back: the record comes back cleared but for the
// type's words, whatever it held before.
TEST_F(DrfOriginTest, EveryTieIsReadBackInTheCallersNumbering) {
    const tag other = note_at(kOtherAt, "OTHER");
    const tag rim_edge = rim();
    // Types 0, 1 and 2 leave the note at the point passed in. Type 3 takes only y from the other
    // note and type 4 only x. Type 6 lands on the hole's centre, (50, 25) in the model and (100,
    // 200) on the drawing. Type 7 adds the offset to the other note: 62.5 + 7.5 = 70 and 241.75 -
    // 3.25 = 238.5. Type 5 is missing because it is refused.
    const TieCase cases[] = {
        {"no association", 0, 131.5, 217.25}, {"view", 1, 131.5, 217.25},
        {"geometry point", 2, 131.5, 217.25}, {"y of a text", 3, 131.5, 241.75},
        {"x of a text", 4, 62.5, 217.25},     {"on a point", 6, 100, 200},
        {"offset from a text", 7, 70, 238.5},
    };
    for (const TieCase& c : cases) {
        // A start that matches none of the expected places, so every case, even the one without an
        // association, has to move the note.
        const double start[3] = {12.5, 33.75, 0};
        const tag note = note_at(start);
        // The words of all types are filled in at once. Only those of the chosen type may come
        // back, which shows that the others were ignored rather than stored.
        associative_origin a{};
        a.origin_type = c.type;
        a.view = top;
        a.geometry_object = rim_edge, a.geometry_view = top;
        a.horizontal_text = other;
        a.vertical_text = other;
        a.point_object = rim_edge, a.point_view = top;
        a.offset_text = other, a.offset[0] = 7.5, a.offset[1] = -3.25;
        const int updates = host::entity::updates_run();
        ASSERT_EQ(KX_DRF_set_associative_origin(note, &a, kNoteAt), 0) << c.what;
        EXPECT_EQ(host::entity::updates_run(), updates + 1) << c.what;
        EXPECT_AT(note, c.x, c.y);

        associative_origin back;
        // A non-zero pattern in every byte makes any word that the call fails to clear show up in
        // the comparison of the whole record below.
        std::memset(&back, 0x5a, sizeof back);
        double o[3] = {NAN, NAN, NAN};
        ASSERT_EQ(KX_DRF_ask_associative_origin(note, &back, o), 0) << c.what;
        EXPECT_NEAR(o[0], c.x, 1e-9) << c.what;
        EXPECT_NEAR(o[1], c.y, 1e-9) << c.what;
        associative_origin want{};
        want.origin_type = c.type;
        if (c.type == 1) want.view = top;
        if (c.type == 2) want.geometry_object = rim_edge, want.geometry_view = top;
        if (c.type == 3) want.horizontal_text = other;
        if (c.type == 4) want.vertical_text = other;
        if (c.type == 6) want.point_object = rim_edge, want.point_view = top;
        if (c.type == 7) want.offset_text = other, want.offset[0] = 7.5, want.offset[1] = -3.25;
        EXPECT_EQ(std::memcmp(&back, &want, sizeof back), 0) << c.what;
        // Primed with the opposite of the expected answer, so a call that does not write it is
        // caught.
        logical has = c.type == 0;
        ASSERT_EQ(KX_DRF_has_associative_origin(note, &has), 0);
        EXPECT_EQ(has, c.type != 0) << c.what;
    }
}

// The host keeps the view tie as its type 2 and the geometry-point tie as
// its type 1: each reads back in the caller's numbering, with its words.
TEST_F(DrfOriginTest, HostNumberingIsTurnedRound) {
    const tag note = note_at(kNoteAt);
    const tag rim_edge = rim();
    // The tie is made by the host's own routine, not through the library. Setting and reading
    // through the library alone would still agree if both directions mixed up the two numbers in
    // the same way.
    ANN_ORIGIN_relate_to_geometry_point(note, rim_edge, top);
    associative_origin back;
    std::memset(&back, 0x33, sizeof back);
    double o[3];
    ASSERT_EQ(KX_DRF_ask_associative_origin(note, &back, o), 0);
    EXPECT_EQ(back.origin_type, 2);
    EXPECT_EQ(back.geometry_object, rim_edge);
    EXPECT_EQ(back.geometry_view, top);
    EXPECT_EQ(back.view, NULL_TAG);
    EXPECT_EQ(back.point_object, NULL_TAG);
    // The second tie replaces the first. The record is deliberately not refilled: it still holds
    // the rim and its view from the first read, so the null checks below prove that the read
    // clears them.
    ANN_ORIGIN_relate_to_view(note, top);
    ASSERT_EQ(KX_DRF_ask_associative_origin(note, &back, o), 0);
    EXPECT_EQ(back.origin_type, 1);
    EXPECT_EQ(back.view, top);
    EXPECT_EQ(back.geometry_object, NULL_TAG);
    EXPECT_EQ(back.geometry_view, NULL_TAG);
}

// Type 5 and types outside 0 to 7 are refused before anything is done: no
// tie, no move, no update (an object logged before stays logged).
TEST_F(DrfOriginTest, RefusedTypesRunNoUpdate) {
    const tag note = note_at(kNoteAt);
    const tag other = note_at(kOtherAt);
    // Leaves an entry waiting in the log. An update run by a refused call would show in the update
    // count, and any change to the waiting entries in the log's size.
    UPDATE_log_entity_to_update(other);
    const std::size_t logged = host::edit_log::update_log_size();
    const int updates = host::entity::updates_run();
    // The unsupported type inside the range, and the nearest value beyond each end. The view and
    // the point are valid, so the type alone is at fault.
    for (int type : {5, -1, 8}) {
        associative_origin a{};
        a.origin_type = type;
        a.view = top;
        const double to[3] = {88.25, 163.5, 0};
        EXPECT_EQ(KX_DRF_set_associative_origin(note, &a, to), 1105005) << type;
    }
    EXPECT_EQ(host::entity::updates_run(), updates);
    EXPECT_EQ(host::edit_log::update_log_size(), logged);
    EXPECT_AT(note, 131.5, 217.25);
    logical has = true;
    ASSERT_EQ(KX_DRF_has_associative_origin(note, &has), 0);
    EXPECT_FALSE(has);
}

// Bad arguments: a code, nothing tied, nothing moved.
TEST_F(DrfOriginTest, BadArgumentsOfTiesAreRefused) {
    const tag note = note_at(kNoteAt);
    // Type 1 needs both a view and a point for the origin, so each call below can spoil one
    // argument while the others stay good.
    associative_origin a{};
    a.origin_type = 1;
    a.view = top;
    const double to[3] = {88.25, 163.5, 0};
    const double not_finite[3] = {NAN, 163.5, 0};
    EXPECT_EQ(KX_DRF_set_associative_origin(note, nullptr, to), 1105005);
    EXPECT_EQ(KX_DRF_set_associative_origin(note, &a, nullptr), 1105006);
    EXPECT_EQ(KX_DRF_set_associative_origin(note, &a, not_finite), 1105006);
    EXPECT_EQ(KX_DRF_set_associative_origin(body, &a, to), 1105004);
    EXPECT_EQ(KX_DRF_set_associative_origin(NULL_TAG, &a, to), 1105004);
    // Types that place the origin themselves need no point.
    a.origin_type = 6;
    a.point_object = rim(), a.point_view = top;
    EXPECT_EQ(KX_DRF_set_associative_origin(note, &a, nullptr), 0);
    EXPECT_AT(note, 100, 200);
    // A tie the host refuses: its code, and the tie before it stays.
    a.origin_type = 7;
    // The note is offset from itself, which the host refuses. The code is the host's own, so the
    // test asks only that it is not 0, and then that the type 6 tie made just before is still
    // there.
    a.offset_text = note;
    EXPECT_NE(KX_DRF_set_associative_origin(note, &a, nullptr), 0);
    associative_origin back{};
    double o[3];
    ASSERT_EQ(KX_DRF_ask_associative_origin(note, &back, o), 0);
    EXPECT_EQ(back.origin_type, 6);

    associative_origin garbage;
    // Even a refused read must leave the outputs defined: the record comes back as type 0 and the
    // point zeroed, not with the caller's old bytes.
    std::memset(&garbage, 0x5a, sizeof garbage);
    double cleared[3] = {1, 2, 3};
    EXPECT_EQ(KX_DRF_ask_associative_origin(body, &garbage, cleared), 1105004);
    EXPECT_EQ(garbage.origin_type, 0);
    EXPECT_EQ(cleared[0], 0);
    EXPECT_EQ(KX_DRF_ask_associative_origin(note, nullptr, cleared), 1105005);
    EXPECT_EQ(KX_DRF_ask_associative_origin(note, &back, nullptr), 1105006);
    logical has = true;
    EXPECT_EQ(KX_DRF_has_associative_origin(987654, &has), 1105004);
    EXPECT_FALSE(has);
    EXPECT_EQ(KX_DRF_has_associative_origin(note, nullptr), 1105005);
}

// A note sitting on the block's end edge and one kept at its offset from
// it follow the end when the block's length changes.
TEST_F(DrfOriginTest, TiedOriginsFollowTheModel) {
    const tag edge = end_edge(100);
    ASSERT_NE(edge, NULL_TAG);
    const tag on = note_at(kNoteAt), kept = note_at(kOtherAt);
    associative_origin a{};
    a.origin_type = 6;
    a.point_object = edge, a.point_view = top;
    ASSERT_EQ(KX_DRF_set_associative_origin(on, &a, nullptr), 0);
    // (100, 0) of the model at (125, 187.5) on the drawing.
    EXPECT_AT(on, 125, 187.5);
    // Cleared between the two ties so that the second record carries no words of the first.
    a = associative_origin{};
    a.origin_type = 2;
    a.geometry_object = edge, a.geometry_view = top;
    // The note stays where it is put and its distance from the edge is what is kept: 62.5 - 125 =
    // -62.5 in x and 241.75 - 187.5 = 54.25 in y. Once the edge is at 143.5, x becomes 143.5 -
    // 62.5 = 81, while y does not change.
    ASSERT_EQ(KX_DRF_set_associative_origin(kept, &a, kOtherAt), 0);

    set_len(137);
    // The end 37 further on in x: 18.5 on the drawing.
    EXPECT_AT(on, 143.5, 187.5);
    EXPECT_AT(kept, 81, 241.75);
}

TEST_F(DrfOriginTest, UndoTakesATieBack) {
    const tag note = note_at(kNoteAt);
    KX_UNDO_mark_id_t mark = 0;
    // Set after the note is made and before it is tied, so going back to the mark removes the tie
    // and the move it caused but keeps the note.
    ASSERT_EQ(KX_UNDO_set_mark(1, "tie", &mark), 0);
    associative_origin a{};
    a.origin_type = 6;
    a.point_object = rim(), a.point_view = top;
    ASSERT_EQ(KX_DRF_set_associative_origin(note, &a, nullptr), 0);
    EXPECT_AT(note, 100, 200);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_AT(note, 131.5, 217.25);
    logical has = true;
    ASSERT_EQ(KX_DRF_has_associative_origin(note, &has), 0);
    EXPECT_FALSE(has);
    associative_origin back{};
    double o[3];
    // The record is read as well as the flag: after the undo both must agree that there is no tie,
    // with type 0 in the caller's numbering.
    ASSERT_EQ(KX_DRF_ask_associative_origin(note, &back, o), 0);
    EXPECT_EQ(back.origin_type, 0);
}

}  // namespace
