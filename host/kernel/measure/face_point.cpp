// The point of a face nearest a given point (face_point.h).
#include "host/kernel/measure/face_point.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "host/base/hook.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/kernel.h"

namespace host::kernel {

namespace hd = host::kernel::detail;

// Projects a point onto a face's underlying surface, limited to the face's parameter box, and
// evaluates the position and normal at the parameters found. The box is wider than the face's real
// boundary, so the answer can lie in a hole or outside a trimmed edge. Outputs are written only
// after the last test, which is why a false return leaves them untouched.
bool face_point_and_normal(int face, const double near[3], double point[3], double normal[3]) {
    const host::Call call("face_point_and_normal", nullptr);
    const hd::Loc* loc = hd::locate(face);
    if (!loc || loc->cls != ZQ_CLASS_FACE) return false;
    try {
        const TopoDS_Shape shape = hd::shape_of(call, face);
        if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) return false;
        const TopoDS_Face f = TopoDS::Face(shape);
        const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
        double u0, u1, v0, v1;
        BRepTools::UVBounds(f, u0, u1, v0, v1);
        GeomAPI_ProjectPointOnSurf project(gp_Pnt(near[0], near[1], near[2]), s, u0, u1, v0, v1);
        // A projection needs a perpendicular foot inside the box. For a flat patch from 0 to 10, a
        // point above 15 has none, and the answer is false rather than the nearest border point.
        if (!project.IsDone() || project.NbPoints() == 0) return false;
        double u = 0, v = 0;
        project.LowerDistanceParameters(u, v);
        const BRepAdaptor_Surface a(f);
        BRepLProp_SLProps props(a, u, v, 1, 1e-9);
        if (!props.IsNormalDefined()) return false;
        gp_Dir n = props.Normal();
        // The surface's normal knows nothing of the face's orientation, so a reversed face needs
        // the opposite sign.
        if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
        const gp_Pnt p = props.Value();
        point[0] = p.X();
        point[1] = p.Y();
        point[2] = p.Z();
        normal[0] = n.X();
        normal[1] = n.Y();
        normal[2] = n.Z();
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

}  // namespace host::kernel
