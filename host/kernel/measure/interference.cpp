// Interference of two bodies and every hit of a ray (interference.h).
#include "host/kernel/measure/interference.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRep_Builder.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"

namespace hd = host::kernel::detail;

namespace {

// True when the face's middle lies on the boundary of `solid` (a solid).
bool on_boundary(const TopoDS_Face& face, const TopoDS_Shape& solid) {
    // Only a solid has a boundary in this sense. For two sheets neither test applies, so the faces
    // they share are kept.
    if (hd::body_type(solid) != ZQ_BODY_SOLID) return false;
    GProp_GProps p;
    BRepGProp::SurfaceProperties(face, p);
    BRepClass3d_SolidClassifier where(solid, p.CentreOfMass(), Precision::Confusion());
    return where.State() == TopAbs_ON;
}

// The pieces of the kernel's common of a and b: its solids, or else its
// faces as one sheet.
std::vector<TopoDS_Shape> common_pieces(const TopoDS_Shape& a, const TopoDS_Shape& b, bool* done) {
    // Solids are looked for first, and faces are considered only when there are none. An empty
    // result with *done true means that nothing is shared; with *done false the boolean failed.
    BRepAlgoAPI_Common common;
    TopTools_ListOfShape args, tools;
    args.Append(a);
    tools.Append(b);
    common.SetArguments(args);
    common.SetTools(tools);
    // Asks the boolean not to modify its arguments, which are used again below for the boundary
    // tests.
    common.SetNonDestructive(Standard_True);
    common.Build();
    *done = common.IsDone() && !common.HasErrors();
    std::vector<TopoDS_Shape> out;
    if (!*done) return out;
    for (TopExp_Explorer x(common.Shape(), TopAbs_SOLID); x.More(); x.Next()) out.push_back(x.Current());
    if (!out.empty()) return out;
    BRep_Builder build;
    TopoDS_Shell shell;
    build.MakeShell(shell);
    bool any = false;
    // Faces that only lie on a solid's boundary (a sheet on a face) touch it.
    for (TopExp_Explorer x(common.Shape(), TopAbs_FACE); x.More(); x.Next()) {
        if (on_boundary(TopoDS::Face(x.Current()), a) || on_boundary(TopoDS::Face(x.Current()), b)) continue;
        // All remaining faces go into one shell, connected or not, so a sheet cut into several
        // patches still comes back as one piece.
        build.Add(shell, x.Current());
        any = true;
    }
    // An empty shell is not handed on, so no body is made from a mere touch.
    if (any) out.push_back(shell);
    return out;
}

int new_body(const host::Call& call, const TopoDS_Shape& shape) {
    hd::BodyState b = hd::imported_body(call, shape);
    // The tag is read before the state is moved into commit, since b must not be relied on
    // afterwards.
    const int tag = b.tag;
    hd::commit(std::move(b), {}, false);
    return tag;
}

}  // namespace

// Works on copies of both bodies and gathers the tags of the new ones in made, which becomes the
// caller's array at the end. Mode 2 makes a body of each common piece, mode 1 two acorns at the
// closest points.
extern "C" void pxintf(const int* mode, const int* first, const int* second, int* n, int** yielded, int* ifail) {
    // These arguments are evaluated before the null checks that follow, so each pointer is tested
    // here before it is read.
    auto call = HOST_ENTRY(mode ? *mode : 0, first ? *first : 0, second ? *second : 0);
    call.need(mode, "the mode");
    call.need(first, "the first body");
    call.need(second, "the second body");
    call.need(n, "the count output");
    call.need(yielded, "the bodies output");
    call.need(ifail, "the failure output");
    *n = 0;
    *yielded = nullptr;
    *ifail = 0;
    int status;
    if (call.status(status)) {
        *ifail = status;
        return;
    }
    hd::ensure_started();
    // Tested before the copies, so an unknown mode costs no geometry work.
    if (*mode != 1 && *mode != 2) {
        *ifail = HOST_ERR_BAD_ARGUMENT;
        return;
    }
    // Copies: the kernel's algorithms mark the shapes they read, and the
    // model's shapes stay as they are.
    const TopoDS_Shape a = hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // The two flags ask for the geometry to be copied and the mesh to be left out.
        return BRepBuilderAPI_Copy(hd::require_body(call, *first)->shape, true, false).Shape();
    });
    const TopoDS_Shape b = hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        return BRepBuilderAPI_Copy(hd::require_body(call, *second)->shape, true, false).Shape();
    });
    // Declared outside the try so that the handler can see which bodies already exist.
    std::vector<int> made;
    try {
        if (*mode == 2) {
            bool done = false;
            const std::vector<TopoDS_Shape> pieces = common_pieces(a, b, &done);
            if (!done) {
                *ifail = KERNEL_ERR_NOT_DONE;
                return;
            }
            // Each body is committed as it is made, so an exception at the third piece finds two
            // already in place; the handler deletes them.
            for (const TopoDS_Shape& p : pieces) made.push_back(new_body(call, p));
        } else {
            BRepExtrema_DistShapeShape d(a, b);
            if (!d.IsDone()) {
                *ifail = KERNEL_ERR_NOT_DONE;
                return;
            }
            // The limit is ten times the kernel's confusion distance of 1e-7, that is 1e-6: a gap
            // of 5e-7 counts as contact, one of 2e-6 does not.
            if (d.NbSolution() > 0 && d.Value() <= 10 * Precision::Confusion()) {
                // Only the first solution is used, even if the same least distance occurs in
                // several places. The order puts the point on the first body first.
                for (const gp_Pnt& p : {d.PointOnShape1(1), d.PointOnShape2(1)}) {
                    const double xyz[3] = {p.X(), p.Y(), p.Z()};
                    int acorn = 0;
                    ZQ_BODY_make_acorn(xyz, &acorn);
                    made.push_back(acorn);
                }
            }
        }
    } catch (const Standard_Failure&) {
        for (int t : made) ZQ_ENTITY_delete(t);
        *ifail = KERNEL_ERR_NOT_DONE;
        return;
    }
    // No contact or no common material is a normal result: the count stays 0, the array null and
    // the failure code 0.
    if (made.empty()) return;
    *yielded = static_cast<int*>(SM_alloc(made.size() * sizeof(int)));
    std::memcpy(*yielded, made.data(), made.size() * sizeof(int));
    *n = static_cast<int>(made.size());
}

