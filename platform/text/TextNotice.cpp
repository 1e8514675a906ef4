/*
 * Keeps one process-wide notice callback in an atomic; textNotice loads it once per call and calls
 * it only when one is set.
 */
#include "platform/text/TextNotice.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<TextNotice> g_notice = nullptr;

}  // namespace

void setTextNotice(TextNotice notice)
{
    g_notice = notice;
}

void textNotice(const QString& text)
{
    if (const TextNotice notice = g_notice)
        notice(text);
}

}  // namespace platform
