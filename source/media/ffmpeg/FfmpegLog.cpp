/*
 * Catches what FFmpeg logs, keeps the last error of the calling thread and joins it to the text of
 * an error code.
 */
#include "FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C"
{
#include <libavutil/avutil.h>
}

namespace
{
thread_local std::string lastLoggedError;

void keepLastError(void*, int level, const char* format, va_list arguments)
{
    // FFmpeg's levels fall as severity rises, so this drops warnings and chatter.
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (!text.empty())
        lastLoggedError = text;
}
} // namespace

void FfmpegLog::quieten()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(keepLastError); });
}

void FfmpegLog::forget()
{
    lastLoggedError.clear();
}

std::string FfmpegLog::describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::string reason = text;
    // Gives "logged text (code's text)", or the code's text alone when nothing different was
    // logged. Clearing afterwards keeps the message out of the next description.
    if (!lastLoggedError.empty() && lastLoggedError != reason)
        reason = lastLoggedError + " (" + reason + ")";
    lastLoggedError.clear();
    return reason;
}
