// Sketch and update-log tail of edits, smart objects, coordinate-system
// activation (see edit_log.h).
#include "host/store/entities/edit_log.h"

#include <algorithm>

#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::edit_log {
namespace {

// The live sketch that lists the object as a member, or 0.
tag_t sketch_of(tag_t object) {
    // Searches every sketch and its members in turn, so the cost grows with both. If several
    // sketches list the object, the first one found is the answer.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_SKETCH)) {
        const objects::Object* o = objects::find(t);
        if (!o || o->type != HOST_TYPE_SKETCH) continue;
        for (tag_t m : entity::members_of(t))
            if (m == object) return t;
    }
    return 0;
}

// The update log is model state: undo rolls it back with the model.
struct Log {
    // Entries are only appended here; an update moves the `updated` index and removes nothing.
    // With 5 entries and updated = 3, entries 3 and 4 are still pending.
    std::vector<LogEntry> entries;
    std::size_t updated = 0;  // the entries before it were taken by an update
};
// Access for changing the log. Readers that must not record a model change use
// model_value<Log>("update log").read() instead, under the same name.
Log& log() { return model_state<Log>("update log"); }

struct Service {
    std::vector<tag_t> sketch_edits;
    tag_t activated = 0;
};
Service& svc() { return service_state<Service>("edit log"); }
// The comma expression touches both states during static initialisation, before any host call
// needs them.
const bool registered = (log(), svc(), true);

}  // namespace

std::vector<LogEntry> update_log() { return log().entries; }
std::size_t update_log_size() { return model_value<Log>("update log").read().entries.size(); }
std::vector<tag_t> logged_since(std::size_t first) {
    const std::vector<LogEntry>& all = model_value<Log>("update log").read().entries;
    std::vector<tag_t> out;
    // A caller takes update_log_size() before an operation and passes it here afterwards: with 4
    // before and 6 now, entries 4 and 5 are returned. A `first` at or past the end gives an empty
    // list.
    for (std::size_t i = first; i < all.size(); ++i) out.push_back(all[i].object);
    return out;
}
std::vector<tag_t> pending_updates() {
    const Log& l = model_value<Log>("update log").read();
    std::vector<tag_t> out;
    // Starts at the first entry no update has taken, and leaves out application data and repeats.
    // Pending entries for 7, 9, 7 give 7, 9.
    for (std::size_t i = l.updated; i < l.entries.size(); ++i)
        if (!l.entries[i].app_data && std::find(out.begin(), out.end(), l.entries[i].object) == out.end())
            out.push_back(l.entries[i].object);
    return out;
}
void mark_updated() {
    // Compares through the read-only view first, so an update with nothing new in the log does not
    // open the model state for writing.
    if (model_value<Log>("update log").read().updated != update_log_size()) log().updated = update_log_size();
}
std::vector<tag_t> sketch_edits() { return svc().sketch_edits; }
tag_t activated_object() { return svc().activated; }

}  // namespace host::edit_log

namespace he = host::edit_log;

extern "C" {

int SO_is_so(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // An object the entity store does not find answers 0 here; there is no live check that would
    // raise.
    const auto* a = host::entity::find(object);
    return static_cast<int>(call.int_out(0, a && a->smart ? 1 : 0));
}

void CS2_activate_cs_of_object(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    he::svc().activated = object;
}

int ES_find_sketch_of_member(unsigned int object, unsigned int* sketch) {
    auto call = HOST_ENTRY(object, sketch);
    call.live(object);
    const unsigned int s = he::sketch_of(object);
    // The sketch pointer is optional. When given, it is written even if no sketch was found, so
    // the caller never keeps an old tag.
    if (sketch) *sketch = s;
    return static_cast<int>(call.int_out(0, s != 0 ? 1 : 0));
}

void sk_edit_curve_(const unsigned int* object) {
    // The entry is made before the null check, so a null pointer is passed on as tag 0; need()
    // must then run before *object is read.
    auto call = HOST_ENTRY(object ? *object : 0u);
    call.need(object, "the object");
    call.live(*object);
    he::svc().sketch_edits.push_back(*object);
}

void UPDATE_log_entity_to_update(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    // Repeats are appended as they come; pending_updates reduces them to one per object.
    he::log().entries.push_back({object, false, 0, 0});
}

int UPDATE_is_entity_logged(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Asks for pending entries only, so an object with nothing but application data, or one whose
    // entries mark_updated has taken, answers 0.
    const std::vector<he::tag_t> pending = he::pending_updates();
    const bool logged = std::find(pending.begin(), pending.end(), object) != pending.end();
    return static_cast<int>(call.int_out(0, logged ? 1 : 0));
}

void UPDATE_log_entity_int_app_data(unsigned int object, int kind, int value) {
    auto call = HOST_ENTRY(object, kind, value);
    call.live(object);
    // The true flag keeps the entry out of pending_updates, while update_log and logged_since
    // still show it.
    he::log().entries.push_back({object, true, kind, value});
}

}  // extern "C"
