#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// Shows how far a run has come: on a terminal a bar redrawn in place (done/total, records per
// second, time left), otherwise a plain line now and then, so that a log stays readable.
class BatchProgress {
public:
    // terminal: whether out is a terminal.
    BatchProgress(std::FILE* out, bool terminal);

    void Start(int total);
    void Step(int done);
    void Finish();

    // "[#####-----] 50/100  200 条/秒  剩余 00:00:01"; rate and time left from elapsedMs.
    static QString BarText(int done, int total, qint64 elapsedMs);
    // "已处理 50/100 行，200 条/秒，预计剩余 1 秒"
    static QString LineText(int done, int total, qint64 elapsedMs);

private:
    void Write(const QString& text);

    std::FILE* FOut;
    bool FTerminal;
    int FTotal = 0;
    QElapsedTimer FClock;
    qint64 FLastShown = -1;
};
