// Sheet-metal tables of formed bodies over the part's tables.
#include "host/apps/smd/smdtbl.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/tables/tables.h"

namespace {

namespace ht = host::tables;

// Takes over an SM_alloc block: the text is copied and the block given back, so the caller must
// not use the pointer afterwards. A null block gives an empty text.
std::string text_of(char* block) {
    std::string s = block ? std::string(block) : std::string();
    SM_free(block);
    return s;
}

// The table of `type` kept beside the forming table, 0 for none.
unsigned int beside(unsigned int form, int type) { return ht::last_table(TBL_ask_table_body(form), type, form); }

// A filter or reference record given back on every way out.
struct Working {
    unsigned int id = 0;
    // An id of 0 means nothing is held any more; a routine that hands its record to the caller
    // sets it to 0 first.
    ~Working() { ht::drop_working(id); }
};

void need_type(const host::Call& call, unsigned int table, int type) {
    if (TBL_ask_table_type(table) != type)
        call.fail(HOST_ERR_BAD_ARGUMENT, "table %u is not of type %d", table, type);
}

// The kind of operation of a feature, -1 for a feature that forms nothing.
int oper_of(unsigned int feature) {
    // The flange test comes first, so a feature that passed both tests would count as a flange.
    if (FLANGE_is_a_flange_frec(feature)) return SMDTBL_OPER_FLANGE;
    if (INSTFLNG_is_a_inset_flange_frec(feature)) return SMDTBL_OPER_INSET_FLANGE;
    return -1;
}

double parm(unsigned int feature, const char* name) {
    const unsigned int exp = FREC_ask_parm_exp(feature, name);
    double v = 0;
    // A failed evaluation may have left something in v, so it is set back to 0. A missing
    // expression and one without a value therefore read the same.
    if (exp != 0 && EXP_ask_value_of_exp(exp, &v) != 0) v = 0;
    return v;
}

// Appends a bend to the bend-process and bend-sequence tables at `position`.
void put_bend(unsigned int bndproc, unsigned int bndseq, int position, const std::string& name, const int v[6]) {
    // v holds the bend's values 1 to 6 at indexes 0 to 5, with the feature's tag carried as an int
    // in v[0].
    const auto feature = static_cast<unsigned int>(v[0]);
    const unsigned int p = TBL_insert_record(bndproc, position);
    TBL_append_string(p, name.c_str());
    // These indexes write values 4, 3, 1, 2 and 6 after the name. Value 5 is left out of this
    // table. The feature goes in as a tag and the others as ints, so the column types depend on
    // this order.
    for (int k : {3, 2, 0, 1, 5}) {
        if (k == 0) TBL_append_tag(p, feature);
        else TBL_append_int(p, v[k]);
    }
    // The same position is used in both tables, which keeps row n of one and row n of the other on
    // the same bend.
    const unsigned int s = TBL_insert_record(bndseq, position);
    TBL_append_string(s, name.c_str());
    TBL_append_tag(s, feature);
    // The name is column 0 and the feature column 1, so these ints fill columns 2 to 6 and the
    // reals below start at 7. SMDTBL_ask_bndseq_data reads by these numbers; change both together.
    for (int k = 1; k < 6; ++k) TBL_append_int(s, v[k]);
    for (const char* what : {"Angle", "Radius", "Length", "Allowance"})
        TBL_append_real(s, feature != 0 ? parm(feature, what) : 0.0);
}

unsigned int insert_step(unsigned int form, int index, const std::string& name, int v4, int v5, int v6) {
    const unsigned int r = TBL_insert_record(form, index);
    TBL_append_string(r, name.c_str());
    TBL_append_int(r, v4);
    TBL_append_int(r, v5);
    TBL_append_int(r, v6);
    // The cursor marks the step that SMDTBL_insert_bndproc_rec adds its bends to, so it moves to
    // the new record at once.
    TBL_set_table_cursor(form, index);
    return r;
}

// Deletes the records of the step's name from a table beside.
void delete_named(unsigned int table, const std::string& name) {
    if (table == 0) return;
    // A step can have several bends, all under its name, so every record of that name goes.
    for (unsigned int r : ht::records_named(table, name)) TBL_delete_record(r);
}

}  // namespace

