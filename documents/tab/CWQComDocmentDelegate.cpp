/*
 * Draws the library's rows straight from the records behind them. An index carries only a record's
 * address, so paint() takes the record type from the shared CWQDocListState::libraryLevel: folders
 * at one level, files and their back row at the other. That level and the rows the model hands out
 * must change together, or an address would be read as the wrong type.
 */
#include "documents/tab/CWQComDocmentDelegate.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/tab/CWQComDocumentModel.h"
#include "documents/tab/CWQDocListLook.h"
#include "documents/tab/CWQDocListState.h"

#include <QPainter>

using namespace CWQDocListLook;

CWQComDocmentDelegate::CWQComDocmentDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

CWQComDocmentDelegate::~CWQComDocmentDelegate() = default;

void CWQComDocmentDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A zero or missing value means there is no record to read, so such a cell gets the default
    // painting.
    if (index.column() != 0 || !index.data(Qt::DisplayRole).toULongLong()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const int L = r.left(), T = r.top(), W = r.width(), H = r.height();
    // With a row height of 120 and a g_uiScale of 2, the title box is 120 / 4 = 30 high.
    const QRect titleRect(at(L, 10), at(T, 10), W, int(H / (2 * g_uiScale)));
    const QRect subTitleRect(at(L, 10), at(T, 35), W, int(H - 2 * g_uiScale));
    painter->save();
    if (CWQDocListState::libraryLevel == CWQDocListState::Folders) {
        const auto* folder = CWQDocRowModel::recordOf<CWQLibFolderItem>(index);
        drawName(painter, titleRect, folder->title, 11.25, Qt::black, sc(240));
        drawText(painter, subTitleRect, folder->subTitle, 10.5, kSecondary, sc(240));
    } else {
        const auto* file = CWQDocRowModel::recordOf<CWQLibFileItem>(index);
        // The back row is drawn before the selection state is looked at, so it shows no highlight
        // even when selected.
        if (file->fileType == QLatin1String("goback")) {
            drawText(painter, QRect(at(L, 30), at(T, 25), W, int(H / (2 * g_uiScale))), file->title, 11.25,
                Qt::black, sc(240));
            painter->drawPixmap(QRect(at(L, 10), at(T, 28), sc(9), sc(16)),
                CWQUtil::getPixmap(QStringLiteral(":/images/btn_return_nor.png"), true, 0, 0, false));
        } else {
            const bool selected = option.state & QStyle::State_Selected;
            if (selected)
                painter->fillRect(r, kSelected);
            drawName(painter, titleRect, file->title, 11.25, selected ? Qt::white : Qt::black, sc(240));
            drawText(painter, subTitleRect, file->subTitle, 10.5, selected ? QColor(Qt::white) : kSecondary,
                sc(240));
        }
    }
    painter->restore();
}
