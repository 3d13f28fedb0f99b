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
        tick();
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
    if (!clock_.isValid()) {
        clock_.start();
    }
    // Aimed at the next multiple of 1/60 s, so the rate stays 60 Hz even though
    // the timer counts whole milliseconds.
    const double period = 1000.0 / kRefreshHz;
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    const double next = (std::floor(now / period) + 1.0) * period;
    timer_.start(std::max(1, static_cast<int>(std::lround(next - now))));
}
