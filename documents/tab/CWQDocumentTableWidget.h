#pragma once

#include "shell/widgets/CWQWidget.h"

class CWQComDocumentTableview;
class CWQDocNavView;
class CWQDocmentTableView;
class CWQModelResourceInfo;
class CWQSearchBox;

// Holds the parts of the documents tab's left column (the navigation bar, the search box, the
// documents list and, once asked for, the department library list) without laying them out:
// the tab places and drives them. Making or destroying one resets the shared list states.
class CWQDocumentTableWidget : public CWQWidget {
    Q_OBJECT

public:
    CWQDocumentTableWidget();
    ~CWQDocumentTableWidget() override;

    // The upload's record passes to the documents list, which follows its progress.
    void addUploadingDocument(CWQModelResourceInfo* upload, const QString& showSize);
    void createDepartmentView();

    CWQDocNavView* navView = nullptr;
    CWQSearchBox* searchBox = nullptr;
    CWQDocmentTableView* documentView = nullptr;
    CWQComDocumentTableview* departmentView = nullptr;
};
