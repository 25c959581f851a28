// Template parts of inherited feature data for tests: a part written to a
// file whose string attributes are the template's entries (title: a
// feature kind, value: the annotation names).
#ifndef TESTS_HOST_APPS_ANNOTATION_TEMPLATE_PARTS_H
#define TESTS_HOST_APPS_ANNOTATION_TEMPLATE_PARTS_H

#include <string>
#include <utility>
#include <vector>

#include "host/store/attributes/attributes.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

// Writes the template part `file`; the work and displayed parts stay.
// Answers 0 or the write's code.
inline int write_template_part(const std::string& file,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
    const unsigned int display = host::parts::display_part(), work = host::parts::work_part();
    const unsigned int t = host::parts::create(file);
    for (const auto& [kind, names] : entries) {
        std::string value = names;
        ATTR_value_t v{};
        v.type = ATTR_STRING;
        v.value.string = value.data();
        ATTR_assign(t, kind.c_str(), v);
    }
    const int st = host::part_file::write_part(file, t, nullptr, true);
    base_Part_Close(t, 0, 1);
    host::parts::set_display_part(display);
    host::parts::set_work_part(work);
    return st;
}

#endif
