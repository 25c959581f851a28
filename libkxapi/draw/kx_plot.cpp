// Plots: plot files sent to a queue, queue lists, tolerances, the HP-GL
// comparison and plot requests of the display or of a drawing.
#include <cstring>
#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/apps/plot/plot_queue.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "kx_codes.h"
#include "kx_plot.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr int kQuery = CFI_QUERY_PLAIN;
// The one read status that counts as a complete transfer: add_file submits the job only when the
// reading stopped on this value. A different negative status means the transfer failed.
constexpr int kEndOfFile = -23;
constexpr int kCopies = 50;

// The deleter of held_list, so that a queue list is given back to SM_free even if copying it into
// a string throws.
void free_list(char* list) { SM_free(list); }
using held_list = kx::held<char, free_list>;

// Only '0' to '4' map to their digit, so '3' gives 3; any other character, such as 'x', gives 5.
int queue_status(char c) { return c >= '0' && c <= '4' ? c - '0' : 5; }

// The request's plot, release or delete.
int run_request(int mode, unsigned int drawing, const KX_PLOT_request* request, int* job) {
    int unused = 0;
    // The callers may pass a null job; the number then goes into a local and is dropped.
    if (!job) job = &unused;
    switch (request->action) {
        case KX_PLOT_ACTION_RELEASE: return pltprg_release(request->parameters, job);
        // The delete yields no status, so the request returns 0 and leaves job as it was.
        case KX_PLOT_ACTION_DELETE: pltprg_delete(request->parameters); return 0;
        // Every action but the two above plots. Only here do mode and drawing matter:
        // KX_PLOT_display passes 2 and 0, KX_PLOT_drawing passes 1 and the drawing it found.
        default: return pltprg(mode, drawing, request->parameters, job);
    }
}

// The open file and the job of a transfer: closed and removed on every
// way out that did not submit the job (also when a host error unwinds
// through it towards the caller's own frame).
struct Transfer {
    // Negative means nothing is held. Channel 0 is a valid open file, so the tests are for >= 0.
    int channel = -1;
    int job = -1;
    Transfer() = default;
    // A copy would close the same channel and delete the same job a second time.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // Leaves channel set, so the caller must put it to -1 afterwards or the destructor closes the
    // file again.
    int close() {
        int keep = 0, status = 0;
        if (channel >= 0) fm1400_(&channel, &keep, &status);
        return status;
    }
    ~Transfer() {
        // fm1400_ takes the channel by address and a captured copy is const inside the lambda,
        // hence the local ch.
        if (channel >= 0) kx::release([c = channel] {
            int ch = c, keep = 0, status = 0;
            fm1400_(&ch, &keep, &status);
        });
        if (job > 0) kx::release([j = job] { pqd_jq_delete(j); });
    }
};

// Copies the file record by record into a new job and then submits it. A return before the first
// record is written leaves job_status untouched.
int add_file(const char* file_name, const char* destination, int value1, int value2, int option1, int option2,
             int* job_status) {
    if (!file_name) return kx::param(1);
    if (!destination) return kx::param(2);
    if (!job_status) return kx::param(7);
    pltini_();
    // Must come before the copy into name.text. A name that is too long is reported like a file
    // that does not exist.
    if (std::strlen(file_name) > KX_PLOT_MAX_FILE_NAME) return KX_PLOT_ERR_NO_FILE_FOUND;
    CMSG_t name{};
    name.length = static_cast<int>(std::strlen(file_name));
    std::memcpy(name.text, file_name, static_cast<std::size_t>(name.length));
    int query = kQuery, status = 0;
    fm1500_(&name, &query, &status);
    if (status == 1) return KX_PLOT_ERR_NO_FILE_FOUND;
    if (status != 0) return status;
    Transfer t;
    int mode = 1, channel = 0;
    fm1020_(&name, &mode, &query, &channel);
    if (channel < 0) return channel;
    t.channel = channel;
    const int job = pqd_jq_create(destination);
    if (job < 0) {
        // The caller gets the error of the job creation, whatever the close returns.
        status = t.close();
        t.channel = -1;
        return job;
    }
    t.job = job;
    char buffer[PLOT_RECORD_BYTES];
    int read_status = 0;
    bool written = true;
    for (int record = 0; read_status >= 0; ++record) {
        // Set back to the full record size on each round, because fm1120_ receives its address and
        // the write then uses what it holds.
        int length = PLOT_RECORD_BYTES;
        fm1120_(&t.channel, &record, &length, buffer, &read_status);
        if (read_status < 0) break;
        *job_status = pqd_jq_write(job, record, length, buffer);
        if (*job_status < 0) {
            written = false;
            break;
        }
    }
    status = t.close();
    // plt999_ still needs the channel number after the close, so it is kept here while t.channel
    // is cleared to stop a second close.
    int keep = 0, channel_left = t.channel;
    t.channel = -1;
    plt999_(&channel_left, &keep, &status);
    int result = status;
    if (written && read_status == kEndOfFile) {
        // Carries the job number in and comes back negative when the submission fails; t.job is
        // then still set, so the destructor deletes the job.
        int submitted = job;
        const int copies = kCopies;
        plt998_(destination, value1, value2, &option1, &copies, &option2, &submitted);
        if (submitted < 0) {
            *job_status = submitted;
            // An earlier nonzero status wins over the submission error, which can still be read
            // from job_status.
            if (result == 0) result = submitted;
        } else {
            t.job = -1;  // in the queue now
        }
    } else if (result == 0) {
        // A transfer that stopped: the job goes with the transfer.
        result = written ? read_status : *job_status;
    }
    return result;
}

}  // namespace

