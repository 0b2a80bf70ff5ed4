/*
 * Routes each call by its operation name to a handler and turns the outcome into a reply: one
 * encoded frame for results and errors, or a streaming reply for query rows, the account-set
 * catalogue and backup files. Calls share session state: db is the open account set (empty while
 * in "master"), lastSql is the text set by SetQuerySQL, and client carries the peer address plus
 * the computer name from ConnectDb. ChangeDb must come before pv_qry_Open and ExecSP, and
 * SetQuerySQL before pv_qry_Open. Each failure is logged with the peer label and operation before
 * its error frame goes out.
 */
#include "server/CallDispatcher.h"

#include "server/AccountSetSource.h"
#include "server/BackupWriter.h"
#include "server/FileStreamReply.h"
#include "server/MoveHistoryCalls.h"
#include "server/PackedProcParams.h"
#include "server/RowStreamReply.h"
#include "server/ServerLog.h"
#include "wire/WireCodec.h"

namespace {

// Compared case-insensitively by changeDb: choosing it closes the session's account set rather
// than opening one.
const QString MasterDb = QStringLiteral("master");

} // namespace

CallDispatcher::CallDispatcher(const ServerContext& context, const QHostAddress& peer,
    const QString& peerLabel, QueryDeadline::ClientGone peerGone)
    : context(context)
    , peerLabel(peerLabel)
    , peerGone(std::move(peerGone))
{
    // Only the address is known here; the computer name arrives later with ConnectDb.
    client.address = peer.toString();
}

CallDispatcher::~CallDispatcher() = default;

std::unique_ptr<ReplySource> CallDispatcher::dispatch(const WireMessage& call)
{
    const QString& op = call.operation;
    // These calls answer with a null value and echo the call's arguments unchanged.
    if (op == u"KeepConnection" || op == u"GetZt")
        return result(call, QVariant(), call.args);
    if (op == u"ConnectDb")
        return connectDb(call);
    if (op == u"SetQuerySQL")
        return setQuerySql(call);
    if (op == u"pv_qry_Open")
        return openQuery(call);
    if (op == u"pv_sp_Open")
        return openCatalogue(call);
    if (op == u"ExecSP")
        return execSp(call);
    if (op == u"ChangeDb")
        return changeDb(call);
    if (op == u"BackupDatabase")
        return backupDatabase(call);
    if (op == u"GetBackUpFileServer")
        return getBackupFile(call);
    // These calls receive db.get(), which is null while the session is in "master".
    if (MoveHistoryCalls::handles(op)) {
        const MoveHistoryCalls::Outcome outcome = MoveHistoryCalls::run(call, db.get(), client);
        return outcome.ok ? result(call, outcome.result, call.args) : failure(call, outcome.error);
    }
    // The name is cut to 100 characters so an oversized operation name cannot swell the reply or
    // the log line.
    return failure(call, QStringLiteral("后台服务器不支持操作“%1”").arg(op.left(100)));
}

CallDispatcher::Reply CallDispatcher::setQuerySql(const WireMessage& call)
{
    QString sql, error;
    if (!textArg(call, 0, &sql, &error))
        return failure(call, error);
    // The text replaces any earlier one unchecked and survives ChangeDb, so pv_qry_Open runs
    // whatever was set last.
    lastSql = sql;
    return result(call, 0, call.args);
}

CallDispatcher::Reply CallDispatcher::openQuery(const WireMessage& call)
{
    if (!db)
        return failure(call, QStringLiteral("尚未打开账套（请先调用 ChangeDb）"));
    if (lastSql.isEmpty())
        return failure(call, QStringLiteral("尚未设置查询语句（请先调用 SetQuerySQL）"));
    QString error;
    std::shared_ptr<QueryCursor> query
        = db->query(lastSql, &error, std::chrono::seconds(context.limits.querySeconds), peerGone);
    if (!query)
        return failure(call, error);
    // The lambda holds the shared cursor, keeping it alive while the reply streams and pulls one
    // row per request.
    return std::make_unique<RowStreamReply>(
        call.id, query->fieldNames(),
        [query](QVariantList& row, QString* error) { return query->next(row, error); },
        logFailure(call.operation));
}

CallDispatcher::Reply CallDispatcher::openCatalogue(const WireMessage& call)
{
    QString error;
    const QList<AccountSetEntry> entries = context.store->catalogue(&error);
    // A failure shows as a non-empty error; an empty catalogue is not a failure and streams zero
    // rows.
    if (!error.isEmpty())
        return failure(call, error);
    // Owns a copy of the entries and a mutable index: with two entries it yields rows 0 and 1,
    // then false.
    auto next = [entries, i = qsizetype(0)](QVariantList& row, QString*) mutable {
        if (i == entries.size())
            return false;
        row = { entries[i].dbName, entries[i].fullName };
        ++i;
        return true;
    };
    return std::make_unique<RowStreamReply>(call.id,
        QStringList { QStringLiteral("DBNAME"), QStringLiteral("FULLNAME") }, std::move(next),
        logFailure(call.operation));
}

