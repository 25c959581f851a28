// What the forming-table and bend-sequence functions share: their checks
// before the frame, the table-type check under it, and the arrays of
// records they hand out.
//
// Internal to the library.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "host/base/services/memory.h"
#include "kx_types.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/smd/kx_smd_module.h"

namespace kx::smd {

// The checks of a function that takes a table before the frame, in their
// order: a null table (1105004), the module (1465001).
int table_checks(tag table);

// Raises 1110002 unless the table is a forming table.
void require_forming_table(const char* module, int line, tag table);

// Under the frame: the table's type (1110002 raised), then the outputs
// (each its position's code).
int forming_table_checks(const char* module, int line, tag table, std::initializer_list<Arg> outputs);

// 0 for a live body (type 70, subtype 0), else 1105004.
int body_check(tag body);

// An array of records for the caller, with room for `room`: records beyond
// it are not appended. Until handed out, every record and the array are
// given back on the way out.
template <class Rec>
class Handout {
public:
    explicit Handout(int room) : room_(room > 0 ? room : 0) {
        if (room_ > 0) array_ = static_cast<Rec**>(SM_alloc(sizeof(Rec*) * static_cast<std::size_t>(room_)));
    }
    Handout(const Handout&) = delete;
    Handout& operator=(const Handout&) = delete;
    ~Handout() {
        for (int i = 0; i < count_; ++i) kx::release([this, i] { SM_free(array_[i]); });
        if (array_) kx::release([this] { SM_free(array_); });
    }
    bool full() const { return count_ >= room_; }
    // A new record cleared to zero, appended.
    Rec* append() {
        Rec* r = static_cast<Rec*>(SM_alloc(sizeof(Rec)));
        *r = Rec{};
        array_[count_++] = r;
        return r;
    }
    void hand_out(Rec*** records, int* count) {
        *records = std::exchange(array_, nullptr);
        *count = std::exchange(count_, 0);
    }

private:
    int room_;
    int count_ = 0;
    Rec** array_ = nullptr;
};

}  // namespace kx::smd
