#pragma once

#include "documents/tab/CWQDocRowModel.h"

#include <QList>
#include <QVariantList>

// A folder of the department library.
struct CWQLibFolderItem {
    quint64 id = 0;
    QString title;
    QString subTitle;
    QString cellType;
    QString icon;
};

// A file of an opened library folder; the back row (fileType "goback") heads the files.
struct CWQLibFileItem {
    // The library's ids are 64-bit: a cut id would delete another file.
    qint64 id = 0;
    QString fileType;
    QString fileSize;
    QString cellType;
    QString icon;
    QString status;
    QString subTitle;
    QString title;
    // The file's resource id.
    QString value;
};

// The rows of the department library list: the folders at level 0, one folder's files
// (after its back row) at level 1. Row data is the record's address, as in the documents list.
class CWQComDocumentModel : public CWQDocRowModel {
    Q_OBJECT

public:
    explicit CWQComDocumentModel(QObject* parent = nullptr);
    ~CWQComDocumentModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Further pages add to the folders already listed.
    void appendFolders(const QVariantList& cells);
    void setFiles(const QVariantList& cells, const CWQLibFolderItem* folder);
    void clearCurrentLevel();

    const QList<CWQLibFolderItem*>& folders() const { return m_folders; }
    const QList<CWQLibFileItem*>& files() const { return m_files; }

    // The row maps of a library answer: the "cells" of its first "content" element.
    static QVariantList cellsOf(const QVariantMap& answer);

private:
    void clearFiles();

    QList<CWQLibFolderItem*> m_folders;
    QList<CWQLibFileItem*> m_files;
};
