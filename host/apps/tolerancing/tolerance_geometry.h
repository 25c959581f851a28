// The geometry behind the tolerancing checks: what the faces of a tolerance
// feature are (planes, cylinders ...), whether they make a feature of size
// and its size, whether they lie in one plane, and how two sets of faces
// are oriented to each other. Read from the solid kernel's surfaces of the
// face objects; lengths within the modelling distance tolerance and angles
// within the modelling angle tolerance (srfc1_, host/numeric/tolerances.h).
//
// The routines of face geometry journal no call and never raise: a tag
// that is no face (or a face whose surface the kernel cannot answer) has no
// geometry, and the answers treat it as a face of no kind. The measures
// (distances between walls, depths) ask the kernel's routines: see below.
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_GEOMETRY_H
#define HOST_APPS_TOLERANCING_TOLERANCE_GEOMETRY_H

#include <array>
#include <optional>
#include <vector>

struct TOL_FEAT_tolerance_data_s;

namespace host::tolerancing {

using Vec3 = std::array<double, 3>;

// A face's surface as the checks read it: the kernel's surface type
// (ZQ_SURF_), a point (of the plane; of the axis of a revolved surface), the
// unit outward normal of a plane (the face's side) or the unit axis of a
// revolved surface, and its radius (a cylinder's, a cone's base radius, a
// sphere's).
struct FaceGeometry {
    int kind = 0;
    Vec3 point{};
    Vec3 direction{};
    double radius = 0;
};

// The geometry of a face object; none for a tag that is no face.
std::optional<FaceGeometry> face_geometry(unsigned int face);

// The size of a feature of size made of the faces: cylindrical faces all on
// one axis with one radius give the diameter; planar faces that lie in
// exactly two parallel planes, each plane's faces facing one way and the two
// planes facing opposite ways (the two walls of a slot or of a tab), give
// the distance between the planes. None for anything else (no faces, mixed
// kinds, one plane, planes not parallel, walls that face the same way).
std::optional<double> size_of_faces(const std::vector<unsigned int>& faces);

// True when there are faces, all planar, and all in one plane.
bool faces_coplanar(const std::vector<unsigned int>& faces);

// What orients a set of faces: a plane (all faces planar with parallel
// normals) or an axis (all faces cylindrical or conical with parallel
// axes), with its unit direction (the normal or the axis, either sense).
struct Orientation {
    bool axis = false;
    Vec3 direction{};
};
std::optional<Orientation> orientation_of(const std::vector<unsigned int>& faces);

// The relation (TOL_RELATION_) of the faces `feature` to the faces `datum`:
// SAME for the same set of faces; NONE when either set has no orientation;
// otherwise the elements compared as geometry does: two planes or two axes
// are parallel when their directions are, perpendicular when their
// directions are; an axis and a plane are parallel when the axis lies along
// the plane (perpendicular to its normal) and perpendicular when the axis
// runs along the normal; any other angle is INCLINED.
int relation_of(const std::vector<unsigned int>& feature, const std::vector<unsigned int>& datum);

// True when the faces may make a stepped shaft or hole: planar and
// cylindrical faces only, at least two cylinders, all on one axis, and
// every plane across that axis (its normal along it).
bool stepped_faces(const std::vector<unsigned int>& faces);

// ---- Measured by the solid kernel ----------------------------------------
// The routines below also ask the kernel's measuring routines (closest
// distances, extreme points, the faces next to a face): a failure of the
// kernel raises its host error; geometry that gives no answer answers none.

// The smallest distance between a face of `one` and a face of `two`, the
// kernel's closest distance between the faces themselves (not their
// planes); faces without a kernel face are passed over. None when either
// set has no such face.
std::optional<double> distance_between(const std::vector<unsigned int>& one, const std::vector<unsigned int>& two);

// True for a cylindrical face whose normal points to its axis: the wall of
// a hole, not of a shaft (the face's own normal, with its sense, at the
// middle of its parameter box).
bool faces_its_axis(unsigned int face);

// The depth of the faces:
//   - a hole: cylindrical faces on one axis, each facing the axis, with
//     only planar faces across the axis besides. Its bottom is a planar
//     face across the axis among the faces, or else one next to the
//     hole's cylinders in the body where they end (not a shoulder that a
//     narrower cylinder of the faces runs past), whose outward normal
//     points into the hole: the depth is how far the cylinders reach along that normal
//     above the bottom's plane (from the entry face to the bottom; of
//     several bottoms, the deepest). A plane at an end of a through hole
//     gives 0 or points away: no bottom. Without a planar bottom, a drill
//     tip (a cone next to the cylinders, on their axis, narrowing away from
//     them) ends the hole: the depth runs from the entry to the shoulder
//     where the cylinders end, as a hole's depth is dimensioned.
//   - planar faces: a floor with every other face across it (at least one
//     wall), when exactly one face makes such a floor and the walls rise
//     above it: how far the walls reach along the floor's outward normal
//     above its plane (a pocket's or slot's depth); or faces in exactly two
//     parallel planes all facing one way (the two levels of a step): the
//     distance between the planes.
// None for anything else: a through hole, a shaft, one plane, mixed kinds.
std::optional<double> depth_of_faces(const std::vector<unsigned int>& faces);

// True when the faces may have a depth: all planar (a planar feature),
// cylinders on one axis with at least one planar face across it (a hole
// with its floor), or cylinders alone whose depth can be measured (a blind
// hole by its wall: depth_of_faces).
bool has_depth(const std::vector<unsigned int>& faces);

// Fills the record as TOL_FEAT_ask_tolerance_data does for a feature of
// these faces (its blocks from SM_alloc; TOL_FEAT_free_tolerance_data
// releases them): the faces, their surface types (0 for a tag that is no
// face), the datum flag as given, and the size of a feature of size.
void fill_tolerance_data(const std::vector<unsigned int>& faces, bool is_datum, TOL_FEAT_tolerance_data_s* data);

}  // namespace host::tolerancing

#endif
