// Services told of a part and its file whenever a file is read into a part
// (after all its sections) or a part is written whole to a file (after the
// file is complete), and services told before a part is written whole.
// Register from a static initialiser.
#ifndef HOST_STORE_PARTS_FILE_LISTENERS_H
#define HOST_STORE_PARTS_FILE_LISTENERS_H

#include <string>

namespace host::part_file {
void add_file_listener(void (*listener)(unsigned int part, const std::string& path));
// Services told that a part is about to be written whole to a file (before
// its sections are written, so that what they keep with the part can be
// brought up to date); a host error raised by one fails the save.
void add_save_listener(void (*listener)(unsigned int part));
}  // namespace host::part_file

#endif
