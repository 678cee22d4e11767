#include "bench/hostile_content/HeadRows.h"
#include "bench/hostile_content/Probes.h"

#include "tests/support/PictureBombs.h"
#include "tests/support/PlayedHost.h"

#include "chat/CWQClipBoardInfo.h"
#include "chat/MsgRemoteImages.h"
#include "chat/MsgShowWidget.h"
#include "contacts/CWQHeadPictures.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQShownPictures.h"
#include "core/CWQUtil.h"
#include "core/QPMCache.h"
#include "documents/CWQImgLoaderThread.h"
#include "documents/CWQPictureShowDialog.h"
#include "modules/CWQModuleReqResource.h"
#include "notices/NoticeDetailShowWidget.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "store/CWQResourceDB.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QWebFrame>
#include <QWidget>

#include <cstdio>
// libjpeg wants FILE and size_t declared first.
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRowLimitMs = 120000;

// What one row costs: the window thread's longest stretch away from its event loop (a 2 ms
// timer's gaps), the peak above the row's start, and what is still resident once it is over
// and its views are gone.
class RowCost {
public:
    RowCost()
    {
        resetPeak();
        m_startKb = procField("status", "VmRSS:");
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_clock.start();
        m_tick.start();
    }
    void print(const QString& label, bool done)
    {
        m_tick.stop();
        const qint64 held = qMax(m_longest, m_clock.elapsed() - m_last);
        const qint64 peak = peakKilobytes() - m_startKb;
        std::printf("%s: %s; window thread held at most %lld ms, peak +%.1f MB above start, kept +%.1f MB "
                    "(picture cache %.1f of %d MB)\n",
            qPrintable(label), done ? "shown" : "NOT shown", held, peak / 1024.0,
            (procField("status", "VmRSS:") - m_startKb) / 1024.0,
            QPMCache::instance()->totalCost() / 1048576.0, QPMCache::kCostLimit / 1048576);
        std::fflush(stdout);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_startKb = 0;
};

quint64 plat()
{
    return CWQPlatformDirectory::instance()->getCurrentPlatId();
}

// Head resources as another user's upload leaves them in the account's store.
QStringList storeHeads(const QString& folder, const QString& kind, const QByteArray& bytes, int count)
{
    static int serial = 0;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        CWQModelResourceInfo record;
        record.resourceId = QStringLiteral("%1%2_96").arg(kind).arg(++serial);
        record.localPath = folder + QLatin1Char('/') + record.resourceId;
        QFile file(record.localPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            continue;
        record.size = bytes.size();
        record.fileSize = bytes.size();
        record.mimeType = QStringLiteral("image/png");
        CWQResourceDB::addResource(plat(), &record);
        ids << record.resourceId;
    }
    return ids;
}

// The rows of the conversation list and the contact list (their delegates ask CWQHeadPictures
// at each paint) and the member grid (a picture button a member).
void headsOf(const QString& folder, const char* label, const QByteArray& bytes)
{
    {
        const QStringList ids = storeHeads(folder, QStringLiteral("list"), bytes, 18);
        RowCost cost;
        CWQHeadPictures heads;
        int answers = 0;
        QObject::connect(&heads, &CWQHeadPictures::changed, [&answers] { ++answers; });
        auto paint = [&] {
            for (const QString& id : ids)
                heads.picture(id);
        };
        paint();
        const bool done = runUntil(
            [&] {
                paint(); // each turn, as the view repaints
                return answers >= ids.size();
            },
            kRowLimitMs);
        cost.print(QStringLiteral("18 heads of %1, the conversation and contact lists").arg(label), done);
    }
    {
        const QStringList ids = storeHeads(folder, QStringLiteral("grid"), bytes, 18);
        RowCost cost;
        auto grid = std::make_unique<QWidget>();
        auto* layout = new QGridLayout(grid.get());
        std::vector<CWQButtonResImage*> buttons;
        for (int i = 0; i < ids.size(); ++i) {
            auto* button = new CWQButtonResImage(grid.get());
            button->setFixedSize(50, 50);
            button->m_defaultPicture = QStringLiteral(":/images/photo_default_60.png");
            button->setResId(ids.at(i), QStringLiteral("_96"));
            layout->addWidget(button, i / 6, i % 6);
            buttons.push_back(button);
        }
        QSet<QString> answered;
        QObject context;
        QObject::connect(CWQShownPictures::instance(), &CWQShownPictures::shown, &context,
            [&answered](const QString& source) { answered << source; });
        grid->show();
        const bool done = runUntil(
            [&] {
                for (const QString& id : ids)
                    if (!answered.contains(folder + QLatin1Char('/') + id))
                        return false;
                return true;
            },
            kRowLimitMs);
        grid.reset();
        cost.print(QStringLiteral("18 heads of %1, the member grid").arg(label), done);
    }
}

// One picture button showing a local file, as a picker or a card shows one.
void pictureButton(const QString& folder, const QString& label, const QByteArray& bytes, const QSize& size)
{
    const QString path = folder + QStringLiteral("/button_%1").arg(qHash(label));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();
    RowCost cost;
    auto button = std::make_unique<CWQButtonResImage>();
    button->setFixedSize(size);
    button->setOption(CWQButtonImage::OptSized, true);
    button->setLocalImage(path);
    button->show();
    const QString shown = path;
    bool answered = false;
    QObject context;
    QObject::connect(CWQShownPictures::instance(), &CWQShownPictures::shown, &context,
        [&](const QString& source) { answered |= source == shown; });
    const bool done = runUntil([&] { return answered; }, kRowLimitMs);
    button.reset();
    cost.print(label, done);
}

// A message page as the chat pane shows it, its index loaded.
std::unique_ptr<MsgShowWidget> loadedMessagePage()
{
    auto page = std::make_unique<MsgShowWidget>(nullptr, 0);
    page->resize(800, 700);
    page->show();
    page->loadIndex();
    runUntil([&page] { return page->indexLoaded(); }, kRowLimitMs);
    return page;
}

// How the page shows the picture of selector: empty while there is no such element or it is
// the placeholder; else "as a picture", or "as a file" with the title that tells why.
QString shownAs(QWebFrame* frame, const QString& selector)
{
    const QStringList element
        = frame
              ->evaluateJavaScript(QStringLiteral("(function() { var e = document.querySelector('%1'); "
                                                  "return e ? [e.getAttribute('src') || '', "
                                                  "e.getAttribute('title') || ''] : []; })()")
                                       .arg(selector))
              .toStringList();
    if (element.size() != 2 || element.at(0).contains(QLatin1String("picview_default")))
        return QString();
    return element.at(1).isEmpty() ? QStringLiteral("as a picture")
                                   : QStringLiteral("as a file: \"%1\"").arg(element.at(1));
}

// What the page shows for selector once it shows something other than the placeholder;
// empty when it did not within the row's limit.
QString waitShown(QWebFrame* frame, const QString& selector)
{
    QString shown;
    runUntil(
        [&] {
            shown = shownAs(frame, selector);
            return !shown.isEmpty();
        },
        kRowLimitMs);
    return shown;
}

// The picture in a bubble of a message page, as its download ends: the gate makes the copy
// the page shows, or shows it as a file.
void bubblePicture(const QString& label, const QString& path)
{
    auto page = loadedMessagePage();
    page->appendHtml(
        QStringLiteral(
            "<div id=\"Root_1\"><img class=\"big_200\" src=\"qrc:/images/picview_default.png\" /></div>"),
        false);
    RowCost cost;
    page->updateImageSrc(QStringLiteral("big_200"), path, QVariantMap());
    const QString shown = waitShown(page->mainFrame(), QStringLiteral("#Root_1 img"));
    page.reset();
    cost.print(QStringLiteral("%1, %2").arg(label, shown), !shown.isEmpty());
}

// The picture of a rich-media article, served by the publisher's host, as the chat pane puts
// the fetched answer into its bubble: fetched, judged and kept, then shown through the gate.
void articlePicture(const QString& label, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A host of its own: an earlier row's host left silent is refused for a while, every port of it.
    PlayedHost host(PlayedHost::Play::Plain, bytes);
    host.listen(QHostAddress(QStringLiteral("127.0.0.25")));
    const QString address = host.url(QStringLiteral("/cdn/article.jpg"));
    auto page = loadedMessagePage();
    page->appendHtml(
        QStringLiteral("<div id=\"Root_1\"><div class=\"bubble_content_middle\"></div></div>"), false);
    bool fetched = false;
    QObject context;
    QObject::connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageReady, &context,
        [&fetched](const QString&, const QString&) { fetched = true; });
    RowCost cost;
    page->updateRichMediaCache(CWQRichMediaBounds::articles(QStringLiteral(
                                   "[{\"title\":\"T\",\"link\":\"https://pub.test/a\",\"img\":\"%1\"}]")
                                                                .arg(address)),
        QStringLiteral("1"));
    // Refused at its fetch, it stays the placeholder; kept, it is shown once the gate has judged it.
    QString shown;
    const bool done = runUntil(
        [&] {
            if (!fetched) {
                const bool refused = host.connections() > 0 && CWQFetchGate::instance()->waitForDone(0)
                    && !QFileInfo::exists(CWQUtil::getUrlImageCachePath(address));
                if (refused)
                    shown = QStringLiteral("refused at its fetch, the placeholder stays");
                return refused;
            }
            shown = shownAs(page->mainFrame(), QStringLiteral("#Root_1 img"));
            return !shown.isEmpty();
        },
        kRowLimitMs);
    page.reset();
    cost.print(QStringLiteral("%1, %2").arg(label, shown), done);
}

