// Bend sequences: forming steps inserted into and deleted from a forming
// table with their bends, and the bends read back.
#include "kx_smd.h"

#include <string>

#include "host/apps/smd/smdtbl.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "host/store/tables/tables.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/smd/kx_smd_tables.h"

namespace {

namespace ks = kx::smd;
constexpr const char* kModule = "kx_smd_bndsq";

// A table's working item (reference record, filter) or a host block: the
// normal way out gives it back with close(), whose error fails the call
// before anything is handed out or kept; on the way out of an error the
// holder gives it back (kx::release).
template <class T, void (*Free)(T)>
struct Held {
    // The value-initialized id, a zero tag or a null pointer, means nothing is held; close() and
    // the destructor both test for it, so a holder that was never filled frees nothing.
    T id{};
    Held() = default;
    explicit Held(T v) : id(v) {}
    // Copying is barred because two holders of one id would each give it back.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void close() {
        if (id) Free(id);
        // Emptied after the release so that the destructor, which still runs at the end of the
        // scope, does not free the same item again.
        id = T{};
    }
    ~Held() {
        if (id) kx::release([this] { Free(id); });
    }
};
// Held takes its release function as a template argument of the exact type void (*)(T), so SM_free
// gets one wrapper for each pointer type held here.
void free_text(char* p) { SM_free(p); }
void free_tags(unsigned int* p) { SM_free(p); }
using RefRecord = Held<tag, TBL_delete_ref_record>;
using Filter = Held<tag, TBL_delete_filter>;
using Text = Held<char*, free_text>;
using Tags = Held<unsigned int*, free_tags>;


// The bend-sequence table of the forming table, else 1115046.
tag require_bndseq(tag table) {
    // Callers use the returned tag without testing it, which relies on ERROR_raise not coming
    // back.
    const tag bndseq = SMDTBL_ask_bndseq_by_form_tbl(table);
    if (bndseq == NULL_TAG)
        ERROR_raise(kModule, __LINE__, KX_SMD_ERR_NO_BEND_SEQUENCE_TABLE,
                    "Unable to locate associated bend sequence table, forming table %d", static_cast<int>(table));
    return bndseq;
}

// The host's argument order is not the order of the field numbers: its first three results go to
// value_3, value_1 and value_2. Keep the pairing when the record or the call changes.
void fill(tag record, smd_bend_seq_record* r) {
    SMDTBL_ask_bndseq_data(record, &r->value_3, &r->value_1, &r->value_2, &r->value_4, &r->value_5, &r->value_6,
                           &r->angle, &r->radius, &r->length, &r->allowance);
}

// The inserts of one step: the forming record, then the bends in the
// bend-process table after the bends of the step before.
void insert_step(tag table, int index, smd_bend_record** records, int n) {
    // Only the first record supplies the forming step's own values; the later ones add bends to
    // the same step.
    const smd_bend_record& first = *records[0];
    if (int r = SMDTBL_insert_form_rec(table, index, first.value_4, first.value_5, first.value_6))
        ERROR_raise(kModule, __LINE__, KX_SMD_ERR_FORMING_INSERT_FAILED,
                    "Unable to create sequence in forming table, error %d", r);
    // A forming table may have no bend-process table yet. It is then created in the work part,
    // beside the forming table; with no work part bndproc stays null and the test below raises.
    tag bndproc = SMDTBL_ask_bndproc_by_form_tbl(table);
    if (bndproc == NULL_TAG) {
        const tag part = CONTEXT_ask_work_part();
        if (part != NULL_TAG) {
            if (int r = SMDTBL_create_bndproc_table(part, TBL_ask_table_body(table), table, &bndproc))
                ERROR_raise(kModule, __LINE__, KX_SMD_ERR_BEND_PROCESS_INSERT_FAILED,
                            "Unable to create sequence in bend process table, error %d", r);
        }
    }
    if (bndproc == NULL_TAG)
        ERROR_raise(kModule, __LINE__, KX_SMD_ERR_BEND_PROCESS_INSERT_FAILED,
                    "Unable to create sequence in bend process table, error %d", KX_PART_ERR_NOT_LOADED);
    // Stays 0, the top of the bend-process table, when there is no record at index - 1 or when the
    // filter finds no bend of that step.
    int position = 0;
    Filter filter;
    if (const tag before = TBL_ask_record_at(table, index - 1); before != NULL_TAG) {
        Text name{SMDTBL_ask_form_tbl_rec_name(before)};
        // Bends are tied to their step by name: the filter keeps the bend-process rows that carry
        // the name of the step before.
        filter.id = SMDTBL_filter_bndproc_by_name(bndproc, name.id);
        if (const tag last = TBL_cycle_records(bndproc, NULL_TAG, 1, filter.id); last != NULL_TAG)
            position = TBL_ask_record_offset(last) + 1;
        // The name is needed only to build the filter, while the filter itself is held to the end
        // of the function.
        name.close();
    }
    // Both counters advance together, so the bends keep the caller's order. If the last bend of
    // the step before is at offset 4, three records go in at 5, 6 and 7.
    for (int i = 0; i < n; ++i, ++position) {
        const smd_bend_record& b = *records[i];
        if (int r = SMDTBL_insert_bndproc_rec(bndproc, position, b.value_4, b.value_3, b.value_1, b.value_2, b.value_6))
            ERROR_raise(kModule, __LINE__, KX_SMD_ERR_BEND_PROCESS_INSERT_FAILED,
                        "Unable to create sequence in bend process table, error %d", r);
    }
    // Closed while still inside the caller's code_of, so an error from the release also takes the
    // inserts back.
    filter.close();
}

