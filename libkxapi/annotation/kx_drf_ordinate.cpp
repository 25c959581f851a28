// The ordinate creators: origins, margins and ordinate dimensions, in the
// older form (association records, the work under an undo mark) and the
// newer form (plain values, no mark), handed to the host's ordinate module
// and its small results translated into codes of the host's drafting band.
#include <cstring>
#include <string>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include "host/apps/annotation/ordinate.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_ordinate";
constexpr int kLineChars = KX_DRF_LINE_SIZE - 1;

// ---- results into codes ----

struct Translation {
    int result, code;
};
constexpr Translation kDimensionCodes[] = {{2, 732009},  {3, 732011},  {4, 732003},  {5, 732002},
                                           {6, 732010},  {7, 732004},  {8, 732005},  {9, 732006},
                                           {10, 732006}, {11, 732019}, {12, 732024}, {13, 732025}};
constexpr Translation kOriginCodes[] = {{2, 732002}, {3, 732010}, {4, 732004}, {5, 732005}, {6, 732006},
                                        {7, 732013}, {8, 732014}, {9, 732015}, {10, 732024}};
constexpr Translation kMarginCodes[] = {{2, 732003}, {3, 732002}, {4, 732012}, {5, 732008},
                                        {6, 732010}, {7, 732016}, {8, 732017}, {99, 732018}};

template <std::size_t N>
int translate(const Translation (&table)[N], int result, tag made) {
    if (result == 0) return 0;
    if (result == -1) return KX_DRF_ORD_INTERNAL_FAILURE;
    for (const Translation& t : table)
        if (t.result == result) return t.code;
    return made != NULL_TAG ? KX_DRF_ORD_FAILED_WITH_TAG : KX_DRF_ORD_FAILED;
}

// ---- texts ----

// A host text of the caller's string in the session's text mode.
TEXT_p_t make_text(const char* string) {
    return kx::text_mode() == 1 ? TEXT_create_string(string) : TEXT_init_string(string);
}

// The host texts of a dimension: made in order (main text, then each line)
// and given back on every way out.
struct Texts {
    TEXT_p_t main = nullptr;
    std::vector<TEXT_p_t> lines;

    Texts() = default;
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    ~Texts() { free(); }

    // main: null gives no text object unless empty_for_null; n lines of
    // 133 bytes.
    void convert(const char* main_text, bool empty_for_null, int n, const drf_text_line* caller_lines) {
        if (main_text || empty_for_null) main = make_text(main_text ? main_text : "");
        lines.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
        for (int i = 0; i < n; ++i) {
            const std::string line(caller_lines[i], strnlen(caller_lines[i], kLineChars));
            lines.push_back(make_text(line.c_str()));
        }
    }
    void free() {
        if (main) kx::release([t = main] { TEXT_free(t); });
        main = nullptr;
        for (TEXT_p_t t : lines) kx::release([t] { TEXT_free(t); });
        lines.clear();
    }
    TEXT_p_t* line_array() { return lines.empty() ? nullptr : lines.data(); }
    int count() const { return static_cast<int>(lines.size()); }
};

// ---- the association record of the older form ----

// The record's point as the host takes it: an intersection (type 4)
// becomes a drafting point handed on with type 1.
struct Point {
    tag object = NULL_TAG, view = NULL_TAG;
    int type = 0, modifier = 0;
};
Point point_of(const annotation_assoc* a) {
    if (!a) ERROR_raise(kModule, 0, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, "%s", "The object structure is NULL.");
    Point p{a->object, a->object_view, a->assoc_type, a->assoc_modifier};
    if (a->assoc_type == 4) p.object = create_drf_point(*a), p.type = 1;
    return p;
}

// Code of a bad output or array beyond the numbered parameters.
int param_or_invalid(int n) { return n <= 10 ? kx::param(n) : KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER; }

// ---- the two forms ----

// The older form: the texts converted (a failure answers at once), then an
// undo mark without a name; the work (the host call, answering the host's
// result) under a frame; a failure goes back to the mark (1175060 when
// that fails); the texts are given back and the mark is deleted on every
// path (a failed deletion is the status, after the edit is taken back).
// The answer is the host's result translated by `codes`.
template <std::size_t N, class Check, class Convert, class Work>
int older_form(const Translation (&codes)[N], Check&& check, tag* out, Convert&& convert, Work&& work) {
    return kx::guarded([&]() -> int {
        Texts texts;
        int st = kx::frame([&] { return check(); }, [&] {
            convert(texts);
            return 0;
        });
        if (st != 0) return st;
        int result = 0;
        st = under_mark(nullptr, [&] {
            *out = NULL_TAG;
            const int worked = kx::frame(kx::no_check, [&] {
                result = work(texts);
                return 0;
            });
            const int freed = kx::frame(kx::no_check, [&] {
                texts.free();
                return 0;
            });
            return worked != 0 ? worked : freed;
        });
        if (st != 0) {
            *out = NULL_TAG;
            return st;
        }
        return translate(codes, result, *out);
    });
}

