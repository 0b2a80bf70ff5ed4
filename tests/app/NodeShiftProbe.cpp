// nodeshift_probe [--config FILE] [--quit]
// Prints "shown <title>", "minimized", "restored" and "box <icon>|<caption>|<text>" lines.
#include "app/RunNodeShift.h"
#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "base/MessagePresenter.h"
#include "config/TSysConfig.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <cstdio>

namespace {

// Flushed at once, so a process reading the output sees each line as soon as it happens.
void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class PrintedMessages : public MessagePresenter {
public:
    // Nothing appears on screen; each box becomes one printed line.
    bool present(const MessageRequest& request) override
    {
        // Indexed by the icon's integer value, so this list follows the order of the icon
        // enumeration.
        static const char* icons[] = { "Information", "Warning", "Error", "Question" };
        QString text = request.text;
        // Line breaks are escaped so each box stays on one output line; a text "a", newline, "b"
        // prints as a\nb.
        text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        print(QStringLiteral("box %1|%2|%3")
                  .arg(QString::fromLatin1(icons[int(request.icon)]), request.caption, text));
        return true;
    }
};

// Minimizes itself once shown and again after every restore, so that each activation shows.
class ProbeWindow : public QWidget {
public:
    explicit ProbeWindow(bool quitWhenShown)
        : FQuit(quitWhenShown)
    {
        Guarded([] { SetApplicationTitle(SysConfig()->GetApplicationTitle()); });
        // The title is printed on the first show, which shows the title the configuration gave.
        setWindowTitle(ApplicationTitle());
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // Only the first show is reported; later shows come from restores.
        if (FShown)
            return;
        FShown = true;
        print(QStringLiteral("shown ") + windowTitle());
        // Deferred to the event loop, so the show finishes before the window quits or minimizes.
        QTimer::singleShot(0, this, [this] { FQuit ? QApplication::quit() : showMinimized(); });
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange)
            return;
        // Only transitions print: a state change that leaves minimized as it was prints nothing.
        const bool wasMinimized
            = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        if (isMinimized() && !wasMinimized) {
            print(QStringLiteral("minimized"));
        } else if (!isMinimized() && wasMinimized) {
            print(QStringLiteral("restored"));
            // after the activation that follows the restore has been handled
            QTimer::singleShot(300, this, [this] { showMinimized(); });
        }
    }

private:
    // Set by --quit: the probe ends after the first show instead of minimizing.
    bool FQuit;
    bool FShown = false;
};

} // namespace

int main(int argc, char* argv[])
{
    bool quit = false;
    // Arguments it does not know are skipped here; all of argv still goes to RunNodeShift.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        // A --config with no value after it is ignored.
        if (arg == "--config" && i + 1 < argc)
            SetSysConfigFileName(QString::fromLocal8Bit(argv[++i]));
        else if (arg == "--quit")
            quit = true;
    }
    PrintedMessages boxes;
    // Every message box the application asks for is printed instead of shown.
    SetMessagePresenter(&boxes);
    AppParts parts = NodeShiftParts();
    // Only the main window is replaced; the other parts stay as NodeShiftParts builds them.
    parts.createMainWindow = [quit] { return std::make_unique<ProbeWindow>(quit); };
    return RunNodeShift(argc, argv, parts);
}
