// Solving the current mechanism: its solver parameters, the articulation
// step size of its drivers, batch solving over a time, articulation runs,
// static equilibrium, the results file and the results of one object.
// Every function follows the motion frame (kx::motion): the frame armed,
// the module's flag, then the arguments in their order, each refusal
// raised with its text.
#include <cmath>

#include "host/apps/motion/kinematics.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_motion.h"
#include "kxapi.h"
#include "libkxapi/analysis/kx_motion_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

namespace {

namespace mc = kx::motion_checks;

constexpr const char* kSolveModule = "kx_motion_solve";

// A step size up to this (in magnitude) switches the joint's own step off.
constexpr double kStepSizeToggle = 1e-10;
// The shortest time a batch run takes.
constexpr double kShortestSolveTime = 1e-10;

// Solver types the mechanism holds; 0 is solved as 2.
constexpr int kLastSolverType = 2;
constexpr int kSolvedType = 2;

// Host directions of an articulation step.
constexpr int kForward = 0;
constexpr int kBackward = 1;

// The articulation run of the process.
struct ArticulationRun {
    bool active = false;
    int steps_taken = 0;  // since the run began, in either direction
};
ArticulationRun articulation_run;

void reset_articulation_run() { articulation_run = ArticulationRun{}; }

// A test's fresh session is a fresh process for the run too; KX_terminate
// leaves it alone (as KX_MOTION_terminate does).
const kx::session_member articulation_member{"motion_articulation", 91, nullptr, reset_articulation_run};

void refuse_solver_type(int type, int line) {
    if (type < 0 || type > kLastSolverType)
        mc::refuse(KX_MOTION_ERR_UNKNOWN_SOLVER_TYPE, "Unknown solver type", kSolveModule, line);
}

// A solver type of 0 becomes 2 (solving, articulation); answers whether it
// changed.
bool solve_untyped_as_two(unsigned int mechanism) {
    if (KMC_ask_solver_type(mechanism) != 0) return false;
    KMC_set_solver_type(mechanism, kSolvedType);
    return true;
}

// Runs the host's step; when it raises, a solver type that the call made
// 2 goes back to 0 before the error goes on, so that a failed call leaves
// the settings as they were.
template <class Step>
void with_type_restored(unsigned int mechanism, bool type_changed, Step&& step) {
    try {
        step();
    } catch (const host::HostError&) {
        if (type_changed) kx::release([&] { KMC_set_solver_type(mechanism, 0); }, true);
        throw;
    }
}

// Ends the active run in the host and in the library.
void end_articulation_run() {
    KMP_terminate_solver();
    kmp_terminate_artic();
    articulation_run.active = false;
}

// ---- Result queries ------------------------------------------------------------

enum class ComponentTable { linear, rotational, angular };

// The component's name in the table, or null when the table has none.
const char* component_name(ComponentTable table, int component) {
    static constexpr const char* linear[] = {"MAG", "X", "Y", "Z"};
    static constexpr const char* rotational[] = {"R1", "R2", "R3"};
    static constexpr const char* angular[] = {"AMAG", "R1", "R2", "R3"};
    switch (table) {
        case ComponentTable::linear: return component >= 0 && component < 4 ? linear[component] : nullptr;
        case ComponentTable::rotational: return component >= 0 && component < 3 ? rotational[component] : nullptr;
        case ComponentTable::angular: return component >= 0 && component < 4 ? angular[component] : nullptr;
    }
    return nullptr;
}

// Frame flag handed to the host: 1 for the absolute frame 0, 0 for the
// relative frame 2.
int frame_flag_of(int reference_frame) { return reference_frame == KX_MOTION_ABSOLUTE_FRAME ? 1 : 0; }

// The motion type of a velocity or acceleration query; the other queries
// take none.
struct MotionType {
    bool given;
    int value;
};
constexpr MotionType kNoMotionType{false, 0};

// One result query. The reference frame is checked before anything else
// (the frame and the module's flag included); then the object, the two
// outputs, the motion type (when the query takes one) and the component.
// The component's name is a host block freed on every way out.
int result_query(tag object, MotionType motion_type, int component, int reference_frame, int* count, double** values,
                 int kind, ComponentTable table) {
    if (reference_frame != KX_MOTION_ABSOLUTE_FRAME && reference_frame != KX_MOTION_RELATIVE_FRAME)
        return mc::refused_before_frame(KX_MOTION_ERR_BAD_SELECTOR, "Invalid reference frame type", kSolveModule,
                                        __LINE__);
    // Set once the host has written the outputs: when the call fails after
    // that (the name could not be given back), the values go back too and
    // the outputs are cleared, since the caller sees only the failure.
    bool answered = false;
    auto take_back = [&] {
        if (!answered) return;
        if (*values) kx::release([&] { SM_free(*values); }, true);
        *values = nullptr;
        *count = 0;
    };
    return kx::frame(kx::motion, kx::on_error(take_back), kx::detail::NoPrologue{}, [&] {
        mc::need_tag(object, kSolveModule, __LINE__);
        mc::need_pointer(count, kSolveModule, __LINE__);
        mc::need_pointer(values, kSolveModule, __LINE__);
        if (motion_type.given) {
            if (motion_type.value != KX_MOTION_LINEAR && motion_type.value != KX_MOTION_ANGULAR)
                mc::refuse(KX_MOTION_ERR_BAD_SELECTOR, "Invalid motion type", kSolveModule, __LINE__);
            table = motion_type.value == KX_MOTION_LINEAR ? ComponentTable::linear : ComponentTable::angular;
        }
        const char* known = component_name(table, component);
        if (!known) mc::refuse(KX_MOTION_ERR_BAD_SELECTOR, "Invalid results component", kSolveModule, __LINE__);
        const kx::host_ptr<char> name(kx::dup_string(known));
        KMC_amd_get_motion_results_for_object(object, name.get(), kind, count, values, frame_flag_of(reference_frame));
        answered = true;
        return 0;
    });
}

}  // namespace

