// The block of the form fixture with planar sheets made beside it, for the
// tests of features built from other bodies (patches, thickened sheets,
// rough offsets, promotions).
#ifndef TESTS_LIBKXAPI_MODL_BODY_BUILD_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_BODY_BUILD_FIXTURE_H

#include <array>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "kx_modl_body_build.h"
#include "kx_modl_cre_ff.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace body_build_test {

class BodyBuild : public form_test::FormFeature {
protected:
    tag line(std::array<double, 6> ends) {
        unsigned int l = 0;
        ES_create_line_in_part(part_, ends.data(), &l);
        return l;
    }
    // A planar sheet body over the rectangle at height z, its normal +Z;
    // *feature (when asked) the feature that made it.
    tag sheet(double x0, double y0, double x1, double y1, double z, tag* feature = nullptr) {
        std::vector<tag> lines = {line({x0, y0, z, x1, y0, z}), line({x1, y0, z, x1, y1, z}),
                                  line({x1, y1, z, x0, y1, z}), line({x0, y1, z, x0, y0, z})};
        int per[1] = {4}, dir[1] = {1};
        string_list l{1, per, dir, lines.data()};
        double tol[3] = {0.001, 0.5, 0.02};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_bplane(&l, tol, &f), 0);
        if (feature) *feature = f;
        return FREC_ask_body(f);
    }
    static double volume_of(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_VOLUME];
    }
    static double centre_z(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_CENTROID + 2];
    }
    int features() const {
        int n = 0;
        unsigned int* f = nullptr;
        FREC_ask_features_of_part(part_, &n, &f);
        SM_free(f);
        return n;
    }
    tag block_feature() const {
        int n = 0;
        unsigned int* f = nullptr;
        FREC_ask_features_of_part(part_, &n, &f);
        const tag first = n > 0 ? f[0] : NULL_TAG;
        SM_free(f);
        return first;
    }
};

}  // namespace body_build_test

#endif
