#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// Saving over a file that exists, as a user does it: the name typed into the file dialog,
// then the question whether to replace the file, ours or the one Qt's dialog would run itself.
namespace SaveOverAFile {

inline QWidget* fileDialog()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// Types `path` into the file dialog's name field and accepts it.
inline void choose(QWidget* dialog, const QString& path)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// The question up over everything once the name is chosen.
inline QWidget* question()
{
    QWidget* modal = QApplication::activeModalWidget();
    return qobject_cast<QDialog*>(modal) && !qobject_cast<QFileDialog*>(modal) ? modal : nullptr;
}

// Answers the question with Yes, replace.
inline void confirm(QWidget* question)
{
    if (auto* qtBox = qobject_cast<QMessageBox*>(question))
        qtBox->button(QMessageBox::Yes)->click();
    else if (auto* ok = question->findChild<QPushButton*>(QStringLiteral("btnOKBase")))
        ok->click();
}

}
