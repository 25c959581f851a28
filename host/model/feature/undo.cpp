// The undo service: marks that are checkpoints of the model's journal, and
// its miscellaneous callbacks.
#include "host/model/feature/undo.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"

namespace host::undo {
namespace {

// The visibility lies within the range good_visibility accepts, since the entry points check it
// before they store it. An index into the marks can shift when a callback runs, so code that calls
// callbacks remembers the id instead.
struct Mark {
    unsigned int id;
    std::string name;
    int visibility;
    stamp_t checkpoint;  // in the model's journal
};

// The owner and user_data pointers are only stored and handed back to the routine; they are never
// read or freed here.
struct MiscCallback {
    unsigned int id;
    int kind;
    void* owner;
    int visibility;
    UNDO_misc_cb_fn_t routine;
    void* user_data;
};

// Both id counters start at 1, which leaves 0 free: find_mark takes a mark id of 0 as a search by
// name.
struct State {
    std::vector<Mark> marks;  // oldest first
    // The journal generation the marks were last checked against; prune compares it with the
    // present one.
    std::uint64_t generation = journal::generation();
    unsigned int next_mark = 1;  // ids are never given twice
    std::vector<MiscCallback> callbacks;
    unsigned int next_callback = 1;
    bool callbacks_enabled = true;
    // A count and not a flag, because a callback may change a mark's visibility and so start
    // further callbacks: the depth then goes 1, 2, 1, and busy() holds until the outermost one
    // returns.
    int calling = 0;  // depth of callbacks being called
};
State& st() {
    static State s;
    return s;
}
void reset_undo() { st() = State{}; }
// The comma expression registers the reset while statics are initialized; the bool exists only to
// make that happen.
const bool registered = (register_service_reset("undo", reset_undo), true);

// Marks whose checkpoint went with a roll-back to an earlier snapshot of
// the model or a reset of the model go too.
void prune() {
    // An equal generation is taken to mean that no checkpoint was lost since the last scan, so the
    // common case costs one comparison.
    if (st().generation == journal::generation()) return;
    st().generation = journal::generation();
    auto& m = st().marks;
    // The remaining marks keep their order, oldest first, on which the searches for the newest
    // mark and the erasing of later marks depend.
    m.erase(std::remove_if(m.begin(), m.end(), [](const Mark& k) { return !journal::exists(k.checkpoint); }), m.end());
}

// Relies on the visibility constants being consecutive between these two.
bool good_visibility(int v) { return v >= UNDO_INVISIBLE && v <= UNDO_TEMPORARY; }

// Index of the named mark (id first, else the newest with the name), or -1.
long find_mark(unsigned int id, const char* name) {
    prune();
    const auto& m = st().marks;
    // A nonzero id decides alone: the name is then ignored, and an unknown id does not fall back
    // to it.
    if (id != 0) {
        for (std::size_t i = 0; i < m.size(); ++i)
            if (m[i].id == id) return static_cast<long>(i);
        return -1;
    }
    if (!name) return -1;
    // The test comes before the decrement, so with 3 marks the body sees 2, 1, 0, and with none it
    // does not run. Of marks with the same name the newest is found.
    for (std::size_t i = m.size(); i-- > 0;)
        if (m[i].name == name) return static_cast<long>(i);
    return -1;
}

// Newest mark of the visibility (and name, when given) before index `before`.
long newest_of(int visibility, const char* name, std::size_t before) {
    prune();
    const auto& m = st().marks;
    // The index `before` is itself excluded, and is clamped because prune may just have shortened
    // the list the caller measured: with `before` 5 and 3 marks left the search starts at index 2.
    // A null or empty name matches every mark of the visibility.
    for (std::size_t i = std::min(before, m.size()); i-- > 0;)
        if (m[i].visibility == visibility && (!name || !*name || m[i].name == name)) return static_cast<long>(i);
    return -1;
}

// Calls the miscellaneous callbacks of the kind for a mark of the visibility
// (visibility -1: every callback of the kind).
void notify(int kind, unsigned int mark, int visibility) {
    // Checked once for the whole round, so a callback that disables callbacks does not stop the
    // remaining ones of this round.
    if (!st().callbacks_enabled || st().callbacks.empty()) return;
    // The ids are gathered first because a routine may register or unregister callbacks, which
    // would invalidate an iterator over the list. One registered during the round is not called in
    // it.
    std::vector<unsigned int> ids;
    for (const MiscCallback& c : st().callbacks)
        if (c.kind == kind && (visibility < 0 || c.visibility == visibility)) ids.push_back(c.id);
    for (unsigned int id : ids) {
        auto& cbs = st().callbacks;
        auto it = std::find_if(cbs.begin(), cbs.end(), [&](const MiscCallback& c) { return c.id == id; });
        if (it == cbs.end()) continue;  // removed by an earlier callback
        // A copy, since the routine may remove its own entry or make the vector reallocate while
        // it runs.
        const MiscCallback cb = *it;
        ++st().calling;
        // The destructor lowers the depth even when the routine leaves by an exception; otherwise
        // busy() would stay true and later undos and deletions would be refused.
        struct Down {
            ~Down() { --st().calling; }
        } down;
        cb.routine(kind, mark, cb.owner, cb.user_data);
    }
}

// Setting a mark, undoing and deleting marks are refused while a callback runs; changing a
// visibility or the list of callbacks is not.
bool busy() { return st().calling > 0; }

// Rolls the model back to the mark at index i; the marks after it go.
int undo_to(long i) {
    if (i < 0) return UNDO_ERR_NO_MARK;
    if (busy()) return UNDO_ERR_BUSY;
    // Taken before the callbacks run, so that the mark can be found again and both notifications
    // go to callbacks of the same visibility, even if a callback changes it.
    const unsigned int id = st().marks[i].id;
    const int visibility = st().marks[i].visibility;
    notify(UNDO_CB_BEFORE_UNDO, id, visibility);
    i = find_mark(id, nullptr);  // a callback may have changed the marks
    if (i < 0) return UNDO_ERR_NO_MARK;
    journal::rollback(st().marks[i].checkpoint);  // the later checkpoints go with it
    // With 5 marks and i = 2, marks 3 and 4 go and 0 to 2 stay.
    st().marks.erase(st().marks.begin() + i + 1, st().marks.end());
    // The list now matches the journal again, so the next prune need not scan it.
    st().generation = journal::generation();
    notify(UNDO_CB_AFTER_UNDO, id, visibility);
    return 0;
}

// Removes the marks from index i on (to_end) or only the mark at i.
int delete_from(long i, bool to_end) {
    if (i < 0) return UNDO_ERR_NO_MARK;
    if (busy()) return UNDO_ERR_BUSY;
    auto& m = st().marks;
    // The callbacks are told after the erase, when the marks are no longer in the list, so their
    // ids and visibilities are kept here.
    std::vector<std::pair<unsigned int, int>> gone;
    // One past the last mark to go: with 4 marks and i = 1 it is 4 with to_end (1 to 3 go), else 2
    // (only 1 goes).
    const std::size_t last = to_end ? m.size() : static_cast<std::size_t>(i) + 1;
    // Oldest first: each segment of the journal is merged once.
    for (std::size_t k = static_cast<std::size_t>(i); k < last; ++k) {
        gone.emplace_back(m[k].id, m[k].visibility);
        journal::drop(m[k].checkpoint);
    }
    m.erase(m.begin() + i, m.begin() + static_cast<long>(last));
    for (auto [id, visibility] : gone) notify(UNDO_CB_MARK_DELETED, id, visibility);
    return 0;
}

}  // namespace

// The answer is a copy, oldest first, so later changes to the marks do not affect it.
std::vector<MarkInfo> marks() {
    prune();
    std::vector<MarkInfo> out;
    for (const Mark& m : st().marks) out.push_back({m.id, m.name, m.visibility});
    return out;
}

// Counts registered callbacks even while they are disabled.
int misc_callback_count() { return static_cast<int>(st().callbacks.size()); }

}  // namespace host::undo

