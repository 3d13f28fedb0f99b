#pragma once
// What the export windows share: reaching the other utility windows, and
// the steps around an export job that switches clips in the document.

#include <mutex>

class QObject;
class WindowController;

// The delegate's utility window for the accessor; null without one.
WindowController* utilityWindowOf(const char* accessor);
// Stops the views' drawing and answers the animate view's draw lock (null
// without a main window), which the job's worker then holds.
std::timed_mutex* beginDocumentJob();
// After the job: the animate view's character rebuilt for the clip now
// current, the key editors told, and the current mode's view drawing again.
void endDocumentJob(QObject* sender);
