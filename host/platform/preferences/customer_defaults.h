/* The host's customer defaults: named settings of a module.
 *
 * cdUIgetDefault(name, type, module, value) answers 1 when the module has
 * the default and it is of the kind asked: CD_TYPE_TEXT points the
 * (const char*) at value to the host's text of the default, which stays
 * valid until the default is set again or the host is reset (0 answers
 * leave it null); CD_TYPE_REAL writes the double at value and
 * CD_TYPE_INTEGER the int at value when the whole text is such a number
 * (otherwise 0, and the value is not written).
 *
 * The defaults come from the customer-defaults file, read once, at the
 * first look-up after a start or reset: the file that the variable
 * KX_CUSTOMER_DEFAULTS names, else $XDG_CONFIG_HOME/kx/customer_defaults
 * (or $HOME/.config/kx/customer_defaults); no file means no defaults.
 * One default a line, "<module> <name> = <value>": the module a decimal
 * number from 0, the name without blanks or '=', the value the rest of
 * the line without its outer blanks (it may be empty). Blank lines and
 * lines whose first non-blank character is '#' are skipped; a later line
 * for the same module and name wins. A file that does not keep to this
 * (or cannot be read) gives no defaults at all, and the host notes on its
 * log which file and line it refused. */
#ifndef HOST_PREFERENCES_CUSTOMER_DEFAULTS_H
#define HOST_PREFERENCES_CUSTOMER_DEFAULTS_H

#define CD_TYPE_REAL    1
#define CD_TYPE_INTEGER 2
#define CD_TYPE_TEXT    9

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int cdUIgetDefault(const char* name, int type, int module, void* value);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace host::preferences {
// Sets one default (over what the file gave); the listeners run after.
void set_customer_default(int module, const std::string& name, const std::string& value);

// The value of one default as cdUIgetDefault answers it as text, without
// a journal record. Before the first look-up after a start or reset the
// file is read for this answer only (nothing kept, nothing logged), so
// that the look-up that follows still reads it as it then is.
std::optional<std::string> customer_default(int module, const std::string& name);

// fn runs after set_customer_default set a default, with its module and
// name. Adding a listener takes part in resets before whatever its adder
// registers after it (a common block filled from the defaults at reset
// reads them reset).
using CustomerDefaultListener = void (*)(int module, const std::string& name);
void add_customer_default_listener(CustomerDefaultListener fn);

// The file's defaults by module and name, or the line (from 1) that
// breaks the format.
using DefaultMap = std::map<std::pair<int, std::string>, std::string>;
struct ParsedDefaults {
    DefaultMap values;
    int bad_line = 0;  // 0 when the text keeps to the format
};
ParsedDefaults parse_customer_defaults(const std::string& text);

// The file the host reads its defaults from ("" when there is none to name).
std::string customer_defaults_file();
}  // namespace host::preferences
#endif

#endif
