#pragma once

#include "records/CWQModelBase.h"

#include <QPixmap>
#include <QString>

// One row of the work bench: an application (a WQ::DialogType value), the conversation the
// server's application list attached to it, and its icon once painted.
class CWQModelWorkBench : public CWQModelRoot {
public:
    ~CWQModelWorkBench() override = default;

    QPixmap pixmap;
    QString dialogId;
    int dialogType = -2;
};
