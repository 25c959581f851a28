// The machine program of an output (cam_output.h): a post object over the
// post's key runs each operation in program order (its start set's
// events, its path, its end set's events) and ends the program.
//
// Tool changes: an operation whose tool (its machine-tool group, or its
// diameter when it has no group) differs from the one of the operation
// posted before it gets a tool change before its path, unless its path
// changes tools itself before its first motion. The change carries the
// tool's INT "tool_number" when it has one, else the tool's place in the
// program's order of first use (1, 2 ...).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam_output.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"

namespace host::cam::output {
namespace {

// True when the operation's path changes tools before its first motion.
bool prog_path_changes_tool_first(unsigned int operation) {
    const int n = CAM_PATH_ask_event_count(operation);
    for (int i = 0; i < n; ++i) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(operation, i, &kind, &data, &size);
        if (kind == CEVENT_KIND_FIRST_COMMAND) return true;  // 205, a tool change
        if (kind == CEVENT_KIND_MOTION) return false;
    }
    return false;
}

// The post object, deleted on every way out.
struct ProgPost {
    void* mom = nullptr;
    ~ProgPost() {
        if (mom) (void)host::caught([&] { MOM_delete(mom); });
    }
};

void prog_prepend_header(const Call& call, const std::string& file, const std::vector<std::string>& skipped) {
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) call.fail(OUTPUT_ERR_WRITE, "%s cannot be read back", file.c_str());
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string header;
    for (const std::string& name : skipped) header += "(NOT OUTPUT, TOOL PATH OUT OF DATE: " + name + ")\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << header << text;
    out.close();
    if (!out) call.fail(OUTPUT_ERR_WRITE, "%s cannot be written", file.c_str());
}

}  // namespace

void write_program(const Call& call, const std::vector<unsigned int>& operations, const std::string& post,
                   const std::string& file, int units, const std::vector<std::string>& skipped) {
    namespace hm = host::cam::mom;
    ProgPost held;
    held.mom = MOM_POST_create(post.c_str(), file.c_str(), units);
    hm::PostParts& parts = hm::post_parts(call, held.mom);
    struct Used {
        unsigned int group;
        double diameter;
    };
    std::vector<Used> used;  // tools in the order of first use
    bool posted_before = false;
    Used last{0, 0};
    for (unsigned int op : operations) {
        const OperationTool tool = operation_tool(call, op);
        const bool has_tool = tool.group != 0 || tool.diameter > 0;
        hm::ToolCall change;
        const hm::ToolCall* call_tool = nullptr;
        if (has_tool) {
            const Used now{tool.group, tool.group ? 0 : tool.diameter};
            std::size_t place = 0;
            while (place < used.size() && (used[place].group != now.group || used[place].diameter != now.diameter))
                ++place;
            if (place == used.size()) used.push_back(now);
            const bool same = posted_before && last.group == now.group && last.diameter == now.diameter;
            if (!same && !prog_path_changes_tool_first(op)) {
                change.number = tool.number > 0 ? tool.number : static_cast<int>(place + 1);
                change.diameter = tool.diameter;
                change.corner_radius = tool.corner_radius;
                change.name = tool.name;
                call_tool = &change;
            }
            last = now;
            posted_before = true;
        }
        hm::run_operation(call, parts, op, call_tool);
    }
    hm::end_program(call, parts);
    MOM_delete(held.mom);
    held.mom = nullptr;
    if (!skipped.empty()) prog_prepend_header(call, file, skipped);
}

}  // namespace host::cam::output