extern "C" {

KXAPI int KX_PLOT_add(const char* file_name, const char* destination, int value1, int value2, int option1,
                      int option2, int* job_status) {
    return kx::guarded(
        [&] { return add_file(file_name, destination, value1, value2, option1, option2, job_status); });
}

// On success the caller owns the array and each queue_name in it, which are separate allocations.
// queues is written only when at least one queue was listed.
KXAPI int KX_PLOT_ask_queues(const char* server, int* count, KX_PLOT_queue_info** queues) {
    return kx::frame(
        [&] {
            if (!server) return kx::param(1);
            if (!count) return kx::param(2);
            if (!queues) return kx::param(3);
            return 0;
        },
        [&] {
            int status = 0;
            *count = 0;
            std::string copy;
            bool listed = false;
            {
                held_list list(plt_get_qlist(server, &status));
                if (list) {
                    listed = true;
                    copy = list.get();
                    SM_free(list.release());  // before anything is handed out
                }
            }
            const char* text = copy.c_str();
            // Tested before status: a text that does not start with a star is reported as the
            // server's answer even when status is negative.
            if (listed && text[0] != '*') return static_cast<int>(KX_PLOT_SERVER_ANSWER);
            if (status < 0) return static_cast<int>(KX_PLOT_ERR_CANNOT_CONNECT_PLOT_SERVER);
            // No list and no error is a success with a count of 0.
            if (!listed) return 0;
            int n = 0;
            // Each entry is a star, a status character and a name: "*0abc*3de" counts 2 and gives
            // "abc" with status 0 and "de" with status 3.
            for (const char* p = text; *p; ++p) n += *p == '*';
            auto* out = kx::alloc_array<KX_PLOT_queue_info>(static_cast<std::size_t>(n));
            // Zeroed before Hold takes over, so that leaving halfway through the names hands
            // SM_free null pointers for the rest, not garbage.
            std::memset(out, 0, sizeof(KX_PLOT_queue_info) * static_cast<std::size_t>(n));
            struct Hold {
                KX_PLOT_queue_info* q;
                int n;
                ~Hold() {
                    if (!q) return;
                    kx::release([q = q, n = n] {
                        for (int i = 0; i < n; ++i) SM_free(q[i].queue_name);
                        SM_free(q);
                    });
                }
            } hold{out, n};
            const char* p = text;
            for (int i = 0; i < n; ++i) {
                ++p;  // the "*"
                out[i].queue_status = *p ? queue_status(*p) : 5;
                if (*p) ++p;
                const char* end = std::strchr(p, '*');
                const std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
                out[i].queue_name = kx::dup_string(std::string_view(p, len));
                p += len;
            }
            // Disarms Hold: from here on the array belongs to the caller.
            hold.q = nullptr;
            *count = n;
            *queues = out;
            return 0;
        });
}

KXAPI int KX_PLOT_ask_tolerance(double* tolerance) {
    return kx::frame(
        [&] { return kx::check({{tolerance, 1}}); },
        [&] {
            pltini_();
            *tolerance = plot_ask_tolerance();
            return 0;
        });
}

KXAPI int KX_PLOT_set_tolerance(double tolerance) {
    return kx::frame([&] {
        // Written as a negation so that a NaN is refused too.
        if (!(tolerance > 0)) return static_cast<int>(KX_PLOT_ERR_INVALID_NON_POSITIVE_TOLERANCE);
        pltini_();
        plot_set_tolerance(tolerance);
        return 0;
    });
}

KXAPI int KX_PLOT_set_jqhpgl_tol(int tolerance, int mode, int absolute) {
    return kx::frame([&] { return PLOT_set_jqhpgl_tol(tolerance, mode, absolute); });
}

KXAPI int KX_PLOT_compare_jqhpgl_files(int first, int second, int all, int* differences, int* equal) {
    return kx::frame([&] { return kx::check({{differences, 4}, {equal, 5}}); },
                     [&] { return PLOT_compare_jqhpgl_files(first, second, all, differences, equal); });
}

KXAPI int KX_PLOT_display(const KX_PLOT_request* request, int* job) {
    return kx::frame(kx::no_frame, [&] { return kx::check({{request, 1}}); },
                     [&] { return run_request(2, 0, request, job); });
}

KXAPI int KX_PLOT_drawing(const char* drawing_name, const KX_PLOT_request* request, int* job) {
    return kx::frame(kx::no_frame, [&] { return kx::check({{drawing_name, 1}, {request, 2}}); },
                     [&] {
                         const std::size_t length = std::strlen(drawing_name);
                         if (length > KX_PLOT_MAX_DRAWING_NAME) return static_cast<int>(KX_PLOT_ERR_BAD_DRAWING_NAME);
                         char name[KX_PLOT_MAX_DRAWING_NAME + 1];
                         // foldup_ changes the name in place and the caller's string is const, so
                         // it works on a copy. The length check above leaves room for the
                         // terminator copied here.
                         std::memcpy(name, drawing_name, length + 1);
                         int n = static_cast<int>(length);
                         foldup_(name, &n);
                         const unsigned int drawing = DWG_ask_drawing_by_name(name);
                         // The drawing is looked up whatever the action, so an unknown name also
                         // fails a release or a delete, although these do not use the drawing.
                         if (drawing == 0) return static_cast<int>(KX_PLOT_ERR_BAD_DRAWING_NAME);
                         return run_request(1, drawing, request, job);
                     });
}

}  // extern "C"
