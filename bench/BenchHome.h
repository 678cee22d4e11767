#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A benchmark's scratch home, made before its application: HOME and the XDG folders inside
// a temporary folder removed at exit, so no run reads or leaves the user's files; and the
// offscreen platform unless one is set or the benchmark wants the display it is given.
class BenchHome {
public:
    explicit BenchHome(bool offscreen = true)
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", filePath(QStringLiteral(".local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_CACHE_HOME", filePath(QStringLiteral(".cache")).toUtf8());
        if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
