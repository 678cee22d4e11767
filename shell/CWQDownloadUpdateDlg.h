#pragma once

#include <QWidget>

// The update download dialog; its content comes with the update subsystem. The
// controller only holds and deletes it.
class CWQDownloadUpdateDlg : public QWidget {
    Q_OBJECT

public:
    explicit CWQDownloadUpdateDlg(QWidget* parent = nullptr);
};
