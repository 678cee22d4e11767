#include "shell/widgets/CWQAsk.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQRetire.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {

// Gives a box or dialog to its owner, or, without one, makes it application-modal and
// ties it to the asker's life. Returns whether it has an owner.
bool adopt(QDialog* dialog, QWidget* owner, const QObject* context)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An asker other than the owner takes the window along too: its answer could reach no one.
    if (context && context != owner)
        QObject::connect(context, &QObject::destroyed, dialog, [dialog] { CWQRetire::later(dialog); });
    if (owner) {
        dialog->setParent(owner, dialog->windowFlags());
        return true;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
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

// Where a file dialog starts: Qt starts one whose folder does not exist (~/Pictures in a fresh
// home) in the process's working folder, which means nothing to the user. The nearest folder
// above it that exists takes its place, the proposed name kept; the home folder at the last.
QString startOf(const QString& proposed, QFileDialog::AcceptMode mode)
{
    if (proposed.isEmpty())
        return proposed;
    const QFileInfo info(proposed);
    const bool named = mode == QFileDialog::AcceptSave || info.isFile();
    QString folder = named ? info.absolutePath() : info.absoluteFilePath();
    if (QFileInfo(folder).isDir())
        return proposed;
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    if (folder == QDir::rootPath())
        folder = QDir::homePath();
    return named ? QDir(folder).filePath(info.fileName()) : folder;
}

QFileDialog* fileDialog(const QString& caption, const QString& proposed, const QString& filter,
    QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
{
    auto* dialog = new QFileDialog(nullptr, caption, startOf(proposed, mode), filter);
    // Without a proposal Qt starts where a file dialog was left last, else in the working folder.
    if (proposed.isEmpty() && dialog->directory() == QDir::current())
        dialog->setDirectory(QDir::home());
    dialog->setAcceptMode(mode);
    dialog->setFileMode(files);
    // A file dialog is not a file manager. Its views start no drag (QDrag::exec is a loop of
    // Qt's, a real one on X11, under which a retired owner would free the dialog) and take no
    // drop; its places list opens no menu (Qt's is a parentless one under QMenu::exec).
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
    if (auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->setContextMenuPolicy(Qt::NoContextMenu);
    // Qt gives the date column the width of a short US date, the locale's own (the long one of C,
    // a Chinese one with its morning and afternoon) being wider, the size column too little for
    // "193 bytes", and the name column so much that the date lies past the dialog's edge. The
    // name takes what the other columns leave.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        dialog->ensurePolished();
        const QLocale locale = QLocale::system();
        const QFontMetrics metrics(list->font());
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1)
            + metrics.averageCharWidth();
        QHeaderView* header = list->header();
        const auto fit = [&](int section, const QStringList& texts) {
            int widest = header->sectionSize(section);
            for (const QString& text : texts)
                widest = qMax(widest, metrics.horizontalAdvance(text) + margins);
            header->resizeSection(section, widest);
        };
        // The widest size of each unit: the model writes sizes as the locale does.
        fit(1,
            { locale.formattedDataSize(999), locale.formattedDataSize(1023 * 1024),
                locale.formattedDataSize(qint64(1023) * 1024 * 1024),
                locale.formattedDataSize(qint64(1023) * 1024 * 1024 * 1024) });
        fit(3, { locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat) });
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Wide enough that the names keep room beside the other columns, where the screen has it.
        QSize size(qMax(dialog->sizeHint().width(), scaledPixels(800)), dialog->sizeHint().height());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize());
        dialog->resize(size);
    }
    return dialog;
}

// Qt's file dialog runs loops of its own below an exec(): its list's menu, its delete question,
// "file not found". Their windows are stack objects under the dialog, alive only while theirs runs.
QList<QWidget*> innerLoops(QFileDialog* dialog)
{
    QList<QWidget*> loops;
    for (QMessageBox* box : dialog->findChildren<QMessageBox*>())
        loops << box;
    for (QMenu* menu : dialog->findChildren<QMenu*>())
        loops << menu;
    return loops;
}

// Deletes the dialog once no loop of Qt's runs inside it: at once, or when the last of them has
// returned (one may open inside another, the menu's delete question).
void deleteAfterLoops(QFileDialog* dialog)
{
    const QList<QWidget*> loops = innerLoops(dialog);
    if (loops.isEmpty()) {
        dialog->deleteLater();
        return;
    }
    auto left = std::make_shared<int>(loops.size());
    for (QWidget* loop : loops)
        QObject::connect(loop, &QObject::destroyed, dialog, [dialog, left] {
            if (--*left == 0)
                deleteAfterLoops(dialog);
        });
}

// Lets a file dialog go whose owner or asker goes. While a loop of Qt's runs in it, the dialog
// leaves the window that goes, its inner windows close with their Escape answer (nothing is
// replaced or deleted), and it goes only once they have returned.
void retire(QFileDialog* dialog)
{
    dialog->hide();
    if (!innerLoops(dialog).isEmpty() && dialog->parent())
        dialog->setParent(nullptr, dialog->windowFlags());
    QTimer::singleShot(0, dialog, [dialog] {
        for (QWidget* loop : innerLoops(dialog))
            loop->close();
    });
    deleteAfterLoops(dialog);
}

QFileDialog* openFileDialog(QFileDialog* dialog, QWidget* owner, const QObject* context,
    std::function<void(const QStringList&)> chosen)
{
    // The asker's going is the dialog's to handle, not adopt()'s deleteLater.
    const bool owned = adopt(dialog, owner, nullptr);
    if (owned) {
        // A window that goes deletes its children before its own frames unwind: with a loop of
        // Qt's up, the dialog leaves first.
        for (QObject* up = owner; up; up = up->parent())
            QObject::connect(up, &QObject::destroyed, dialog, [dialog] {
                if (!innerLoops(dialog).isEmpty())
                    retire(dialog);
            });
    }
    // An asker other than the owner takes the dialog along too: its answer could reach no one.
    if (context && context != owner)
        QObject::connect(context, &QObject::destroyed, dialog, [dialog] { retire(dialog); });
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
    QFileDialog* dialog
        = fileDialog(caption, proposed, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    // Qt's own replace question runs a loop inside accept(); ours answers by callback. The
    // answer runs only while the asker lives, and the owner, if gone, took the question along.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return openFileDialog(dialog, owner, context,
        [owner, caption, filter, context, chosen = std::move(chosen)](const QStringList& files) {
            const QString target = files.first();
            if (!QFileInfo::exists(target)) {
                chosen(target);
                return;
            }
            question(
                owner,
                QCoreApplication::translate("CWQAsk", "%1 already exists. Replace it?")
                    .arg(QFileInfo(target).fileName()),
                context, [chosen, target] { chosen(target); },
                // No brings the dialog back with the name, as Qt's own question does.
                [owner, caption, target, filter, context, chosen] {
                    saveFile(owner, caption, target, filter, context, chosen);
                });
        });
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
        if (auto* qtBox = qobject_cast<QMessageBox*>(dialog)) {
            // Qt's own question takes Escape's answer: hidden unanswered, its delete question
            // would go on and delete.
            qtBox->close();
        } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            if (files->testAttribute(Qt::WA_DeleteOnClose))
                retire(files);
            else
                files->hide();
        } else {
            // Hidden rather than rejected, so no answer runs; one on a caller's stack is left to it.
            dialog->hide();
            if (dialog->testAttribute(Qt::WA_DeleteOnClose))
                CWQRetire::later(dialog);
        }
    }
}

void popup(QMenu* menu, const QPoint& at)
{
    // Deleted from the event loop: triggered() follows aboutToHide() in the same call.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(at);
}

}
