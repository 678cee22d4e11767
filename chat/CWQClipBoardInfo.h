#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// What the system clipboard holds for the chat input: pictures to attach, files to send,
// text to paste, and the copy of message html back onto it. Reads the clipboard afresh at
// every call; one instance serves the process.
class CWQClipBoardInfo : public QObject {
    Q_OBJECT

public:
    static CWQClipBoardInfo* instance();
    // Deletes the instance (the controller's exit); the next instance() makes a new one.
    static void release();

public slots:
    void getClipBoardInfo();
    QString getClipBoardHtmlInfo();
    void setClipBoardHtmlInfo(const QString& html, const QString& text);
    bool canPaste();
    bool isDisplayImageSourcepathText();
    bool isDisplayExcelText();
    QStringList getSendFilePath();
    // Pictures: (location, 0) or (resource id, 1); at most nine from html. A local file named
    // by the html is taken only when it is one of the files on the clipboard itself, or a
    // file of the client's own folders: html from elsewhere cannot make us upload a file.
    void getImagePath(QList<QPair<QString, int>>& paths);
    QString getPlainText();
    bool isDisplayHttpFileORImg();
    bool hasLocalFile();

private:
    bool mayUseLocalSource(const QString& source) const;
};
