// Mating conditions: the caller's record and the host's, reading,
// checking, solving, applying, creating suppressed, suppressing, deleting,
// and the components mated to a component.
//
// No initialisation check. Each function refuses a null record or output
// with the argument's code, and a record whose num_constraints lies
// outside 0 to 10 with the record's, before any host call.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/mating.h"
#include "host/apps/modeling/bodybuild/promotion.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// Carries mating conditions between the caller's fixed-size record and the host's record, which
// owns texts and instance paths. Checking, solving and storing each convert the caller's record
// afresh into a HostMc, which frees the host side on every way out; reading goes the opposite way
// and hands copied texts to the caller. Applying a record runs check, solve and store in that
// order inside one edit and stops at the first unfavourable answer. Component arguments are first
// reduced to their instance, because conditions are looked up by instance.
constexpr const char* kModule = "kx_assem_mc";

// mc_data_to_host loops up to num_constraints without a limit of its own, so this test must come
// before any conversion. Both ends are allowed: a record with 0 constraints passes.
bool record_fits(const KX_ASSEM_mc_data* r) {
    return r->num_constraints >= 0 && r->num_constraints <= KX_ASSEM_MC_MAX_CONSTRAINTS;
}

// The host record, freed with all it owns on every way out once made.
class HostMc {
public:
    HostMc() = default;
    // Two copies would free the same texts and paths, so copying is ruled out.
    HostMc(const HostMc&) = delete;
    HostMc& operator=(const HostMc&) = delete;
    ~HostMc() {
        if (made_) kx::release([this] { ASSY__free_assy_mc(&mc_); });
    }
    assy_mc_t* init() {
        ASSY__init_assy_mc(&mc_);
        // Set only after the host has initialised the record, so the destructor does not hand over
        // one whose initialisation failed.
        made_ = true;
        return &mc_;
    }
    // Does not initialise: init, directly or through mc_data_to_host, has to come first.
    assy_mc_t* get() { return &mc_; }

private:
    assy_mc_t mc_{};
    bool made_ = false;
};

// An instance path object, deleted on every way out.
void delete_path(unsigned int* path) { OCC_delete_instance_path(*path); }

// A part occurrence as an instance path in host memory (an empty path for
// NULL_TAG).
void path_of(tag part_occ, ASSY_ipath_t& out) {
    // Emptied before anything else, so a null occurrence, a path of size 0 or an early failure
    // leaves a valid empty path in the host record.
    out = {0, nullptr, 0};
    if (part_occ == NULL_TAG) return;
    unsigned int path = OCC_build_ipath_of_part_occ(part_occ);
    // The path object is only a source to read from. It is deleted on return, while the array
    // copied from it stays with the host record.
    kx::held<unsigned int, delete_path> hold(&path);
    const int n = OCC_ask_ipath_size(path);
    if (n <= 0) return;
    auto* tags = static_cast<unsigned int*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(unsigned int)));
    out.instances = tags;  // owned by the host record from here
    for (int k = 0; k < n; ++k) tags[k] = OCC_ask_nth_ipath_instance(path, k);
    // Set after the loop, so the count never covers elements that are not filled yet.
    out.count = n;
}

// Needs both the flag and the text. A flag set with a null text gives null here, while the host
// record's own text_given stays 1.
char* text_copy(logical given, const char* text) { return given && text ? SM_string_copy(text) : nullptr; }

