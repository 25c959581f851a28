// The library's text conversion of C strings, shared with the modules that
// hand texts to the host.
#ifndef KX_TEXT_INTERNAL_H
#define KX_TEXT_INTERNAL_H

#include "host/base/services/text.h"

namespace kx::text {

// A host text from a C string in the session's text mode (a null string
// gives an empty text), made by the host with no frame of its own: its
// errors go to the caller's frame.
TEXT_p_t make_text(const char* string);

}  // namespace kx::text

#endif
