/*
 * Builds the URL status dialog's three check boxes and moves their states through the public m_b
 * fields. showEvent copies the fields into the boxes each time the dialog is shown, and accepting
 * copies the boxes back. Cancelling therefore leaves the fields as the caller preset them.
 */
#include "store/UrlStatusDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"

#include <QCheckBox>
#include <QGroupBox>

CUrlStatusDlg::CUrlStatusDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    SetCaptionText(QStringLiteral("URL status"));
    const CBMDialogUnits units(font());
    resize(units.Size(183, 123));
    auto* group = new QGroupBox(QStringLiteral("&Status"), this);
    group->setGeometry(units.Rect(12, 28, 159, 62));
    const auto make = [&](int id, const char* text, int y) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        // Tags each box with its control id as a dynamic property, the same id CheckBox uses for
        // lookup.
        box->setProperty("controlId", id);
        box->setGeometry(units.Rect(30, y, 120, 10));
        return box;
    };
    m_pValid = make(IDC_VALID, "&Valid", 42);
    m_pDuplicate = make(IDC_DUPLICATE, "&Duplicate", 56);
    m_pUpdate = make(IDC_UPDATE, "&Update", 70);
    AddOkCancelButtons({66, 100}, {121, 100});
    connect(this, &QDialog::accepted, this, [this] {
        m_bValid = m_pValid->isChecked();
        m_bDuplicate = m_pDuplicate->isChecked();
        m_bUpdated = m_pUpdate->isChecked();
    });
}

int CUrlStatusDlg::DoModal()
{
    return exec();
}

QCheckBox* CUrlStatusDlg::CheckBox(int id) const
{
    switch (id) {
    case IDC_VALID:
        return m_pValid;
    case IDC_DUPLICATE:
        return m_pDuplicate;
    case IDC_UPDATE:
        return m_pUpdate;
    default:
        return nullptr;
    }
}

// Runs at show time, so fields set after construction still reach the boxes.
void CUrlStatusDlg::showEvent(QShowEvent* event)
{
    m_pValid->setChecked(m_bValid);
    m_pDuplicate->setChecked(m_bDuplicate);
    m_pUpdate->setChecked(m_bUpdated);
    CBMSkinDialog::showEvent(event);
}
