#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal in the thread that installed them: the handler only writes a
// byte to a pipe that a socket notifier reads. The second of these signals ends the process in the
// handler itself with CutShortExit, whatever the event loop is doing. One per process.
class StopSignals : public QObject {
    Q_OBJECT
public:
    static constexpr int CutShortExit = 1;

    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override; // the signals' default actions again

    // false and *error when the pipe or the handlers cannot be set up.
    bool install(QString* error);

signals:
    void stopRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier = nullptr;
};
