/* The kinematics service: solving the current mechanism of the work part
 * (host/apps/motion/mech.h) over time, stepping it, its static equilibrium
 * and its results.
 *
 * The model. Every link of the mechanism is a rigid body placed by a rigid
 * transform (the identity where it was modelled); the ground is fixed. A
 * link's mass and centre come from the kernel's mass properties of its
 * solid bodies at the mechanism's mass-property switch (1: the bodies'
 * mass properties, at the density of the bodies; 0: the link's own mass,
 * es8731_, at its mass point, es8704_, or at the centre of its bodies when
 * it has none). Joints (mech.h's subtypes) constrain their first link to
 * their second (0 the ground) at the joint's origin (its first position)
 * along its axis (from the first position to the second, z when they
 * meet): revolute, slider, cylindrical, screw, universal, spherical,
 * planar, and gears and racks by their ratio. A driver is a joint that
 * carries an entity of type 99 of kind 2 (es9975_) whose value (es9032_,
 * value kind 1) is its constant speed: degrees per second about the axis
 * of a revolute, cylindrical or screw joint, millimetres per second along
 * the axis of a slider. Positions at each step solve the joint and driver
 * constraints by Newton's method from the previous step (the constraint
 * Jacobian by Eigen's rank-revealing CompleteOrthogonalDecomposition, so
 * the redundant constraints of planar mechanisms built from spatial joints
 * do no harm); velocities and accelerations come from the derivatives of
 * the constraints; driver forces and torques by virtual work under the
 * mechanism's gravity (MECH_ask_gravity, mm/s^2) from the links' masses
 * and centres, quasi-statically.
 *
 * The current mechanism (KMC_get_current_mech_tag) is the one last made
 * current (KMC_set_current_mech_tag) while it lives in the work part, else
 * the first mechanism of the work part, else 0.
 *
 * Settings of a mechanism: the solver type word (0 to 2), the solver
 * parameter block and the mass-property switch (0 or 1); per driver joint
 * an articulation step size and its toggle. Defaults are documented at
 * KMC_solver_parameters_t.
 *
 * Results. A batch run over a time in n steps (KMP_batch_analysis) makes
 * n + 1 animation frames at times 0, time/n, ... time: per frame its time
 * and per link its placement as seven doubles (translation, then a unit
 * quaternion w, x, y, z), with the velocities and accelerations of the
 * links and the drivers' forces and torques. A step that does not converge
 * ends the run keeping the frames computed so far. The results of an
 * object (a link or a joint of the mechanism) are asked by a component
 * name and a kind (KMC_amd_get_motion_results_for_object).
 *
 * Articulation. KMP_init_solver starts a run from the mechanism's current
 * placement; each kmp_ipc_step moves every driver by its step (its own
 * step size when toggled on, else the default of one degree or one
 * millimetre) forward (direction 0) or back (1) and solves; a step that
 * does not converge leaves the placement as it was and answers its error.
 *
 * Static equilibrium (KMP_static_analysis) moves the links that no driver
 * holds to the placement of least potential energy under gravity.
 *
 * The settings and the last results are model state (undo takes them
 * back) and are saved with the part (section "KINE").
 *
 * Routines raise through the host error service: a null pointer
 * HOST_ERR_NULL_ARGUMENT, a tag of the wrong kind the codes below. */
#ifndef HOST_APPS_MOTION_KINEMATICS_H
#define HOST_APPS_MOTION_KINEMATICS_H

#include "host/base/services/codes.h"

#define HOST_KMC_CODES(X)                                                                   \
    X(KMC_ERR_NO_MECHANISM, 3180010, "The work part has no mechanism to solve")               \
    X(KMC_ERR_NOT_INITIALIZED, 3180011, "The mechanism module is not initialised")          \
    X(KMC_ERR_NOT_CONVERGED, 3180012, "The mechanism's constraints could not be met")       \
    X(KMC_ERR_NO_RESULTS, 3180013, "The mechanism holds no results")                        \
    X(KMC_ERR_BAD_OBJECT, 3180014, "The object is no link or joint of the mechanism")       \
    X(KMC_ERR_BAD_COMPONENT, 3180015, "The result component name or kind is not known")     \
    X(KMC_ERR_NO_RUN, 3180016, "No articulation run is active")                             \
    X(KMC_ERR_FILE, 3180017, "The results file cannot be written")                          \
    X(KMC_ERR_BAD_SETTING, 3180018, "A solver setting is out of its range")                 \
    X(KMC_ERR_NOT_DRIVER, 3180019, "The joint carries no driver")                           \
    X(KMC_ERR_NO_DRIVER, 3180020, "The mechanism has no driver to move")