// ---- Solver parameters ------------------------------------------------------------

KXAPI int KX_MOTION_init_solver_parameters_struct(KX_MOTION_solver_parameters_record* parameters) {
    return kx::frame(kx::motion, [&] {
        mc::need_pointer(parameters, kSolveModule, __LINE__);
        *parameters = KX_MOTION_solver_parameters_record{};
        parameters->solver_type = 0;
        parameters->real_setting_1 = 0.1;
        parameters->real_setting_2 = 0.001;
        parameters->integer_setting_1 = 10;
        parameters->integer_setting_2 = 50;
        parameters->integer_setting_3 = 50;
        parameters->mass_properties = 1;
        return 0;
    });
}

KXAPI int KX_MOTION_ask_solver_parameters(KX_MOTION_solver_parameters_record* parameters) {
    return kx::frame(kx::motion, [&] {
        mc::need_pointer(parameters, kSolveModule, __LINE__);
        const unsigned int mechanism = KMC_get_current_mech_tag();
        const int type = KMC_ask_solver_type(mechanism);
        refuse_solver_type(type, __LINE__);
        KMC_solver_parameters_t block{};
        KMC_get_solver_parameters(mechanism, &block);
        const int mass_switch = KMM_read_mass_props(mechanism);
        parameters->solver_type = type;
        parameters->real_setting_1 = block.real_setting_1;
        parameters->real_setting_2 = block.real_setting_2;
        parameters->integer_setting_1 = block.integer_setting_1;
        parameters->integer_setting_2 = block.integer_setting_2;
        parameters->integer_setting_3 = block.integer_setting_3;
        parameters->mass_properties = mass_switch;
        return 0;
    });
}

