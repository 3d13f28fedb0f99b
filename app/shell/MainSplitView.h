#pragma once
// A split view of the main window. Its subviews never collapse, and the outer
// split views of the three modes keep the divider at most (window width -
// 450) from the left, so the panels on the right keep their room.

#include <QSplitter>

class MainSplitView : public QSplitter {
public:
    // The outer split views' limit: the divider stays this far from the right.
    static constexpr int kRightPanelRoom = 450;

    MainSplitView(const QString& name, Qt::Orientation orientation, bool limitDivider, QWidget* parent = nullptr);

    // The largest divider position a drag may reach: the proposed position,
    // lowered to (window width - 450) for a limited split view.
    int constrainMaxCoordinate(int proposedPosition) const;
    // Places the divider programmatically (no drag limit), position measured
    // from the left or top edge.
    void setDividerPosition(int position, int index = 0);
    int dividerPosition(int index = 0) const;
    bool isDividerLimited() const { return limitDivider_; }

protected:
    QSplitterHandle* createHandle() override;

private:
    bool limitDivider_;
};