// The picture viewer opened on the file: its loader thread judges and decodes it, then the
// window shows it, or tells it is too large.
void viewerPicture(const QString& label, const QString& path)
{
    RowCost cost;
    auto viewer = std::make_unique<CWQPictureShowDialog>();
    auto* loader = viewer->findChild<CWQImgLoaderThread*>();
    bool loaded = false;
    bool refused = false;
    QObject context;
    if (loader) {
        QObject::connect(
            loader, &CWQImgLoaderThread::refusedAsTooLarge, &context, [&refused] { refused = true; });
        QObject::connect(loader, &CWQImgLoaderThread::loaded, &context, [&loaded] { loaded = true; });
    }
    viewer->setResIDList(path, { path });
    const bool done = runUntil([&] { return loaded && !viewer->isLoading(); }, kRowLimitMs);
    viewer.reset();
    CWQImgLoaderThread::waitForAll();
    cost.print(QStringLiteral("%1, %2").arg(label, refused ? "told too large" : "decoded"), done);
}

// A notice's attachment in its detail page, as the download of its thumbnail ends.
void noticeAttachment(const QString& label, const QString& path)
{
    NoticeHandle notice(new CWQModelNoticDetail);
    CWQModelNoticeEntity& entity = *notice->noticeEntity;
    entity.noticeId = 1;
    entity.noticeUniId = QStringLiteral("1@hostile");
    entity.title = QStringLiteral("T");
    entity.resId = QStringLiteral("attachment");
    entity.resourceMimeType = QStringLiteral("image/jpeg");
    NoticeShowItem item;
    item.notice = notice;
    item.headIconPath = QStringLiteral("qrc:/images/chat_persional.png");
    auto page = std::make_unique<NoticeDetailShowWidget>();
    page->resize(800, 700);
    page->show();
    page->loadIndex();
    runUntil([&page] { return page->indexLoaded(); }, kRowLimitMs);
    page->renderNoticeDetail(item);
    RowCost cost;
    QVariantMap downloaded { { QStringLiteral("opType"), QStringLiteral("downloaded") },
        { QStringLiteral("localPath"), path } };
    MsgShowWidgetBase::handleResourceNotify(page.get(), QStringLiteral("attachment_200"), path, downloaded);
    const QString shown = waitShown(page->mainFrame(), QStringLiteral("img.attachment_200"));
    page.reset();
    cost.print(QStringLiteral("%1, %2").arg(label, shown), !shown.isEmpty());
}

