// Font tables, the dash patterns of the customer-default line fonts, the
// conversion of margins into offset cylindrical centerlines and the
// transfer of an annotation from a model view to a drawing.
//
// None of these functions checks the initialisation of the session. The
// font-table functions hand their arguments straight to the host and
// acknowledge a caught host error; the line-font query reads the host's
// common block and arms no frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kx_attr.h"
#include "kx_drf.h"
#include "kx_obj.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/obj/kx_obj_internal.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/margins.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/apps/drawing/vde.h"
#include "host/model/display/layout.h"
#include "host/numeric/acom.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"

namespace {

constexpr kx::Opts kHandedOn{.check_init = false, .acknowledge = kx::every_code};
constexpr int kNoSuchFont = KX_JQFONT_ERR_NO_SUCH_FONT;

// ---- Line fonts -------------------------------------------------------------

constexpr int kSymbolChars = KX_DRF_LINE_FONT_SYMBOL_CHARS;
static_assert(KX_DRF_LINE_FONT_SEGMENTS_MAX == LF_SEGMENTS_MAX, "the caller's arrays hold every segment");
static_assert(KX_DRF_LINE_FONT_NAME_SIZE == LF_NAME_MAX + 1, "the caller's name holds every font name");

// Slot i of the segment names: the symbol font's name cut to 8 characters
// and padded with blanks, or eight blanks; the terminator after it is
// overwritten by the next slot.
void write_slot(char* slot, const char* name) {
    const std::size_t n = std::min<std::size_t>(std::strlen(name), kSymbolChars);
    std::memcpy(slot, name, n);
    std::memset(slot + n, ' ', kSymbolChars - n);
    slot[kSymbolChars] = '\0';
}

int line_font_pattern(int font, int* num_segments, int* types, double* lengths, char* names, int* symbols,
                      char* font_name, int* font_name_length) {
    if (font < 1 || font > LF_FONTS) return 1;
    if (!num_segments || !types || !lengths || !names || !symbols || !font_name || !font_name_length)
        return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    const LF_font_t& f = lfdcom_.fonts[font - 1];
    const int name_length = std::clamp(f.name_length, 0, LF_NAME_MAX);
    const int n = std::clamp(f.n_segments, 0, LF_SEGMENTS_MAX);
    // The symbol fonts' names are read first, so that a host error leaves
    // the caller's outputs as they were.
    char symbol_names[LF_SEGMENTS_MAX][kSymbolChars + 1] = {};
    for (int i = 0; i < n; ++i) {
        if (f.segments[i].type != LF_SEGMENT_SYMBOL) continue;
        const int mode = 1;
        int count = 0;
        char name[JQFONT_NAME_MAX + 1] = {};
        et9402_(&mode, &f.segments[i].symbol_font, nullptr, &count, name);
        kx::copy_cut(symbol_names[i], name, kSymbolChars);
    }
    *font_name_length = name_length;
    std::memcpy(font_name, f.name, static_cast<std::size_t>(name_length));
    font_name[name_length] = '\0';
    *num_segments = n;
    names[0] = '\0';
    for (int i = 0; i < n; ++i) {
        const LF_segment_t& s = f.segments[i];
        types[i] = s.type;
        lengths[i] = s.length;
        const bool symbol = s.type == LF_SEGMENT_SYMBOL;
        write_slot(names + kSymbolChars * i, symbol ? symbol_names[i] : "");
        symbols[i] = symbol ? s.symbol_font : 0;
    }
    return 0;
}

// ---- Margins ----------------------------------------------------------------

constexpr int kDisplayModelling = 1;
constexpr int kDisplayDrawing = 2;
constexpr int kCylindrical = 4;
constexpr int kPerpendicular = 5;

// The next margin of the part after *margin (NULL_TAG: the first).
void next_margin(tag part, tag* margin) { ES_cycle_entities_by_type(part, HOST_TYPE_MARGIN, margin); }

// Shows the drawing display again: false when the host failed (its error
// acknowledged: the caller tries again).
bool show_drawing() noexcept {
    try {
        kx::frame_scope scope;
        try {
            DWG_set_display(kDisplayDrawing);
            return true;
        } catch (const host::HostError& e) {
            if (!scope.caught(e)) throw;
            ERROR_acknowledge_handled(ERROR_ask_failure_code());
            return false;
        }
    } catch (...) {
        return false;
    }
}

// The drawing display left for the modelling display while margins are
// converted, and shown again on every way out. A restore that fails is
// tried once more; only when that fails too (the display is left behind)
// is its error the status.
class DisplayScope {
public:
    DisplayScope() {
        int drawing = 0;
        dsp800_(&drawing);
        if (drawing == 0 || DWG_ask_display_state() == kDisplayModelling) return;
        DWG_set_display(kDisplayModelling);
        changed_ = true;
    }
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;
    ~DisplayScope() {
        if (changed_ && !show_drawing()) kx::release([] { DWG_set_display(kDisplayDrawing); });
    }

private:
    bool changed_ = false;
};

bool is_cyl_or_perp(tag annotation, int* type = nullptr) {
    int t = 0, subtype = 0;
    if (kx::obj::type_and_subtype(annotation, &t, &subtype) != 0) return false;
    if (type) *type = t;
    return subtype == kCylindrical || subtype == kPerpendicular;
}

// The centerline takes over the margin's blanking, display, group, name and
// attributes.
void take_over(tag margin, tag centerline) {
    if (ES_is_blanked(margin)) ES_write_blank_status(centerline, 1);
    es0030_(&margin, &centerline);
    tag group = NULL_TAG;
    int in_group = 0;
    es1506_(&margin, &group, &in_group);
    if (in_group) GROUP_add_member_to_group(group, centerline);
    char name[KX_OBJ_NAME_LEN + 2] = {};
    int length = 0, named = 0;
    ES_read_entity_name(margin, name, &length, &named);
    if (named) {
        int result = 0;
        ES_add_entity_name(centerline, name, length, &result);
    }
    // Every attribute (the library's "any" selector); string and reference
    // values are host copies, freed once assigned.
    int index = 0;
    for (;;) {
        char title[ATTR_MAX_TITLE_CHARS + 1] = {};
        ATTR_value_t value{};
        ATTR_cycle(margin, &index, ATTR_ANY, title, &value);
        if (index == 0) break;
        const bool text = value.type == ATTR_STRING || value.type == ATTR_REFERENCE;
        const kx::host_ptr<char> held(text ? value.value.string : nullptr);
        ATTR_assign(centerline, title, value);
    }
}

// Points annotation `ann` (a dimension of subtype 4 or 5) at the centerline
// in place of the margin.
void repoint(tag ann, int subtype, tag margin, tag centerline) {
    int ints[DIM_PARM_INTS] = {};
    es2670_(&ann, ints);
    ints[DIM_PARM_CENTERLINE] = 0;
    if (subtype == kCylindrical) ints[DIM_PARM_CENTERLINE] = 1;
    es2570_(&ann, ints);
    tag first = NULL_TAG;
    int type = 0, modifier = 0;
    ANN_ASSOC_ask_data(ann, 1, &first, &type, &modifier);
    if (first != margin) {
        // The first association goes to the end, keeping its sequence
        // number, and the new first one takes the centerline.
        ANN_assoc_object_t assoc{};
        ANN_ASSOC_ask_assoc_object(ann, 1, &assoc);
        const int seqnum = ANN_ASSOC_ask_seqnum(ann, 1);
        const int added = ANN_ASSOC_add_assoc_obj(ann, &assoc);
        ANN_ASSOC_set_seqnum(ann, added, seqnum);
        ANN_ASSOC_delete_assoc(ann, 1);
    }
    ANN_ASSOC_replace_assoc_obj(ann, 1, centerline);
}

// Converts one margin: 0 with *centerline the new centerline (NULL_TAG when
// no cylindrical or perpendicular dimension associates the margin), or the
// creator's status.
int convert_margin(tag margin, tag* centerline) {
    *centerline = NULL_TAG;
    const int n = ANN_ASSOC_ask_num_ann_obj(margin);
    tag view = NULL_TAG;
    bool found = false;
    for (int i = 1; i <= n && !found; ++i) {
        tag ann = NULL_TAG;
        ANN_ASSOC_ask_ann_obj(margin, i, &ann);
        if (ann == NULL_TAG || !is_cyl_or_perp(ann)) continue;
        es0152_(&ann, &view);
        if (view == NULL_TAG) {
            // A dimension that stands on the drawing depends on no view of
            // its own: it is shown in the views of its associations.
            int views = 0;
            es2648_(&ann, &views);
            const int first = 1;
            if (views > 0) es2647_(&ann, &first, &view);
        }
        found = true;
    }
    if (!found) return 0;
    double offset = 0, ends[6] = {};
    es2902_(&margin, &offset);
    es2901_(&margin, ends);
    tag points[2] = {};
    ES_create_point_condemned(ends, &points[0]);
    ES_create_point_condemned(ends + 3, &points[1]);
    annotation_assoc assoc[2];
    for (int k = 0; k < 2; ++k) {
        KX_DRF_init_object_structure(&assoc[k]);
        assoc[k].object = points[k];
        assoc[k].object_view = view;
    }
    tag made = NULL_TAG;
    if (const int st = KX_DRF_create_offcyl_cline_off(&assoc[0], &assoc[1], offset, &made)) return st;
    take_over(margin, made);
    for (int i = n; i >= 1; --i) {
        tag ann = NULL_TAG;
        ANN_ASSOC_ask_ann_obj(margin, i, &ann);
        int type = 0, subtype = 0;
        if (ann == NULL_TAG || kx::obj::type_and_subtype(ann, &type, &subtype) != 0) continue;
        if (type == HOST_TYPE_DIMENSION && (subtype == kCylindrical || subtype == kPerpendicular))
            repoint(ann, subtype, margin, made);
    }
    *centerline = made;
    return 0;
}

int margin_to_cline(tag part) {
    tag margin = NULL_TAG;
    next_margin(part, &margin);
    if (margin == NULL_TAG) return KX_DRF_ERR_THERE_NO_MARGINS_CONVERTED;
    const DisplayScope display;
    // The first margin is blanked while the part's margins were never
    // converted; the blanking goes with its conversion.
    bool blank_first = (acom_[MARGIN_ACOM_FLAGS_WORD] & MARGIN_FLAG_CONVERTED) == 0;
    while (margin != NULL_TAG) {
        // A margin is converted whole or not at all: its conversion and the
        // margin's deletion go back together on a failure, while the margins
        // converted before it stay converted.
        tag centerline = NULL_TAG;
        const int st = kx::undo_bracket(1, nullptr, [&] {
            if (std::exchange(blank_first, false)) ES_write_blank_status(margin, 1);
            if (const int failed = convert_margin(margin, &centerline)) return failed;
            return centerline == NULL_TAG ? 0 : KX_OBJ_delete_object(margin);
        });
        if (st != 0) return st;
        if (centerline != NULL_TAG) margin = NULL_TAG;  // the walk starts again
        next_margin(part, &margin);
    }
    acom_[MARGIN_ACOM_FLAGS_WORD] |= MARGIN_FLAG_CONVERTED;
    return 0;
}

// ---- Transfer -----------------------------------------------------------------

constexpr int kViewTypeMember = 10;

bool is_annotation(tag object) {
    int type = 0, subtype = 0;
    if (object == NULL_TAG || kx::obj::type_and_subtype(object, &type, &subtype) != 0) return false;
    const OM_class_t base = OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME);
    return base != 0 && OM_is_subclass(OM_ask_class(object), base);
}

