/*
 * Forwards player notices to one process-wide sink, which setNoticeSink swaps; while that is
 * empty, notices are dropped.
 */
#include "platform/core/Notice.h"

namespace th {
namespace {

NoticeSink& sink() {
    static NoticeSink s;
    return s;
}

}  // namespace

void postPlayerNotice(std::string text, double seconds) {
    if (sink()) sink()(std::move(text), seconds);
}

NoticeSink setNoticeSink(NoticeSink s) {
    NoticeSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

}  // namespace th
