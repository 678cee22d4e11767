#include "shell/widgets/CWQAsk.h"

#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>

namespace {

// Gives a box or dialog to its owner, or, without one, makes it application-modal and
// ties it to the asker's life. Returns whether it has an owner.
bool adopt(QDialog* dialog, QWidget* owner, const QObject* context)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (owner) {
        dialog->setParent(owner, dialog->windowFlags());
        return true;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QObject::deleteLater);
    return false;
}

void show(QDialog* dialog, bool owned)
{
    // open() makes a dialog modal to its parent's window only; a parentless one keeps the
    // application modality adopt() gave it.
    if (owned)
        dialog->open();
    else
        dialog->show();
}

const QObject* contextOf(const QObject* context, QWidget* owner)
{
    return context ? context : owner;
}

QFileDialog* fileDialog(const QString& caption, const QString& proposed, const QString& filter,
    QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    auto* dialog = new QFileDialog(nullptr, caption, proposed, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(files);
    return dialog;
}

QFileDialog* openFileDialog(QFileDialog* dialog, QWidget* owner, const QObject* context,
    std::function<void(const QStringList&)> chosen)
{
    const bool owned = adopt(dialog, owner, context);
    if (const QObject* asker = contextOf(context, owner))
        QObject::connect(dialog, &QFileDialog::filesSelected, asker,
            [chosen = std::move(chosen)](const QStringList& files) {
                if (!files.isEmpty())
                    chosen(files);
            });
    show(dialog, owned);
    return dialog;
}

}

namespace CWQAsk {

CWQMessageBoxDialog* makeBox(QWidget* owner, const QString& text)
{
    auto* box = new CWQMessageBoxDialog;
    if (owner)
        box->setParent(owner, box->windowFlags());
    box->setMessage(text);
    return box;
}

void open(CWQMessageBoxDialog* box, const QObject* context, std::function<void()> confirmed,
    std::function<void()> cancelled)
{
    auto* owner = box->parentWidget();
    const bool owned = adopt(box, owner, context);
    if (const QObject* asker = contextOf(context, owner))
        QObject::connect(box, &QDialog::finished, asker,
            [confirmed = std::move(confirmed), cancelled = std::move(cancelled)](int result) {
                const auto& answer = result == QDialog::Accepted ? confirmed : cancelled;
                if (answer)
                    answer();
            });
    show(box, owned);
}

CWQMessageBoxDialog* question(QWidget* owner, const QString& text, const QObject* context,
    std::function<void()> confirmed, std::function<void()> cancelled)
{
    CWQMessageBoxDialog* box = makeBox(owner, text);
    box->setCancelVisible(true);
    open(box, context, std::move(confirmed), std::move(cancelled));
    return box;
}

CWQMessageBoxDialog* inform(
    QWidget* owner, const QString& text, const QObject* context, std::function<void()> closed)
{
    CWQMessageBoxDialog* box = makeBox(owner, text);
    open(box, context, closed, closed);
    return box;
}

void openDialog(QDialog* dialog, QWidget* owner, const QObject* context)
{
    show(dialog, adopt(dialog, owner, context));
}

QFileDialog* saveFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen)
{
    return openFileDialog(
        fileDialog(caption, proposed, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile), owner, context,
        [chosen = std::move(chosen)](const QStringList& files) { chosen(files.first()); });
}

QFileDialog* openFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen)
{
    return openFileDialog(
        fileDialog(caption, proposed, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile), owner,
        context, [chosen = std::move(chosen)](const QStringList& files) { chosen(files.first()); });
}

QFileDialog* openFiles(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QStringList&)> chosen)
{
    return openFileDialog(
        fileDialog(caption, proposed, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles), owner,
        context, std::move(chosen));
}

void closeAll()
{
    // Closed one by one from the innermost: a menu's sub-menu first.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || !dialog->isModal())
            continue;
        // Hidden rather than rejected, so no answer runs; one on a caller's stack is left to it.
        dialog->hide();
        if (dialog->testAttribute(Qt::WA_DeleteOnClose))
            dialog->deleteLater();
    }
}

void popup(QMenu* menu, const QPoint& at)
{
    // Deleted from the event loop: triggered() follows aboutToHide() in the same call.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(at);
}

}
