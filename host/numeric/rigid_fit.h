// Fitting a rigid motion to geometric relations: the Levenberg-Marquardt
// least-squares method, and on it the placement of one moving body by
// relations between its geometry and fixed geometry, with the freedoms that
// the relations leave.
//
// Pure mathematics: geometry comes in as points, directions and radii; the
// callers read it from their own objects. Lengths are in any one unit (the
// tolerance of a solved fit is 1e-6 of it), angles of relations in degrees.
#ifndef HOST_NUMERIC_RIGID_FIT_H
#define HOST_NUMERIC_RIGID_FIT_H

#include <functional>
#include <vector>

namespace hostnum {

// ---- Levenberg-Marquardt ----

// Fills r (m values) from x (n values).
using ResidualFunction = std::function<void(const double* x, double* r)>;

struct LmOptions {
    int max_iterations = 400;
    double step_tolerance = 1e-13;      // relative step that ends the search
    double gradient_tolerance = 1e-14;  // |J^T r| (max) that ends it
};

struct LmResult {
    bool converged = false;  // a minimum was reached (false: iterations ran out)
    int iterations = 0;
    double max_residual = 0;  // the largest |r_i| at x
};

// Minimises the sum of squares of f's m residuals over n unknowns from the
// start x (updated in place). The Jacobian is taken by central differences.
LmResult levenberg_marquardt(int n, int m, const ResidualFunction& f, double* x, const LmOptions& options = {});

// ---- Geometry of relations ----

enum class Shape {
    point,     // point
    line,      // point on it, direction
    plane,     // point on it, normal (the side it faces)
    sphere,    // centre, radius
    cylinder,  // point of the axis, axis direction, radius
    cone,      // point of the axis, axis direction (only its axis is used)
};

struct Geometry {
    Shape shape = Shape::point;
    double point[3] = {0, 0, 0};
    double direction[3] = {0, 0, 1};
    double radius = 0;
};

enum class Relation {
    mate,           // coincident, facing each other (planes: opposed normals)
    align,          // coincident, the same way (planes: equal normals)
    distance,       // at `value` apart (planes: parallel, signed along the fixed normal)
    angle,          // `value` degrees between directions (sub 0: signed about second_to's direction)
    parallel,       // directions parallel
    perpendicular,  // directions at right angles
    centre,         // sub 1: from midway of to and second_to; 2: to midway of the two from; 3: both midways
    tangent,        // touching (planes: as mate; round shapes by their radii)
};

struct RelationSpec {
    Relation relation = Relation::mate;
    int sub_type = 0;
    Geometry from, to;                // from moves with the body, to stays
    Geometry second_from, second_to;  // centre and signed angle
    double value = 0;
};

// Whether a relation takes the shapes (second objects included where it
// uses them). The solver refuses the others.
bool relation_takes(const RelationSpec& spec);

struct RigidFit {
    int outcome = 0;  // 1 solved, 2 a minimum above the tolerance (inconsistent), 0 refused or no convergence
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // the motion: rotation, translation in 3, 7, 11
    double max_residual = 0;
    // The freedoms left at the fit: translation directions, rotation axes,
    // and a point on the first rotation axis (the moved centre of the
    // geometry when there is none).
    int translations = 0;
    double translation[3][3] = {};
    int rotations = 0;
    double rotation[3][3] = {};
    double point[3] = {0, 0, 0};
};

// The tolerance of a solved fit (largest residual).
inline constexpr double kRigidFitTolerance = 1e-6;

// Moves the body of the from geometry to satisfy the relations.
RigidFit fit_rigid_motion(const std::vector<RelationSpec>& relations);

}  // namespace hostnum

#endif
