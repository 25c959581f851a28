// The two-level assembly the assembly tests share: BLOCK (100 x 50 x 20)
// and PIN (radius 5, height 40) parts, SUB holding PIN and BLOCK, TOP
// holding SUB and BLOCK, with the closed-form answers for where PIN lies
// and what the whole weighs.
#ifndef TESTS_LIBKXAPI_ASSEM_ASSEM_FIXTURE_H
#define TESTS_LIBKXAPI_ASSEM_ASSEM_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_face_data.h"
#include "kx_modl_geometry.h"
#include "tests/libkxapi/part/part_fixture.h"

namespace assem_fixture {

constexpr double kPi = std::numbers::pi;
// X axis then Y axis of an unturned placement. The six-number form carries no Z; where nine
// numbers are read back, the third row is X cross Y, here (0, 0, 1).
const double kIdentity[6] = {1, 0, 0, 0, 1, 0};

inline std::string file_of(tag part) { return host::objects::part_info(part)->file; }

// Copies the tags into a vector before SM_free releases the array, so callers own plain values and
// have nothing to free. An occurrence without children gives an empty vector.
inline std::vector<tag> children(tag occ) {
    int n = 0;
    unsigned int* c = nullptr;
    OCC_ask_children(occ, &n, &c);
    std::vector<tag> out(c, c + n);
    SM_free(c);
    return out;
}

// The child occurrence of `occ` whose part's file ends with `name`.
inline tag child_named(tag occ, const std::string& name) {
    for (tag c : children(occ)) {
        const std::string f = file_of(OCC_ask_prototype_of_occ(c));
        // The length test must come first: for a path shorter than `name` the unsigned subtraction
        // would wrap. This is a suffix match on direct children, and the first hit wins, so
        // "piece.prt" would also match a file ending in "mm_piece.prt".
        if (f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0) return c;
    }
    return NULL_TAG;
}

class AssemTest : public PartApiTest {
protected:
    // Units default to 1, and the unit tests pass 2 for an inch part. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value; after a failure
    // the caller receives whatever tag the call left.
    tag new_part(const std::string& name, int units = 1) {
        tag part = NULL_TAG;
        EXPECT_EQ(KX_PART_new(path(name).c_str(), units, &part), 0);
        return part;
    }
    // BLOCK: 100 x 50 x 20 at the origin; PIN: radius 5, height 40 along +Z.
    void make_leaves() {
        block_ = new_part("block.prt");
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG;
        // The create calls take no part argument, so the block has to be built and saved before
        // new_part starts pin.prt.
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
        ASSERT_EQ(KX_PART_save(), 0);
        pin_ = new_part("pin.prt");
        double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        // The strings are height, then diameter: "10" gives the radius 5 that
        // expect_pin_axis_in_top and kernel_props count on.
        ASSERT_EQ(KX_MODL_create_cyl1(0, origin, "40", "10", axis, &feature), 0);
        tag body = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
        int n = 0;
        KX_MODL_ask_list_count(faces, &n);
        // The cylinder's faces include flat ends as well as the round side, so the face is picked
        // by its reported type and not by its place in the list.
        for (int i = 0; i < n; ++i) {
            tag f = NULL_TAG;
            KX_MODL_ask_list_item(faces, i, &f);
            int type = 0;
            double p[3], d[3], box[6], r, r2;
            int sense;
            ASSERT_EQ(KX_MODL_ask_face_data(f, &type, p, d, box, &r, &r2, &sense), 0);
            if (type == KX_MODL_FACE_CYLINDER) pin_face_ = f;
        }
        KX_MODL_delete_list(&faces);
        ASSERT_NE(pin_face_, NULL_TAG);
        ASSERT_EQ(KX_PART_save(), 0);
    }
    // SUB holds PIN and BLOCK; TOP holds SUB and BLOCK (TOP displayed).
    void make_assembly() {
        make_leaves();
        sub_ = new_part("sub.prt");
        load_status st{};
        // pin_axes gives PIN X = (1, 0, 0) and Y = (0, 0, 1), so its Z is X cross Y = (0, -1, 0):
        // inside SUB the pin points along -Y, starting at (10, 0, 0).
        const double pin_at[3] = {10, 0, 0}, pin_axes[6] = {1, 0, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("pin.prt").c_str(), "", "pin", pin_at, pin_axes, 0,
                                                &sub_pin_, &st),
                  0);
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("block.prt").c_str(), nullptr, nullptr, zero, kIdentity,
                                                0, &sub_block_, &st),
                  0);
        ASSERT_EQ(KX_PART_save(), 0);
        top_ = new_part("top.prt");
        // SUB is turned a quarter about Z and lifted by 100: its X becomes TOP's +Y and its Y
        // becomes TOP's -X. A point (x, y, z) of SUB therefore lands at (-y, x, z + 100), which
        // takes the pin's origin (10, 0, 0) to (0, 10, 100).
        const double sub_at[3] = {0, 0, 100}, sub_axes[6] = {0, 1, 0, -1, 0, 0}, block_at[3] = {200, 0, 0};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("sub.prt").c_str(), "", "sub", sub_at, sub_axes, 0,
                                                &top_sub_, &st),
                  0);
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("block.prt").c_str(), "", "block", block_at, kIdentity,
                                                -1, &top_block_, &st),
                  0);
        // The checks start from root_occurrence(), which takes no part, so TOP must be the
        // displayed part before they run.
        ASSERT_EQ(KX_PART_set_display_part(top_), 0);
        ASSERT_EQ(KX_PART_save(), 0);
    }
    // PIN's cylindrical face as it occurs in TOP: axis (1, 0, 0) through
    // y = 10, z = 100 (PIN's +Z turned by both placements).
    void expect_pin_axis_in_top() {
        // Walks down by file name and looks the face up again instead of using sub_pin_ or
        // pin_face_, so the same check serves after restart(), when the parts have been loaded
        // anew.
        const tag root = host::assembly::root_occurrence();
        const tag sub = child_named(root, "sub.prt");
        ASSERT_NE(sub, NULL_TAG);
        const tag pin = child_named(sub, "pin.prt");
        ASSERT_NE(pin, NULL_TAG);
        const tag pin_part = OCC_ask_prototype_of_occ(pin);
        tag face = NULL_TAG;
        for (tag t : host::objects::objects_of_part(pin_part)) {
            const host::objects::Object& o = host::objects::require(t);
            // Narrows the part's objects to the ones worth asking for face data;
            // RepositionMovesOccurrenceBoxesAndRemovalTakesVolume uses subtype 0 of the same type
            // to find a body.
            if (o.type != 70 || o.subtype != 2) continue;
            int type = 0;
            double p[3], d[3], box[6], r, r2;
            int sense;
            if (KX_MODL_ask_face_data(t, &type, p, d, box, &r, &r2, &sense) == 0 && type == KX_MODL_FACE_CYLINDER)
                face = t;
        }
        ASSERT_NE(face, NULL_TAG);
        // The face found so far belongs to PIN and answers in PIN's own coordinates. Its
        // occurrence under this pin answers in TOP's, with both placements applied.
        const tag occ_face = OCC_find_occurrence(pin, face);
        ASSERT_NE(occ_face, NULL_TAG);
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        ASSERT_EQ(KX_MODL_ask_face_data(occ_face, &type, p, d, box, &r, &r2, &sense), 0);
        EXPECT_EQ(type, KX_MODL_FACE_CYLINDER);
        // The axis may be reported in either direction, hence the absolute value. p[0] is left
        // unchecked because the axis runs along x, so a point on it may have whatever x the kernel
        // chose.
        EXPECT_NEAR(std::abs(d[0]), 1.0, 1e-9);
        EXPECT_NEAR(d[1], 0.0, 1e-9);
        EXPECT_NEAR(d[2], 0.0, 1e-9);
        EXPECT_NEAR(p[1], 10.0, 1e-9);
        EXPECT_NEAR(p[2], 100.0, 1e-9);
        EXPECT_NEAR(r, 5.0, 1e-9);
        // The pin runs from x = 20 - 20 to 20 + 20 in TOP.
        EXPECT_NEAR(box[0], 0.0, 1e-6);
        EXPECT_NEAR(box[3], 40.0, 1e-6);
    }
    // The first four are parts and pin_face_ is a face of PIN. The next four are the instances
    // handed back by the add calls, not occurrences; after make_leaves alone, those and sub_ and
    // top_ are still NULL_TAG.
    tag block_ = NULL_TAG, pin_ = NULL_TAG, sub_ = NULL_TAG, top_ = NULL_TAG, pin_face_ = NULL_TAG;
    tag sub_pin_ = NULL_TAG, sub_block_ = NULL_TAG, top_sub_ = NULL_TAG, top_block_ = NULL_TAG;
};

