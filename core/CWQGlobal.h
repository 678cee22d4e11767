#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QString>

// Texts and icons that the conversation list, the chat pane and the favourites show
// for conversations and messages. Its texts are translated in the context "CWQGlobal".
class CWQGlobal {
    Q_GADGET
    Q_DECLARE_TR_FUNCTIONS(CWQGlobal)

public:
    // Resource path of the icon of a conversation kind (a WQ::DialogType).
    static QString getDialogTypeIcon(int dialogType);
    // Relative local time of a message: mode 1 for the conversation list, 2 for the chat pane.
    static QString getTimeText(qint64 msecsSinceEpoch, int mode);
    // The same, as seen at the given local time.
    static QString getTimeText(qint64 msecsSinceEpoch, int mode, const QDateTime& now);
    // The text before its last (blank and) "http".
    static QString stripTrailingUrl(const QString& text);
    // Every carriage return and line feed becomes one blank.
    static QString removeLineBreaks(const QString& text);
    // Without the characters that reorder what is drawn (overrides, embeddings, isolates and
    // direction marks): a name cannot show another extension than it has.
    static QString removeDirectionControls(const QString& text);
    // What a name is drawn with at most, in characters: a longer one is elided in its middle.
    static constexpr int kMaxShownNameChars = 128;
    // The last characters an elided name keeps, its ending (a file's kind) among them.
    static constexpr int kElidedTailChars = 24;
    // The name cut to kMaxShownNameChars, the part cut out shown as one ellipsis; a shorter name
    // as it is. The one place where names are made short enough to draw.
    static QString elideName(const QString& name);
    // Whether the code point is default-ignorable: drawn as nothing (Unicode's property).
    static bool isDefaultIgnorable(uint code);
    // The one form in which a name from the server or another user (a person, group,
    // organisation, file, folder, notice) is shown: without format characters (direction
    // controls, zero-width and invisible marks), other default-ignorable characters
    // (variation selectors, fillers) or other controls, lookalike dots as "_", on one line,
    // trimmed, runs of blanks made one, elided past kMaxShownNameChars. Show it as plain text:
    // markup in it is part of the name.
    static QString displayName(const QString& name);
    // displayName, or where nothing of the name would show (a name of invisible characters
    // alone), the display form of standIn: the account's number, so no one shows nameless.
    static QString displayName(const QString& name, const QString& standIn);
    // The number of an account id ("10001@local.vokara"): what stands in for a name.
    static QString accountNumber(const QString& userUniId);
    // Whether the code point is a dot on the base line a reader takes for a full stop.
    static bool isLookalikeDot(uint code);
    // The text with each lookalike dot as "_", which is what it counts for: no dot. Names and
    // file names show so, so "www\u2024bank\u2024com" cannot pass for an address.
    static QString withoutLookalikeDots(const QString& text);
    // The characters of displayName, but white space left as it is (a file name keeps its
    // own blanks) apart from line breaks, which become blanks.
    static QString withoutInvisibles(const QString& text);
    // One line for the conversation list.
    static QString getMessageSummary(const QString& content, int contentType, const QString& extraContent,
        const QString& attachmentResId, const QString& mimeType);
    // The summary that the chat pane's message menu shows.
    static QString getChatItemSummary(const QString& content, int contentType, const QString& extraContent,
        const QString& attachmentResId, int category, const QString& mimeType);
    static bool canForwardMessage(int category, int contentType, const QString& mimeType);
    // The plain text of HTML, trimmed and with inner white space runs reduced to one blank.
    static QString htmlToPlainText(const QString& html);

private:
    static QString contentTypeTag(int contentType);
    static QString noticeFallback(const QString& attachmentResId, const QString& mimeType);
};
