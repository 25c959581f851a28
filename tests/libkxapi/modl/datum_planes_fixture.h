// Datum tests: a part with a 100 x 50 x H block (H an expression, 20), its
// faces and edges found by where they lie, and the places of datums read
// back through the public queries.
#ifndef TESTS_LIBKXAPI_MODL_DATUM_PLANES_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_DATUM_PLANES_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

// Gives each datum test a fresh process with one block whose height is driven by the expression H,
// and takes the process back to fresh when the test ends. Tests get their references from the
// helpers, which either find a face or edge of a body by its position or create points, lines,
// arcs, planes and round bodies. A datum built on those references is read back as a Place, a
// point and a direction, and the expect helpers compare that Place with a closed form. Lookups
// that find nothing return NULL_TAG, so a test checks the tag before it builds on it.
class DatumFixture : public ::testing::Test {
protected:
    using V = std::array<double, 3>;

    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("datums.prt");
        host::parts::set_work_part(part_);
        // H has to exist before the block is made, because the block's third size refers to it by
        // name. Tests later edit H to move the top face and its edges.
        ASSERT_EQ(KX_MODL_create_exp("H=20"), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "H"};
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block_), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(block_, &body_), 0);
    }
    void TearDown() override { kxtest::fresh_process(); }

    // Consumes the list: the tags are copied out and the list is deleted here, so the caller must
    // not use the pointer again. Callers can therefore return from the middle of a loop over the
    // result without leaking the list.
    static std::vector<tag> items(tag_list* list) {
        std::vector<tag> out;
        int n = 0;
        KX_MODL_ask_list_count(list, &n);
        for (int i = 0; i < n; ++i) {
            tag t = NULL_TAG;
            KX_MODL_ask_list_item(list, i, &t);
            out.push_back(t);
        }
        KX_MODL_delete_list(&list);
        return out;
    }
    // The face of the body whose box satisfies the test.
    static tag face_where(tag body, const std::function<bool(int type, const double box[6])>& fits) {
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
        for (tag f : items(list)) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            // The test function runs only when the face query succeeded, so it never sees an
            // unfilled box. The first match in list order wins.
            if (KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense) == 0 && fits(type, box)) return f;
        }
        return NULL_TAG;
    }
    // The block's face lying flat at height z.
    tag flat_face_at(double z) {
        // Entries 2 and 5 of the box are its two z limits, and both must equal z. On the block
        // with H = 20 a side face has limits 0 and 20, so asking for 20 finds only the top.
        return face_where(body_, [&](int, const double b[6]) {
            return std::fabs(b[2] - z) < 1e-9 && std::fabs(b[5] - z) < 1e-9;
        });
    }
    // The block's edge from a to b (either way).
    tag edge_between(const V& a, const V& b) {
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_edges(body_, &list), 0);
        for (tag e : items(list)) {
            double p[3], q[3];
            int n = 0;
            // An edge that does not report two vertices is skipped, since it has no pair of ends
            // to compare.
            if (KX_MODL_ask_edge_verts(e, p, q, &n) != 0 || n != 2) continue;
            const auto same = [](const double* x, const V& y) {
                return std::fabs(x[0] - y[0]) + std::fabs(x[1] - y[1]) + std::fabs(x[2] - y[2]) < 1e-9;
            };
            // The direction in which the body stores the edge is unknown to the caller, so both
            // orders of the ends are accepted.
            if ((same(p, a) && same(q, b)) || (same(p, b) && same(q, a))) return e;
        }
        return NULL_TAG;
    }
    tag point(const V& at) {
        double p[3] = {at[0], at[1], at[2]};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
        return t;
    }
    tag line(const V& a, const V& b) {
        line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    tag plane(const V& at, const V& normal) {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_plane(at.data(), normal.data(), &t), 0);
        return t;
    }
    tag identity() {
        // The matrix is made on first use and then shared by every arc and conic of the test. The
        // cached tag belongs to the part as SetUp built it, so it must not be carried over into a
        // reopened part.
        if (identity_ == NULL_TAG) {
            const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            unsigned int m = 0;
            ES_create_matrix_in_part(part_, rows, 3, &m);
            identity_ = m;
        }
        return identity_;
    }
    tag arc(const V& centre, double radius, double a0, double a1) {
        // The angles are in radians, and the identity matrix lays the arc parallel to the xy plane
        // with its axis along z.
        arc_data d{identity(), a0, a1, {centre[0], centre[1], centre[2]}, radius};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&d, &t), 0);
        return t;
    }
    // A cylinder's body and its side face (axis along the direction).
    tag cylinder_face(const V& origin, const V& axis, const char* height, const char* diameter) {
        double o[3] = {origin[0], origin[1], origin[2]}, d[3] = {axis[0], axis[1], axis[2]};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, o, height, diameter, d, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        int wanted = 0;
        tag side = NULL_TAG;
        // The side face is the one face that is not flat.
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
        for (tag f : items(list)) {
            int type = 0, sense = 0;
            double p[3], dd[3], box[6], r = 0, r2 = 0;
            EXPECT_EQ(KX_MODL_ask_face_data(f, &type, p, dd, box, &r, &r2, &sense), 0);
            // The side is recognised by its radius: a diameter of "8" looks for r = 4. The
            // diameter must be a number in text form, because atof would read an expression name
            // such as H as 0.
            if (std::fabs(r - std::atof(diameter) / 2) < 1e-9) {
                side = f;
                ++wanted;
            }
        }
        EXPECT_EQ(wanted, 1);
        return side;
    }

    // A sphere's body and its one face.
    tag sphere_face(const V& centre, const char* diameter) {
        double c[3] = {centre[0], centre[1], centre[2]};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_sphere(0, NULL_TAG, c, diameter, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
        tag face = NULL_TAG;
        // The loop keeps the last face, which is the only one on a sphere. An empty list leaves
        // NULL_TAG.
        for (tag f : items(list)) face = f;
        return face;
    }

    // A cone's body (diameters 20 and 8, height 30, along z) and its side.
    tag cone_face() {
        double o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
        const char* diameters[2] = {"20", "8"};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cone(0, NULL_TAG, o, diameters, "30", d, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return face_where(body, [](int type, const double*) { return type == KX_MODL_FACE_CONE; });
    }

    // A cone's side face: base diameter d1 at the origin, top diameter d2 at
    // the height along the axis.
    tag cone_face(const V& origin, const V& axis, double d1, double d2, double height) {
        double o[3] = {origin[0], origin[1], origin[2]}, d[3] = {axis[0], axis[1], axis[2]};
        char t1[32], t2[32], th[32];
        // Seventeen significant digits carry a double through text without loss, so computed
        // diameters reach the host unchanged and the 1e-9 comparisons still hold.
        std::snprintf(t1, sizeof t1, "%.17g", d1);
        std::snprintf(t2, sizeof t2, "%.17g", d2);
        std::snprintf(th, sizeof th, "%.17g", height);
        const char* diameters[2] = {t1, t2};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cone(0, NULL_TAG, o, diameters, th, d, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return face_where(body, [](int type, const double*) { return type == KX_MODL_FACE_CONE; });
    }

    // For a plane d is the normal, for an axis it is the direction.
    struct Place {
        V p{}, d{};
    };
    static Place plane_of(tag feature) {
        Place out;
        char *offset = nullptr, *angle = nullptr;
        EXPECT_EQ(KX_MODL_ask_datum_plane_parms(feature, out.p.data(), out.d.data(), &offset, &angle), 0);
        // The query hands over the two strings, so they are freed here although no test reads
        // them. They start as null for the case where the query fails.
        KX_free(offset);
        KX_free(angle);
        return out;
    }
    static Place axis_of(tag feature) {
        Place out;
        EXPECT_EQ(KX_MODL_ask_datum_axis_parms(feature, out.p.data(), out.d.data()), 0);
        return out;
    }
    static double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static V minus(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
    static V cross(const V& a, const V& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static double norm(const V& a) { return std::sqrt(dot(a, a)); }
    // The plane is the one through q with normal n (either sense).
    static void expect_plane(const Place& got, const V& q, const V& n) {
        // The cross product vanishes for parallel and for opposite normals, which is why the sense
        // does not matter. The expected normal need not be a unit vector, but its length scales
        // the error that is compared with 1e-9.
        EXPECT_NEAR(norm(cross(got.d, n)), 0, 1e-9) << got.d[0] << " " << got.d[1] << " " << got.d[2];
        EXPECT_NEAR(dot(minus(got.p, q), n), 0, 1e-9);
    }
    // The axis is the line through q along d (either sense).
    static void expect_line(const Place& got, const V& q, const V& d) {
        EXPECT_NEAR(norm(cross(got.d, d)), 0, 1e-9) << got.d[0] << " " << got.d[1] << " " << got.d[2];
        // Any point of the line will do: the part of the difference along d drops out of the cross
        // product, and what remains is the distance from the line times the length of d.
        EXPECT_NEAR(norm(cross(minus(got.p, q), d)), 0, 1e-9);
    }
    // Unlike expect_plane and expect_line this compares signs too, so it is the one to use where
    // the sense of a direction matters.
    static void expect_vector(const V& got, const V& want) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "component " << i;
    }

    unsigned int part_ = 0;
    tag block_ = NULL_TAG, body_ = NULL_TAG, identity_ = NULL_TAG;
};

#endif
