/* A user library for the user-defined operation tests: its routine
 * udop_exit is what a user-defined operation's run calls. It asks the
 * run's handle, operation, name, purpose and tool path through the
 * interface, records them, and lays a text and straight cutting motions
 * through the given points into the path. The tests set the points and
 * read what was recorded through udop_fixture_set / udop_fixture_get
 * (dlsym). Like a user library loaded into the CAD session, it takes the
 * interface and the host from the program that loads it. */
#include <string.h>

#include "kx_oper.h"
#include "kx_path.h"
#include "kx_udop.h"

#define UDOP_FIXTURE_MAX_POINTS 64

static struct {
    int count;
    double points[UDOP_FIXTURE_MAX_POINTS][3];
    double axis[3];
    int retcode;
    int calls;
    int failed; /* the first non-zero status the routine got */
    void* udop;
    void* oper;
    void* path;
    int purpose;
    char name[KX_OPER_NAME_SIZE];
} state;

/* The points of the next run (at most 64), the tool axis of its motions
 * and the retcode the routine answers; forgets what was recorded. */
void udop_fixture_set(int count, const double* points, const double* axis, int retcode) {
    memset(&state, 0, sizeof state);
    if (count > UDOP_FIXTURE_MAX_POINTS) count = UDOP_FIXTURE_MAX_POINTS;
    state.count = count < 0 ? 0 : count;
    if (state.count > 0) memcpy(state.points, points, sizeof(double) * 3 * (size_t)state.count);
    memcpy(state.axis, axis, sizeof state.axis);
    state.retcode = retcode;
}

/* What the last run recorded. */
void udop_fixture_get(void** udop, void** oper, void** path, char* name, int* purpose, int* calls, int* failed) {
    *udop = state.udop;
    *oper = state.oper;
    *path = state.path;
    memcpy(name, state.name, sizeof state.name);
    *purpose = state.purpose;
    *calls = state.calls;
    *failed = state.failed;
}

void udop_exit(char* param, int* retcode, int param_length) {
    UDOP_t* udop = NULL;
    OPER_t* oper = NULL;
    tool_path_id path = NULL;
    int st = 0;
    int i;
    (void)param_length;
    ++state.calls;
    if ((st = KX_UDOP_ask_udop(param, &udop)) != 0 || (st = KX_UDOP_ask_oper(udop, &oper)) != 0 ||
        (st = KX_UDOP_ask_purpose(udop, &state.purpose)) != 0 || (st = KX_OPER_ask_name(oper, state.name)) != 0 ||
        (st = KX_OPER_ask_path(oper, &path)) != 0) {
        state.failed = st;
        *retcode = -1;
        return;
    }
    state.udop = udop;
    state.oper = oper;
    state.path = path;
    if ((st = KX_PATH_create_text(path, "USER DEFINED")) != 0) state.failed = st;
    for (i = 0; i < state.count && state.failed == 0; ++i) {
        linear_motion_record r;
        memset(&r, 0, sizeof r);
        memcpy(r.vector_a, state.points[i], sizeof r.vector_a);
        memcpy(r.vector_b, state.axis, sizeof r.vector_b);
        r.value = 250.0;
        r.number1 = 2; /* a cut */
        if ((st = KX_PATH_create_linear_motion(path, &r)) != 0) state.failed = st;
    }
    *retcode = state.failed != 0 ? -1 : state.retcode;
}
