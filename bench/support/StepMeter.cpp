/*
 * Takes wall time, CPU time and peak resident memory for this process and, when the pid given is
 * positive, for a server process, reading the Linux /proc files and the process CPU clock. Start()
 * restarts the peaks and records CPU baselines, Stop() subtracts those baselines from fresh
 * readings, and Print() writes one tab-separated "@step" line. The peaks are read only at print
 * time, so they cover everything since the last ResetPeak. Measure() repeats the work, keeps each
 * run's figures and prints the run of median wall time.
 */
#include "bench/support/StepMeter.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

StepMeter::StepMeter(qint64 serverPid)
    : FServerPid(serverPid)
{
}

void StepMeter::Start()
{
    // The peaks are restarted before the baselines are taken, so the figures of a step start
    // together.
    ResetPeak(QCoreApplication::applicationPid());
    if (FServerPid > 0) {
        ResetPeak(FServerPid);
        FServerCpuMs = ProcessCpuMs(FServerPid);
    }
    FCpuNs = OwnCpuNs();
    FWall.start();
}

StepMeter::Run StepMeter::Stop() const
{
    // A server CPU of -1 marks "no server"; Print() writes "-" in its place rather than using it.
    return { WallMs(), (OwnCpuNs() - FCpuNs) / 1e6,
        FServerPid > 0 ? double(ProcessCpuMs(FServerPid) - FServerCpuMs) : -1.0 };
}

void StepMeter::Report(const QString& step, int goods) const
{
    Print(step, goods, Stop());
}

void StepMeter::Print(const QString& step, int goods, const Run& run) const
{
    // The peak is read now, not in Stop(), so it covers the whole time since the last reset,
    // including printing.
    const double peak = StatusKb(QCoreApplication::applicationPid(), "VmHWM:") / 1024.0;
    QString server = QStringLiteral("-\t-");
    if (FServerPid > 0)
        server = QStringLiteral("%1\t%2")
                     .arg(run.serverCpuMs, 0, 'f', 0)
                     .arg(StatusKb(FServerPid, "VmHWM:") / 1024.0, 0, 'f', 0);
    std::printf("@step\t%s\t%d\t%.1f\t%.1f\t%.0f\t%s\n", qPrintable(step), goods, run.wallMs, run.cpuMs, peak,
        qPrintable(server));
    std::fflush(stdout);
}

void StepMeter::Measure(const QString& step, int goods, int runs, const std::function<void()>& before,
    const std::function<void()>& work)
{
    std::vector<Run> done;
    // The peaks are restarted once for all runs, so the printed peak is that of the heaviest run.
    ResetPeak(QCoreApplication::applicationPid());
    if (FServerPid > 0)
        ResetPeak(FServerPid);
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        // The baselines are taken after before(), so the preparation is left out of the CPU and
        // wall figures.
        FCpuNs = OwnCpuNs();
        FServerCpuMs = FServerPid > 0 ? ProcessCpuMs(FServerPid) : 0;
        FWall.start();
        work();
        done.push_back(Stop());
    }
    // Sorted by wall time only, so the CPU figures printed are those of the median-wall run. For
    // an even count index size/2 is the upper middle run: with 4 runs it is the third fastest.
    std::sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return a.wallMs < b.wallMs; });
    Print(step, goods, done[done.size() / 2]);
}

void StepMeter::Figure(const QString& name, int goods, double value, const QString& unit)
{
    std::printf("@figure\t%s\t%d\t%.1f\t%s\n", qPrintable(name), goods, value, qPrintable(unit));
    std::fflush(stdout);
}

qint64 StepMeter::StatusKb(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void StepMeter::ResetPeak(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 StepMeter::OwnCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are joined into one count: 2 s and 500 ns give 2000000500.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// utime + stime, fields 14 and 15 of /proc/<pid>/stat, counted after the command's closing bracket.
qint64 StepMeter::ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in brackets may hold spaces, so splitting starts after the last ")" and its
    // space. Index 0 is then field 3, which puts utime (field 14) at index 11 and stime (field 15)
    // at index 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    // Clock ticks become milliseconds: 250 ticks at 100 ticks per second give 2500 ms.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

double StepMeter::Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // Takes a sorted copy: {7, 1, 5} gives 5, and {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
