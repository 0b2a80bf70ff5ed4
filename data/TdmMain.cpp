/*
 * Implements the data module that the rest of the program reaches through dmMain(). It owns cnNet
 * and cdsBaseInfo and hooks cnNet's three events, so that FAppServer is set after connecting and
 * cleared before disconnecting. Queries, stored-procedure calls and backups are routed through
 * that pointer. Server settings come from the SERVER section of CONFIG.CFG, read again on every
 * call. Backups are made by a server call and then downloaded through a QSaveFile. Failures
 * surface as Exception; the base-information and move wrappers show a box first and then raise
 * EAbort through Abort().
 */
#include "data/TdmMain.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/ProgressReporter.h"
#include "config/TSysConfig.h"
#include "data/AppServerLogOn.h"
#include "data/IniValue.h"
#include "data/ProcParamPacking.h"
#include "data/ktNetUtils.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSaveFile>

namespace {

// Set only at the end of a successful constructor and cleared only by the instance it points at.
TdmMain* TheDataModule = nullptr;
QString ServerConfigFileName; // empty: beside the executable

TAppServer* Dispatch(TAppServer* appServer)
{
    // FAppServer is null whenever cnNet is closed, so calls made then fail with this message
    // instead of dereferencing null.
    if (!appServer)
        throw Exception(QStringLiteral("未连接到后台服务器"));
    return appServer;
}

// Downloads the backup into localFile. The bytes go to a temporary file beside it, which
// takes the final name only when all the bytes the server announced have arrived; on every
// failure it is removed, so a file under the final name is always a whole backup.
// Returns the server's refusal text, empty on success.
QString DownloadBackup(TAppServer& appServer, const QString& backupName, const QString& localFile)
{
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(Format(QStringLiteral("无法创建文件“%s”：%s"), { localFile, file.errorString() }));
    const WireDownload download = appServer.GetBackUpFileServer(backupName, file);
    if (!download.errorText.isEmpty())
        return download.errorText;
    // A negative announced size is refused. Otherwise both the counted bytes and the file's own
    // size must equal the announced size: 1,048,576 announced but 1,000,000 written throws, and
    // the temporary file is discarded.
    if (download.announcedSize < 0 || download.written != download.announcedSize
        || file.size() != download.announcedSize) {
        throw Exception(QStringLiteral("备份文件不完整：收到 %1 字节，服务器告知 %2 字节")
                            .arg(download.written)
                            .arg(download.announcedSize));
    }
    // commit moves the temporary file onto the final name. Until then, an earlier file of that
    // name stays untouched.
    if (!file.commit())
        throw Exception(Format(QStringLiteral("无法写入文件“%s”：%s"), { localFile, file.errorString() }));
    return QString();
}

} // namespace

TdmMain* dmMain()
{
    return TheDataModule;
}

TdmMain::TdmMain(QObject* parent)
    : QObject(parent)
    , cnNet(new TSocketConnection)
    , cdsBaseInfo(new TClientDataSet)
{
    // The default class identifier; cnNetBeforeConnect may replace it when several servers are
    // configured.
    cnNet->SetServerGUID(ServerGuids::defaultGuid().toString(QUuid::WithBraces));
    cnNet->OnBeforeConnect = [this](TSocketConnection* sender) { cnNetBeforeConnect(sender); };
    cnNet->OnAfterConnect = [this](TSocketConnection* sender) { cnNetAfterConnect(sender); };
    cnNet->OnBeforeDisconnect = [this](TSocketConnection* sender) { cnNetBeforeDisconnect(sender); };
    // A throwing constructor runs no destructor, so the two owned objects are deleted here and the
    // global pointer is never set.
    try {
        SysConfig()->CheckConfigFile();
    } catch (...) {
        delete cdsBaseInfo;
        delete cnNet;
        throw;
    }
    TheDataModule = this;
}

TdmMain::~TdmMain()
{
    // A newer instance may have taken the global pointer, so it is cleared only if it still points
    // here.
    if (TheDataModule == this)
        TheDataModule = nullptr;
    delete cdsBaseInfo;
    delete cnNet; // closes first: cnNetBeforeDisconnect runs while the module is whole
}

QString TdmMain::GetAppPath()
{
    return QCoreApplication::applicationDirPath();
}

QString TdmMain::GetServerConfigFile()
{
    // For an executable in /opt/app this gives /opt/app/CONFIG.CFG.
    return ServerConfigFileName.isEmpty() ? GetAppPath() + QStringLiteral("/CONFIG.CFG")
                                          : ServerConfigFileName;
}