bool is_member_view(tag view) {
    int type = 0, subtype = 0;
    if (view == NULL_TAG || kx::obj::type_and_subtype(view, &type, &subtype) != 0 || type != HOST_TYPE_VIEW)
        return false;
    if (VIEW_is_drafting_member(view)) return true;
    int view_type = 0;
    VIEW_ask_type(view, &view_type);
    return view_type == kViewTypeMember;
}

bool is_drawing(tag drawing) {
    int type = 0, subtype = 0;
    return drawing != NULL_TAG && kx::obj::type_and_subtype(drawing, &type, &subtype) == 0 &&
           type == HOST_TYPE_DRAWING;
}

}  // namespace

extern "C" {

KXAPI int KX_JQFONT_ask_font_name(tag font_table, int font, char** name) {
    return kx::frame(
        kHandedOn, kx::before_check([&] {
            if (name) *name = nullptr;
            return 0;
        }),
        kx::on_error([&] {
            if (name && *name) kx::free_and_clear(*name);
        }),
        [&] { return kx::check({{name, 3}}); },
        [&] {
            if (font < 1 || font > JQFONT_ask_number_of_fonts(&font_table)) return kNoSuchFont;
            char buffer[JQFONT_NAME_MAX + 1] = {};
            JQFONT_ask_font_name(font_table, font, buffer);
            *name = kx::dup_string(buffer);
            return 0;
        });
}

KXAPI int KX_JQFONT_add_font(tag font_table, int* font, const char* name) {
    return kx::frame(kHandedOn, [&] { return kx::check({{font, 2}, {name, 3}}); },
                     [&] {
                         *font = JQFONT_add_font(name, font_table);
                         return 0;
                     });
}

KXAPI int KX_JQFONT_ask_number_of_fonts(tag font_table, int* number) {
    return kx::frame(
        kHandedOn,
        [&] {
            kx::clear(number);
            return kx::check({{number, 2}});
        },
        [&] {
            *number = JQFONT_ask_number_of_fonts(&font_table);
            return 0;
        });
}

KXAPI int KX_JQFONT_ask_font_header(tag font_table, int font, font_header* header) {
    static_assert(sizeof header->name == sizeof JQFONT_font_header_t{}.name, "names of the same size");
    static_assert(sizeof header->values == sizeof JQFONT_font_header_t{}.values, "values of the same size");
    return kx::frame(kHandedOn, [&] { return kx::check({{header, 3}}); },
                     [&] {
                         JQFONT_font_header_t h{};
                         JQFONT_ask_font_header(font, font_table, &h);
                         header->number = h.number;
                         header->kind = h.kind;
                         std::memcpy(header->name, h.name, sizeof header->name);
                         header->name[sizeof header->name - 1] = '\0';
                         header->units = h.units;
                         header->n_strokes = h.n_strokes;
                         header->d1 = h.d1;
                         std::memcpy(header->values, h.values, sizeof header->values);
                         return 0;
                     });
}

KXAPI int KX_DRF_get_line_font_pattern(int font, int* num_segments, int* segment_types, double* segment_lengths,
                                       char* segment_names, int* segment_symbols, char* font_name,
                                       int* font_name_length) {
    return kx::guarded([&] {
        return line_font_pattern(font, num_segments, segment_types, segment_lengths, segment_names,
                                 segment_symbols, font_name, font_name_length);
    });
}

KXAPI int KX_DRF_margin_to_cline(tag part) {
    return kx::frame(kx::no_check, [&] { return part == NULL_TAG ? kx::kPartNotLoaded : 0; },
                     [&] { return margin_to_cline(part); });
}

KXAPI int KX_DRF_transfer_to_drawing(tag annotation, tag view, tag drawing, int mode) {
    return kx::frame(kx::no_check, [&] {
        // Every bad argument sets its code: the last one's is answered.
        int st = 0;
        if (!is_annotation(annotation)) st = KX_ERR_BAD_PARAM_1;
        if (!is_member_view(view)) st = KX_ERR_BAD_PARAM_2;
        if (!is_drawing(drawing)) st = KX_ERR_BAD_PARAM_3;
        if (st != 0) return st;
        // The host moves the annotation in several steps: a failure part way
        // takes the move back whole.
        return kx::edit_with_tail([&] { ANN_transfer_annotation_to_drawing(annotation, view, drawing, mode); });
    });
}

}  // extern "C"
