#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// The files the demo library lists: small real documents of their kind (a one-page PDF, a PNG
// or JPEG picture), drawn when the server's resources are seeded, so every listed file opens.
class CWQLocalDemoFiles {
public:
    struct File {
        QString resourceId;
        QString title;
        QString fileType;
        // Set for a file the library keeps enciphered: served over HTTP in that form, opened
        // with this key.
        QString cipherKey;
    };

    // Every file of every folder of the data file's library.
    static QList<File> libraryFiles(const QVariantMap& extras);
    // The MIME type of a library file type ("pdf", "png", "jpg"); empty for other types.
    static QString mimeType(const QString& fileType);
    // A file of that type showing the title; empty for a type not drawn here.
    static QByteArray draw(const QString& fileType, const QString& title);

private:
    static QByteArray pdf(const QString& title);
    static QByteArray picture(const char* format, const QString& title);
};
