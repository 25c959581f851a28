// The product-data manager's knowledge classes, functions and folders: rows
// of the manager's database (tables kf_item and kf_reference, jqmgr.h).
#include "host/platform/pdm/kf_classes.h"

#include <algorithm>
#include <cstdint>

#include "host/base/hook.h"
#include "host/base/services/block_array.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/pdm/jqmgr_db.h"

namespace {

using host::pdm::Database;
using host::pdm::session_database;

// Whether a knowledge item of the name and kind is filed in any folder.
bool filed(const Database& d, const std::string& name, int function) {
    return d.prepare("SELECT 1 FROM kf_item WHERE name = ?1 AND function = ?2 LIMIT 1")
        .bind(1, name)
        .bind(2, std::int64_t{function})
        .step();
}

bool folder_named(const Database& d, const std::string& name) {
    return d.integer("SELECT id FROM folder WHERE name = ?1 ORDER BY id LIMIT 1", name).has_value();
}

std::vector<std::string> texts(host::pdm::Statement& s) {
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

int hand_out(std::vector<std::string> texts, int* count, char*** names) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    if (texts.empty()) return 0;
    *names = host::block_array<char*>(
        texts.size(), 0, [&](std::size_t i) { return SM_string_copy(texts[i].c_str()); }, [](char* t) { SM_free(t); });
    *count = static_cast<int>(texts.size());
    return 0;
}

// An existence test's answer: *exists set to 1 when the item is there.
template <class Found>
int answer(const host::Call& call, unsigned char* exists, Found found) {
    call.need(exists, "the answer");
    int scripted;
    if (call.status(scripted)) return scripted;
    if (found()) *exists = 1;
    return 0;
}

// Files an item in the folder (the first of the name, made in the default
// folder when there is none): the item of that name in the folder takes
// the kind and the references given.
void file_item(const std::string& folder, const std::string& name, int function,
               const std::vector<std::string>& refers) {
    host::pdm::kf_add_folder(folder);
    const Database& d = session_database();
    const std::int64_t where = *d.integer("SELECT id FROM folder WHERE name = ?1 ORDER BY id LIMIT 1", folder);
    host::pdm::Transaction tx(d);
    d.prepare(
         "INSERT INTO kf_item(folder, name, function) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(folder, name) DO UPDATE SET function = ?3")
        .bind(1, where)
        .bind(2, name)
        .bind(3, std::int64_t{function})
        .run();
    auto q = d.prepare("SELECT id FROM kf_item WHERE folder = ?1 AND name = ?2");
    q.bind(1, where).bind(2, name).step();
    const std::int64_t item = q.integer(0);
    d.prepare("DELETE FROM kf_reference WHERE item = ?1").bind(1, item).run();
    for (const std::string& r : refers)
        d.prepare("INSERT OR IGNORE INTO kf_reference(item, name) VALUES (?1, ?2)").bind(1, item).bind(2, r).run();
    tx.commit();
}

}  // namespace

namespace host::pdm {
void kf_add_folder(const std::string& folder) {
    if (folder_named(session_database(), folder)) return;
    int made = 0;
    char* none = nullptr;
    JQMGR_invoke_pdm_server(JQMGR_REQUEST_NEW_FOLDER, folder.c_str(), &made, &none);
}
void kf_add_class(const std::string& folder, const std::string& name, const std::vector<std::string>& refers) {
    file_item(folder, name, 0, refers);
}
void kf_add_function(const std::string& folder, const std::string& name, const std::vector<std::string>& refers) {
    file_item(folder, name, 1, refers);
}
}  // namespace host::pdm

extern "C" {

int JQMGR_KF_get_all_designs_or_funcs(const char* where, int classes, int funcs, int* count, char*** names) {
    auto call = HOST_ENTRY_TEXT(where, classes, funcs);
    call.need(count, "the count");
    call.need(names, "the names");
    *count = 0;
    *names = nullptr;
    int scripted;
    if (call.status(scripted)) return scripted;
    const Database& d = session_database();
    if (where && !folder_named(d, where)) return JQMGR_KF_ERR_FAILED;
    auto s = d.prepare(
        "SELECT i.name FROM kf_item i JOIN folder f ON f.id = i.folder WHERE (?1 IS NULL OR f.name = ?1) AND "
        "((i.function = 0 AND ?2 <> 0) OR (i.function = 1 AND ?3 <> 0))");
    if (where) s.bind(1, std::string(where));
    else s.bind_null(1);
    s.bind(2, std::int64_t{classes}).bind(3, std::int64_t{funcs});
    return hand_out(texts(s), count, names);
}

int JQMGR_KF_list_classes_referenced(const char* name, int* count, char*** names, int classes, int funcs) {
    auto call = HOST_ENTRY_TEXT(name, classes, funcs);
    call.need(name, "the name");
    call.need(count, "the count");
    call.need(names, "the names");
    *count = 0;
    *names = nullptr;
    int scripted;
    if (call.status(scripted)) return scripted;
    const Database& d = session_database();
    // The class of the name, else the function: what it refers to in every
    // folder that files it.
    const std::string n = name;
    const int kind = filed(d, n, 0) ? 0 : filed(d, n, 1) ? 1 : -1;
    if (kind < 0) return JQMGR_KF_ERR_FAILED;
    // A name that the manager files only as a function is a function; any
    // other (a class, or a name it does not file) a class.
    auto s = d.prepare(
        "SELECT DISTINCT r.name FROM kf_reference r JOIN kf_item i ON i.id = r.item WHERE i.name = ?1 AND "
        "i.function = ?2 AND CASE WHEN EXISTS(SELECT 1 FROM kf_item f WHERE f.name = r.name AND f.function = 1) "
        "AND NOT EXISTS(SELECT 1 FROM kf_item c WHERE c.name = r.name AND c.function = 0) THEN ?4 <> 0 "
        "ELSE ?3 <> 0 END");
    s.bind(1, n).bind(2, std::int64_t{kind}).bind(3, std::int64_t{classes}).bind(4, std::int64_t{funcs});
    return hand_out(texts(s), count, names);
}

int JQMGR_KF_is_dfa_class_exists(const char* name, unsigned char* exists) {
    return answer(HOST_ENTRY_TEXT(name), exists, [&] { return name && filed(session_database(), name, 0); });
}

int JQMGR_KF_is_dfa_func_exists(const char* name, unsigned char* exists) {
    return answer(HOST_ENTRY_TEXT(name), exists, [&] { return name && filed(session_database(), name, 1); });
}

int JQMGR_KF_is_dfa_folder_exists(const char* folder, unsigned char* exists) {
    return answer(HOST_ENTRY_TEXT(folder), exists, [&] { return folder && folder_named(session_database(), folder); });
}

}  // extern "C"