// The caller's record in host form (the host record made first).
void mc_data_to_host(const KX_ASSEM_mc_data& in, HostMc& host) {
    // Initialised before any text or path is made, so that if a later step raises an error the
    // caller's HostMc frees what is already attached.
    assy_mc_t& out = *host.init();
    out.mated_instance = in.mated_instance;
    out.text_given = in.mc_text_given ? 1 : 0;
    out.text = text_copy(in.mc_text_given, in.mc_text);
    out.num_constraints = in.num_constraints;
    out.suppressed = in.suppressed ? 1 : 0;
    out.spare[0] = out.spare[1] = out.spare[2] = 0;
    for (int i = 0; i < in.num_constraints; ++i) {
        const KX_ASSEM_mc_constraint& c = in.constraints[i];
        ASSY_mc_constraint_t& h = out.constraints[i];
        h.word_1 = c.constraint_word_1;
        h.word_2 = c.constraint_word_2;
        h.mate_type = c.mate_type;
        h.from_type = c.from_type;
        h.to_type = c.to_type;
        h.from_object = c.from_object;
        h.to_object = c.to_object;
        h.text_given = c.constraint_text_given ? 1 : 0;
        h.word_3 = c.constraint_word_3;
        h.text = text_copy(c.constraint_text_given, c.constraint_text);
        path_of(c.from_part_occ, h.from_path);
        path_of(c.to_part_occ, h.to_path);
        // For the other mate types the sub type is not taken over and keeps the value the host's
        // initialisation gave it.
        if (c.mate_type == 9 || c.mate_type == 5) h.sub_type = c.sub_type;
        // The second references are copied only for the combinations that use them. Mate type 9
        // takes the second from side with sub type 2 and the second to side with sub type 1, and
        // both with sub type 3; mate type 5 takes only the second to side, with sub type 0. Values
        // the caller left in other combinations are ignored.
        if (c.mate_type == 9 && (c.sub_type == 2 || c.sub_type == 3)) {
            h.second_from_type = c.second_from_type;
            h.second_from_object = c.second_from_object;
            path_of(c.second_from_part_occ, h.second_from_path);
        }
        if ((c.mate_type == 9 && (c.sub_type == 1 || c.sub_type == 3)) || (c.mate_type == 5 && c.sub_type == 0)) {
            h.second_to_type = c.second_to_type;
            h.second_to_object = c.second_to_object;
            path_of(c.second_to_part_occ, h.second_to_path);
        }
        // Below mate type 3 the caller's help points and their bits are ignored.
        if (c.mate_type >= 3) {
            h.help_points = c.help_points;
            // Bit 1 stands for the from point and bit 2 for the to point. Where the geometry calls
            // for a point and the caller gave none, the bit is set and the origin is used. With
            // mate type 4, from type 15 and help_points 2, the to point is copied, the from point
            // becomes (0, 0, 0) and the host record ends with help_points 3.
            if (c.help_points & 1) std::copy(c.from_help_point, c.from_help_point + 3, h.from_help_point);
            else if (c.from_type == 15 || (c.mate_type == 10 && MC_geom_type_has_help_point(c.from_type))) {
                h.help_points |= 1;
                std::fill(h.from_help_point, h.from_help_point + 3, 0.0);
            }
            if (c.help_points & 2) std::copy(c.to_help_point, c.to_help_point + 3, h.to_help_point);
            else if (c.to_type == 15 || (c.mate_type == 10 && MC_geom_type_has_help_point(c.to_type))) {
                h.help_points |= 2;
                std::fill(h.to_help_point, h.to_help_point + 3, 0.0);
            }
        }
    }
    // Takes the whole record, so it comes after the last constraint is filled in.
    ASSY_set_constraint_status(&out);
}

// Texts copied for the caller, freed again unless the copy is handed over.
class TextCopies {
public:
    ~TextCopies() {
        for (char* t : texts_) kx::release([t] { SM_free(t); });
    }
    char* copy(const char* text) {
        // A missing text becomes an empty string, so the caller's record gets a pointer to free
        // for each constraint read, whether or not a text was given.
        char* t = SM_string_copy(text ? text : "");
        texts_.push_back(t);
        return t;
    }
    void hand_over() { texts_.clear(); }

private:
    std::vector<char*> texts_;
};

