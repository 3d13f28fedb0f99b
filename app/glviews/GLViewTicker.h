#pragma once
// The one display refresh every OpenGL view follows: a precise timer at 60 Hz
// whose ticks go to each registered view in turn. A view decides on each tick
// whether it draws (GLRenderViewBase::onTick). Tests stop the timer and call
// tick() themselves.

#include "platform/gl/glHeaders.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class GLRenderViewBase;

class GLViewTicker : public QObject {
public:
    static constexpr double kRefreshHz = 60.0;

    static GLViewTicker& shared();

    void addView(GLRenderViewBase* view);
    void removeView(GLRenderViewBase* view);
    // One display refresh: every registered view's onTick.
    void tick();
    // The timer runs while a view is registered, unless it was switched off.
    void setTimerEnabled(bool enabled);
    bool isTimerEnabled() const { return timerEnabled_; }
    unsigned long long tickCount() const { return ticks_; }

private:
    GLViewTicker();
    void scheduleNext();
    double elapsedMs();
    // Which 1/60 s refresh the clock is in.
    long long refreshIndexNow();

    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<GLRenderViewBase*> views_;
    unsigned long long ticks_ = 0;
    // The first refresh not ticked yet.
    long long nextRefresh_ = 0;
    bool timerEnabled_ = true;
};
