// Names of components as an assembly part lists them (the part service,
// host/store/parts/parts.h, keeps the lists and loads what they name when
// the assembly is opened).
#ifndef HOST_DATA_COMPONENT_NAMES_H
#define HOST_DATA_COMPONENT_NAMES_H

#include <string>

namespace host::parts {

// The name under which the parent part lists a component part: the
// component's file name without its directory when both files lie in one
// directory (the pair may move together), else its file name.
std::string listed_name(unsigned int parent, unsigned int component);
// The loaded part that a component name, as the parent lists it, names:
// the file that opening the parent loads for it, else a loaded part of the
// same file name without directory; 0 for none.
unsigned int find_listed(unsigned int parent, const std::string& listed);
// The file that opening the parent loads for a component name as the
// parent lists it (the name within the parent's directory).
std::string listed_file(unsigned int parent, const std::string& listed);

}  // namespace host::parts

#endif