// Kernel mass properties of a body the test makes and moves itself.
struct Props {
    double volume, centroid[3];
};
// Builds the shape at the origin, moves it, measures it and deletes it, giving a reference that
// does not pass through the assembly code. `rows` holds one axis per row. With sub_rows the
// block's centroid (50, 25, 10) goes to (-25, 50, 110).
inline Props kernel_props(bool pin, const double rows[9], const double origin[3]) {
    int body = 0;
    if (pin) {
        const double base[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        ZQ_BODY_make_cylinder(base, axis, 5, 40, &body);
    } else {
        const double o[3] = {0, 0, 0}, size[3] = {100, 50, 20};
        ZQ_BODY_make_block(o, size, &body);
    }
    // 3 rows of 4: column j is axis j.
    const double m[12] = {rows[0], rows[3], rows[6], origin[0], rows[1], rows[4],
                          rows[7], origin[1], rows[2], rows[5], rows[8], origin[2]};
    ZQ_BODY_transform(body, m);
    double p[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(body, p);
    ZQ_ENTITY_delete(body);
    return {p[ZQ_MP_VOLUME], {p[ZQ_MP_CENTROID], p[ZQ_MP_CENTROID + 1], p[ZQ_MP_CENTROID + 2]}};
}

// Checks the host's answer twice: against kernel bodies placed by hand and against the closed
// form. Both assume the placements of make_assembly, so a test that moves a component must put it
// back first; pass false once TOP's own block is removed.
inline void expect_mass_of_top(tag root, bool with_top_block = true) {
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(root, props);
    // SUB's block, TOP's block, the pin: rows and origins in TOP.
    const double sub_rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, sub_origin[3] = {0, 0, 100};
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, block_origin[3] = {200, 0, 0};
    // The two placements multiplied out: PIN's X goes to TOP's Y, its Y to Z and its Z to X.
    const double pin_rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0}, pin_origin[3] = {0, 10, 100};
    std::vector<Props> parts{kernel_props(false, sub_rows, sub_origin), kernel_props(true, pin_rows, pin_origin)};
    if (with_top_block) parts.push_back(kernel_props(false, id, block_origin));
    double v = 0, c[3] = {0, 0, 0};
    for (const Props& p : parts) {
        v += p.volume;
        // Centroids combine by volume, so the weighted sums are gathered first and divided by the
        // total volume afterwards.
        for (int k = 0; k < 3; ++k) c[k] += p.volume * p.centroid[k];
    }
    for (double& x : c) x /= v;
    // Each block is 100 * 50 * 20 = 100000 and the pin is pi * 25 * 40 = 1000 pi, about 203141.59
    // for the whole. The tolerances scale with the volume.
    const double expected_volume = (with_top_block ? 200000.0 : 100000.0) + 1000.0 * kPi;
    EXPECT_NEAR(props[ZQ_MP_VOLUME], expected_volume, 1e-9 * expected_volume);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], v, 1e-9 * v);
    // The closed form: volume-weighted mean of (-25, 50, 110), (250, 25, 10), (20, 10, 100).
    const double vb = 100000.0, vp = 1000.0 * kPi;
    const double closed[3] = {(vb * -25 + (with_top_block ? vb * 250 : 0) + vp * 20) / expected_volume,
                              (vb * 50 + (with_top_block ? vb * 25 : 0) + vp * 10) / expected_volume,
                              (vb * 110 + (with_top_block ? vb * 10 : 0) + vp * 100) / expected_volume};
    for (int k = 0; k < 3; ++k) {
        // The added 1 keeps the tolerance from shrinking to nothing where a centroid coordinate is
        // near zero.
        EXPECT_NEAR(props[ZQ_MP_CENTROID + k], closed[k], 1e-9 * (1 + std::abs(closed[k]))) << k;
        EXPECT_NEAR(props[ZQ_MP_CENTROID + k], c[k], 1e-9 * (1 + std::abs(c[k]))) << k;
    }
}

}  // namespace assem_fixture

#endif