extern "C" {

unsigned int SMDTBL_ask_current_form_tbl(unsigned int body) {
    host::Call call = HOST_ENTRY(body);
    call.live(body);
    // Forming tables are created with owner 0, so 0 is also the owner to search for here.
    return ht::last_table(body, SMDTBL_FORM_TABLE, 0);
}

int SMDTBL_create_form_table(unsigned int part, unsigned int body, unsigned int* table) {
    host::Call call = HOST_ENTRY(part, body, table);
    call.need(table, "the table output");
    if (int st = 0; call.status(st)) return st;
    const unsigned int form = TBL_create_table(part, body, SMDTBL_FORM_TABLE, 0);
    int n = 0;
    unsigned int* block = nullptr;
    FREC_ask_body_features(body, &n, &block);
    // The features are copied and the block given back before any table is written, so nothing
    // later in the routine has to release it.
    const std::vector<unsigned int> features(block, block + n);
    SM_free(block);
    unsigned int bndproc = 0, bndseq = 0;
    for (unsigned int f : features) {
        const int oper = oper_of(f);
        if (oper < 0) continue;
        // The two tables beside are made at the first feature that forms something. A body without
        // flanges gets an empty forming table and no tables beside it.
        if (bndproc == 0) {
            SMDTBL_create_bndproc_table(part, body, form, &bndproc);
            // The create call hands out only the bend-process table, so the bend-sequence table is
            // looked up through its owner.
            bndseq = SMDTBL_ask_bndseq_by_form_tbl(form);
        }
        const std::string name = text_of(FREC_ask_name(f));
        const int row = TBL_ask_table_count(form);
        insert_step(form, row, name, oper, 0, 1);
        // Direction 1, tool 0, press 0, state 1. For an ordinary flange the step reads name, 1, 0,
        // 1 and its bend carries the same kind, press and state.
        const int v[6] = {static_cast<int>(f), 1, 0, oper, 0, 1};
        put_bend(bndproc, bndseq, TBL_ask_table_count(bndproc), name, v);
    }
    *table = form;
    return 0;
}

void SMDTBL_clear_form_table(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    need_type(call, table, SMDTBL_FORM_TABLE);
    // The tables beside are emptied as well, since their records refer to steps by name and would
    // otherwise outlive them. A table that does not exist is skipped.
    for (int type : {SMDTBL_BNDPROC_TABLE, SMDTBL_BNDSEQ_TABLE})
        if (unsigned int t = beside(table, type)) TBL_clear_table(t);
    TBL_clear_table(table);
}

int SMDTBL_insert_form_rec(unsigned int table, int index, int value4, int value5, int value6) {
    host::Call call = HOST_ENTRY(table, index, value4, value5);
    if (int st = 0; call.status(st)) return st;
    need_type(call, table, SMDTBL_FORM_TABLE);
    const int count = TBL_ask_table_count(table);
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > count) return HOST_ERR_BAD_ARGUMENT;
    std::string name;
    // The search starts one above the number of steps and goes up until a name is unused. With
    // OPERATION(2) and OPERATION(3) left in the table it tries 3, finds it taken and uses 4.
    for (int k = count + 1;; ++k) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "OPERATION(%d)", k);
        if (host::tables::count_named(table, buffer) == 0) {
            name = buffer;
            break;
        }
    }
    insert_step(table, index, name, value4, value5, value6);
    return 0;
}

void SMDTBL_delete_form_rec(unsigned int record) {
    host::Call call = HOST_ENTRY(record);
    const unsigned int form = TBL_ask_record_table(record);
    need_type(call, form, SMDTBL_FORM_TABLE);
    // The name is copied while the record still exists. It is the only link between a step and its
    // bends, so both tables beside are searched by it before the step itself is deleted.
    const std::string name = host::tables::name_of(record);
    delete_named(beside(form, SMDTBL_BNDPROC_TABLE), name);
    delete_named(beside(form, SMDTBL_BNDSEQ_TABLE), name);
    TBL_delete_record(record);
}

char* SMDTBL_ask_form_tbl_rec_name(unsigned int record) {
    [[maybe_unused]] host::Call call = HOST_ENTRY(record);
    return TBL_ask_string(record, 0);
}

void SMDTBL_ask_form_rec_data(unsigned int record, int* value4, int* value5, int* value6) {
    host::Call call = HOST_ENTRY(record, value4, value5, value6);
    // All three outputs are checked before the first is written, so a null one leaves the others
    // untouched.
    call.need(value4, "value 4");
    call.need(value5, "value 5");
    call.need(value6, "value 6");
    *value4 = TBL_ask_int(record, 1);
    *value5 = TBL_ask_int(record, 2);
    *value6 = TBL_ask_int(record, 3);
}

unsigned int SMDTBL_ask_bndproc_by_form_tbl(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    need_type(call, table, SMDTBL_FORM_TABLE);
    return beside(table, SMDTBL_BNDPROC_TABLE);
}

unsigned int SMDTBL_ask_bndseq_by_form_tbl(unsigned int table) {
    host::Call call = HOST_ENTRY(table);
    need_type(call, table, SMDTBL_FORM_TABLE);
    return beside(table, SMDTBL_BNDSEQ_TABLE);
}

int SMDTBL_create_bndproc_table(unsigned int part, unsigned int body, unsigned int table, unsigned int* bndproc) {
    host::Call call = HOST_ENTRY(part, body, table, bndproc);
    call.need(bndproc, "the table output");
    if (int st = 0; call.status(st)) return st;
    need_type(call, table, SMDTBL_FORM_TABLE);
    *bndproc = TBL_create_table(part, body, SMDTBL_BNDPROC_TABLE, table);
    // An existing bend-sequence table is kept, so calling this again for the same forming table
    // adds only a bend-process table.
    if (beside(table, SMDTBL_BNDSEQ_TABLE) == 0) TBL_create_table(part, body, SMDTBL_BNDSEQ_TABLE, table);
    return 0;
}

