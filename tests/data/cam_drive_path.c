/* A drive-path user library for the generation tests: the routine
 * drive_square lays a square of drive positions through the KX_DPUD_ and
 * KX_DRPOS_ functions and records what it was called with (the state in
 * cam_drive_path.h). Like a user library loaded into the CAD session, it
 * takes the interface and the host from the program that loads it. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "kx_dpud.h"
#include "kx_path.h"
#include "tests/data/cam_drive_path.h"

/* Static storage starts at zero, which for the optional settings means none. The routine only
   counts `calls` and `positions` up, so a test that runs a second generation has to reset them. */
static drive_fixture state;

drive_fixture* drive_fixture_state(void) { return &state; }

/* The point at `distance` along the square's edge and the direction of its
 * side. */
static void square_point(double distance, double point[3], double direction[3]) {
    const double s = state.side;
    /* Side number and distance along it, for a positive side: with side 10, distance 25 gives k =
       2 and t = 5, the point corner + (5, 10) heading along -x. At the full 40 the quotient is 4;
       holding k at 3 makes t = 10, which lands on the corner again. */
    int k = (int)floor(distance / s);
    double t;
    if (k > 3) k = 3;
    t = distance - k * s;
    memcpy(point, state.corner, sizeof(double) * 3);
    direction[0] = direction[1] = direction[2] = 0;
    switch (k) {
        case 0:
            point[0] += t;
            direction[0] = 1;
            break;
        case 1:
            point[0] += s;
            point[1] += t;
            direction[1] = 1;
            break;
        case 2:
            point[0] += s - t;
            point[1] += s;
            direction[0] = -1;
            break;
        default:
            point[1] += s - t;
            direction[1] = -1;
            break;
    }
}

/* Writes a pattern into the position's user data and reads it back:
 * the bytes that came back as written. */
static int user_data_round_trip(drive_path_position* p) {
    unsigned char out[256], back[256];
    int i, same = 0;
    for (i = 0; i < 256; ++i) {
        out[i] = (unsigned char)(i * 7 + 1);
        /* The filler shows up bytes that the read did not touch: if only 16 come back, byte 16
           holds 0xEE where 113 was written, and the count ends at 16. */
        back[i] = 0xEE;
    }
    /* Both buffers hold 256 bytes, so a larger capacity is answered with -1 before either call can
       go past them. */
    if (p->data_capacity > 256) return -1;
    KX_DRPOS_set_user_data(p, out);
    KX_DRPOS_ask_user_data(p, back);
    for (i = 0; i < 256 && back[i] == out[i]; ++i) ++same;
    return same;
}

static void lay_next(const drive_path_user_data* dpud, drive_path_position* a, drive_fixture_call* c, int* retcode) {
    /* Adding 0.5 rounds to the nearest whole count. Side 10 and spacing 2.5 give 16, so indexes 0
       to 16 are laid and index 17 ends the path. */
    const int n_cuts = (int)floor(state.side * 4 / state.spacing + 0.5);
    /* After this line `positions` counts from 1, as the *_at settings do, while `index` counts
       from 0. */
    int index = state.positions++; /* from 0 */
    double point[3], direction[3];
    if (state.positions == state.text_at) {
        char text[32];
        snprintf(text, sizeof text, "DRIVE %d", state.positions);
        state.text_status = KX_PATH_create_text(TAG_ask_pointer_of_tag(dpud->oper), text);
    }
    /* With lift_after 3, indexes 0 to 2 are cuts and 3 is the lift. Index 4 is then taken back to
       3, so the lift uses up a call but no point of the square. */
    if (state.lift_after > 0 && index == state.lift_after) {
        KX_DRPOS_create_local_lift(a);
        return;
    }
    if (state.lift_after > 0 && index > state.lift_after) --index;
    if (index > n_cuts) {
        if (state.end_by_answer) *retcode = 1;
        else KX_DRPOS_create_final_lift(a);
        return;
    }
    square_point(index * state.spacing, point, direction);
    /* Done before the point is recorded, so the record shows the value that was really passed on. */
    if (state.positions == state.not_finite_at) point[1] = NAN;
    memcpy(c->point, point, sizeof point);
    if (index == 0) KX_DRPOS_create_first_cut(a, point, direction);
    else KX_DRPOS_create_cut(a, point, direction);
    /* Follows the create call so that this type is the one that stands. */
    if (state.positions == state.bad_type_at) a->type = 7;
    if (state.positions == state.feed_at) KX_DRPOS_set_custom_feed(a, 1, state.feed_unit, state.feed_value);
}