// A file picked to send: its preview in the picker strip and the thumbnails its upload makes.
void pickedToSend(const QString& label, const QString& path)
{
    RowCost cost;
    auto preview = std::make_unique<CWQButtonResImage>();
    preview->setFixedSize(60, 60);
    preview->setOption(CWQButtonImage::OptSized, true);
    preview->setLocalImage(path);
    preview->show();
    bool previewed = false;
    int thumbnails = 0;
    QObject context;
    QObject::connect(CWQShownPictures::instance(), &CWQShownPictures::shown, &context,
        [&](const QString& source) { previewed |= source == path; });
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &context,
        [&](qulonglong, const QString& resId, int, const QVariantMap&) {
            thumbnails += resId.startsWith(QLatin1String("picked-send_"));
        });
    // As the upload of a picked picture has them made.
    CWQPictureGate::instance()->startDecoding([path, account = plat()] {
        CWQModuleReqResource::makeThumbnails(account, QStringLiteral("picked-send"), path);
    });
    const bool done = runUntil([&] { return previewed && thumbnails >= 1; }, kRowLimitMs);
    preview.reset();
    cost.print(label, done);
}

} // namespace

void headRows(const QString& folder)
{
    CWQResourceDB().checkTable(plat());
    // The first decode, the pool's threads and the store's statements, paid before any row.
    headsOf(folder, "an ordinary 300 x 300 PNG (warm-up)", PictureBombs::png(300, 300));
    headsOf(folder, "a JPEG header naming 20000 x 20000", PictureBombs::jpeg(20000, 20000));
    headsOf(folder, "a progressive header naming 20000 x 20000", PictureBombs::jpeg(20000, 20000, true));
    headsOf(folder, "a real 6000 x 6000 PNG", PictureBombs::png(6000, 6000));

    {
        // A card changed eight times, each to a fresh id: what stays is the cache's.
        const QStringList ids = storeHeads(folder, QStringLiteral("card"), PictureBombs::png(6000, 6000), 8);
        RowCost cost;
        QSet<QString> answered;
        QObject context;
        QObject::connect(CWQShownPictures::instance(), &CWQShownPictures::shown, &context,
            [&answered](const QString& source) { answered << source; });
        auto card = std::make_unique<CWQButtonResImage>();
        card->setFixedSize(80, 80);
        card->show();
        bool done = true;
        for (const QString& id : ids) {
            card->setResId(id, QStringLiteral("_96"));
            card->update();
            done &= runUntil([&] { return answered.contains(folder + QLatin1Char('/') + id); }, kRowLimitMs);
        }
        card.reset();
        cost.print(QStringLiteral("8 card changes with fresh ids of a real 6000 x 6000 PNG"), done);
    }

    {
        const QByteArray png = PictureBombs::png(12000, 12000);
        RowCost cost;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        QApplication::clipboard()->setMimeData(data);
        QList<QPair<QString, int>> pasted;
        CWQClipBoardInfo::instance()->getImagePath(pasted);
        cost.print(
            QStringLiteral("a 12000 x 12000 PNG pasted (%1)").arg(pasted.isEmpty() ? "refused" : "taken"),
            true);
    }
    pictureButton(folder, QStringLiteral("a 10000 x 1 PNG in a 100 x 100 picture button"),
        PictureBombs::png(10000, 1), QSize(100, 100));
    pictureButton(folder, QStringLiteral("a 60 MB GIF of 4000000 frames in a picture button"),
        PictureBombs::gif(1, 1, 4000000), QSize(100, 100));
    const QString progressive = folder + QStringLiteral("/progressive-25000.jpg");
    QFile progressiveFile(progressive);
    if (progressiveFile.open(QIODevice::WriteOnly)
        && progressiveFile.write(PictureBombs::progressiveJpeg(25000, 25000)) > 0
        && progressiveFile.flush()) {
        progressiveFile.close();
        std::printf("(a real progressive 25000 x 25000 JPEG of %.1f MB)\n",
            QFileInfo(progressive).size() / 1048576.0);
        bubblePicture(QStringLiteral("a real progressive 25000 x 25000 JPEG in a bubble"), progressive);
        articlePicture(
            QStringLiteral("a real progressive 25000 x 25000 JPEG as a rich-media article's picture"),
            progressive);
        viewerPicture(
            QStringLiteral("a real progressive 25000 x 25000 JPEG in the picture viewer"), progressive);
        noticeAttachment(
            QStringLiteral("a real progressive 25000 x 25000 JPEG as a notice's attachment"), progressive);
        pickedToSend(QStringLiteral("a real progressive 25000 x 25000 JPEG picked to send"), progressive);
    }
    pictureButton(folder, QStringLiteral("a damaged 6000 x 6000 PNG in a picture button"),
        PictureBombs::png(6000, 6000).left(2000), QSize(100, 100));
}