// The caller's records: an array (1105006) of at least one record
// (1105007), none of them null (1105006).
int records_check(smd_bend_record** records, int n) {
    // The numbers passed to kx::param are the positions of records and n_records in
    // KX_SMD_create_bend_sequence.
    if (!records) return kx::param(3);
    if (n < 1) return kx::param(4);
    for (int i = 0; i < n; ++i)
        if (!records[i]) return kx::param(3);
    return 0;
}

}  // namespace

extern "C" {

// Works under an undo mark of its own: set the mark, check and insert, then delete the mark, or
// undo to it first when something was raised. Two results are kept apart: failed is an error
// raised during the work, refused is a bad records argument found before the first insert.
KXAPI int KX_SMD_create_bend_sequence(tag table, int index, smd_bend_record** records, int n_records) {
    return kx::frame(
        [&] { return ks::table_checks(table); },
        [&] {
            // The frame is armed: a mark that cannot be set is a status.
            kx::UndoService& undo = kx::undo_service();
            int set_status = 0;
            const kx::mark_id mark = undo.try_set_mark(1, nullptr, &set_status);
            if (set_status != 0)
                ERROR_raise(kModule, __LINE__, KX_SMD_ERR_MARK_NOT_SET, "Could not set UNDO mark, error %d", set_status);
            // The records are looked at once the table is known to be a
            // forming table; a refusal leaves nothing to take back.
            int refused = 0;
            // code_of turns a raised error into a number, so control comes back here and the mark
            // can be dealt with before the call ends.
            const int failed = kx::code_of([&] {
                ks::require_forming_table(kModule, __LINE__, table);
                refused = records_check(records, n_records);
                // With a null records array, refused is 1105006 and failed stays 0: nothing is
                // inserted, the mark is deleted on the normal path and 1105006 is returned at the
                // end.
                if (refused == 0) insert_step(table, index, records, n_records);
            });
            if (failed != 0) {
                // Each clean-up step has its own code_of, so the mark's deletion is tried even
                // when the undo fails. Both results are looked at only afterwards, the undo's
                // first, and either one replaces the original error.
                const int undone = kx::code_of([&] { undo.undo_to_mark(mark, nullptr); });
                const int deleted = kx::code_of([&] { undo.delete_mark(mark, nullptr); });
                if (undone != 0)
                    ERROR_raise(kModule, __LINE__, KX_SMD_ERR_UNDO_FAILED, "Could not undo to mark, error %d", undone);
                if (deleted != 0)
                    ERROR_raise(kModule, __LINE__, KX_SMD_ERR_MARK_NOT_DELETED, "Couldn't delete UNDO mark, error %d",
                                deleted);
                return failed;
            }
            if (const int deleted = kx::code_of([&] { undo.delete_mark(mark, nullptr); }); deleted != 0) {
                // The step stays one undoable change: take it back.
                kx::code_of([&] { undo.undo_to_mark(mark, nullptr); });
                // A second try at deleting the mark. Its result and that of the undo are dropped;
                // the error raised below carries the code of the first attempt.
                kx::code_of([&] { undo.delete_mark(mark, nullptr); });
                ERROR_raise(kModule, __LINE__, KX_SMD_ERR_MARK_NOT_DELETED, "Couldn't delete UNDO mark, error %d",
                            deleted);
            }
            return refused;
        });
}

// The index is resolved to a record before the edit is opened, so an index with no record raises
// without any change to the table.
KXAPI int KX_SMD_delete_bend_sequence(tag table, int index) {
    return kx::frame([&] { return ks::table_checks(table); },
                     [&] {
                         ks::require_forming_table(kModule, __LINE__, table);
                         const tag record = TBL_ask_record_at(table, index);
                         if (record == NULL_TAG)
                             ERROR_raise(kModule, __LINE__, KX_SMD_ERR_BAD_FORMING_INDEX,
                                         "Invalid index into the forming table, forming table %d",
                                         static_cast<int>(table));
                         return kx::edit_with_tail([&] { SMDTBL_delete_form_rec(record); });
                     });
}

// Reads the bends of one step by matching names: the step's name is taken from the forming table
// and used to filter the bend-sequence table. The step's feature count sets the capacity of the
// result.
KXAPI int KX_SMD_ask_bend_seq_rec_data(tag table, int index, smd_bend_seq_record*** records, int* count) {
    return kx::frame(
        [&] {
            kx::clear(records, count);
            return ks::table_checks(table);
        },
        [&] {
            // The table's type is tested before the output pointers, so a wrong table is reported
            // even when records or count is null. The 3 and 4 are the argument positions of the
            // two outputs.
            if (int st = ks::forming_table_checks(kModule, __LINE__, table, {{records, 3}, {count, 4}})) return st;
            const tag bndseq = require_bndseq(table);
            const tag step = TBL_ask_record_at(table, index);
            if (step == NULL_TAG)
                ERROR_raise(kModule, __LINE__, KX_SMD_ERR_BAD_FORMING_INDEX,
                            "Invalid index into the forming table, forming table %d", static_cast<int>(table));
            Text name{SMDTBL_ask_form_tbl_rec_name(step)};
            int n_features = 0;
            {
                Tags features;  // only the count is needed
                SMDTBL_ask_feat_in_oper(table, name.id, &n_features, &features.id);
                features.close();
            }
            // The filter compares by name against a reference record, so a scratch record of the
            // bend-sequence table is made to hold the step's name.
            RefRecord ref{TBL_create_ref_record(bndseq)};
            TBL_append_string(ref.id, name.id);
            Filter filter{TBL_set_table_filter(bndseq, 0, ref.id, TBL_FILTER_BY_NAME)};
            TBL_filter_records(filter.id);
            ks::Handout<smd_bend_seq_record> out(n_features);
            // The cycle starts from NULL_TAG and is then fed the record it last gave. The full()
            // test bounds it: with a capacity of 3 and five matching rows, the loop stops after
            // three.
            for (tag r = TBL_cycle_records(bndseq, NULL_TAG, 0, filter.id); r != NULL_TAG && !out.full();
                 r = TBL_cycle_records(bndseq, r, 0, filter.id))
                fill(r, out.append());
            // The filter goes before the reference record it was built on. All three are closed
            // before hand_out, so an error in a release leaves the caller's outputs cleared.
            filter.close();
            ref.close();
            name.close();
            out.hand_out(records, count);
            return 0;
        });
}

KXAPI int KX_SMD_ask_bend_seq_tbl_data(tag table, smd_bend_seq_record*** records, int* count) {
    return kx::frame(
        [&] {
            kx::clear(records, count);
            return ks::table_checks(table);
        },
        [&] {
            if (int st = ks::forming_table_checks(kModule, __LINE__, table, {{records, 2}, {count, 3}})) return st;
            const tag bndseq = require_bndseq(table);
            const int n = TBL_ask_table_count(bndseq);
            ks::Handout<smd_bend_seq_record> out(n);
            // No filter here: rows 0 to n - 1 are read in table order, whatever step they belong
            // to.
            for (int row = 0; row < n && !out.full(); ++row) fill(TBL_ask_record_at(bndseq, row), out.append());
            out.hand_out(records, count);
            return 0;
        });
}

}  // extern "C"
