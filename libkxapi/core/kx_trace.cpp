// The debug trace of a traced routine (see kx_trace.h).
#include "kx_trace.h"

#include <cstdarg>
#include <cstdio>

#include "libkxapi/core/frame.h"

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/support/support.h"

namespace kx {
namespace {

constexpr int kIndentStep = 2;
// The limit is tested before the step is added: 98 goes to 100, 99 to 101, and 100 stays.
constexpr int kIndentMax = 100;

}  // namespace

std::string format_text(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // Measuring the length uses up an argument list, so it works on a copy and leaves ap for the
    // writing pass.
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The extra byte is the string's own terminator; a length of zero or a formatting error gives
    // an empty string.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    va_end(ap);
    return out;
}

namespace {

void emit(const std::string& text) {
    ERROR_lprintf("%s", text.c_str());
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

// The style is kept by reference and the names by pointer, so they must outlive this object.
RoutineTrace::RoutineTrace(const TraceStyle& style, const char* function,
                           const std::function<std::string()>& entry_text, const char* memory_name)
    : style_(style), function_(function), memory_name_(memory_name ? memory_name : function) {
    if (MACH__checking_level < 1) return;
    on_ = RDEBUG_ask_flag(style.token, 1) == 1 && DEBUG_routine(style.module, function) == 1;
    if (on_) {
        // Leaving puts this value back instead of subtracting the step, which would be wrong when
        // the limit kept it from being added.
        saved_indent_ = DEBUG_indentation;
        if (DEBUG_indentation < kIndentMax) DEBUG_indentation += kIndentStep;
        emit(format_text("%*sEntering %s: ", width(), "", function_) + (entry_text ? entry_text() : std::string()) + "\n");
    }
    // The memory check does not depend on on_, so it can run for a routine that writes no trace
    // lines.
    if (style.memory_token && RDEBUG_ask_flag(style.memory_token, 1) == 1) {
        memory_ = true;
        SM_ask_statistics(memory_words_);
    }
}

RoutineTrace::~RoutineTrace() {
    // A trace line or memory check that the host fails to write is noted on
    // its log; the routine's own status stands.
    if (memory_) kx::release([this] { SMDF_debug_check_memory(memory_name_, memory_words_); }, true);
    if (!on_) return;
    if (reached_ || style_.exit_on_every_return)
        kx::release([this] { emit(format_text("%*sLeaving  %s: ", width(), "", function_) + "default exit\n"); }, true);
    // Restored only after the exit line, whose width may come from the raised indentation.
    DEBUG_indentation = saved_indent_;
}

void RoutineTrace::line(int number, const char* text) const {
    if (on_) emit(format_text("%*sLine %d in %s: ", width(), "", number, function_) + text + "\n");
}

// Entered at indentation 4, a routine writes its lines at 6 with raised_width, otherwise at 4.
int RoutineTrace::width() const { return style_.raised_width ? DEBUG_indentation : saved_indent_; }

}  // namespace kx
