/*
 * Draws the start screen with QPainter and turns clicks into VXStartResponse calls. initGL builds
 * the content list once from the picture addresses. A loader then hands pixels to setOnlineImage,
 * possibly from another thread, which appends ready copies under readyMutex_. Each render stores
 * the frame size that buttonRect and tileRect lay out from, so the mouse handlers hit-test against
 * the layout of the last frame drawn. Tiles replace the loading text only while exactly kTileCount
 * entries are ready.
 */
#include "app/shell/StartScreenModule.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

// Must match the number of labels in buttonLabels and the cases of the switch in
// mouseButtonCallbackEvent.
const int kButtonCount = 6;
const int kTileCount = 2;

} // namespace

BasicStartScreenModule::BasicStartScreenModule(std::shared_ptr<VXStartResponse> response,
                                               std::vector<std::string> pictureAddresses)
    : response_(std::move(response)), pictureAddresses_(std::move(pictureAddresses)) {}

const std::vector<std::string>& BasicStartScreenModule::buttonLabels() {
    static const std::vector<std::string> labels = {"New Project", "Open Project", "Runtimes",
                                                    "Samples",     "Tutorials",    "Documentation"};
    return labels;
}

// Runs once: after screenReady_ is set, later calls return at once, so neither the content list
// nor the stored size is rebuilt, and afterwards only render updates the size. Entry i gets
// 1-based text, so the first address becomes "Tutorial 1".
void BasicStartScreenModule::initGL(int width, int height, bool) {
    if (screenReady_) {
        return;
    }
    frameWidth_ = width;
    frameHeight_ = height;
    content_.clear();
    for (size_t i = 0; i < pictureAddresses_.size(); ++i) {
        StartScreenOnlineEntry entry;
        entry.pictureAddress = pictureAddresses_[i];
        entry.text = "Tutorial " + std::to_string(i + 1);
        entry.linkAddress = "https://docs.vellix.app/tutorials/" + std::to_string(i + 1) + ".html";
        content_.push_back(std::move(entry));
    }
    screenReady_ = true;
}

std::vector<StartScreenOnlineEntry> BasicStartScreenModule::onlineContent() const {
    return content_;
}

// An out-of-range index is ignored. The entry is copied from content_ and appended, so ready_
// keeps arrival order rather than index order, and a second call for the same index appends
// another copy.
void BasicStartScreenModule::setOnlineImage(int index, std::vector<unsigned char> pixels, int width, int height) {
    if (index < 0 || index >= static_cast<int>(content_.size())) {
        return;
    }
    StartScreenOnlineEntry entry = content_[index];
    entry.pixels = std::move(pixels);
    entry.width = width;
    entry.height = height;
    entry.ready = true;
    // Only ready_ is guarded, and the lock is held just for the append.
    std::lock_guard<std::mutex> lock(readyMutex_);
    ready_.push_back(std::move(entry));
}

std::vector<StartScreenOnlineEntry> BasicStartScreenModule::readyEntries() const {
    std::lock_guard<std::mutex> lock(readyMutex_);
    return ready_;
}

bool BasicStartScreenModule::tilesShown() const {
    std::lock_guard<std::mutex> lock(readyMutex_);
    // Any count other than kTileCount, fewer or more, keeps the loading text; a third image makes
    // three and hides the tiles again.
    if (ready_.size() != static_cast<size_t>(kTileCount)) {
        return false;
    }
    for (const StartScreenOnlineEntry& entry : ready_) {
        if (!entry.ready) {
            return false;
        }
    }
    return true;
}

QRectF BasicStartScreenModule::buttonRect(int index) const {
    const double margin = 20.0;
    // Six equal buttons with seven gaps: an 800-wide frame gives (800 - 140) / 6 = 110, and button
    // 2 starts at 20 + 2 * 130 = 280.
    const double width = (frameWidth_ - margin * (kButtonCount + 1)) / kButtonCount;
    return QRectF(margin + index * (width + margin), frameHeight_ * 0.25, width, 48.0);
}

