// Edits of points features and of datums: a points feature's points, a
// point-direction datum's point and direction, and fixing a datum where it
// stands. Each runs under its named undo mark of visibility 1: a failure,
// answered or raised, goes back to the mark, and the mark goes in every case.
#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/datum/datum_features.h"
#include "kx_modl_e_feat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;

constexpr km::EditFrame kEditDatumFrame{.mark = km::marks::kEditDatum};
constexpr km::EditFrame kMakeFixedFrame{.mark = km::marks::kMakeFixedDatum};
constexpr km::EditFrame kEditPointsFrame{.mark = km::marks::kEditPointsFeature};

}  // namespace

KXAPI int KX_MODL_edit_points_parms(tag feature, int n_points, tag* points) {
    return km::edit_frame(
        kEditPointsFrame,
        [&] {
            if (n_points < 0) return kx::param(2);
            return n_points > 0 && !points ? kx::param(3) : 0;
        },
        [&] {
            unsigned int record = feature;
            return POINT_create_edit_feature(n_points, points, 2, &record);
        });
}

KXAPI int KX_MODL_edit_datum_point(tag datum_feature, tag point) {
    return km::edit_frame(kEditDatumFrame, [] { return 0; }, [&] { return DATUM_replace_point(datum_feature, point); });
}

KXAPI int KX_MODL_edit_datum_direction(tag datum_feature, tag direction) {
    return km::edit_frame(kEditDatumFrame, [] { return 0; },
                          [&] { return DATUM_replace_direction(datum_feature, direction); });
}

KXAPI int KX_MODL_convert_to_fixed_datum(tag datum_feature) {
    return km::edit_frame(kMakeFixedFrame, [] { return 0; },
                          [&] { return DATUM_convert_to_fixed_datum(datum_feature); });
}
