// Loading an annotation's settings into the drafting common blocks
// (drafting_common.h).
#include "host/apps/annotation/drafting_common.h"

#include <cmath>
#include <numbers>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace {

namespace han = host::annotation;

// Checks everything before writing: the record is built in a local and copied out last, so a
// refused object leaves the caller's data as it was.
void read_data(const host::Call& call, const unsigned int* object, DU_drafting_data_t* data, int type) {
    call.need(object, "the object"), call.need(data, "the data output");
    const host::objects::Object& o = call.live(*object);
    if (o.type != type) call.fail(HOST_ERR_WRONG_CLASS, "%u is not of entity type %d", *object, type);
    DU_drafting_data_t d{};
    d.object = *object, d.type = o.type, d.subtype = o.subtype;
    han::object_record(*object, d.ints, d.reals);
    // Packs the low two bits of two integer slots into one word, slot 10 in bits 0 and 1, slot 40
    // in bits 2 and 3: values 2 and 1 give 2 | 4 = 6.
    d.packed = (d.ints[10] & 3) | (d.ints[40] & 3) << 2;
    *data = d;
}

// Derives the lettering values from the font block dmcfww_, which must be loaded anew before each
// call because it is rewritten here: a character spacing of 1.2 becomes the excess 0.2, and a
// second pass would make that 0. From the data only the angle, real slot 3, is read.
void complete(const host::Call& call, const DU_drafting_data_t* data, int group, int text_type) {
    call.need(data, "the data");
    DMCFWW_block_t l = dmcfww_;
    if (!(std::isfinite(l.size) && l.size > 0)) l.size = 3.5;
    if (!(std::isfinite(l.aspect) && l.aspect > 0)) l.aspect = 1.0;
    l.char_spacing = std::isfinite(l.char_spacing) && l.char_spacing > 1 ? l.char_spacing - 1 : 0.0;
    // Zero is kept here, unlike for size and aspect, which are divided from it by a strict test.
    if (!(std::isfinite(l.line_spacing) && l.line_spacing >= 0)) l.line_spacing = 1.0;
    const double angle = std::isfinite(data->reals[3]) ? data->reals[3] * std::numbers::pi / 180 : 0.0;
    dmcfww_ = l;
    const double c = l.size;
    draft_.char_size = c;
    draft_.factors[0] = l.aspect;
    draft_.factors[1] = 1;
    draft_.factors[2] = 1 + l.line_spacing;
    // Line pitch: size 3.5 with line spacing 1 gives a factor of 2 and a pitch of 7.
    draft_.stacking0 = draft_.factors[2] * c;
    draft_.offset = c / 8;
    draft_.slant = 0;
    draft_.dir[0] = std::cos(angle), draft_.dir[1] = std::sin(angle);
    draft_.font = l.font;
    dmcdft_.divider_length = c;
    dimswa_.lettering_group = group;
    dimswa_.text_type = text_type;
}

// The lines of the object's text 0.
int line_count(unsigned int object) {
    // A dimension's main text counts as one line, so the result is at least 1 for it; only the
    // lines below are added. Any other object gives 0.
    const han::TextAnnotationView v = han::text_annotation(object);
    if (v.found) return static_cast<int>(v.lines.size());
    const han::DimensionView d = han::dimension(object);
    return d.found ? 1 + static_cast<int>(d.appended.size()) : 0;
}

}  // namespace

extern "C" {

void du100d_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    const host::objects::Object& o = call.live(*object);
    mdpcom_.ident[0] = static_cast<int>(*object);
    mdpcom_.ident[1] = o.type;
    mdpcom_.ident[2] = o.subtype;
}

void du170d_(const unsigned int* object, DU_drafting_data_t* data) {
    auto call = HOST_ENTRY(object, data);
    read_data(call, object, data, HOST_TYPE_DIMENSION);
}

void du171d_(const unsigned int* object, DU_drafting_data_t* data) {
    auto call = HOST_ENTRY(object, data);
    read_data(call, object, data, HOST_TYPE_NOTE);
}

void du172_(const DU_drafting_data_t* data) {
    auto call = HOST_ENTRY(data);
    complete(call, data, 0, 1);
}

void du173_(const DU_drafting_data_t* data) {
    auto call = HOST_ENTRY(data);
    // Needed before the call, since the subtype is read while the arguments are formed.
    call.need(data, "the data");
    complete(call, data, data->subtype == ANN_SUBTYPE_GDT ? 2 : 3, data->subtype);
}

void du180d_(const unsigned int* object, const int* kind, int* layout) {
    auto call = HOST_ENTRY(object, kind, layout);
    call.need(object, "the object"), call.need(kind, "the kind"), call.need(layout, "the layout output");
    call.live(*object);
    if (*kind < 1 || *kind > ANN_TEXT_BLOCK_KINDS) call.fail(HOST_ERR_BAD_ARGUMENT, "text kind %d", *kind);
    // Vertical text wins over the line count; no lines at all gives 1, as a single line does.
    const int l = han::text_annotation(*object).vertical ? 2 : line_count(*object) > 1 ? 3 : 1;
    draft_.text_kind = *kind;
    dmcdft_.layout = l;
    *layout = l;
}

void mbtex_(const int* word, const int* position, const int* width, int* value) {
    auto call = HOST_ENTRY(word, position, width, value);
    call.need(word, "the word"), call.need(position, "the position"), call.need(width, "the width");
    call.need(value, "the value output");
    if (*position < 0 || *width < 1 || *position + *width > 32)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a field of %d bits from bit %d", *width, *position);
    // Unsigned, so the shift brings in zeros and a field reaching bit 31 comes out without sign
    // extension. Word 6, position 2, width 2 gives 1. Width 32 is taken whole because shifting by
    // 32 is undefined.
    const auto bits = static_cast<unsigned int>(*word) >> *position;
    *value = static_cast<int>(*width == 32 ? bits : bits & ((1u << *width) - 1));
}

}  // extern "C"
