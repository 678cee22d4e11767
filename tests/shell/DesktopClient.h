#pragma once

#include "support/LocalServerFixture.h"

#include "contacts/CWQContactsSubsystem.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQQRCodeSubsystem.h"
#include "modules/CWQServiceStartup.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"

#include <QApplication>
#include <QTest>

#include <memory>

// The client's settings, style and subsystems as the program installs them, and a local server
// the client is pointed at, for the tests of its windows on an X screen.
inline void prepareDesktopClient(std::unique_ptr<LocalServerFixture>& fixture)
{
    CWQStartup::initResources();
    LocalServerFixture::prepareClientSettings();
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    qApp->setStyleSheet(CWQStartup::styleSheet(g_uiScale));
    CWQStartup::installTranslators(qApp);
    CWQStartup::loadSupplementMap();
    CWQServiceStartup::install();
    CWQShellWidgetServices::install();
    CWQQRCodeSubsystem::install();
    CWQDocumentsSubsystem::install();
    CWQContactsSubsystem::install();
    fixture = std::make_unique<LocalServerFixture>();
    QVERIFY2(fixture->start(), qPrintable(fixture->error()));
    CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
    CWQSettingsGlobal::instance()->setServerPort(fixture->port(), false);
    CWQSettingsGlobal::instance()->setAlertWhenClose(false);
    CWQSettingsGlobal::instance()->setExitWhenClose(false);
}
