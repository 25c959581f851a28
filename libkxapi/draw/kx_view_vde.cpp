// Which view the caller means, and whether a view function may run at all:
// the level check, the lookups of views by name and the work view, and the
// numbered interface's view-name functions.
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/draw/kx_view_lookup.h"

#include "host/apps/drawing/drawings.h"
#include "host/model/display/layout.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/layers/layers.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace kx::view {
namespace {

// Decides whether a view call may run and turns what the caller names into a view, layout or
// drawing. The numbered entry points go through lookup_name, which clears its results, splits the
// context into kind and flag, and hands views on to ask_view_of_name. Both report through a status
// argument, and an empty name stands for whatever is current. sequence_of_view and name_of work
// the other way, from an object to its display sequence or name. The KX_VIEW functions run verify
// before they ask the host for a view by name, and none of this code keeps state between calls.
constexpr int kKindMask = 0xFF;
constexpr int kAt0Bit = 8;
constexpr int kAt0Kind = 3;  // a view name that ends in "@0", with the flag set
constexpr int kPlainKind = 1;

// The low byte is the kind and the "@0" flag lies above it, so a context of 256 still gives kind
// 0.
int kind_of(int context) { return context & kKindMask; }

bool at0_flag(int context) {
    const int bit = kAt0Bit;
    return mbtts_(&context, &bit) != 0;
}

// The count of a caller's counted name, or -1 when it cannot be one.
int count_of(const counted_name* name) {
    // Callers stop on -1 before they touch the text, so no count larger than the buffer reaches
    // the host or the suffix test.
    return name->count < 0 || name->count > KX_COUNTED_NAME_ROOM ? -1 : name->count;
}

int current_drawing() {
    int d = 0;
    dsp800_(&d);
    return d;
}

}  // namespace

// Levels build on each other: 1 needs a session, 2 also a root and a work part, 3 also that no
// drawing is current. A level above 3 runs through those same checks first, so it is reported as a
// bad parameter only when they pass.
int verify(int level) {
    if (level < 1) return KX_ERR_BAD_PARAM_1;
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    if (level == 1) return 0;
    if (CONTEXT_ask_root_part() == NULL_TAG || CONTEXT_ask_work_part() == NULL_TAG) return KX_PART_ERR_NOT_LOADED;
    if (level == 2) return 0;
    if (current_drawing() != 0) return KX_VIEW_ERR_CURRENT_LAYOUT_DRAWING;
    return level == 3 ? 0 : KX_ERR_BAD_PARAM_1;
}

void ask_view_of_name(const counted_name* name, const int* context, tag* view, int* sequence, int* work,
                      int* status) {
    *view = NULL_TAG;
    *sequence = 0;
    *work = 0;
    *status = kFound;
    int kind = kind_of(*context);
    const int n = count_of(name);
    if (n < 0) {
        *status = kInvalidName;
        return;
    }
    // The length test keeps the comparison from starting before the text when the name has fewer
    // than two characters.
    if (at0_flag(*context) && n >= 2 && std::memcmp(name->text + n - 2, "@0", 2) == 0) kind = kAt0Kind;
    if (n == 0) {
        // An empty name means the work view, which only the plain kind may ask for.
        if (kind != kPlainKind) {
            *status = kInvalidName;
            return;
        }
        unsigned int v = 0;
        dsp594_(&v);
        if (v == NULL_TAG) {  // no part shown, so no work view
            *status = kNoCurrent;
            return;
        }
        *view = v;
        dsp593_(sequence);
        *work = 1;
        return;
    }
    int ok = 0;
    // The option given to the name check follows the kind: plain names use 0, the others 2. A name
    // refused here never reaches the lookup, so a bad name and an unknown name give different
    // statuses.
    const int option = kind == kPlainKind ? 0 : 2;
    uu332_(name->text, &n, &option, &ok);
    if (!ok) {
        *status = kInvalidName;
        return;
    }
    unsigned int found = 0;
    // Kinds 1 and 3 share one host lookup; a kind 2 name goes to the other.
    if (kind == kPlainKind || kind == kAt0Kind) es6072_(name->text, &n, &found);
    else es6572_(name->text, &n, &found);
    if (found == NULL_TAG) {
        *status = kNoSuchName;
        return;
    }
    *view = found;
    sequence_of_view(view, sequence, work);
}

