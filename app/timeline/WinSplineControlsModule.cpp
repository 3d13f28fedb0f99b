/*
 * Turns registered motors into rows of curve editors, draws them with NanoVG and passes presses
 * and drags to them. After addInterpolateManager, buildEditors makes one WinSplineKnots row per
 * interpolator name and stacks the rows upward from y = 20. Focus state is held as a holder name,
 * a property name and a raw row pointer, focusedRow. In focus mode, forReachedRows uses that
 * pointer so that drawing and mouse handling reach only that row. Rebuilding the rows clears
 * focusedRow, so refreshFocusedRow or setFocusProperty must run before focus mode shows anything
 * again.
 */
#include "app/timeline/WinSplineControlsModule.h"

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "platform/gl/glHeaders.h"

#include <nanovg.h>

#include <algorithm>
#include <cmath>
#include <sstream>

// In default notation the precision counts significant digits, so 3.14159f with 3 digits gives
// "3.14" and 1234.5f gives "1.23e+03".
std::string floatToStringPrecision(float value, int digits) {
    std::ostringstream out;
    out.precision(digits);
    out << value;
    return out.str();
}

// Tries each concrete motor class in turn; the first successful dynamic_cast decides the kind
// label, and an unmatched manager gets three empty strings.
WinSplineControlsModule::MotorIdentity WinSplineControlsModule::identityOf(interpolatorManager* motor) {
    if (auto* bone = dynamic_cast<meshBonesMotor*>(motor)) {
        return {"BonesMotor", bone->getName(), bone->getTypeName()};
    }
    if (auto* deform = dynamic_cast<meshDeformMotor*>(motor)) {
        return {"DeformMotor", deform->getName(), deform->getTypeName()};
    }
    if (auto* swap = dynamic_cast<meshUVSwapMotor*>(motor)) {
        return {"UVMotor", swap->getName(), swap->getTypeName()};
    }
    if (auto* opacity = dynamic_cast<meshOpacityMotor*>(motor)) {
        return {"OpacityMotor", opacity->getName(), opacity->getTypeName()};
    }
    if (auto* field = dynamic_cast<forceFieldMotor*>(motor)) {
        return {"ForceFieldMotor", field->getName(), field->getTypeName()};
    }
    if (auto* warp = dynamic_cast<meshWarpMotor*>(motor)) {
        return {"WarpMotor", warp->getName(), warp->getTypeName()};
    }
    return {};
}

// Reverses identityOf's kind label: it fetches that kind's manager from EngineAppUtilities and
// looks the name up there. An unknown kind, an absent manager or a missing name gives null.
interpolatorManager* WinSplineControlsModule::findMotor(const std::string& typeName, const std::string& name) {
    if (typeName == "BonesMotor") {
        auto* manager = EngineAppUtilities::getBonesMotorManager();
        return manager != nullptr ? manager->findMotor(name) : nullptr;
    }
    if (typeName == "DeformMotor") {
        auto* manager = EngineAppUtilities::getDeformMotorManager();
        return manager != nullptr ? manager->getMotorByName(name) : nullptr;
    }
    if (typeName == "UVMotor") {
        auto* manager = EngineAppUtilities::getUVMotorManager();
        return manager != nullptr ? manager->getMotorByName(name) : nullptr;
    }
    if (typeName == "OpacityMotor") {
        auto* manager = EngineAppUtilities::getOpacityMotorManager();
        return manager != nullptr ? manager->getMotorByName(name) : nullptr;
    }
    if (typeName == "ForceFieldMotor") {
        auto* manager = EngineAppUtilities::getForceFieldMotorManager();
        return manager != nullptr ? manager->findMotor(name) : nullptr;
    }
    if (typeName == "WarpMotor") {
        auto* manager = EngineAppUtilities::getWarpMotorManager();
        return manager != nullptr ? manager->getMotorByName(name) : nullptr;
    }
    return nullptr;
}

WinSplineControlsModule::WinSplineControlsModule() = default;
WinSplineControlsModule::~WinSplineControlsModule() = default;

