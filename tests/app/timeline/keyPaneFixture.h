#pragma once
// The key pane over FK motors of the document state (tests/EngineCore's key
// rows), driven by the mouse and the scripted alert service, with an animate
// view that counts re-bake requests.

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/KnotEditorView.h"
#include "platform/ui/alertService.h"
#include "tests/EngineCore/document/keyRows.h"
#include "tests/app/shell/fakeViews.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class RecordingAnimateView : public FakeAnimateView {
public:
    void setRecomputeCache(bool flag) override { recomputeRequests += flag ? 1 : 0; }
    int recomputeRequests = 0;
};

class KeyPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyrows::freshState(3);
        EngineAppUtilities::setPlaybackRange(0, 280);
        EngineAppUtilities::setCurrentFrame(0);
        pane = std::make_unique<KnotEditorHolderView>(&view);
        pane->resize(1200, 400);
        // 20-point cells: frames 0 to 44 are in view.
        pane->getZoomSlider()->setValue(15);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }

    void TearDown() override {
        pane.reset();
        EngineAppUtilities::clearCopiedKnots();
        EngineAppUtilities::clearUndoStacks();
    }

    void showMotor(interpolatorManager* motor) {
        if (pane->addInterpolateManager(motor)) {
            pane->createEditorViews();
        }
    }

    // The first row of the motor's property.
    KnotEditorView* row(const std::string& holder, const std::string& property) const {
        for (KnotEditorView* candidate : pane->getEditorViews()) {
            if (candidate->getHolderName() == holder && candidate->getName() == property) {
                return candidate;
            }
        }
        return nullptr;
    }

    // The centre of a row's cell of the frame, in the pane's coordinates.
    QPoint cellCentre(const KnotEditorView* target, int frame) const {
        const int cell = frame - EngineAppUtilities::getPlaybackRange().first;
        const float x = target->getFrameCellData()[static_cast<size_t>(cell)].second + target->getRealScroll() +
                        target->getScale() * 0.5f;
        return target->mapTo(pane.get(), QPoint(static_cast<int>(x), KnotEditorView::kRowHeight / 2));
    }

    void clickCell(const KnotEditorView* target, int frame, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(pane.get(), Qt::LeftButton, modifiers, cellCentre(target, frame));
    }

    void press(const char* buttonName) {
        QToolButton* button = pane->button(buttonName);
        ASSERT_NE(button, nullptr) << buttonName;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The value typed into the next prompt, confirmed with OK.
    void typeIntoNextPrompt(const QString& text) { alerts->promptReplies.push_back({0, text}); }

    RecordingAnimateView view;
    ScopedScriptedAlerts alerts;
    std::unique_ptr<KnotEditorHolderView> pane;
};