QRectF BasicStartScreenModule::tileRect(int index) const {
    const double margin = 40.0;
    const double width = (frameWidth_ - margin * (kTileCount + 1)) / kTileCount;
    // Tiles start one margin below the 48-high button row. At 800 x 600 the top is 150 + 48 + 40 =
    // 238, and each tile is 340 wide and 322 high.
    const double top = frameHeight_ * 0.25 + 48.0 + margin;
    return QRectF(margin + index * (width + margin), top, width, frameHeight_ - top - margin);
}

void BasicStartScreenModule::render(QPainter& painter, int width, int height, float) {
    // Stored before any rect is computed, so this frame and the next hit tests share one layout.
    frameWidth_ = width;
    frameHeight_ = height;
    painter.fillRect(QRect(0, 0, width, height), QColor(45, 45, 52));
    painter.setPen(QColor(235, 235, 240));
    QFont title = painter.font();
    title.setPointSizeF(title.pointSizeF() * 2.0);
    // save and restore keep the doubled font away from the buttons and tiles.
    painter.save();
    painter.setFont(title);
    painter.drawText(QRectF(0, 0, width, height * 0.25), Qt::AlignCenter, "Vellix");
    painter.restore();

    for (int i = 0; i < kButtonCount; ++i) {
        const QRectF rect = buttonRect(i);
        painter.fillRect(rect, i == hovered_ ? QColor(90, 110, 160) : QColor(70, 70, 85));
        painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(buttonLabels()[i]));
    }

    if (!tilesShown()) {
        painter.drawText(tileRect(0).united(tileRect(1)), Qt::AlignCenter, "Loading Content...");
        return;
    }
    // ready_ is only ever appended to, so this copy, taken under the lock, has at least kTileCount
    // entries after the check above.
    const std::vector<StartScreenOnlineEntry> tiles = readyEntries();
    for (int i = 0; i < kTileCount; ++i) {
        const QRectF rect = tileRect(i);
        const StartScreenOnlineEntry& entry = tiles[i];
        if (!entry.pixels.empty()) {
            // QImage wraps the entry's buffer without copying it; the buffer stays alive in tiles
            // through drawImage. Each row is width * 4 bytes, matching the RGBA layout.
            const QImage picture(entry.pixels.data(), entry.width, entry.height, entry.width * 4,
                                 QImage::Format_RGBA8888_Premultiplied);
            // The picture leaves the bottom 24 units free for the caption, which is drawn in the
            // last 20.
            painter.drawImage(rect.adjusted(0, 0, 0, -24), picture);
        }
        painter.drawText(QRectF(rect.left(), rect.bottom() - 20, rect.width(), 20), Qt::AlignCenter,
                         QString::fromStdString(entry.text));
    }
}

void BasicStartScreenModule::cursorPosCallbackEvent(double x, double y) {
    cursor_ = QPointF(x, y);
}

bool BasicStartScreenModule::mouseButtonCallbackEvent(int button, int action, int) {
    // Only button 0 on press is taken. The hit test uses cursor_ from cursorPosCallbackEvent, not
    // the point given to mouseMoved.
    if (button != 0 || action != StartScreenKeys::press) {
        return false;
    }
    for (int i = 0; i < kButtonCount; ++i) {
        if (!buttonRect(i).contains(cursor_)) {
            continue;
        }
        // The case order follows buttonLabels, so index 3 is Samples and index 4 is Tutorials.
        switch (i) {
        case 0: response_->runCreateProj(); break;
        case 1: response_->runOpenProj(); break;
        case 2: response_->runShowRuntimes(); break;
        case 3: response_->runShowSamples(); break;
        case 4: response_->runShowTutorials(); break;
        default: response_->runShowDocs(); break;
        }
        return true;
    }
    return false;
}

void BasicStartScreenModule::mouseDown(const QPointF& point) {
    if (!tilesShown()) {
        return;
    }
    for (int i = 0; i < kTileCount; ++i) {
        if (tileRect(i).contains(point)) {
            // i is the position among the ready entries, which is arrival order, not the content_
            // index.
            response_->runOnlineItem(i);
            return;
        }
    }
}

void BasicStartScreenModule::mouseMoved(const QPointF& point) {
    // Reset first, so a pointer outside every button clears the highlight that render draws.
    hovered_ = -1;
    for (int i = 0; i < kButtonCount; ++i) {
        if (buttonRect(i).contains(point)) {
            hovered_ = i;
        }
    }
}