// The host record in the caller's form: the host's questions first, the
// texts last, so that a failure leaves the caller's record untouched.
void mc_data_from_host(const assy_mc_t& in, KX_ASSEM_mc_data& out) {
    KX_ASSEM_mc_data r{};
    // Starts from the caller's present contents, so what is not written below, such as constraints
    // past the count or help points whose bit is clear, keeps its old value.
    std::memcpy(&r, &out, sizeof r);
    r.mated_instance = in.mated_instance;
    r.mc_text_given = in.text_given != 0;
    r.num_constraints = in.num_constraints;
    r.suppressed = in.suppressed != 0;
    // Keeps both loops inside the fixed constraint array whatever count the host reports.
    const int n = std::clamp(in.num_constraints, 0, KX_ASSEM_MC_MAX_CONSTRAINTS);
    for (int i = 0; i < n; ++i) {
        const ASSY_mc_constraint_t& h = in.constraints[i];
        KX_ASSEM_mc_constraint& c = r.constraints[i];
        c.constraint_word_1 = h.word_1;
        c.constraint_word_2 = h.word_2;
        c.mate_type = h.mate_type;
        c.from_type = h.from_type;
        c.to_type = h.to_type;
        c.from_object = h.from_object;
        c.to_object = h.to_object;
        c.constraint_word_3 = h.word_3;
        c.constraint_text_given = h.text_given != 0;
        c.sub_type = h.sub_type;
        c.second_from_type = h.second_from_type;
        c.second_from_object = h.second_from_object;
        c.second_to_type = h.second_to_type;
        c.second_to_object = h.second_to_object;
        c.help_points = h.help_points;
        c.from_part_occ = ASSY_ask_constr_from_part_occ(&h);
        c.to_part_occ = ASSY_ask_constr_to_part_occ(&h);
        // The host is asked for a second occurrence only when there is a second path; an empty
        // path gives NULL_TAG.
        c.second_from_part_occ = h.second_from_path.count > 0 ? ASSY_ask_constr_second_from_part_occ(&h) : NULL_TAG;
        c.second_to_part_occ = h.second_to_path.count > 0 ? ASSY_ask_constr_second_to_part_occ(&h) : NULL_TAG;
        if (h.help_points & 1) std::copy(h.from_help_point, h.from_help_point + 3, c.from_help_point);
        if (h.help_points & 2) std::copy(h.to_help_point, h.to_help_point + 3, c.to_help_point);
    }
    TextCopies texts;
    r.mc_text = texts.copy(in.text);
    for (int i = 0; i < n; ++i) r.constraints[i].constraint_text = texts.copy(in.constraints[i].text);
    // Nothing after this can fail, so the copies pass to the caller with the assignment below.
    // Text pointers already in the caller's record are overwritten, not freed, so a caller reusing
    // a record must free them first.
    texts.hand_over();
    out = r;
}

// Moves the array to a block of `room` tags (none: null), keeping the
// first `count`; the old block is freed once the new one is made.
void resize(tag*& array, int count, int room) {
    // The room must be at least the count, or the copy below would run past the new block. If this
    // allocation fails, the old array is still in place and unchanged.
    tag* fresh = room > 0 ? static_cast<tag*>(SM_alloc(static_cast<std::size_t>(room) * sizeof(tag))) : nullptr;
    if (count > 0) std::memcpy(fresh, array, static_cast<std::size_t>(count) * sizeof(tag));
    // The caller's pointer is switched before the old block is freed, so it does not point at
    // freed memory even if the release fails.
    tag* old = std::exchange(array, fresh);
    SM_free(old);
}

// The instance of a component (a part occurrence stands for its own).
tag instance_of(tag component) {
    // Null tags, dead tags and objects that are not part occurrences come back unchanged. Liveness
    // is tested before the host is asked what the object is.
    if (component != NULL_TAG && host::objects::is_alive(component) && OCC_is_part_occurrence(component))
        return OCC_ask_instance_of_part_occ(component);
    return component;
}

int check_mc(const KX_ASSEM_mc_data* mc_data, int* structure_status, int* detail) {
    HostMc host;
    mc_data_to_host(*mc_data, host);
    *structure_status = ASSY_validate_mc_structure(host.get(), detail);
    // The verdict on the structure is in structure_status; the return value is 0 even for a bad
    // structure. Host errors reach the caller through the frame in frame_check.
    return 0;
}

int solve_mc(const KX_ASSEM_mc_data* mc_data, int* solve_result, KX_ASSEM_mc_solve_data* solve_data,
             double transform[16]) {
    HostMc host;
    mc_data_to_host(*mc_data, host);
    assy_mc_t* list[1] = {host.get()};
    int scratch = 0;
    unsigned char found = 0;
    ASSY_mc_solution_t* block = nullptr;
    // The host solves lists of conditions; this one holds a single record, so one flag and one
    // block are enough to receive the answer.
    const int outcome = ASSY_process_mating_list(1, list, &scratch, &found, &block, 0, 0);
    if (found && block) {
        kx::host_ptr<ASSY_mc_solution_t> hold(block);
        std::copy(block->transform, block->transform + 16, transform);
        static_assert(sizeof(KX_ASSEM_mc_solve_data) == sizeof(ASSY_mc_solve_data_t));
        std::memcpy(solve_data, &block->data, sizeof *solve_data);
    } else {
        // Without a solution the transform is the identity and the two counts are 0; the other
        // fields of solve_data are left as they were.
        static const double unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::copy(unit, unit + 16, transform);
        solve_data->count_1 = 0;
        solve_data->count_2 = 0;
    }
    // The host's numbering is turned into the library's: 1 becomes 0 (solved), 2 becomes 1 and 0
    // becomes 2. Any other number is raised as an internal error.
    switch (outcome) {
        case 1: *solve_result = 0; break;
        case 2: *solve_result = 1; break;
        case 0: *solve_result = 2; break;
        default:
            ERROR_internal(kModule, __LINE__, "Unexpected result from ASSY_process_mating_list");
    }
    return 0;
}

