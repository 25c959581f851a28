// Assembly sequences: ordered steps that assemble an assembly's
// components, their times and costs, marks, playback and the active
// sequence.
#include <algorithm>
#include <cstring>

#include "host/apps/assembly/sequence.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// The status KX_ASSEM_ask_step_type gives when the host's type byte is neither 0 nor 1.
constexpr int kUnknownStepType = 65;

// A plain function with this exact signature, because kx::held in KX_ASSEM_ask_steps_of_part_occ
// takes its release routine as a template argument.
void free_host_list(unsigned int* list) { SM_free(list); }

// Tests the tag in steps that each guard the next: the class of an object is asked only once the
// tag is known to lead to one, and the subclass test runs only if the class name is known to the
// object manager. An object of a derived class passes too.
bool is_of_class(tag t, const char* class_name) {
    if (t == NULL_TAG || TAG_ask_pointer_of_tag(t) == nullptr) return false;
    const OM_class_t cls = OM_ask_class_of_name(class_name);
    return cls != 0 && OM_is_subclass(OM_ask_class(t), cls) != 0;
}

// The two tests that guard the calls below. A null, dead or wrong tag simply gives false, and the
// caller turns that into its own error code.
bool is_assembly_sequence(tag t) { return is_of_class(t, SEQ_SEQUENCE_CLASS_NAME); }
bool is_assembly_step(tag t) { return is_of_class(t, SEQ_STEP_CLASS_NAME); }

// The step type as the host keeps it: 0 and 1 only.
bool step_type_to_host(int type, unsigned char* out) {
    if (type != 0 && type != 1) return false;
    *out = static_cast<unsigned char>(type);
    return true;
}
// The output is written in either case. A host value of 1 gives 1 and true, 0 gives 0 and true,
// and a value such as 7 gives 0 and false, so the caller must look at the return value before
// trusting the 0.
bool step_type_from_host(unsigned char type, int* out) {
    *out = type == 1 ? 1 : 0;
    return type == 0 || type == 1;
}

// A change of steps and the model update after it, whole or not at all
// (under an invisible mark: the update may still fail after the change).
template <class Change>
int with_update(Change change) {
    // A change that reports a nonzero status returns before the update, and the bracket takes back
    // what it did. The update gives no status here, so a failure in it has to arrive as a raised
    // error.
    return kx::edit_with_tail([&] {
        if (int st = change()) return st;
        UPDATE_do_update();
        return 0;
    });
}

// A copy of host text that the caller frees with KX_free.
char* caller_copy(const char* text) {
    // The extra byte carries the terminator, which the copy takes along, so an empty text still
    // gives an allocated block of one byte. The text must not be null.
    const std::size_t n = std::strlen(text);
    char* out = static_cast<char*>(SM_alloc(n + 1));
    std::memcpy(out, text, n + 1);
    return out;
}

// Guards a call on a sequence: the class test runs inside the frame, and the work starts only if
// it passes. Calls that must clear an output before the test build their own frame. The error code
// is written as int{...} so that both returns of the lambda have the same type.
template <class Work>
int on_sequence(tag sequence, Work work) {
    return kx::frame([&] {
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        return work();
    });
}

// The counterpart of on_sequence for steps, with its own error code.
template <class Work>
int on_step(tag step, Work work) {
    return kx::frame([&] {
        if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
        return work();
    });
}

// Four API calls share this one. With ignored at 0 it handles the preassembled mark and at 1 the
// ignored mark; on sets the mark with 1 and removes it with 0. No model update follows.
int mark(tag sequence, tag part_occurrence, int ignored, int on) {
    return on_sequence(sequence, [&] { return SEQ_sequence_mark(sequence, part_occurrence, ignored, on); });
}

// Reads the marks that mark sets, with the same meaning of ignored. The sequence is tested before
// the answer pointer, and the host's result is brought to exactly 0 or 1.
int is_marked(tag sequence, tag part_occurrence, int ignored, logical* answer) {
    return kx::frame([&] {
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        if (int st = kx::check({{answer, 3}})) return st;
        *answer = SEQ_sequence_is_marked(sequence, part_occurrence, ignored) ? 1 : 0;
        return 0;
    });
}

}  // namespace

