// Fails when window code runs a nested event loop: an exec() however it is reached (called,
// taken as a member pointer, invoked by name), the static file, question, about, colour, font
// and input dialogs, a progress dialog (a modal one runs events in setValue), a QEventLoop,
// processEvents, or sendPostedEvents (which carries out deleteLater calls where it runs). A
// deleteLater queued meanwhile runs inside that loop and frees the frames the caller returns
// into; the helper in shell/widgets/CWQAsk opens each window without one. Every file of the
// window folders is read, whatever its suffix. The few loops that stay are listed below by file
// and by the code that makes them, each with its reason, so that an entry holds wherever a
// change moves its line; an entry that no longer matches a loop fails as well. How a window
// holding a drag source goes is checked where it happens: the widget tests' application fails
// a test that frees a widget under a loop run from it (support/GuardedApplication).
#include "support/VkTest.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

struct Allowed {
    const char* file;
    // A part of the loop's line, as written there.
    const char* code;
    const char* reason;
};

const Allowed kAllowed[] = {
    { "chat/CWQChatDetailViewInput.cpp", "btnEnter->setMenu(menu)",
        "the Enter-mode button's menu: Qt runs it under a guard of the button, and the pane outlives it" },
    { "chat/CWQChatDetailViewInput.cpp", "btnEnter->showMenu()",
        "the same menu, shown at the button's press" },
    { "chat/CWQSpokenChat.cpp", "button->setMenu(menu)",
        "a public-account button's sub-menu: Qt runs it under a guard of the button, and the page outlives "
        "it" },
    { "shell/widgets/CWQAsk.cpp", "new QFileDialog(",
        "the shared file dialog: its questions are ours, its views start no drag, its places list opens no "
        "menu" },
    { "shell/CWQStartup.cpp", "QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete)",
        "after the application's loop ended: the windows the exit retired, then the controller, go" },
    { "shell/CWQStartup.cpp", "app.exec()", "the application's own loop, the one every window runs in" },
    // Drag sources by Qt's default, each listed where it is made: a window that holds one and may
    // be made to go by something other than the user leaves through CWQRetire, which cancels a
    // running drag and frees the window after its loop.
    { "shell/CWQUpdateInfoWidget.cpp", "txtUpdateInfo = new QTextEdit(",
        "the update notes, a child of the main window, which goes through CWQRetire" },
    { "shell/CWQUnopenedFileBox.cpp", "Qt::TextSelectableByMouse", "a box's text, which CWQAsk retires" },
    { "shell/CWQFeedBackWidget.cpp", "textEdit = new QTextEdit(",
        "the feedback text, a child of the main window, which goes through CWQRetire" },
    { "chat/CWQChatEdit.h", "public QTextEdit",
        "the chat input; the list retires its page through CWQRetire" },
    { "chat/CWQChatEdit.cpp", ": QTextEdit(", "the chat input's base, made with it" },
    { "contacts/CWQNewContactReplyDialog.cpp", "m_edit_msg = new QTextEdit(",
        "the reply; CWQAsk and the next reply retire it" },
    { "contacts/CWQOrgCardResumeSummaryWidget.cpp", "new QTextEdit(", "a card's text" },
    { "contacts/CWQOrgCardResumeSummaryWidget.cpp", "QListView::IconMode", "a card's photos" },
    { "contacts/CWQContactShowCardInfo.cpp", "m_text = new QTextEdit(", "a card's text" },
    { "contacts/CWQContactDetailInfoViewEx.cpp", "Qt::TextSelectableByMouse",
        "a card's field; the personal card goes with the account's windows" },
    { "contacts/CWQContactDetailInfoViewEx.cpp", "new QTextEdit(",
        "a card's field; the personal card goes with the account's windows" },
    { "contacts/CWQNewContactItem.cpp", "m_text_view = new QTextEdit(",
        "an invitation's text in its row, which the list's delegate retires" },
    { "groups/CWQGroupImageDialog.cpp", "QListView::IconMode",
        "a group's pictures; the group page retires the dialog" },
    { "groups/CWQMemberGridWidget.cpp", "QListView::IconMode",
        "the member grid; the group page retires its menu" },
    { "groups/CWQGroupManagementDialog.cpp", "teGroupIntro = new QTextEdit(",
        "the group's introduction; the group page and a push that ends the group retire the dialog" },
    { "notices/CWQNoticeEditorWidget.cpp", "m_contentEdit = new QTextEdit(",
        "a notice's text in the editor, which goes with the account's windows" },
};

