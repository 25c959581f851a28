// The kernel's isocline split (isocline_split.h): the isoclines of each
// face laid on it as edges, and the body divided by them in one step.
#include "host/kernel/ops/isocline_split.h"

#include <BRepAlgoAPI_Splitter.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <vector>

#include "host/base/services/error.h"
#include "host/kernel/curves/isocline_edges.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail::steps {
extern const StepKind isocline_split;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {

namespace {

enum { kAngle = 0, kDirection = 1, kSecond = 4, kNumbers = 7 };

bool has_length(const double* d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > 1e-12; }

void need_numbers(const Call& call, const std::vector<double>& p) {
    if (p.size() != kNumbers) call.fail(KERNEL_ERR_BAD_PARAMETER, "an isocline split takes %d numbers", kNumbers);
    need_finite(call, p);
    if (!(p[kAngle] > 0 && p[kAngle] < 180))
        call.fail(HOST_ERR_BAD_ARGUMENT, "an isocline angle of %g degrees is not between 0 and 180", p[kAngle]);
    if (!has_length(&p[kDirection])) call.fail(HOST_ERR_BAD_ARGUMENT, "an isocline direction of no length");
}

// step.p: the angle, the direction, the second direction (0: none);
// step.refs: the faces (none: every face of the body).
void isocline_split_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    need_numbers(call, step.p);
    const Copied in(shape, shape_named);
    std::vector<TopoDS_Face> faces;
    if (step.refs.empty()) {
        for (TopExp_Explorer f(in.shape, TopAbs_FACE); f.More(); f.Next()) faces.push_back(TopoDS::Face(f.Current()));
    } else {
        // Each face with the pieces it was split into since it was given.
        for (const TopoDS_Shape& f : faces_by_tag(call, &in.named, step.refs)) faces.push_back(TopoDS::Face(f));
    }
    std::vector<gp_Dir> directions{direction(call, &step.p[kDirection], "the isocline direction")};
    if (has_length(&step.p[kSecond])) directions.push_back(direction(call, &step.p[kSecond], "the second direction"));
    const double angle = step.p[kAngle] * M_PI / 180;
    BRep_Builder builder;
    TopoDS_Compound cutting;
    builder.MakeCompound(cutting);
    int edges = 0;
    for (const gp_Dir& d : directions)
        for (const TopoDS_Face& f : faces)
            for (const TopoDS_Edge& e : isocline_edges(call, f, d, angle)) {
                builder.Add(cutting, e);
                ++edges;
            }
    if (edges == 0) call.fail(KERNEL_ERR_NOT_DONE, "no face's normal makes the angle with the direction");
    BRepAlgoAPI_Splitter splitter;
    const TopoDS_Shape result = divide_faces(call, splitter, in.shape, cutting, faces, "the faces cannot be divided",
                                             "the isoclines do not divide the faces");
    // A cut across the seam of a closed surface leaves the region on the
    // seam's two sides as two faces of one surface: they are joined again
    // across the seam's pieces, every other edge kept.
    TopTools_MapOfShape seams;
    for (const TopoDS_Face& f : faces)
        for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            if (!BRep_Tool::IsClosed(edge, f)) continue;
            seams.Add(edge);
            for (const TopoDS_Shape& piece : splitter.Modified(edge)) seams.Add(piece);
        }
    Handle(BRepTools_History) history = splitter.History();
    TopoDS_Shape joined = result;
    if (!seams.IsEmpty()) {
        ShapeUpgrade_UnifySameDomain unify(result, Standard_False, Standard_True, Standard_False);
        for (TopExp_Explorer e(result, TopAbs_EDGE); e.More(); e.Next())
            if (!seams.Contains(e.Current())) unify.KeepShape(e.Current());
        unify.Build();
        if (!unify.Shape().IsNull()) {
            joined = unify.Shape();
            history->Merge(unify.History());
        }
    }
    need_valid(call, joined);
    MergeHistory named(history);
    finish_step(step, joined, {&in.named}, &named);
}

}  // namespace

namespace steps {
const StepKind isocline_split = {130, "isocline_split", isocline_split_step, 0};
}  // namespace steps

const StepKindRegistration isocline_registered{steps::isocline_split};

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

extern "C" void ZQ_BODY_split_at_isoclines(int body, int n, const int faces[], double angle, const double direction[3],
                                           const double second[3]) {
    auto call = HOST_ENTRY(body, n, angle);
    call.need(direction, "the direction");
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d faces", n);
    if (n > 0) call.need(faces, "the faces");
    hd::Step step;
    step.kind = &hd::steps::isocline_split;
    step.p = {angle, direction[0], direction[1], direction[2], 0, 0, 0};
    if (second) std::copy(second, second + 3, step.p.begin() + hd::kSecond);
    hd::need_numbers(call, step.p);
    if (n > 0) step.refs.assign(faces, faces + n);
    hd::edit_body(call, body, std::move(step));
}