HOST_CODE_CONSTANTS(HOST_KMC_CODES);

/* Result kinds. */
#define KMC_RESULT_DISPLACEMENT 0
#define KMC_RESULT_VELOCITY     1
#define KMC_RESULT_ACCELERATION 2
#define KMC_RESULT_FORCE        3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The solver parameter block, in this order and these widths. The meaning
 * of each setting and its range are documented in kinematics.cpp's
 * header comment; defaults 0.1, 0.001, 10, 50, 50. */
typedef struct KMC_solver_parameters_s {
    double real_setting_1;
    double real_setting_2;
    int integer_setting_1;
    int integer_setting_2;
    int integer_setting_3;
} KMC_solver_parameters_t;

/* ---- The module ---- */
int KMC_is_mech_initialized(void); /* logical */
/* Starts the module (once per process; counted); answers 0, or non-zero
 * when it cannot start. */
int KMC_init_mech(void);

/* ---- The current mechanism and its settings ---- */
unsigned int KMC_get_current_mech_tag(void);
void KMC_set_current_mech_tag(unsigned int mechanism);
int KMC_ask_solver_type(unsigned int mechanism);
void KMC_set_solver_type(unsigned int mechanism, int type); /* 0..2, else KMC_ERR_BAD_SETTING */
void KMC_get_solver_parameters(unsigned int mechanism, KMC_solver_parameters_t* block);
/* Checks every setting first (KMC_ERR_BAD_SETTING, nothing changed). */
void KMC_set_solver_parameters(unsigned int mechanism, const KMC_solver_parameters_t* block);
/* The current mechanism's mass-property switch (0 or 1). */
int KMM_read_mass_props(unsigned int mechanism);
void KMM_set_mass_props(int mass_switch);

/* ---- Drivers ---- */
int KMC_is_joint_driver(unsigned int joint); /* logical; 0 for a tag of no joint */
/* The joint's articulation step size and toggle; answer 0, non-zero for a
 * joint that is no driver. */
int KMC_ask_driver_step_size_toggle_state(unsigned int joint, double* step, int* toggle);
int KMC_set_driver_step_size_toggle_state(unsigned int joint, double step, int toggle);

/* ---- Solving ---- */
/* Solves the current mechanism over `time` seconds in `steps` steps
 * (mode 0); raises on a failure, keeping the frames made so far. */
void KMP_batch_analysis(int steps, double time, int mode);
/* Frames of the current mechanism's last results (0 for none). */
int KMP_ask_num_anim_frames(void);
/* A link's placement at a frame: translation (mm) and unit quaternion
 * (w, x, y, z). */
void KMP_ask_anim_frame(unsigned int link, int frame, double pose[7]);
double KMP_ask_frame_time(int frame);
/* Articulation. */
void KMP_init_solver(void);
void kmp_ipc_step(int direction, int mode, int* error);
void KMP_terminate_solver(void);
void kmp_terminate_artic(void);
int KMP_articulation_active(void); /* logical */
/* Static equilibrium of the current mechanism. */
void KMP_static_analysis(void);
/* Writes the last results in the host's text form: per frame its time and
 * each link's placement. */
void KMP_write_res_file(const char* name);

/* ---- Placement now ---- */
/* The link's placement now (after the last solve, step or equilibrium) as
 * a rotation (nine doubles, row by row) and a translation (three). */
void KMC_ask_link_placement(unsigned int link, double matrix[12]);

/* ---- Results ---- */
/* The results of a link or joint at every frame of the last results, for
 * a component name ("MAG", "X", "Y", "Z", "AMAG", "R1", "R2", "R3") and a
 * kind (KMC_RESULT_...): *count the frames, *values (SM_alloc, SM_free
 * frees it; null when none) the component's value at each frame.
 * frame_flag 1: absolute; 0: relative to the object's link (see
 * kinematics.cpp). */
void KMC_amd_get_motion_results_for_object(unsigned int object, const char* component, int kind, int* count,
                                           double** values, int frame_flag);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