void TdmMain::SetServerConfigFileName(const QString& fileName)
{
    ServerConfigFileName = fileName;
}

QString TdmMain::GetServerConfig(const QString& name, const QString& def)
{
    return ReadIniValue(GetServerConfigFile(), QStringLiteral("SERVER"), name, def);
}

QUuid TdmMain::ServerGUIDOfPort(int port)
{
    return ServerGuids::ofPort(port);
}

void TdmMain::cnNetBeforeConnect(TSocketConnection* sender)
{
    // Open reads the port after this handler returns, so the configured SOCKETPORT, defaulting to
    // 211, is what Open validates.
    int port = StrToIntOrZero(GetServerConfig(QStringLiteral("SOCKETPORT"), QStringLiteral("211")));
    sender->SetPort(port);
    // Only the exact text YES switches to the per-port class identifiers; otherwise the identifier
    // set earlier stays.
    if (GetServerConfig(QStringLiteral("UseMutiSvr"), QString()) != u"YES")
        return;
    // A port outside the range ServerGuids serves falls back to its first port. The identifier is
    // then taken for the port actually used.
    if (port < ServerGuids::FirstPort || port > ServerGuids::LastPort) {
        port = ServerGuids::FirstPort;
        sender->SetPort(port);
    }
    sender->SetServerGUID(ServerGUIDOfPort(port).toString(QUuid::WithBraces));
}

void TdmMain::cnNetAfterConnect(TSocketConnection* sender)
{
    // FRemoteServer is kept after a disconnect; only FAppServer is cleared, by
    // cnNetBeforeDisconnect.
    FRemoteServer = sender;
    FAppServer = sender->AppServer();
}

void TdmMain::cnNetBeforeDisconnect(TSocketConnection*)
{
    FAppServer = nullptr;
}

bool TdmMain::OpenQuery(const QString& sql, TClientDataSet* ds)
{
    // The dataset is closed and its filter and parameters cleared, so nothing from an earlier
    // query carries into this one.
    ds->Close();
    ds->SetFilter(QString());
    ds->Params().clear();
    ds->SetRemoteServer(FRemoteServer);
    ds->SetProviderName(QStringLiteral("pv_qry_Open"));
    // The SQL travels separately from the open request, through SetQuerySQL, before ds->Open()
    // asks the provider for rows.
    Dispatch(FAppServer)->SetQuerySQL(sql);
    ds->Open();
    return ds->RecordCount() > 0;
}

int TdmMain::ExecProcArrays(
    const QString& procName, const QStringList& names, const QVariantList& values, TGParams* outParams)
{
    QVariant out;
    const int code = Dispatch(FAppServer)->ExecSP(procName, PackProcParams(names, values), out);
    // Output values are unpacked only when the caller asked for them; the return code comes back
    // either way.
    if (outParams)
        UnpackProcParams(out, *outParams);
    return code;
}

int TdmMain::ExecProc(const QString& procName, TGParamObject& params)
{
    QStringList names;
    QVariantList values;
    // The parameters are flattened into parallel name and value lists in their stored order.
    for (int i = 0; i < params.Count; ++i) {
        names.append(params.Params[i].Name);
        values.append(params.Params[i].Value);
    }
    TGParams out;
    const int code = ExecProcArrays(procName, names, values, &out);
    // Each output is written back under its name, replacing a parameter or adding one.
    for (const TGParam& p : out)
        params.SetParam(p.Name, p.Value, 0);
    return code;
}

void TdmMain::CheckAccountSetDB(const QString& dbName)
{
    // Any Exception in here becomes the does-not-exist message, including the one AppServer()
    // throws when not connected. FDBName changes only after the call returns.
    try {
        QVariantList args { dbName };
        cnNet->AppServer()->Call(QStringLiteral("ChangeDb"), args);
    } catch (const Exception&) {
        throw Exception(Format(QStringLiteral("账套数据库“%s”不存在"), { dbName }));
    }
    FDBName = dbName;
}

void TdmMain::QueryBaseInfo(const QString& sql)
{
    try {
        OpenQuery(sql, cdsBaseInfo);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowErrorFmt(QStringLiteral("基本信息查询失败：%s\r(%s)"), { e.message(), sql });
        OfferReconnectIfLost(*this);
        Abort();
    }
}

void TdmMain::QueryBaseInfoFmt(const QString& fmt, const QVariantList& args)
{
    QueryBaseInfo(Format(fmt, args));
}

