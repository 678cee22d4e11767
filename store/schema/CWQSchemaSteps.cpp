/*
 * Lists the schema upgrades of an account database as data: SQL texts with their bound values,
 * grouped into steps. Nothing is executed here; the caller gets the list and runs it. Each step
 * starts at the version where the one before it ends, so the order of the append calls is the
 * order of the upgrade. A file at version 12, for example, needs steps 12, 13 and 14 and ends at
 * 15.
 */
#include "store/schema/CWQSchemaSteps.h"

#include "core/CWQCommonText.h"

namespace {

// For statements with nothing to bind. The text is read as Latin-1, one character per byte, so
// text outside that range has to come in as a bound value or a QString instead.
CWQSchemaSteps::Statement plain(const char* sql)
{
    return { QString::fromLatin1(sql), {} };
}

// A new step goes at the end with the next fromVersion, so that no version is left without a way
// forward. ignoreFailures covers a whole step: in step 13, a file that already has extraProp fails
// the first ALTER but still gets priority, and a notice table that is already gone does not stop
// the drop of noticeMember.
QVector<CWQSchemaSteps::Step> buildSteps()
{
    QVector<CWQSchemaSteps::Step> steps;

    // Groups and their members changed shape: drop both and synchronise all groups again.
    steps.append({ 10, QStringLiteral("rebuild groups"),
        { plain("drop table conv_group"), plain("drop table conv_group_member"),
            plain("REPLACE INTO settings (s_key,s_value) VALUES('syncConverGroupTime', '0')") },
        false });

    // The single notice entry joins the conversation list.
    const QString noticeName = CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("Notice"));
    // The name comes from the display dictionary at run time, so it is bound: a quote in it cannot
    // break the statement.
    steps.append({ 11, QStringLiteral("notice conversation"),
        { { QStringLiteral(
                R"(replace into chatList(dialogId, dialogType, headerResId, name, searchName, lastReadChatSeverId, topFlag, noticeType) values (:dialogId, :dialogType, '', :name, 'TONGZHI', 0, 0, 0))"),
            { { QStringLiteral(":dialogId"), QStringLiteral("DIALOGID_NOTICE") },
                { QStringLiteral(":dialogType"), -3 }, { QStringLiteral(":name"), noticeName } } } },
        false });

    // Contacts get a unique index; messages get the indexes their queries use.
    steps.append({ 12, QStringLiteral("contact and message indexes"),
        { plain(
              "CREATE UNIQUE INDEX if not exists contact_contactUniId_index ON contact('contactUniId' ASC)"),
            plain("drop index userMessageIndex"),
            plain("CREATE INDEX if not exists  message_dialogid_index ON userMessage('dialogId' ASC)"),
            plain("CREATE INDEX if not exists  message_sendTime_index ON userMessage('sendTime' DESC)"),
            plain("CREATE INDEX if not exists  message_serverId_index ON userMessage('serverId' DESC)"),
            plain("CREATE INDEX if not exists  message_clientRecordId ON userMessage('clientRecordId' DESC)"),
            plain(
                R"(CREATE INDEX if not exists  message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' DESC))"),
            plain(
                R"(CREATE INDEX if not exists  message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC))") },
        false });

    // New message columns; notices changed shape. A column that is already there is no failure.
    steps.append({ 13, QStringLiteral("message columns and notices"),
        { plain("ALTER TABLE userMessage ADD COLUMN extraProp text"),
            plain("ALTER TABLE userMessage ADD COLUMN displayRule text"),
            plain("ALTER TABLE userMessage ADD COLUMN priority integer default 0"),
            plain("drop table notice"), plain("drop table noticeMember") },
        true });

    // Public accounts are listed afresh.
    steps.append(
        { 14, QStringLiteral("clear public accounts"), { plain("delete from spokesperson") }, false });
    return steps;
}

} // namespace

QVector<CWQSchemaSteps::Step> CWQSchemaSteps::steps()
{
    return buildSteps();
}
