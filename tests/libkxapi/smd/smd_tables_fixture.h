// A 100 x 50 x 2 plate for the forming-table tests, with the sheet-metal
// design module switched on, and the bends of a few steps.
#ifndef TESTS_LIBKXAPI_SMD_SMD_TABLES_FIXTURE_H
#define TESTS_LIBKXAPI_SMD_SMD_TABLES_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/support/fresh_process.h"

namespace smdtest {

struct FormingPlate {
    unsigned int part = 0;
    tag block = NULL_TAG;
    tag body = NULL_TAG;
    tag top = NULL_TAG;

    void make(const char* name = "forming.prt") {
        kxtest::fresh_process();
        part = host::parts::create(name);
        host::parts::set_work_part(part);
        const char* sizes[] = {"100", "50", "2"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        ASSERT_EQ(KX_initialize(), 0);
        body = FREC_ask_body(block);
        top = face_at_z(2);
        kx::smd::set_module_flag(1);
    }
    static void finish() {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    }

    tag face_at_z(double z) const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
            double b[6];
            ZQ_TOPOL_find_box(f, b);
            if (std::abs(b[2] - z) < 1e-6 && std::abs(b[5] - z) < 1e-6) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    // The edge from a to b (each end matched to 1e-6).
    tag edge(const double a[3], const double b[3]) const {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            bool same = true;
            for (int i = 0; i < 3; ++i)
                same = same && std::abs(box[i] - std::min(a[i], b[i])) < 1e-6 &&
                       std::abs(box[i + 3] - std::max(a[i], b[i])) < 1e-6;
            if (same) return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }

    // Two flanges: on the front edge (y = 0) a web 20 long on a bend of
    // radius 3 through 90 degrees, 80 wide; on the right edge (x = 100) a
    // web 15 long on a bend of radius 2.5 through 60 degrees, 26 wide.
    void two_flanges(tag* front, tag* right) {
        const double f0[3] = {0, 0, 2}, f1[3] = {100, 0, 2}, r1[3] = {100, 50, 2};
        const tag front_edge = edge(f0, f1), right_edge = edge(f1, r1);
        const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        ASSERT_EQ(KX_MODL_create_flange(up, x, y, top, front_edge, "80", "10", "20", "90", "3", "0", "0", 1, 2, 3, front),
                  0);
        top = face_at_z(2);
        ASSERT_EQ(KX_MODL_create_flange(up, y, x, top, right_edge, "26", "12", "15", "60", "2.5", "0", "0", 1, 2, 3, right),
                  0);
    }
};

// Frees what the table readers hand out.
template <class Rec>
std::vector<Rec> take(Rec** records, int count) {
    std::vector<Rec> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(*records[i]);
        KX_free(records[i]);
    }
    KX_free(records);
    return out;
}

inline std::vector<smd_bend_seq_record> step_bends(tag table, int index, int* status = nullptr) {
    smd_bend_seq_record** r = nullptr;
    int n = 0;
    const int st = KX_SMD_ask_bend_seq_rec_data(table, index, &r, &n);
    if (status) *status = st;
    return take(r, n);
}
inline std::vector<smd_bend_seq_record> all_bends(tag table, int* status = nullptr) {
    smd_bend_seq_record** r = nullptr;
    int n = 0;
    const int st = KX_SMD_ask_bend_seq_tbl_data(table, &r, &n);
    if (status) *status = st;
    return take(r, n);
}
inline std::vector<smd_form_record> steps(tag table) {
    smd_form_record** r = nullptr;
    int n = 0;
    EXPECT_EQ(KX_SMD_ask_form_tbl_data(table, &r, &n), 0);
    return take(r, n);
}

// A step's bends as the caller gives them.
struct Bends {
    std::vector<smd_bend_record> records;
    std::vector<smd_bend_record*> pointers;
    explicit Bends(std::vector<smd_bend_record> r) : records(std::move(r)) {
        for (smd_bend_record& b : records) pointers.push_back(&b);
    }
    smd_bend_record** data() { return pointers.data(); }
    int size() const { return static_cast<int>(records.size()); }
};

// The third value of every bend of a table, in order (each bend of the
// tests has a press tool of its own).
inline std::vector<int> tools(tag table) {
    std::vector<int> out;
    for (const smd_bend_seq_record& b : all_bends(table)) out.push_back(b.value_3);
    return out;
}

}  // namespace smdtest

#endif
