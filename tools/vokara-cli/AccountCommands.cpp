// Sign-in and session commands. The two sign-in roads are driven as the sign-in pages drive
// them, through the registry and the account module only:
//   password: server list of the number on the password platform, the chosen platform
//   connects, registration test, loginWithPassword, the login reply makes it current;
//   QR: the QR platform connects and asks for a code, the server's control "scans" it, the
//   confirmation push names the user's platform, which connects and signs in with the code.
// Either ends when the platform reports its store loaded (the controller then shows the main
// window: here mainWinShowed is set, so a dropped connection resumes the session), or when the
// platform falls back offline with the server's text.
//
// Commands: login {"mobile","password","remember"} | qr | logout | status | sso
// Events:   {"event":"qrcode","code"}, {"event":"signedin","uPlatId","userUniId"},
//           {"event":"signin-failed","uPlatId","statDesc"}, {"event":"forced-logout","reason"}
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQUniPlatManager.h"
#include "tools/vokara-cli/CliCommandRegistry.h"
#include "tools/vokara-cli/CliSession.h"

namespace {

// State of the one sign-in under way, carried from one notification to the next because each step
// is answered asynchronously. Idle means no sign-in is running. target stays 0 until the user's
// platform is known: from the server list on the password road, from the confirmation push on the
// QR road. endRoad() puts everything back by assigning a fresh value.
struct SignInRoad {
    enum Mode { Idle, Password, QRCode };
    Mode mode = Idle;
    QVariantMap request; // the command that started it, answered when it ends
    QString password;
    bool remember = false;
    quint64 target = 0; // the user's platform
    QString qrCode;
};

// Shared by the command handlers, which start a road, and the three observers, which move it on.
// There is room for one road only, so a handler must pass roadBusy() before writing here.
SignInRoad g_road;

CWQBuilder* builder()
{
    return CWQBuilder::instance();
}

CWQModuleReqAccount* account()
{
    return builder()->module<CWQModuleReqAccount>();
}

// A named value wins over a word at the given position. For `login 555 pw` the args are
// ["555","pw"], so position 1 gives "pw". A position beyond the list gives an empty string, which
// the callers treat as not given.
QString argText(const QVariantMap& command, const QString& key, int position)
{
    const QString named = command.value(key).toString();
    return named.isEmpty() ? command.value(QStringLiteral("args")).toStringList().value(position) : named;
}

// Finishes either road, with success or failure. It prints the event, then answers the command
// that started the road, which may have been waiting across many notifications. A road that fails
// before a platform was chosen reports uPlatId "0".
void endRoad(bool ok, const QString& statDesc)
{
    const quint64 uPlatId = g_road.target;
    const QString uniId = builder()->getUserUniId(uPlatId);
    CliSession::print(
        { { QStringLiteral("event"), ok ? QStringLiteral("signedin") : QStringLiteral("signin-failed") },
            { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) },
            { QStringLiteral("userUniId"), uniId }, { QStringLiteral("statDesc"), statDesc } });
    CliSession::reply(g_road.request, ok,
        { { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) }, { QStringLiteral("userUniId"), uniId },
            { QStringLiteral("statDesc"), statDesc } });
    // Kept aside because the reset below sets the mode to Idle, while the clean-up at the end
    // still has to know which road it was.
    const SignInRoad::Mode mode = g_road.mode;
    // Reset before the calls into the builder, so that a notification they raise finds no road and
    // cannot end this one a second time. It also drops the password and the code held here.
    g_road = SignInRoad();
    if (!ok)
        return;
    // The controller shows the main window and the sign-in window goes with its platform.
    builder()->setMainWinShowed(true);
    // Only a successful road gives up its sign-in platform. After a failure the password platform
    // stays, and the next login reuses it.
    if (mode == SignInRoad::Password)
        builder()->removePasswordPlat();
    else
        builder()->removeQRCodePlat();
}

// When it returns true it has already answered the command, so the caller must return without a
// reply of its own.
bool roadBusy(const QVariantMap& command)
{
    if (g_road.mode == SignInRoad::Idle)
        return false;
    CliSession::reply(
        command, false, { { QStringLiteral("error"), QStringLiteral("a sign-in is under way") } });
    return true;
}

// Only starts the password road. Apart from the refusals below, the reply is sent later by
// endRoad(), once onRefresh() or onUser() sees the outcome.
void login(CliSession&, const QVariantMap& command)
{
    const QString mobile = argText(command, QStringLiteral("mobile"), 0);
    const QString password = argText(command, QStringLiteral("password"), 1);
    if (roadBusy(command))
        return;
    if (mobile.isEmpty() || password.isEmpty()) {
        CliSession::reply(
            command, false, { { QStringLiteral("error"), QStringLiteral("mobile and password needed") } });
        return;
    }
    // The road is filled in before the query goes out, because onRefresh() ignores the answer
    // while the mode is Idle.
    g_road.mode = SignInRoad::Password;
    g_road.request = command;
    g_road.password = password;
    g_road.remember = command.value(QStringLiteral("remember")).toBool();
    if (!builder()->getUniPlatManager(CWQBuilder::passwordPlatId()))
        builder()->createPasswordPlat();
    // onRefresh() takes the first real platform as the target, so platforms from an earlier
    // sign-in have to go before the new server list is asked for.
    builder()->removeAllRealPlat();
    CWQSettingsGlobal::instance()->setLoginMobile(mobile);
    account()->queryRealServerInfo(CWQBuilder::passwordPlatId(), mobile);
}

