// Fixture of the section-surface tests: a fresh session whose work part
// holds a 100 x 50 x 20 block at the origin, lines made on demand and
// string lists of them freed at the end.
#ifndef TESTS_LIBKXAPI_MODL_LAWS_SECSRF_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_LAWS_SECSRF_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/apps/modeling/law/law.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_modl_secsrf.h"
#include "libkxapi/core/kx_session.h"

// Gives each test a fresh session whose work part holds one block, and takes it down again while
// checking that no law was left over. SetUp finds the block's top and back faces by their boxes
// and notes the law count. Tests then fill records with strings from string_of, which keeps each
// list it makes in lists. TearDown frees those lists, compares the law count and resets the
// session. A list that a test pushes into lists itself is freed the same way, so it must come from
// new and KX_MODL_create_string_list.
class SectionSurfaceTest : public ::testing::Test {
public:
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part = host::parts::create("sections.prt");
        host::parts::set_work_part(part);
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            // box[0] to box[2] are the lowest x, y and z. The sides start at z = 0, so only the
            // face lying at z = 20 passes 19.5; likewise only the face at y = 50 has its lowest y
            // above 49.5.
            if (box[2] > 19.5) top = host::kernel::object_of(f);
            if (box[1] > 49.5) back = host::kernel::object_of(f);
        }
        laws_before = MODL_law_count();
    }
    void TearDown() override {
        for (string_list* s : lists) {
            KX_MODL_free_string_list(s);
            delete s;
        }
        // Compared before fresh(), while the test's own session is still up.
        EXPECT_EQ(MODL_law_count(), laws_before);
        fresh();
    }
    static void fresh() {
        kx_reset_session_for_tests();
        host::control::reset();
    }
    tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data d{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // One string of the curve (owned by the fixture).
    string_list* string_of(tag curve) {
        auto* s = new string_list{};
        KX_MODL_create_string_list(1, 1, s);
        s->per_string[0] = 1;
        s->dir[0] = 1;
        s->objects[0] = curve;
        lists.push_back(s);
        return s;
    }
    // A line along y (0 to 100) at x, z.
    string_list* along_y(double x, double z) { return string_of(line(x, 0, z, x, 100, z)); }
    // A record of the type with every string it takes along y, apart.
    KX_MODL_section_surface record(int type) {
        // The init leaves form at -1, which the checks refuse, so form 0 is set here. The strings
        // stay null until the caller fills them in.
        KX_MODL_section_surface r;
        KX_MODL_init_section_surface(&r);
        r.type = type;
        r.form = 0;
        return r;
    }
    static double area_of(tag feature) {
        double props[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(FREC_ask_body(feature)), props);
        return props[ZQ_MP_AREA];
    }
    static double distance_to(tag feature, double x, double y, double z) {
        const double p[3] = {x, y, z};
        int acorn = 0;
        ZQ_BODY_make_acorn(p, &acorn);
        double d = 0, a[3], b[3];
        ZQ_ENTITY_ask_min_distance(host::kernel::entity_of(FREC_ask_body(feature)), acorn, &d, a, b);
        return d;
    }
    // Frees what KX_MODL_ask_section_surface handed out, as its header says.
    static void release(KX_MODL_section_surface& r) {
        for (KX_MODL_parm** p : {&r.rho.law, &r.radius.law, &r.angle.law}) {
            if (!*p) continue;
            // Method 1 carries a spine_law and method 2 a KX_MODL_law. Lists and points inside a
            // law go first, because the block that points to them is freed below.
            if ((*p)->method == 1) {
                auto* sl = static_cast<spine_law*>((*p)->u.law);
                KX_MODL_free_string_list(&sl->spine);
                if (sl->law.method == 3 || sl->law.method == 4) KX_free(sl->law.u.spine_points.points);
            } else if ((*p)->method == 2) {
                auto* law = static_cast<KX_MODL_law*>((*p)->u.law);
                if (law->method == 6) KX_MODL_free_string_list(&law->u.curve.law_curve);
            }
            // With method 0 the union holds the expression's text itself, so u.law is no pointer
            // then.
            if ((*p)->method != 0) KX_free((*p)->u.law);
            KX_free(*p);
            *p = nullptr;
        }
        for (string_list*& s : r.control_curves) {
            if (!s) continue;
            KX_MODL_free_string_list(s);
            KX_free(s);
            // Nulled so that a second release of the same record frees nothing twice.
            s = nullptr;
        }
        if (r.spine) {
            KX_MODL_free_string_list(r.spine);
            KX_free(r.spine);
            r.spine = nullptr;
        }
    }
    unsigned int part = 0, block = 0, top = 0, back = 0;
    int laws_before = 0;
    std::vector<string_list*> lists;
};

#endif
