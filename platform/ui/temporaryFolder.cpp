/*
 * Hands out one private temporary directory per process, or empty text.
 */
#include "platform/ui/temporaryFolder.h"

#include <QTemporaryDir>

std::string temporaryFolder() {
    static QTemporaryDir folder;
    return folder.isValid() ? folder.path().toStdString() : std::string();
}
