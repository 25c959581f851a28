// Inside the parameter routines (the C routines are in cam_params.h): the
// parameter table read from cam_params.dat and the lookup of values along
// the manufacturing tree, for the host's own readers (the gouge check, the
// parameter check).
#ifndef HOST_APPS_MACHINING_CAM_PARAM_TABLE_H
#define HOST_APPS_MACHINING_CAM_PARAM_TABLE_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_params.h"

namespace host::cam::params {

// Longest parameter name of the table.
inline constexpr std::size_t kMaxParamName = 30;

// A bound of the range the check asks of a numeric value.
struct Bound {
    bool set = false;
    bool inclusive = false;
    double value = 0;
};

// One index of the table.
struct Entry {
    int index = 0;
    std::string name;
    PARAM_attribute_t att{};
    PARAM_index_cb_t cb{};
    Bound low, high;
    std::vector<OM_class_t> classes;  // the index is on these and beneath
};

// The indices an object of a class (or beneath) and subtype ("*" any)
// requires.
struct Required {
    OM_class_t cls = 0;
    std::string subtype;
    std::vector<int> indices;
};

struct Table {
    std::map<int, Entry> entries;
    std::map<std::string, int> by_name;
    std::vector<Required> required;
};

// Whether a numeric value lies in the range the index asks of it (the
// parameter check's rule; true for an index without bounds).
bool in_range(const Entry& e, double v);

// The table (read on first use; raises PARAM_ERR_BAD_TABLE).
const Table& table();
// The entry of an index or a name, null for none.
const Entry* entry(int index);
const Entry* entry_named(std::string_view name);
// The state of the index on an object of the class (PARAM_INDEX_*).
int state(OM_class_t cls, const Entry& e);

// A parameter object by pointer (raises as cam_params.h says).
struct Target {
    OM_class_t cls;
    tag_t tag;
    Row* row;
};
Target target(const Call& call, const void* object, bool to_change);

// The object the index's value is inherited from, 0 for none.
tag_t parent_for(tag_t object, const Entry& e);
// The nearest object holding the index's value (the object itself
// first) and that value; {0, null} when none does.
struct Found {
    tag_t definer;
    const Param* param;
};
Found lookup(tag_t object, const Entry& e);
// The value of a parameter by name: the object's own, else (for a name of
// the table) the inherited one; null for none (the default applies).
const Param* value_by_name(tag_t object, std::string_view name);
// A numeric value as a real or an integer.
double real_value(const Param& p);
std::int64_t int_value(const Param& p);
// The value the object has (own, inherited or the default).
Param current(tag_t object, const Entry& e);
// Stores a value of the entry's type as the object's own / drops it.
void store(tag_t object, const Entry& e, Param value);
void drop(tag_t object, const Entry& e);
bool is_inherited(OM_class_t cls, tag_t object, const Entry& e);

}  // namespace host::cam::params

#endif
