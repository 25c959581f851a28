// Lines of text added to an annotation through the drafting entity file,
// the expression that drives a dimension, and an annotation's settings
// loaded into the drafting common blocks.
//
// Text addition checks its text type, location and placement first and
// answers its own small results for them (2, 3, 5); the work runs under a
// frame and an invisible undo mark, so that a host error, or a release
// that fails at the end, leaves the model as it was. The entity file is
// closed and the temporary annotation data are freed on every way out.
#include <cmath>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/annotation/kx_drf_text.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include "host/apps/annotation/drafting_common.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/inherited.h"
#include "host/apps/annotation/rendering.h"
#include "host/apps/annotation/text_addition.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/assoc.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

// KX_DRF_add_to_dimension's own results.
constexpr int kBadTextType = 2;
constexpr int kBadLocation = 3;
constexpr int kBadPlacement = 5;
constexpr int kTextBytesMax = 1204;  // converted text of one call
constexpr int kFrameTextType = 29;   // with a source of the same kind: no stacking share in the offset
constexpr int kLayoutWords = 8;      // the text-layout words' kind
constexpr int kJustifiedLayout = 3;  // the layout kind whose justification is stored

bool text_type_ok(int t) { return (t >= 18 && t <= 29) || t == 44; }

// A host text type as the positioning routines take it.
int reduced(int t) {
    if (t >= 18 && t <= 29) return t - 12;
    if (t >= 30 && t <= 41) return t - 24;
    return t;
}

// The host's temporary annotation data, freed on every way out; a free
// refused once is tried again, so that no block stays behind.
class TempData {
public:
    TempData() { ANN_TMP_allocate_temp_data(&p_); }
    TempData(const TempData&) = delete;
    TempData& operator=(const TempData&) = delete;
    ~TempData() {
        if (!p_) return;
        bool freed = false;
        kx::release([&] {
            ANN_TMP_free_temp_data(p_);
            freed = true;
        });
        if (!freed) kx::release([p = p_] { ANN_TMP_free_temp_data(p); });
    }
    ANN_TMP_data_t* get() const { return p_; }

private:
    ANN_TMP_data_t* p_ = nullptr;
};

struct Request {
    tag object = NULL_TAG;
    const KX_DRF_text_source_t* source = nullptr;
    int text_type = 0, location = 0, placement = 0, offset_switch = 0, num_lines = 0;
    const char* lines = nullptr;
};

int add_text(const Request& r) {
    const tag part = PART_ask_part_of_object(r.object);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(r.object, &type, &subtype);
    // The text settings of the source: C, the leading angle, O and A3.
    const int* record = reinterpret_cast<const int*>(r.source);
    draft_.error = 0;
    du139_(record, &r.source->text_kind);
    if (draft_.error != 0) return kx::param(3);
    const double c = draft_.char_size, a3 = draft_.factors[2];
    const double cosine = draft_.dir[0], sine = draft_.dir[1];
    const double origin[2] = {draft_.origin[0], draft_.origin[1]};
    std::vector<int> text(static_cast<std::size_t>(KX_DRF_TEXT_ARRAY_WORDS(r.num_lines)));
    int words = 0;
    const int mode = type == HOST_TYPE_NOTE && subtype == 4 ? 1 : 0;
    convert_text_lines(mode, r.num_lines, r.lines, &words, text.data());
    if (words * static_cast<int>(sizeof(int)) > kTextBytesMax) return kx::param(8);

    const EntityFileScope file;
    ANN_EF_init_entity_file();
    const TempData tmp;
    k2696(&part);
    j2500_(tmp.get(), &r.object);
    ANN_TMP_set_text_block_pointer(tmp.get(), ANN_TMP_EDIT_TEXT_BLOCK);
    ANN_text_block_format_t* edit = nullptr;
    ANN_TMP_ask_app_edit_text_ef_pointer(tmp.get(), &edit);
    // The text type and the lettering the settings loaded.
    edit->kind = r.text_type;
    edit->font = dmcfww_.font;
    edit->note_color = edit->label_color = dmcfww_.color;
    edit->line_width = dmcfww_.width;
    edit->char_size = dmcfww_.size;
    edit->aspect = dmcfww_.aspect;
    edit->char_gap = dmcfww_.char_spacing;
    edit->line_spacing = dmcfww_.line_spacing;
    edit->text_angle = std::atan2(sine, cosine);
    edit->position[0] = origin[0], edit->position[1] = origin[1];
    ANN_EF_write_text_to_ef(ANN_EF_TEXT, edit, words, text.data());

    const int vertical = ANN_NOTE_is_vertical_note(r.object);
    j2535();
    int n = 0;
    double size[2] = {0, 0}, box[4] = {0, 0, 0, 0};
    ANN_EF_ask_text_data(tmp.get(), vertical, &n, size);
    k2681_(box);
    int source_kind = 0, file_kind = 0;
    du182_(&r.source->text_kind, &source_kind);
    j2599_(&file_kind);
    const int kinds[2] = {reduced(source_kind), reduced(file_kind)};
    double at[2] = {0, 0};
    if (ANN_TEXT_is_id_symbol_text_type(r.text_type) != 0) {
        double outline[4] = {0, 0, 0, 0};
        k2547_(&r.source->annotation, box, outline);
        k265d_(&r.location, &r.placement, kinds, outline, size, at);
    } else {
        k265c_(&r.location, &r.placement, kinds, box, size, at);
    }

    // Away from the text it stands against, across the text direction.
    double offset = 0;
    if (r.offset_switch == 1 && (r.location == 1 || r.location == 3)) {
        const double k = r.text_type == kFrameTextType && source_kind == kFrameTextType ? 1.0 : 1.0 - 0.5 * a3;
        offset = c * k * (r.location == 1 ? 1.0 : -1.0);
    }
    double point[2] = {origin[0] + at[0], origin[1] + at[1]};
    h271_(&cosine, &sine, origin, point);
    point[0] -= sine * offset;
    point[1] += cosine * offset;
    ANN_EF_set_text_org(point);
    j2537_();
    ANN_EF_regenerate_object_from_ef(tmp.get());
    return 0;
}

