// The assembly of the pulled-tolerance tests: the holed block of the
// tolerancing tests as a component part ("model.prt") whose hole carries a
// tolerance feature with a size tolerance (upper limit the expression
// "tol_up" = 0.15, lower -0.05) and a position frame of 0.3; an assembly
// part ("plates.prt", displayed and the work part) holding the block twice:
// LEFT moved to (-120, 0, 0), RIGHT turned a quarter about Z and moved to
// (200, 30, 0).
#ifndef TESTS_LIBKXAPI_ANNOTATION_GDT_PULL_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_GDT_PULL_FIXTURE_H

#include <limits>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/store/entities/occurrences.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

class GdtPullTest : public GdtSessionTest {
protected:
    void SetUp() override {
        GdtSessionTest::SetUp();
        tol_up_ = expression_in(part_, "tol_up=0.15");
        source_ = plain_feature(part_, {hole_}, 3);
        TOL_FEAT_size_tolerance_t size{};
        size.display_kind = 4;
        size.tol_format = 6;
        size.upper.mm.expression = tol_up_;
        size.lower.mm.value = -0.05;
        size.lower.no_expression = 1;
        ASSERT_EQ(run([&] { TOL_FEAT_set_size_tolerance(source_, &size, nullptr); }), 0);
        FCF_data_t frame{};
        frame.characteristic = 11;  // position
        frame.first.zone.shape = 5;
        frame.first.zone.value.no_expression = 1;
        frame.first.zone.value.mm.value = 0.3;
        frame.first.zone.value.inch.value = 0.3 * TOL_MM_TO_INCH;
        ASSERT_EQ(run([&] { source_frame_ = TOL_FEAT_add_fcf(source_, &frame); }), 0);
        assembly_ = host::parts::create("plates.prt");
        const double left[16] = {1, 0, 0, -120, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const double right[16] = {0, -1, 0, 200, 1, 0, 0, 30, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_EQ(ASSY_add_part_to_assembly(assembly_, part_, nullptr, "LEFT", 0, left, 1, &left_), 0);
        ASSERT_EQ(ASSY_add_part_to_assembly(assembly_, part_, nullptr, "RIGHT", 0, right, 1, &right_), 0);
        host::parts::set_display_part(assembly_);
        CONTEXT_set_work_part(assembly_);
    }

    // The part occurrence of the instance in the assembly.
    static unsigned int occurrence_of(unsigned int instance) {
        int n = 0;
        unsigned int* occs = nullptr;
        OCC_ask_part_occs_of_instance(instance, &n, &occs);
        const unsigned int out = n > 0 ? occs[0] : 0;
        SM_free(occs);
        return out;
    }

    // The upper limit of the feature's size tolerance in millimetres (NaN
    // for none), and its expression there.
    static double upper_mm(unsigned int feature, unsigned int* expression = nullptr) {
        TOL_FEAT_size_tolerance_t data{};
        double out = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(run([&] {
                      if (TOL_FEAT_ask_size_tolerance(feature, &data)) {
                          out = data.upper.mm.value;
                          if (expression) *expression = data.upper.mm.expression;
                      }
                      TOL_FEAT_free_size_tolerance(&data);
                  }),
                  0);
        return out;
    }

    static int tol_index(unsigned int object) {
        int index = -1;
        EXPECT_EQ(run([&] { TOL_FEAT_ask_tol_index(object, &index); }), 0);
        return index;
    }

    unsigned int tol_up_ = 0, source_ = 0, source_frame_ = 0;
    unsigned int assembly_ = 0, left_ = 0, right_ = 0;
};

#endif
