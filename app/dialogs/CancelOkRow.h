#pragma once
// The button row the small value dialogs end with: "Cancel" then "OK" at
// the right, named cancelBtn and okBtn.

class QBoxLayout;
class QPushButton;

struct CancelOkRow {
    QPushButton* cancel;
    QPushButton* ok;
};

CancelOkRow addCancelOkRow(QBoxLayout* layout);
