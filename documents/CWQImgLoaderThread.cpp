#include "documents/CWQImgLoaderThread.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"

#include <QFileInfo>
#include <QUrl>

CWQImgLoaderThread::CWQImgLoaderThread(QObject* parent)
    : QThread(parent)
{
}

CWQImgLoaderThread::~CWQImgLoaderThread()
{
    wait();
}

void CWQImgLoaderThread::run()
{
    QString local;
    if (m_path.startsWith(QLatin1String("file:"))) {
        local = QUrl(m_path).toLocalFile();
    } else if (QFileInfo::exists(m_path)) {
        local = m_path;
    } else {
        // Never makes the registry from this thread: without one there is no platform to ask.
        const quint64 uPlatId = CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUPlatId() : 0;
        CWQUtil::getResPixmap(uPlatId, m_path, &local, true, true,
            CWQSettingsGlobal::instance()->getDocPath(), false, false, true);
        if (local.isEmpty())
            return; // the download is on its way; its notifications restart the load
    }
    emit loaded(CWQUtil::GetImageFromFile(local), local);
}