void TdmMain::MoveBaseInfoNode(const QString& tableName, const QString& oldId, const QString& oldParId,
    const QString& newParId, int newLevel)
{
    const QString refusal = TryMoveBaseInfoNode(tableName, oldId, oldParId, newParId, newLevel);
    if (refusal.isEmpty())
        return;
    ShowErrorFmt(QStringLiteral("数据搬移出错：%s"), { refusal });
    OfferReconnectIfLost(*this);
    Abort();
}

QString TdmMain::TryMoveBaseInfoNode(const QString& tableName, const QString& oldId, const QString& oldParId,
    const QString& newParId, int newLevel)
{
    try {
        TGParamObject params;
        params.SetParam(QStringLiteral("@szDBName"), tableName, 0);
        params.SetParam(QStringLiteral("@szOldId"), oldId, 0);
        params.SetParam(QStringLiteral("@szOldParId"), oldParId, 0);
        params.SetParam(QStringLiteral("@szNewParid"), newParId, 0);
        params.SetParam(QStringLiteral("@NewLeveal"), newLevel, 0);
        // @szNewID is passed empty and comes back filled by the procedure.
        params.SetParam(QStringLiteral("@szNewID"), QStringLiteral(""), 0);
        // SysConfig's procedure name with ;1 appended, so MoveNode becomes MoveNode;1.
        const QString procName = SysConfig()->GetBaseInfoMoveNodeProcedure() + QStringLiteral(";1");
        const int code = ExecProc(procName, params);
        // Negative codes map to the configured message for that code and positive ones to a
        // generic text such as 错误号 3; 0 means the node was moved.
        if (code < 0)
            return SysConfig()->GetBaseInfoMoveNodeErrorMessage(code);
        if (code > 0)
            return Format(QStringLiteral("错误号 %d"), { code });
        return QString();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A failure becomes the returned text rather than a box, so the caller decides how to
        // report it.
        return e.message();
    }
}

bool TdmMain::BackupAccountSet(const QString& folder)
{
    ProgressReporter& progress = CurrentProgressReporter();
    progress.Started(QStringLiteral("正在备份数据 ..."));
    // FDBName, a dash and the current time as yyyyMMdd-hhmmss. The server may hand back a
    // different name.
    QString backupName
        = FDBName + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = backupName; // what a failure names: the backup, later the local file
    bool result = false;
    try {
        // Normalized as the file name will be: a trailing blank must not name another folder.
        if (!FServerName.contains(u'\\') && IsLocalHost(FServerName, true))
            ForceFolder(NormalizeFolder(folder));
        // The arguments go in and come back out: index 1 returns the name actually used and index
        // 3 the result code.
        QVariantList args { FDBName, backupName, FDBName, 0 };
        cnNet->AppServer()->Call(QStringLiteral("BackupDatabase"), args);
        backupName = args.value(1).toString();
        target = backupName;
        const int code = args.value(3).toInt();
        // -1 means a backup of that name already exists on the server, and any other nonzero code
        // is an unknown failure. Each shows one box and leaves result false.
        if (code == -1) {
            ShowError(QStringLiteral(
                "服务器上存在同名的备份文件！\r\n请更换备份文件名称或者在数据恢复功能中删除该备份文件！"));
        } else if (code != 0) {
            ShowError(QStringLiteral("备份账套时发生未知错误！\r\n请与开发商联系解决！"));
        } else {
            // From here on, a failure names the local ZIP file rather than the server-side backup.
            target = NormalizeFolder(folder) + backupName + QStringLiteral(".ZIP");
            const QString refusal = DownloadBackup(*cnNet->AppServer(), backupName, target);
            if (refusal.isEmpty())
                result = true;
            else
                ShowError(refusal);
        }
    } catch (const Exception& e) {
        // The progress display is ended before the error box is shown.
        progress.Finished();
        QString message = e.message();
        // The server reports an unwritable backup folder with this text. The message is rewritten
        // to ask for the folder on the server machine, keeping the original text.
        if (message.contains(QStringLiteral("无法打开备份设备"))) {
            message = Format(QStringLiteral("请先在“%s”创建目录“%s”\r\n\r\n（服务器返回的原始错误：%s）"),
                { FServerName, folder, message });
        }
        ShowErrorFmt(QStringLiteral("备份到“%s”失败：%s"), { target, message });
        return false;
    }
    progress.Finished();
    return result;
}
