// The facet service's mesher (facet_mesh.h): the kernel's incremental
// mesher on a copy of the body's shape.
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeExtend.hxx>
#include <ShapeUpgrade_FaceDivideArea.hxx>
#include <ShapeUpgrade_ShapeDivideArea.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>

#include "host/kernel/engine/brep.h"
#include "host/kernel/mesh/facet_mesh.h"

namespace hd = host::kernel::detail;

namespace host::kernel {

namespace {

// Triangles a patch is given when a large curved face is meshed in pieces.
constexpr double kPatchTriangles = 2000.0;

// The area of the patches a face is cut into before meshing, 0 to mesh it
// whole. The mesher's time grows faster than the number of triangles of a
// face, so a curved face that would take many triangles is meshed as
// patches of about kPatchTriangles each: the patches share their cut edges,
// whose points the mesher places once, so the triangles of neighbouring
// patches meet as those of one face would. The triangles' size is
// estimated from the largest curvature sampled over the face: an edge of
// length h deviates from a surface of curvature k by about k h^2 / 8, and
// turns by k h.
double patch_area(const TopoDS_Face& face, double chord, double angle) {
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() == GeomAbs_Plane) return 0;
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    constexpr int kSamples = 8;
    double k_max = 0;
    BRepLProp_SLProps props(surface, 2, 1e-9);
    for (int i = 0; i <= kSamples; ++i) {
        for (int j = 0; j <= kSamples; ++j) {
            props.SetParameters(u0 + (u1 - u0) * i / kSamples, v0 + (v1 - v0) * j / kSamples);
            if (!props.IsCurvatureDefined()) continue;
            k_max = std::max({k_max, std::abs(props.MaxCurvature()), std::abs(props.MinCurvature())});
        }
    }
    if (!(k_max > 1e-12)) return 0;
    const double h = std::min(std::sqrt(8.0 * chord / k_max), angle / k_max);
    const double triangle = std::sqrt(3.0) / 4.0 * h * h;
    GProp_GProps area;
    BRepGProp::SurfaceProperties(face, area);
    if (!(triangle > 0) || area.Mass() / triangle <= 2.0 * kPatchTriangles) return 0;
    return kPatchTriangles * triangle;
}

// Cuts each face by its own patch area (patch_area); faces meshed whole
// are left as they are.
class PatchFaceDivide : public ShapeUpgrade_FaceDivideArea {
public:
    PatchFaceDivide(double chord, double angle) : chord_(chord), angle_(angle) {}
    Standard_Boolean Perform() override {
        const double limit = patch_area(myFace, chord_, angle_);
        if (limit <= 0) {
            myResult = myFace;
            myStatus = ShapeExtend::EncodeStatus(ShapeExtend_OK);
            return Standard_False;
        }
        MaxArea() = limit;
        return ShapeUpgrade_FaceDivideArea::Perform();
    }

private:
    double chord_, angle_;
};

class PatchShapeDivide : public ShapeUpgrade_ShapeDivideArea {
public:
    PatchShapeDivide(const TopoDS_Shape& shape, double chord, double angle)
        : ShapeUpgrade_ShapeDivideArea(shape), chord_(chord), angle_(angle) {}

protected:
    Handle(ShapeUpgrade_FaceDivide) GetSplitFaceTool() const override {
        return new PatchFaceDivide(chord_, angle_);
    }

private:
    double chord_, angle_;
};

}  // namespace

std::vector<MeshFace> mesh_body(int body, double chord, double angle, bool patches) {
    const Call call("FACET_facet_body", nullptr);
    hd::ensure_started();
    const hd::Body b = hd::require_body(call, body);
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // The mesher stores its triangles in the shape's faces: a copy keeps
        // the body as it is.
        TopoDS_Shape shape = BRepBuilderAPI_Copy(b->shape).Shape();
        if (!(chord > 0)) {
            Bnd_Box box;
            BRepBndLib::Add(shape, box);
            double x0, y0, z0, x1, y1, z1;
            box.Get(x0, y0, z0, x1, y1, z1);
            chord = std::max({x1 - x0, y1 - y0, z1 - z0}) * 1e-3;
            if (!(chord > 0)) chord = 1e-3;
        }
        if (!(angle > 0)) angle = 0.5;
        // The copy's faces in the same order as the body's.
        TopTools_IndexedMapOfShape copied;
        TopExp::MapShapes(shape, TopAbs_FACE, copied);
        // Large curved faces cut into patches (patch_area); the cut shape's
        // history names the pieces of each face. A cut that fails leaves
        // the faces whole.
        Handle(ShapeBuild_ReShape) pieces;
        if (patches) {
            PatchShapeDivide divide(shape, chord, angle);
            if (divide.Perform() && divide.Status(ShapeExtend_DONE) && !divide.Status(ShapeExtend_FAIL)) {
                shape = divide.Result();
                pieces = divide.GetContext();
            }
        }
        BRepMesh_IncrementalMesh mesher(shape, chord, Standard_False, angle, Standard_False);
        if (!mesher.IsDone()) call.fail(KERNEL_ERR_EXCEPTION, "the mesher failed");
        std::vector<MeshFace> out;
        const std::vector<hd::Sub>& faces = b->named().faces;
        const auto add_face = [&](const TopoDS_Face& f, int i) {
            MeshFace m;
            if (static_cast<std::size_t>(i - 1) < faces.size()) m.face = faces[i - 1].object;
            TopLoc_Location loc;
            Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(f, loc);
            if (tri.IsNull()) call.fail(KERNEL_ERR_EXCEPTION, "face %d was not meshed", i);
            const gp_Trsf t = loc.Transformation();
            const bool reversed = f.Orientation() == TopAbs_REVERSED;
            // The normal of the face (outwards: the face's orientation
            // counts) at each vertex's parameters.
            const BRepGProp_Face normals(f);
            for (int k = 1; k <= tri->NbNodes(); ++k) {
                const gp_Pnt p = tri->Node(k).Transformed(t);
                m.points.push_back({p.X(), p.Y(), p.Z()});
                gp_Vec n(0, 0, 0);
                if (tri->HasUVNodes()) {
                    const gp_Pnt2d uv = tri->UVNode(k);
                    m.params.push_back({uv.X(), uv.Y()});
                    gp_Pnt on;
                    normals.Normal(uv.X(), uv.Y(), on, n);
                } else {
                    m.params.push_back({0, 0});
                }
                if (n.Magnitude() > 1e-12) n.Normalize();
                m.normals.push_back({n.X(), n.Y(), n.Z()});
            }
            for (int k = 1; k <= tri->NbTriangles(); ++k) {
                int a, bb, c;
                tri->Triangle(k).Get(a, bb, c);
                if (reversed) std::swap(bb, c);
                m.triangles.push_back({a - 1, bb - 1, c - 1});
            }
            out.push_back(std::move(m));
        };
        for (int i = 1; i <= copied.Extent(); ++i) {
            const TopoDS_Face& f = TopoDS::Face(copied(i));
            if (pieces.IsNull()) {
                add_face(f, i);
                continue;
            }
            for (TopExp_Explorer e(pieces->Value(f), TopAbs_FACE); e.More(); e.Next()) add_face(TopoDS::Face(e.Current()), i);
        }
        return out;
    });
}

const void* body_version(int body) {
    const hd::Body b = hd::find_body(body);
    return b ? static_cast<const void*>(b->shape.TShape().get()) : nullptr;
}

}  // namespace host::kernel
