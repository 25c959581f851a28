// Faces of their own for face objects (see held_faces.h).
#include "host/kernel/engine/held_faces.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Tool.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>

#include "host/kernel/engine/brep.h"

namespace hd = host::kernel::detail;

namespace {

gp_XYZ xyz(const double* v) { return {v[0], v[1], v[2]}; }

// The kernel surface of a face object's kernel face (null: none).
Handle(Geom_Surface) surface_of_object(unsigned int object) {
    const int tag = host::kernel::entity_of(object);
    const hd::Loc* l = tag ? hd::locate(tag) : nullptr;
    if (!l || l->cls != ZQ_CLASS_FACE) return nullptr;
    const hd::Body b = hd::find_body(l->body);
    // This is the surface alone, without the face's orientation: an offset built on it moves along
    // the surface's normal even where the face is reversed.
    return BRep_Tool::Surface(TopoDS::Face(b->named().faces[l->index].shape));
}

// The kernel's surface of the data (null when it cannot be built; throws
// the kernel's construction errors).
Handle(Geom_Surface) make_surface(const host::kernel::HeldSurface& s, bool with_base) {
    // Offsets are handled before the frame is built, since they take their position from the base
    // and not from origin, axis and ref. Without with_base they give null, so held_surface_point
    // answers false for them.
    if (s.kind == ZQ_SURF_OFFSET) {
        if (!with_base) return nullptr;
        const Handle(Geom_Surface) base = surface_of_object(s.base);
        return base.IsNull() ? nullptr : new Geom_OffsetSurface(base, s.distance);
    }
    // gp_Dir normalises, so the lengths of axis and ref do not matter, but a zero vector throws.
    // The frame keeps the axis and makes ref perpendicular to it: axis (0, 0, 2) with ref (1, 0,
    // 1) gives X = (1, 0, 0).
    const gp_Ax3 frame(gp_Pnt(xyz(s.origin)), gp_Dir(xyz(s.axis)), gp_Dir(xyz(s.ref)));
    switch (s.kind) {
        case ZQ_SURF_PLANE: return new Geom_Plane(frame);
        case ZQ_SURF_CYLINDER: return new Geom_CylindricalSurface(frame, s.radii[0]);
        // The constructor takes the half angle before the radius, the reverse of their order in
        // radii.
        case ZQ_SURF_CONE: return new Geom_ConicalSurface(frame, s.radii[1], s.radii[0]);
        case ZQ_SURF_SPHERE: return new Geom_SphericalSurface(frame, s.radii[0]);
        case ZQ_SURF_TORUS: return new Geom_ToroidalSurface(frame, s.radii[0], s.radii[1]);
        default: return nullptr;
    }
}

bool (*face_keeper)(unsigned int) = nullptr;

}  // namespace

namespace host::kernel::detail {

// Wraps the face in a one-face body with fresh tags for body, face and edges. Only the face is
// tied to the object; the edges are recorded with object 0.
void hold_face_copy(const TopoDS_Shape& face, unsigned int object) {
    BodyState b;
    b.tag = new_tag();
    b.shape = face;
    b.edit_named().faces.push_back({new_tag(), face, object});
    TopTools_IndexedMapOfShape edges;
    // The map lists a shared edge once, so the seam of a full cylinder, which bounds its face
    // twice, gets one tag. Its indices start at 1.
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) b.edit_named().edges.push_back({new_tag(), edges(i), 0});
    name_small(b, nullptr);
    // The state is moved away here, so everything that fills it has to come before.
    hold(std::move(b), object);
}

bool keeps_face(unsigned int object) { return face_keeper != nullptr && face_keeper(object); }

}  // namespace host::kernel::detail

namespace host::kernel {

// The new face is built completely before hold_face_copy is called, so each failure return leaves
// whatever the object held in place.
bool hold_face(unsigned int object, const HeldSurface& s) {
    hd::ensure_started();
    // A face of a body of the model has its kernel face already.
    if (const int tag = entity_of(object); tag && !is_held_sheet(body_of(tag))) return false;
    TopoDS_Face face;
    try {
        const Handle(Geom_Surface) surface = make_surface(s, true);
        if (surface.IsNull()) return false;
        // The tolerance decides when a boundary curve has shrunk to a point, as at a sphere's
        // pole, and becomes a degenerated edge.
        BRepBuilderAPI_MakeFace make(surface, s.box[0], s.box[1], s.box[2], s.box[3], Precision::Confusion());
        if (!make.IsDone()) return false;
        face = make.Face();
    } catch (...) {
        return false;
    }
    // Only the face's orientation flips; the surface and its parameters stay as given.
    if (!s.sense) face.Reverse();
    hd::hold_face_copy(face, object);
    return true;
}

void set_face_keeper(bool (*keeper)(unsigned int object)) { face_keeper = keeper; }

void drop_held_face(unsigned int object) { hd::drop_held(object); }

bool is_held_sheet(int body) {
    const hd::Body b = hd::find_body(body);
    // A tag that finds no body answers false.
    return b && hd::is_held(*b);
}

// Writes the point only on success. For a cylinder of radius 5 on the default frame, u = 0 and v =
// 3 give (5, 0, 3).
bool held_surface_point(const HeldSurface& s, double u, double v, double point[3]) {
    hd::ensure_started();
    try {
        const Handle(Geom_Surface) surface = make_surface(s, false);
        if (surface.IsNull()) return false;
        const gp_Pnt p = surface->Value(u, v);
        point[0] = p.X();
        point[1] = p.Y();
        point[2] = p.Z();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace host::kernel
