/*
 * Reads bksvr's arguments into a ServerOptions and prints the usage text. parse walks the
 * arguments once, taking each option with the value after it and recording every option name seen.
 * Only after the whole walk does it check that a mode was given and that each option fits that
 * mode, so options may come in any order. The five limit options share one table that gives each
 * its ServerLimits field and its inclusive range.
 */
#include "server/ServerOptions.h"

namespace {

bool parseNumber(const QString& text, int min, int max, int* value)
{
    // Text that is not a number fails through ok; both bounds are inclusive, so --port 0 and
    // --port 65535 pass.
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min && *value <= max;
}

struct LimitOption {
    const char* name;
    // A pointer to member, so parse writes the parsed number straight into options->limits.
    int ServerLimits::*field;
    int min;
    int max;
};

// The input budget holds at least two frames of the largest size.
constexpr LimitOption LimitOptions[] = {
    { "--max-per-address", &ServerLimits::maxPerAddress, 1, 1000 },
    { "--hello-seconds", &ServerLimits::helloSeconds, 1, 600 },
    { "--query-seconds", &ServerLimits::querySeconds, 1, 86400 },
    { "--input-mb", &ServerLimits::inputMegabytes, 8, 65536 },
    { "--stop-timeout", &ServerLimits::stopSeconds, 0, 3600 },
};

const LimitOption* limitOption(const QString& name)
{
    for (const LimitOption& option : LimitOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

} // namespace

QString ServerOptions::usage()
{
    // The defaults come from a fresh ServerLimits, so the text shows the values serving uses when
    // an option is absent.
    const ServerLimits defaults;
    return QStringLiteral(
        "usage: bksvr --data DIR [--listen 127.0.0.1] [--port 211] [--multi] [--allow ADDR,...]\n"
        "                        [--max-per-address %1] [--hello-seconds %2] [--query-seconds %3]\n"
        "                        [--input-mb %4] [--stop-timeout %5]\n"
        "       bksvr --check DIR\n"
        "       bksvr --init-demo DIR [--goods N]\n"
        "       bksvr --help\n"
        "  --pg CONNINFO      account sets on PostgreSQL: CONNINFO names the catalogue database;\n"
        "                     --data DIR then holds only the backup folder, --check and\n"
        "                     --init-demo take no DIR\n"
        "limits while serving (defaults shown):\n"
        "  --max-per-address  sessions at once from one client address\n"
        "  --hello-seconds    time a new connection has to open its session\n"
        "  --query-seconds    time one query may run before it is stopped\n"
        "  --input-mb         MiB of unfinished client frames all sessions together may hold\n"
        "  --stop-timeout     seconds the calls in progress get after a stop signal\n")
        .arg(defaults.maxPerAddress)
        .arg(defaults.helloSeconds)
        .arg(defaults.querySeconds)
        .arg(defaults.inputMegabytes)
        .arg(defaults.stopSeconds);
}

bool ServerOptions::parse(const QStringList& arguments, ServerOptions* options, QString* error)
{
    *options = ServerOptions();
    // --help is taken only as the sole argument; anywhere else it is refused as an error.
    if (arguments == QStringList { QStringLiteral("--help") }) {
        options->mode = Mode::Help;
        return true;
    }
    QStringList given; // options seen, to check they belong to the mode
    bool haveMode = false;
    // Reports a second mode option as an error; each of --data, --check and --init-demo also
    // passes its folder as dir.
    auto takeMode = [&](const QString& name, const QString& dir) {
        if (haveMode) {
            *error = QStringLiteral("give only one of --data, --check and --init-demo");
            return false;
        }
        haveMode = true;
        options->mode = name == u"--data" ? Mode::Serve : name == u"--check" ? Mode::Check : Mode::InitDemo;
        options->dir = dir;
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Only names are recorded, because the ++i below skips values; --port 1 --port 2 is
        // therefore refused.
        if (given.contains(name)) {
            *error = QStringLiteral("%1 given twice").arg(name);
            return false;
        }
        given.append(name);
        if (name == u"--multi") {
            options->multi = true;
            continue;
        }
        // With --pg these two take no folder: the account sets are all on the database server.
        if ((name == u"--check" || name == u"--init-demo") && arguments.contains(QStringLiteral("--pg"))
            && (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u"--"))) {
            // For example, --pg host=db --check gives Check with an empty dir; --pg host=db
            // --check DIR takes DIR as a value below and is refused after the walk.
            if (!takeMode(name, QString()))
                return false;
            continue;
        }
        // A name with nothing after it needs a value, and a word not starting with -- is never an
        // option; a trailing --port reports a missing value.
        if (i + 1 >= arguments.size() || !name.startsWith(u"--")) {
            *error = name.startsWith(u"--") ? QStringLiteral("%1 needs a value").arg(name)
                                            : QStringLiteral("unexpected argument \"%1\"").arg(name);
            return false;
        }
        const QString value = arguments[++i];
        if (name == u"--data" || name == u"--check" || name == u"--init-demo") {
            if (!takeMode(name, value))
                return false;
        } else if (name == u"--pg") {
            options->pg = value;
        } else if (name == u"--listen") {
            if (!options->listen.setAddress(value)) {
                *error = QStringLiteral("--listen: \"%1\" is not an IP address").arg(value);
                return false;
            }
        } else if (name == u"--port") {
            int port;
            if (!parseNumber(value, 0, 65535, &port)) {
                *error = QStringLiteral("--port: \"%1\" is not a port number").arg(value);
                return false;
            }
            options->port = quint16(port);
        } else if (name == u"--allow") {
            for (const QString& item : value.split(u',', Qt::SkipEmptyParts)) {
                QHostAddress address;
                if (!address.setAddress(item.trimmed())) {
                    *error = QStringLiteral("--allow: \"%1\" is not an IP address").arg(item.trimmed());
                    return false;
                }
                options->allowed.append(address);
            }
            if (options->allowed.isEmpty()) {
                *error = QStringLiteral("--allow needs at least one address");
                return false;
            }
        } else if (const LimitOption* limit = limitOption(name)) {
            // On a failure the field may already hold the parsed number, but the false result ends
            // parsing.
            if (!parseNumber(value, limit->min, limit->max, &(options->limits.*limit->field))) {
                *error = QStringLiteral("%1: \"%2\" is not a number from %3 to %4")
                             .arg(name, value)
                             .arg(limit->min)
                             .arg(limit->max);
                return false;
            }
        } else if (name == u"--goods") {
            if (!parseNumber(value, 1, 10'000'000, &options->goods)) {
                *error = QStringLiteral("--goods: \"%1\" is not a number from 1 to 10000000").arg(value);
                return false;
            }
        } else {
            *error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    if (!haveMode) {
        *error = QStringLiteral("give one of --data, --check and --init-demo");
        return false;
    }
    // With --pg only serving keeps DIR, for its backups.
    if (!options->pg.isEmpty() && options->mode != Mode::Serve && !options->dir.isEmpty()) {
        *error = QStringLiteral("with --pg, --check and --init-demo take no DIR");
        return false;
    }
    const QStringList serveOnly = { QStringLiteral("--listen"), QStringLiteral("--port"),
        QStringLiteral("--multi"), QStringLiteral("--allow") };
    // Checked over the names seen, after the walk, because the mode option may come after the
    // options it governs: --port 5 --check DIR is refused here.
    for (const QString& name : given) {
        // --goods fits only InitDemo, the serve-only and limit options fit only Serve, and every
        // other option fits any mode.
        const bool fits = name == u"--goods"                           ? options->mode == Mode::InitDemo
            : serveOnly.contains(name) || limitOption(name) != nullptr ? options->mode == Mode::Serve
                                                                       : true;
        if (!fits) {
            *error = QStringLiteral("%1 does not go with this mode").arg(name);
            return false;
        }
    }
    return true;
}
