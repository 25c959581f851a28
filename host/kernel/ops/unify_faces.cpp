// The kernel's joining of faces of one surface (unify_faces.h).
#include "host/kernel/ops/unify_faces.h"

#include <BRepTools_History.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>

#include <vector>

#include "host/base/services/error.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail::steps {
extern const StepKind unify_faces;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {

namespace {

// step.p: 1 to join the boundary's edges too, 0 to keep them, then the tags
// of the boundary's edges kept all the same; step.refs: the faces to join
// (none: every face of the body).
void unify_faces_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    TopTools_MapOfShape chosen;
    if (step.refs.empty()) {
        for (TopExp_Explorer f(before, TopAbs_FACE); f.More(); f.Next()) chosen.Add(f.Current());
    } else {
        for (const TopoDS_Shape& f : faces_by_tag(call, before_named, step.refs)) chosen.Add(f);
    }
    if (step.p.empty()) call.fail(KERNEL_ERR_BAD_PARAMETER, "a join of faces takes its mode");
    const bool join_boundary = step.p[0] != 0;
    TopTools_MapOfShape kept;
    if (step.p.size() > 1) {
        const std::vector<int> tags(step.p.begin() + 1, step.p.end());
        for (const TopoDS_Shape& e : subs_by_tag(call, before_named, tags, false)) kept.Add(e);
    }
    ShapeUpgrade_UnifySameDomain unify(before, join_boundary ? Standard_True : Standard_False, Standard_True,
                                       Standard_False);
    // Only the edges between two chosen faces may go; the faces not chosen
    // and the edges of the boundary (unless joined) are kept as they are.
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    for (int i = 1; i <= faces_of_edge.Extent(); ++i) {
        bool inner = faces_of_edge(i).Extent() == 2;
        bool touches_other = false;
        for (const TopoDS_Shape& f : faces_of_edge(i)) {
            inner = inner && chosen.Contains(f);
            touches_other = touches_other || !chosen.Contains(f);
        }
        const TopoDS_Shape& edge = faces_of_edge.FindKey(i);
        if (!inner && (!join_boundary || touches_other || kept.Contains(edge))) {
            // An edge kept keeps its ends: no edge beside it runs on through them.
            unify.KeepShape(edge);
            for (TopExp_Explorer v(edge, TopAbs_VERTEX); v.More(); v.Next()) unify.KeepShape(v.Current());
        }
    }
    for (TopExp_Explorer f(before, TopAbs_FACE); f.More(); f.Next())
        if (!chosen.Contains(f.Current())) unify.KeepShape(f.Current());
    unify.Build();
    // The join may not reach the faces not chosen: a face of one surface
    // beside the chosen ones, joined with its neighbours, is refused.
    const Handle(BRepTools_History) history = unify.History();
    for (TopExp_Explorer f(before, TopAbs_FACE); f.More(); f.Next())
        if (!chosen.Contains(f.Current()) && !history.IsNull() &&
            (history->IsRemoved(f.Current()) || !history->Modified(f.Current()).IsEmpty()))
            call.fail(KERNEL_ERR_NOT_DONE, "faces not given would be joined too");
    const TopoDS_Shape joined = unify.Shape();
    if (joined.IsNull() || count(joined, TopAbs_FACE) >= count(before, TopAbs_FACE))
        call.fail(KERNEL_ERR_NOT_DONE, "no two of the faces meet on one surface");
    need_valid(call, joined);
    MergeHistory named(unify.History());
    finish_step(step, joined, {before_named}, &named);
}

}  // namespace

namespace steps {
const StepKind unify_faces = {145, "unify_faces", unify_faces_step, 0};
}  // namespace steps

const StepKindRegistration unify_registered{steps::unify_faces};

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

extern "C" void ZQ_BODY_unify_faces(int body, int n, const int faces[], int join_boundary, int n_keep,
                                    const int keep[]) {
    auto call = HOST_ENTRY(body, n, faces, join_boundary);
    if (n < 0 || n_keep < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces, %d edges kept", n, n_keep);
    if (n_keep > 0) call.need(keep, "the edges kept");
    std::vector<double> p{join_boundary ? 1.0 : 0.0};
    for (int i = 0; i < n_keep; ++i) p.push_back(keep[i]);
    if (n == 0) {
        hd::edit_body(call, body, hd::step_of(hd::steps::unify_faces, std::move(p)));
        return;
    }
    hd::edit_at(call, body, hd::steps::unify_faces, std::move(p), n, faces, "faces to join");
}