// Uses fonts already registered on the context when both exist, since nvgFindFont returns a
// negative id for a missing one. If either is missing, both ids come from ownFonts, so the pair
// always comes from one source.
void WinSplineControlsModule::loadFonts(NVGcontext* vg) {
    if (vg == nullptr) {
        return;
    }
    regularFont = nvgFindFont(vg, "regular");
    boldFont = nvgFindFont(vg, "bold");
    if (regularFont < 0 || boldFont < 0) {
        loadNanoVGFonts(vg, ownFonts);
        regularFont = ownFonts.regular;
        boldFont = ownFonts.bold;
    }
}

// Refuses null and any manager already present, so each motor's rows are built only once; the
// return tells whether it was added.
bool WinSplineControlsModule::addInterpolateManager(interpolatorManager* manager) {
    if (manager == nullptr || std::find(managers.begin(), managers.end(), manager) != managers.end()) {
        return false;
    }
    managers.push_back(manager);
    return true;
}

// Rows hold pointers to the managers, so they are dropped together.
void WinSplineControlsModule::clearInterpolateManagers() {
    managers.clear();
    removeEditors();
}

void WinSplineControlsModule::removeEditors() {
    // focusedRow points into rows and would dangle once they are destroyed.
    focusedRow = nullptr;
    rows.clear();
}

void WinSplineControlsModule::buildEditors() {
    // This also clears focusedRow, so focus is lost after every rebuild until it is looked up
    // again.
    removeEditors();
    for (size_t i = 0; i < managers.size(); ++i) {
        interpolatorManager* manager = managers[i];
        std::vector<std::string> names = manager->getInterpolatorNames();
        // Sorting makes a motor's rows appear in name order, whatever order the manager returns
        // them in.
        std::sort(names.begin(), names.end());
        // The shade alternates per motor, not per row: manager 0 gets 210/255, manager 1 gets
        // 172/255 and manager 2 gets 210/255 again, so neighbouring motors stand apart.
        const float grey = (i % 2 == 0) ? 210.f / 255.f : 172.f / 255.f;
        const MotorIdentity identity = identityOf(manager);
        for (const std::string& name : names) {
            basicInterpolator* interpolator = manager->getInterpolator(name);
            // A name that no longer resolves gets no row.
            if (interpolator == nullptr) {
                continue;
            }
            auto row = std::make_unique<WinSplineKnots>();
            row->setName(name);
            row->setTypeName(identity.typeName);
            row->setHolderName(identity.holderName);
            row->setSpecificTypeName(identity.specificTypeName);
            row->setManager(manager);
            row->setInterpolator(interpolator);
            row->setBackgroundColour(grey, grey, grey);
            row->rebuildCells();
            row->setSize(kRowWidth, kRowHeight);
            rows.push_back(std::move(row));
        }
    }
    stackRows();
}

// With three rows 100 high, the origins are 20, 120 and 220, so the first row sits at the bottom,
// just above the 20-high frame strip.
void WinSplineControlsModule::stackRows() {
    float y = kFirstRowY;
    for (auto& row : rows) {
        row->origin = {0.f, y};
        y += row->getHeight();
    }
}

void WinSplineControlsModule::updateScaleHeight(float factor) {
    for (auto& row : rows) {
        // Height is linear in the factor: 0 gives 100, 0.5 gives 260 and 1 gives 420. Rows are
        // restacked afterwards because their positions depend on the heights.
        row->setSize(row->getWidth(), 320.f * factor + 100.f);
    }
    stackRows();
}

void WinSplineControlsModule::setEditorsZoomAndScroll(float scroll, float cellWidth) {
    // All rows get the same scroll and cell width, which keeps them aligned in time; drawFramesUI
    // and timeMarkerX read only the first row's cells.
    for (auto& row : rows) {
        row->setScroll(scroll);
        row->setScale(cellWidth);
        row->rebuildCells();
    }
}

void WinSplineControlsModule::setVerticalScroll(float value) {
    if (rows.empty()) {
        return;
    }
    // A value of 1000 gives no scroll, and so does any value above about 990. A value of 500 with
    // 4 rows 100 high gives c = 0.5 and a scroll of -200, which shifts every row down 200. Only
    // the first row's height is used.
    float c = 1.f - value / 1000.f;
    if (c < 0.01f) {
        c = 0.f;
    }
    verticalScroll = -(c * static_cast<float>(rows.size()) * rows.front()->getHeight());
}

