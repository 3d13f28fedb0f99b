/*
 * Provides the flat editing views that paint the engine's clear colour with their caption.
 * paintEvent draws only when the view is active and its draw lock is free; otherwise it fills dark
 * grey. The subclasses only store the flags and modes the shell sets.
 */
#include "app/shell/ShellRenderViews.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/ui/notificationCenter.h"

#include <QColor>
#include <QPainter>

ShellRenderView::ShellRenderView(const QString& className, const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
    setObjectName(className);
    setMinimumSize(64, 64);
    resize(512, 512);
}

void ShellRenderView::setDrawActive(bool active) {
    drawActive_ = active;
    if (active) {
        // Turning drawing off schedules no repaint.
        update();
    }
}

void ShellRenderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // try_to_lock keeps the GUI thread from waiting on a lock held by other code, so the frame is
    // skipped instead.
    std::unique_lock<std::timed_mutex> frame(drawLock_, std::try_to_lock);
    if (!frame.owns_lock() || !drawActive_) {
        painter.fillRect(rect(), QColor(40, 40, 40));
        return;
    }
    // Notifications posted while drawing reach their observers after the frame.
    NotificationCenter::ScopedDrawnFrame drawing;
    float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
    EngineAppUtilities::getClearColor(red, green, blue, alpha);
    const QColor clear = QColor::fromRgbF(red, green, blue);
    painter.fillRect(rect(), clear);
    painter.setPen(QColor(230, 230, 230));
    painter.drawText(rect(), Qt::AlignCenter, caption_);
    // Only fully drawn frames are counted, not skipped ones.
    ++drawnFrames_;
}

TextureGridRenderView::TextureGridRenderView() : ShellRenderView("TextureGridRenderView", "Meshing") {}

BoneRenderView::BoneRenderView() : ShellRenderView("BoneRenderView", "Rig") {}

RigRenderView::RigRenderView() : ShellRenderView("RigRenderView", "Animate") {}
