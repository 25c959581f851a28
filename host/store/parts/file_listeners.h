// Services told of a part and its file whenever a file is read into a part
// (after all its sections) or a part is written whole to a file (after the
// file is complete). Register from a static initialiser.
#ifndef HOST_STORE_PARTS_FILE_LISTENERS_H
#define HOST_STORE_PARTS_FILE_LISTENERS_H

#include <string>

namespace host::part_file {
void add_file_listener(void (*listener)(unsigned int part, const std::string& path));
}  // namespace host::part_file

#endif
