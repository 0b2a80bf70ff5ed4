/*
 * Builds the error request, captioned with ApplicationTitle(), and hands it to the presenter that
 * is current at that moment.
 */
#include "base/EventGuard.h"

#include "base/Helpers.h"
#include "base/MessagePresenter.h"

void ShowApplicationError(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > u'.')
        text += u'.';
    CurrentMessagePresenter().present({ ApplicationTitle(), text, MessageIcon::Error, MessageButtons::Ok });
}
