#include "app/dialogs/registerDialogWindows.h"

#include "app/shell/UtilityWindowFactories.h"

void registerDialogWindows() {
}