int frame_solve(KX_ASSEM_mc_data* mc_data, int* solve_result, KX_ASSEM_mc_solve_data* solve_data,
                double transform[16]) {
    // Also tested here because KX_ASSEM_apply_mc_data comes straight to this function. The solve
    // data and transform are not written in this case.
    if (mc_data->suppressed) {
        *solve_result = 0;
        return 0;
    }
    return kx::frame(kx::no_check, [&] { return solve_mc(mc_data, solve_result, solve_data, transform); });
}

int frame_check(KX_ASSEM_mc_data* mc_data, int* structure_status, int* detail) {
    // The inner frame turns a host error into a status, so callers can test the result before they
    // read the outputs.
    return kx::frame(kx::no_check, [&] { return check_mc(mc_data, structure_status, detail); });
}

// A mating condition made for a store, deleted again unless the store
// succeeds (a host error or a refusal leaves no empty condition behind).
class NewMc {
public:
    // A value of 0 means there is nothing to delete, which is how store marks a condition that
    // existed before.
    explicit NewMc(unsigned int mc) : mc_(mc) {}
    NewMc(const NewMc&) = delete;
    NewMc& operator=(const NewMc&) = delete;
    ~NewMc() {
        // The handle is captured by value, so the deletion does not depend on this object's
        // members.
        if (mc_ != 0) kx::release([mc = mc_] { OCC_delete_mc(mc); });
    }
    void keep() { mc_ = 0; }

private:
    unsigned int mc_;
};

// Converts the record, finds or makes the instance's condition and stores
// the record in it; suppress: made suppressed first.
int store(KX_ASSEM_mc_data* mc_data, bool suppress) {
    HostMc host;
    mc_data_to_host(*mc_data, host);
    // An instance keeps one condition: an existing one is overwritten with the new record, and one
    // is created only when there is none.
    unsigned int mc = OCC_ask_mc_of_instance(mc_data->mated_instance);
    bool made = false;
    if (mc == 0) {
        mc = OCC_create_mc(mc_data->mated_instance);
        made = true;
    }
    // Only a condition made in this call is guarded. If storing fails, an existing one is not
    // deleted.
    NewMc fresh(made ? mc : 0);
    // An existing condition is not suppressed by this call; the record stored below carries the
    // suppressed flag for it.
    if (suppress && made) ASSY_suppress_mc(mc, 2);
    int status = 0;
    ASSY__set_occ_mc_of_assy_mc(mc, host.get(), 0, &status);
    if (status == 0) fresh.keep();
    return status;
}

}  // namespace

