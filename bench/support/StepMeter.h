#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

// Measures one step of a benchmark: wall time, CPU time and the peak resident memory of this
// process (the tool) and of a server process, each peak restarted when the step starts. Report()
// prints the figures as one line that scripts/bench-scale gathers into its table:
//   @step <TAB> name <TAB> goods <TAB> wall ms <TAB> tool cpu ms <TAB> tool peak MB
//         <TAB> server cpu ms <TAB> server peak MB
// (server figures are - when there is no server).
class StepMeter {
public:
    explicit StepMeter(qint64 serverPid = 0);

    void Start();
    void Report(const QString& step, int goods) const;
    // Runs before() then work() runs times (the machine is shared) and reports the run of median
    // wall time; the peaks are those of all runs.
    void Measure(const QString& step, int goods, int runs, const std::function<void()>& before,
        const std::function<void()>& work);
    // A figure that is no step (a rate, a ratio): "@figure <TAB> name <TAB> goods <TAB> value <TAB> unit".
    static void Figure(const QString& name, int goods, double value, const QString& unit);
    // The middle of values (the mean of the two middle ones for an even count); 0 for none.
    static double Median(QList<double> values);
    double WallMs() const { return FWall.nsecsElapsed() / 1e6; }

    // Kilobytes of a field of /proc/<pid>/status (VmRSS:, VmHWM:); -1 when unreadable.
    static qint64 StatusKb(qint64 pid, const char* field);
    // Restarts a process's peak (VmHWM) at its present resident size.
    static void ResetPeak(qint64 pid);
    // CPU time used so far by this process, and by another one.
    static qint64 OwnCpuNs();
    static qint64 ProcessCpuMs(qint64 pid);

private:
    struct Run {
        double wallMs;
        double cpuMs;
        double serverCpuMs;
    };
    Run Stop() const;
    void Print(const QString& step, int goods, const Run& run) const;

    qint64 FServerPid;
    QElapsedTimer FWall;
    qint64 FCpuNs = 0;
    qint64 FServerCpuMs = 0;
};