namespace hu = host::undo;

// Leaves the enclosing function with the scripted status when there is one, so it must stand
// before any work that changes state.
#define UNDO_SCRIPTED_STATUS(call)                      \
    do {                                                \
        int scripted_;                                  \
        if ((call).status(scripted_)) return scripted_; \
    } while (0)

extern "C" {

// Not part of State: the undo functions below do not consult it, and undo_is_unlocked only reports
// it.
static bool undo_button_locked = false;

int undo_is_unlocked(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, undo_button_locked ? 0 : 1));
}
void lock_undo_button(void) {
    auto call = HOST_ENTRY();
    undo_button_locked = true;
}
void unlock_undo_button(void) {
    auto call = HOST_ENTRY();
    undo_button_locked = false;
}

// Returns the new mark's id, or 0 with the reason in the status.
unsigned int UNDO_JQ_set_mark(int visibility, const char* name, int* status) {
    auto call = HOST_ENTRY_TEXT(name, visibility, status);
    call.need(status, "the status output");
    *status = 0;
    // Unlike UNDO_SCRIPTED_STATUS, a scripted status of 0 does not end the call: a real mark is
    // still set, so the caller gets a usable id.
    int scripted;
    if (call.status(scripted) && scripted != 0) {
        *status = scripted;
        return 0;
    }
    if (!hu::good_visibility(visibility)) {
        *status = UNDO_ERR_BAD_VISIBILITY;
        return 0;
    }
    if (hu::busy()) {
        *status = UNDO_ERR_BUSY;
        return 0;
    }
    const unsigned int id = hu::st().next_mark++;
    // Lost marks go before the new one is appended.
    hu::prune();
    hu::st().marks.push_back({id, name ? name : "", visibility, host::journal::checkpoint()});
    hu::notify(UNDO_CB_MARK_SET, id, visibility);
    return id;
}

