/* The state of the drive-path fixture library (cam_drive_path.c): what a
 * test sets before a generation and what the routine records of its calls.
 * The test reaches it through drive_fixture_state() of the loaded library.
 *
 * The routine drive_square lays a square in the plane z = corner[2]: a
 * first cut at the corner, then cuts every `spacing` along +x, +y, -x, -y
 * back to the corner, then a final lift (or *retcode 1 when end_by_answer
 * is set). With lift_after = n > 0 a local lift comes after the n-th
 * position and the square goes on. At purpose 6 it fills C at B + ratio
 * (A - B). */
#ifndef TESTS_DATA_CAM_DRIVE_PATH_H
#define TESTS_DATA_CAM_DRIVE_PATH_H

#define DRIVE_FIXTURE_MAX_CALLS 512

typedef struct drive_fixture_call_s {
    int purpose;
    int status[5];        /* of KX_DPUD_ask_drpos0, ask_drpos1, ask_drpos2, ask_ratio, ask_tool_axis */
    const void* drpos[3]; /* what ask_drpos0, 1 and 2 gave */
    unsigned int ids[3];  /* the record's drpos_a, _b, _c */
    double ratio;
    double point[3];   /* purpose 5: the position laid; 6: the point filled */
    int data_capacity; /* of the position of ask_drpos0 */
    double user_data_size;
    int bytes_back; /* user-data bytes that read back as written */
} drive_fixture_call;

typedef struct drive_fixture_s {
    /* Set by the test. */
    double corner[3];
    double side, spacing;
    int user_data_size; /* asked for at the start (purpose 4) */
    int lift_after;     /* a local lift after this many positions; 0 none */
    int end_by_answer;  /* end with *retcode 1 instead of a final lift */
    int answer_at;      /* the call (from 1) that answers `answer`; 0 none */
    int answer;
    int raise_at;      /* the call (from 1) that raises a host error; 0 none */
    int bad_type_at;   /* the position (from 1) laid with type 7; 0 none */
    int not_finite_at; /* the position (from 1) laid at a point not finite */
    int skip_fill;     /* purpose 6 leaves C as it is */
    int text_at;       /* before the position (from 1), a text event "DRIVE <n>" through KX_PATH_ */
    int text_status;   /* what KX_PATH_create_text answered */
    int feed_at;       /* the position (from 1) laid with a custom feed; 0 none */
    int feed_unit;
    double feed_value;
    /* Recorded. */
    int calls;
    int positions;
    drive_fixture_call call[DRIVE_FIXTURE_MAX_CALLS];
} drive_fixture;

#endif