// Starts the QR road and returns without a reply. The code is asked for in onNet() when the QR
// platform reports that it is connected.
void loginWithQRCode(CliSession&, const QVariantMap& command)
{
    if (roadBusy(command))
        return;
    g_road.mode = SignInRoad::QRCode;
    g_road.request = command;
    // Unlike the password platform, this one is replaced rather than reused: the road advances on
    // its connected notification, which a platform that is already connected would not give again.
    builder()->removeQRCodePlat();
    builder()->createQRCodePlat();
}

// The chosen platform answers registered: the page then signs in itself, not automatically.
void askRegistered(quint64 uPlatId)
{
    account()->isMobileRegistered(uPlatId);
}

void onRefresh(
    quint64 uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc, const QVariantMap& data)
{
    // Tested before the mode, so it works with or without a sign-in under way. The same
    // notification for a platform that is not the current one falls through to the switch, where
    // no branch takes it.
    if (type == WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT && uPlatId == builder()->getCurrentUPlatId()) {
        // The main window's answer: every platform stops, and no logout is sent.
        CliSession::print({ { QStringLiteral("event"), QStringLiteral("forced-logout") },
            { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) },
            { QStringLiteral("reason"), statDesc } });
        builder()->removeAllPlat(true);
        return;
    }
    switch (g_road.mode) {
    case SignInRoad::Idle:
        return;
    case SignInRoad::Password:
        // uPlatId is not compared here as in the later steps, since the target is only chosen from
        // this answer.
        if (type == WQNR::NOTIFY_REFRESH_QUERY_REALSERVER) {
            const QList<CWQUniPlatManager*> platforms = builder()->getRealPlatManagers();
            // An answer with status 0 but no platform also ends the road, because first() below
            // needs a non-empty list.
            if (statCode != 0 || platforms.isEmpty()) {
                endRoad(false, statDesc);
                return;
            }
            g_road.target = platforms.first()->uPlatId();
            // Password and remember flag are put on the target now, because loginWithPassword() is
            // later given nothing but the platform id.
            builder()->setIsRememberPassword(g_road.target, g_road.remember);
            builder()->setPassword(g_road.target, g_road.password);
            // If the target is connected already, the registration test is sent from here.
            // Otherwise onNet() sends it when the connection comes up.
            if (builder()->getNetStatus(g_road.target) == WQ::WQNetConnected)
                askRegistered(g_road.target);
            builder()->setSelectedServer(g_road.target, false);
        } else if (uPlatId == g_road.target && type == WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered) {
            // A reply without the "registered" key reads as 0 and so counts as not registered. The
            // fixed text is used only when the server gave none.
            if (statCode != 0 || data.value(QStringLiteral("registered")).toInt() == 0) {
                endRoad(false, statDesc.isEmpty() ? QStringLiteral("not registered") : statDesc);
                return;
            }
            // Cleared before the login, since the login on this road is the explicit call that
            // follows.
            builder()->withPlatform(
                uPlatId, [](CWQUniPlatManager* p) { p->_loginWhenConnected.store(false); });
            account()->loginWithPassword(uPlatId);
        } else if (uPlatId == g_road.target && type == WQNR::NOTIFY_REFRESH_RESP_LOGIN) {
            // The login reply makes the platform current but does not end the road. Success waits
            // for NOTIFY_SHOW_LOAD_OK, and failure for the offline status seen by onUser().
            builder()->switchLoginedServer(uPlatId);
        } else if (uPlatId == g_road.target && type == WQNR::NOTIFY_SHOW_LOAD_OK) {
            endRoad(true, statDesc);
        }
        return;
    case SignInRoad::QRCode:
        // The code is kept as well as printed, because onNet() needs it for the final login and
        // uses its presence to tell whether one must still be asked for. An empty code prints
        // nothing and leaves the road waiting.
        if (type == WQNR::NOTIFY_REFRESH_GETQRCODE) {
            g_road.qrCode = data.value(QStringLiteral("QRCode")).toString();
            if (!g_road.qrCode.isEmpty())
                CliSession::print({ { QStringLiteral("event"), QStringLiteral("qrcode") },
                    { QStringLiteral("code"), g_road.qrCode } });
        } else if (type == WQNR::NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS
            && data.value(QStringLiteral("status")).toInt() == 2) {
            // The held code is dropped before a new one is requested, so that it cannot be used
            // for a login in the meantime.
            g_road.qrCode.clear();
            account()->getQRCode(builder()->getCurrentUPlatId());
        } else if (type == WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE) {
            // This notification carries the id of the user's platform, not of the QR platform.
            // From here on onNet() signs in with the held code when that platform connects.
            g_road.target = uPlatId;
            builder()->setSelectedServer(uPlatId, false);
        } else if (uPlatId == g_road.target && type == WQNR::NOTIFY_SHOW_LOAD_OK) {
            endRoad(true, statDesc);
        }
        return;
    }
}

