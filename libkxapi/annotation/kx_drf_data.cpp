// Annotation data: the walk over an annotation's lines, arcs and arrows, the
// ends and angles of their segments, and the callouts that group
// annotations in rows.
#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/ann_data.h"
#include "host/apps/annotation/callouts.h"

static_assert(KX_DRF_ANN_DATA_SIZE == ANN_DATA_SIZE, "the data block is the host's");
static_assert(KX_DRF_ANN_SEARCH_MASK_SIZE == ANN_DATA_MASK_SIZE, "the search mask is the host's");

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_data";
// A row outside the callout's rows, raised with a text of its own.
constexpr int kBadCalloutRow = 1175155;
// The words of the data block from which a line's and an arc's segments
// are described.
constexpr int kLineWords = 3;
constexpr int kArcWords = 4;
// The segment ends as start x, y, end x, y.
constexpr int kPlanarEnds = 1;

// The walk hands its arguments straight to the host: no initialisation
// check, a caught error acknowledged.
constexpr kx::Opts kStraight{.check_init = false, .acknowledge = kx::every_code};
// The callout inquiries: no initialisation check.
constexpr kx::Opts kCallout = kx::no_check;

// The members of a row into caller memory (null for none).
int row_members(tag callout, int row, int* count, tag** members) {
    const int rows = CALLOUT_ask_number_rows(callout);
    if (row < 0 || row >= rows) ERROR_raise(kModule, 0, kBadCalloutRow, "Invalid row number for callout, row=%d", row);
    const int n = CALLOUT_ask_row_member_count(callout, row);
    kx::host_ptr<tag> held(kx::alloc_array<tag>(static_cast<std::size_t>(n > 0 ? n : 0)));
    if (held) CALLOUT_ask_row_members(callout, row, held.get());
    *count = n > 0 ? n : 0;
    *members = held.release();
    return 0;
}

}  // namespace
}  // namespace kx::drf

namespace kdr = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_ann_data(tag* annotation, const int* search_mask, int* cycle_flag, int* ann_data, int* data_type,
                              int* data_form, int* num_segments, double origin[3], double* radius_angle) {
    return kx::frame(kdr::kStraight, [&] {
        DRF_ask_ann_data(annotation, search_mask, cycle_flag, ann_data, data_type, data_form, num_segments, origin,
                         radius_angle);
        return 0;
    });
}

// The segment inquiries arm no frame: a host error goes to the caller's
// own. A null argument is refused by its position before the host is
// called.
KXAPI int KX_DRF_ask_ann_line_seg_ends(const int* segment, const int* ann_data, double ends[4]) {
    return kx::frame(
        kx::bare,
        [&] {
            return kx::check({{segment, 1}, {ann_data, 2}, {ends, 3}});
        },
        [&] {
            du111_(ann_data, ann_data + kdr::kLineWords, segment, &kdr::kPlanarEnds, ends);
            return 0;
        });
}

KXAPI int KX_DRF_ask_ann_arc_seg_angles(const int* segment, const int* ann_data, double angles[2]) {
    return kx::frame(
        kx::bare,
        [&] {
            return kx::check({{segment, 1}, {ann_data, 2}, {angles, 3}});
        },
        [&] {
            es2622_(ann_data, ann_data + kdr::kArcWords, segment, angles);
            return 0;
        });
}

KXAPI int KX_DRF_ask_callout_of_annotation(tag annotation, tag* callout) {
    return kx::frame(
        kdr::kCallout,
        [&] {
            kx::clear(callout);
            return kx::check({{callout, 2}});
        },
        [&] {
            *callout = CALLOUT_ask_callout_of_annotation(annotation);
            return 0;
        });
}

KXAPI int KX_DRF_ask_controlling_member_of_callout(tag callout, tag* member) {
    return kx::frame(
        kdr::kCallout,
        [&] {
            kx::clear(member);
            return kx::check({{member, 2}});
        },
        [&] {
            *member = CALLOUT_ask_controlling_member(callout);
            return 0;
        });
}

KXAPI int KX_DRF_ask_number_rows_in_callout(tag callout, int* rows) {
    return kx::frame(
        kdr::kCallout,
        [&] {
            kx::clear(rows);
            return kx::check({{rows, 2}});
        },
        [&] {
            *rows = CALLOUT_ask_number_rows(callout);
            return 0;
        });
}

KXAPI int KX_DRF_ask_callout_row_members(tag callout, int row, int* count, tag** members) {
    return kx::frame(
        kdr::kCallout,
        [&] {
            kx::clear(count, members);
            return kx::check({{count, 3}, {members, 4}});
        },
        [&] { return kdr::row_members(callout, row, count, members); });
}

}  // extern "C"
