// Booleans: a tool body united with, subtracted from or intersected with a
// body. A tool made from numbers alone is made again from the boolean's
// numbers whenever the boolean runs, so editing them moves or resizes it.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>

#include <memory>

#include "host/kernel/engine/step_support.h"
#include "host/kernel/ops/boolean.h"
#include "host/kernel/ops/trimmed_tool.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
// A const at namespace scope is private to its source unless first declared extern; this is what
// lets other sources name the definition below.
extern const StepKind boolean;
extern const StepKind sew;
}  // namespace steps

// Trims a boolean's tool by the body's faces of its refs (trimmed_tool.cpp).
void trim_tool(const Call& call, Step& step, const Named* before_named, TopoDS_Shape& tool,
               std::shared_ptr<const Named>& tool_named);

namespace {

// Runs each time the step is made: rebuilds the tool if it has numbers, trims it, combines the
// shapes, then refuses results in which the tool had no effect or left nothing.
void boolean(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    if (step.tool) {
        // The tool's step is copied, so the stored one keeps its own numbers while the copy runs
        // with the boolean's. It runs on an empty shape, since it needs no body before it.
        Step made = *step.tool;
        made.p = step.p;
        made.kind->run(call, made, TopoDS_Shape(), nullptr);
        step.other = made.result;
        step.other_named = made.named;
    }
    TopoDS_Shape tool = step.other;
    std::shared_ptr<const Named> tool_named = step.other_named;
    // The trim is given local copies, so replacing them does not overwrite step.other.
    if (step.trimmed) trim_tool(call, step, before_named, tool, tool_named);
    Bnd_Box a, b;
    BRepBndLib::Add(before, a);
    BRepBndLib::Add(tool, b);
    // A cheap early refusal. Boxes can overlap while the bodies do not, which is why the result is
    // examined again below.
    if (a.IsOut(b)) call.fail(KERNEL_ERR_DISJOINT, "the bodies are apart");
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    switch (step.mode) {
        case ZQ_UNITE: op = std::make_unique<BRepAlgoAPI_Fuse>(); break;
        case ZQ_SUBTRACT: op = std::make_unique<BRepAlgoAPI_Cut>(); break;
        default: op = std::make_unique<BRepAlgoAPI_Common>(); break;
    }
    TopTools_ListOfShape args, tools;
    args.Append(before);
    tools.Append(tool);
    op->SetArguments(args);
    op->SetTools(tools);
    // Must be set before Build. The inputs are shapes still held elsewhere, such as step.other,
    // and the operation could otherwise alter them in place.
    op->SetNonDestructive(Standard_True);
    op->Build();
    if (op->HasErrors() || !op->IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the boolean operation failed");
    const TopoDS_Shape result = op->Shape();
    const int faces = count(result, TopAbs_FACE);
    // No section edges means the surfaces never cross: the bodies are apart, or one lies wholly
    // inside the other. The checks below tell these cases apart.
    const bool apart = op->SectionEdges().IsEmpty();
    if (step.mode == ZQ_INTERSECT && faces == 0) call.fail(KERNEL_ERR_DISJOINT, "the bodies do not overlap");
    if (step.mode == ZQ_SUBTRACT && faces == 0) call.fail(KERNEL_ERR_EMPTY_RESULT, "the tool removes the whole body");
    // Two single solids lying apart unite into 1 + 1 = 2 solids and are refused; a tool wholly
    // inside the body leaves 1 and passes.
    if (apart && step.mode == ZQ_UNITE &&
        count(result, TopAbs_SOLID) == count(before, TopAbs_SOLID) + count(tool, TopAbs_SOLID))
        call.fail(KERNEL_ERR_DISJOINT, "the bodies do not meet");
    // A tool wholly inside the body cuts a cavity whose walls are the tool's faces, so they
    // survive in the result. If every tool face is deleted, the tool lay outside. One surviving
    // face is enough to pass.
    if (apart && step.mode == ZQ_SUBTRACT) {
        bool touched = false;
        for (TopExp_Explorer f(tool, TopAbs_FACE); f.More() && !touched; f.Next())
            touched = !op->IsDeleted(f.Current());
        if (!touched) call.fail(KERNEL_ERR_DISJOINT, "the tool does not meet the body");
    }
    need_closed(call, result, tool, *op);
    finish_step(step, result, {before_named, tool_named.get()}, op.get());
}

}  // namespace

namespace steps {
const StepKind boolean = {11, "boolean", hd::boolean, 0};
}  // namespace steps

const StepKindRegistration registered{steps::boolean};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_boolean(int target, int tool, int operation) {
    auto call = HOST_ENTRY(target, tool, operation);
    if (operation < ZQ_UNITE || operation > ZQ_INTERSECT)
        call.fail(HOST_ERR_BAD_ARGUMENT, "boolean operation %d is none of 1 to 3", operation);
    if (target == tool) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is target and tool", target);
    hd::require_body(call, target);
    hd::Step s = step_of(steps::boolean, {});
    s.mode = operation;
    take_other(call, s, tool);
    // A primitive tool's numbers become the boolean's: editing them moves
    // or resizes the tool when the body is made again.
    const hd::Body t = hd::require_body(call, tool);
    // Only a tool of exactly one step qualifies: numbers alone could not bring back what further
    // steps did to it. Any other tool stays as the shape take_other took.
    if (t->steps.size() == 1 && (t->steps[0]->kind->flags & kStepFromNumbers)) {
        s.tool = t->steps[0];
        s.p = s.tool->p;
    }
    edit_body(call, target, std::move(s), {tool});
}

namespace {

// Step `step` of the body, a boolean, takes the tool body's shape as its
// other shape; with its numbers the primitive tool's numbers become the
// step's (so editing them moves or resizes the tool when the body is made
// again).
void replace_tool(const host::Call& call, int body, int step, int tool, bool with_numbers) {
    if (tool == body) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is target and tool", body);
    const hd::Body old = hd::require_body(call, body);
    const hd::Body t = hd::require_body(call, tool);
    // Step 0 is refused because a boolean needs a body before it to work on.
    if (step < 1 || step >= static_cast<int>(old->steps.size()) || !old->steps[step]->is(steps::boolean))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no boolean", step, body);
    hd::BodyState b = *old;
    // The copied state still shares its steps with the old one, so the step is copied, changed and
    // put back; the old state keeps its boolean as it was.
    auto edited = std::make_shared<hd::Step>(*b.steps[step]);
    // Both are cleared first: a tool left here would be run again and would overwrite the new
    // other shape.
    edited->tool.reset();
    edited->p.clear();
    if (with_numbers && t->steps.size() == 1 && (t->steps[0]->kind->flags & kStepFromNumbers)) {
        edited->tool = t->steps[0];
        edited->p = edited->tool->p;
    }
    // Set even when the tool has numbers, so the step holds a shape before it is next run.
    edited->other = t->shape;
    edited->other_named = t->shared_named();
    edited->edited = true;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {tool});
}

}  // namespace

