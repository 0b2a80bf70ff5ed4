/*
 * Reports batch progress. Start stores the total and starts the clock, and Step redraws at most
 * every 100 ms on a terminal or every 5 s otherwise, always drawing the first and the final step.
 * Finish ends the bar's line. Rate and time left come only from the done count and the elapsed
 * milliseconds.
 */
#include "batch/BatchProgress.h"

#include <QTime>

namespace {
constexpr int BarWidth = 30;
constexpr qint64 BarEveryMs = 100;
constexpr qint64 LineEveryMs = 5000;

double Rate(int done, qint64 elapsedMs)
{
    // Records per second: 50 done in 250 ms gives 200, and zero elapsed gives 0.
    return elapsedMs > 0 ? done * 1000.0 / elapsedMs : 0.0;
}

qint64 SecondsLeft(int done, int total, qint64 elapsedMs)
{
    const double rate = Rate(done, elapsedMs);
    // Remaining over rate, rounded: 50 left at 200 per second gives 0.25, which rounds to 0. With
    // no rate yet the result is -1, shown as unknown.
    return rate > 0 ? qint64((total - done) / rate + 0.5) : -1;
}
} // namespace

BatchProgress::BatchProgress(std::FILE* out, bool terminal)
    : FOut(out)
    , FTerminal(terminal)
{
}

void BatchProgress::Start(int total)
{
    FTotal = total;
    FClock.start();
    // -1 makes the next Step draw at once, whatever the clock says.
    FLastShown = -1;
}

void BatchProgress::Step(int done)
{
    const qint64 now = FClock.elapsed();
    // done >= FTotal bypasses the throttle so the last count is always shown.
    if (FLastShown >= 0 && now - FLastShown < (FTerminal ? BarEveryMs : LineEveryMs) && done < FTotal)
        return;
    FLastShown = now;
    if (FTerminal)
        Write(u'\r' + BarText(done, FTotal, now) + QStringLiteral("\x1b[K"));
    else
        Write(LineText(done, FTotal, now) + u'\n');
}

void BatchProgress::Finish()
{
    // Moves past the bar only when one was drawn, so a run with no Step writes nothing.
    if (FTerminal && FLastShown >= 0)
        Write(QStringLiteral("\n"));
}

QString BatchProgress::BarText(int done, int total, qint64 elapsedMs)
{
    // 50 of 100 fills 15 of 30 cells, and a total of 0 fills the whole bar. The product is taken
    // in qint64 so large counts cannot overflow int.
    const int filled = total > 0 ? int(qint64(BarWidth) * done / total) : BarWidth;
    const qint64 left = SecondsLeft(done, total, elapsedMs);
    // Capped at 86399 s (23:59:59) because QTime addSecs wraps around at midnight.
    const QString eta = left < 0 ? QStringLiteral("--:--:--")
                                 : QTime(0, 0).addSecs(int(qMin<qint64>(left, 86399))).toString(u"hh:mm:ss");
    return QStringLiteral("[%1%2] %3/%4  %5 条/秒  剩余 %6")
        .arg(QString(filled, u'#'), QString(BarWidth - filled, u'-'))
        .arg(done)
        .arg(total)
        .arg(qRound(Rate(done, elapsedMs)))
        .arg(eta);
}

QString BatchProgress::LineText(int done, int total, qint64 elapsedMs)
{
    const qint64 left = SecondsLeft(done, total, elapsedMs);
    return QStringLiteral("已处理 %1/%2 行，%3 条/秒，预计剩余 %4")
        .arg(done)
        .arg(total)
        .arg(qRound(Rate(done, elapsedMs)))
        .arg(left < 0 ? QStringLiteral("未知") : QStringLiteral("%1 秒").arg(left));
}

void BatchProgress::Write(const QString& text)
{
    std::fputs(text.toUtf8().constData(), FOut);
    std::fflush(FOut);
}
