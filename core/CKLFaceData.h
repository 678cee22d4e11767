#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// One emoticon: its text form in messages and the URL of its compiled-in picture.
struct CKLFaceItem {
    QString textFace;
    QString fileUrl;
};

// The process-wide emoticon table, read once from the compiled-in "emotion.json".
class CKLFaceData : public QObject {
    Q_OBJECT

public:
    // Built on first use on the GUI thread; the application controller destroys it at exit.
    static CKLFaceData* instance();
    static void destroyInstance();

    // Reads a table from a JSON file of the same shape; defects are logged and skipped.
    explicit CKLFaceData(const QString& path);
    ~CKLFaceData() override;

    // The face at that position, or null when either index is out of range. Owned by the table.
    const CKLFaceItem* getFaceItemByIndex(int nGroupIndex, int nIndex) const;

public slots:
    int getFaceGroupCount() const;
    QString getFaceGroupIconFilePath(int nGroupIndex) const;
    int getFaceCount(int nGroupIndex) const;
    // {"textFace", "fileName" (the picture's qrc URL)}, or an invalid value when unknown.
    QVariant getFaceItemVar(const QString& textFace) const;
    QVariant getFaceItemVarByIndex(int nGroupIndex, int nIndex) const;

private:
    static QVariant toVariant(const CKLFaceItem* item);

    QList<QStringList> m_groups;
    QMap<QString, CKLFaceItem*> m_faces;
    QStringList m_groupIcons;
};
