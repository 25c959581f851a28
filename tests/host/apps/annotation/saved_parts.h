// Part files in the annotation tests: opening a saved part (its load report
// freed) and a part saved, the host reset and the file opened again.
#ifndef TESTS_HOST_APPS_ANNOTATION_SAVED_PARTS_H
#define TESTS_HOST_APPS_ANNOTATION_SAVED_PARTS_H

#include <string>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

// The part read from the file, 0 when it cannot be opened.
inline unsigned int open_saved_part(const std::string& file) {
    PART_load_status_t s{};
    unsigned int part = 0;
    const int st = BASE_open_part(file.c_str(), &part, &s);
    for (int i = 0; i < s.n_parts; ++i) SM_free(s.file_names[i]);
    SM_free(s.file_names);
    SM_free(s.statuses);
    return st == 0 ? part : 0;
}

// Writes the part (with its attributes) to the file, resets the host and
// opens the file again: the part read back, 0 when a step fails.
inline unsigned int save_and_reopen(unsigned int part, const std::string& file) {
    if (host::part_file::write_part(file, part, nullptr, true) != 0) return 0;
    host::control::reset();
    return open_saved_part(file);
}

#endif
