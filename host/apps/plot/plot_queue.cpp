// The plot spool, the plot preferences, plotting into held jobs and the
// comparison of HP-GL files.
#include "host/apps/plot/plot_queue.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/apps/plot/page.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDefaultTolerance = 0.01;

// A job under construction; its file lies in the server's .jobs directory until plt998_ moves it.
// plt998_ resolves its own destination argument, so a job can be submitted to another queue than
// the one it was created for.
struct Job {
    std::string server, queue;
    fs::path file;
};
struct State {
    bool initialised = false;
    double tolerance = kDefaultTolerance;
    // Shared by pqd_jq_create and pltprg, so the two kinds of job never draw the same number from
    // it.
    int next_job = 1;
    std::map<int, Job> jobs;  // created, not submitted
    // In thousandths: 50 allows coordinates to differ by 0.05.
    int compare_tolerance = 0;
    bool ignore_pens = false, ignore_labels = false;
};
State& st() { return host::service_state<State>("plot spool"); }
// Touches the state during static initialisation; the comma discards the reference and leaves
// true.
const bool registered = (st(), true);

struct Queue {
    std::string name;
    int status = 0;
    host::plot::Format format = host::plot::Format::Pdf;
};
struct Server {
    // When this is set the server gives its text in place of a queue list, and resolve treats it
    // as no server.
    std::optional<std::string> answer;  // the server's own text
    std::vector<Queue> queues;
};

fs::path server_dir(const std::string& server) { return fs::path(host::plot::spool_root()) / server; }

// Accepts a name only as a single path component. Refusing a leading dot also keeps server, queue
// and job names from meeting the .jobs and .held directories.
bool safe_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." && name[0] != '.';
}

// The server's queue file, or nothing when there is no such server.
std::optional<Server> read_server(const std::string& server) {
    std::error_code ec;
    if (!safe_name(server) || !fs::is_directory(server_dir(server), ec)) return std::nullopt;
    Server out;
    // A missing "queues" file is no error: the loop does not run and the server counts as known
    // but without queues.
    std::ifstream in(server_dir(server) / "queues");
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first line can carry the server's answer; a later line starting with '!' is
        // read as a queue.
        if (first && !line.empty() && line[0] == '!') {
            out.answer = line.substr(1);
            return out;
        }
        first = false;
        std::istringstream fields(line);
        Queue q;
        std::string status, format;
        // A line needs three fields, such as "laser 0 HPGL"; shorter lines are skipped and further
        // fields ignored.
        if (!(fields >> q.name >> status >> format)) continue;
        // Exactly one digit is taken as the status; anything else, such as "12" or "busy", becomes
        // 9. An unknown format falls back to PDF.
        q.status = status.size() == 1 && status[0] >= '0' && status[0] <= '9' ? status[0] - '0' : 9;
        q.format = format == "SVG" ? host::plot::Format::Svg
                   : format == "HPGL" ? host::plot::Format::Hpgl
                                      : host::plot::Format::Pdf;
        out.queues.push_back(q);
    }
    return out;
}

// File names are rebuilt from the queue's format at each step, so pltprg_release and pltprg_delete
// find a held file only while the format is the one pltprg saw.
const char* extension(host::plot::Format f) {
    return f == host::plot::Format::Svg ? ".svg" : f == host::plot::Format::Hpgl ? ".hpgl" : ".pdf";
}

// Server and queue of "<server>:<queue>" and the queue's record; a failure
// code when either is unknown.
int resolve(const std::string& destination, std::string& server, Queue& queue) {
    // Splits at the first colon, so "a:b:c" means server "a" and queue "b:c". The queue output is
    // set only on success, but the server output may be set even when the queue is not found.
    const std::size_t colon = destination.find(':');
    if (colon == std::string::npos) return PLOT_NO_QUEUE;
    server = destination.substr(0, colon);
    const std::string name = destination.substr(colon + 1);
    const std::optional<Server> s = read_server(server);
    if (!s || s->answer) return PLOT_NO_SERVER;
    for (const Queue& q : s->queues)
        if (q.name == name && safe_name(name)) {
            queue = q;
            return 0;
        }
    return PLOT_NO_QUEUE;
}

