// Face joins (host/apps/modeling/bodyops/face_join.h): the kernel joins the
// faces as a step of the body, which a feature of its own keeps, so that
// the update and a part file make the join again with the body.
#include "host/apps/modeling/bodyops/face_join.h"

#include <vector>

#include "host/base/hook.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_ops.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kKind = "JOIN_FACE";

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// Its numbers the mode and the tolerance, its references the faces.
void build_join(const Call& call, hf::Record& r, const std::vector<double>&) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the join's body has no kernel body");
    if (const tag_t saved = hf::detail::attaching_body()) {
        // Made again from a part file: as its saved step joins.
        ZQ_BODY_run_step_again(body, host::kernel::entity_of(saved), r.step, static_cast<int>(r.refs.size()),
                               r.refs.data());
    } else {
        ZQ_BODY_join_faces(body, static_cast<int>(r.numbers[0]), static_cast<int>(r.refs.size()), r.refs.data(),
                           r.numbers[1]);
    }
    r.step = step_count(body) - 1;
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kind_made = [] {
    // A join belongs to the two faces of its body that it made one: it is
    // not copied.
    hf::register_service_kind({kKind, {}, 2, 1, 2, true, build_join, no_numbers});
    return true;
}();

}  // namespace

extern "C" int JOINSRF_pi_method(int mode, const unsigned int* objects, const double tolerances[2],
                                 unsigned int* joined) {
    auto call = HOST_ENTRY(mode, objects ? objects[0] : 0u, tolerances ? tolerances[0] : 0.0, joined);
    call.need(objects, "the faces");
    call.need(tolerances, "the tolerances");
    if (joined) *joined = 0;
    int status;
    if (call.status(status)) return status;
    const int n = mode == 1 ? 1 : 2;
    std::vector<tag_t> faces(objects, objects + n);
    std::vector<int> kernel;
    tag_t body = 0;
    for (tag_t f : faces) {
        call.live(f);
        if (!ES_solid_is_a_face(f)) return JOINSRF_NOT_JOINED;
        const tag_t b = ES_solid_ask_body(f);
        if (body != 0 && b != body) return JOINSRF_NOT_ADJACENT;
        body = b;
        kernel.push_back(host::kernel::entity_of(f));
    }
    const int entity = host::kernel::entity_of(body);
    const host::objects::Object* owner = host::objects::find(body);
    if (entity == 0 || !owner) return JOINSRF_NOT_JOINED;
    const double tol = tolerances[0] > 0 ? tolerances[0] : 1e-7;
    if (int answer = ZQ_BODY_ask_face_join(entity, mode, n, kernel.data(), tol)) return answer;
    tag_t record = 0;
    if (hf::create_built(owner->part, kKind, {}, {mode == 1 ? 1.0 : 2.0, tol}, faces, body, FEAT_SIGN_NEW, &record) != 0)
        return JOINSRF_NOT_JOINED;
    if (joined) *joined = host::kernel::object_of(kernel[0]);
    return JOINSRF_OK;
}