unsigned int SMDTBL_filter_bndproc_by_name(unsigned int bndproc, const char* name) {
    host::Call call = HOST_ENTRY_TEXT(name, bndproc);
    call.need(name, "the name");
    need_type(call, bndproc, SMDTBL_BNDPROC_TABLE);
    // The reference record holds just the name to compare with. It is needed until the filter has
    // run and is dropped on return, whether or not the call succeeds.
    Working ref{TBL_create_ref_record(bndproc)};
    TBL_append_string(ref.id, name);
    Working filter{TBL_set_table_filter(bndproc, 0, ref.id, TBL_FILTER_BY_NAME)};
    TBL_filter_records(filter.id);
    // The exchange takes the filter away from its guard, so it survives the return and belongs to
    // the caller. A failure before this line drops it.
    return std::exchange(filter.id, 0);
}

int SMDTBL_insert_bndproc_rec(unsigned int bndproc, int position, int value4, int value3, int value1, int value2,
                              int value6) {
    host::Call call = HOST_ENTRY(bndproc, position, value1, value4);
    if (int st = 0; call.status(st)) return st;
    need_type(call, bndproc, SMDTBL_BNDPROC_TABLE);
    const unsigned int form = TBL_ask_table_owner(bndproc);
    const unsigned int bndseq = beside(form, SMDTBL_BNDSEQ_TABLE);
    // The bend goes to the step under the forming table's cursor, which is usually the one
    // inserted last. Without such a step there is no name to file the bend under.
    const unsigned int step = TBL_ask_record_at(form, TBL_ask_table_cursor(form));
    if (step == 0 || bndseq == 0) return HOST_ERR_BAD_ARGUMENT;
    // Only the bend-process table's count is checked, though the position is used for both tables.
    // This relies on the two having the same number of records.
    if (position < 0 || position > TBL_ask_table_count(bndproc)) return HOST_ERR_BAD_ARGUMENT;
    if (value1 != 0) {
        // A bend's feature is a flange of the table's body.
        const auto f = static_cast<unsigned int>(value1);
        // The object must be alive before its class is asked, and a feature before the flange and
        // body questions make sense, so the order of these tests matters.
        if (!host::objects::is_alive(f) || OM_ask_class(f) != OM_CLASS_FEATURE || oper_of(f) < 0 ||
            FREC_ask_body(f) != TBL_ask_table_body(form))
            return HOST_ERR_BAD_ARGUMENT;
    }
    // Value 5 is not a parameter: it is read from column 2 of the step's record, so a bend gets
    // the press its step has at this moment.
    const int v[6] = {value1, value2, value3, value4, TBL_ask_int(step, 2), value6};
    put_bend(bndproc, bndseq, position, host::tables::name_of(step), v);
    return 0;
}

void SMDTBL_ask_bndseq_data(unsigned int record, int* value3, int* value1, int* value2, int* value4, int* value5,
                            int* value6, double* angle, double* radius, double* length, double* allowance) {
    host::Call call = HOST_ENTRY(record);
    for (void* p : {static_cast<void*>(value3), static_cast<void*>(value1), static_cast<void*>(value2),
                    static_cast<void*>(value4), static_cast<void*>(value5), static_cast<void*>(value6),
                    static_cast<void*>(angle), static_cast<void*>(radius), static_cast<void*>(length),
                    static_cast<void*>(allowance)})
        call.need(p, "an output");
    need_type(call, TBL_ask_record_table(record), SMDTBL_BNDSEQ_TABLE);
    // The parameters come in the order 3, 1, 2, 4, 5, 6, while the record keeps 1 to 6. This array
    // puts them back in record order, so that ints[k] matches column 1 + k.
    int* ints[6] = {value1, value2, value3, value4, value5, value6};
    *ints[0] = static_cast<int>(TBL_ask_tag(record, 1));
    for (int k = 1; k < 6; ++k) *ints[k] = TBL_ask_int(record, 1 + k);
    double* reals[4] = {angle, radius, length, allowance};
    for (int k = 0; k < 4; ++k) *reals[k] = TBL_ask_real(record, 7 + k);
}

void SMDTBL_ask_feat_in_oper(unsigned int table, const char* name, int* count, unsigned int** features) {
    host::Call call = HOST_ENTRY_TEXT(name, table);
    call.need(name, "the name");
    call.need(count, "the count output");
    call.need(features, "the features output");
    need_type(call, table, SMDTBL_FORM_TABLE);
    *count = 0;
    *features = nullptr;
    // Without a bend-sequence table, or without a bend of that name, the answer stays count 0 and
    // a null pointer.
    const unsigned int bndseq = beside(table, SMDTBL_BNDSEQ_TABLE);
    if (bndseq == 0) return;
    std::vector<unsigned int> out;
    for (unsigned int r : ht::records_named(bndseq, name)) out.push_back(TBL_ask_tag(r, 1));
    if (out.empty()) return;
    *features = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
    // The count is set after the block has been allocated and filled, so a failed allocation
    // leaves the outputs at 0 and null.
    for (std::size_t i = 0; i < out.size(); ++i) (*features)[i] = out[i];
    *count = static_cast<int>(out.size());
}

}  // extern "C"