extern "C" {

KXAPI int KX_ASSEM_create_sequence(const char* name, tag part, tag* sequence) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(sequence);
                         return 0;
                     }),
                     [&] {
                         // A missing part has its own code and is reported ahead of a missing name
                         // or output.
                         if (part == NULL_TAG) return int{KX_SEQ_ERR_NO_PART};
                         return kx::check({{name, 1}, {sequence, 3}});
                     },
                     [&] {
                         int status = 0;
                         // The host reports failure through status, so the new tag is held in a
                         // local and reaches the caller only when status is 0. Otherwise the
                         // output keeps its cleared value.
                         const tag made = SEQ_create_sequence(part, name, 0, &status);
                         if (status != 0) return status;
                         *sequence = made;
                         return 0;
                     });
}

KXAPI int KX_ASSEM_ask_sequences_in_part(tag part, int* count, tag** sequences) {
    return kx::frame(
        [&] {
            // The outputs are cleared before the part is tested, so a call with a null part still
            // leaves them empty.
            kx::clear(count, sequences);
            if (part == NULL_TAG) return int{KX_SEQ_ERR_NO_PART};
            return kx::check({{count, 2}, {sequences, 3}});
        },
        [&] {
            OCC_ask_sequences(part, count, sequences);
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_unprocessed_partoccs(tag sequence, int* count, tag** part_occurrences) {
    return kx::frame(
        [&] {
            kx::clear(count, part_occurrences);
            return 0;
        },
        [&] {
            // The tag is tested before the output pointers: something that is no sequence is
            // reported as such even if count is null too.
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{count, 2}, {part_occurrences, 3}})) return st;
            SEQ_sequence_ask_unprocessed(sequence, count, part_occurrences);
            return 0;
        });
}

KXAPI int KX_ASSEM_create_step(tag sequence, tag part_occurrence, int step_type, int data_1, int data_2,
                               int data_3, int data_4, int data_5, tag after_step, tag* step) {
    unsigned char host_type = 0;
    // This is answered before the frame is entered, so a bad step type comes ahead of every other
    // refusal and leaves the caller's step untouched, not cleared.
    if (!step_type_to_host(step_type, &host_type)) return KX_ERR_BAD_PARAM_3;
    return kx::frame(
        [&] {
            kx::clear(step);
            return 0;
        },
        [&] {
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            // The occurrence must lie in the same part as the sequence. This is tested before a
            // missing output is reported.
            if (PART_ask_part_of_object(part_occurrence) != PART_ask_part_of_object(sequence))
                return int{KX_SEQ_ERR_OTHER_PART};
            if (int st = kx::check({{step, 10}})) return st;
            const int data[5] = {data_1, data_2, data_3, data_4, data_5};
            // The tag is kept outside the bracket's lambda because the step may still be taken
            // back: if the update fails after the step was made, the tag is not handed to the
            // caller.
            tag made = NULL_TAG;
            const int st = with_update([&] {
                int status = 0;
                made = SEQ_create_step(sequence, part_occurrence, host_type, data, after_step, 1, &status);
                return status;
            });
            if (st == 0) *step = made;
            return st;
        });
}

KXAPI int KX_ASSEM_ask_step_type(tag step, int* step_type) {
    return kx::frame([&] {
        if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
        if (int st = kx::check({{step_type, 2}})) return st;
        // For a type the host should not hold, step_type has already been set to 0 when the error
        // status is returned.
        return step_type_from_host(SEQ_step_ask_type(step), step_type) ? 0 : kUnknownStepType;
    });
}