int UNDO_JQ_ask_mark_exist(unsigned int mark, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mark);
    return static_cast<int>(call.int_out(0, hu::find_mark(mark, name) >= 0 ? 1 : 0));
}

int UNDO_JQ_undo_to_mark(unsigned int mark, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mark);
    UNDO_SCRIPTED_STATUS(call);
    return hu::undo_to(hu::find_mark(mark, name));
}

int UNDO_JQ_undo_to_last_mark(int visibility, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, visibility);
    UNDO_SCRIPTED_STATUS(call);
    if (!hu::good_visibility(visibility)) return UNDO_ERR_BAD_VISIBILITY;
    // Passing the full size starts the search at the newest mark.
    return hu::undo_to(hu::newest_of(visibility, name, hu::st().marks.size()));
}

int UNDO_JQ_undo_to_previous_mark(int visibility, unsigned int previous_to, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, visibility, previous_to);
    UNDO_SCRIPTED_STATUS(call);
    if (!hu::good_visibility(visibility)) return UNDO_ERR_BAD_VISIBILITY;
    // Looked up by id only; the null name makes an id of 0 find nothing.
    const long to = hu::find_mark(previous_to, nullptr);
    if (to < 0) return UNDO_ERR_NO_MARK;
    // The given mark is excluded: if visible marks 4, 5 and 6 stand at indexes 0 to 2, a
    // previous_to of 6 gives index 2, and the search starts at index 1 and finds mark 5.
    return hu::undo_to(hu::newest_of(visibility, nullptr, static_cast<std::size_t>(to)));
}

int UNDO_JQ_ask_mark_visibility(unsigned int mark, const char* name, int* visibility) {
    auto call = HOST_ENTRY_TEXT(name, mark, visibility);
    UNDO_SCRIPTED_STATUS(call);
    call.need(visibility, "the output");
    const long i = hu::find_mark(mark, name);
    if (i < 0) return UNDO_ERR_NO_MARK;
    *visibility = hu::st().marks[i].visibility;
    return 0;
}

int UNDO_JQ_set_mark_visibility(unsigned int mark, const char* name, int visibility) {
    auto call = HOST_ENTRY_TEXT(name, mark, visibility);
    UNDO_SCRIPTED_STATUS(call);
    if (!hu::good_visibility(visibility)) return UNDO_ERR_BAD_VISIBILITY;
    const long i = hu::find_mark(mark, name);
    if (i < 0) return UNDO_ERR_NO_MARK;
    hu::st().marks[i].visibility = visibility;
    hu::notify(UNDO_CB_VISIBILITY_SET, hu::st().marks[i].id, visibility);
    return 0;
}

int UNDO_JQ_set_to_mark_visibility(unsigned int mark, const char* name, int visibility) {
    auto call = HOST_ENTRY_TEXT(name, mark, visibility);
    UNDO_SCRIPTED_STATUS(call);
    if (!hu::good_visibility(visibility)) return UNDO_ERR_BAD_VISIBILITY;
    const long i = hu::find_mark(mark, name);
    if (i < 0) return UNDO_ERR_NO_MARK;
    // Every visibility from the found mark to the newest is changed before the first callback
    // runs, so callbacks see the finished state, and the ids stay usable whatever they do.
    std::vector<unsigned int> changed;
    for (std::size_t k = static_cast<std::size_t>(i); k < hu::st().marks.size(); ++k) {
        hu::st().marks[k].visibility = visibility;
        changed.push_back(hu::st().marks[k].id);
    }
    for (unsigned int id : changed) hu::notify(UNDO_CB_VISIBILITY_SET, id, visibility);
    return 0;
}

