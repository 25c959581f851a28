// Assorted parts: annotations put together from loose lines, arcs, arrows
// and texts. The drafting aid hands its piece records to the host's
// creator; the assorted dimension is written piece by piece through the
// drafting entity file; the old numbered entries write single pieces into
// an entity file that the program opened, or add an arrow to an open
// assorted part and close it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_assortpart.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/annotation/kx_drf_text.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"

// The piece records are handed to the host as they lie: the same fields in
// the same places.
#define KX_SAME_FIELD(lib, lf, host, hf) static_assert(offsetof(lib, lf) == offsetof(host, hf), #lib "." #lf)
static_assert(sizeof(assortpart_arc_data) == sizeof(ANN_ASSORT_arcs_t));
KX_SAME_FIELD(assortpart_arc_data, num_arcs, ANN_ASSORT_arcs_t, n);
KX_SAME_FIELD(assortpart_arc_data, num_pairs, ANN_ASSORT_arcs_t, counts);
KX_SAME_FIELD(assortpart_arc_data, data, ANN_ASSORT_arcs_t, data);
static_assert(sizeof(assortpart_arrow_data) == sizeof(ANN_ASSORT_arrows_t));
KX_SAME_FIELD(assortpart_arrow_data, num_arrows, ANN_ASSORT_arrows_t, n);
KX_SAME_FIELD(assortpart_arrow_data, types, ANN_ASSORT_arrows_t, types);
KX_SAME_FIELD(assortpart_arrow_data, data, ANN_ASSORT_arrows_t, data);
static_assert(sizeof(assortpart_line_data) == sizeof(ANN_ASSORT_lines_t));
KX_SAME_FIELD(assortpart_line_data, num_lines, ANN_ASSORT_lines_t, n);
KX_SAME_FIELD(assortpart_line_data, num_groups, ANN_ASSORT_lines_t, counts);
KX_SAME_FIELD(assortpart_line_data, data, ANN_ASSORT_lines_t, data);
static_assert(sizeof(assortpart_text_data) == sizeof(ANN_ASSORT_texts_t));
KX_SAME_FIELD(assortpart_text_data, num_texts, ANN_ASSORT_texts_t, n);
KX_SAME_FIELD(assortpart_text_data, num_lines, ANN_ASSORT_texts_t, counts);
KX_SAME_FIELD(assortpart_text_data, lines, ANN_ASSORT_texts_t, lines);
KX_SAME_FIELD(assortpart_text_data, positions, ANN_ASSORT_texts_t, positions);
#undef KX_SAME_FIELD

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_assortpart";
constexpr int kArrowTypes = 6;
// The text block kind of an assorted part's texts.
constexpr int kAssortTextKind = 5;
// The closing record of an assorted dimension is marked with these.
constexpr int kClosingMarks[2] = {4, 2};

constexpr Opts kAcknowledging{.check_init = false, .acknowledge = every_code};

[[noreturn]] void refuse(int code, const char* what) { ERROR_raise(kModule, 0, code, "%s", what); }

// ---- texts ----

// The lines of the texts that have any, in order; negative counts are
// left to the host's refusal.
int total_lines(const assortpart_text_data* texts) {
    if (!texts || texts->num_texts <= 0 || !texts->num_lines) return 0;
    long long total = 0;
    for (int i = 0; i < texts->num_texts; ++i)
        if (texts->num_lines[i] > 0) total += texts->num_lines[i];
    if (total > INT_MAX) refuse(HOST_ERR_BAD_ARGUMENT, "too many text lines");
    return static_cast<int>(total);
}

// The caller's lines as internal texts, given back on every way out.
struct Texts {
    int count = 0;
    KX_TEXT_p_t* texts = nullptr;
    Texts() = default;
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    ~Texts() {
        if (!texts) return;
        for (int i = 0; i < count; ++i) kx::release([t = texts[i]] { TEXT_free(t); });
        kx::release([t = texts] { SM_free(t); });
    }
    // The texts of the record's lines; none when there are no lines to
    // read (a null list with a count is the host's to refuse).
    void convert(const assortpart_text_data* record) {
        const int n = total_lines(record);
        if (n == 0 || !record->lines) return;
        if (const int st = convert_caller_texts(n, record->lines, &count, &texts)) refuse(st, "a text line");
    }
};

// ---- checks of the dimension's records ----

// A record of n pieces whose counts (or types) lie in `counts`.
void check_record(int n, const int* counts, const char* what) {
    if (n < 0) refuse(HOST_ERR_BAD_ARGUMENT, what);
    if (n > 0 && !counts) refuse(HOST_ERR_NULL_ARGUMENT, what);
}

