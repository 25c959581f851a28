// Tessaly parts and the data manager's part type (sf_tess.h). The part
// type is saved in the part file's section "APTY":
//
//   one row for the part itself (number 0; part_file.h's rows), written
//   only for a part of type 1: i32 type (1).
//
// A row of another object or a type other than 1 makes the file corrupt;
// fields after the type are passed over (a later version may append some).
#include "host/apps/analysis/sf_tess.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/modeling/loom/loom.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace fs = std::filesystem;
namespace tess_pf = host::part_file;

constexpr const char* kTessExtension = ".prt";

// The type of each part whose type is not 0, by the part's tag.
TagTable<int>& tess_part_types() {
    static auto* t = new TagTable<int>("part types");  // lives as long as the process
    return *t;
}
const bool tess_types_registered = (tess_part_types(), true);

// ---- files and names ----

std::string tess_file_of(tag_t part) {
    const objects::PartInfo* info = objects::part_info(part);
    return info ? info->file : std::string();
}

// Two file names of one file: compared as absolute, normal paths.
bool tess_same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    std::error_code ec;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    if (ec) return false;
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    return !ec && pa == pb;
}

// A name placed in the master's directory (an absolute name stays as it is).
std::string tess_beside(tag_t master, const std::string& name) {
    const fs::path p(name);
    if (p.is_absolute()) return name;
    const fs::path dir = fs::path(tess_file_of(master)).parent_path();
    return dir.empty() ? name : (dir / p).string();
}

bool tess_ends_in_prt(const std::string& name) {
    const std::size_t n = std::char_traits<char>::length(kTessExtension);
    return name.size() >= n && name.compare(name.size() - n, n, kTessExtension) == 0;
}

// The loaded part of the file (compared as tess_same_file does), or 0.
tag_t tess_loaded_file(const std::string& file) {
    for (tag_t p : parts::loaded_parts())
        if (tess_same_file(tess_file_of(p), file)) return p;
    return 0;
}

// The loaded part of the file name as given, else of the same leaf name.
tag_t tess_loaded_name(const std::string& name) {
    const std::vector<tag_t> loaded = parts::loaded_parts();
    for (tag_t p : loaded)
        if (tess_file_of(p) == name) return p;
    const fs::path leaf = fs::path(name).filename();
    if (leaf.empty()) return 0;
    for (tag_t p : loaded)
        if (fs::path(tess_file_of(p)).filename() == leaf) return p;
    return 0;
}

// ---- checks on behalf of a routine ----

void tess_need_part(const Call& call, tag_t part) {
    if (!objects::part_info(part)) call.dead_tag(part);
}
void tess_need_loaded(const Call& call, tag_t part) {
    tess_need_part(call, part);
    if (!parts::is_loaded(part)) call.fail(PART_ERR_NOT_LOADED, "part %u is not loaded", part);
}

// The master part of an analysis part when it is loaded, else 0.
tag_t tess_loaded_master(const MasterState& m) { return m.master_file.empty() ? 0 : tess_loaded_file(m.master_file); }

// Gives back the blocks of an open's report.
void tess_free_report(PART_load_status_t& report) {
    for (int i = 0; i < report.n_parts; ++i) SM_free(report.file_names[i]);
    SM_free(report.file_names);
    SM_free(report.statuses);
    report = PART_load_status_t{};
}

// Opens the file; raises the open's code on behalf of the routine. A host
// error on the way leaves the model as it was (no part half opened).
tag_t tess_open(const Call& call, const std::string& file) {
    const ModelSnapshot before = snapshot_model();
    unsigned int opened = 0;
    int code = 0;
    try {
        PART_load_status_t report{};
        code = BASE_open_part(file.c_str(), &opened, &report);
        tess_free_report(report);
    } catch (...) {
        restore_model(before);
        throw;
    }
    if (code != 0) call.fail(code, "%s cannot be opened", file.c_str());
    return opened;
}

// The solid and sheet bodies of the part, in the kernel's order.
std::vector<tag_t> tess_linkable_bodies(tag_t part) {
    std::vector<int> bodies;
    for (int b : kernel::bodies()) {
        const tag_t o = kernel::object_of(b);
        const objects::Object* obj = o ? objects::find(o) : nullptr;
        if (obj && obj->alive && obj->part == part) bodies.push_back(b);
    }
    std::vector<tag_t> out;
    for (int b : bodies) {
        int type = 0;
        ZQ_BODY_ask_type(b, &type);
        if (type == 5601 || type == 5602) out.push_back(kernel::object_of(b));
    }
    return out;
}