// A string literal's text that names exec, which is how invokeMethod reaches it.
bool namesExec(const QString& literal)
{
    static const QRegularExpression named(QStringLiteral("^\\s*exec\\s*(\\(.*\\))?\\s*$"));
    return named.match(literal).hasMatch();
}

// Whether the quote at `at` opens a raw string (R"delim( ... )delim", with any encoding
// prefix): R begins a token.
bool opensRawString(const QString& text, int at)
{
    if (at == 0 || text.at(at - 1) != QLatin1Char('R'))
        return false;
    int start = at - 1;
    while (start > 0 && text.at(start - 1).isLetterOrNumber())
        --start;
    static const QSet<QString> prefixes { QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
        QStringLiteral("UR"), QStringLiteral("LR") };
    return prefixes.contains(text.mid(start, at - start))
        && (start == 0 || text.at(start - 1) != QLatin1Char('_'));
}

// Whether the apostrophe at `at` separates digits (1'000, 0xFF'FF): the token before it is a number.
bool separatesDigits(const QString& text, int at)
{
    int start = at;
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == QLatin1Char('\'')))
        --start;
    return start < at && text.at(start).isDigit();
}

// The code of each line of a text: comments gone, line or block, and the contents of strings
// (raw ones too, over several lines) and characters blanked, except a string that names exec.
QStringList codeOf(const QString& text)
{
    QString code;
    code.reserve(text.size());
    // Keeps the lines of what is dropped, so that the code's lines are the text's.
    auto drop = [&code](const QString& dropped) {
        code += QString(dropped.count(QLatin1Char('\n')), QLatin1Char('\n'));
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QStringRef two = text.midRef(i, 2);
        if (two == QLatin1String("//")) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? text.size() : end) - 1;
        } else if (two == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            const int last = end < 0 ? text.size() : end + 2;
            drop(text.mid(i, last - i));
            code += QLatin1Char(' ');
            i = last - 1;
        } else if (c == QLatin1Char('"') && opensRawString(text, i)) {
            const int open = text.indexOf(QLatin1Char('('), i);
            const QString closing = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
            const int end = open < 0 ? -1 : text.indexOf(closing, open);
            const int last = end < 0 ? text.size() : end + closing.size();
            const QString literal = open < 0 ? QString() : text.mid(open + 1, qMax(0, end - open - 1));
            code += namesExec(literal) ? QStringLiteral("\"exec\"") : QStringLiteral("\"\"");
            drop(text.mid(i, last - i));
            i = last - 1;
        } else if (c == QLatin1Char('\'') && separatesDigits(text, i)) {
            continue;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString literal;
            int j = i + 1;
            for (; j < text.size() && text.at(j) != c && text.at(j) != QLatin1Char('\n'); ++j) {
                if (text.at(j) == QLatin1Char('\\'))
                    ++j;
                literal += text.mid(j, 1);
            }
            code += c + (namesExec(literal) ? QStringLiteral("exec") : QString()) + c;
            i = j < text.size() && text.at(j) == QLatin1Char('\n') ? j - 1 : j;
        } else {
            code += c;
        }
    }
    return code.split(QLatin1Char('\n'));
}

