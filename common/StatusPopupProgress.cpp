/*
 * Passes the start and end of progress on to the status popup, which also runs the busy cursor.
 */
#include "common/StatusPopupProgress.h"

#include "common/TfmStatus.h"

void StatusPopupProgress::Started(const QString& text)
{
    TfmStatus::ShowStatus(text);
}

void StatusPopupProgress::Finished()
{
    TfmStatus::HideStatus();
}
