#pragma once

#include "base/Exception.h"

#include <QString>
#include <exception>
#include <utility>

// The application-wide error display: error box captioned with ApplicationTitle(); a full stop
// is appended when the last character sorts after ".".
void ShowApplicationError(const QString& message);

// Every event handler and slot body of ours runs through this, so that no exception crosses
// Qt's event loop: EAbort is ignored, any other exception goes to ShowApplicationError (one that
// is not ours in Chinese words, with its own text as a detail).
template <class F> void Guarded(F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowApplicationError(e.message());
    } catch (const std::exception& e) {
        ShowApplicationError(QStringLiteral("程序内部错误（%1）").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        ShowApplicationError(QStringLiteral("程序内部错误（未知异常）"));
    }
}