// Highlights every row of the named motor, clears the highlight on all other rows, then focuses
// that motor.
void WinSplineControlsModule::highlightMotor(const std::string& motorName) {
    for (auto& row : rows) {
        row->setHighlighted(row->getHolderName() == motorName);
    }
    setFocusHolder(motorName);
}

void WinSplineControlsModule::setViewMode(int mode, const std::string& motorName) {
    viewMode = mode;
    if (!motorName.empty()) {
        setFocusHolder(motorName);
    }
}

void WinSplineControlsModule::setFocusHolder(const std::string& motorName) {
    focusHolder = motorName;
    // The focus moves to the holder's first row, which is its first name in sorted order. If the
    // holder has no rows, focusProperty and focusedRow keep their old values.
    const std::vector<WinSplineKnots*> holderRows = getFocusHolderEditors();
    if (!holderRows.empty()) {
        focusProperty = holderRows.front()->getName();
        focusedRow = findFocusEditor();
    }
}

void WinSplineControlsModule::setFocusProperty(const std::string& propertyName) {
    focusProperty = propertyName;
    focusedRow = findFocusEditor();
}

void WinSplineControlsModule::refreshFocusedRow() {
    // focusedRow may point at a destroyed row, so it is only compared by address, never
    // dereferenced, before being looked up again by name.
    const bool present = std::any_of(rows.begin(), rows.end(), [this](const auto& row) { return row.get() == focusedRow; });
    if (rows.empty() || !present) {
        focusedRow = nullptr;
        setFocusProperty(focusProperty);
    }
}

std::vector<WinSplineKnots*> WinSplineControlsModule::getFocusHolderEditors() const {
    std::vector<WinSplineKnots*> result;
    for (const auto& row : rows) {
        if (row->getHolderName() == focusHolder) {
            result.push_back(row.get());
        }
    }
    return result;
}

// Null when the holder or the property no longer has a row.
WinSplineKnots* WinSplineControlsModule::findFocusEditor() const {
    for (const auto& row : rows) {
        if (row->getHolderName() == focusHolder && row->getName() == focusProperty) {
            return row.get();
        }
    }
    return nullptr;
}

template <class Fn>
void WinSplineControlsModule::forReachedRows(Fn&& fn) {
    // The focused row is drawn and hit-tested in the first row's slot: it borrows that y for the
    // call and gets its own y back afterwards, so the stacked layout stays intact. With no focused
    // row, nothing is reached.
    if (viewMode == kModeFocus) {
        if (focusedRow == nullptr || rows.empty()) {
            return;
        }
        const float ownY = focusedRow->origin.y;
        focusedRow->origin.y = rows.front()->origin.y;
        fn(*focusedRow);
        focusedRow->origin.y = ownY;
        return;
    }
    for (auto& row : rows) {
        fn(*row);
    }
}

void WinSplineControlsModule::drawRow(NVGcontext* vg, WinSplineKnots& row, float viewWidth) {
    // Each row gets its own GL viewport in framebuffer pixels, with its origin lowered by the
    // scroll. For example, y 120 with scroll -200 and ratio 2 gives viewport y -160.
    row.setContext(vg);
    glViewport(static_cast<int>(row.origin.x * pixelRatio), static_cast<int>((row.origin.y + verticalScroll) * pixelRatio),
               static_cast<int>(viewWidth * pixelRatio), static_cast<int>(row.getHeight() * pixelRatio));
    // Width follows the view on every draw, while height stays as updateScaleHeight set it.
    row.setSize(viewWidth, row.getHeight());
    nvgBeginFrame(vg, viewWidth, row.getHeight(), pixelRatio);
    row.draw();
    nvgEndFrame(vg);
    // The title is drawn in a second frame after the body has been flushed, so it lands on top.
    nvgBeginFrame(vg, viewWidth, row.getHeight(), pixelRatio);
    row.drawTitle();
    nvgEndFrame(vg);
}