// What makes Qt run a loop of its own for window code: an exec() however it is reached; the
// static dialogs and questions; a QEventLoop, processEvents, sendPostedEvents; a progress
// dialog; a file dialog made by hand (its replace and "not found" questions run exec inside
// accept()); a button's menu (setMenu, showMenu, a tool button's menu modes); a menu made of a
// widget's actions; the context menu of a spin box or date edit and a context menu policy set
// back to Qt's default (a web view's menu); and a view that starts drags (QDrag::exec), among
// them what starts one by Qt's default: a text box or a text browser (makesTextBox), a label
// whose text the mouse selects, a free-moving icon view.
const QRegularExpression& loopPattern()
{
    static const QRegularExpression loop(QStringLiteral(
        "\\bexec\\b|\\bprocessEvents\\b|\\bsendPostedEvents\\b|\\bQEventLoop\\b|"
        "\\bQProgressDialog\\b|\\b(QFileDialog|QInputDialog|QColorDialog|QFontDialog)::get|"
        "\\bQMessageBox::(question|information|warning|critical|about|aboutQt)\\b|"
        "\\bnew\\s+QFileDialog\\b|\\bQFileDialog\\s+\\w+\\s*[({;]|\\bmake_(unique|shared)\\s*<\\s*"
        "QFileDialog\\b|"
        "\\b(setMenu|showMenu)\\s*\\(|\\b(InstantPopup|MenuButtonPopup)\\b|"
        "\\b(ActionsContextMenu|DefaultContextMenu)\\b|"
        "\\bQ(Abstract|Double)?SpinBox\\b|\\bQ(DateTime|Date|Time)Edit\\b|"
        "\\bsetDragEnabled\\s*\\(\\s*true\\b|\\b(DragOnly|DragDrop|InternalMove)\\b|\"dragEnabled\"|"
        "\\b(IconMode|TextSelectableByMouse|TextBrowserInteraction|TextEditorInteraction)\\b|"
        "\\bQListView::(Free|Snap)\\b"));
    return loop;
}

// Whether a line makes a text box or a text browser, however: its class named as anything but
// a pointer or reference, a scope, an include, a forward declaration or the type a guarded or
// owning pointer holds (made by a `new` or a make_unique seen on its own). A base of any
// access, a make_unique, an alias, a brace or array, a form's class or its promoted widget's
// base each name it otherwise.
bool makesTextBox(const QString& code)
{
    static const QRegularExpression name(QStringLiteral("\\bQ(Text|PlainText)Edit\\b|\\bQTextBrowser\\b"));
    static const QRegularExpression pointerOrScope(QStringLiteral("^\\s*([*&]|::)"));
    static const QRegularExpression included(QStringLiteral("#\\s*include\\s*<\\s*$"));
    static const QRegularExpression declared(QStringLiteral("\\bclass\\s+$"));
    static const QRegularExpression holder(QStringLiteral(
        "\\b(QPointer|QScopedPointer|QSharedPointer|QWeakPointer|unique_ptr|shared_ptr|weak_ptr)\\s*<\\s*$"));
    static const QRegularExpression ends(QStringLiteral("^\\s*;"));
    static const QRegularExpression closes(QStringLiteral("^\\s*>"));
    QRegularExpressionMatchIterator found = name.globalMatch(code);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        const QString before = code.left(match.capturedStart());
        const QString after = code.mid(match.capturedEnd());
        const bool named = pointerOrScope.match(after).hasMatch() || included.match(before).hasMatch()
            || (declared.match(before).hasMatch() && ends.match(after).hasMatch())
            || (holder.match(before).hasMatch() && closes.match(after).hasMatch());
        if (!named)
            return true;
    }
    return false;
}

// Every nested loop of one file, as "path:line: text". A form (.ui) is read as it is: its
// class names and properties are in quotes.
QStringList loopsIn(const QString& root, const QString& relative)
{
    QFile file(root + relative);
    if (!file.open(QIODevice::ReadOnly))
        return { relative + QStringLiteral(": cannot be read") };
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList code = relative.endsWith(QLatin1String(".ui")) ? lines : codeOf(text);
    QStringList found;
    for (int i = 0; i < code.size(); ++i)
        if (loopPattern().match(code.at(i)).hasMatch() || makesTextBox(code.at(i)))
            found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.value(i).trimmed());
    return found;
}