// The type goes to the host before the settings and the switch; when the
// host refuses a setting or the switch, the type and the settings it held
// are put back, so that a refused edit leaves the mechanism as it was.
KXAPI int KX_MOTION_edit_solver_parameters(const KX_MOTION_solver_parameters_record* parameters) {
    return kx::frame(kx::motion, [&] {
        mc::need_pointer(parameters, kSolveModule, __LINE__);
        refuse_solver_type(parameters->solver_type, __LINE__);
        const unsigned int mechanism = KMC_get_current_mech_tag();
        const int old_type = KMC_ask_solver_type(mechanism);
        KMC_solver_parameters_t old_block{};
        KMC_get_solver_parameters(mechanism, &old_block);
        const KMC_solver_parameters_t block{parameters->real_setting_1, parameters->real_setting_2,
                                            parameters->integer_setting_1, parameters->integer_setting_2,
                                            parameters->integer_setting_3};
        KMC_set_solver_type(mechanism, parameters->solver_type);
        try {
            KMC_set_solver_parameters(mechanism, &block);
            KMM_set_mass_props(parameters->mass_properties);
        } catch (const host::HostError&) {
            kx::release([&] { KMC_set_solver_parameters(mechanism, &old_block); }, true);
            kx::release([&] { KMC_set_solver_type(mechanism, old_type); }, true);
            throw;
        }
        return 0;
    });
}

// ---- Articulation step size -------------------------------------------------------

KXAPI int KX_MOTION_ask_artic_step_size(tag joint, double* step) {
    return kx::frame(kx::motion, [&] {
        mc::need_tag(joint, kSolveModule, __LINE__);
        mc::need_pointer(step, kSolveModule, __LINE__);
        if (!KMC_is_joint_driver(joint))
            mc::refuse(KX_MOTION_ERR_NOT_DRIVER, "Not driver joint", kSolveModule, __LINE__);
        double size = 0.0;
        int toggle = 0;  // not handed out
        if (KMC_ask_driver_step_size_toggle_state(joint, &size, &toggle) != 0)
            ERROR_internal(kSolveModule, __LINE__, "Ask driver step size error");
        *step = size;
        return 0;
    });
}

KXAPI int KX_MOTION_edit_artic_step_size(tag joint, double step) {
    return kx::frame(kx::motion, [&] {
        mc::need_tag(joint, kSolveModule, __LINE__);
        if (!KMC_is_joint_driver(joint))
            mc::refuse(KX_MOTION_ERR_NOT_DRIVER, "Not driver joint", kSolveModule, __LINE__);
        const int toggle = std::fabs(step) > kStepSizeToggle ? 1 : 0;
        if (KMC_set_driver_step_size_toggle_state(joint, step, toggle) != 0)
            ERROR_internal(kSolveModule, __LINE__, "Set driver step size error");
        return 0;
    });
}

// ---- Solving -----------------------------------------------------------------------

// The arguments are checked before the solver type 0 is made 2, so that a
// refused call changes nothing. On every failure *steps (when there is one)
// becomes the number of frames the mechanism holds.
KXAPI int KX_MOTION_solve_model(double time, int* steps) {
    auto frames_back = [&] {
        if (!steps) return;
        int frames = 0;
        if (kx::code_of([&] { frames = KMP_ask_num_anim_frames(); }) == 0) *steps = frames;
    };
    return kx::frame(kx::motion, kx::on_error(frames_back), kx::detail::NoPrologue{}, [&] {
        if (time < kShortestSolveTime)
            ERROR_raise(kSolveModule, __LINE__, KX_MOTION_ERR_BAD_TIME, "Time was set to %lf", time);
        mc::need_pointer(steps, kSolveModule, __LINE__);
        if (*steps <= 0) ERROR_raise(kSolveModule, __LINE__, KX_MOTION_ERR_BAD_STEPS, "Steps was set to %d", *steps);
        const unsigned int mechanism = KMC_get_current_mech_tag();
        const bool changed = solve_untyped_as_two(mechanism);
        with_type_restored(mechanism, changed, [&] { KMP_batch_analysis(*steps, time, 0); });
        return 0;
    });
}

// A run that is active is ended first (its failure is this call's); the
// solver type 0 is made 2 after that, then the host starts the run.
KXAPI int KX_MOTION_init_articulation(void) {
    return kx::frame(kx::motion, [] {
        if (articulation_run.active) end_articulation_run();
        const unsigned int mechanism = KMC_get_current_mech_tag();
        const bool changed = solve_untyped_as_two(mechanism);
        with_type_restored(mechanism, changed, [] { KMP_init_solver(); });
        articulation_run.active = true;
        articulation_run.steps_taken = 0;
        return 0;
    });
}

