#pragma once
// The stack of motor panels under the part lists, without visible tabs. The
// six base pages follow the part-list tabs; entering a deform, path or warp
// edit mode pushes an editing page on top, which its "Finished Editing" pops.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <string>
#include <vector>

class QStackedWidget;

class MotorEditHolderView : public QWidget, public MotorEditHolderInterface {
public:
    explicit MotorEditHolderView(QWidget* parent = nullptr);
    ~MotorEditHolderView() override;

    QWidget* viewWidget() override { return this; }
    void addHolderView(QWidget* panel, const std::string& type) override;
    // Selects the page; a base panel lays itself out again, an editing page is left as it is.
    void setTab(int index) override;
    void setTopTab() override;
    QWidget* getTabSubview(int index) const override;
    QWidget* getTopTabSubview() const override;
    // The page goes and is deleted; a base page is never removed (the main
    // window keeps pointers to those panels for its whole life).
    void removeHolderView(int index) override;
    void removeTopHolderView() override;
    void enableView(bool enable) override;

    int count() const;
    int currentIndex() const;
    std::string typeOf(int index) const;
    QStackedWidget* getTabView() const { return tab_view; }

private:
    static bool isBaseType(const std::string& type);

    QStackedWidget* tab_view;
    std::vector<std::string> types_;
};
