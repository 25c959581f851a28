// A placed body against a box (box_distance.h).
#include "host/kernel/measure/box_distance.h"

#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace hd = host::kernel::detail;

namespace {

// The boxes of bodies by kernel tag, each with the state it was worked
// out for. A state is immutable, so the box holds while the tag's state is
// the one kept (compared by owner: a weak reference keeps the state's
// control block, which no later state can share).
struct KeptBox {
    std::weak_ptr<const hd::BodyState> state;
    std::array<double, 6> box{};
};
std::unordered_map<int, KeptBox>& kept_boxes() {
    static auto* const m = new std::unordered_map<int, KeptBox>;
    return *m;
}
const bool boxes_reset = (host::register_service_reset("kept body boxes", [] { kept_boxes().clear(); }), true);

bool same_state(const std::weak_ptr<const hd::BodyState>& kept, const hd::Body& now) {
    return !kept.expired() && !kept.owner_before(now) && !now.owner_before(kept);
}

// Solids of boxes at the origin by size, made on first use; a few sizes
// are kept (a zone test asks for one box over and over).
TopoDS_Shape box_solid(const host::Call& call, const double size[3]) {
    static std::vector<std::pair<std::array<double, 3>, TopoDS_Shape>> kept;
    static std::size_t next = 0;
    const std::array<double, 3> key{size[0], size[1], size[2]};
    for (const auto& [k, shape] : kept)
        if (k == key) return shape;
    const TopoDS_Shape made =
        hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { return BRepPrimAPI_MakeBox(size[0], size[1], size[2]).Shape(); });
    constexpr std::size_t kKept = 8;
    if (kept.size() < kKept)
        kept.emplace_back(key, made);
    else
        kept[next++ % kKept] = {key, made};
    return made;
}

// A rigid map of 3 rows of 4 (null: none).
gp_Trsf rigid(const host::Call& call, const double* m) {
    gp_Trsf t;
    if (!m) return t;
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite(m[i])) call.fail(KERNEL_ERR_DEGENERATE, "a placement that is not finite");
    double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                 m[2] * (m[4] * m[9] - m[5] * m[8]);
    bool ok = std::fabs(det - 1.0) < 1e-9;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double dot = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
            ok = ok && std::fabs(dot - (i == j ? 1.0 : 0.0)) < 1e-9;
        }
    if (!ok) call.fail(KERNEL_ERR_DEGENERATE, "a placement that is no rigid motion");
    t.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
    return t;
}

}  // namespace

extern "C" {

void ZQ_BODY_ask_kept_box(int body, double box[6]) {
    auto call = HOST_ENTRY(body, box);
    call.need(box, "the box output");
    const hd::Body b = hd::require_body(call, body);
    KeptBox& k = kept_boxes()[body];
    if (!same_state(k.state, b)) {
        double made[6];
        ZQ_TOPOL_find_box(body, made);
        std::copy(made, made + 6, k.box.begin());
        k.state = b;
    }
    std::copy(k.box.begin(), k.box.end(), box);
}

void ZQ_BODY_ask_box_distance(int body, const double matrix[12], const double axes[9], const double lo[3],
                              const double hi[3], double* distance) {
    auto call = HOST_ENTRY(body, distance);
    call.need(lo, "the low corner");
    call.need(hi, "the high corner");
    call.need(distance, "the distance output");
    hd::ensure_started();
    const hd::Body b = hd::require_body(call, body);
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double a[9], l[3], h[3];
    std::copy(axes ? axes : identity, (axes ? axes : identity) + 9, a);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot = a[3 * i] * a[3 * j] + a[3 * i + 1] * a[3 * j + 1] + a[3 * i + 2] * a[3 * j + 2];
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) < 1e-9)) call.fail(KERNEL_ERR_DEGENERATE, "box axes not orthonormal");
        }
        if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || hi[i] < lo[i])
            call.fail(KERNEL_ERR_DEGENERATE, "box bounds %g .. %g", lo[i], hi[i]);
        l[i] = lo[i];
        h[i] = hi[i];
    }
    // Left-handed axes: the third one turned over, with its bounds.
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (det < 0) {
        for (int k = 6; k < 9; ++k) a[k] = -a[k];
        const double was = l[2];
        l[2] = -h[2];
        h[2] = -was;
    }
    // A flat box is still a solid, of the least thickness.
    const double size[3] = {std::max(h[0] - l[0], 1e-9), std::max(h[1] - l[1], 1e-9), std::max(h[2] - l[2], 1e-9)};
    const gp_Trsf place = rigid(call, matrix);
    // The box's frame into the body's own space: first p -> A^T (l + p),
    // then back through the body's place.
    gp_Trsf frame;
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = a[i] * l[0] + a[3 + i] * l[1] + a[6 + i] * l[2];
    frame.SetValues(a[0], a[3], a[6], t[0], a[1], a[4], a[7], t[1], a[2], a[5], a[8], t[2]);
    const gp_Trsf to_body = place.Inverted().Multiplied(frame);
    const TopoDS_Shape solid = box_solid(call, size).Moved(TopLoc_Location(to_body));
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        BRepExtrema_DistShapeShape d(b->shape, solid);
        if (!d.IsDone() || d.NbSolution() < 1) call.fail(KERNEL_ERR_NO_ANSWER, "no distance to the box");
        double value = d.Value();
        if (value > 0) {
            // A body wholly inside the box is at distance 0 from it: its
            // nearest point lies inside.
            gp_Pnt p = d.PointOnShape1(1);
            p.Transform(place);
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const double c = a[3 * i] * p.X() + a[3 * i + 1] * p.Y() + a[3 * i + 2] * p.Z();
                inside = inside && c > l[i] && c < h[i];
            }
            if (inside) value = 0;
        }
        *distance = value;
    });
}

}  // extern "C"
