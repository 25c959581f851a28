// Sheets sewn onto a sheet body, closing into a solid where they close.
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <memory>
#include <vector>

#include "host/kernel/engine/step_support.h"
#include "host/kernel/ops/sew.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
extern const StepKind sew;
}  // namespace steps

namespace {

// The sewing's history seen from the inputs: a sub-shape of an input goes
// to its copy, then to what the sewing made of the copy (the copy itself
// where the sewing left it).
class CopiedSewHistory : public BRepBuilderAPI_MakeShape {
public:
    CopiedSewHistory(BRepBuilderAPI_Copy& copy, BRepBuilderAPI_Sewing& sewing) : copy_(copy), sewing_(sewing) {}
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        myGenerated.Clear();
        for (const TopoDS_Shape& c : copy_.Modified(s))
            myGenerated.Append(sewing_.IsModifiedSubShape(c) ? sewing_.ModifiedSubShape(c) : c);
        return myGenerated;
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape&) override {
        myGenerated.Clear();
        return myGenerated;
    }
    Standard_Boolean IsDeleted(const TopoDS_Shape&) override { return Standard_False; }

private:
    BRepBuilderAPI_Copy& copy_;
    BRepBuilderAPI_Sewing& sewing_;
};

// Adds `shape` to `compound`. Adding freezes the shape, which earlier
// states of the model share: its flag stays as it was, so that a roll-back
// finds it unchanged.
void add_keeping_flag(const BRep_Builder& builder, TopoDS_Shape& compound, const TopoDS_Shape& shape) {
    const bool free = shape.Free();
    builder.Add(compound, shape);
    shape.TShape()->Free(free);
}

void sew(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    if (!positive(step.p[0])) call.fail(KERNEL_ERR_DEGENERATE, "the tolerance %g is not positive", step.p[0]);
    // The sewing works on its inputs in place (tolerances, flags, curves
    // on surfaces of the shared edges): it sews a copy, so that the body
    // and the sheets stay as they were, byte for byte, whatever comes of
    // the sew.
    BRep_Builder builder;
    TopoDS_Compound inputs;
    builder.MakeCompound(inputs);
    add_keeping_flag(builder, inputs, before);
    builder.Add(inputs, step.other);
    BRepBuilderAPI_Copy copy(inputs, Standard_True, Standard_False);
    TopoDS_Iterator copied(copy.Shape());
    const TopoDS_Shape body_copy = copied.Value();
    copied.Next();
    const TopoDS_Shape others_copy = copied.Value();
    BRepBuilderAPI_Sewing sewing(step.p[0]);
    sewing.Add(body_copy);
    for (TopoDS_Iterator it(others_copy); it.More(); it.Next()) sewing.Add(it.Value());
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the sheets cannot be sewn");
    if (TopExp_Explorer(sewn, TopAbs_SHELL).More() && count(sewn, TopAbs_SHELL) > 1)
        call.fail(KERNEL_ERR_DISJOINT, "the sheets do not meet within the tolerance");
    TopoDS_Shape result = sewn;
    if (TopExp_Explorer shell(sewn, TopAbs_SHELL); shell.More()) result = solid_if_closed(shell.Current());
    need_valid(call, result);
    CopiedSewHistory history(copy, sewing);  // nothing of the inputs is left out
    finish_step(step, result, {before_named, step.other_named.get()}, &history);
}

}  // namespace

namespace steps {
const StepKind sew = {26, "sew", hd::sew, 0};
}  // namespace steps

const StepKindRegistration registered{steps::sew};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_sew(int body, int n, const int sheets[], double tolerance) {
    auto call = HOST_ENTRY(body, n, sheets, tolerance);
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no sheets to sew");
    call.need(sheets, "the sheets");
    hd::Step s = step_of(steps::sew, {tolerance});
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    auto named = std::make_shared<hd::Named>();
    for (int i = 0; i < n; ++i) {
        if (sheets[i] == body) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is sewn onto itself", body);
        const hd::Body sheet = hd::require_body(call, sheets[i]);
        if (hd::body_type(sheet->shape) != ZQ_BODY_SHEET)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", sheets[i]);
        add_keeping_flag(builder, all, sheet->shape);
        named->faces.insert(named->faces.end(), sheet->named().faces.begin(), sheet->named().faces.end());
        named->edges.insert(named->edges.end(), sheet->named().edges.begin(), sheet->named().edges.end());
    }
    if (hd::body_type(hd::require_body(call, body)->shape) != ZQ_BODY_SHEET)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", body);
    s.other = all;
    s.other_named = std::move(named);
    edit_body(call, body, std::move(s), std::vector<int>(sheets, sheets + n));
}

