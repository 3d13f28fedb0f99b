#include "app/glviews/GLViewTicker.h"

#include "app/glviews/GLRenderViewBase.h"

#include <algorithm>
#include <cmath>

GLViewTicker& GLViewTicker::shared() {
    static GLViewTicker* ticker = new GLViewTicker;
    return *ticker;
}

GLViewTicker::GLViewTicker() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        // A timer that fires a little early must not tick twice for one refresh.
        const long long refresh = refreshIndexNow();
        if (refresh >= nextRefresh_) {
            tick();
            nextRefresh_ = refresh + 1;
        }
        scheduleNext();
    });
}

void GLViewTicker::addView(GLRenderViewBase* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) {
        views_.push_back(view);
    }
    scheduleNext();
}

void GLViewTicker::removeView(GLRenderViewBase* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (views_.empty()) {
        timer_.stop();
    }
}

void GLViewTicker::tick() {
    ++ticks_;
    // A view may go away while another's tick runs a nested event loop.
    const std::vector<GLRenderViewBase*> views = views_;
    for (GLRenderViewBase* view : views) {
        if (std::find(views_.begin(), views_.end(), view) != views_.end()) {
            view->onTick();
        }
    }
}

void GLViewTicker::setTimerEnabled(bool enabled) {
    timerEnabled_ = enabled;
    if (!enabled) {
        timer_.stop();
    } else {
        scheduleNext();
    }
}

void GLViewTicker::scheduleNext() {
    if (!timerEnabled_ || views_.empty() || timer_.isActive()) {
        return;
    }
    // Aimed at the start of the next refresh (a multiple of 1/60 s), so the
    // rate stays 60 Hz although the timer counts whole milliseconds; a late
    // timer drops the refreshes it missed rather than catching up.
    const double period = 1000.0 / kRefreshHz;
    const double now = elapsedMs();
    nextRefresh_ = std::max(nextRefresh_, refreshIndexNow() + 1);
    const double next = static_cast<double>(nextRefresh_) * period;
    timer_.start(std::max(0, static_cast<int>(std::ceil(next - now))));
}

double GLViewTicker::elapsedMs() {
    if (!clock_.isValid()) {
        clock_.start();
    }
    return static_cast<double>(clock_.nsecsElapsed()) / 1e6;
}

long long GLViewTicker::refreshIndexNow() {
    return static_cast<long long>(std::floor(elapsedMs() * kRefreshHz / 1000.0));
}