// Sends the request that had to wait for a connection. On the QR road two platforms connect in
// turn: the QR platform without a code asks for one, and the target with a code signs in. A QR
// platform that reconnects while a code is held asks for nothing.
void onNet(quint64 uPlatId, WQ::WQNetStatus status, const QString&)
{
    if (status != WQ::WQNetConnected)
        return;
    if (g_road.mode == SignInRoad::Password && uPlatId == g_road.target) {
        askRegistered(uPlatId);
    } else if (g_road.mode == SignInRoad::QRCode) {
        if (uPlatId == g_road.target && !g_road.qrCode.isEmpty())
            account()->loginWithQRCode(uPlatId, g_road.qrCode);
        else if (uPlatId == CWQBuilder::qrCodePlatId() && g_road.qrCode.isEmpty())
            account()->getQRCode(uPlatId);
    }
}

// Ends a road whose platform has gone offline. The test for target 0 keeps a notification with id
// 0 from matching a road that has not chosen its platform yet.
void onUser(quint64 uPlatId, WQ::WQUserStatus status, const QString& statDesc)
{
    if (g_road.mode != SignInRoad::Idle && uPlatId == g_road.target && g_road.target != 0
        && status == WQ::WQUserOffline)
        endRoad(false, statDesc);
}

// An absent uPlatId and one that is not a number both come back as 0, and both mean the current
// platform.
quint64 platformOf(const QVariantMap& command)
{
    const quint64 named = CliSession::platIdArg(command);
    return named ? named : builder()->getCurrentUPlatId();
}

void logout(CliSession&, const QVariantMap& command)
{
    const quint64 uPlatId = platformOf(command);
    // Looked up before the logout, so the reply tells whether the platform existed when the
    // command arrived, whatever the logout does to it.
    const bool known = builder()->getUniPlatManager(uPlatId) != nullptr;
    builder()->logoutServerPlat(uPlatId);
    CliSession::reply(command, known, { { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) } });
}

// An unknown platform is answered with ok false, but the fields are filled in all the same. Of the
// session only its presence is shown, not the id itself.
void status(CliSession&, const QVariantMap& command)
{
    CWQBuilder* b = builder();
    const quint64 uPlatId = platformOf(command);
    CliSession::reply(command, b->getUniPlatManager(uPlatId) != nullptr,
        { { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) },
            { QStringLiteral("userStatus"), int(b->getUserStatus(uPlatId)) },
            { QStringLiteral("netStatus"), int(b->getNetStatus(uPlatId)) },
            { QStringLiteral("hasSession"), !b->getSessionId(uPlatId).isEmpty() },
            { QStringLiteral("userUniId"), b->getUserUniId(uPlatId) },
            { QStringLiteral("loginMobile"), CWQSettingsGlobal::instance()->getLoginMobile() },
            { QStringLiteral("platforms"), b->getRealPlatManagers().size() } });
}

// ok says no more than that the request was made; the token is not part of this reply.
void sso(CliSession&, const QVariantMap& command)
{
    const quint64 uPlatId = platformOf(command);
    account()->syncSSOToken(uPlatId);
    CliSession::reply(command, true, { { QStringLiteral("uPlatId"), CliSession::idText(uPlatId) } });
}

// Called while static objects are initialised, before main() and before a session exists. It may
// therefore only store functions; the observers are connected in the setup, which
// CliSession::start() runs.
void registerAccountCommands(CliCommandRegistry& registry)
{
    registry.add(QStringLiteral("login"),
        QStringLiteral("{\"mobile\",\"password\",\"remember\"}: password sign-in"), login);
    registry.add(
        QStringLiteral("qr"), QStringLiteral("QR sign-in: prints the code to scan"), loginWithQRCode);
    registry.add(QStringLiteral("logout"), QStringLiteral("[{\"uPlatId\"}]: signs the account out"), logout);
    registry.add(QStringLiteral("status"), QStringLiteral("[{\"uPlatId\"}]: the platform's state"), status);
    registry.add(
        QStringLiteral("sso"), QStringLiteral("[{\"uPlatId\"}]: asks for a single-sign-on token"), sso);
    registry.addSetup([](CliSession& session) {
        session.observeRefresh(onRefresh);
        session.observeNet(onNet);
        session.observeUser(onUser);
    });
}

} // namespace

VK_CLI_COMMANDS(registerAccountCommands)