void check_counts(int n, const int* counts, int most, const char* what) {
    for (int i = 0; i < n; ++i)
        if (counts[i] < 0 || counts[i] > most) refuse(HOST_ERR_BAD_ARGUMENT, what);
}

// True when the record has a piece with a count (or any arrow).
bool any_piece(int n, const int* counts, bool every) {
    for (int i = 0; i < n; ++i)
        if (every || counts[i] > 0) return true;
    return false;
}

// The records as the aid's creator takes them: at least one piece, each
// count within its limit, data where a count asks for them.
void check_dimension_records(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                             const assortpart_line_data* lines, const assortpart_text_data* texts) {
    if (arcs) {
        check_record(arcs->num_arcs, arcs->num_pairs, "an arc count");
        check_counts(arcs->num_arcs, arcs->num_pairs, ANN_EF_ARC_PAIRS_MAX, "an arc's pair count");
    }
    if (arrows) check_record(arrows->num_arrows, arrows->types, "an arrow count");
    if (lines) {
        check_record(lines->num_lines, lines->num_groups, "a line count");
        check_counts(lines->num_lines, lines->num_groups, ANN_ASSORT_LINE_GROUPS_MAX, "a line's group count");
    }
    if (texts) {
        check_record(texts->num_texts, texts->num_lines, "a text count");
        check_counts(texts->num_texts, texts->num_lines, INT_MAX, "a text's line count");
        if (total_lines(texts) > 0 && !texts->lines) refuse(HOST_ERR_NULL_ARGUMENT, "the text lines");
    }
    if (!(arcs && any_piece(arcs->num_arcs, arcs->num_pairs, false)) &&
        !(arrows && any_piece(arrows->num_arrows, arrows->types, true)) &&
        !(lines && any_piece(lines->num_lines, lines->num_groups, false)) &&
        !(texts && any_piece(texts->num_texts, texts->num_lines, false)))
        refuse(HOST_ERR_BAD_ARGUMENT, "an assorted part of no pieces");
}

// ---- writing the dimension's pieces ----

// data + at, null for null data (the host refuses it).
const double* at_offset(const double* data, std::size_t at) { return data ? data + at : nullptr; }

void write_arcs(const assortpart_arc_data* arcs) {
    if (!arcs) return;
    std::size_t at = 0;
    for (int i = 0; i < arcs->num_arcs; ++i) {
        const int k = arcs->num_pairs[i];
        if (k == 0) continue;
        ANN_EF_write_arc_to_ef(at_offset(arcs->data, at), k, at_offset(arcs->data, at + 3));
        at += 3 + 2 * static_cast<std::size_t>(k);
    }
}

void write_arrows(const assortpart_arrow_data* arrows) {
    if (!arrows) return;
    int fallback = 0;
    for (int i = 0; i < arrows->num_arrows; ++i) {
        int type = arrows->types[i];
        if (type < 1 || type > kArrowTypes) {
            if (fallback == 0) {
                ANN_GBL_line_arrow_t prefs{};
                ANN_GBL_ask_line_arrow_preferences(&prefs);
                fallback = prefs.arrow_types[0];
                // A preference that is no arrow type of a piece gives the first.
                if (fallback < 1 || fallback > kArrowTypes) fallback = 1;
            }
            type = fallback;
        }
        ANN_EF_write_arrow_to_ef(type, at_offset(arrows->data, 3 * static_cast<std::size_t>(i)));
    }
}

void write_lines(const assortpart_line_data* lines) {
    if (!lines) return;
    std::size_t at = 0;
    for (int i = 0; i < lines->num_lines; ++i) {
        const int k = lines->num_groups[i];
        if (k == 0) continue;
        ANN_EF_write_line_to_ef(2 * k, at_offset(lines->data, at));
        at += 4 * static_cast<std::size_t>(k);
    }
}

// A text of no lines takes no position: the next text's follows at once.
void write_texts(const assortpart_text_data* texts, const Texts& converted) {
    if (!texts) return;
    std::size_t line = 0, position = 0;
    for (int i = 0; i < texts->num_texts; ++i) {
        const int k = texts->num_lines[i];
        if (k == 0) continue;
        add_text_to_assortpart(k, converted.texts + line, at_offset(texts->positions, 2 * position));
        line += static_cast<std::size_t>(k);
        ++position;
    }
}

// Lets the host finish the stream: the closing record is marked and takes
// the text origin.
void finish_stream() {
    k2532_();
    for (;;) {
        int kind = -1;
        k2528_(&kind);
        if (kind == -1) return;
        if (kind == ANN_EF_CLOSING) {
            k25r3_(&kClosingMarks[0], &kClosingMarks[1]);
            return;
        }
    }
}

