#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Pictures as the pages show them. A page decodes every picture it shows whole and keeps it so,
// whatever size it is drawn at: a picture larger than kShownSide on a side is shown as a copy
// scaled to it, made once off the window thread, and one past the decode bound is not shown
// as a picture at all. Only the picture's header is read on the window thread.
class MsgShownPictures : public QObject {
    Q_OBJECT

public:
    static MsgShownPictures* instance();

    static constexpr int kShownSide = 1024;

    enum class Form {
        Picture, // the path returned is what the page shows
        Pending, // the copy is being made; copyReady follows
        TooLarge, // shown as a file, never decoded
    };

    // The file the page shows for the picture at path (a local path or "file:" address) that
    // the page's elements of imageId show: path itself, or its finished copy.
    QString shownPath(const QString& imageId, const QString& path, Form* form);

signals:
    // GUI thread.
    void copyReady(const QString& imageId, const QString& copyPath);

private:
    explicit MsgShownPictures(QObject* parent = nullptr);
    void finished(const QString& copyPath, bool made);

    // Copies being made, with the images that wait for each.
    QHash<QString, QStringList> m_pending;
};
