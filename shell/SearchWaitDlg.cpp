#include "shell/SearchWaitDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/Utility.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The window is painted and its Cancel read this often while it shows.
constexpr int kPumpEveryMs = 15;

} // namespace

CSearchWaitDlg::CSearchWaitDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    SetCaptionText(QStringLiteral("Searching..."));
    const CBMDialogUnits units(font());
    resize(units.Size(274, 126));
    // A busy bar stands in for the animation.
    m_pBusy = new QProgressBar(this);
    m_pBusy->setProperty("controlId", int(IDC_ANIMATE));
    m_pBusy->setRange(0, 0);
    m_pBusy->setTextVisible(false);
    m_pBusy->setGeometry(units.Rect(18, 50, 241, 10));
    m_pName = new QLabel(QStringLiteral("..."), this);
    m_pName->setProperty("controlId", int(IDC_NAME));
    m_pName->setGeometry(units.Rect(18, 80, 241, 12));
    m_pName->setTextFormat(Qt::PlainText);
    AddOkCancelButtons({150, 101}, {212, 101}, &m_pOk, &m_pCancel);
    m_pCancel->setText(QStringLiteral("&Cancel"));
    m_pOk->hide();
    setWindowModality(Qt::ApplicationModal);
}

SUrlSearchResult CSearchWaitDlg::RunSearch(CUrlSearch& search, CNXDBConnect* connection)
{
    m_pSearch = &search;
    m_started.start();
    m_sincePump.start();
    search.SetRowObserver([this](const QString& name) { OnRow(name); });
    SUrlSearchResult result = search.Run(connection);
    search.SetRowObserver({});
    m_pSearch = nullptr;
    if (isVisible())
        done(QDialog::Accepted);
    return result;
}

void CSearchWaitDlg::OnRow(const QString& name)
{
    // Nothing is pumped before the window is up: until then no other window can take input and
    // run a command in the middle of the search.
    if (!isVisible()) {
        if (m_started.elapsed() < m_nShowDelayMs)
            return;
        show();
    }
    if (m_sincePump.elapsed() < kPumpEveryMs)
        return;
    m_sincePump.restart();
    m_pName->setText(fontMetrics().elidedText(name, Qt::ElideRight, m_pName->width()));
    PumpOneMessage(this);
}

void CSearchWaitDlg::reject()
{
    if (m_pSearch)
        m_pSearch->Cancel();
    CBMSkinDialog::reject();
}
