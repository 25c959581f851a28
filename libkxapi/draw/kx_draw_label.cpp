// View labels (read and set their parameters, create, find and delete the
// label of a view) and the notes of member views (attach, detach, ask).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_draw_label.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/objects.h"
#include "host/model/feature/queries.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace kd = kx::draw;

namespace {

// Raises the code with a detail text that names the tag.
[[noreturn]] void fail_tag(int code, const char* format, tag t) {
    // A longer message is cut to 127 characters and stays terminated.
    char text[128];
    std::snprintf(text, sizeof text, format, t);
    kd::fail(code, text);
}

// Answers false for a tag of another type instead of raising, so each caller can pick its own
// code. The subtype is asked only once the type is known to be a note.
bool is_draft_note(tag t) {
    if (!kd::is_type(t, HOST_TYPE_NOTE)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    return subtype == HOST_SUBTYPE_DRAFT_NOTE;
}

using kd::check_member_view;
using kd::check_member_view_on_current_drawing;

// Returns only for a draft note. Null is tested first because it has a code of its own.
void check_note(tag note) {
    if (note == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Note tag is null.");
    if (!is_draft_note(note))
        kd::fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Note tag is not a drafting entity type - draft note subtype.");
}

// Narrows in three steps: not null, a draft note, and the label of some view. The last two share a
// code, so only the text tells a wrong kind of object from an ordinary note.
void check_view_label(tag label) {
    if (label == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "View label tag is null.");
    if (!is_draft_note(label))
        kd::fail(KX_DRAW_ERR_NOT_VIEW_LABEL, "View label tag parameter is not a view label type.");
    if (DMV_ask_label_view(label) == NULL_TAG)
        kd::fail(KX_DRAW_ERR_NOT_VIEW_LABEL, "View label tag is not the label of a view.");
}

// A note that labels a section line or a view, or is associated as such a
// label, stays with what it labels.
void check_not_a_label(tag note) {
    // Any one of the three relations is enough to refuse, whether the note is itself a label or is
    // only associated as one.
    if (SX_line_is_note_associated(note) || DMV_is_view_label(note) || DMV_is_note_associated(note))
        fail_tag(KX_DRAW_ERR_NOTE_SECTION_LINE_SECTION, "Note tag #%u is a section view or section line label.", note);
}

// Tests the five settings against their ranges and the three sizes against the host's number
// tolerance. The switches and texts are not tested, since the conversion folds the switches to 0
// or 1 and cuts the texts to fit.
bool check_label_parms(const view_label_parms_record& p) {
    const double tol = EQ_ask_number_tolerance();
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // A size equal to the tolerance is refused, as are zero, negative, infinite and NaN sizes.
    auto size_ok = [tol](double s) { return std::isfinite(s) && s > tol; };
    return in(p.label_kind, 1, 3) && in(p.second_setting, 1, 2) && in(p.third_setting, 1, 2) &&
           in(p.fourth_setting, 1, 2) && in(p.fifth_setting, 1, 3) && size_ok(p.first_size) &&
           size_ok(p.second_size) && size_ok(p.third_size);
}

// Copies at most room - 1 characters and a terminator.
void copy_text(char* to, std::size_t room, const char* from) {
    // Bounding the length also bounds the read, so the source need not be terminated within the
    // room. With room 4, "ABCDE" gives n = 3 and is stored as "ABC". The room must be at least 1,
    // or room - 1 wraps round.
    const std::size_t n = strnlen(from, room - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The letter travels apart from the host record, as the host calls take it as a separate argument.
// The index given to each field here must match label_parms_from_host, or a record that is read
// and written back would change.
void label_parms_to_host(const view_label_parms_record& in, DMV_label_parms_t& out, char* letter) {
    out = DMV_label_parms_t{};
    out.sizes[0] = in.first_size, out.sizes[1] = in.second_size, out.sizes[2] = in.third_size;
    out.settings[0] = in.label_kind, out.settings[1] = in.second_setting, out.settings[2] = in.third_setting;
    out.settings[3] = in.fourth_setting, out.settings[4] = in.fifth_setting;
    out.switches[0] = in.first_switch ? 1 : 0, out.switches[1] = in.second_switch ? 1 : 0;
    copy_text(out.texts[0], KX_DRAW_LABEL_TEXT_ROOM, in.first_text);
    copy_text(out.texts[1], KX_DRAW_LABEL_TEXT_ROOM, in.second_text);
    copy_text(letter, KX_DRAW_LABEL_LETTER_ROOM, in.letter);
}

// The reverse of label_parms_to_host, index for index. It overwrites label_kind too, so a caller
// that uses the kind as input must read it first.
void label_parms_from_host(const DMV_label_parms_t& in, const char* letter, view_label_parms_record& out) {
    out.first_size = in.sizes[0], out.second_size = in.sizes[1], out.third_size = in.sizes[2];
    out.label_kind = in.settings[0], out.second_setting = in.settings[1], out.third_setting = in.settings[2];
    out.fourth_setting = in.settings[3], out.fifth_setting = in.settings[4];
    out.first_switch = in.switches[0] ? 1 : 0, out.second_switch = in.switches[1] ? 1 : 0;
    copy_text(out.first_text, KX_DRAW_LABEL_TEXT_ROOM, in.texts[0]);
    copy_text(out.second_text, KX_DRAW_LABEL_TEXT_ROOM, in.texts[1]);
    copy_text(out.letter, KX_DRAW_LABEL_LETTER_ROOM, letter);
}

// The drawing a note is on: that of its view, else that of the sheet view
// it lies in (none for a note on no view).
tag drawing_of_note(tag note) {
    // The associated view decides even when the note also lies in a sheet view. A null answer
    // means that no drawing was found, which KX_DRAW_attach_note_to_view does not count as a
    // mismatch.
    if (const tag v = ANN_NOTE_ask_assoc_view(note)) return DMV_ask_drawing_of_view(v);
    tag sheet = NULL_TAG;
    rm424_(&note, &sheet);
    return sheet != NULL_TAG ? DWG_ask_drawing_of_view(sheet) : NULL_TAG;
}

}  // namespace

extern "C" {

// With a label, the record is output only. With a null label it is input as well: its label_kind
// selects which stored parameters to read, and the letter returned is the next one the host would
// give.
KXAPI int KX_DRAW_ask_view_label_parms(tag label, view_label_parms_record* parms) {
    return kx::frame([&] {
                         DMV_label_parms_t host{};
                         char letter[KX_DRAW_LABEL_LETTER_ROOM] = {};
                         if (label == NULL_TAG) {
                             // The record's label kind chooses the set.
                             if (!parms) return kx::param(2);
                             // Taken out of the record before the conversion below writes over it.
                             const int kind = parms->label_kind;
                             if (kind < 1 || kind > 3) return static_cast<int>(KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
                             DMV_view_label_ask_view_parms(kind, &host);
                             DMV_view_label_ask_next_view_letter(letter);
                         } else {
                             check_view_label(label);
                             if (!parms) return kx::param(2);
                             // A zero answer leaves before the conversion, so the caller's record
                             // keeps its old content.
                             if (!DMV_view_label_ask_label_parms(label, &host, letter))
                                 return static_cast<int>(KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
                         }
                         label_parms_from_host(host, letter, *parms);
                         return 0;
                     });
}

// The first lambda refuses a null record, which the body relies on when it dereferences parms
// straight away.
KXAPI int KX_DRAW_set_view_label_parms(tag label, const view_label_parms_record* parms) {
    return kx::frame([&] { return kx::check({{parms, 2}}); },
                     [&] {
                         if (!check_label_parms(*parms)) return static_cast<int>(KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
                         DMV_label_parms_t host{};
                         char letter[KX_DRAW_LABEL_LETTER_ROOM] = {};
                         label_parms_to_host(*parms, host, letter);
                         // A given label is edited alone. A null label changes the host's stored
                         // view label parameters and next letter instead, the values
                         // KX_DRAW_ask_view_label_parms reads for a null label.
                         if (label != NULL_TAG) {
                             check_view_label(label);
                             DMV_view_label_edit_parms(label, &host, letter);
                             return 0;
                         }
                         // Parameters and letter are two host settings, written in one bracket so
                         // that they form a single edit.
                         return kx::edit_with_tail([&] {
                             DMV_view_label_set_view_parms(&host);
                             DMV_view_label_set_view_letter_parm(letter);
                             return 0;
                         });
                     });
}

// The output is cleared before the view is checked, so a refusal does not leave an old tag in it.
// A view without a label gives a null tag and status 0.
KXAPI int KX_DRAW_ask_view_label(tag view, tag* label) {
    return kx::frame(
        [&] {
            kx::clear(label);
            return 0;
        },
        [&] {
            check_member_view(view);
            if (!label) return kx::param(2);
            *label = DMV_ask_view_label_of_view(view);
            return 0;
        });
}

// A view that already has a label gets that label edited and its tag returned; a second one is not
// made.
KXAPI int KX_DRAW_create_view_label(tag view, const view_label_parms_record* parms, tag* label) {
    return kx::frame(
        [&] {
            kx::clear(label);
            return 0;
        },
        [&] {
            check_member_view_on_current_drawing(view);
            if (!parms) return kx::param(2);
            if (!check_label_parms(*parms)) return static_cast<int>(KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
            // The last refusal of the arguments: all of them have been tested before anything in
            // the part is changed.
            if (!label) return kx::param(3);
            DMV_label_parms_t host{};
            char letter[KX_DRAW_LABEL_LETTER_ROOM] = {};
            label_parms_to_host(*parms, host, letter);
            if (const tag existing = DMV_ask_view_label_of_view(view)) {
                DMV_view_label_edit_parms(existing, &host, letter);
                *label = existing;
                return 0;
            }
            // Held locally so that the caller sees the tag only if the whole edit ends with status
            // 0; otherwise the output stays cleared.
            tag made = NULL_TAG;
            const int st = kx::edit_with_tail([&] {
                char saved[KX_DRAW_LABEL_LETTER_ROOM] = {};
                // Must be read before the letter is replaced, as it is the value put back
                // afterwards.
                DMV_view_label_ask_next_view_letter(saved);
                // The letter parameter is the user's: it is put back however
                // the adding ends.
                try {
                    // Adding a label takes no letter argument, so the wanted letter is passed
                    // through the host's letter parameter for the length of the call.
                    DMV_view_label_set_view_letter_parm(letter);
                    DMV_view_label_add_label_from_parms(view, &host);
                    // The new label's tag is found by asking the view for it.
                    made = DMV_ask_view_label_of_view(view);
                } catch (...) {
                    // A second error while putting the letter back is swallowed, so that the
                    // rethrow below still carries the first one, which tells why the adding
                    // failed.
                    try {
                        DMV_view_label_set_view_letter_parm(saved);
                    } catch (...) {
                    }
                    throw;
                }
                // Stands outside the try block, so an error here goes straight to the caller and
                // the restoring is not attempted twice.
                DMV_view_label_set_view_letter_parm(saved);
                return 0;
            });
            if (st == 0) *label = made;
            return st;
        });
}

// A view without a label is not an error: nothing is deleted and the status is 0.
KXAPI int KX_DRAW_delete_view_label(tag view) {
    return kx::frame([&] {
        check_member_view_on_current_drawing(view);
        if (DMV_ask_view_label_of_view(view) != NULL_TAG) DMV_delete_view_label(view);
        return 0;
    });
}

// Accepts any draft note, view labels included; a note associated with no view gives a null tag.
KXAPI int KX_DRAW_ask_view_of_note(tag note, tag* view) {
    return kx::frame(
        [&] {
            kx::clear(view);
            return 0;
        },
        [&] {
            check_note(note);
            if (!view) return kx::param(2);
            *view = ANN_NOTE_ask_assoc_view(note);
            return 0;
        });
}

KXAPI int KX_DRAW_ask_view_notes(tag view, int* count, tag** notes) {
    return kx::frame(
        [&] {
            kx::clear(count, notes);
            return 0;
        },
        [&] {
            check_member_view(view);
            // The numbers are the argument positions to report for a null pointer. The view is
            // checked first, so a bad view is reported ahead of a missing output.
            if (const int bad = kx::check({{count, 2}, {notes, 3}})) return bad;
            DMV_ask_view_notes(view, count, notes);
            return 0;
        });
}

// All tests come before the one call that changes anything, so a refused note keeps the
// association it had.
KXAPI int KX_DRAW_attach_note_to_view(tag note, tag view) {
    return kx::frame([&] {
        check_member_view(view);
        check_note(note);
        const tag view_drawing = DMV_ask_drawing_of_view(view);
        const tag note_drawing = drawing_of_note(note);
        // The drawings are compared only when both are known. A note that lies on no view has no
        // drawing and may be attached to a view on any drawing.
        if (view_drawing != NULL_TAG && note_drawing != NULL_TAG && view_drawing != note_drawing)
            kd::fail(KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View and note are not on the same drawing.");
        check_not_a_label(note);
        ANN_ORIGIN_relate_to_view(note, view);
        return 0;
    });
}

// Labels are refused here as they are when attaching. Whether the note is attached at all is not
// tested before the host is called.
KXAPI int KX_DRAW_detach_note_from_view(tag note) {
    return kx::frame([&] {
        check_note(note);
        check_not_a_label(note);
        ANN_ORIGIN_detach_from_view(note);
        return 0;
    });
}

}  // extern "C"