// The visibility is not range-checked: one that no mark has simply answers 0.
int UNDO_JQ_ask_any_mark_exist(int visibility) {
    auto call = HOST_ENTRY(visibility);
    return static_cast<int>(call.int_out(0, hu::newest_of(visibility, nullptr, hu::st().marks.size()) >= 0));
}

int UNDO_JQ_ask_number_of_marks(int visibility) {
    auto call = HOST_ENTRY(visibility);
    hu::prune();
    const auto& m = hu::st().marks;
    const auto n = std::count_if(m.begin(), m.end(), [&](const hu::Mark& k) { return k.visibility == visibility; });
    return static_cast<int>(call.int_out(0, n));
}

int UNDO_JQ_delete_mark(unsigned int mark, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mark);
    UNDO_SCRIPTED_STATUS(call);
    return hu::delete_from(hu::find_mark(mark, name), false);
}

int UNDO_JQ_delete_all_marks(void) {
    auto call = HOST_ENTRY();
    UNDO_SCRIPTED_STATUS(call);
    if (hu::busy()) return UNDO_ERR_BUSY;
    for (const hu::Mark& m : hu::st().marks) host::journal::drop(m.checkpoint);
    hu::st().marks.clear();
    // One notification for all marks, with mark 0; the visibility -1 reaches callbacks of every
    // visibility.
    hu::notify(UNDO_CB_ALL_DELETED, 0, -1);
    return 0;
}

int UNDO_JQ_delete_to_mark(unsigned int mark, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mark);
    UNDO_SCRIPTED_STATUS(call);
    // The named mark goes too, along with all later ones.
    return hu::delete_from(hu::find_mark(mark, name), true);
}

int UNDO_JQ_ask_next_vis_mark(unsigned int* mark) {
    auto call = HOST_ENTRY(mark);
    UNDO_SCRIPTED_STATUS(call);
    call.need(mark, "the output");
    // When there is no visible mark the output is set to 0 and the error is returned as well.
    const long i = hu::newest_of(UNDO_VISIBLE, nullptr, hu::st().marks.size());
    *mark = i < 0 ? 0 : hu::st().marks[i].id;
    return i < 0 ? UNDO_ERR_NO_MARK : 0;
}

int UNDO_JQ_undo_to_next_vis_mark(void) {
    auto call = HOST_ENTRY();
    UNDO_SCRIPTED_STATUS(call);
    return hu::undo_to(hu::newest_of(UNDO_VISIBLE, nullptr, hu::st().marks.size()));
}

int UNDO_JQ_register_misc_cb(int kind, void* owner, int visibility, UNDO_misc_cb_fn_t routine, void* user_data,
                             unsigned int* id) {
    auto call = HOST_ENTRY(kind, visibility, routine, id);
    UNDO_SCRIPTED_STATUS(call);
    if (!routine || !id) call.fail(HOST_ERR_NULL_ARGUMENT, "the routine or the id output is null");
    // Relies on the callback kinds being consecutive between these two.
    if (kind < UNDO_CB_MARK_SET || kind > UNDO_CB_VISIBILITY_SET) return UNDO_ERR_BAD_KIND;
    if (!hu::good_visibility(visibility)) return UNDO_ERR_BAD_VISIBILITY;
    *id = hu::st().next_callback++;
    hu::st().callbacks.push_back({*id, kind, owner, visibility, routine, user_data});
    return 0;
}

int UNDO_JQ_unregister_misc_cb(unsigned int id) {
    auto call = HOST_ENTRY(id);
    UNDO_SCRIPTED_STATUS(call);
    auto& cbs = hu::st().callbacks;
    auto it = std::find_if(cbs.begin(), cbs.end(), [&](const hu::MiscCallback& c) { return c.id == id; });
    if (it == cbs.end()) return UNDO_ERR_NO_CALLBACK;
    // May happen during a round of callbacks: notify looks each id up again and skips those that
    // are gone.
    cbs.erase(it);
    return 0;
}

int UNDO_JQ_delete_all_misc_cbs(void) {
    auto call = HOST_ENTRY();
    UNDO_SCRIPTED_STATUS(call);
    hu::st().callbacks.clear();
    return 0;
}

int UNDO_JQ_disable_misc_cbs(void) {
    auto call = HOST_ENTRY();
    UNDO_SCRIPTED_STATUS(call);
    // The callbacks stay registered, but events that happen meanwhile are not kept for later
    // delivery.
    hu::st().callbacks_enabled = false;
    return 0;
}

int UNDO_JQ_enable_misc_cbs(void) {
    auto call = HOST_ENTRY();
    UNDO_SCRIPTED_STATUS(call);
    hu::st().callbacks_enabled = true;
    return 0;
}

}  // extern "C"