extern "C" void ZQ_FACE_ask_area(int face, double* area) {
    auto call = HOST_ENTRY(face, area);
    call.need(area, "the area output");
    hd::ensure_started();
    const TopoDS_Shape f = hd::shape_of(call, face);
    if (f.ShapeType() != TopAbs_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    *area = hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // The area is the mass of the surface at unit density.
        GProp_GProps p;
        BRepGProp::SurfaceProperties(f, p);
        return p.Mass();
    });
}

namespace host::kernel {

// Intersects the line with each face by itself so that every hit can name its face, then sorts the
// hits of all bodies together and thins out those at the same distance.
std::vector<RayHit> ray_hits(const std::vector<int>& bodies, const Ray& ray) {
    const Call call("ray_hits", nullptr);
    hd::ensure_started();
    const double len = std::sqrt(ray.along[0] * ray.along[0] + ray.along[1] * ray.along[1] +
                                 ray.along[2] * ray.along[2]);
    // The negated test also refuses a NaN length.
    if (!(len > 1e-300)) call.fail(HOST_ERR_BAD_ARGUMENT, "a ray without a direction");
    // Dividing by the length makes the line's parameter a true distance: the direction (3, 0, 4)
    // has length 5 and becomes (0.6, 0, 0.8).
    const gp_Lin line(gp_Pnt(ray.from[0], ray.from[1], ray.from[2]),
                      gp_Dir(ray.along[0] / len, ray.along[1] / len, ray.along[2] / len));
    std::vector<RayHit> hits;
    for (int body : bodies) {
        const hd::Body b = hd::require_body(call, body);
        hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
            for (TopExp_Explorer e(b->shape, TopAbs_FACE); e.More(); e.Next()) {
                const TopoDS_Face f = TopoDS::Face(e.Current());
                IntCurvesFace_ShapeIntersector meet;
                meet.Load(f, Precision::Confusion());
                // The lower limit 0 leaves out what lies behind the start; the upper one is in
                // effect no limit.
                meet.Perform(line, 0.0, 1e100);
                if (!meet.IsDone()) continue;
                for (int k = 1; k <= meet.NbPnt(); ++k) {
                    RayHit h;
                    h.face = b->tag_of(f);
                    const gp_Pnt p = meet.Pnt(k);
                    h.point = {p.X(), p.Y(), p.Z()};
                    h.distance = meet.WParameter(k);
                    double foot[3], normal[3];
                    // The hit is projected back onto its face to get the outward normal. If that
                    // fails the hit is still kept, with its normal left at zero.
                    if (face_point_and_normal(h.face, h.point.data(), foot, normal))
                        h.normal = {normal[0], normal[1], normal[2]};
                    hits.push_back(h);
                }
            }
        });
    }
    // Equal distances are ordered by face tag, so the result does not depend on the order in which
    // the bodies were given.
    std::sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.face < y.face;
    });
    // A ray through an edge meets both its faces at one point: once there.
    std::vector<RayHit> out;
    // Compares with the last hit kept, not the last one seen: 5, 5.0000005 and 7 give 5 and 7.
    // Distance alone decides, so faces of different bodies that meet at the same place also count
    // once.
    for (const RayHit& h : hits)
        if (out.empty() || h.distance - out.back().distance > 1e-6) out.push_back(h);
    return out;
}

}  // namespace host::kernel