// Every nested loop of the files below a folder of `root`.
QStringList loopsUnder(const QString& root, const QString& folder)
{
    QDirIterator files(root + folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList loops;
    while (files.hasNext())
        loops << loopsIn(root, files.next().mid(root.size()));
    return loops;
}

// Whether an entry allows a loop "path:line: text": the same file, and its code in the text.
bool allows(const Allowed& entry, const QString& loop)
{
    const QString file = QString::fromLatin1(entry.file) + QLatin1Char(':');
    if (!loop.startsWith(file))
        return false;
    const int text = loop.indexOf(QLatin1String(": "), file.size());
    return text >= 0 && loop.mid(text + 2).contains(QLatin1String(entry.code));
}

// What the list does not allow, and the entries of the folder's files that match no loop.
QStringList unexplained(const QStringList& loops, const QString& folder)
{
    QStringList left;
    for (const QString& loop : loops) {
        bool allowed = false;
        for (const Allowed& entry : kAllowed)
            allowed = allowed || allows(entry, loop);
        if (!allowed)
            left << loop;
    }
    for (const Allowed& entry : kAllowed) {
        if (!QString::fromLatin1(entry.file).startsWith(folder + QLatin1Char('/')))
            continue;
        bool matched = false;
        for (const QString& loop : loops)
            matched = matched || allows(entry, loop);
        if (!matched)
            left << QStringLiteral("%1: %2: allowed (%3), but no loop is there")
                        .arg(QLatin1String(entry.file), QLatin1String(entry.code),
                            QLatin1String(entry.reason));
    }
    return left;
}

// An object that runs a loop of its own while an event is delivered to it, as a text box runs
// a drag's, and runs `during` inside it. It touches nothing of its own once the loop has
// returned, so that the guard's catch, not a crash, is what a test sees.
class LoopRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void()> during;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        QEventLoop loop;
        const std::function<void()> run = std::move(during);
        QTimer::singleShot(0, &loop, [&] {
            run();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
        return true;
    }
};

// Prints each loop as a message of its own.
void report(const QStringList& loops)
{
    for (const QString& loop : loops)
        qWarning("%s", qPrintable(loop));
}

} // namespace