static void fill(const drive_fixture_call* c, drive_path_position* target, drive_fixture_call* out) {
    double b[3], a[3], point[3], direction[3];
    int i;
    drive_path_position* pb = (drive_path_position*)c->drpos[1];
    drive_path_position* pa = (drive_path_position*)c->drpos[2];
    KX_DRPOS_ask_position(pb, b);
    KX_DRPOS_ask_position(pa, a);
    /* The direction is taken from A as it is; only the point is interpolated. With b = 10, a = 20
       and ratio 0.25 a coordinate becomes 12.5. */
    KX_DRPOS_ask_drive_direction(pa, direction);
    for (i = 0; i < 3; ++i) point[i] = b[i] + c->ratio * (a[i] - b[i]);
    memcpy(out->point, point, sizeof point);
    if (!state.skip_fill) KX_DRPOS_create_cut(target, point, direction);
}

void drive_square(char* param, int* retcode, int param_length) {
    drive_path_user_data* dpud = NULL;
    drive_fixture_call* c;
    double axis[3];
    int call;
    (void)param_length;
    *retcode = 0;
    /* Tested before counting, so a call too many is answered with -2 and leaves the records and
       `calls` alone. */
    if (state.calls >= DRIVE_FIXTURE_MAX_CALLS) {
        *retcode = -2;
        return;
    }
    call = ++state.calls;
    c = &state.call[call - 1];
    memset(c, 0, sizeof *c);
    if (KX_DPUD_ask_dpud(param, &dpud) != 0) {
        *retcode = -3;
        return;
    }
    KX_DPUD_ask_purpose(dpud, &c->purpose);
    c->ids[0] = dpud->drpos_a;
    c->ids[1] = dpud->drpos_b;
    c->ids[2] = dpud->drpos_c;
    /* The statuses are recorded for the test and not acted on; the steps below go by purpose and
       by whether a position was given. */
    c->status[0] = KX_DPUD_ask_drpos0(dpud, (drive_path_position**)&c->drpos[0]);
    c->status[1] = KX_DPUD_ask_drpos1(dpud, (drive_path_position**)&c->drpos[1]);
    c->status[2] = KX_DPUD_ask_drpos2(dpud, (drive_path_position**)&c->drpos[2]);
    c->status[3] = KX_DPUD_ask_ratio(dpud, &c->ratio);
    c->status[4] = KX_DPUD_ask_tool_axis(dpud, axis);
    /* Raised only after the queries, so the failing call's record is already filled in. */
    if (call == state.raise_at) ERROR_raise("cam_drive_path", 1, 670004, "the fixture's routine fails");
    if (call == state.answer_at) {
        *retcode = state.answer;
        return;
    }
    if (c->purpose == KX_DPUD_PURPOSE_START) {
        KX_DPUD_set_user_data_size(dpud, state.user_data_size);
        return;
    }
    /* The user-data trial runs before the position is laid or filled. In both cases drpos[0] is
       the position to be written. */
    if (c->drpos[0]) {
        drive_path_position* p = (drive_path_position*)c->drpos[0];
        c->data_capacity = p->data_capacity;
        c->user_data_size = p->user_data_size;
        c->bytes_back = user_data_round_trip(p);
    }
    if (c->purpose == KX_DPUD_PURPOSE_NEXT) lay_next(dpud, (drive_path_position*)c->drpos[0], c, retcode);
    else if (c->purpose == KX_DPUD_PURPOSE_FILL) fill(c, (drive_path_position*)c->drpos[0], c);
}
