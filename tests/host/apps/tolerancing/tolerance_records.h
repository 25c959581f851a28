// Records of the tolerance-feature service made for the tests on the holed
// block: values, feature data on faces, frame data and datum reference
// frame data, each holding its own storage.
#ifndef TESTS_HOST_APPS_TOLERANCING_TOLERANCE_RECORDS_H
#define TESTS_HOST_APPS_TOLERANCING_TOLERANCE_RECORDS_H

#include <array>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "tests/host/apps/tolerancing/holed_block.h"

// A value in millimetres (and its inch conversion), without expressions.
inline TOL_value_t mm_value(double mm, int places = 3) {
    TOL_value_t v{};
    v.no_expression = 1;
    v.mm = {0, mm, places};
    v.inch = {0, mm / TOL_INCH_TO_MM, places + 1};
    return v;
}

// Feature data over faces (wall one each).
struct FeatureRecord {
    std::vector<unsigned int> faces;
    std::vector<int> ids;
    std::vector<TOL_FEAT_keyword_t> keywords;
    TOL_FEAT_data_t data{};
    explicit FeatureRecord(std::vector<unsigned int> f, int type = 7, int pattern = 0) : faces(std::move(f)) {
        ids.assign(faces.size(), TOL_FEAT_WALL_ONE);
        data.feature_type = type;
        data.pattern_type = pattern;
        data.description.settings[0] = 2;
        data.definition.kind = 0;
        sync();
    }
    TOL_FEAT_data_t* get() {
        sync();
        return &data;
    }
    void sync() {
        data.faces.num_faces = static_cast<int>(faces.size());
        data.faces.faces = faces.data();
        data.faces.ref_ids = ids.data();
        data.num_keywords = static_cast<int>(keywords.size());
        data.keywords = keywords.data();
    }
};

// Frame data of one or two frames, plain zones.
struct FcfRecord {
    FCF_data_t data{};
    FCF_frame_t second{};
    std::vector<int> keywords;
    explicit FcfRecord(int characteristic = 9, double tolerance = 0.05) {
        data.characteristic = characteristic;
        data.first.zone.shape = 5;
        data.first.zone.value = mm_value(tolerance);
        second.zone.shape = 5;
        second.zone.value = mm_value(tolerance / 4);
    }
    void with_second() { data.second = &second; }
    FCF_data_t* get() {
        data.num_keywords = static_cast<int>(keywords.size());
        data.keywords = keywords.empty() ? nullptr : keywords.data();
        return &data;
    }
};

// Datum reference frame data: up to three datums.
struct FrameRecord {
    TOL_FEAT_frame_data_t data{};
    std::array<std::vector<int>, 3> modifiers;
    FrameRecord(unsigned int a = 0, unsigned int b = 0, unsigned int c = 0) {
        data.references[0].datum = a;
        data.references[1].datum = b;
        data.references[2].datum = c;
    }
    TOL_FEAT_frame_data_t* get() {
        for (int i = 0; i < 3; ++i) {
            data.references[i].num_material_modifiers = static_cast<int>(modifiers[i].size());
            data.references[i].material_modifiers = modifiers[i].empty() ? nullptr : modifiers[i].data();
        }
        return &data;
    }
};

// The holed block with a tolerance feature on each of the hole, the top
// and the bottom face, each a datum feature (datums A, B and C).
class ToleranceFeatureTest : public HoledBlockTest {
protected:
    void SetUp() override {
        HoledBlockTest::SetUp();
        TOL_FEAT_ensure_initialized(part_);
    }
    unsigned int make_feature(std::vector<unsigned int> faces, int type = 7) {
        FeatureRecord r(std::move(faces), type);
        return TOL_FEAT_create_feature(part_, r.get());
    }
    unsigned int make_datum(unsigned int feature, const char* label) {
        TOL_FEAT_datum_data_t d{};
        d.kind = TOL_DATUM_IDENTIFIER;
        d.label = const_cast<char*>(label);
        d.item = 0;
        return TOL_FEAT_add_datum(feature, &d);
    }
    // Three datum features: the top (A), the front (B) and the left (C).
    void make_datums() {
        datum_a_ = make_datum(make_feature({top_}, 1), "A");
        datum_b_ = make_datum(make_feature({front_}, 1), "B");
        datum_c_ = make_datum(make_feature({left_}, 1), "C");
    }
    static std::size_t blocks() { return host::control::live_blocks(); }

    unsigned int datum_a_ = 0, datum_b_ = 0, datum_c_ = 0;
};

#endif