KXAPI int KX_ASSEM_set_time_of_step(tag step, double time) {
    // The update runs in the same bracket as the new time, so a failed update puts the old time
    // back.
    return on_step(step, [&] {
        return with_update([&] {
            SEQ_set_step_time(step, time);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_time_of_step(tag step, double* time) {
    return kx::frame(
        [&] {
            // Set to zero ahead of the tests, so a refused call leaves 0.0 and not an old value.
            // The guard is needed because a null pointer is only reported later. The other time
            // and cost queries do the same.
            if (time) *time = 0.0;
            return 0;
        },
        [&] {
            if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
            if (int st = kx::check({{time, 2}})) return st;
            *time = SEQ_step_ask_time(step);
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_time_of_sequence(tag sequence, double* time) {
    return kx::frame(
        [&] {
            if (time) *time = 0.0;
            return 0;
        },
        [&] {
            // This asks the host for the time of the whole sequence; no times of single steps are
            // added up here.
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{time, 2}})) return st;
            *time = SEQ_sequence_ask_time(sequence);
            return 0;
        });
}

KXAPI int KX_ASSEM_set_cost_of_step(tag step, double cost) {
    // Works as KX_ASSEM_set_time_of_step does: the cost and the model update succeed or are taken
    // back together.
    return on_step(step, [&] {
        return with_update([&] {
            SEQ_set_step_cost(step, cost);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_cost_of_step(tag step, double* cost) {
    return kx::frame(
        [&] {
            if (cost) *cost = 0.0;
            return 0;
        },
        [&] {
            if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
            if (int st = kx::check({{cost, 2}})) return st;
            *cost = SEQ_step_ask_cost(step);
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_cost_of_sequence(tag sequence, double* cost) {
    return kx::frame(
        [&] {
            if (cost) *cost = 0.0;
            return 0;
        },
        [&] {
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{cost, 2}})) return st;
            *cost = SEQ_sequence_ask_cost(sequence);
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_steps(tag sequence, int* count, tag** steps) {
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // If the call fails after the array was handed out, it is freed again and the pointer
            // reset, so an error does not leave the caller owning memory.
            if (steps && *steps) {
                kx::release([&] { SM_free(*steps); }, true);
                *steps = nullptr;
            }
            if (count) *count = 0;
        }),
        [&] {
            kx::clear(count, steps);
            return 0;
        },
        [&] {
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{count, 2}, {steps, 3}})) return st;
            int n = 0;
            unsigned int* list = nullptr;
            SEQ_sequence_ask_steps(sequence, &n, &list);
            // A small local guard: its destructor gives the host's list back when the work ends,
            // by a return or by an exception, so a failed allocation below does not leak it.
            struct ListGone {
                unsigned int* list;
                ~ListGone() {
                    kx::release([this] { SM_free(list); });
                }
            } gone{list};
            // The caller's array, also for no steps; handed out once the
            // host's list is given back.
            tag* out = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(std::max(n, 1)) * sizeof(tag)));
            // For no steps the array has room for max(0, 1) = 1 tag, which is left unset. The
            // caller must go by count, and still has an array to free.
            std::copy(list, list + n, out);
            *count = n;
            *steps = out;
            return 0;
        });
}

KXAPI int KX_ASSEM_move_step(tag step, tag to_step) {
    return kx::frame([&] {
        // Both tags must be steps, and either one failing gives the same code, so the answer does
        // not tell which was wrong.
        if (!is_assembly_step(step) || !is_assembly_step(to_step)) return int{KX_SEQ_ERR_NOT_A_STEP};
        return with_update([&] {
            SEQ_move_step(step, to_step);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_step_number(tag step, int* number) {
    return kx::frame(
        [&] {
            // Cleared before the step is tested, so a tag that is no step does not leave an old
            // number in the output.
            kx::clear(number);
            return 0;
        },
        [&] {
            if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
            if (int st = kx::check({{number, 2}})) return st;
            *number = SEQ_step_ask_number(step);
            return 0;
        });
}

KXAPI int KX_ASSEM_delete_step(tag step) {
    return on_step(step, [&] {
        // The owner is asked before the deletion, because the host needs the sequence to delete
        // from and the step cannot be asked once it is gone.
        const tag sequence = SEQ_step_ask_sequence(step);
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        return with_update([&] {
            SEQ_delete_step(sequence, step);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_delete_sequence(tag sequence) {
    // The deletion and the update share a bracket, so a failed update brings the sequence back.
    return on_sequence(sequence, [&] {
        return with_update([&] {
            SEQ_delete_sequence(sequence);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_sequence_name(tag sequence, char** name) {
    return kx::frame(
        [&] {
            kx::clear(name);
            return 0;
        },
        [&] {
            // The caller gets its own copy of the name, so a later rename does not change text it
            // already holds.
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{name, 2}})) return st;
            *name = caller_copy(SEQ_sequence_ask_name(sequence));
            return 0;
        });
}

KXAPI int KX_ASSEM_set_sequence_name(tag sequence, const char* name) {
    return kx::frame([&] {
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        if (int st = kx::check({{name, 2}})) return st;
        // The present name is let through before the uniqueness test; otherwise setting it again
        // could be refused as in use by the sequence itself. The comparison is exact, so a change
        // of case alone goes on to that test.
        if (std::strcmp(SEQ_sequence_ask_name(sequence), name) == 0) return 0;
        // Uniqueness is judged within the part that owns the sequence. The name is set only after
        // this test, so a refusal leaves the old one in place.
        if (!SEQ_is_sequence_name_unique(PART_ask_part_of_object(sequence), name)) return int{KX_SEQ_ERR_NAME_IN_USE};
        SEQ_sequence_set_name(sequence, name);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_sequence_description(tag sequence, char** description) {
    return kx::frame(
        [&] {
            kx::clear(description);
            return 0;
        },
        [&] {
            // As with the name, the caller receives a copy of its own to free, and the host's text
            // stays where it is.
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{description, 2}})) return st;
            *description = caller_copy(SEQ_sequence_ask_description(sequence));
            return 0;
        });
}

KXAPI int KX_ASSEM_set_sequence_description(tag sequence, const char* description) {
    return kx::frame([&] {
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        if (int st = kx::check({{description, 2}})) return st;
        // Descriptions need not be unique, so unlike a name the text is set without any
        // comparison.
        SEQ_sequence_set_description(sequence, description);
        return 0;
    });
}

KXAPI int KX_ASSEM_set_step_increment(tag sequence, int increment) {
    return on_sequence(sequence, [&] {
        // An increment equal to the present one ends here, which spares the undo bracket and the
        // model update.
        if (SEQ_sequence_ask_increment(sequence) == increment) return 0;
        return with_update([&] {
            SEQ_sequence_set_increment(sequence, increment);
            return 0;
        });
    });
}

KXAPI int KX_ASSEM_ask_step_increment(tag sequence, int* increment) {
    return kx::frame([&] {
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
        if (int st = kx::check({{increment, 2}})) return st;
        *increment = SEQ_sequence_ask_increment(sequence);
        return 0;
    });
}

// This call and the five below differ only in the two switches they pass: 0 picks the preassembled
// mark and 1 the ignored one, and the last argument of mark turns it on or off.
KXAPI int KX_ASSEM_preassemble_partocc(tag sequence, tag part_occurrence) {
    return mark(sequence, part_occurrence, 0, 1);
}
KXAPI int KX_ASSEM_remove_preassembled(tag sequence, tag part_occurrence) {
    return mark(sequence, part_occurrence, 0, 0);
}
KXAPI int KX_ASSEM_is_preassembled(tag sequence, tag part_occurrence, logical* preassembled) {
    return is_marked(sequence, part_occurrence, 0, preassembled);
}
KXAPI int KX_ASSEM_ignore_part_occ(tag sequence, tag part_occurrence) { return mark(sequence, part_occurrence, 1, 1); }
KXAPI int KX_ASSEM_remove_ignored(tag sequence, tag part_occurrence) { return mark(sequence, part_occurrence, 1, 0); }
KXAPI int KX_ASSEM_is_ignored(tag sequence, tag part_occurrence, logical* ignored) {
    return is_marked(sequence, part_occurrence, 1, ignored);
}

KXAPI int KX_ASSEM_ask_steps_of_part_occ(tag sequence, tag part_occurrence, int* count, tag** steps) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(count, steps);
            return 0;
        }),
        [] { return 0; },
        [&] {
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{count, 3}, {steps, 4}})) return st;
            // Both step types are asked for, and the 2 in the host call is the length of this
            // array. A further step type would need both changed, along with step_type_to_host and
            // step_type_from_host.
            const unsigned char types[2] = {0, 1};
            int n = 0;
            unsigned int* raw = nullptr;
            SEQ_ask_steps_of_component(sequence, part_occurrence, 2, types, &n, &raw);
            // The host's list goes back on every way out, also
            // when the caller's array cannot be had.
            kx::held<unsigned int, free_host_list> list(raw);
            // No array is made for an occurrence without steps: steps stays null and count is 0.
            // KX_ASSEM_ask_steps differs here, as it hands out an array even then.
            if (n > 0) {
                tag* out = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag)));
                std::copy(list.get(), list.get() + n, out);
                *steps = out;
            }
            list.reset();
            *count = n;
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_part_occurrence_of_step(tag step, tag* part_occurrence, tag explosion) {
    return kx::frame([&] {
        // The explosion tag is not tested here but goes to the host as given.
        if (!is_assembly_step(step)) return int{KX_SEQ_ERR_NOT_A_STEP};
        if (int st = kx::check({{part_occurrence, 2}})) return st;
        *part_occurrence = SEQ_step_ask_part_occ(step, explosion);
        return 0;
    });
}

KXAPI int KX_ASSEM_playback_sequence(tag sequence, int mode) {
    return on_sequence(sequence, [&] {
        // Modes 0 and 1 move a single step forward or back; 2 and 3 play forward or in reverse.
        // Another value is refused as the second parameter, with no playback call made. The
        // sequence has been tested by then, so a bad sequence is reported before a bad mode.
        switch (mode) {
            case 0: SEQ_playback_stepforward(sequence); return 0;
            case 1: SEQ_playback_stepreverse(sequence); return 0;
            case 2: SEQ_playback_play(sequence, 0); return 0;
            case 3: SEQ_playback_reverseplay(sequence, 0); return 0;
            default: return int{KX_ERR_BAD_PARAM_2};
        }
    });
}

KXAPI int KX_ASSEM_activate_sequence(tag sequence) {
    return on_sequence(sequence, [&] {
        // Activation is recorded on the module root, not on the sequence, and
        // KX_ASSEM_ask_active_sequence reads it from the same root.
        SEQ_root_activate(SEQ__ask_module_root(), sequence, 0);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_current_step(tag sequence, tag* step) {
    return kx::frame(
        [&] {
            kx::clear(step);
            return 0;
        },
        [&] {
            if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_SEQUENCE};
            if (int st = kx::check({{step, 2}})) return st;
            // An index of -1 means there is no current step. That is not an error: the call
            // answers 0 with NULL_TAG, and the host is not asked for a step at that index.
            const int index = SEQ_sequence_ask_current_index(sequence);
            *step = index == -1 ? NULL_TAG : SEQ_sequence_ask_step_at(sequence, index);
            return 0;
        });
}

KXAPI int KX_ASSEM_make_current_step(tag step) {
    return on_step(step, [&] {
        // The caller passes only the step; the sequence to change is the one that owns it. If the
        // owner is no sequence, the answer is the code for a bad step, as the step is the only tag
        // the caller gave.
        const tag sequence = SEQ_step_ask_sequence(step);
        if (!is_assembly_sequence(sequence)) return int{KX_SEQ_ERR_NOT_A_STEP};
        SEQ_sequence_set_current_step(sequence, step);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_active_sequence(tag* sequence) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         kx::clear(sequence);
                         return 0;
                     }),
                     [&] { return kx::check({{sequence, 1}}); },
                     [&] {
                         const unsigned int root = SEQ__ask_module_root();
                         // Without a module root there can be no active sequence, so the output
                         // keeps its cleared value and the call still answers 0.
                         if (root != 0) *sequence = SEQ_root_ask_active(root, 0);
                         return 0;
                     });
}

}  // extern "C"
