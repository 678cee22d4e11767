/*
 * Builds the two pages the work bench shows beside its list: one for a chosen application, one for
 * no choice. The application page is reused: setAppCode() switches icon, text and either the start
 * button or the waiting picture and note to the given record, and onBtnStartClicked() later acts
 * on the type kept from that call. The start button and the waiting picture lie outside the
 * layout, so resizeEvent() and placeStartButton() have to position them by hand.
 */
#include "shell/CWQWorkBenchPages.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQModelWorkBench.h"
#include "shell/CWQPemtoLauncher.h"
#include "shell/CWQShellHooks.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

// The description keys, translated into the descriptions; an untranslated build shows the key.
const char* descriptionKey(int dialogType)
{
    // The macro only marks the keys for the translation tools, and description() translates them
    // at run time, so a key changed here must change in the catalogues too.
    switch (dialogType) {
    case WQ::WQDILAOG_TYPE_PMTREPORT:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "PMTREPORT");
    case WQ::WQDILAOG_TYPE_CONFERENCECALL:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "CONFERENCECALL");
    case WQ::WQDILAOG_TYPE_MEETINGLA:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "HUDDLET");
    case WQ::WQDILAOG_TYPE_VKSTATISTIC:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "VKSTATISTIC");
    case WQ::WQDILAOG_TYPE_MOBILEBUSINESS:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "MOBILEBUSINESS");
    case WQ::WQDILAOG_TYPE_LEAVEMGR:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "LEAVEMGR");
    case WQ::WQDILAOG_TYPE_CARSCHEDULE:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "CARSCHEDULE");
    case WQ::WQDILAOG_TYPE_ROOMRESERVE:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "ROOMRESERVE");
    case WQ::WQDILAOG_TYPE_CHECKIN:
        return QT_TRANSLATE_NOOP("CWQWorkNeedDev", "CHECKIN");
    default:
        // The notice type and unknown types end here; description() turns the null into an empty
        // string.
        return nullptr;
    }
}

} // namespace

CWQWorkNeedDev::CWQWorkNeedDev()
    : CWQStackBaseWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQWorkNeedDev"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    const int margin = scaledPixels(30);
    verticalLayout->setContentsMargins(margin, margin, margin, margin);
    // This stretch and the one below the text share the spare height, which centres icon and
    // description and leaves the note at the bottom.
    verticalLayout->addStretch();
    lblWorkDevImg = new QLabel(this);
    lblWorkDevImg->setObjectName(QStringLiteral("lblWorkDevImg"));
    lblWorkDevImg->setFixedSize(scaledPixels(40), scaledPixels(40));
    // Fits a pixmap of whatever size into the fixed square.
    lblWorkDevImg->setScaledContents(true);
    verticalLayout->addWidget(lblWorkDevImg, 0, Qt::AlignHCenter);
    verticalLayout->addSpacing(scaledPixels(30));
    lblWorkInfo = new QLabel(this);
    lblWorkInfo->setObjectName(QStringLiteral("lblWorkInfo"));
    lblWorkInfo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    lblWorkInfo->setFont(pointFont(10.5));
    lblWorkInfo->setWordWrap(true);
    lblWorkInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWorkInfo->setFixedWidth(scaledPixels(450));
    verticalLayout->addWidget(lblWorkInfo, 0, Qt::AlignHCenter);
    verticalLayout->addStretch();
    lblworkDevelop = new QLabel(tr("PC is developing, please wait..."), this);
    lblworkDevelop->setObjectName(QStringLiteral("lblworkDevelop"));
    lblworkDevelop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lblworkDevelop->setFont(pointFont(9));
    lblworkDevelop->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(lblworkDevelop);

    // Kept out of the layout, so that it can sit in the top right corner, where resizeEvent()
    // moves it.
    _lblWaiting = new QLabel(this);
    _lblWaiting->setFixedSize(scaledPixels(128), scaledPixels(116));
    _lblWaiting->setPixmap(
        CWQUtil::getPixmap(QStringLiteral(":/images/ic_work_wait.png"), false, 0, 0, false));
}

CWQWorkNeedDev::~CWQWorkNeedDev() = default;

QString CWQWorkNeedDev::description(int dialogType)
{
    const char* key = descriptionKey(dialogType);
    return key ? tr(key) : QString();
}

