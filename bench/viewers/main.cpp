// The viewers: a generated 100-page PDF rendered page by page at 100 % and 200 % by the
// viewer's renderer and by pdftoppm at the same resolution, the time from open to the first
// page painted, the peak memory while paging through it all; a 6000 x 4000 JPEG from open to
// fitted and painted, and per zoom step. Prints the figures; run by hand (offscreen by default).
#include "bench/BenchHome.h"

#include "tests/documents/PdfFixtures.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/imageviewer/DocumentView.h"
#include "documents/pdf/CWQPDFDocument.h"
#include "documents/pdf/CWQPDFPackView.h"
#include "documents/pdf/CWQ_PDFView.h"
#include "platform/pdf/PdfProgressiveRender.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kPages = 100;

// Sleeps in the event loop between checks, as the viewer's thread does: a polling loop would
// take a core from the render workers it waits for.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer heartbeat; // wakes the wait now and then, so the time limit holds
    heartbeat.start(100);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Milliseconds per page for the viewer's renderer at a resolution (dots per inch).
double oursPerPage(CWQPDFDocument& document, double dpi)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < document.pageCount(); ++i) {
        CWQPDFPage* page = document.getPage(i);
        const QSizeF points = page->pageBox().size();
        const QSize pixels(int(points.width() * dpi / 72), int(points.height() * dpi / 72));
        const QTransform matrix = page->displayMatrix(QRect(QPoint(0, 0), pixels), 0);
        PdfKit::ProgressiveRender render(document.shared(), i, matrix, pixels);
        render.start(nullptr);
        waitFor([&] { return render.resume(nullptr) != PdfKit::ProgressiveRender::ToBeContinued; });
    }
    return double(timer.elapsed()) / document.pageCount();
}

double popplerPerPage(const QString& pdf, double dpi, const QString& out)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    QProcess run;
    run.start(tool, { QStringLiteral("-r"), QString::number(dpi), pdf, out + QStringLiteral("/page") });
    if (!run.waitForFinished(600000) || run.exitCode() != 0)
        return -1;
    return double(timer.elapsed()) / kPages;
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vokara.*.debug=false"));
    CWQSettingsGlobal::instance()->load();

    const QString pdf
        = PdfFixtures::writeDocument(home.path() + QStringLiteral("/hundred.pdf"), kPages, false);
    const double dpi100 = QGuiApplication::primaryScreen()->physicalDotsPerInchX();
    std::printf("viewers: %d-page PDF, 100 %% = %.0f dpi\n", kPages, dpi100);
    {
        CWQPDFDocument document;
        if (document.open(pdf) != 0) {
            std::printf("could not open the generated PDF\n");
            return 1;
        }
        for (double factor : { 1.0, 2.0 }) {
            const double dpi = dpi100 * factor;
            const double ours = oursPerPage(document, dpi);
            QTemporaryDir out;
            const double theirs = popplerPerPage(pdf, dpi, out.path());
            std::printf(
                "render at %3.0f %%: ours %.1f ms/page, pdftoppm %.1f ms/page, ratio %.2f (goal <= 1.25)\n",
                factor * 100, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
    }
    {
        CWQPDFPackView view;
        view.resize(900, 700);
        view.show();
        QElapsedTimer timer;
        timer.start();
        view.openDoc(pdf);
        CWQ_PDFView* pdfView = view.pdfView();
        auto painted = [&] {
            view.viewport()->repaint();
            return pdfView->unfinishedJobs() == 0 && !pdfView->viewBitmap().isNull();
        };
        waitFor(painted);
        std::printf("open to first page painted: %lld ms (goal < 300)\n", timer.elapsed());
        for (int page = 1; page <= view.getPageCount(); ++page) {
            view.gotoPage(page);
            waitFor(painted);
        }
        std::printf("peak memory paging through all pages: %.1f MB (goal < 300)\n", peakKilobytes() / 1024.0);
    }
    {
        const QString jpeg = home.path() + QStringLiteral("/large.jpg");
        QImage large(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&large);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, Qt::darkRed);
        gradient.setColorAt(1, Qt::darkBlue);
        painter.fillRect(large.rect(), gradient);
        painter.end();
        large.save(jpeg, "JPEG", 90);
        CWQPictureShowDialog viewer;
        QElapsedTimer timer;
        timer.start();
        viewer.setResIDList(jpeg, { jpeg });
        // Fitted and painted: from the reduced copy when one comes first, as the user sees it.
        waitFor([&] { return viewer.currentView() && !viewer.currentView()->zoomSteps().isEmpty(); });
        viewer.repaint();
        std::printf("6000 x 4000 JPEG open to fitted and painted: %lld ms (goal < 400)\n", timer.elapsed());
        ImageViewer::DocumentView* view = viewer.currentView();
        if (viewer.isLoading()) {
            QSignalSpy whole(view, &ImageViewer::DocumentView::completed);
            waitFor([&] { return !viewer.isLoading() && whole.count() > 0; });
            viewer.repaint();
        }
        std::printf("  the whole picture in its place: %lld ms\n", timer.elapsed());
        const int steps = 6;
        timer.restart();
        for (int i = 0; i < steps; ++i) {
            view->zoomIn();
            viewer.repaint();
        }
        for (int i = 0; i < steps; ++i) {
            view->zoomOut();
            viewer.repaint();
        }
        std::printf("zoom step: %.1f ms (goal < 30)\n", double(timer.elapsed()) / (2 * steps));
    }
    return 0;
}
