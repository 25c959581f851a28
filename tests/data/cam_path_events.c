/* A user library for the tool-path event tests: loaded with dlopen, it adds
 * events to the tool path it is given as a user program taking part in a
 * path's generation would: a text, a tool change, spindle on, a straight
 * motion and an arc. The values are the tests' (cam_path_events_values
 * hands them out, so that the tests compare the path's blocks with what
 * the library was given). */
#include <stddef.h>
#include <string.h>

#include "kx_path.h"

static const char kText[] = "ROUGH POCKET 3";

static tool_change_record tool_change(void) {
    tool_change_record r;
    memset(&r, 0, sizeof r);
    r.value1 = 12.5;
    r.value2 = -3.25;
    r.value3 = 0.125;
    r.value4 = 250.0;
    r.value5 = 7.75;
    r.number1 = 14;
    r.number2 = -9;
    r.selector = 6;
    r.flag1 = 1;
    r.flag2 = 0;
    r.flag3 = 1;
    r.flag4 = 200;
    r.flag5 = 1;
    return r;
}

static spindle_on_record spindle_on(void) {
    spindle_on_record r;
    memset(&r, 0, sizeof r);
    r.value1 = 4200.0;
    r.value2 = 37.5;
    strcpy(r.name, "SPINDLE-A");
    r.mode1 = 2;
    r.mode2 = 1;
    r.flag1 = 1;
    r.flag2 = 0;
    r.flag3 = 1;
    return r;
}

static linear_motion_record line(void) {
    linear_motion_record r;
    memset(&r, 0, sizeof r);
    r.vector_a[0] = 10.5;
    r.vector_a[1] = -4.25;
    r.vector_a[2] = 3.0;
    r.vector_b[2] = 1.0;
    r.value = 850.0;
    r.number1 = 2;
    r.number2 = 17;
    return r;
}

static circular_motion_record arc(void) {
    circular_motion_record r;
    memset(&r, 0, sizeof r);
    r.vector_p[0] = 99.0; /* the caller's own: not passed on */
    r.vector_q[1] = 98.0;
    r.vector_a[0] = 3.0;
    r.vector_a[1] = 7.5;
    r.vector_a[2] = 3.0;
    r.vector_b[2] = 1.0;
    r.vector_c[0] = 3.0;
    r.vector_c[1] = 3.0;
    r.vector_c[2] = 3.0;
    r.vector_d[2] = 1.0;
    r.value1 = 4.5;
    r.value2 = 0.01;
    r.value3 = 600.0;
    r.number1 = 2;
    r.number2 = 5;
    r.number3 = -6;
    r.number4 = 8;
    return r;
}

/* The values the library builds its events from. */
void cam_path_events_values(const char** text, tool_change_record* change, spindle_on_record* spindle,
                            linear_motion_record* straight, circular_motion_record* circle) {
    *text = kText;
    *change = tool_change();
    *spindle = spindle_on();
    *straight = line();
    *circle = arc();
}

/* Adds the five events to the path; the first failing status, else 0. */
int cam_path_events_add(tool_path_id path) {
    tool_change_record change = tool_change();
    spindle_on_record spindle = spindle_on();
    linear_motion_record straight = line();
    circular_motion_record circle = arc();
    int st = KX_PATH_init_tool_path();
    if (st == 0) st = KX_PATH_create_text(path, kText);
    if (st == 0) st = KX_PATH_create_tool_change(path, &change, "T14 M6");
    if (st == 0) st = KX_PATH_create_spindle_on(path, &spindle, NULL);
    if (st == 0) st = KX_PATH_create_linear_motion(path, &straight);
    if (st == 0) st = KX_PATH_create_circular_motion(path, &circle);
    if (st == 0) st = KX_PATH_end_tool_path();
    return st;
}