void ZQ_BODY_replace_step_tool(int body, int step, int tool) {
    replace_tool(HOST_ENTRY(body, step, tool), body, step, tool, false);
}

void ZQ_BODY_replace_step_tool_numbers(int body, int step, int tool) {
    replace_tool(HOST_ENTRY(body, step, tool), body, step, tool, true);
}

void ZQ_BODY_take_step(int from, int step, int to) {
    auto call = HOST_ENTRY(from, step, to);
    if (from == to) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d gives a step to itself", from);
    const hd::Body src = hd::require_body(call, from);
    if (step < 1 || step >= static_cast<int>(src->steps.size()) ||
        !(src->steps[step]->is(steps::boolean) || src->steps[step]->is(steps::sew)))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no boolean or sew of sheets", step, from);
    // A sew moves only to a sheet body, whereas a boolean is not limited here by the receiver's
    // type.
    if (src->steps[step]->is(steps::sew) && hd::body_type(hd::require_body(call, to)->shape) != ZQ_BODY_SHEET)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", to);
    // A copy, so clearing the flags leaves the source's step alone.
    hd::Step moved = *src->steps[step];
    moved.edited = moved.skipped = false;
    edit_body(call, to, std::move(moved));
    // The source is touched only after the receiver has taken the step. Its step is marked
    // skipped, not removed, so the numbers of the later steps stay the same; regenerating then
    // rebuilds the source without it.
    change_step(call, from, step, [](hd::Step& s) { s.skipped = true; });
    ZQ_BODY_regenerate(from);
}

}  // extern "C"