void WinSplineControlsModule::drawEditors(NVGcontext* vg, float viewWidth, float viewHeight) {
    if (vg == nullptr) {
        return;
    }
    if (viewMode == kModeAll) {
        for (auto& row : rows) {
            // With view height 300, a row at 20 that is 100 high and scroll -200, the row spans
            // -180 to -80 and is skipped. Culling only happens in all-rows mode.
            const float bottom = row->origin.y + verticalScroll;
            // Rows wholly below or above the view cost nothing.
            if (viewHeight > 0.f && (bottom + row->getHeight() < 0.f || bottom > viewHeight)) {
                continue;
            }
            drawRow(vg, *row, viewWidth);
        }
        return;
    }
    forReachedRows([&](WinSplineKnots& row) { drawRow(vg, row, viewWidth); });
}

void WinSplineControlsModule::drawFramesUI(NVGcontext* vg, float viewWidth, float zoomValue) {
    if (vg == nullptr || rows.empty()) {
        return;
    }
    // The strip is painted in every case, but labels need a = zoom + 5 to reach the font size.
    // Zoom 5 gives 10, so no labels appear. Zoom 20 gives 25 at size 15 with every fifth cell
    // labelled. Zoom 50 gives 55 at size 25 with every cell labelled.
    const float a = zoomValue + 5.f;
    nvgBeginPath(vg);
    nvgRect(vg, 0.f, 0.f, viewWidth, 20.f);
    nvgFillColor(vg, nvgRGBA(45, 45, 45, 255));
    nvgFill(vg);
    const float fontSize = a < 50.f ? 15.f : 25.f;
    if (a < fontSize) {
        return;
    }
    const WinSplineKnots& first = *rows.front();
    const std::vector<std::pair<int, float>> cells = first.getCells();
    const float offset = first.getScrollOffset();
    nvgFontSize(vg, fontSize);
    nvgFontFace(vg, "bold");
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    for (size_t i = 0; i < cells.size(); ++i) {
        if (a < 50.f && i % 5 != 0) {
            continue;
        }
        // This is the centre of cell i after scrolling. Labels left of 200 are skipped, and the
        // loop stops once a label is more than a cell past the right edge, which treats the cells
        // as ordered left to right.
        const float x = first.getScale() / 2.f + cells[i].second + offset;
        if (x < 200.f) {
            continue;
        }
        if (x > viewWidth + first.getScale()) {
            break;
        }
        nvgText(vg, x, 10.f, std::to_string(cells[i].first).c_str(), nullptr);
    }
}

float WinSplineControlsModule::timeMarkerX() const {
    if (rows.empty()) {
        return -1.f;
    }
    const WinSplineKnots& first = *rows.front();
    const std::vector<std::pair<int, float>> cells = first.getCells();
    // Cells count from the start of the playback range: a range starting at 10 with current frame
    // 13 gives cell 3.
    const long index =
        static_cast<long>(EngineAppUtilities::getCurrentFrame()) - EngineAppUtilities::getPlaybackRange().first;
    if (index < 0 || index >= static_cast<long>(cells.size())) {
        return -1.f;
    }
    return first.getScale() / 2.f + first.getScrollOffset() + cells[static_cast<size_t>(index)].second;
}

void WinSplineControlsModule::drawTimeMarker(NVGcontext* vg, float viewHeight) {
    const float x = timeMarkerX();
    // A negative x from timeMarkerX also falls under the 210 cutoff, so one test covers both
    // cases.
    if (vg == nullptr || x < 210.f) {
        return;
    }
    nvgFillColor(vg, nvgRGBA(165, 165, 0, 105));
    nvgBeginPath(vg);
    nvgRect(vg, x - 2.5f, 0.f, 5.f, viewHeight);
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, x, 10.f, 10.f);
    nvgFill(vg);
}