void cycle_view_names(const int* kind, counted_name* name, int* status) {
    *status = kFound;
    // An empty name starts the walk with a null object. Otherwise the name from the previous call
    // is looked up again and the walk goes on from that object, so the name buffer is the only
    // cursor. If the lookup fails, the name stays as it was.
    unsigned int object = 0;
    if (name->count != 0) {
        int sequence = 0, current = 0;
        lookup_name(name, kind, &object, &sequence, &current, status);
        if (*status != kFound) return;
    }
    const int type = kind_of(*kind) + HOST_TYPE_VIEW;
    for (;;) {
        es0064_root_part_(&type, &object);
        name_of(&object, name);
        // name_of turns a null object into count 0, so an empty name tells the caller that the
        // walk has ended. Names of the system class are passed over and the loop asks for the next
        // object.
        if (name->count == 0) return;
        int name_class = 0;
        xlsa_(name->text, &name->count, &name_class);
        if (name_class != HOST_NAME_CLASS_SYSTEM) return;
    }
}

void lookup_name(const counted_name* name, const int* context, tag* object, int* sequence, int* current,
                 int* status) {
    // With a result pointer missing there is nowhere to report to, so nothing is written at all.
    if (!object || !sequence || !current || !status) return;
    *object = NULL_TAG;
    *sequence = 0;
    *current = 0;
    *status = kFound;
    if (!name || !context) {
        *status = kInvalidName;
        return;
    }
    const int kind = kind_of(*context);
    const int n = count_of(name);
    auto finish = [&] {
        // A failure carries its kind in the tens: a status s for kind 2 comes back as s + 20,
        // while kind 0 leaves it unchanged.
        if (*status != kFound) *status += 10 * kind;
    };
    if (n < 0 || kind > KX_VIEW_CONTEXT_DRAWINGS) {
        *status = kInvalidName;
        return finish();
    }
    if (n == 0) {
        *current = 1;
        if (kind == KX_VIEW_CONTEXT_VIEWS) {
            *object = DSS_VIEW_ask_work_view();
            if (*object == NULL_TAG) *status = kNoCurrent;  // no part shown
            else *sequence = DSS_VIEW_ask_work_vseq();
        } else if (kind == KX_VIEW_CONTEXT_LAYOUTS) {
            *object = DISPLAY_ask_current_layout();
            char text[DWG_NAME_ROOM] = {};
            int count = 0, named = 0, name_class = 0;
            if (*object != NULL_TAG) {
                es0071_(object, text, &count, &named);
                if (named) xlsa_(text, &count, &name_class);
            }
            // A current layout that is unnamed, or whose name is of the system class, counts as
            // none. The object has been filled in by then, so callers must go by the status.
            if (!named || name_class == HOST_NAME_CLASS_SYSTEM) *status = kNoCurrent;
        } else {
            *object = static_cast<tag>(current_drawing());
            if (*object == NULL_TAG) *status = kNoCurrent;
            else dsp801_(sequence);
        }
        return finish();
    }
    if (kind == KX_VIEW_CONTEXT_VIEWS) {
        int at = -1;
        uu334_(name->text, &n, &at);
        // uu334_ gives a negative position when the name has no suffix, which selects kind 1;
        // otherwise kind 2 is passed. The flag is added on top. The status of this branch is
        // returned as it stands, without finish.
        const int passed = (at < 0 ? 1 : 2) + (at0_flag(*context) ? KX_VIEW_CONTEXT_AT0 : 0);
        ask_view_of_name(name, &passed, object, sequence, current, status);
        return;
    }
    int ok = 0;
    const int option = 0;
    uu332_(name->text, &n, &option, &ok);
    if (!ok) {
        *status = kInvalidName;
        return finish();
    }
    // Host entity types for views, layouts and drawings are consecutive, so the kind serves as an
    // offset from the view type.
    const int type = kind + HOST_TYPE_VIEW;
    unsigned int found = 0;
    es0072_dp_(name->text, &n, &type, &found);
    if (found == NULL_TAG) {
        *status = kNoSuchName;
        return finish();
    }
    *object = found;
    if (kind == KX_VIEW_CONTEXT_LAYOUTS) {
        *current = found == DISPLAY_ask_current_layout() ? 1 : 0;
    } else {
        // A drawing has no sequence of its own; that of its view is reported. The work result is
        // dropped, because current is decided by comparing drawings.
        const tag sheet = DWG_ask_drawing_view(found);
        int work = 0;
        sequence_of_view(&sheet, sequence, &work);
        *current = static_cast<int>(found) == current_drawing() ? 1 : 0;
    }
}

