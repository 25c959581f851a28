// Slabs about sheets (host/kernel/ops/sheet_slab.h).
#include "host/kernel/ops/sheet_slab.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepOffset_MakeSimpleOffset.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace {

namespace hd = host::kernel::detail;
using host::Call;

// The shape offset simply by `by`, as a solid between it and its offset
// when `solid`.
TopoDS_Shape simple_offset(const Call& call, const TopoDS_Shape& shape, double by, bool solid) {
    // A failed offset comes out of the lambda as a null shape, so it is reported below with the
    // distance that could not be reached.
    const TopoDS_Shape out = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
        BRepOffset_MakeSimpleOffset made(shape, by);
        // Set before Perform, which reads the flag to decide whether to close the gap between
        // shape and offset with walls.
        made.SetBuildSolidFlag(solid);
        made.Perform();
        return made.IsDone() ? made.GetResultShape() : TopoDS_Shape();
    });
    if (out.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the sheet cannot be offset by %g", by);
    return out;
}

}  // namespace

extern "C" {

void ZQ_SHEET_make_slab(int sheet, double thickness, int* solid) {
    auto call = HOST_ENTRY(sheet, thickness, solid);
    // Checked first because the next line writes through it; a failure after that leaves 0 there.
    call.need(solid, "the solid output");
    *solid = 0;
    hd::ensure_started();
    const TopoDS_Shape shape = hd::require_body(call, sheet)->shape;
    if (hd::body_type(shape) != ZQ_BODY_SHEET) call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", sheet);
    // Written as a negated comparison so that NaN is refused too; infinity passes it and is caught
    // by isfinite.
    if (!(thickness > 0) || !std::isfinite(thickness))
        call.fail(KERNEL_ERR_DEGENERATE, "the thickness %g is no size", thickness);
    // A copy: the offsets must leave the sheet's own edges as they are.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape).Shape();
    // Only the moved faces are wanted here, as the base of the second offset, hence no solid.
    const TopoDS_Shape behind = simple_offset(call, copy, -thickness / 2, false);
    // The whole thickness is offset from the back faces: for a thickness of 3 they lie at -1.5 and
    // the new ones at -1.5 + 3 = 1.5, which leaves the sheet midway.
    const TopoDS_Shape slab = hd::material_inside(simple_offset(call, behind, thickness, true));
    *solid = hd::commit_checked(call, slab, "slab about the sheet");
}

}  // extern "C"
