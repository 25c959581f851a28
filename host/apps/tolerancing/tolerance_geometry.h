// The geometry behind the tolerancing checks: what the faces of a tolerance
// feature are (planes, cylinders ...), whether they make a feature of size
// and its size, whether they lie in one plane, and how two sets of faces
// are oriented to each other. Read from the solid kernel's surfaces of the
// face objects; lengths within the modelling distance tolerance and angles
// within the modelling angle tolerance (srfc1_, host/numeric/tolerances.h).
//
// None of these routines journals a call or raises: a tag that is no face
// (or a face whose surface the kernel cannot answer) has no geometry, and
// the answers treat it as a face of no kind.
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

// True when the faces have a depth: all planar (a planar feature), or
// cylinders on one axis with at least one planar face across it (a hole
// with its floor).
bool has_depth(const std::vector<unsigned int>& faces);

// Fills the record as TOL_FEAT_ask_tolerance_data does for a feature of
// these faces (its blocks from SM_alloc; TOL_FEAT_free_tolerance_data
// releases them): the faces, their surface types (0 for a tag that is no
// face), the datum flag as given, and the size of a feature of size.
void fill_tolerance_data(const std::vector<unsigned int>& faces, bool is_datum, TOL_FEAT_tolerance_data_s* data);

}  // namespace host::tolerancing

#endif
