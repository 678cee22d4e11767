#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CWQMessageBoxDialog;
class QFileDialog;
class QMenu;
class QObject;
class QWidget;

// Questions, information boxes, file dialogs and menus that answer through a callback
// instead of a nested event loop. Each call shows its window and returns at once.
//
// A box or dialog made for an `owner` is its child: it blocks the owner's window while
// open and goes with the owner. Without an owner it blocks the whole application and goes
// with `context`. Answered, it deletes itself. A callback runs only while `context` lives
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

// The file dialogs; the callback gets the chosen path or paths, and nothing runs on cancel.
// `proposed` is the suggested file path (save) or the folder to start in (open).
QFileDialog* saveFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen);
QFileDialog* openFile(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QString&)> chosen);
QFileDialog* openFiles(QWidget* owner, const QString& caption, const QString& proposed, const QString& filter,
    const QObject* context, std::function<void(const QStringList&)> chosen);

// Shows `menu` at `at` and returns; the menu deletes itself once hidden, after the chosen
// action's triggered() has run. Connect the actions with the asker as context.
void popup(QMenu* menu, const QPoint& at);

}
