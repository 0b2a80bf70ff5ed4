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
    OpenAppServerConnection(dm, server);
    if (!LogOnToAppServer(*dm.cnNet))
        throw Exception(QStringLiteral("后台服务器拒绝了本工作站的登录"));
    dm.CheckAccountSetDB(accountSet);
}

bool AnyFails(const QList<PlanStep>& steps)
{
    for (const PlanStep& step : steps) {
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
    if (!options.ConfigDir.isEmpty()) {
        const QDir dir(options.ConfigDir);
        SetSysConfigFileName(dir.filePath(QStringLiteral("Movedata.cfg")));
        TdmMain::SetServerConfigFileName(dir.filePath(QStringLiteral("CONFIG.CFG")));
    }
    ConsoleMessages messages(FErr);
    SetMessagePresenter(&messages);
    const auto restore = qScopeGuard([] { SetMessagePresenter(nullptr); });

    QList<PlanStep> steps;
    try {
        PlanTextDecoder::Encoding encoding {};
        const QList<PlanLine> lines = PlanReader::ReadFile(options.Plan, &encoding);
        Print(FOut,
            QStringLiteral("计划“%1”：%2 行，编码 %3\n")
                .arg(options.Plan)
                .arg(lines.size())
                .arg(PlanTextDecoder::Name(encoding)));
        TdmMain dm;
        SetApplicationTitle(SysConfig()->GetApplicationTitle());
        const QString server = options.Server.isEmpty()
            ? KtIni()->ReadString(NS::Section, NS::ServerName, NS::DefaultServerName)
            : options.Server;
        const QString accountSet = options.AccountSet.isEmpty()
            ? KtIni()->ReadString(NS::Section, NS::DatabaseName, QString())
            : options.AccountSet;
        if (accountSet.isEmpty())
            throw Exception(QStringLiteral("必须用 --account-set 指定账套"));
        LogOn(dm, Trim(server), Trim(accountSet));

        steps = PlanChecker(dm).Check(lines);
        bool lost = false;
        if (!options.DryRun) {
            if (!options.NoBackup) {
                const QString folder = Trim(options.BackupDir.isEmpty()
                        ? KtIni()->ReadString(NS::Section, NS::BackupDir, OfferedBackupFolder())
                        : options.BackupDir);
                const BackupFolderVerdict verdict = CheckBackupFolder(folder);
                if (verdict == BackupFolderVerdict::Empty || verdict == BackupFolderVerdict::Missing)
                    throw Exception(BackupFolderText(verdict) + QStringLiteral("（%1）").arg(folder));
                if (verdict == BackupFolderVerdict::SystemDrive)
                    Print(FErr,
                        QStringLiteral("警告：【数据备份目录】“%1”在系统盘上，建议备份到非系统盘。\n")
                            .arg(folder));
                if (!BackupIntoFolder(dm, folder))
                    return Failed;
                Print(FOut, QStringLiteral("已备份账套“%1”到“%2”\n").arg(dm.FDBName, folder));
            }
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

void BatchRun::Print(std::FILE* to, const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    std::fputs(plain.toUtf8().constData(), to);
    std::fflush(to);
}
