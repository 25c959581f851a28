// The OPT object's text (its format is in cam.h) and the template-key
// files: readers that check everything before anything is made, and the
// table's changes. The C routines are in cam.h.
#ifndef HOST_APPS_MACHINING_CAM_OPT_H
#define HOST_APPS_MACHINING_CAM_OPT_H

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_classes.h"

namespace host::cam {

inline constexpr std::size_t kMaxOptText = 131072;
inline constexpr std::size_t kMaxTypes = 256;
inline constexpr std::size_t kMaxTemplates = 1024;
inline constexpr std::size_t kMaxParams = 256;
inline constexpr std::size_t kMaxName = 30;
inline constexpr std::size_t kMaxKeyText = 1 << 20;
inline constexpr std::size_t kMaxKey = 63;
// Most GROUP lines of a setup template (SETUP_MAX_STARTING_GROUPS).
inline constexpr std::size_t kMaxStartingGroups = 64;

struct TemplateText {
    OM_class_t cls = 0;
    std::string subtype;
    OM_class_t makes = 0;
    std::vector<Param> params;
    // A SETUP_c template's GROUP lines (cam_setup.h), in file order.
    std::vector<StartingGroup> groups;
};
struct TypeText {
    std::string name;
    std::vector<TemplateText> templates;
};

// Why a starting group (a GROUP line) cannot follow `before` in a
// template of `template_class`, null when it can: a SETUP_c template (or a
// class beneath), a group class (NCTASK_c, NCMCT_c, NCMTHD_c, NCGEOM_c or
// beneath), subtype and name of the OPT names' kind, a name not given
// twice in the template without regard to case (groups are found by name
// so), at most kMaxStartingGroups of them. The OPT reader and the part
// file's reader hold templates to it.
const char* starting_group_problem(OM_class_t template_class, const std::vector<StartingGroup>& before,
                                   OM_class_t cls, std::string_view subtype, std::string_view name);

// Reads OPT text: 0 and the types, or CAM_ERR_BAD_OPT_TEXT with the reason
// (line number and what is wrong) in *why. Changes nothing.
int read_opt_text(std::string_view text, std::vector<TypeText>& types, std::string* why = nullptr);
// Reads the keys of a template-key file's text: 0, or
// CAM_ERR_BAD_TEMPLATE_KEYS. Changes nothing.
int read_template_keys(std::string_view text, std::vector<std::string>& keys, std::string* why = nullptr);
// The name=value lines of the section `key` of a template-key file's text
// (comment lines skipped; the last value of a name); false when the text
// has no such section.
bool template_section(std::string_view text, std::string_view key, std::map<std::string, std::string>& out);
// The text of a file: 0, or CAM_ERR_NO_TEMPLATE_FILE (no such file, not a
// regular file, or longer than `limit`).
int read_file(const std::string& path, std::size_t limit, std::string& text);

// The table of an OPT object (tag) replaced by / extended with the types
// read: templates become PARAM_c objects of the OPT object's part. The
// types must be valid for the table (see check_new_types).
void replace_table(tag_t opt, const std::vector<TypeText>& types);
void add_types(tag_t opt, const std::vector<TypeText>& types);
// 0, or CAM_ERR_TYPE_EXISTS / CAM_ERR_BAD_OPT_TEXT (too many types) for
// types that the table cannot take in addition.
int check_new_types(tag_t opt, const std::vector<TypeText>& types);
// The template of (type, subtype, class) in the table, 0 for none.
tag_t find_template(tag_t opt, std::string_view type, std::string_view subtype, OM_class_t cls);
// Makes an OPT object of the part, empty.
tag_t make_opt(tag_t part);

}  // namespace host::cam

#endif