class TestNestedLoops : public QObject {
    Q_OBJECT
private slots:
    void windowCodeRunsNoNestedLoop_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char* folder : { "shell", "app", "chat", "contacts", "groups", "notices", "documents" })
            QTest::newRow(folder) << QString::fromLatin1(folder);
    }

    void windowCodeRunsNoNestedLoop()
    {
        QFETCH(QString, folder);
        const QString root = VkTest::sourcePath(QString());
        QVERIFY(QDir(root + folder).exists());
        const QStringList left = unexplained(loopsUnder(root, folder), folder);
        report(left);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("%1 loops, each printed above").arg(left.size())));
    }

    // Every loop found is printed, however many: one message each, never cut at Qt Test's
    // limit for one message.
    void everyLoopIsPrinted()
    {
        QStringList many;
        for (int i = 1; i <= 60; ++i)
            many << QStringLiteral("shell/Page.cpp:%1: menu->exec(QCursor::pos()); // a loop of a page")
                        .arg(i);
        for (const QString& loop : many)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(loop));
        report(many);
    }

    // The scan itself: what it finds, in a file of the given name.
    void theScanFindsEveryShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("loops");
        QTest::newRow("a box's exec") << "case.cpp"
                                      << "void f() {\n    box.exec();\n}\n"
                                      << 1;
        QTest::newRow("a menu's exec at a point") << "case.cpp"
                                                  << "    menu->exec(QCursor::pos());\n"
                                                  << 1;
        QTest::newRow("a dialog's exec by its class") << "case.cpp"
                                                      << "    dialog.QDialog::exec();\n"
                                                      << 1;
        QTest::newRow("after a block comment") << "case.cpp"
                                               << "    /* why */ box.exec();\n"
                                               << 1;
        QTest::newRow("after a block comment of several lines")
            << "case.cpp"
            << "    /* why,\n       at length */ box.exec();\n"
            << 1;
        QTest::newRow("invoked by name") << "case.cpp"
                                         << "    QMetaObject::invokeMethod(&box, \"exec\");\n"
                                         << 1;
        QTest::newRow("invoked by name, queued")
            << "case.cpp"
            << "    QMetaObject::invokeMethod(&box, \"exec\", Qt::QueuedConnection);\n"
            << 1;
        QTest::newRow("a member pointer") << "case.cpp"
                                          << "    auto run = &QDialog::exec;\n    (box.*run)();\n"
                                          << 1;
        QTest::newRow("std::invoke") << "case.cpp"
                                     << "    std::invoke(&QMenu::exec, menu, at, nullptr);\n"
                                     << 1;
        QTest::newRow("an old-style slot") << "case.cpp"
                                           << "    connect(b, SIGNAL(clicked()), &box, SLOT(exec()));\n"
                                           << 1;
        QTest::newRow("a static question")
            << "case.cpp"
            << "    if (QMessageBox::question(this, t, q) == QMessageBox::Yes)\n"
            << 1;
        QTest::newRow("about") << "case.cpp"
                               << "    QMessageBox::about(this, t, x);\n    QMessageBox::aboutQt(this);\n"
                               << 2;
        QTest::newRow("a static file dialog") << "case.cpp"
                                              << "    QFileDialog::getSaveFileName(this);\n"
                                              << 1;
        QTest::newRow("an input dialog") << "case.cpp"
                                         << "    QInputDialog::getText(this, a, b);\n"
                                         << 1;
        QTest::newRow("a colour dialog") << "case.cpp"
                                         << "    const QColor c = QColorDialog::getColor(Qt::red, this);\n"
                                         << 1;
        QTest::newRow("a font dialog") << "case.cpp"
                                       << "    QFontDialog::getFont(&ok, this);\n"
                                       << 1;
        QTest::newRow("a modal progress dialog") << "case.cpp"
                                                 << "    auto* progress = new QProgressDialog(this);\n    "
                                                    "progress->setWindowModality(Qt::WindowModal);\n"
                                                 << 1;
        QTest::newRow("an event loop") << "case.cpp"
                                       << "    QEventLoop loop;\n    loop.exec();\n"
                                       << 2;
        QTest::newRow("processEvents") << "case.cpp"
                                       << "    QCoreApplication::processEvents();\n"
                                       << 1;
        QTest::newRow("deferred deletes sent") << "case.cpp"
                                               << "    QCoreApplication::sendPostedEvents(nullptr, "
                                                  "QEvent::DeferredDelete);\n"
                                               << 1;
        QTest::newRow("a name a drag has elsewhere") << "case.cpp"
                                                     << "    auto* drag = new QDrag(this);\n}\nvoid g()\n{\n "
                                                        "   // Not a drag.\n    QDialog drag;\n    "
                                                        "drag.exec();\n"
                                                     << 1;
        QTest::newRow("the application's loop")
            << "case.cpp"
            << "    // The application's own loop.\n    return app.exec();\n"
            << 1;
        QTest::newRow("a header") << "case.h"
                                  << "    inline int run(QDialog& d) { return d.exec(); }\n"
                                  << 1;
        QTest::newRow("an inline file") << "case.ipp"
                                        << "    box.exec();\n"
                                        << 1;
        QTest::newRow("an Objective-C++ file") << "case.mm"
                                               << "    menu->exec(at);\n"
                                               << 1;
        QTest::newRow("a file dialog made by hand") << "case.cpp"
                                                    << "    auto* dialog = new QFileDialog(this);\n    "
                                                       "dialog->setAcceptMode(QFileDialog::AcceptSave);\n"
                                                       "    dialog->open();\n"
                                                    << 1;
        QTest::newRow("a file dialog on the stack") << "case.cpp"
                                                    << "    QFileDialog dialog(this, caption);\n"
                                                    << 1;
        QTest::newRow("a button's menu") << "case.cpp"
                                         << "    button->setMenu(menu);\n"
                                         << 1;
        QTest::newRow("a button's menu shown") << "case.cpp"
                                               << "    button->showMenu();\n"
                                               << 1;
        QTest::newRow("a tool button's menu at once")
            << "case.cpp"
            << "    tool->setPopupMode(QToolButton::InstantPopup);\n"
            << 1;
        QTest::newRow("a menu of the widget's actions")
            << "case.cpp"
            << "    view->addAction(remove);\n    view->setContextMenuPolicy(Qt::ActionsContextMenu);\n"
            << 1;
        QTest::newRow("a spin box") << "case.cpp"
                                    << "    auto* count = new QSpinBox(this);\n"
                                    << 1;
        QTest::newRow("a spin box in a form") << "case.ui"
                                              << "   <widget class=\"QDoubleSpinBox\" name=\"size\"/>\n"
                                              << 1;
        QTest::newRow("a web view's own menu again")
            << "case.cpp"
            << "    webView->setContextMenuPolicy(Qt::DefaultContextMenu);\n"
            << 1;
        QTest::newRow("a view that drags") << "case.cpp"
                                           << "    list->setDragDropMode(QAbstractItemView::InternalMove);\n"
                                              "    tree->setDragEnabled(true);\n"
                                           << 2;
        QTest::newRow("what drags by Qt's default")
            << "case.cpp"
            << "    auto* text = new QTextEdit(this);\n    QPlainTextEdit plain;\n    auto* b = new "
               "QTextBrowser;\n    label->setTextInteractionFlags(Qt::TextSelectableByMouse);\n    "
               "view->setViewMode(QListView::IconMode);\n    view->setMovement(QListView::Free);\n"
               "class Input : public QTextEdit {\n"
            << 7;
        QTest::newRow("text boxes made every other way")
            << "case.cpp"
            << "    auto edit = std::make_unique<QTextEdit>(this);\n"
               "    auto shared = std::make_shared<QPlainTextEdit>();\n"
               "class Quiet : QTextEdit {\n"
               "class Hidden : private QPlainTextEdit {\n"
               "class Kept : protected QTextEdit {\n"
               "class Shared : public QObject, public virtual QTextEdit {\n"
               "using Box = QTextEdit;\n"
               "typedef QPlainTextEdit Plain;\n"
               "    QTextEdit first, second;\n"
               "    QTextEdit boxes[2];\n"
               "    QTextEdit{ this }.show();\n"
               "    auto* placed = new (std::nothrow) QTextEdit;\n"
               "    : QTextEdit(parent)\n"
            << 13;
        QTest::newRow("a form's promoted text box") << "case.ui"
                                                    << "   <extends>QTextEdit</extends>\n"
                                                    << 1;
        QTest::newRow("a form's text box") << "case.ui"
                                           << "   <widget class=\"QPlainTextEdit\" name=\"notes\"/>\n"
                                           << 1;
        QTest::newRow("text boxes named, not made")
            << "case.cpp"
            << "#include <QTextEdit>\nclass QTextEdit;\n    QTextEdit* edit = nullptr;\n    "
               "connect(e, &QTextEdit::textChanged, this, f);\n"
               "    QPointer<QTextEdit> held;\n    std::unique_ptr<QPlainTextEdit> owned;\n"
               "    auto* found = qobject_cast<const QTextBrowser *>(w);\n"
               "    void take(QTextEdit& edit);\n    QTextEdit::LineWrapMode mode;\n"
               "    label->setTextInteractionFlags(Qt::NoTextInteraction);\n"
            << 0;
        QTest::newRow("a form's view that drags")
            << "case.ui"
            << "    <property name=\"dragEnabled\">\n     <bool>true</bool>\n"
            << 1;
        QTest::newRow("after a digit separator") << "case.cpp"
                                                 << "    const int n = 1'000; box.exec();\n"
                                                 << 1;
        QTest::newRow("after a digit separator in hex") << "case.cpp"
                                                        << "    const int n = 0xFF'FF; menu->exec(at);\n"
                                                        << 1;
        QTest::newRow("after a raw string") << "case.cpp"
                                            << "    const char* said = R\"(say \")\"; box.exec();\n"
                                            << 1;
        QTest::newRow("after a raw string of several lines with a delimiter")
            << "case.cpp"
            << "    const auto t = u8R\"x(one )\"\n two )x\"; box.exec();\n"
            << 1;
        QTest::newRow("a raw string that names exec") << "case.cpp"
                                                      << "    QMetaObject::invokeMethod(&box, R\"(exec)\");\n"
                                                      << 1;
        QTest::newRow("no drags, no menu") << "case.cpp"
                                           << "    view->setDragDropMode(QAbstractItemView::NoDragDrop);\n"
                                              "    list->setContextMenuPolicy(Qt::NoContextMenu);\n"
                                              "    text = R\"(box.exec(); \" setMenu()\n)\";\n"
                                           << 0;
        QTest::newRow("a comment or a text")
            << "case.cpp"
            << "// exec() and processEvents() are not used\n    s = \"exec() ran\";\n    c = '\"';\n"
            << 0;
        QTest::newRow("a block comment") << "case.cpp"
                                         << "/* box.exec();\n   QEventLoop */\n"
                                         << 0;
        QTest::newRow("words that hold exec") << "case.cpp"
                                              << "    executeQuery();\n    m_exec = execPath;\n"
                                              << 0;
        QTest::newRow("open and popup") << "case.cpp"
                                        << "    box->open();\n    menu->popup(at);\n"
                                        << 0;
    }

    void theScanFindsEveryShape()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(int, loops);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shell/sub")));
        QFile file(dir.filePath(QStringLiteral("shell/sub/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(source.toUtf8());
        file.close();
        const QStringList found = loopsUnder(dir.path() + QLatin1Char('/'), QStringLiteral("shell"));
        QVERIFY2(found.size() == loops, qPrintable(found.join(QLatin1Char('\n'))));
        for (const QString& loop : found)
            QVERIFY2(loop.startsWith(QStringLiteral("shell/sub/%1:").arg(name)), qPrintable(loop));
    }

    // The widget tests' application catches an object freed while a loop runs that was started
    // inside a delivery to it, by a direct delete or a deleteLater carried out in that loop, itself
    // or with its parent; one freed after the loop, or one the loop was not run from, passes.
    void theGuardCatchesWhatALoopReturnsInto_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("caught");
        QTest::newRow("deleted in the loop") << "delete" << true;
        QTest::newRow("its deleteLater carried out in the loop") << "deleteLater" << true;
        QTest::newRow("its window deleted in the loop") << "delete parent" << true;
        QTest::newRow("another object deleted in the loop") << "delete other" << false;
        QTest::newRow("deleted after the loop") << "after" << false;
    }

    void theGuardCatchesWhatALoopReturnsInto()
    {
        QFETCH(QString, road);
        QFETCH(bool, caught);
        QStringList reports;
        const VkTest::GuardedApplication::Report previous
            = VkTest::GuardedApplication::setReport([&](const QString& what) { reports << what; });
        QPointer<QObject> parent = new QObject;
        QPointer<QObject> other = new QObject;
        QPointer<LoopRunner> runner = new LoopRunner(parent);
        runner->during = [&] {
            if (road == QLatin1String("delete"))
                delete runner.data();
            else if (road == QLatin1String("deleteLater"))
                runner->deleteLater();
            else if (road == QLatin1String("delete parent"))
                delete parent.data();
            else if (road == QLatin1String("delete other"))
                delete other.data();
        };
        QEvent run(QEvent::User);
        QCoreApplication::sendEvent(runner, &run);
        if (road == QLatin1String("after"))
            delete runner.data();
        VkTest::GuardedApplication::setReport(previous);
        delete parent.data();
        delete other.data();
        QVERIFY(runner.isNull());
        QCOMPARE(reports.size(), caught ? 1 : 0);
        if (caught)
            QVERIFY2(reports.first().contains(QLatin1String("LoopRunner")), qPrintable(reports.first()));
    }

    // An entry allows its code in its file, at whatever line a change moves it to, and nothing
    // else there; an entry whose code is gone fails.
    void theExceptionsMatchCode()
    {
        const Allowed& first = kAllowed[0];
        const QString file = QString::fromLatin1(first.file);
        const QString folder = file.section(QLatin1Char('/'), 0, 0);
        const QString code = QString::fromLatin1(first.code);
        const QString at = QStringLiteral("%1:12: %2;").arg(file, code);
        const QString moved = QStringLiteral("%1:412: %2;").arg(file, code);
        const QString other = QStringLiteral("%1:13: menu->exec(at);").arg(file);
        const QString elsewhere = QStringLiteral("%1/Other.cpp:12: %2;").arg(folder, code);
        const QStringList left = unexplained({ at, moved, other, elsewhere }, folder);
        QVERIFY(!left.contains(at));
        QVERIFY(!left.contains(moved));
        QVERIFY(left.contains(other));
        QVERIFY(left.contains(elsewhere));
        int entries = 0;
        for (const Allowed& entry : kAllowed)
            entries += QString::fromLatin1(entry.file).startsWith(folder + QLatin1Char('/')) ? 1 : 0;
        const QStringList stale = unexplained({}, folder);
        QCOMPARE(stale.size(), entries);
        for (const QString& entry : stale)
            QVERIFY2(entry.contains(QLatin1String("but no loop is there")), qPrintable(entry));
    }
};

VK_TEST_MAIN(TestNestedLoops)
#include "tst_nestedloops.moc"
