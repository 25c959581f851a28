// The numerical part of the kinematics service (host/apps/motion/
// kinematics.h): rigid bodies placed by a rotation and a translation, joint
// and driver constraints, Newton's method on them, velocities,
// accelerations, driver loads by virtual work and static equilibrium.
// Nothing here knows the model's objects: kinematics.cpp builds a Model from
// the mechanism and keeps what comes out.
//
// Coordinates. A body's placement maps its modelled coordinates to the
// world: x = R s + p (the identity where it was modelled). Small motions of
// a body are (dp, L dtheta): a translation of its placement and a rotation
// dtheta about the world axes (R becomes exp(dtheta) R), the rotation scaled
// by the mechanism's size L (mm) so that every unknown is a length and every
// constraint residual a length too (direction and angle rows are multiplied
// by L).
#ifndef HOST_APPS_MOTION_KINEMATICS_SOLVER_H
#define HOST_APPS_MOTION_KINEMATICS_SOLVER_H

#include <array>
#include <vector>

namespace host::kine {

using Vec3 = std::array<double, 3>;

struct Pose {
    std::array<double, 9> r{1, 0, 0, 0, 1, 0, 0, 0, 1};  // rotation, row by row
    Vec3 p{0, 0, 0};
};

enum class JointKind { revolute, slider, cylindrical, screw, universal, spherical, planar, gear, rack };

struct JointModel {
    JointKind kind = JointKind::revolute;
    int body[2] = {-1, -1};  // -1: the ground
    Vec3 origin{0, 0, 0};    // modelled coordinates (both bodies)
    Vec3 axis{0, 0, 1};      // unit
    double value = 0;        // screw: lead (mm per turn); gear: ratio; rack: mm per radian
    int coupled[2] = {-1, -1};  // gear and rack: the joints they couple (indices)
};

struct BodyModel {
    bool fixed = false;  // held where it is placed
    double mass = 0;
    Vec3 centre{0, 0, 0};  // modelled coordinates
};

struct DriverModel {
    int joint = 0;
    bool rotational = true;  // radians about the joint's axis, else mm along it
    double speed = 0;        // rad/s or mm/s
};

struct Settings {
    double max_turn = 0.1;  // rad: the largest rotation of a body in one sub-step
    double tolerance = 1e-6;  // mm: the largest constraint residual accepted
    int bisections = 10;      // halvings of a sub-step that does not converge
    int newton = 50;          // Newton iterations of one solve
    int statics = 50;         // iterations of static equilibrium
};

struct Model {
    std::vector<BodyModel> bodies;
    std::vector<JointModel> joints;
    std::vector<DriverModel> drivers;
    Vec3 gravity{0, 0, 0};
    double size = 1;  // L, mm
};

// Velocities and accelerations of a body: of the point of the body at its
// modelled origin (the placement's translation) and its rotation, world axes.
struct Motion {
    Vec3 v{0, 0, 0}, w{0, 0, 0}, a{0, 0, 0}, alpha{0, 0, 0};
};

class Solver {
public:
    Solver(Model model, Settings settings, std::vector<Pose> start);

    const std::vector<Pose>& poses() const { return poses_; }
    const Model& model() const { return model_; }
    // The drivers' values now (rad or mm) and their targets.
    double driver_value(int d) const;
    // Meets the constraints with every driver held at its target; false
    // (placement as it was) when Newton does not converge.
    bool assemble();
    // Moves every driver's target to target(d) in sub-steps (so that no body
    // turns more than max_turn in one, found from the velocities at the
    // start), halving a sub-step that fails up to `bisections` times. False,
    // with the placement of the last converged sub-step, when it fails.
    bool move_to(const std::vector<double>& targets);
    // Batch: targets start + speed t.
    void set_start_values();
    std::vector<double> targets_at(double t) const;
    // Velocities and accelerations now, the drivers at their speeds.
    std::vector<Motion> motions();
    // Force or torque each driver exerts to hold the mechanism against
    // gravity, quasi-statically: -sum m g . dc/dq of its coordinate.
    std::vector<double> driver_loads();
    // Static equilibrium: moves the bodies not held by the drivers to least
    // potential energy. False when it does not converge.
    bool equilibrium();
    double potential() const;

private:
    int nvar() const { return static_cast<int>(free_.size()) * 6; }
    void residual(const std::vector<Pose>& q, std::vector<double>& c) const;
    void jacobian(const std::vector<Pose>& q, std::vector<double>& jac, int& rows) const;
    std::vector<Pose> moved(const std::vector<Pose>& q, const std::vector<double>& dx, double f) const;
    bool newton(std::vector<Pose>& q) const;
    std::vector<double> solve_rates(const std::vector<Pose>& q, const std::vector<double>& rhs) const;
    double joint_angle(const std::vector<Pose>& q, int j, double near) const;
    double joint_slide(const std::vector<Pose>& q, int j) const;
    void remember_angles();

    Model model_;
    Settings settings_;
    std::vector<Pose> poses_;
    std::vector<int> free_;         // bodies that move, in order
    std::vector<int> var_of_;       // body -> first unknown or -1
    std::vector<double> targets_;   // per driver
    std::vector<double> start_;     // per driver, the batch's start values
    std::vector<double> angle_ref_; // per joint, the last angle (unwrapping)
    int rows_ = 0;
};

// Rotation helpers.
std::array<double, 4> quaternion_of(const std::array<double, 9>& r);  // w, x, y, z
Vec3 rotation_vector_of(const std::array<double, 9>& r);               // axis x angle (rad)

}  // namespace host::kine

#endif