// Refills the page from the record, which must not be null. The type decides whether there is work
// to do: a record of the type already shown returns at once.
void CWQWorkNeedDev::setAppCode(CWQModelWorkBench* record)
{
    if (record->dialogType == _dialogType)
        return;
    _dialogType = record->dialogType;
    // A conference call needs nothing more to be started. The report type also needs a dialogId,
    // which the work bench sets when the application list names "pemtoware". Other types get the
    // note and the waiting picture.
    const bool startable = _dialogType == WQ::WQDILAOG_TYPE_CONFERENCECALL
        || (_dialogType == WQ::WQDILAOG_TYPE_PMTREPORT && !record->dialogId.isEmpty());
    if (startable) {
        lblworkDevelop->hide();
        _lblWaiting->hide();
        // The button is made for the first startable application and kept from then on, so other
        // code here has to test it for null.
        if (!_btnWorkStart) {
            _btnWorkStart = new QPushButton(this);
            _btnWorkStart->setObjectName(QStringLiteral("btnWorkStart"));
            _btnWorkStart->setFont(pointFont(10.5));
            _btnWorkStart->setFixedSize(scaledPixels(120), scaledPixels(36));
            _btnWorkStart->setAutoDefault(false);
            connect(_btnWorkStart, &QPushButton::clicked, this, &CWQWorkNeedDev::onBtnStartClicked);
            placeStartButton();
        }
        _btnWorkStart->show();
    } else {
        lblworkDevelop->show();
        if (_btnWorkStart)
            _btnWorkStart->hide();
        _lblWaiting->show();
    }
    lblWorkInfo->setText(description(_dialogType));
    if (_btnWorkStart) {
        if (_dialogType == WQ::WQDILAOG_TYPE_CONFERENCECALL)
            _btnWorkStart->setText(tr("Start ConferenceCall"));
        else if (_dialogType == WQ::WQDILAOG_TYPE_PMTREPORT)
            _btnWorkStart->setText(tr("Manage report"));
        // At least the designed width, wider when the text needs it.
        _btnWorkStart->setFixedWidth(
            qMax(scaledPixels(120), _btnWorkStart->sizeHint().width() + scaledPixels(16)));
        // The width may just have changed with the text, and the button is centred by its own
        // width.
        placeStartButton();
    }
    // The list's delegate fills this pixmap when it first paints the row.
    lblWorkDevImg->setPixmap(record->pixmap);
}

void CWQWorkNeedDev::onBtnStartClicked()
{
    if (_dialogType == WQ::WQDILAOG_TYPE_CONFERENCECALL) {
        CWQShellHooks::instance().startAudioConference();
    } else if (_dialogType == WQ::WQDILAOG_TYPE_PMTREPORT) {
        CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
        // Without a controller or a main window there is nothing to launch from, and the click has
        // no effect.
        if (!controller || !controller->mainWindow())
            return;
        CWQMainTabWindow* mainWindow = controller->mainWindow();
        CWQPemtoLauncher::of(mainWindow)->launchOrActivate(mainWindow->ownCard().name);
    }
}

void CWQWorkNeedDev::resizeEvent(QResizeEvent* event)
{
    CWQStackBaseWidget::resizeEvent(event);
    // Keeps 20 pixels from the top and right edges: unscaled, a page 600 wide puts the 128 wide
    // picture at 600 - 128 - 20 = 452.
    _lblWaiting->move(width() - _lblWaiting->width() - scaledPixels(20), scaledPixels(20));
    placeStartButton();
}

void CWQWorkNeedDev::placeStartButton()
{
    // resizeEvent() also comes here before a startable application was ever shown.
    if (!_btnWorkStart)
        return;
    // Centres the button across the page and between the description's lower edge and the page's
    // end. With the text ending at 300 on a page 600 high, a button 36 high goes to 300 + (600 -
    // 36 - 300) / 2 = 432, which leaves 132 above and below it.
    const int bottom = lblWorkInfo->y() + lblWorkInfo->height() - 1;
    _btnWorkStart->move(
        (width() - _btnWorkStart->width()) / 2, bottom + (height() - _btnWorkStart->height() - bottom) / 2);
}

CWQWorkNoSelect::CWQWorkNoSelect()
    : CWQStackBaseWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQWorkNoSelect"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(scaledPixels(30));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Together with the stretch at the end this keeps picture and hint in the middle at any
    // height.
    verticalLayout->addStretch();
    auto* workNoImage = new QLabel(this);
    workNoImage->setObjectName(QStringLiteral("workNoImage"));
    workNoImage->setFixedSize(scaledPixels(78), scaledPixels(80));
    verticalLayout->addWidget(workNoImage, 0, Qt::AlignHCenter);
    auto* workNoText = new QLabel(tr("Please choose application from left list"), this);
    workNoText->setObjectName(QStringLiteral("workNoText"));
    workNoText->setAlignment(Qt::AlignCenter);
    workNoText->setFont(pointFont(12));
    verticalLayout->addWidget(workNoText);
    verticalLayout->addStretch();
}

CWQWorkNoSelect::~CWQWorkNoSelect() = default;
