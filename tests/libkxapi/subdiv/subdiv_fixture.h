// The subdivision and surface-region tests' fixture: an open session with a
// new work part, bodies made as features of it, and the faces of a body by
// their normals and areas.
#ifndef TESTS_LIBKXAPI_SUBDIV_SUBDIV_FIXTURE_H
#define TESTS_LIBKXAPI_SUBDIV_SUBDIV_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/rays.h"
#include "kxapi.h"
#include "tests/libkxapi/part/part_fixture.h"

class SubdivTest : public PartApiTest {
protected:
    void SetUp() override {
        PartApiTest::SetUp();
        ASSERT_EQ(KX_PART_new(path("regions.prt").c_str(), 1, &part_), 0);
    }

    static tag body_of(tag feature) {
        tag body = NULL_TAG;
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    static tag sphere(double x, double radius) {
        double centre[3] = {x, 0, 0};
        const std::string d = std::to_string(2 * radius);
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_sphere1(0, centre, d.c_str(), &f), 0);
        return body_of(f);
    }
    // A block of 40 x 30 x 20 at the corner.
    static tag block(double x) {
        double corner[3] = {x, 0, 0};
        const char* sizes[3] = {"40", "30", "20"};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, sizes, &f), 0);
        return body_of(f);
    }
    static std::vector<tag> faces_of(tag body) {
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
        int n = 0;
        KX_MODL_ask_list_count(list, &n);
        std::vector<tag> out;
        for (int i = 0; i < n; ++i) {
            tag f = NULL_TAG;
            KX_MODL_ask_list_item(list, i, &f);
            out.push_back(f);
        }
        KX_MODL_delete_list(&list);
        return out;
    }
    static double area_of(tag face) {
        const int f = host::kernel::entity_of(face);
        int sheet = 0;
        ZQ_FACES_make_sheet(1, &f, &sheet);
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(sheet, p);
        ZQ_ENTITY_delete(sheet);
        return p[ZQ_MP_AREA];
    }
    // The face of the body whose box has the given top (z max) and bottom.
    static tag face_at(tag body, double zmin, double zmax, double xmin = NAN) {
        for (tag f : faces_of(body)) {
            double box[6] = {};
            PX_face_ask_box(f, box);
            if (std::abs(box[2] - zmin) < 1e-6 && std::abs(box[5] - zmax) < 1e-6 &&
                (std::isnan(xmin) || std::abs(box[0] - xmin) < 1e-6))
                return f;
        }
        return NULL_TAG;
    }
    static std::vector<tag> sorted(std::vector<tag> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    tag direction(double x, double y, double z) const {
        double d[3] = {x, y, z};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_SO_create_dirr_doubles(part_, 0, d, &t), 0);
        return t;
    }

    tag part_ = NULL_TAG;
};

#endif
