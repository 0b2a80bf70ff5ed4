/*
 * Runs the batch tool from the command line to an exit code. It parses the options, points the
 * configuration files at --config-dir, and shows messages on err while the run lasts. It then
 * reads the plan, logs on, checks every line, and outside a dry run backs up and applies the plan.
 * Finally it prints the problem table and summary and writes the optional report. Exception texts
 * are printed and give Failed, while EAbort gives Failed silently.
 */
#include "batch/BatchRun.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "batch/ConsoleMessages.h"
#include "batch/PlanApplier.h"
#include "batch/PlanChecker.h"
#include "batch/PlanReader.h"
#include "batch/PlanReport.h"
#include "config/TSysConfig.h"
#include "config/TktIni.h"
#include "data/AppServerLogOn.h"
#include "data/BackupFolder.h"
#include "data/TdmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <unistd.h>

namespace NS = NodeShiftSettings;

namespace {

// The log-on of the window without its dialog: same connection, same workstation log-on, same
// account-set check. Throws Exception with the operator's text.
void LogOn(TdmMain& dm, const QString& server, const QString& accountSet)
{
    // Reached with the stored account set when the option was empty, so this fires only when
    // neither supplies one.
    if (accountSet.isEmpty())
        throw Exception(QStringLiteral("必须用 --account-set 指定账套"));
    OpenAppServerConnection(dm, server);
    if (!LogOnToAppServer(*dm.cnNet))
        throw Exception(QStringLiteral("后台服务器拒绝了本工作站的登录"));
    dm.CheckAccountSetDB(accountSet);
}

// The option as given, else what the window stored, trimmed.
QString Setting(const QString& option, const QString& key, const QString& fallback)
{
    // The stored setting is read only when the option is empty, and either value is trimmed.
    return Trim(option.isEmpty() ? KtIni()->ReadString(NS::Section, key, fallback) : option);
}

bool AnyFails(const QList<PlanStep>& steps)
{
    for (const PlanStep& step : steps) {
        // NotRun counts as a failure, so a run stopped before its end exits with Problems.
        if (step.Fails() || step.Status == PlanStep::State::NotRun)
            return true;
    }
    return false;
}

} // namespace

BatchRun::BatchRun(std::FILE* out, std::FILE* err)
    : FOut(out)
    , FErr(err)
{
}

int BatchRun::Run(const QStringList& arguments)
{
    BatchOptions options;
    QString error;
    if (!options.Parse(arguments, &error)) {
        Print(FErr, error + u'\n');
        return Failed;
    }
    if (options.Help) {
        Print(FOut, BatchOptions::HelpText());
        return Done;
    }
    // Both file names are set before SysConfig() is called and before the TdmMain below is
    // constructed.
    if (!options.ConfigDir.isEmpty()) {
        const QDir dir(options.ConfigDir);
        SetSysConfigFileName(dir.filePath(QStringLiteral("Movedata.cfg")));
        TdmMain::SetServerConfigFileName(dir.filePath(QStringLiteral("CONFIG.CFG")));
    }
    ConsoleMessages messages(FErr);
    SetMessagePresenter(&messages);
    // The presenter is a local, so the guard unregisters it on every way out, including
    // exceptions.
    const auto restore = qScopeGuard([] { SetMessagePresenter(nullptr); });

    try {
        PlanTextDecoder::Encoding encoding {};
        // The plan is read before logging on, so an unreadable plan fails without a connection.
        const QList<PlanLine> lines = PlanReader::ReadFile(options.Plan, &encoding);
        Print(FOut,
            QStringLiteral("计划“%1”：%2 行，编码 %3\n")
                .arg(options.Plan)
                .arg(lines.size())
                .arg(PlanTextDecoder::Name(encoding)));
        TdmMain dm;
        SetApplicationTitle(SysConfig()->GetApplicationTitle());
        LogOn(dm, Setting(options.Server, NS::ServerName, NS::DefaultServerName),
            Setting(options.AccountSet, NS::DatabaseName, QString()));
        QList<PlanStep> steps = PlanChecker(dm).Check(lines);
        bool lost = false;
        if (!options.DryRun) {
            // The folder falls back to the stored setting, then to OfferedBackupFolder. A failed
            // backup returns Failed before any line is applied.
            if (!options.NoBackup
                && !Backup(dm, Setting(options.BackupDir, NS::BackupDir, OfferedBackupFolder())))
                return Failed;
            // Chooses the redrawn bar when stdout is a terminal and periodic lines otherwise.
            BatchProgress progress(FOut, ::isatty(::fileno(FOut)) != 0);
            PlanApplier applier(dm, progress, QFileInfo(options.Plan).fileName(), options.KeepGoing);
            applier.Apply(steps);
            lost = applier.ConnectionLost();
            if (lost) {
                Print(FErr,
                    QStringLiteral(
                        "与后台服务器的连接已断开。再次运行同一计划会跳过已完成的行，继续其余各行。\n"));
            }
        }
        Print(FOut, PlanReport::ProblemTable(steps) + PlanReport::Summary(steps) + u'\n');
        if (!options.Report.isEmpty() && !PlanReport::Write(options.Report, steps, &error)) {
            Print(FErr, error + u'\n');
            return Failed;
        }
        // The table, summary and report are still produced after a lost connection, but the exit
        // code is Failed rather than Problems.
        if (lost)
            return Failed;
        return AnyFails(steps) ? Problems : Done;
    } catch (const EAbort&) {
        return Failed; // the reason has been shown
    } catch (const Exception& e) {
        Print(FErr, e.message() + u'\n');
        return Failed;
    }
}

bool BatchRun::Backup(TdmMain& dm, const QString& folder)
{
    const BackupFolderVerdict verdict = CheckBackupFolder(folder);
    // An empty or missing folder aborts the run through the Exception handler, while a folder on
    // the system drive only draws a warning.
    if (verdict == BackupFolderVerdict::Empty || verdict == BackupFolderVerdict::Missing)
        throw Exception(BackupFolderText(verdict) + QStringLiteral("（%1）").arg(folder));
    if (verdict == BackupFolderVerdict::SystemDrive) {
        Print(
            FErr, QStringLiteral("警告：【数据备份目录】“%1”在系统盘上，建议备份到非系统盘。\n").arg(folder));
    }
    if (!BackupIntoFolder(dm, folder))
        return false;
    Print(FOut, QStringLiteral("已备份账套“%1”到“%2”\n").arg(dm.FDBName, folder));
    return true;
}

void BatchRun::Print(std::FILE* to, const QString& text)
{
    QString plain = text;
    // CRLF is replaced before lone CR so that "\r\n" becomes one newline, not two.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    std::fputs(plain.toUtf8().constData(), to);
    std::fflush(to);
}
