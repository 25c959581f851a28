// The simplify and imprint steps of the solid kernel (simplify.h): faces
// taken off a body by the kernel's defeaturing, and faces split along the
// section of a plane.
#include "host/kernel/ops/simplify.h"

#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail::steps {
extern const StepKind remove_faces, imprint_plane;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {

namespace {

// The single solid (or shell) of an algorithm's result.
TopoDS_Shape only_body(const TopoDS_Shape& made) {
    if (TopExp_Explorer solid(made, TopAbs_SOLID); solid.More()) return solid.Current();
    if (TopExp_Explorer shell(made, TopAbs_SHELL); shell.More()) return shell.Current();
    return made;
}

}  // namespace

// step.refs: the faces to take off.
void remove_faces_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const std::vector<TopoDS_Shape> faces = faces_by_tag(call, before_named, step.refs);
    BRepAlgoAPI_Defeaturing defeature;
    defeature.SetShape(before);
    for (const TopoDS_Shape& f : faces) defeature.AddFaceToRemove(f);
    defeature.SetRunParallel(Standard_False);
    defeature.SetToFillHistory(Standard_True);
    defeature.Build();
    if (defeature.HasErrors() || !defeature.IsDone())
        call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be taken off the body");
    const TopoDS_Shape result = only_body(defeature.Shape());
    need_valid(call, result);
    finish_step(step, result, {before_named}, &defeature);
}

// step.p: the plane's point and normal; step.refs: the faces to split.
void imprint_plane_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    if (step.p.size() != 6) call.fail(KERNEL_ERR_BAD_PARAMETER, "an imprint takes a point and a normal");
    need_finite(call, step.p);
    const gp_Pln plane(point(&step.p[0]), direction(call, &step.p[3], "the plane's normal"));
    const Copied in(before, before_named);
    const std::vector<TopoDS_Shape> faces = faces_by_tag(call, &in.named, step.refs);
    // The section of each face: the edges the face is split along.
    BRep_Builder builder;
    TopoDS_Compound cutting;
    builder.MakeCompound(cutting);
    for (const TopoDS_Shape& f : faces) {
        BRepAlgoAPI_Section section(f, plane, Standard_False);
        section.Approximation(Standard_True);
        section.Build();
        if (!section.IsDone()) continue;
        for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next()) builder.Add(cutting, e.Current());
    }
    if (count(cutting, TopAbs_EDGE) == 0) call.fail(KERNEL_ERR_NOT_DONE, "the plane does not cross the faces");
    BRepAlgoAPI_Splitter splitter;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(in.shape);
    tools.Append(cutting);
    splitter.SetArguments(arguments);
    splitter.SetTools(tools);
    splitter.SetNonDestructive(Standard_True);
    splitter.Build();
    if (splitter.HasErrors() || !splitter.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be split");
    int pieces = 0;
    for (const TopoDS_Shape& f : faces) pieces += std::max(1, splitter.Modified(f).Extent());
    if (pieces <= static_cast<int>(faces.size())) call.fail(KERNEL_ERR_NOT_DONE, "the plane splits none of the faces");
    const TopoDS_Shape result = only_body(splitter.Shape());
    need_valid(call, result);
    finish_step(step, result, {&in.named}, &splitter);
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

extern "C" void ZQ_BODY_remove_faces(int body, int n, const int faces[]) {
    auto call = HOST_ENTRY(body, n, faces);
    hd::edit_at(call, body, hd::steps::remove_faces, {}, n, faces, "faces to take off");
}

extern "C" void ZQ_BODY_imprint_plane(int body, int n, const int faces[], const double point[3],
                                      const double normal[3]) {
    auto call = HOST_ENTRY(body, n, faces, normal);
    call.need(point, "the plane's point");
    call.need(normal, "the plane's normal");
    std::vector<double> p(point, point + 3);
    p.insert(p.end(), normal, normal + 3);
    if (!std::all_of(p.begin(), p.end(), [](double v) { return std::isfinite(v); }) ||
        std::hypot(normal[0], normal[1], normal[2]) < 1e-12)
        call.fail(KERNEL_ERR_DEGENERATE, "the plane's normal is no direction");
    hd::edit_at(call, body, hd::steps::imprint_plane, std::move(p), n, faces, "faces to split");
}

extern "C" void ZQ_MEMORY_free(void* block) {
    [[maybe_unused]] auto call = HOST_ENTRY(block);
    SM_free(block);
}

namespace host::kernel::detail {

namespace steps {
const StepKind remove_faces = {120, "remove_faces", hd::remove_faces_step, 0};
const StepKind imprint_plane = {121, "imprint_plane", hd::imprint_plane_step, 0};
}  // namespace steps

const StepKindRegistration simplify_registered{steps::remove_faces, steps::imprint_plane};

}  // namespace host::kernel::detail
