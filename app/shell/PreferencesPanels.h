#pragma once
// The preferences window: a toolbar with one item per pane switching the
// window's content between the General pane (playback rate, fast rendering,
// bone size, undo and backup limits) and the Colors pane (background colour).
// The panes keep nothing of their own: every value is the engine's
// preference, saved to the user defaults after each change (fast rendering
// excepted, which lasts until the program quits).

#include "platform/ui/windowController.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

// A pane of the preferences window.
class PreferencesPane {
public:
    virtual ~PreferencesPane() = default;
    virtual QString identifier() const = 0;
    virtual QString toolbarItemLabel() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    // The pane's view, built on first use (its controls are null before).
    virtual QWidget* view() = 0;
};

class PreferencesGeneralViewController : public PreferencesPane {
public:
    QString identifier() const override { return "GeneralPreferences"; }
    QString toolbarItemLabel() const override;
    QIcon toolbarItemImage() const override;
    QWidget* view() override;

    // After the view is built: updateUI.
    void awakeFromNib();
    // Fills the controls from the present preferences.
    void updateUI();

    void fpsBtnClick();
    void fastRenderClick();
    void boneSizeClick();
    // Ask for a new limit in an application-modal prompt; a limit below 1
    // is refused with an alert and changes nothing.
    void setUndoLevelClick();
    void setBackupLimitClick();

    QComboBox* getFpsBtn() const;
    QCheckBox* getFastRenderBtn() const;
    QSlider* getBoneSizeSlider() const;
    QPushButton* getSetUndoLevelsBtn() const;
    QPushButton* getBackupLimitBtn() const;

private:
    QPointer<QWidget> view_;
    QPointer<QComboBox> fpsBtn_;
    QPointer<QCheckBox> fastRenderBtn_;
    QPointer<QSlider> boneSizeSlider_;
    QPointer<QPushButton> setUndoLevelsBtn_;
    QPointer<QPushButton> backupLimitBtn_;
};

class PreferencesColourViewController : public PreferencesPane {
public:
    QString identifier() const override { return "ColorPreferences"; }
    QString toolbarItemLabel() const override;
    QIcon toolbarItemImage() const override;
    QWidget* view() override;

    // The well's colour is chosen: it becomes the clear colour and is saved.
    void colorChanged(const QColor& color);
    // The colour the well shows.
    QColor wellColor() const { return wellColor_; }
    QToolButton* getBgColorWell() const;

private:
    void showWellColor();

    QPointer<QWidget> view_;
    QPointer<QToolButton> bgColorWell_;
    QColor wellColor_;
};

class PreferencesWindowController : public WindowController {
public:
    // The panes in toolbar order, and the window's title.
    PreferencesWindowController(std::vector<std::unique_ptr<PreferencesPane>> panes, const QString& title);

    const std::vector<std::unique_ptr<PreferencesPane>>& panes() const { return panes_; }
    PreferencesPane* pane(const QString& identifier) const;
    // Switches the window's content to the pane; false for an unknown one.
    bool selectPane(const QString& identifier);
    QString selectedPane() const;

protected:
    QWidget* loadWindow() override;

private:
    std::vector<std::unique_ptr<PreferencesPane>> panes_;
    QString title_;
    QPointer<QStackedWidget> stack_;
};
