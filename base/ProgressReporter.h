#pragma once

#include <QString>

// How a long blocking operation below the user interface tells the operator that it is busy; the
// program shows the status popup. Without a reporter nothing is shown.
class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    // Shows text while the operation runs; a message box may be raised before Finished.
    virtual void Started(const QString& text) = 0;
    virtual void Finished() = 0;
};

// nullptr shows nothing. The caller keeps ownership.
void SetProgressReporter(ProgressReporter* reporter);
ProgressReporter& CurrentProgressReporter();