// ---- the section ----

void tess_write_types(tess_pf::Writer& out, const tess_pf::SaveContext& ctx) {
    if (part_type(ctx.part) != AP_TYPE_TESSALY) return;
    tess_pf::write_rows(out, ctx, {ctx.part}, [](tess_pf::Writer& row, tag_t) { row.i32(AP_TYPE_TESSALY); });
}

void tess_read_types(tess_pf::Reader& in, tess_pf::LoadContext& ctx) {
    int type = AP_TYPE_ORDINARY;
    tess_pf::read_rows(in, ctx, {"part types", 4 + 4 + 4, true}, [&](tag_t t, tess_pf::Reader& row) {
        if (t != ctx.part) throw tess_pf::FormatError("a part type row of an object");
        type = row.i32();
        if (type != AP_TYPE_TESSALY) throw tess_pf::FormatError("a part type other than 1");
    });
    if (type != AP_TYPE_ORDINARY) tess_part_types()[ctx.part] = type;
}

const bool tess_section_registered =
    (tess_pf::register_section({{'A', 'P', 'T', 'Y'}, tess_write_types, tess_read_types}), true);

}  // namespace

int part_type(unsigned int part) {
    if (!objects::part_info(part)) return AP_TYPE_ORDINARY;
    const int* t = tess_part_types().find(part);
    return t ? *t : AP_TYPE_ORDINARY;
}

std::string tessaly_file(unsigned int master, const std::string& name) {
    return tess_beside(master, tess_ends_in_prt(name) ? name : name + kTessExtension);
}

}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" void AP_set_type(unsigned int part, int type) {
    auto call = HOST_ENTRY(part, type);
    ha::tess_need_loaded(call, part);
    if (type != AP_TYPE_ORDINARY && type != AP_TYPE_TESSALY) call.fail(SF_ERR_TESS_BAD_TYPE, "type %d", type);
    if (ha::part_type(part) == type) return;
    if (type == AP_TYPE_ORDINARY) ha::tess_part_types().erase(part);
    else ha::tess_part_types()[part] = type;
    host::parts::mark_modified(part);
}

extern "C" int AP_ask_type(unsigned int part) {
    auto call = HOST_ENTRY(part);
    ha::tess_need_part(call, part);
    return ha::part_type(part);
}

extern "C" int SFMOD_is_tessaly_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return ha::part_type(part) == AP_TYPE_TESSALY ? 1 : 0;
}