// The newer form: the initialisation check, the checks, then under the
// frame the texts, the host call and the translation of its result; no
// mark of the user. The texts are given back after the host made the
// object, so the call and that tail run under the library's invisible
// bracket (kx::edit_with_tail): a failure there takes the object back.
template <std::size_t N, class Check, class Work>
int newer_form(const Translation (&codes)[N], Check&& check, tag* out, Work&& work) {
    return kx::frame(
        kx::standard, kx::on_error([&] { *out = NULL_TAG; }), [&] { return check(); },
        [&] {
            int result = 0;
            const int st = kx::edit_with_tail([&] {
                Texts texts;
                result = work(texts);
                return 0;
            });
            if (st != 0) {
                *out = NULL_TAG;
                return st;
            }
            return translate(codes, result, *out);
        });
}

// Ends a continued run of ordinate dimensions (see ordcom_): an origin or
// margin is being made.
void end_dimension_run() { ordcom_.continued = 0; }

}  // namespace
}  // namespace kx::drf

namespace drf = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_orddimension(tag origin, tag margin, const annotation_assoc* object, double text_x,
                                     double text_y, int direction, int leader, const dimension_text* text, int place,
                                     int reserved, tag* dimension) {
    return drf::older_form(
        drf::kDimensionCodes,
        [&] {
            if (!text || text->num_lines < 0 || (text->num_lines > 0 && !text->appended_lines)) return kx::param(8);
            return dimension ? 0 : drf::param_or_invalid(11);
        },
        dimension, [&](drf::Texts& t) { t.convert(text->main_text, true, text->num_lines, text->appended_lines); },
        [&](drf::Texts& t) {
            const drf::Point p = drf::point_of(object);
            unsigned int made = NULL_TAG;
            const int r = drf_Ordinate_CreateDimension(origin, margin, p.object, p.view, p.type, p.modifier, text_x,
                                                       text_y, direction, leader, t.main, t.count(), t.line_array(),
                                                       place, reserved, &made);
            *dimension = made;
            return r;
        });
}

KXAPI int KX_DRF_create_ordorigin(const annotation_assoc* object, tag view, int display, int named, int kind,
                                  tag* origin) {
    return drf::older_form(
        drf::kOriginCodes, [&] { return origin ? 0 : kx::param(6); }, origin, [](drf::Texts&) {},
        [&](drf::Texts&) {
            drf::end_dimension_run();
            const drf::Point p = drf::point_of(object);
            unsigned int made = NULL_TAG;
            const int r = drf_Ordinate_CreateOrigin(p.object, 0, p.type, p.modifier, view, display, named, kind, &made);
            *origin = made;
            return r;
        });
}

KXAPI int KX_DRF_create_ordmargin(int direction, int style, const annotation_assoc* origin, double offset,
                                  double length, int reserved, int flag, tag* margin) {
    return drf::older_form(
        drf::kMarginCodes, [&] { return margin ? 0 : kx::param(8); }, margin, [](drf::Texts&) {},
        [&](drf::Texts&) {
            drf::end_dimension_run();
            if (!origin)
                ERROR_raise(drf::kModule, 0, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, "%s",
                            "The object structure is NULL.");
            unsigned int made = NULL_TAG;
            const int r = drf_Ordinate_CreateMargin(direction, style, origin->object, origin->object_view, offset,
                                                    length, reserved, flag, &made);
            *margin = made;
            return r;
        });
}

KXAPI int KX_DRF_create_ordinate_dim(tag origin, tag margin, tag object, int assoc_type, int modifier, double text_x,
                                     double text_y, int direction, int leader, const char* main_text, int num_lines,
                                     const drf_text_line* lines, int place, int reserved, tag* dimension) {
    return drf::newer_form(
        drf::kDimensionCodes,
        [&] {
            kx::clear(dimension);
            if (num_lines < 0) return drf::param_or_invalid(11);
            if (num_lines > 0 && !lines) return drf::param_or_invalid(12);
            return dimension ? 0 : drf::param_or_invalid(15);
        },
        dimension, [&](drf::Texts& t) {
            t.convert(main_text, false, num_lines, lines);
            unsigned int made = NULL_TAG;
            const int r = drf_Ordinate_CreateDimension(origin, margin, object, NULL_TAG, assoc_type, modifier, text_x,
                                                       text_y, direction, leader, t.main, t.count(), t.line_array(),
                                                       place, reserved, &made);
            *dimension = made;
            return r;
        });
}

KXAPI int KX_DRF_create_ordinate_origin(tag object, int assoc_type, int modifier, tag view, int display, int named,
                                        int kind, tag* origin) {
    return drf::newer_form(
        drf::kOriginCodes,
        [&] {
            // Only once the session is known to be open.
            drf::end_dimension_run();
            kx::clear(origin);
            return origin ? 0 : kx::param(8);
        },
        origin, [&](drf::Texts&) {
            unsigned int made = NULL_TAG;
            const int r = drf_Ordinate_CreateOrigin(object, 0, assoc_type, modifier, view, display, named, kind, &made);
            *origin = made;
            return r;
        });
}

KXAPI int KX_DRF_create_ordinate_margin(int direction, int style, tag origin, double offset, double length,
                                        int reserved, int flag, tag* margin) {
    return drf::newer_form(
        drf::kMarginCodes,
        [&] {
            // Only once the session is known to be open.
            drf::end_dimension_run();
            kx::clear(margin);
            return margin ? 0 : kx::param(8);
        },
        margin, [&](drf::Texts&) {
            unsigned int made = NULL_TAG;
            const int r =
                drf_Ordinate_CreateMargin(direction, style, origin, NULL_TAG, offset, length, reserved, flag, &made);
            *margin = made;
            return r;
        });
}

}  // extern "C"
