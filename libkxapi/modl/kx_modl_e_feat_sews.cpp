// Edits of sews: the tools and tolerance of a sew of sheets, the tolerance
// and face lists of a sew of faces. Each runs under a temporary undo mark: kept
// changes delete it with every mark set after it, a failure goes back to it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/apps/modeling/freeform/skinning.h"
#include "host/base/services/memory.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_parms.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace marks = kx::modl::marks;

// A tolerance that differs from the sew's by no more than this is the same.
constexpr double kSameTolerance = 1e-10;

bool same_tolerance(double a, double b) { return std::fabs(a - b) <= kSameTolerance; }

// The tags of `from` that `in` lacks, in the order of `from`.
std::vector<unsigned int> missing(const std::vector<unsigned int>& from, const std::vector<unsigned int>& in) {
    std::vector<unsigned int> out;
    for (unsigned int t : from)
        if (std::find(in.begin(), in.end(), t) == in.end()) out.push_back(t);
    return out;
}

// Runs the edit under the temporary mark named: the mark goes with every
// mark set after it when the edit answers 0; otherwise the model goes back
// to it and it goes. A mark that cannot be closed fails the call.
template <class Prologue, class Edit>
int under_temporary_mark(const char* name, Prologue&& prologue, Edit&& edit) {
    unsigned int mark = 0;
    bool marked = false;
    int st = kx::frame(prologue, [&] {
        CMERR_set_temp_undo_mark(&mark, name);
        marked = true;
        return edit();
    });
    if (!marked) return st;
    if (st == 0) {
        st = kx::frame(kx::no_check, [&] { return UNDO_JQ_delete_to_mark(mark, nullptr); });
        if (st == 0) return 0;
    }
    const int undone = kx::frame(kx::no_check, [&] {
        CMERR_undo_and_delete_mark(mark, 0);
        return 0;
    });
    return st != 0 ? st : undone;
}

}  // namespace

KXAPI int KX_MODL_edit_sew_sheet_body(tag feature, tag target, int n_tools, tag* tools, double tolerance) {
    return under_temporary_mark(
        marks::kEditSewSheetBody,
        [] { return 0; },
        [&] {
            tag now_target = NULL_TAG;
            int n_now = 0;
            tag* now = nullptr;
            double now_tolerance = 0;
            if (int st = KX_MODL_ask_sew_sheet_body(feature, &now_target, &n_now, &now, &now_tolerance)) return st;
            const std::vector<unsigned int> current(now, now + n_now);
            KX_free(now);
            // The feature answers before the tools given are read.
            if (n_tools < 0) return kx::param(3);
            if (n_tools > 0 && !tools) return kx::param(4);
            const std::vector<unsigned int> given(tools, tools + n_tools);
            const std::vector<unsigned int> added = missing(given, current), removed = missing(current, given);
            const bool new_tolerance = !same_tolerance(tolerance, now_tolerance);
            if (new_tolerance || !added.empty() || !removed.empty()) {
                if (int st = SEW_edit_sheet_tools(feature, new_tolerance ? tolerance : now_tolerance,
                                                  static_cast<int>(added.size()), added.data(),
                                                  static_cast<int>(removed.size()), removed.data()))
                    return st;
            }
            if (target != NULL_TAG && target != now_target)
                return SEW_update_target_tool_bodies(feature, now_target, target, n_now, current.data());
            return 0;
        });
}

KXAPI int KX_MODL_edit_sew_solid_body(tag feature, int n_target_faces, tag* target_faces, int n_tool_faces,
                                      tag* tool_faces, double tolerance) {
    return under_temporary_mark(
        marks::kEditSewSolidBody,
        [] { return 0; },
        [&] {
            int n[4] = {};
            unsigned int* a[4] = {};
            double now_tolerance = 0;
            const int asked = SEW_ask_solid_faces(feature, &n[0], &a[0], &n[1], &a[1], &n[2], &a[2], &n[3], &a[3],
                                                  &now_tolerance);
            // Each array goes back to the host, also when another fails to.
            const kx::host_ptr<unsigned int> held[4] = {kx::host_ptr<unsigned int>(a[0]), kx::host_ptr<unsigned int>(a[1]),
                                                        kx::host_ptr<unsigned int>(a[2]), kx::host_ptr<unsigned int>(a[3])};
            if (asked == SEW_ERR_OTHER_KIND) return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
            if (asked != 0) return asked;
            // The feature answers before the faces given are read.
            if (n_target_faces < 0) return kx::param(2);
            if (n_target_faces > 0 && !target_faces) return kx::param(3);
            if (n_tool_faces < 0) return kx::param(4);
            if (n_tool_faces > 0 && !tool_faces) return kx::param(5);
            // The faces as the sew took them (those of instances of sets in
            // the last two lists).
            const int k = n[0] == 0 && n[1] == 0 ? 2 : 0;
            const std::vector<unsigned int> targets(a[k], a[k] + n[k]), tools(a[k + 1], a[k + 1] + n[k + 1]);
            // A list given (count above 0) that differs takes the place of
            // the sew's: the next update sews again.
            const std::vector<unsigned int> new_targets(target_faces, target_faces + n_target_faces),
                new_tools(tool_faces, tool_faces + n_tool_faces);
            const bool other_targets = n_target_faces > 0 && new_targets != targets;
            const bool other_tools = n_tool_faces > 0 && new_tools != tools;
            if (other_targets || other_tools) {
                if (int st = SEW_edit_solid_faces(feature, other_targets ? n_target_faces : 0, new_targets.data(),
                                                  other_tools ? n_tool_faces : 0, new_tools.data()))
                    return st;
            }
            if (!same_tolerance(tolerance, now_tolerance)) return SEW_set_tolerance(feature, tolerance);
            return 0;
        });
}
