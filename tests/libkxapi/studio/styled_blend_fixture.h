// The styled-blend tests' fixture: a 100 x 50 x 20 block at the origin made
// as a feature of the work part, its faces and edges by place, and records
// of a blend between the top face and the long front face (y = 0).
#ifndef TESTS_LIBKXAPI_STUDIO_STYLED_BLEND_FIXTURE_H
#define TESTS_LIBKXAPI_STUDIO_STYLED_BLEND_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

// The volume a blend of setbacks a and b takes off a straight right-angled
// edge of length l: a quarter ellipse's corner, (1 - pi/4) a b l.
inline double corner_of(double a, double b, double l) { return (1 - std::numbers::pi / 4) * a * b * l; }

// A string of the objects, as the record holds one (a block of the host
// allocator, its arrays from KX_MODL_create_string_list).
inline string_list* string_of(const std::vector<tag>& objects) {
    auto* s = static_cast<string_list*>(SM_alloc(sizeof(string_list)));
    std::memset(s, 0, sizeof *s);
    KX_MODL_create_string_list(1, static_cast<int>(objects.size()), s);
    s->per_string[0] = static_cast<int>(objects.size());
    s->dir[0] = 1;
    for (std::size_t i = 0; i < objects.size(); ++i) s->objects[i] = objects[i];
    return s;
}

inline void free_string(string_list*& s) {
    if (!s) return;
    KX_free(s->per_string);
    KX_free(s->dir);
    KX_free(s->objects);
    KX_free(s);
    s = nullptr;
}

// A line curve object.
inline tag line_of(double x0, double y0, double z0, double x1, double y1, double z1) {
    line_data l{{x0, y0, z0}, {x1, y1, z1}};
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
    return t;
}

inline void set_text(char* buffer, const char* text) { std::strcpy(buffer, text); }

class StyledBlend : public ::testing::Test {
public:
    void SetUp() override {
        const auto made = fresh_host_block("styled_blend.prt");
        part_ = made.first;
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(made.second);
        ASSERT_NE(body_, 0u);
    }
    void TearDown() override {
        if (record_) KX_STUDIO_free_styled_blend(&record_);
        kxtest::fresh_process();
    }

    int entity() const { return host::kernel::entity_of(body_); }
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(entity(), p);
        return p[ZQ_MP_VOLUME];
    }
    int faces() const { return static_cast<int>(host::kernel::faces_of(entity()).size()); }
    // The face or edge whose box is the given one (within 1e-6).
    tag at_box(const std::vector<int>& candidates, const double want[6]) const {
        for (int e : candidates) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            bool same = true;
            for (int i = 0; i < 6; ++i) same = same && std::abs(box[i] - want[i]) < 1e-6;
            if (same) return host::kernel::object_of(e);
        }
        ADD_FAILURE() << "nothing in the box";
        return NULL_TAG;
    }
    tag face_box(double x0, double y0, double z0, double x1, double y1, double z1) const {
        const double b[6] = {x0, y0, z0, x1, y1, z1};
        return at_box(host::kernel::faces_of(entity()), b);
    }
    tag edge_box(double x0, double y0, double z0, double x1, double y1, double z1) const {
        const double b[6] = {x0, y0, z0, x1, y1, z1};
        return at_box(host::kernel::edges_of(entity()), b);
    }
    tag top() const { return face_box(0, 0, 20, 100, 50, 20); }
    tag front() const { return face_box(0, 0, 0, 100, 0, 20); }
    tag bottom() const { return face_box(0, 0, 0, 100, 50, 0); }
    // Two edges of the top face (its back and left edges) and two of the
    // front face (its bottom and right edges).
    std::vector<tag> top_edges() const { return {edge_box(0, 50, 20, 100, 50, 20), edge_box(0, 0, 20, 0, 50, 20)}; }
    std::vector<tag> front_edges() const { return {edge_box(0, 0, 0, 100, 0, 0), edge_box(100, 0, 0, 100, 0, 20)}; }

    // Strings along the block's front top edge: on the top face a from the
    // edge, on the front face b below it, each of two lines that meet at
    // x = 40.
    static string_list* top_string(double a) { return string_of({line_of(0, a, 20, 40, a, 20), line_of(40, a, 20, 100, a, 20)}); }
    static string_list* front_string(double b) {
        return string_of({line_of(100, 0, 20 - b, 40, 0, 20 - b), line_of(40, 0, 20 - b, 0, 0, 20 - b)});
    }
    // A record of form 0 from init: the top face against the front face,
    // setbacks a on the top and b on the front (the shapes' first values)
    // measured from strings that lie on the edge.
    styled_blend_data* form_0(double a, double b) {
        EXPECT_EQ(KX_STUDIO_init_styled_blend(&record_), 0);
        styled_blend_data* r = record_;
        faces_1_ = {top()};
        faces_2_ = {front()};
        r->faces_1 = copy(faces_1_);
        r->num_faces_1 = 1;
        r->faces_2 = copy(faces_2_);
        r->num_faces_2 = 1;
        r->shape_1.value_1 = a;
        r->shape_2.value_1 = b;
        r->string_1 = top_string(0);
        r->string_2 = front_string(0);
        return r;
    }
    // A record of form 1: both setbacks by linear laws from `from` to `to`.
    styled_blend_data* form_1(const char* from, const char* to) {
        styled_blend_data* r = form_0(1, 1);
        free_string(r->string_1);
        free_string(r->string_2);
        r->type = 1;
        for (styled_blend_law* l : {&r->law_1, &r->law_2}) {
            l->type = 1;
            set_text(l->text_1, from);
            set_text(l->text_2, to);
        }
        return r;
    }
    static tag* copy(const std::vector<tag>& tags) {
        auto* out = static_cast<tag*>(SM_alloc(tags.size() * sizeof(tag)));
        for (std::size_t i = 0; i < tags.size(); ++i) out[i] = tags[i];
        return out;
    }
    static int features() { return static_cast<int>(host::feature::features_of_part(host::parts::work_part()).size()); }

    unsigned int part_ = 0, body_ = 0;
    styled_blend_data* record_ = nullptr;
    std::vector<tag> faces_1_, faces_2_;
};

#endif
