#pragma once

#include <QImage>
#include <QThread>

// Resolves one picture reference (a "file:" URL, a local path or a resource id) to its
// local file and decodes it off the GUI thread. The owner sets the path only while the
// thread is not running; a resource not yet on disk has its download requested and emits
// nothing.
class CWQImgLoaderThread : public QThread {
    Q_OBJECT

public:
    explicit CWQImgLoaderThread(QObject* parent = nullptr);
    ~CWQImgLoaderThread() override;

    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }

signals:
    void loaded(QImage pixmap, QString path);

protected:
    void run() override;

private:
    QString m_path;
};
