// A page that is one report-view list: a column of row names, then the values of base and
// reference. The rows are made with the page's window; a refresh refills the values.
#pragma once
#include <string>
#include <vector>

#include "BrowserPage.h"
#include "ListCtrl.h"

class CListPage : public CBrowserPage {
public:
    struct ColumnDef {
        int text;       // string number
        int width;
        int format;
    };
    CListPage(int resourceId, const char* caption, bool logRead, int listId, const char* context);

    bool OnInitDialog() override;
    void Refresh() override;

    // The texts of every row, column by column (the name first).
    virtual std::vector<std::vector<std::string>> Cells() const = 0;
    virtual std::vector<ColumnDef> ColumnDefs() const = 0;

    CListCtrl List;

protected:
    void InitItems();
    int ListId;
    std::string Context;
};