extern "C" {

KXAPI int KX_ASSEM_ask_mc_data_of_compnt(tag component, logical* has_mc, KX_ASSEM_mc_data* mc_data) {
    return kx::frame(
        kx::no_check, [&] { return kx::check({{has_mc, 2}, {mc_data, 3}}); },
        [&] {
            *has_mc = false;
            const unsigned int mc = OCC_ask_mc_of_instance(instance_of(component));
            // No condition is a normal answer: code 0, has_mc false and the caller's record
            // untouched.
            if (mc == 0) return 0;
            HostMc host;
            // The host fills a record that must already be initialised, and from here the
            // destructor frees whatever texts and paths it puts there.
            host.init();
            ASSY__ask_assy_mc_of_occ_mc(mc, host.get());
            mc_data_from_host(*host.get(), *mc_data);
            *has_mc = true;
            return 0;
        });
}

KXAPI int KX_ASSEM_check_mc_structure(KX_ASSEM_mc_data* mc_data, int* structure_status, int* detail) {
    return kx::guarded([&] {
        // The null test must come first, since record_fits reads through the pointer.
        if (const int st = kx::check({{mc_data, 1}, {structure_status, 2}, {detail, 3}})) return st;
        if (!record_fits(mc_data)) return kx::param(1);
        return frame_check(mc_data, structure_status, detail);
    });
}

KXAPI int KX_ASSEM_solve_mc(KX_ASSEM_mc_data* mc_data, int* solve_result, KX_ASSEM_mc_solve_data* solve_data,
                            double transform[16]) {
    return kx::guarded([&] {
        if (const int st = kx::check({{mc_data, 1}, {solve_result, 2}})) return st;
        // A suppressed condition is answered solved before the rest of the
        // record or the other outputs are looked at.
        if (mc_data->suppressed) {
            *solve_result = 0;
            return 0;
        }
        // Asked only now, so a caller with a suppressed record may pass null for both.
        if (const int st = kx::check({{solve_data, 3}, {transform, 4}})) return st;
        if (!record_fits(mc_data)) return kx::param(1);
        return frame_solve(mc_data, solve_result, solve_data, transform);
    });
}

KXAPI int KX_ASSEM_apply_mc_data(KX_ASSEM_mc_data* mc_data, int* structure_status, int* solve_result) {
    return kx::guarded([&] {
        if (const int st = kx::check({{mc_data, 1}, {structure_status, 2}, {solve_result, 3}})) return st;
        if (!record_fits(mc_data)) return kx::param(1);
        // Checking and solving read the model (and may make occurrences on
        // the way); the whole call is one edit, taken back when it fails.
        return kx::frame(kx::no_check, [&] {
            return kx::edit_with_tail([&] {
                int detail = 0;
                int st = frame_check(mc_data, structure_status, &detail);
                *solve_result = 1;
                // A bad structure ends the call with code 0, solve_result 1 and nothing stored, so
                // a caller has to read both outputs and not just the return value.
                if (st != 0 || *structure_status != 0) return st;
                KX_ASSEM_mc_solve_data data{};
                double transform[16];
                st = frame_solve(mc_data, solve_result, &data, transform);
                // A host outcome of 0, for example, gives solve_result 2 and return code 0, and
                // the condition is not stored. A suppressed record comes through with solve_result
                // 0 and is stored without being solved.
                if (st != 0 || *solve_result != 0) return st;
                return store(mc_data, false);
            });
        });
    });
}

KXAPI int KX_ASSEM_create_suppressed_mc(KX_ASSEM_mc_data* mc_data, int* structure_status) {
    return kx::guarded([&] {
        if (const int st = kx::check({{mc_data, 1}, {structure_status, 2}})) return st;
        if (!record_fits(mc_data)) return kx::param(1);
        int detail = 0;
        const int st = frame_check(mc_data, structure_status, &detail);
        // The structure must be good even for a suppressed condition, but no solve is tried. The
        // flag set next is written into the caller's own record and stays there even if storing
        // fails.
        if (st != 0 || *structure_status != 0) return st;
        // One condition per instance: an existing one is reused.
        mc_data->suppressed = true;
        return kx::frame(kx::no_check, [&] { return kx::edit_with_tail([&] { return store(mc_data, true); }); });
    });
}

KXAPI int KX_ASSEM_suppress_mc(tag component, logical suppress) {
    return kx::frame(kx::no_check, [&] {
        const unsigned int mc = OCC_ask_mc_of_instance(instance_of(component));
        // A component without a condition is accepted in both directions: code 0 and nothing
        // changed.
        if (mc == 0) return 0;
        if (suppress) {
            ASSY_suppress_mc(mc, 0);
        } else {
            int scratch = 0;
            ASSY_unsuppress_mc(0, mc, 0, &scratch);
        }
        return 0;
    });
}

KXAPI int KX_ASSEM_delete_mc(tag component, logical* deleted) {
    return kx::frame(
        kx::no_check, kx::before_check([&] {
            // Runs before the argument check, so it has to test for null itself.
            if (deleted) *deleted = false;
            return 0;
        }),
        [&] { return kx::check({{deleted, 2}}); },
        [&] {
            const unsigned int mc = OCC_ask_mc_of_instance(instance_of(component));
            // With no condition the call succeeds and deleted stays false.
            if (mc == 0) return 0;
            OCC_delete_mc(mc);
            *deleted = true;
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_comps_mated_to_me(tag component, tag** part_occs, int* count) {
    return kx::guarded([&] {
        if (const int st = kx::check({{part_occs, 2}, {count, 3}})) return st;
        *count = 0;
        *part_occs = nullptr;
        int room = 10;
        // The first block is allocated in its own frame, so a failure returns before the search or
        // the final cut touches the array.
        int st = kx::frame(kx::no_check, [&] {
            *part_occs = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(room) * sizeof(tag)));
            return 0;
        });
        if (st != 0) return st;
        st = kx::frame(kx::no_check, [&] {
            const tag me = instance_of(component);
            const OM_class_t mc_class = OM_ask_class_of_name("OCC_mating_condition_c");
            const OM_class_t occ_class = OM_ask_class_of_name("OCC_part_occurrence_c");
            int n_mcs = 0;
            unsigned int* mcs_raw = nullptr;
            // Finds conditions that refer to this instance in whatever role, so each constraint is
            // tested below for the side it is on.
            OM_ask_referencing_top_objects(me, mc_class, &n_mcs, &mcs_raw);
            kx::host_ptr<unsigned int> mcs(mcs_raw);
            const auto first = [](int n, const unsigned int* p) { return n > 0 && p ? p[0] : 0u; };
            for (int m = 0; m < n_mcs; ++m) {
                const unsigned int mc = mcs.get()[m];
                int n_constraints = 0;
                {
                    // The host's own count of the condition's constraints.
                    HostMc host;
                    // The record is needed only for its count; the inner scope frees it before the
                    // constraints are walked.
                    host.init();
                    ASSY__ask_assy_mc_of_occ_mc(mc, host.get());
                    n_constraints = host.get()->num_constraints;
                }
                for (int i = 0; i < n_constraints; ++i) {
                    int n1 = 0, n2 = 0;
                    unsigned int *p1 = nullptr, *p2 = nullptr;
                    OCC_ask_to_instance_path(mc, i, &n1, &p1, &n2, &p2);
                    kx::host_ptr<unsigned int> h1(p1), h2(p2);
                    // Keeps a constraint only if one of its to paths starts at this instance. An
                    // empty path counts as 0 in this comparison.
                    if (first(n1, p1) != me && first(n2, p2) != me) continue;
                    unsigned int *f1 = nullptr, *f2 = nullptr;
                    // The counts are reused for the from side, so the to side must be finished
                    // with by now.
                    OCC_ask_from_instance_path(mc, i, &n1, &f1, &n2, &f2);
                    kx::host_ptr<unsigned int> g1(f1), g2(f2);
                    std::vector<tag> mated;
                    // An empty from path stands for the condition's own mated instance. A second
                    // from path adds its first instance only when it exists.
                    mated.push_back(n1 > 0 ? f1[0] : OCC_ask_mated_instance(mc));
                    if (n2 > 0) mated.push_back(f2[0]);
                    for (tag inst : mated) {
                        int n_occs = 0;
                        unsigned int* occs_raw = nullptr;
                        // Constraints name instances but the caller wants occurrences, and one
                        // instance can have several, so each one found is added.
                        OM_ask_referencing_top_objects(inst, occ_class, &n_occs, &occs_raw);
                        kx::host_ptr<unsigned int> occs(occs_raw);
                        for (int k = 0; k < n_occs; ++k) {
                            const tag occ = occs.get()[k];
                            // The same occurrence can turn up through several constraints or
                            // conditions; searching what is already collected keeps it in the
                            // result once.
                            if (std::find(*part_occs, *part_occs + *count, occ) != *part_occs + *count) continue;
                            if (*count == room) {
                                // Grown just before the write that would not fit: the eleventh
                                // occurrence moves the 10 found so far into a block of 20.
                                resize(*part_occs, *count, room + 10);
                                room += 10;
                            }
                            (*part_occs)[(*count)++] = occ;
                        }
                    }
                }
            }
            return 0;
        });
        // The array is cut to the count found, also after a host error.
        if (*count != room) {
            const int cut = kx::frame(kx::no_check, [&] {
                // With 13 found in a block of 20 the array shrinks to 13; with none found it
                // becomes null. Exactly 10 in the first block needs no cut.
                resize(*part_occs, *count, *count);
                return 0;
            });
            // The search's own error takes precedence over one from the cut. Occurrences found
            // before an error stay in the caller's array along with their count.
            if (st == 0) st = cut;
        }
        return st;
    });
}

}  // extern "C"
