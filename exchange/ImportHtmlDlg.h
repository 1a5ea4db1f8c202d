#pragma once
// Lists the web links of an HTML file with check boxes; OK adds the checked ones as bookmarks of
// the target folder. As a task it runs without the progress dialog: the run shows the dialog.

#include "exchange/HtmlLinks.h"
#include "exchange/ImpExpTask.h"
#include "exchange/LinkListDlg.h"

class CImportHtmlDlg final : public CLinkListDlg, public CImpExpTask
{
    Q_OBJECT
public:
    enum
    {
        IDD = 8199
    };

    // The checked rows go to sink, which must outlive the dialog.
    explicit CImportHtmlDlg(IBookmarkSink& sink, QWidget* parent = nullptr);

    // Shows the dialog for the file at the path and the target folder id: 1 after OK, 0 after
    // Cancel or when the file can't be read (the outcome message says why).
    int Run() override;
    // Fills the list from the file; an unreadable file leaves it empty and says why.
    void LoadLinks(const QString& path);

protected:
    void LoadRows() override;

private:
    // The links of the file; false, having said why, when it can't be read.
    bool ReadLinks(const QString& path);

    QList<SHtmlLink> m_links;
    bool m_bRead = false;
};
