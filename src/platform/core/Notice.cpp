/*
 * Keeps one process-wide sink in a function-local static; posting forwards to it, or drops the
 * text when it is empty.
 */
#include "platform/core/Notice.h"

namespace th {
namespace {

NoticeSink& noticeSink() {
    static NoticeSink s;
    return s;
}

}  // namespace

void postPlayerNotice(std::string text, double seconds) {
    if (noticeSink()) noticeSink()(std::move(text), seconds);
}

NoticeSink setNoticeSink(NoticeSink s) {
    NoticeSink old = std::move(noticeSink());
    noticeSink() = std::move(s);
    return old;
}

}  // namespace th