tag write_dimension(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                    const assortpart_line_data* lines, const assortpart_text_data* texts, const Texts& converted) {
    ANN_template_t tmp{};
    ANN_TMP_ask_current_temp_data(&tmp);
    drfcom_[0] = HOST_TYPE_DIMENSION;
    drfcom_[1] = ANN_SUBTYPE_ASSORTED_DIM;
    ANN_TMP_set_dimension_type(0);
    const kx::drf::EntityFileScope file;
    k2619_();
    k2610_();
    ANN_EF_init_entity_file();
    // The annotation common's point, through the annotation matrix, is the
    // text origin of the annotation under construction.
    double m[9];
    ANN_MATRIX_ask_matrix(0, m);
    const double* p = anncom_.defaults;
    for (int i = 0; i < 3; ++i) dimstc_.text_origin[i] = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2];
    ANN_EF_write_assoc_to_ef(3, 0, 0, 0);
    write_arcs(arcs);
    write_arrows(arrows);
    write_lines(lines);
    write_texts(texts, converted);
    finish_stream();
    const tag made = ANN_EF_write_ef_to_db(drfcom_[0], drfcom_[1]);
    dimstc_.entity = made;
    return made;
}

// ---- the creators ----

int create_aid(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
               const assortpart_line_data* lines, const assortpart_text_data* texts, tag* aid) {
    return kx::frame(
        kAcknowledging, kx::on_error([&] { *aid = NULL_TAG; }),
        [&] {
            kx::clear(aid);
            return aid ? 0 : kx::param(5);
        },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::edit_with_tail([&] {
                Texts converted;
                converted.convert(texts);
                const ANN_ASSORT_arcs_t a = arcs ? ANN_ASSORT_arcs_t{arcs->num_arcs, arcs->num_pairs, arcs->data}
                                                 : ANN_ASSORT_arcs_t{};
                const ANN_ASSORT_arrows_t r = arrows
                                                  ? ANN_ASSORT_arrows_t{arrows->num_arrows, arrows->types, arrows->data}
                                                  : ANN_ASSORT_arrows_t{};
                const ANN_ASSORT_lines_t l = lines
                                                 ? ANN_ASSORT_lines_t{lines->num_lines, lines->num_groups, lines->data}
                                                 : ANN_ASSORT_lines_t{};
                const ANN_ASSORT_texts_t t =
                    texts ? ANN_ASSORT_texts_t{texts->num_texts, texts->num_lines, converted.texts, texts->positions}
                          : ANN_ASSORT_texts_t{};
                unsigned int out = NULL_TAG;
                DRF_create_assortpart_aid(arcs ? &a : nullptr, arrows ? &r : nullptr, lines ? &l : nullptr,
                                          texts ? &t : nullptr, &out);
                made = out;
                return 0;
            });
            if (st == 0) *aid = made;
            return st;
        });
}

int create_dim(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
               const assortpart_line_data* lines, const assortpart_text_data* texts, tag* dimension) {
    return kx::frame(
        kx::no_check, kx::on_error([&] { *dimension = NULL_TAG; }),
        [&] {
            kx::clear(dimension);
            return dimension ? 0 : kx::param(5);
        },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::edit_with_tail([&] {
                check_dimension_records(arcs, arrows, lines, texts);
                Texts converted;
                converted.convert(texts);
                made = write_dimension(arcs, arrows, lines, texts, converted);
                int mode = 1;
                regenerate_after_edit(&mode, &made);
                return 0;
            });
            if (st == 0) *dimension = made;
            return st;
        });
}

int add_to_annotation(tag annotation, tag pieces, int mode) {
    auto regenerate = [annotation] {
        int regen = 1;
        tag t = annotation;
        regenerate_after_edit(&regen, &t);
    };
    return kx::guarded([&] {
        bool regenerated = false;
        const int st = kx::frame(
            kAcknowledging, [&] { return annotation != NULL_TAG ? 0 : KX_DRF_ERR_INPUT_TAG_NULL; },
            [&] {
                return kx::edit_with_tail([&] {
                    const int r = ANN_ASSORT_add_assortpart_to_ann(annotation, pieces, mode);
                    regenerate();
                    regenerated = true;
                    return r == ANN_ERR_ASSORT_INVALID_OBJECT ? KX_DRF_ERR_ONE_OBJECTS_SPECIFIED_ASSORTED : r;
                });
            });
        // After a host error the edit is rolled back; the annotation's
        // display is made again all the same (a dead annotation has none).
        if (st != 0 && !regenerated && annotation != NULL_TAG)
            (void)kx::frame(kAcknowledging, [&] {
                regenerate();
                return 0;
            });
        return st;
    });
}

// ---- the old entries ----

