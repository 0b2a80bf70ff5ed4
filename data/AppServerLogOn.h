#pragma once

#include <QString>

class TdmMain;
class TSocketConnection;

// Decimal digits and full stops only, exactly three full stops.
bool IsIPAddress(const QString& text);

// Opens the data module's connection to serverName (an address or a host name) and records the name
// in FServerName; any failure becomes "未能连接到后台服务器，请检查网络或后台服务器设置！".
void OpenAppServerConnection(TdmMain& dm, const QString& serverName);

// This workstation's log-on on an open connection: KeepConnection, ConnectDb with the computer
// name and IPv4 address, ChangeDb("master"). False when ConnectDb or ChangeDb answered false;
// errors of the calls reach the caller.
bool LogOnToAppServer(TSocketConnection& connection);

// The workstation's IPv4 address: the first the resolver gives for the host name, else 127.0.0.1.
QString GetLocalIPAddress();

// The backup the log-on makes: creates the folder (the one offered in the home exists only now),
// then BackupAccountSet. False after a failure, which has been shown.
bool BackupIntoFolder(TdmMain& dm, const QString& folder);

// After a failed call: when the connection turns out to be gone, asks whether to connect again to
// the same server and account set. Yes opens the connection, logs on and checks the account set;
// the backup made at log-on still stands, and nothing that failed is run again. A failed attempt
// is shown and leaves the connection closed, so that the next call offers again.
void OfferReconnectIfLost(TdmMain& dm);