CallDispatcher::Reply CallDispatcher::execSp(const WireMessage& call)
{
    QString name, error;
    if (!textArg(call, 0, &name, &error))
        return failure(call, error);
    ProcParams params;
    if (!PackedProcParams::unpack(call.args.value(1), &params, &error))
        return failure(call, error);
    // Argument checks come first, so a malformed call is reported as such even while in "master".
    if (!db)
        return failure(call, QStringLiteral("尚未打开账套（请先调用 ChangeDb）"));
    int code = 0;
    if (!db->execProcedure(name, params, client, &code, &error))
        return failure(call, error);
    QVariantList args = call.args;
    // Padding guarantees a third slot, where the output parameters go back to the client.
    args.resize(std::max<qsizetype>(args.size(), 3));
    args[2] = PackedProcParams::pack(params);
    return result(call, code, args);
}

CallDispatcher::Reply CallDispatcher::changeDb(const WireMessage& call)
{
    QString name, error;
    if (!textArg(call, 0, &name, &error))
        return failure(call, error);
    if (name.compare(MasterDb, Qt::CaseInsensitive) == 0) {
        db.reset();
        return result(call, true, call.args);
    }
    std::unique_ptr<AccountSet> opened = context.store->openSet(name, &error);
    // On failure the previous account set stays open and current.
    if (!opened)
        return failure(call, error);
    db = std::move(opened);
    return result(call, true, call.args);
}

CallDispatcher::Reply CallDispatcher::connectDb(const WireMessage& call)
{
    QVariantList args = call.args;
    // Padded to at least three arguments; toString turns a non-text first argument into empty text
    // instead of failing.
    args.resize(std::max<qsizetype>(args.size(), 3));
    client.computerName = args[0].toString();
    return result(call, true, args);
}

CallDispatcher::Reply CallDispatcher::backupDatabase(const WireMessage& call)
{
    QString dbName, backupName, error;
    if (!textArg(call, 0, &dbName, &error) || !textArg(call, 1, &backupName, &error))
        return failure(call, error);
    AccountSet* target = db.get();
    std::unique_ptr<AccountSet> other;
    // The session's own set is reused when the names match case-insensitively; otherwise a second
    // set is opened just for this call and closed at its end, leaving db unchanged.
    if (!target || target->dbName().compare(dbName, Qt::CaseInsensitive) != 0) {
        other = context.store->openSet(dbName, &error);
        if (!other)
            return failure(call, error);
        target = other.get();
    }
    const int code = target->backup(backupName, &error);
    // Both 0 and -1 count as success and come back as the value and in the fourth argument; any
    // other code is a failure.
    if (code != 0 && code != -1)
        return failure(call, error);
    QVariantList args = call.args;
    args.resize(std::max<qsizetype>(args.size(), 4));
    args[3] = code;
    return result(call, code, args);
}

CallDispatcher::Reply CallDispatcher::getBackupFile(const WireMessage& call)
{
    QString backupName, error;
    if (!textArg(call, 0, &backupName, &error))
        return failure(call, error);
    QVariantList args = { backupName, QString(), QVariant() };
    const QString path = context.store->backupFilePath(backupName, &error);
    auto file = std::make_unique<QFile>(path);
    // An empty path means backupFilePath failed and error already holds its text; an open failure
    // replaces it with text naming the archive, while the log keeps the system's reason.
    if (!path.isEmpty() && !file->open(QIODevice::ReadOnly)) {
        ServerLog::write(QStringLiteral("%1 cannot read %2: %3").arg(peerLabel, path, file->errorString()));
        error = QStringLiteral("无法读取备份文件“%1”").arg(BackupWriter::archiveName(backupName));
    }
    // A missing file is not an error frame: the result is null and the message travels in the
    // second argument.
    if (path.isEmpty() || !file->isOpen()) {
        ServerLog::write(QStringLiteral("%1 %2: %3").arg(peerLabel, call.operation, error));
        args[1] = error;
        return result(call, QVariant(), args);
    }
    return std::make_unique<FileStreamReply>(call.id, std::move(file), args, logFailure(call.operation));
}

CallDispatcher::Reply CallDispatcher::result(
    const WireMessage& call, const QVariant& value, const QVariantList& args)
{
    WireMessage reply;
    reply.type = WireMessage::Type::Result;
    reply.id = call.id;
    reply.result = value;
    reply.args = args;
    QByteArray frame;
    QString error;
    // A reply too large to encode becomes a short error frame; the codec's reason is logged first,
    // then failure logs the operator text too.
    if (!WireCodec::encodeMessage(reply, &frame, &error)) {
        logFailure(call.operation)(error);
        return failure(call, QStringLiteral("应答超出了通讯的限制，无法发送"));
    }
    return ReplySource::single(std::move(frame));
}

CallDispatcher::Reply CallDispatcher::failure(const WireMessage& call, const QString& message)
{
    logFailure(call.operation)(message);
    return ReplySource::single(WireCodec::errorFrame(call.id, message));
}

std::function<void(const QString&)> CallDispatcher::logFailure(const QString& operation) const
{
    // Captures only the prefix text, not the dispatcher.
    return [prefix = QStringLiteral("%1 %2 failed: ").arg(peerLabel, operation.left(100))](
               const QString& message) { ServerLog::write(prefix + message); };
}

bool CallDispatcher::textArg(const WireMessage& call, int index, QString* value, QString* error) const
{
    const QVariant arg = call.args.value(index);
    // Only a real string passes: numbers are not converted and a missing argument is invalid; the
    // message counts arguments from one.
    if (arg.typeId() != QMetaType::QString) {
        *error = QStringLiteral("%1：第 %2 个参数必须是文本").arg(call.operation.left(100)).arg(index + 1);
        return false;
    }
    *value = arg.toString();
    return true;
}