// Stops at a zero byte or at the field's width, so a field that fills its width needs no
// terminator.
std::string field(const void* request, std::size_t at, std::size_t size) {
    const char* p = static_cast<const char*>(request) + at;
    return std::string(p, strnlen(p, size));
}

// The destination and job name of a request (80 bytes: destination 32,
// server override 32, job name 16).
struct Request {
    std::string destination, job_name;
};
Request request_of(const void* request) {
    Request r;
    r.destination = field(request, 0, 32);
    const std::string server = field(request, 32, 32);
    // The override replaces the server part: with override "b", both "a:q1" and plain "q1" become
    // "b:q1". A plain queue name without an override has no colon and fails in resolve.
    if (!server.empty()) {
        const std::size_t colon = r.destination.find(':');
        r.destination = server + ":" + (colon == std::string::npos ? r.destination : r.destination.substr(colon + 1));
    }
    r.job_name = field(request, 64, 16);
    return r;
}

fs::path held_dir(const std::string& server, const std::string& queue) { return server_dir(server) / queue / ".held"; }

// One instruction of an HP-GL text: its mnemonic and its parameters.
struct Instruction {
    std::string mnemonic;
    std::vector<double> numbers;
    std::string label;
};

// Splits the text into two-letter instructions, skipping semicolons and white space between them.
// "PU1.000,2.000;" gives PU with the numbers 1 and 2, and "LT;" gives LT with none. An instruction
// without its end mark takes the rest of the text, and a single left-over character is dropped.
std::vector<Instruction> parse_hpgl(const std::string& text) {
    std::vector<Instruction> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ';' || std::isspace(static_cast<unsigned char>(text[i])))) ++i;
        if (i + 2 > text.size()) break;
        Instruction ins;
        ins.mnemonic = text.substr(i, 2);
        i += 2;
        if (ins.mnemonic == "LB") {
            // A label runs to the \x03 character because its text may contain semicolons; the
            // semicolon that hpgl_text writes after it is skipped as a separator.
            const std::size_t end = text.find('\x03', i);
            ins.label = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            const std::size_t end = text.find(';', i);
            std::string params = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end + 1;
            std::istringstream in(params);
            std::string number;
            while (std::getline(in, number, ','))
                if (!number.empty()) ins.numbers.push_back(std::strtod(number.c_str(), nullptr));
        }
        out.push_back(std::move(ins));
    }
    return out;
}

// Appends the channel's lines to text and frees each one. Only reaching the end of the file counts
// as success; any other code returns false.
bool read_channel(int channel, std::string& text) {
    char* line = nullptr;
    int code = 0;
    while ((code = CFI_read_line(channel, &line)) == 0) {
        text += line;
        text += '\n';
        SM_free(line);
    }
    return code == CFI_ERR_END_OF_FILE;
}

}  // namespace

namespace host::plot {
// The environment is read on each call, so a changed variable moves the spool at once, also for
// later lookups of held plots. An empty value counts as unset.
std::string spool_root() {
    const char* root = std::getenv("KX_PLOT_SPOOL");
    if (root && *root) return root;
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : temp.string();
}
// Counts jobs made by pqd_jq_create and not yet submitted or deleted; plots held by pltprg are not
// in this table.
int open_jobs() { return static_cast<int>(st().jobs.size()); }
}  // namespace host::plot

