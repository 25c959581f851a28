// Instance sets and mirror sets follow the tools they copy at the update
// (see instance_set_rows.h).
#include <algorithm>
#include <vector>

#include "host/store/parts/parts.h"
#include "host/apps/modeling/sets/instance_set_rows.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/kernel/ops/tool_copies.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::feature {

// Remakes the copies of instance and mirror sets whose source tools or moves changed. A follower
// walks the loaded parts, works out for each active set the body steps it copies and the moves it
// wants, and hands both to renew_copies. That compares them with what the kernel's step was made
// with and swaps in a new tool only on a difference. Bodies changed this way are gathered and
// regenerated after the part's sets are done, so several sets on one body cost one regeneration.
bool renew_copies(const Call& call, tag_t set, const std::vector<int>& steps, const std::vector<double>& moves) {
    Record r = *find(set);
    const int body = detail::body_entity(r);
    int n = 0, current = 0;
    double* raw = nullptr;
    ZQ_BODY_ask_instance_copies(body, r.step, static_cast<int>(steps.size()), steps.data(), &n, &raw, &current);
    const std::vector<double> made(raw, raw + 12 * n);
    SM_free(raw);
    // Empty moves mean the tools may have changed but the places have not, so the moves read back
    // from the step are used again.
    const std::vector<double>& now = moves.empty() ? made : moves;
    if (current && now == made) return false;
    if (now.empty()) call.fail(FEAT_ERR_BAD_REFERENCE, "the set's copies have no moves");
    int tool = 0, operation = 0;
    ZQ_BODY_make_instance_tool(body, static_cast<int>(steps.size()), steps.data(), static_cast<int>(now.size() / 12),
                               now.data(), &tool, &operation);
    pxlook_(&tool, &r.tool);
    ZQ_BODY_replace_step_tool(body, r.step, tool);
    *detail::edit(set) = std::move(r);
    return true;
}

namespace {

void follow_copied_tools() {
    const Call call("UPDATE_do_update", nullptr);
    for (tag_t part : parts::loaded_parts()) {
        std::vector<int> bodies;
        for (tag_t f : features_of_part(part)) {
            const Record& r = *find(f);
            const std::size_t head = instance_set_head(r.kind);
            // A detached set or one without a step has no copies in a body to replace yet.
            if ((head == 0 && !is_mirror_set(r)) || r.detached || r.step < 1 || is_inactive(f)) continue;
            const int body = detail::body_entity(r);
            if (body == 0) continue;
            std::vector<int> steps;
            std::vector<double> moves;
            // instance_source_steps may rewrite the numbers of the record it is given, so it works
            // on a copy and the stored record stays as it is.
            Record copy = r;
            if (head > 0) steps = instance_source_steps(call, copy, head);
            else mirror_set_copies(call, f, &steps, &moves);
            std::string text;
            if (const int code = caught(
                    [&] {
                        // An instance set's own numbers and its instances'
                        // clocks give its moves now; its instances follow
                        // its numbers.
                        if (head > 0) {
                            const std::vector<double> values = detail::values_of(copy);
                            moves = instance_set_moves(call, copy, values, instance_clocks(f, false));
                            const auto [rows, columns] = instance_set_places(call, copy, values);
                            keep_instances(f, rows, columns);
                        }
                        if (renew_copies(call, f, steps, moves) &&
                            std::find(bodies.begin(), bodies.end(), body) == bodies.end())
                            bodies.push_back(body);
                        // Reached also when renew_copies found nothing to do, since the copies
                        // then already match the clocks now.
                        if (head > 0) clocks_applied(f);
                    },
                    &text))
                detail::fail_naming(call, f, code, "cannot copy its tools again: " + text);
        }
        for (int body : bodies) ZQ_BODY_regenerate(body);
    }
}

const bool followed = (add_follower(follow_copied_tools), true);

}  // namespace
}  // namespace host::feature