extern "C" void SFMOD_create_tess_from_root(const char* name, unsigned int* part) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    call.need(part, "the part output");
    const ha::tag_t master = host::parts::display_part();
    if (master == 0) call.fail(SF_ERR_TESS_NO_ROOT, "there is no root part");
    if (ha::part_type(master) == AP_TYPE_TESSALY) call.fail(SF_ERR_TESS_ROOT_IS_TESSALY, "part %u", master);
    const std::string leaf(name);
    const bool blank =
        std::all_of(leaf.begin(), leaf.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (blank || leaf.find('/') != std::string::npos) call.fail(SF_ERR_TESS_BAD_NAME, "\"%s\" is no leaf name", name);
    const std::string file = ha::tessaly_file(master, leaf);
    std::error_code ec;
    if (ha::tess_loaded_file(file) != 0 || std::filesystem::exists(file, ec))
        call.fail(SF_ERR_TESS_NAME_TAKEN, "%s is taken", file.c_str());
    const std::string master_file = ha::tess_file_of(master);
    const int units = host::parts::state(master)->units;
    const std::vector<ha::tag_t> bodies = ha::tess_linkable_bodies(master);

    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // The new part is the displayed part and the work part: the links
        // go into it.
        const ha::tag_t made = host::parts::create(file, units);
        ha::tess_part_types()[made] = AP_TYPE_TESSALY;
        ha::create_master(made, master_file);
        for (ha::tag_t body : bodies) {
            unsigned int link = 0;
            if (const int st = LOOM_create_linked_body(body, nullptr, 1, LOOM_UPDATE_WITH_SOURCE, &link))
                call.fail(st, "body %u cannot be linked", body);
        }
        *part = made;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

extern "C" void SFMOD_locate_tessalys(int* count, unsigned int** parts) {
    auto call = HOST_ENTRY(count, parts);
    call.need(count, "the count output");
    call.need(parts, "the parts output");
    *count = 0;
    *parts = nullptr;
    const ha::tag_t root = host::parts::display_part();
    if (root == 0) return;
    const std::string root_file = ha::tess_file_of(root);
    std::vector<ha::tag_t> found;
    for (ha::tag_t p : host::parts::loaded_parts()) {
        if (ha::part_type(p) != AP_TYPE_TESSALY) continue;
        const ha::MasterState* m = ha::master_state(p);
        if (m && ha::tess_same_file(m->master_file, root_file)) found.push_back(p);
    }
    if (found.empty()) return;
    auto* block = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
    std::copy(found.begin(), found.end(), block);
    *parts = block;
    *count = static_cast<int>(found.size());
}

extern "C" void SFEM_update_extern(int* status) {
    auto call = HOST_ENTRY(status);
    call.need(status, "the status output");
    *status = 0;
    const ha::tag_t work = host::parts::work_part();
    const ha::MasterState* m = work != 0 ? ha::master_state(work) : nullptr;
    if (!m) {
        *status = SF_ERR_NO_MASTER;
        return;
    }
    if (!m->master_file.empty() && ha::tess_loaded_master(*m) == 0) {
        *status = SF_ERR_TESS_MASTER_NOT_LOADED;
        return;
    }
    if (DUC_ask_part_status(work) != 0) {
        *status = SF_ERR_TESS_UPDATE_HELD;
        return;
    }
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // The update of links takes, in a delayed session, only the parts
        // logged for it: the work part is logged, and the session delayed
        // for the while, so that no other part is touched.
        const bool delayed = DUC_is_session_delayed() != 0;
        if (!delayed) DUC_delay_session();
        const unsigned int logged = work;
        DUC_log_parts_for_update(1, &logged);
        host::loom::update_links();
        if (!delayed) DUC_undelay_session();
        // The meshes whose bodies or edge densities changed are made anew.
        ha::remesh_out_of_date(work);
        ha::edit_master_state(work).update_pending = false;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

extern "C" int SFMOD__is_part_loaded(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the name");
    return ha::tess_loaded_name(name) != 0 ? 1 : 0;
}

extern "C" int SFMOD__ask_tag_of_part_name(const char* name, unsigned int* part) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    call.need(part, "the part output");
    int scripted = 0;
    if (call.status(scripted)) {
        *part = static_cast<unsigned int>(call.int_out(0, 0));
        return scripted;
    }
    *part = ha::tess_loaded_name(name);
    return *part != 0 ? 0 : SF_ERR_TESS_PART_NOT_FOUND;
}

extern "C" unsigned int SFMOD__ask_master_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    ha::tess_need_part(call, part);
    const ha::MasterState* m = ha::master_state(part);
    if (!m) call.fail(SF_ERR_NO_MASTER, "part %u holds no analysis master", part);
    if (m->master_file.empty()) call.fail(SF_ERR_TESS_NO_MASTER_FILE, "part %u has no master part", part);
    if (const ha::tag_t loaded = ha::tess_loaded_master(*m)) return loaded;
    const std::string file = m->master_file;
    return ha::tess_open(call, file);
}

extern "C" void SFMOD__unload_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    ha::tess_need_loaded(call, part);
    // A host error on the way leaves the part loaded as it was.
    const host::ModelSnapshot before = host::snapshot_model();
    int code = 0;
    try {
        code = base_Part_Close(part, 0, 1);
    } catch (...) {
        host::restore_model(before);
        throw;
    }
    if (code != 0) call.fail(code, "part %u cannot be closed", part);
}

extern "C" int SFMOD__does_file_exist(unsigned int master, const char* base, const char* ext) {
    auto call = HOST_ENTRY_TEXT(base, master, ext);
    ha::tess_need_part(call, master);
    call.need(base, "the base name");
    call.need(ext, "the extension");
    std::error_code ec;
    return std::filesystem::is_regular_file(ha::tess_beside(master, std::string(base) + ext), ec) ? 1 : 0;
}

extern "C" int SFMOD__open_tessaly(unsigned int master, const char* name, unsigned int* part) {
    auto call = HOST_ENTRY_TEXT(name, master, part);
    ha::tess_need_part(call, master);
    call.need(name, "the name");
    call.need(part, "the part output");
    *part = 0;
    const std::string file =
        ha::tess_beside(master, std::filesystem::path(name).replace_extension(ha::kTessExtension).string());
    if (const ha::tag_t loaded = ha::tess_loaded_file(file)) {
        *part = loaded;
        return 0;
    }
    *part = ha::tess_open(call, file);
    return 1;
}
