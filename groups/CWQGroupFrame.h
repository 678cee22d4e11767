#pragma once

#include "shell/widgets/CWQMovedDialogWin.h"
#include "shell/widgets/CWQWidget.h"

#include <QDialog>
#include <QVBoxLayout>

// The group dialogs build their widgets in code: an empty vertical form moved onto the
// dialog frame, with the frame's title label at its top. Returns that layout.
inline QBoxLayout* setupGroupFrame(CWQMovedDialogWin* dialog)
{
    struct Form {
        void setupUi(QDialog* owner)
        {
            auto* layout = new QVBoxLayout(owner);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
    } form;
    // The frame keeps the name its dialog gave it.
    const QString name = dialog->m_frameWidget->objectName();
    QBoxLayout* layout = dialog->setupFrameForm(&form);
    dialog->m_frameWidget->setObjectName(name);
    return layout;
}
