#pragma once
// The Cancel and OK buttons at the bottom right of a dialog's sheet.

#include <functional>
#include <utility>

class QBoxLayout;
class QObject;
class QPushButton;

// Appends the row to the layout and connects the buttons (in the context's
// life); returns {OK, Cancel}. A default OK answers Return anywhere in the sheet.
std::pair<QPushButton*, QPushButton*> addOkCancelButtons(QBoxLayout* layout, QObject* context,
                                                         std::function<void()> ok, std::function<void()> cancel,
                                                         bool okIsDefault);