extern "C" {

void pltini_(void) {
    HOST_ENTRY();
    // Only the first call has an effect. It puts the tolerance back to the default, so a tolerance
    // set earlier is lost, while one set afterwards survives further calls.
    if (!st().initialised) {
        st().initialised = true;
        st().tolerance = kDefaultTolerance;
    }
}

double plot_ask_tolerance(void) {
    HOST_ENTRY();
    return st().tolerance;
}

void plot_set_tolerance(double tolerance) {
    auto call = HOST_ENTRY(tolerance);
    // The tolerance has to be finite and above 0 because flatten derives its angle step from it.
    if (!std::isfinite(tolerance) || tolerance <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance %g", tolerance);
    st().tolerance = tolerance;
}

char* plt_get_qlist(const char* server, int* status) {
    auto call = HOST_ENTRY_TEXT(server);
    call.need(server, "the server");
    call.need(status, "the status");
    *status = 0;
    int scripted;
    // A scripted status does not end the call: the list is still returned beside it, and an
    // unknown server overrides it.
    if (call.status(scripted)) *status = scripted;
    const std::optional<Server> s = read_server(server);
    if (!s) {
        *status = PLOT_NO_SERVER;
        return nullptr;
    }
    if (s->answer) return SM_string_copy(s->answer->c_str());
    // A null result with no PLOT_NO_SERVER status means a known server without queues.
    if (s->queues.empty()) return nullptr;
    std::string list;
    // Each queue is a star, its status digit and its name, so laser with status 0 and pen with
    // status 9 give "*0laser*9pen".
    for (const Queue& q : s->queues) list += "*" + std::to_string(q.status).substr(0, 1) + q.name;
    return SM_string_copy(list.c_str());
}

int pqd_jq_create(const char* destination) {
    auto call = HOST_ENTRY_TEXT(destination);
    int status;
    if (call.status(status)) return status;
    call.need(destination, "the destination");
    std::string server;
    Queue queue;
    if (int failed = resolve(destination, server, queue)) return failed;
    std::error_code ec;
    const fs::path dir = server_dir(server) / ".jobs";
    fs::create_directories(dir, ec);
    const int number = st().next_job++;
    const fs::path file = dir / (std::to_string(number) + ".job");
    // The unnamed stream creates or empties the file and closes it at once, so the check below
    // sees the result. The job enters the table only after that check; a failed create still uses
    // up its number.
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    if (!fs::exists(file, ec)) return PLOT_WRITE_FAILED;
    st().jobs[number] = Job{server, queue.name, file};
    return number;
}

int pqd_jq_write(int job, int record, int length, const void* buffer) {
    auto call = HOST_ENTRY(job, record, length, buffer);
    int status;
    if (call.status(status)) return status;
    const auto found = st().jobs.find(job);
    if (found == st().jobs.end()) return PLOT_NO_JOB;
    // The record number is only checked for being negative. Data is appended in the order of the
    // calls, so callers must write records in sequence.
    if (length < 0 || length > PLOT_RECORD_BYTES || record < 0) return PLOT_BAD_REQUEST;
    // A length of 0 may come with a null buffer; it adds nothing to the file.
    if (length > 0) call.need(buffer, "the buffer");
    std::ofstream out(found->second.file, std::ios::binary | std::ios::app);
    out.write(static_cast<const char*>(buffer), length);
    out.close();
    return out ? job : PLOT_WRITE_FAILED;
}

int pqd_jq_delete(int job) {
    HOST_ENTRY(job);
    const auto found = st().jobs.find(job);
    if (found == st().jobs.end()) return PLOT_NO_JOB;
    std::error_code ec;
    fs::remove(found->second.file, ec);
    // The table entry goes even if the file could not be removed, so the number is unknown from
    // here on.
    st().jobs.erase(found);
    return 0;
}

void plt998_(const char* destination, int value1, int value2, const int* option1, const int* copies,
             const int* option2, int* job_status) {
    auto call = HOST_ENTRY_TEXT(destination, value1, value2);
    call.need(destination, "the destination");
    call.need(option1, "the first option");
    call.need(copies, "the copies");
    call.need(option2, "the second option");
    call.need(job_status, "the job status");
    // job_status brings the job number in and takes a failure code out; on success it keeps the
    // number. After a failure the job stays in the table, but the caller needs its own copy of the
    // number to try again.
    const auto found = st().jobs.find(*job_status);
    if (found == st().jobs.end()) {
        *job_status = PLOT_NO_JOB;
        return;
    }
    std::string server;
    Queue queue;
    if (int failed = resolve(destination, server, queue)) {
        *job_status = failed;
        return;
    }
    if (*copies < 1) {
        *job_status = PLOT_BAD_REQUEST;
        return;
    }
    std::error_code ec;
    const fs::path dir = server_dir(server) / queue.name;
    fs::create_directories(dir, ec);
    // The file is moved and renamed after the job number with the extension of the queue's format,
    // such as "7.pdf". Its contents are not converted.
    const fs::path target = dir / (std::to_string(found->first) + extension(queue.format));
    fs::rename(found->second.file, target, ec);
    if (ec) {
        *job_status = PLOT_WRITE_FAILED;
        return;
    }
    std::ofstream log(dir / "jobs.log", std::ios::app);
    log << found->first << " " << value1 << " " << value2 << " " << *option1 << " " << *copies << " " << *option2
        << "\n";
    // Erased last, because the log line and the move still read the entry through found.
    st().jobs.erase(found);
}

void plt999_(int* channel, const int* mode, int* status) {
    // The pointers are tested here because this line runs before the null checks below.
    auto call = HOST_ENTRY(channel ? *channel : 0, mode ? *mode : 0);
    call.need(channel, "the channel");
    call.need(mode, "the mode");
    call.need(status, "the status");
    *status = 0;
    int item = 6, kind = 0, open = 0;
    fm1440_(channel, &item, &kind, &open);
    // fm1400_ is called, and reports into status, only when fm1440_ leaves open at 0. A scripted
    // status replaces whatever was there.
    if (open == 0) {
        int keep = 0;
        fm1400_(channel, &keep, status);
    }
    int scripted;
    if (call.status(scripted)) *status = scripted;
}

int pltprg(int mode, unsigned int drawing, const void* request, int* job) {
    auto call = HOST_ENTRY(mode, drawing, request, job);
    int status;
    if (call.status(status)) return status;
    call.need(request, "the request");
    call.need(job, "the job output");
    if (mode != 1 && mode != 2) return PLOT_BAD_REQUEST;
    const Request r = request_of(request);
    std::string server;
    Queue queue;
    if (int failed = resolve(r.destination, server, queue)) return failed;
    // Mode 1 plots the given drawing; mode 2 plots the work view and ignores the drawing argument.
    const host::plot::Page page =
        mode == 1 ? host::plot::page_of_drawing(drawing) : host::plot::page_of_work_view();
    const int number = st().next_job++;
    // Without a name job 7 is held as "JOB7". A given name is used as it stands, so a second plot
    // under that name in the same queue and format replaces the first.
    const std::string name = r.job_name.empty() ? "JOB" + std::to_string(number) : r.job_name;
    if (!safe_name(name)) return PLOT_BAD_REQUEST;
    std::error_code ec;
    fs::create_directories(held_dir(server, queue.name), ec);
    const fs::path file = held_dir(server, queue.name) / (name + extension(queue.format));
    const std::string failed = host::plot::write_page(page, queue.format, file.string(), st().tolerance);
    if (!failed.empty()) {
        // Removes a partly written file, so that a failed plot cannot be released later. The job
        // output is set only on success.
        fs::remove(file, ec);
        ERROR_note("pltprg", __LINE__, ("The plot file " + file.string() + " could not be written: " + failed).c_str());
        return PLOT_WRITE_FAILED;
    }
    *job = number;
    return 0;
}

int pltprg_release(const void* request, int* job) {
    auto call = HOST_ENTRY(request, job);
    int status;
    if (call.status(status)) return status;
    call.need(request, "the request");
    const Request r = request_of(request);
    std::string server;
    Queue queue;
    if (int failed = resolve(r.destination, server, queue)) return failed;
    // The name in the request comes first and the number is used only without one. A plot made
    // under a name must therefore be released by that name. With neither, the empty name is
    // refused as no job.
    const std::string name = !r.job_name.empty() ? r.job_name : job ? "JOB" + std::to_string(*job) : "";
    if (!safe_name(name)) return PLOT_NO_JOB;
    const std::string file = name + extension(queue.format);
    std::error_code ec;
    // .held lies inside the queue's directory, so releasing is a plain rename one level up. Any
    // rename error, a missing file included, is reported as no job.
    fs::rename(held_dir(server, queue.name) / file, server_dir(server) / queue.name / file, ec);
    return ec ? PLOT_NO_JOB : 0;
}

void pltprg_delete(const void* request) {
    auto call = HOST_ENTRY(request);
    call.need(request, "the request");
    const Request r = request_of(request);
    std::string server;
    Queue queue;
    // Unlike pltprg_release this takes no job number, so an unnamed plot has to be given as, for
    // example, "JOB7". Failures are silent.
    if (resolve(r.destination, server, queue) != 0 || !safe_name(r.job_name)) return;
    std::error_code ec;
    fs::remove(held_dir(server, queue.name) / (r.job_name + extension(queue.format)), ec);
}

int PLOT_set_jqhpgl_tol(int tolerance, int ignore_pens, int ignore_labels) {
    auto call = HOST_ENTRY(tolerance, ignore_pens, ignore_labels);
    int status;
    if (call.status(status)) return status;
    // Everything is checked before anything is stored, so a refused call leaves the earlier
    // settings in place.
    if (tolerance < 0 || (ignore_pens != 0 && ignore_pens != 1) || (ignore_labels != 0 && ignore_labels != 1))
        return PLOT_BAD_REQUEST;
    st().compare_tolerance = tolerance;
    st().ignore_pens = ignore_pens == 1;
    st().ignore_labels = ignore_labels == 1;
    return 0;
}

int PLOT_compare_jqhpgl_files(int first, int second, int all, int* differences, int* equal) {
    auto call = HOST_ENTRY(first, second, all);
    call.need(differences, "the differences output");
    call.need(equal, "the equality output");
    *differences = 0;
    *equal = 0;
    int status;
    if (call.status(status)) return status;
    std::string a, b;
    if (!read_channel(first, a) || !read_channel(second, b)) return PLOT_NO_JOB;
    // Ignored instructions are taken out before the lists are paired by position; left in, one
    // extra pen change would shift every pair after it.
    auto keep = [](std::vector<Instruction> list) {
        std::erase_if(list, [](const Instruction& i) {
            return (st().ignore_pens && i.mnemonic == "SP") || (st().ignore_labels && i.mnemonic == "LB");
        });
        return list;
    };
    const std::vector<Instruction> x = keep(parse_hpgl(a)), y = keep(parse_hpgl(b));
    const double tolerance = st().compare_tolerance / 1000.0;
    // The longer list sets the count, so each surplus instruction is a difference: equal
    // beginnings of 12 and 15 instructions give 3. An inserted instruction is not realigned.
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        bool same = i < x.size() && i < y.size() && x[i].mnemonic == y[i].mnemonic && x[i].label == y[i].label &&
                    x[i].numbers.size() == y[i].numbers.size();
        // same is tested first, which keeps the loop from reading past the end of the shorter
        // list. The added 1e-9 absorbs rounding when two values differ by exactly the tolerance.
        for (std::size_t k = 0; same && k < x[i].numbers.size(); ++k)
            same = std::fabs(x[i].numbers[k] - y[i].numbers[k]) <= tolerance + 1e-9;
        if (!same) {
            ++*differences;
            // Without all the count stops at 1, which is enough to settle equality.
            if (!all) break;
        }
    }
    *equal = *differences == 0 ? 1 : 0;
    return 0;
}

}  // extern "C"