// *count follows every step taken, also when a later step fails.
KXAPI int KX_MOTION_step_articulation(int steps, int* count) {
    if (steps == 0) return 0;
    return kx::frame(kx::motion, [&] {
        if (!articulation_run.active)
            mc::refuse(KX_MOTION_ERR_NO_ARTICULATION, "Step attempted without solver initialized", kSolveModule,
                       __LINE__);
        mc::need_pointer(count, kSolveModule, __LINE__);
        const int direction = steps > 0 ? kForward : kBackward;
        const long long todo = steps > 0 ? static_cast<long long>(steps) : -static_cast<long long>(steps);
        for (long long i = 0; i < todo; ++i) {
            int error = 0;
            kmp_ipc_step(direction, 0, &error);
            ++articulation_run.steps_taken;
            *count = articulation_run.steps_taken;
            if (error != 0) ERROR_internal(kSolveModule, __LINE__, "Unknown articulation error");
        }
        *count = articulation_run.steps_taken;
        return 0;
    });
}

KXAPI int KX_MOTION_terminate_articulation(void) {
    if (!articulation_run.active) return 0;
    return kx::frame(kx::motion, [] {
        end_articulation_run();
        return 0;
    });
}

KXAPI int KX_MOTION_calculate_static_equilibrium(void) {
    return kx::frame(kx::motion, [] {
        const unsigned int mechanism = KMC_get_current_mech_tag();
        const int type = KMC_ask_solver_type(mechanism);
        if (type != kSolvedType) KMC_set_solver_type(mechanism, kSolvedType);
        try {
            KMP_static_analysis();
        } catch (const host::HostError&) {
            if (type != kSolvedType) kx::release([&] { KMC_set_solver_type(mechanism, type); }, true);
            throw;
        }
        return 0;
    });
}

KXAPI int KX_MOTION_export_adams_res_file(const char* file_name) {
    return kx::frame(kx::motion, [&] {
        mc::need_pointer(file_name, kSolveModule, __LINE__);
        KMP_write_res_file(file_name);
        return 0;
    });
}

// ---- Results ----------------------------------------------------------------------

KXAPI int KX_MOTION_ask_trans_displacement_results(tag object, int component, int reference_frame, int* count,
                                                   double** values) {
    return result_query(object, kNoMotionType, component, reference_frame, count, values, KMC_RESULT_DISPLACEMENT,
                        ComponentTable::linear);
}

KXAPI int KX_MOTION_ask_rot_displacement_results(tag object, int component, int reference_frame, int* count,
                                                 double** values) {
    return result_query(object, kNoMotionType, component, reference_frame, count, values, KMC_RESULT_DISPLACEMENT,
                        ComponentTable::rotational);
}

KXAPI int KX_MOTION_ask_velocity_results(tag object, int motion_type, int component, int reference_frame, int* count,
                                         double** values) {
    return result_query(object, MotionType{true, motion_type}, component, reference_frame, count, values,
                        KMC_RESULT_VELOCITY, ComponentTable::linear);
}

KXAPI int KX_MOTION_ask_acceleration_results(tag object, int motion_type, int component, int reference_frame,
                                             int* count, double** values) {
    return result_query(object, MotionType{true, motion_type}, component, reference_frame, count, values,
                        KMC_RESULT_ACCELERATION, ComponentTable::linear);
}

KXAPI int KX_MOTION_ask_force_results(tag object, int component, int reference_frame, int* count, double** values) {
    return result_query(object, kNoMotionType, component, reference_frame, count, values, KMC_RESULT_FORCE,
                        ComponentTable::linear);
}

KXAPI int KX_MOTION_ask_torque_results(tag object, int component, int reference_frame, int* count, double** values) {
    return result_query(object, kNoMotionType, component, reference_frame, count, values, KMC_RESULT_FORCE,
                        ComponentTable::angular);
}
