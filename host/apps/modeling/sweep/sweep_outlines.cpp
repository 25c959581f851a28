// Profiles sorted into closed outlines (sweeps.h), for the extrusions that
// make one feature per outline.
#include <map>
#include <vector>

#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/objects.h"

namespace {

using tag_t = unsigned int;
using Outline = std::vector<tag_t>;

// The sorted outlines handed out so far, by list (session state).
struct Sorted {
    // Numbers start at 1, so the 0 that SWEEP_sort_curves hands back on failure is never a list.
    int next = 1;
    std::map<int, std::vector<Outline>> lists;
};
Sorted& sorted() { return host::service_state<Sorted>("sorted sweep outlines"); }

// The outlines of the loops: mode 1 an outer loop (an even number of loops
// about it) with its holes (the loops it holds directly), mode 0 every
// loop alone; outer loops first, each kind in the order found.
std::vector<Outline> outlines_of(const host::hidden_lines::Loops& l, int mode) {
    std::vector<Outline> out;
    const std::size_t n = l.loops.size();
    // For each loop, the loops that are its holes; stays empty in mode 0, so the loop that appends
    // holes then adds nothing.
    std::vector<std::vector<std::size_t>> holes(n);
    if (mode == 1)
        for (std::size_t i = 0; i < n; ++i)
            if (l.depth[i] % 2 == 1 && l.parent[i] >= 0) holes[static_cast<std::size_t>(l.parent[i])].push_back(i);
    // Two passes, first depth 0 and then everything deeper. With A around B around C, mode 1 gives
    // A with B, then C as an outline of its own; mode 0 gives A, B, C.
    for (bool outer : {true, false})
        for (std::size_t i = 0; i < n; ++i) {
            if ((l.depth[i] == 0) != outer) continue;
            if (mode == 1 && l.depth[i] % 2 == 1) continue;  // a hole goes with its outline
            Outline o = l.loops[i];
            // Hole curves follow the outer loop's in one flat list, with no mark between the
            // loops.
            for (std::size_t h : holes[i]) o.insert(o.end(), l.loops[h].begin(), l.loops[h].end());
            out.push_back(std::move(o));
        }
    return out;
}

}  // namespace

extern "C" {

// Wrong arguments raise, while a profile that cannot be sorted is reported through status with the
// count and the list at 0.
void SWEEP_sort_curves(int mode, int limit, int count, const unsigned int* objects, const double tolerances[3],
                       int* n_outlines, int* list, int* status) {
    auto call = HOST_ENTRY(mode, limit, count, objects);
    call.need(tolerances, "the tolerances");
    call.need(n_outlines, "the outline count output");
    call.need(list, "the list output");
    call.need(status, "the status output");
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "sorting mode %d", mode);
    if (limit < 1 || count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "limit %d, %d curves", limit, count);
    if (count > 0) call.need(objects, "the curves");
    for (int i = 0; i < count; ++i) call.live(objects[i]);
    *n_outlines = 0;
    *list = 0;
    if (count == 0) {
        *status = SWEEP_ERR_NO_SECTION;
        return;
    }
    // Of the three tolerances the first alone is used.
    const host::hidden_lines::Loops loops =
        host::hidden_lines::make_loops(std::vector<tag_t>(objects, objects + count), tolerances[0]);
    // One open chain fails the whole call, even when other loops close.
    if (!loops.open.empty()) {
        *status = SWEEP_ERR_OPEN_PROFILE;
        return;
    }
    std::vector<Outline> outlines = outlines_of(loops, mode);
    // The limit counts holes too: a square with a square hole has 8 curves in mode 1 and fails a
    // limit of 6, but passes in mode 0 as two outlines of 4. All outlines are checked before a
    // list is made.
    for (const Outline& o : outlines)
        if (o.size() > static_cast<std::size_t>(limit)) {
            *status = SWEEP_ERR_OUTLINE_LIMIT;
            return;
        }
    Sorted& s = sorted();
    // The number is taken after the last check, so failed calls use none up.
    const int made = s.next++;
    *n_outlines = static_cast<int>(outlines.size());
    // Moves the outlines away, which is why their count is read on the line before.
    s.lists[made] = std::move(outlines);
    *list = made;
    *status = 0;
}

void SWEEP_unpack_outline(int list, int index, int* n_curves, unsigned int** curves) {
    auto call = HOST_ENTRY(list, index, n_curves, curves);
    call.need(n_curves, "the curve count output");
    call.need(curves, "the curves output");
    const auto it = sorted().lists.find(list);
    if (it == sorted().lists.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no list of outlines", list);
    // Outlines are numbered from 1 for the caller, so 0 is refused and the last valid index equals
    // the count.
    if (index < 1 || static_cast<std::size_t>(index) > it->second.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "outline %d of %zu", index, it->second.size());
    const Outline& o = it->second[static_cast<std::size_t>(index - 1)];
    // The outputs are assigned once the handout is done, so an error on the way leaves them as
    // they were.
    host::memory::Handout out;
    unsigned int* t = out.tags(o);
    out.done();
    *curves = t;
    *n_curves = static_cast<int>(o.size());
}

// Drops the list and its outlines. Deleting a list twice raises, as its number is not given out
// again while the counter runs on.
void SWEEP_delete_outline_lists(int list) {
    auto call = HOST_ENTRY(list);
    if (sorted().lists.erase(list) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no list of outlines", list);
}

}  // extern "C"
