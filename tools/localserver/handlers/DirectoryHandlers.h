#pragma once

#include <QString>

class CWQLocalHandlers;
class CWQLocalServer;

// The directory server's pre-login commands: the server list of an account, check
// codes by text message, binding with a check code, the certificate by account and
// the registration test.
void registerDirectoryHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server);

// The check code the local server "sends" to a mobile number (it is also logged).
QString localCheckCode(const QString& mobile);