// A view that is not displayed has sequence 0. The test for a positive sequence keeps it from
// matching a work sequence that is also 0 and being taken for the work view.
void sequence_of_view(const tag* view, int* sequence, int* work) {
    if (!sequence || !work) return;
    *sequence = 0;
    *work = 0;
    if (!view || *view == NULL_TAG) return;
    *sequence = DSS_VIEW_ask_active_vseq_of_tag(*view);
    *work = *sequence > 0 && *sequence == DSS_VIEW_ask_work_vseq() ? 1 : 0;
}

void name_of(const tag* object, counted_name* name) {
    if (!name) return;
    name->count = 0;
    if (!object || *object == NULL_TAG) return;
    int named = 0;
    es0071_(object, name->text, &name->count, &named);
    // The count is forced to 0 for an unnamed object, so readers can rely on the count alone.
    if (!named) name->count = 0;
}

}  // namespace kx::view

namespace kv = kx::view;

KXAPI int KX_VIEW__verify(int level) {
    return kx::frame(kx::no_check, [&] { return kv::verify(level); });
}

KXAPI int KX_VIEW_ask_tag_of_view_name(const char* name, tag* view) {
    return kx::frame(kx::no_check, [&] {
        // The session comes first; the pointers are looked at only once it
        // is known that the call may run at all.
        if (int st = kv::verify(2)) return st;
        if (!name) return kx::param(1);
        if (!view) return kx::param(2);
        const tag root = CONTEXT_ask_root_part();
        // Reading one character past the limit is enough to tell a name that is too long from one
        // that just fits, without running through an unbounded string.
        const std::size_t n = strnlen(name, KX_DRAW_MAX_NAME + 1);
        if (n == 0) {
            *view = DSS_VIEW_ask_work_view();
            return 0;
        }
        if (n > KX_DRAW_MAX_NAME) return kx::param(1);
        *view = NULL_TAG;
        *view = VIEW_ask_tag_of_view_name(root, name);
        return *view != NULL_TAG ? 0 : KX_VIEW_ERR_NO_VIEW_EXISTS_SPECIFIED;
    });
}

KXAPI int KX_VIEW__find_view_seq(tag* view, int* sequence) {
    return kx::frame(kx::no_check, [&] {
        if (!view) return kx::param(1);
        if (!sequence) return kx::param(2);
        // The view is both input and output: a null tag is replaced by the work view, and this
        // path succeeds without testing the sequence.
        if (*view == NULL_TAG) {
            *view = DSS_VIEW_ask_work_view();
            *sequence = DSS_VIEW_ask_work_vseq();
            return 0;
        }
        *sequence = DSS_VIEW_ask_active_vseq_of_tag(*view);
        return *sequence != 0 ? 0 : KX_VIEW_ERR_SPECIFIED_VIEW_NOT_CURRENT;
    });
}

KXAPI int KX_VIEW_ask_work_view(tag* view) {
    return kx::frame(kx::no_check, [&] {
        // Cleared ahead of the level check, so a refused call does not leave an old tag with the
        // caller.
        kx::clear(view);
        if (int st = kv::verify(2)) return st;
        if (!view) return kx::param(1);
        *view = DSS_VIEW_ask_work_view();
        return 0;
    });
}

KXAPI void kx0640_(const counted_name* name, const int* context, tag* object, int* sequence, int* current,
                   int* status) {
    kx::guarded([&] { kv::lookup_name(name, context, object, sequence, current, status); });
}

KXAPI void kx0641_(const tag* view, const int* ignored, int* sequence, int* work) {
    (void)ignored;
    kx::guarded([&] { kv::sequence_of_view(view, sequence, work); });
}

KXAPI void kx0642_(const tag* object, counted_name* name) {
    kx::guarded([&] { kv::name_of(object, name); });
}
