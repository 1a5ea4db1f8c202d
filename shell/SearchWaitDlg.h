#pragma once
// The wait window of a search: "Searching...", a busy bar, the name of the bookmark in hand and
// Cancel. A search short enough never shows it; once a search has run for the delay the window
// comes up modal, and from then on the search keeps it painted and its Cancel alive.

#include "foundation/ui/BMSkinDialog.h"
#include "store/UrlSearch.h"

#include <QElapsedTimer>

class CNXDBConnect;
class QLabel;
class QProgressBar;
class QPushButton;

class CSearchWaitDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum
    {
        IDC_ANIMATE = 1142,
        IDC_NAME = 1144,
    };
    static constexpr int kShowDelayMs = 300;

    explicit CSearchWaitDlg(QWidget* parent = nullptr);

    // Runs the search on the file's connection; the window closes when it returns.
    SUrlSearchResult RunSearch(CUrlSearch& search, CNXDBConnect* connection);
    void SetShowDelay(int ms) { m_nShowDelayMs = ms; }
    QLabel* NameLabel() const { return m_pName; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    // Cancel and Escape: the search stops after the row in hand.
    void reject() override;

private:
    void OnRow(const QString& name);

    CUrlSearch* m_pSearch = nullptr; // while RunSearch runs
    QLabel* m_pName = nullptr;
    QProgressBar* m_pBusy = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QElapsedTimer m_started;
    QElapsedTimer m_sincePump;
    int m_nShowDelayMs = kShowDelayMs;
};
