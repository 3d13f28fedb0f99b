/*
 * Builds a right-aligned Cancel-then-OK row under a layout and connects each button to its
 * handler. The handlers are moved into the connections, which end when the context object is
 * destroyed. Cancel is never auto-default, so pressing Return does not trigger it.
 */
#include "app/dialogs/SheetButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

std::pair<QPushButton*, QPushButton*> addOkCancelButtons(QBoxLayout* layout, QObject* context,
                                                         std::function<void()> ok, std::function<void()> cancel,
                                                         bool okIsDefault) {
    auto* row = new QHBoxLayout;
    auto* cancelButton = new QPushButton("Cancel");
    auto* okButton = new QPushButton("OK");
    okButton->setDefault(okIsDefault);
    okButton->setAutoDefault(okIsDefault);
    cancelButton->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(okButton);
    layout->addLayout(row);
    QObject::connect(okButton, &QPushButton::clicked, context, [ok = std::move(ok)] { ok(); });
    QObject::connect(cancelButton, &QPushButton::clicked, context, [cancel = std::move(cancel)] { cancel(); });
    return {okButton, cancelButton};
}
