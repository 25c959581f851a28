// Forming tables of sheet-metal bodies: creating, asking and clearing a
// body's table and reading its steps.
#include "kx_smd.h"

#include "host/apps/smd/smdtbl.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "host/store/tables/tables.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/smd/kx_smd_tables.h"

namespace kx::smd {
namespace {
constexpr const char* kModule = "kx_smd_form";
}  // namespace

// The null test comes first, so a null table is refused as parameter 1 even while the module is
// off. Whether the tag is a forming table is left to require_forming_table, which runs later as
// part of the work.
int table_checks(tag table) {
    if (table == NULL_TAG) return param(1);
    return require_module();
}

// Raises instead of returning a status, so nothing after it runs on another kind of table. The
// caller passes its own module and line, which makes the error point to the entry function and not
// to this helper.
void require_forming_table(const char* module, int line, tag table) {
    const int type = TBL_ask_table_type(table);
    if (type != SMDTBL_FORM_TABLE)
        ERROR_raise(module, line, KX_SMD_ERR_NOT_A_FORMING_TABLE, "Expecting a forming table as input, Type of Table %d",
                    type);
}

// Fixes the order of refusals for the reading functions: first the table's type, then the null
// outputs, each listed with its argument position.
int forming_table_checks(const char* module, int line, tag table, std::initializer_list<Arg> outputs) {
    require_forming_table(module, line, table);
    return check(outputs);
}

int body_check(tag body) {
    // The liveness test stands before the type query, so the host is never asked about a dead or
    // null tag.
    if (body == NULL_TAG || !host::objects::is_alive(body)) return param(1);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(body, &type, &subtype);
    // The conditional covers the whole && test: 0 only for a solid of subtype 0, and the parameter
    // 1 error for any other type or subtype.
    return type == HOST_TYPE_SOLID && subtype == 0 ? 0 : param(1);
}

}  // namespace kx::smd

namespace ks = kx::smd;
using ks::kModule;

extern "C" {

// Refusals come in a fixed order: module off, no work part, bad body, null output, table already
// there. Without a work part the body is therefore not looked at.
KXAPI int KX_SMD_create_form_tbl(tag body, tag* table) {
    return kx::frame(
        [&] {
            kx::clear(table);
            return ks::require_module();
        },
        [&] {
            const tag part = CONTEXT_ask_work_part();
            if (part == NULL_TAG)
                ERROR_raise(kModule, __LINE__, KX_PART_ERR_NOT_LOADED, "Must have a valid work part, tag of part file %u",
                            0u);
            if (int st = ks::body_check(body)) return st;
            if (int st = kx::check({{table, 2}})) return st;
            *table = SMDTBL_ask_current_form_tbl(body);
            // One current forming table for each body: a second create is refused instead of
            // replacing the steps already there.
            if (*table != NULL_TAG)
                ERROR_raise(kModule, __LINE__, KX_SMD_ERR_FORMING_TABLE_EXISTS,
                            "A forming table already exists for the specified body %u, forming table %u", body, *table);
            // The table and its steps are made in several host steps: all
            // or nothing.
            tag made = NULL_TAG;
            // The new tag goes to a local first and reaches the caller only when the whole edit
            // has ended with status 0.
            const int st = kx::edit_with_tail([&] { return SMDTBL_create_form_table(part, body, &made); });
            if (st == 0) *table = made;
            return st;
        });
}

// A body without a forming table is not an error here: the status is 0 and the output is whatever
// the host reports, NULL_TAG for none. KX_SMD_create_form_tbl uses the same host query to detect
// an existing table.
KXAPI int KX_SMD_ask_form_tbl(tag body, tag* table) {
    return kx::frame(
        [&] {
            kx::clear(table);
            return ks::require_module();
        },
        [&] {
            if (int st = ks::body_check(body)) return st;
            if (int st = kx::check({{table, 2}})) return st;
            *table = SMDTBL_ask_current_form_tbl(body);
            return 0;
        });
}

KXAPI int KX_SMD_clear_form_tbl(tag table) {
    return kx::frame([&] { return ks::table_checks(table); },
                     [&] {
                         // Checked outside the edit, so a table of another type is refused before
                         // any change is begun.
                         ks::require_forming_table(kModule, __LINE__, table);
                         return kx::edit_with_tail([&] { SMDTBL_clear_form_table(table); });
                     });
}

// The row is the table's cursor exactly as the host keeps it; no range check or shift is applied.
KXAPI int KX_SMD_ask_form_tbl_current_seq(tag table, int* row) {
    return kx::frame(
        [&] {
            kx::clear(row);
            return ks::table_checks(table);
        },
        [&] {
            if (int st = ks::forming_table_checks(kModule, __LINE__, table, {{row, 2}})) return st;
            *row = TBL_ask_table_cursor(table);
            return 0;
        });
}

// Rows are counted from 0 in this interface, so a count of 4 means that rows 0 to 3 can be read.
KXAPI int KX_SMD_ask_form_tbl_count(tag table, int* count) {
    return kx::frame(
        [&] {
            kx::clear(count);
            return ks::table_checks(table);
        },
        [&] {
            if (int st = ks::forming_table_checks(kModule, __LINE__, table, {{count, 2}})) return st;
            *count = TBL_ask_table_count(table);
            return 0;
        });
}

KXAPI int KX_SMD_ask_form_tbl_data(tag table, smd_form_record*** records, int* count) {
    return kx::frame(
        [&] {
            kx::clear(records, count);
            return ks::table_checks(table);
        },
        [&] {
            if (int st = ks::forming_table_checks(kModule, __LINE__, table, {{records, 2}, {count, 3}})) return st;
            const int n = TBL_ask_table_count(table);
            // Capacity is taken from the count read just before; the full() test in the loop keeps
            // append() from being called beyond it.
            ks::Handout<smd_form_record> out(n);
            for (int row = 0; row < n && !out.full(); ++row) {
                const tag record = TBL_ask_record_at(table, row);
                smd_form_record* r = out.append();
                // The record is filled in place, in the storage that append() gave, so nothing is
                // copied afterwards.
                SMDTBL_ask_form_rec_data(record, &r->value_1, &r->value_2, &r->value_3);
            }
            out.hand_out(records, count);
            return 0;
        });
}

}  // extern "C"
