/*
 * A skinned dialog that sets, changes or checks a password. It is laid out in dialog units for the
 * change mode and rearranged once, on first show, for the mode set before it. accept reads the
 * three edits and, in the change and enter modes, checks the entered password against the stored
 * digest. In the set and change modes it then requires the two new entries to match and keeps only
 * the new password's digest.
 */
#include "store/PasswordDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MD5Digest.h"
#include "foundation/util/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* MakeEdit(QWidget* parent, int id, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setProperty("controlId", id);
    edit->setGeometry(rect);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text, const QRect& rect, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("controlId", id);
    label->setGeometry(rect);
    label->setBuddy(buddy);
    return label;
}

void MoveBy(QWidget* widget, int dy)
{
    widget->move(widget->x(), widget->y() + dy);
}

} // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    auto Units = [&units](int x, int y, int cx, int cy) { return units.Rect(x, y, cx, cy); };
    // Sizes and rects are in dialog units, so the layout scales with the font.
    resize(units.Size(214, 120));
    m_pEntered = MakeEdit(this, IDC_ENTERED, Units(94, 35, 106, 14));
    m_pNew = MakeEdit(this, IDC_NEW, Units(94, 55, 106, 14));
    m_pRetyped = MakeEdit(this, IDC_RETYPED, Units(94, 75, 106, 14));
    m_pOldLabel =
        MakeLabel(this, IDC_OLD_LABEL, QStringLiteral("&Old password:"), Units(15, 38, 68, 8), m_pEntered);
    m_pNewLabel =
        MakeLabel(this, IDC_NEW_LABEL, QStringLiteral("New password:"), Units(15, 58, 68, 8), m_pNew);
    m_pRetypeLabel = MakeLabel(this, IDC_RETYPE_LABEL, QStringLiteral("&Re-type password:"),
                               Units(15, 78, 68, 8), m_pRetyped);
    AddOkCancelButtons({96, 95}, {151, 95}, &m_pOk, &m_pCancel);
    setTabOrder(m_pEntered, m_pNew);
    setTabOrder(m_pNew, m_pRetyped);
}

QString CPasswordDlg::StoredDigest(const QString& password)
{
    // The stored digest compared in CheckEntered and the new password handed out by GetNewPassword
    // both take this form, so the two compare alike.
    return GetMD5Digest(password).left(30);
}

QLineEdit* CPasswordDlg::Edit(int id) const
{
    switch (id) {
    case IDC_ENTERED:
        return m_pEntered;
    case IDC_NEW:
        return m_pNew;
    case IDC_RETYPED:
        return m_pRetyped;
    default:
        return nullptr;
    }
}

QLabel* CPasswordDlg::Label(int id) const
{
    switch (id) {
    case IDC_OLD_LABEL:
        return m_pOldLabel;
    case IDC_NEW_LABEL:
        return m_pNewLabel;
    case IDC_RETYPE_LABEL:
        return m_pRetypeLabel;
    default:
        return nullptr;
    }
}

void CPasswordDlg::showEvent(QShowEvent* event)
{
    // Layout runs only once: it moves widgets by offsets from their current places, so a second
    // show would shift them again. A mode set after the first show changes no layout.
    if (!m_bLaidOut) {
        SetCaptionText(m_nMode == MODE_ENTER ? QStringLiteral("Enter password") : QStringLiteral("Password"));
        LayoutForMode();
        m_bLaidOut = true;
    }
    CBMSkinDialog::showEvent(event);
}

void CPasswordDlg::LayoutForMode()
{
    // p is the pixel distance between two label rows (20 dialog units). Example with p = 30: the
    // set mode lifts the lower rows and the buttons by 30 and shrinks the dialog by 30. The enter
    // mode moves the first row down 10 and the buttons up 45, and shrinks the dialog by 45.
    const int p = m_pNewLabel->y() - m_pOldLabel->y();
    if (m_nMode == MODE_SET) {
        m_pOldLabel->hide();
        m_pEntered->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{m_pNewLabel, m_pNew, m_pRetypeLabel, m_pRetyped,
                                                          m_pOk, m_pCancel})
            MoveBy(w, -p);
        resize(width(), height() - p);
        m_pNew->setFocus();
    } else if (m_nMode == MODE_ENTER) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_pNewLabel, m_pNew, m_pRetypeLabel, m_pRetyped})
            w->hide();
        m_pOldLabel->setText(QStringLiteral("&Enter password:"));
        MoveBy(m_pOldLabel, p - 20);
        MoveBy(m_pEntered, p - 20);
        MoveBy(m_pOk, -(p + 15));
        MoveBy(m_pCancel, -(p + 15));
        resize(width(), height() - (p + 15));
        m_pEntered->setFocus();
    } else {
        // Any other mode, the change mode included, keeps the template layout.
        m_pEntered->setFocus();
    }
}

bool CPasswordDlg::CheckEntered()
{
    if (StoredDigest(m_strEnteredPassword) == m_strStoredDigest)
        return true;
    ShowMessageBox(QStringLiteral("Password is incorrect, please enter again!"), QStringLiteral("error"),
                   QMessageBox::Critical);
    // Only the entered field is cleared; the new and retyped entries stay.
    m_pEntered->clear();
    m_pEntered->setFocus();
    return false;
}

void CPasswordDlg::accept()
{
    m_strEnteredPassword = m_pEntered->text();
    const QString typedNew = m_pNew->text();
    m_strRetypedPassword = m_pRetyped->text();

    if ((m_nMode == MODE_CHANGE || m_nMode == MODE_ENTER) && !CheckEntered())
        return;
    if (m_nMode == MODE_SET || m_nMode == MODE_CHANGE) {
        if (typedNew != m_strRetypedPassword) {
            ShowMessageBox(QStringLiteral("Your passwords did not match. Please retype them!"),
                           QStringLiteral("error"), QMessageBox::Critical);
            m_pRetyped->clear();
            m_pNew->clear();
            m_pNew->setFocus();
            return;
        }
        // Only the digest is kept; the typed new password stays in a local and is not stored in a
        // member.
        m_strNewPassword = StoredDigest(typedNew);
    }
    CBMSkinDialog::accept();
}
