// The OPT object's text (its format is in cam.h) and the template-key
// files: readers that check everything before anything is made, and the
// table's changes. The C routines are in cam.h.
#ifndef HOST_APPS_MACHINING_CAM_OPT_H
#define HOST_APPS_MACHINING_CAM_OPT_H

#include <cstddef>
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

struct TemplateText {
    OM_class_t cls = 0;
    std::string subtype;
    OM_class_t makes = 0;
    std::vector<Param> params;
};
struct TypeText {
    std::string name;
    std::vector<TemplateText> templates;
};

// Reads OPT text: 0 and the types, or CAM_ERR_BAD_OPT_TEXT with the reason
// (line number and what is wrong) in *why. Changes nothing.
int read_opt_text(std::string_view text, std::vector<TypeText>& types, std::string* why = nullptr);
// Reads the keys of a template-key file's text: 0, or
// CAM_ERR_BAD_TEMPLATE_KEYS. Changes nothing.
int read_template_keys(std::string_view text, std::vector<std::string>& keys, std::string* why = nullptr);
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
