#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CWQMessageBoxDialog;
class QDialog;
class QFileDialog;
class QMenu;
class QObject;
class QWidget;

// Questions, information boxes, file dialogs and menus that answer through a callback
// instead of a nested event loop. Each call shows its window and returns at once.
//
// A box or dialog made for an `owner` is its child: it blocks the owner's window while
// open and goes with the owner. Without an owner it blocks the whole application. A
// `context` other than the owner takes it along as well when it goes, unanswered.
// Answered, it deletes itself. A callback runs only while `context` lives
// (the owner when no context is given), so an asker that leaves meanwhile is never called
// back; it holds ids and finds what it acts on again.
namespace CWQAsk {

// The client's message box showing `text`, made for `owner` and not shown yet, for a
// caller that sets its title, buttons or rich text before `open`.
CWQMessageBoxDialog* makeBox(QWidget* owner, const QString& text);
// Opens a box from makeBox: OK runs `confirmed`; Cancel, the close button and Escape run
// `cancelled`. Either may be empty.
void open(CWQMessageBoxDialog* box, const QObject* context, std::function<void()> confirmed,
    std::function<void()> cancelled = {});
// A confirmation with OK and Cancel.
CWQMessageBoxDialog* question(QWidget* owner, const QString& text, const QObject* context,
    std::function<void()> confirmed, std::function<void()> cancelled = {});
// An information with OK only; `closed` runs however it is closed.
CWQMessageBoxDialog* inform(
    QWidget* owner, const QString& text, const QObject* context = nullptr, std::function<void()> closed = {});

// Shows a dialog of the caller's own as the boxes are shown: it deletes itself on close,
// blocks `owner`'s window or, without one, the application, and goes with `context`. The
// caller connects its signals with the asker as context.
void openDialog(QDialog* dialog, QWidget* owner, const QObject* context);

// The file dialogs; the callback gets the chosen path or paths, and nothing runs on cancel.
// `proposed` is the suggested file path (save) or the folder to start in (open). A file that
// exists is replaced only after our own question; No opens the dialog again. A dialog whose
// owner or asker goes while one of Qt's own windows runs inside it (its list's menu, its
// questions) closes that window and goes once it has returned.
QFileDialog* saveFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen);
QFileDialog* openFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen);
QFileDialog* openFiles(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QStringList&)> chosen);

// Closes every open menu and every box or dialog that blocks a window, without an answer: no
// callback runs, and a nested loop still running one returns as if cancelled. For shut-down
// and sign-out, before the windows go.
void closeAll();

// Shows `menu` at `at` and returns; the menu deletes itself once hidden, after the chosen
// action's triggered() has run. Connect the actions with the asker as context.
void popup(QMenu* menu, const QPoint& at);

}
