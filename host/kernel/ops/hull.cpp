// Convex hulls of points (hull.h): the hull is Qhull's; its facets become
// the planar faces of a solid.
#include "host/kernel/ops/hull.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
// A const at namespace scope has internal linkage unless an earlier declaration says extern, so
// this line lets other files name the constant defined below.
extern const StepKind hull;
}  // namespace steps

namespace {

// The facets of the convex hull of the points, each its corners in order
// around it (3 doubles each); empty when Qhull finds no hull (points that
// span no volume).
std::vector<std::vector<double>> hull_facets(const std::vector<double>& points) {
    // Qhull takes a writable array, and the vertices it reports point into it, so this copy must
    // outlive the reading of the facets.
    std::vector<coordT> coords(points.begin(), points.end());
    // Qhull writes its complaints to a stream: none is wanted here, the
    // caller's code says what failed.
    const std::unique_ptr<FILE, int (*)(FILE*)> quiet(std::fopen("/dev/null", "w"), &std::fclose);
    qhT qh_qh;
    qhT* qh = &qh_qh;
    // The qhT is uninitialised stack memory: it has to be cleared before qh_new_qhull uses it.
    qh_zero(qh, quiet.get());
    // Without Qt, facets that Qhull merges are not triangulated: a cube's 8 corners give 6 facets
    // of 4 corners, not 12 triangles.
    char flags[] = "qhull Qs";
    const int exit_code = qh_new_qhull(qh, 3, static_cast<int>(coords.size() / 3), coords.data(), False, flags,
                                       nullptr, quiet.get());
    std::vector<std::vector<double>> facets;
    if (exit_code == 0) {
        facetT* facet;
        // qh_facet3vertex puts the corners in order around the facet, in a temporary set that must
        // be freed before the next one is taken.
        FORALLfacets {
            setT* vertices = qh_facet3vertex(qh, facet);
            std::vector<double> corners;
            vertexT* vertex;
            vertexT** vertexp;
            FOREACHvertex_(vertices) corners.insert(corners.end(), vertex->point, vertex->point + 3);
            qh_settempfree(qh, &vertices);
            facets.push_back(std::move(corners));
        }
    }
    // Runs after a failed hull too. The long blocks go first, then the short ones with the
    // allocator itself.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    return facets;
}

void hull(const Call& call, Step& step, const TopoDS_Shape&, const Named*) {
    const std::vector<double>& p = step.p;
    need_finite(call, p);
    // Twelve numbers are four points, the fewest that can span a volume.
    if (p.size() % 3 != 0 || p.size() < 12) call.fail(KERNEL_ERR_DEGENERATE, "a hull of %zu numbers", p.size());
    const std::vector<std::vector<double>> facets = hull_facets(p);
    if (facets.size() < 4) call.fail(KERNEL_ERR_DEGENERATE, "the points span no volume");
    // Each facet is built with edges of its own; sewing joins those that coincide within the
    // tolerance into shared edges.
    BRepBuilderAPI_Sewing sewing(kLinear * 10);
    for (const std::vector<double>& corners : facets) {
        BRepBuilderAPI_MakePolygon polygon;
        for (std::size_t i = 0; i < corners.size(); i += 3) polygon.Add(point(&corners[i]));
        // The first corner is not repeated at the end, so Close adds the last side.
        polygon.Close();
        if (!polygon.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "a facet of the hull cannot be bounded");
        BRepBuilderAPI_MakeFace face(polygon.Wire(), Standard_True);
        if (!face.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "a facet of the hull is not planar");
        sewing.Add(face.Face());
    }
    sewing.Perform();
    TopoDS_Shape shape = sewing.SewedShape();
    // Sewing may wrap its shell in a compound; the first shell is taken out for solid_if_closed.
    if (shape.ShapeType() == TopAbs_COMPOUND) {
        TopExp_Explorer shell(shape, TopAbs_SHELL);
        if (shell.More()) shape = shell.Current();
    }
    shape = solid_if_closed(shape);
    if (shape.ShapeType() != TopAbs_SOLID) call.fail(KERNEL_ERR_NOT_DONE, "the facets of the hull do not close");
    // A negative volume means the faces point inward; reversing turns them outward.
    if (signed_volume(shape) < 0) shape.Reverse();
    need_valid(call, shape);
    finish_step(step, shape, {}, nullptr);
}

}  // namespace

namespace steps {
// The hd:: is needed: inside steps, a bare hull would name this constant, not the function.
const StepKind hull = {122, "hull", hd::hull, kStepFromNumbers};
}  // namespace steps

const StepKindRegistration registered{steps::hull};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_make_hull(int n, const double points[], int* body) {
    auto call = HOST_ENTRY(n, points, body);
    call.need(body, "the body output");
    if (n < 4) call.fail(KERNEL_ERR_DEGENERATE, "a hull of %d points", n);
    call.need(points, "the points");
    *body = make_body(call, step_of(steps::hull, std::vector<double>(points, points + 3 * static_cast<std::size_t>(n))));
}

}  // extern "C"