void ZQ_BODY_replace_sew_sheet(int body, int step, int index, int sheet) {
    auto call = HOST_ENTRY(body, step, index, sheet);
    if (sheet == body) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is sewn onto itself", body);
    const hd::Body old = hd::require_body(call, body);
    const hd::Body made = hd::require_body(call, sheet);
    if (step < 1 || step >= static_cast<int>(old->steps.size()) || !old->steps[step]->is(steps::sew))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no sew of sheets", step, body);
    if (hd::body_type(made->shape) != ZQ_BODY_SHEET) call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", sheet);
    const hd::Step& was = *old->steps[step];
    std::vector<TopoDS_Shape> sheets;
    for (TopoDS_Iterator it(was.other); it.More(); it.Next()) sheets.push_back(it.Value());
    if (index < 0 || index >= static_cast<int>(sheets.size()))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d sews no sheet %d", step, body, index);
    // The faces and edges of the sheet replaced leave the step's names;
    // the new sheet's come in.
    TopTools_IndexedMapOfShape leaving;
    TopExp::MapShapes(sheets[static_cast<std::size_t>(index)], TopAbs_FACE, leaving);
    TopExp::MapShapes(sheets[static_cast<std::size_t>(index)], TopAbs_EDGE, leaving);
    auto named = std::make_shared<hd::Named>();
    if (was.other_named)
        for (auto [from, to] : {std::pair{&was.other_named->faces, &named->faces},
                                std::pair{&was.other_named->edges, &named->edges}})
            for (const hd::Sub& x : *from)
                if (!leaving.Contains(x.shape)) to->push_back(x);
    named->faces.insert(named->faces.end(), made->named().faces.begin(), made->named().faces.end());
    named->edges.insert(named->edges.end(), made->named().edges.begin(), made->named().edges.end());
    sheets[static_cast<std::size_t>(index)] = made->shape;
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (const TopoDS_Shape& s : sheets) add_keeping_flag(builder, all, s);
    hd::BodyState b = *old;
    auto edited = std::make_shared<hd::Step>(was);
    edited->other = all;
    edited->other_named = std::move(named);
    edited->edited = true;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {sheet});
}

void ZQ_BODY_edit_sew_sheets(int body, int step, int n_keep, const int keep[], int n_add, const int add[],
                             double tolerance, int removed[]) {
    auto call = HOST_ENTRY(body, step, n_keep, n_add);
    if (n_keep < 0 || n_add < 0 || n_keep + n_add < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a sew of no sheets");
    if (n_keep > 0) call.need(keep, "the sheets kept");
    if (n_add > 0) call.need(add, "the sheets added");
    if (!positive(tolerance)) call.fail(KERNEL_ERR_DEGENERATE, "the tolerance %g is not positive", tolerance);
    const hd::Body old = hd::require_body(call, body);
    if (step < 1 || step >= static_cast<int>(old->steps.size()) || !old->steps[step]->is(steps::sew))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no sew of sheets", step, body);
    const hd::Step& was = *old->steps[step];
    std::vector<TopoDS_Shape> sheets;
    for (TopoDS_Iterator it(was.other); it.More(); it.Next()) sheets.push_back(it.Value());
    std::vector<bool> kept(sheets.size(), false);
    for (int i = 0; i < n_keep; ++i) {
        if (keep[i] < 0 || keep[i] >= static_cast<int>(sheets.size()) || kept[static_cast<std::size_t>(keep[i])])
            call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d sews no sheet %d to keep", step, body, keep[i]);
        kept[static_cast<std::size_t>(keep[i])] = true;
    }
    if (static_cast<int>(sheets.size()) - n_keep > 0) call.need(removed, "the sheets removed");
    std::vector<hd::Body> added;
    for (int i = 0; i < n_add; ++i) {
        if (add[i] == body) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is sewn onto itself", body);
        added.push_back(hd::require_body(call, add[i]));
        if (hd::body_type(added.back()->shape) != ZQ_BODY_SHEET)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", add[i]);
    }
    // The faces and edges of the sheets left out leave the step's names;
    // those of the sheets added come in.
    TopTools_IndexedMapOfShape leaving;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (!kept[i]) {
            TopExp::MapShapes(sheets[i], TopAbs_FACE, leaving);
            TopExp::MapShapes(sheets[i], TopAbs_EDGE, leaving);
        }
    auto named = std::make_shared<hd::Named>();
    if (was.other_named)
        for (auto [from, to] : {std::pair{&was.other_named->faces, &named->faces},
                                std::pair{&was.other_named->edges, &named->edges}})
            for (const hd::Sub& x : *from)
                if (!leaving.Contains(x.shape)) to->push_back(x);
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (int i = 0; i < n_keep; ++i) add_keeping_flag(builder, all, sheets[static_cast<std::size_t>(keep[i])]);
    for (const hd::Body& b : added) {
        add_keeping_flag(builder, all, b->shape);
        named->faces.insert(named->faces.end(), b->named().faces.begin(), b->named().faces.end());
        named->edges.insert(named->edges.end(), b->named().edges.begin(), b->named().edges.end());
    }
    // Each sheet left out becomes a body of its own again (a copy, with
    // faces and edges of new tags), in the order the step sewed them.
    std::vector<hd::BodyState> bodies;
    std::vector<int> made;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (kept[i]) continue;
        hd::Step s;
        s.kind = &hd::steps::imported;
        BRepBuilderAPI_Copy copy(sheets[i], Standard_True, Standard_False);
        s.other = copy.Shape();
        s.other_named = std::make_shared<hd::Named>();
        hd::run_step(call, s, TopoDS_Shape(), nullptr);
        // Made again, the one step gives the sheet the tags it has now.
        s.other = s.result;
        s.other_named = s.named;
        hd::BodyState b;
        b.tag = hd::new_tag();
        b.shape = s.result;
        b.set_named(s.named);
        b.add_step(std::move(s));
        hd::name_small(b, nullptr);
        made.push_back(b.tag);
        bodies.push_back(std::move(b));
    }
    // The sew freezes its sheets when it runs; frozen now, the step stored
    // here is the one every later state shares (a roll-back of the next
    // regeneration finds it unchanged).
    all.Free(Standard_False);
    hd::BodyState edited_body = *old;
    auto edited = std::make_shared<hd::Step>(was);
    edited->other = all;
    edited->other_named = std::move(named);
    edited->p[0] = tolerance;
    edited->edited = true;
    edited_body.steps[step] = std::move(edited);
    bodies.insert(bodies.begin(), std::move(edited_body));
    hd::commit(std::move(bodies), std::vector<int>(add, add + n_add));
    std::copy(made.begin(), made.end(), removed);
}

}  // extern "C"