void WinSplineControlsModule::drawMessage(NVGcontext* vg, float viewWidth, float viewHeight) {
    // mouseDragged sets the message to the dragged point's value and clears it on release.
    if (vg == nullptr || message.empty()) {
        return;
    }
    const float x = viewWidth / 2.f - 25.f;
    const float y = viewHeight / 2.f - 15.f;
    nvgTextAlign(vg, NVG_ALIGN_CENTER);
    nvgFontSize(vg, 30.f);
    nvgFontFace(vg, "regular");
    float bounds[4] = {0.f, 0.f, 0.f, 0.f};
    nvgTextBoxBounds(vg, x, y, 5.f, message.c_str(), nullptr, bounds);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 80));
    nvgStrokeWidth(vg, 2.f);
    nvgFillColor(vg, nvgRGBA(75, 75, 75, 105));
    nvgBeginPath(vg);
    nvgRoundedRect(vg, bounds[0], bounds[1], 0.35f * bounds[2], 30.f, 8.f);
    nvgFill(vg);
    nvgStroke(vg);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 150));
    nvgFontBlur(vg, 0.5f);
    nvgTextBox(vg, x, y, 100.f, message.c_str(), nullptr);
    // The blur is reset so later text on this context is drawn sharp.
    nvgFontBlur(vg, 0.f);
}

void WinSplineControlsModule::mouseDown(const glm::vec2& p, float boxWidth, float boxHeight,
                                        float verticalScrollValue) {
    forReachedRows([&](WinSplineKnots& row) {
        // The selection box ends at the press point, reaching boxWidth left and boxHeight down
        // from it; each reached row selects cells in the box, then tries to pick a point at p.
        row.selectCellsInBox(glm::vec2(p.x - boxWidth, p.y - boxHeight), p, true, verticalScrollValue);
        row.pickPoint(p, verticalScrollValue);
    });
}

WinSplineControlsModule::DragFlags WinSplineControlsModule::mouseDragged(const glm::vec2& screenPoint,
                                                                         bool leftButtonHeld) {
    DragFlags flags;
    // When no point is being dragged, the gesture becomes a time selection, and the timer is kept
    // while the left button is held.
    if (!dragging) {
        flags.timeSelect = true;
        flags.keepTimer = leftButtonHeld;
        flags.redraw = true;
        return flags;
    }
    // Both coordinates count upward, so moving the mouse up raises the value.
    const float dx = screenPoint.x - lastMousePoint.x;
    const float dy = screenPoint.y - lastMousePoint.y;
    int moved = 0;
    // Moves under 0.001 on both axes skip the rows, but lastMousePoint is still updated.
    if (std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f) {
        forReachedRows([&](WinSplineKnots& row) {
            // With dx 4, dy -2 and factors (0.5, 0.1), the point moves by (2, -0.2).
            const auto [fx, fy] = row.getDragFactors();
            if (row.moveSelectedPoint(dx * fx, dy * fy)) {
                ++moved;
            }
            if (row.getSelectedIndex() >= 0) {
                // Shows y to 3 significant digits, so 0.123456 becomes "0.123"; if several rows
                // have a selection, the last one wins.
                message = floatToStringPrecision(row.getSelectedPoint().y, 3);
            }
        });
    }
    lastMousePoint = screenPoint;
    if (leftButtonHeld) {
        flags.keepTimer = true;
    } else {
        flags.finish = true;
        message.clear();
    }
    flags.redraw = true;
    if (moved > 0) {
        // Only set here, never cleared, so it stays true after any moved point.
        changed = true;
    }
    return flags;
}

int WinSplineControlsModule::countSelectedCells() {
    int total = 0;
    // A row with exactly one selected frame records that frame and its index in rows. With several
    // such rows the last one wins, and when no row has exactly one, both fields keep their earlier
    // values.
    auto countRow = [&](WinSplineKnots& row, int index) {
        const std::vector<int> frames = row.getSelectedCellFrames();
        if (frames.size() == 1) {
            singleFrame = frames.front();
            singleRow = index;
        }
        total += static_cast<int>(frames.size());
    };
    if (viewMode == kModeFocus) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].get() == focusedRow) {
                countRow(*rows[i], static_cast<int>(i));
            }
        }
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            countRow(*rows[i], static_cast<int>(i));
        }
    }
    return total;
}
