#pragma once

#include "core/CWQSeam.h"
#include "groups/GroupsLog.h"

#include <QList>
#include <QVariantList>

class QWidget;

// What the member picker asks of the notices subsystem, which lies above it: the notice
// composer that takes the recipients it chose. The notices subsystem installs it at start-up.
struct CWQGroupNoticeHooks {
    // Hands the chosen members ("userUniId", "type"), departments and recipient count to the
    // composer the picker opened before (null: a new one, deleted on close) and shows it;
    // answers the composer shown, null when none could be.
    CWQHook<QWidget*(
        QWidget* composer, const QVariantList& members, const QVariantList& departments, int count)>
        openNoticeComposer { "openNoticeComposer", lcGroups };

    static CWQGroupNoticeHooks& instance();
    // Every hook, for the wiring check.
    QList<const CWQHookBase*> all() const;
};
