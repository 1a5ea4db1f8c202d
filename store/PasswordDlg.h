#pragma once
// Asks for a password: set (typed twice), change (old one, then the new one twice) or enter (once,
// checked against a stored digest). Passwords leave the dialog only as digests cut to 30 characters.

#include "foundation/ui/BMSkinDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CPasswordDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        MODE_SET = 0,
        MODE_CHANGE = 1,
        MODE_ENTER = 2
    };
    // Control ids of the dialog's template.
    enum Control
    {
        IDC_OLD_LABEL = 1065,
        IDC_NEW_LABEL = 1066,
        IDC_RETYPE_LABEL = 1067,
        IDC_ENTERED = 1030,
        IDC_NEW = 1028,
        IDC_RETYPED = 1029,
    };

    explicit CPasswordDlg(QWidget* parent = nullptr);

    void SetMode(int mode) { m_nMode = mode; }
    void SetStoredDigest(const QString& digest) { m_strStoredDigest = digest; }
    // After OK in the set and change modes: the new password's digest.
    const QString& GetNewPassword() const { return m_strNewPassword; }

    // The stored form of a password: its digest, cut to 30 characters.
    static QString StoredDigest(const QString& password);

    QLineEdit* Edit(int id) const;
    QLabel* Label(int id) const;

    // OK: checks what was typed; the dialog stays open while the check fails.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LayoutForMode();
    bool CheckEntered();

    int m_nMode = MODE_SET;
    QString m_strStoredDigest;
    QString m_strNewPassword;
    QString m_strEnteredPassword;
    QString m_strRetypedPassword;
    bool m_bLaidOut = false;
    QLabel* m_pOldLabel = nullptr; // children of the dialog
    QLabel* m_pNewLabel = nullptr;
    QLabel* m_pRetypeLabel = nullptr;
    QLineEdit* m_pEntered = nullptr;
    QLineEdit* m_pNew = nullptr;
    QLineEdit* m_pRetyped = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
