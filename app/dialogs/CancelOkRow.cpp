/*
 * Builds the row as its own horizontal layout, appends it below whatever the given layout already
 * holds, and returns both buttons so the caller connects them.
 */
#include "app/dialogs/CancelOkRow.h"

#include <QBoxLayout>
#include <QPushButton>

CancelOkRow addCancelOkRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cancelBtn");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("okBtn");
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return {cancel, ok};
}