// The selection of an annotation's settings that the common blocks take.
void copy_settings(const DU_drafting_data_t& d) {
    dmcfww_.font = d.ints[88];
    dmcfww_.color = d.ints[87];
    dmcfww_.width = d.ints[89];
    dmcfww_.size = d.reals[4];
    dmcfww_.char_spacing = d.reals[45];
    dmcfww_.aspect = d.reals[46];
    dmcfww_.line_spacing = d.reals[47];
    draft_.justification = d.ints[27];
}

int set_draft_common(tag object) {
    dmcdft_.scale_value = 1.0;
    du100d_(&object);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    DU_drafting_data_t data{};
    if (type == HOST_TYPE_DIMENSION) {
        du170d_(&object, &data);
        copy_settings(data);
        du172_(&data);
    } else if (type == HOST_TYPE_NOTE) {
        du171d_(&object, &data);
        copy_settings(data);
        dmcdft_.framed = data.subtype == ANN_SUBTYPE_GDT ? 1 : 0;
        dmcdft_.frame_kind = dmcdft_.framed != 0 ? 0 : -1;
        dmcdft_.divider_state = 0;
        du173_(&data);
    } else {
        return 1;
    }
    draft_.height = draft_.char_size;
    int layout = 0;
    du180d_(&object, &kLayoutWords, &layout);
    if (layout == kJustifiedLayout) ANN_TEXT_ask_just(object, 0, &draft_.justification);
    const int low = 0, high = 2, width = 2;
    int first = 0, second = 0;
    mbtex_(&data.packed, &low, &width, &first);
    mbtex_(&data.packed, &high, &width, &second);
    ANN_PREF_begin_edit();
    dimspc_[DIMSPC_INT(10)] = first;
    dimspc_[DIMSPC_INT(40)] = second;
    mdpcom_.mode = 0;
    mdpcom_.depth = 0;
    return 0;
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_add_to_dimension(const tag* annotation, const void* /*unused*/, const KX_DRF_text_source_t* source,
                                  const int* text_type, const int* location, const int* placement, const int* offset,
                                  const int* num_lines, const char* lines) {
    kd::Request r;
    return kx::frame(
        kx::no_check,
        [&] {
            if (const int st = kx::check({{annotation, 1},
                                          {source, 3},
                                          {text_type, 4},
                                          {location, 5},
                                          {placement, 6},
                                          {offset, 7},
                                          {num_lines, 8},
                                          {lines, 9}}))
                return st;
            if (*annotation == NULL_TAG) return kx::param(1);
            if (*num_lines < 1) return kx::param(8);
            if (!kd::text_type_ok(*text_type)) return kd::kBadTextType;
            if (*location < 1 || *location > 4) return kd::kBadLocation;
            if (*placement < 1 || *placement > 3) return kd::kBadPlacement;
            r = kd::Request{*annotation, source, *text_type, *location, *placement, *offset, *num_lines, lines};
            return 0;
        },
        [&] { return kx::edit_with_tail([&] { return kd::add_text(r); }); });
}

KXAPI int KX_DRF_ask_assoc_exp(tag dimension, tag* expression) {
    return kx::frame(
        [&] {
            kx::clear(expression);
            if (const int st = kx::check({{expression, 2}})) return st;
            if (dimension == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            return 0;
        },
        [&] {
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(dimension, &type, &subtype);
            if (type != HOST_TYPE_DIMENSION) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
            tag found = NULL_TAG;
            const int st = kd::under_mark(nullptr, [&] {
                return kx::frame(kx::no_check, [&] {
                    found = ANN_INH_ask_exp_tag_of_dim(dimension);
                    return 0;
                });
            });
            if (st == 0) *expression = found;
            return st;
        });
}

KXAPI int KX_DRF_set_draft_common(const tag* annotation) {
    return kx::frame(
        kx::Opts{.check_init = false, .arm = true, .arm_first = true},
        [&] {
            if (const int st = kx::check({{annotation, 1}})) return st;
            return *annotation == NULL_TAG ? kx::param(1) : 0;
        },
        [&] { return kd::set_draft_common(*annotation); });
}
}
