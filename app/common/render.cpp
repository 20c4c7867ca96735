/*
 * Switches frame production off and on, with the shared throttler holding back a pause; both
 * switches return early when the state already matches, so repeated calls neither reach the
 * control nor log.
 */
#include "common/render.h"

#include "common/common_print.h"
#include "common/throttler.h"

namespace ostrune {

Render& render() {
    static Render instance;
    return instance;
}

void Render::pause() {
    throttler().call(
        FunctionTag::renderPause, [this] { doPause(); }, std::chrono::seconds(5));
}

void Render::resume() {
    throttler().cancel(FunctionTag::renderPause);
    doResume();
}

void Render::active() {
    // The order matters: resume cancels the waiting pause, so calling it last would cancel the new
    // one.
    resume();
    pause();
}

void Render::doPause() {
    if (_paused)
        return;
    _paused = true;
    if (_control)
        _control->stopFrames();
    commonPrint().log(QStringLiteral("pause"));
}

void Render::doResume() {
    if (!_paused)
        return;
    _paused = false;
    if (_control) {
        _control->startFrames();
        _control->requestFrame();
    }
    commonPrint().log(QStringLiteral("resume"));
}

}  // namespace ostrune
