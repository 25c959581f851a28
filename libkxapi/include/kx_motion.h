/* Motion simulation of the current mechanism of an analysis (Tessaly) part:
 * the motion module's own initialised flag, the solver's parameters, batch
 * solving over a time, articulation (stepping the drivers), static
 * equilibrium, the results file and the results of one link or joint.
 *
 * The flag. KX_MOTION_initialize (after KX_initialize, with an analysis
 * part as the root part) sets it, KX_MOTION_terminate and KX_terminate
 * clear it. Every other function of the family arms its error frame, then
 * answers KX_MOTION_ERR_NOT_INITIALIZED (3185023) while the flag is clear,
 * then checks its arguments in their order: a NULL_TAG 3185006, a null
 * record or output 3185007. A host error below the frame is the status.
 * The codes of the family (kx_codes.h, KX_MOTION_CODES) have no table of
 * the interface: the text of each travels with it to the host's error
 * service (ERROR_ask_last_error), and KX_get_fail_message finds none.
 *
 * Solving. KX_MOTION_solve_model solves the mechanism over `time` seconds
 * in *steps steps, making *steps + 1 animation frames; on a failure *steps
 * is set to the number of frames the mechanism holds. A solver type of 0
 * is made 2 once the arguments are accepted (solving, articulation) and
 * any type other than 2 before static equilibrium.
 *
 * Articulation. KX_MOTION_init_articulation starts a run (ending one that
 * is active first); KX_MOTION_step_articulation moves every driver by its
 * step `steps` times forward (steps > 0) or -steps times back, counting
 * every step taken in either direction in *count (a step of 0 answers 0
 * before any check); KX_MOTION_terminate_articulation ends the run. One
 * run at a time in the process.
 *
 * Results. The result functions take the object (a link or a joint of the
 * mechanism), a component, a reference frame (0 absolute, 2 relative to
 * the object's link; else 3185009, checked before anything else) and give
 * *count, the number of animation frames, and *values, the component's
 * value at each frame (an array the caller frees with KX_free; null when
 * there are no frames). Components:
 *     linear (translational displacement, linear velocity and
 *     acceleration, force):  0 magnitude, 1 X, 2 Y, 3 Z
 *     rotational displacement: 0 to 2 the three rotations
 *     angular (angular velocity and acceleration, torque): 0 magnitude,
 *     1 to 3 about X, Y, Z
 * Any other component 3185009; the velocity and acceleration queries take
 * a motion type first (KX_MOTION_LINEAR, KX_MOTION_ANGULAR; else 3185009). */
#ifndef KX_MOTION_H
#define KX_MOTION_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Motion types of the velocity and acceleration queries. */
#define KX_MOTION_LINEAR  0
#define KX_MOTION_ANGULAR 1

/* Reference frames of the result queries. */
#define KX_MOTION_ABSOLUTE_FRAME 0
#define KX_MOTION_RELATIVE_FRAME 2

typedef struct KX_MOTION_solver_parameters_record_s {
    int solver_type;       /* 0, 1 or 2; default 0 */
    double real_setting_1; /* default 0.1 */
    double real_setting_2; /* default 0.001 */
    int integer_setting_1; /* default 10 */
    int integer_setting_2; /* default 50 */
    int integer_setting_3; /* default 50 */
    int mass_properties;   /* the mass-property switch, 0 or 1; default 1 */
} KX_MOTION_solver_parameters_record;

/* ---- The flag ---- */
/* 1105000 without the interface; 3185008 when the root part is no analysis
 * part; the host's internal error (670001) when its mechanism module cannot
 * start. A failure leaves the flag as it was. */
KXAPI int KX_MOTION_initialize(void);
/* Writes the flag (0 or 1); always 0, no checks. */
KXAPI int KX_MOTION_is_initialized(logical* is_initialized);
/* Clears the flag; always 0, no checks; an articulation run goes on. */
KXAPI int KX_MOTION_terminate(void);

/* ---- Solver parameters of the current mechanism ---- */
KXAPI int KX_MOTION_init_solver_parameters_struct(KX_MOTION_solver_parameters_record* parameters);
/* 3185808 when the mechanism's solver type is outside 0 to 2. */
KXAPI int KX_MOTION_ask_solver_parameters(KX_MOTION_solver_parameters_record* parameters);
/* 3185808 for a type outside 0 to 2, nothing changed; the type, the
 * settings and the switch are written in that order, and a setting the
 * host refuses puts the type back. */
KXAPI int KX_MOTION_edit_solver_parameters(const KX_MOTION_solver_parameters_record* parameters);

/* ---- Articulation step size of a driver joint ---- */
/* 3185024 for a joint that carries no driver. Editing switches the joint's
 * own step on when |step| exceeds 1e-10, else off (the default step then
 * applies). */
KXAPI int KX_MOTION_ask_artic_step_size(tag joint, double* step);
KXAPI int KX_MOTION_edit_artic_step_size(tag joint, double step);

/* ---- Solving ---- */
/* 3185809 for a time below 1e-10; 3185007 for a null steps; 3185810 for
 * *steps of 0 or less. */
KXAPI int KX_MOTION_solve_model(double time, int* steps);
KXAPI int KX_MOTION_init_articulation(void);
/* 3185811 without a run; a step that does not converge answers the host's
 * internal error (670001), the steps taken before it counted. */
KXAPI int KX_MOTION_step_articulation(int steps, int* count);
KXAPI int KX_MOTION_terminate_articulation(void);
KXAPI int KX_MOTION_calculate_static_equilibrium(void);
/* Writes the mechanism's results (per frame its time and each link's
 * placement) to the file. */
KXAPI int KX_MOTION_export_adams_res_file(const char* file_name);

/* ---- Results ---- */
KXAPI int KX_MOTION_ask_trans_displacement_results(tag object, int component, int reference_frame, int* count,
                                                   double** values);
KXAPI int KX_MOTION_ask_rot_displacement_results(tag object, int component, int reference_frame, int* count,
                                                 double** values);
KXAPI int KX_MOTION_ask_velocity_results(tag object, int motion_type, int component, int reference_frame, int* count,
                                         double** values);
KXAPI int KX_MOTION_ask_acceleration_results(tag object, int motion_type, int component, int reference_frame,
                                             int* count, double** values);
KXAPI int KX_MOTION_ask_force_results(tag object, int component, int reference_frame, int* count, double** values);
KXAPI int KX_MOTION_ask_torque_results(tag object, int component, int reference_frame, int* count, double** values);

KX_END_DECLS

#endif