// A failure that an entry without a result swallows goes to the host log,
// and counts as handled.
void note_swallowed(const char* entry, int status) {
    if (status == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "%s: failed with status %d", entry, status);
    kx::frame(kAcknowledging, [&] {
        ERROR_note(kModule, 0, text);
        return 0;
    });
    ERROR_acknowledge_handled(status);
}

template <class Work>
void old_entry(const char* entry, Work&& work) {
    kx::guarded([&] { note_swallowed(entry, kx::frame(kx::no_check, std::forward<Work>(work))); });
}

}  // namespace
}  // namespace kx::drf

namespace ap = kx::drf;

extern "C" {

void write_assortpart_text(const void* /*unused*/, const int* text, const double position[2]) {
    kx::guarded([&] {
        if (!text || text[0] <= 0) return;
        if (!position) ap::refuse(HOST_ERR_NULL_ARGUMENT, "the text position");
        ANN_template_t tmp{};
        ANN_TMP_ask_current_temp_data(&tmp);
        const ANN_text_block_format_t format = kx::drf::text_block_format(tmp, ap::kAssortTextKind, position);
        ANN_EF_write_text_to_ef(ANN_EF_TEXT, &format, text[0], text + 1);
        j2535();
    });
}

KXAPI int KX_DRF_init_assortpart_arc(assortpart_arc_data* arcs) {
    return kx::frame(kx::bare, [&] {
        if (!arcs) return kx::param(1);
        *arcs = assortpart_arc_data{0, nullptr, nullptr};
        return 0;
    });
}

KXAPI int KX_DRF_init_assortpart_arrow(assortpart_arrow_data* arrows) {
    return kx::frame(kx::bare, [&] {
        if (!arrows) return kx::param(1);
        *arrows = assortpart_arrow_data{0, nullptr, nullptr};
        return 0;
    });
}

KXAPI int KX_DRF_init_assortpart_line(assortpart_line_data* lines) {
    return kx::frame(kx::bare, [&] {
        if (!lines) return kx::param(1);
        *lines = assortpart_line_data{0, nullptr, nullptr};
        return 0;
    });
}

KXAPI int KX_DRF_init_assortpart_text(assortpart_text_data* texts) {
    return kx::frame(kx::bare, [&] {
        if (!texts) return kx::param(1);
        *texts = assortpart_text_data{0, nullptr, nullptr, nullptr};
        return 0;
    });
}

KXAPI int KX_DRF_create_assortpart_aid(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                                       const assortpart_line_data* lines, const assortpart_text_data* texts,
                                       tag* aid) {
    return ap::create_aid(arcs, arrows, lines, texts, aid);
}

KXAPI int KX_DRF_create_assortpart_dim(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                                       const assortpart_line_data* lines, const assortpart_text_data* texts,
                                       tag* dimension) {
    return ap::create_dim(arcs, arrows, lines, texts, dimension);
}

KXAPI int KX_DRF_add_assortpart_to_ann(tag annotation, tag pieces, int mode) {
    return ap::add_to_annotation(annotation, pieces, mode);
}

KXAPI void kx5561_(const int* n, const double* points) {
    ap::old_entry("kx5561_", [&] {
        if (n && *n > 0) ANN_EF_write_line_to_ef(std::min(*n, ANN_EF_LINE_POINTS_MAX), points);
        return 0;
    });
}

KXAPI void kx5562_(const int* n, const double* arc) {
    ap::old_entry("kx5562_", [&] {
        if (n && *n > 0) ANN_EF_write_arc_to_ef(arc, std::min(*n, ANN_EF_ARC_PAIRS_MAX), arc ? arc + 3 : nullptr);
        return 0;
    });
}

KXAPI void uc5563(int n, const char* lines, const double position[2]) {
    ap::old_entry("uc5563", [&] {
        if (n < 1 || !lines) return 0;
        // Sized from the line count: every line fits, however many.
        std::vector<int> text(1 + KX_DRF_TEXT_ARRAY_WORDS(static_cast<std::size_t>(n)), 0);
        int used = 0;
        convert_text_lines(0, n, lines, &used, text.data() + 1);
        text[0] = used;
        write_assortpart_text(nullptr, text.data(), position);
        return 0;
    });
}

KXAPI void kx5564_(const tag* annotation, const double arrow[3], const int pair[2]) {
    ap::old_entry("kx5564_", [&] {
        if (!annotation || !pair) return kx::param(annotation ? 3 : 1);
        DRF_add_arrow_to_assortpart(*annotation, arrow, pair[0], pair[1]);
        return 0;
    });
}

KXAPI void kx5565_(const tag* annotation) {
    ap::old_entry("kx5565_", [&] {
        if (!annotation) return kx::param(1);
        DRF_close_assortpart_annotation(*annotation);
        return 0;
    });
}

}  // extern "C"
