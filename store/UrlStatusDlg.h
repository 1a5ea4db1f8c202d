#pragma once
// The URL status dialog: the valid, duplicate and updated flags of a bookmark, which the caller
// presets and reads back after "&Ok".

#include "foundation/ui/BMSkinDialog.h"

class QCheckBox;

class CUrlStatusDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_VALID = 1042,
        IDC_DUPLICATE = 1043,
        IDC_UPDATE = 1044,
    };

    explicit CUrlStatusDlg(QWidget* parent = nullptr);

    int DoModal();
    QCheckBox* CheckBox(int id) const;

    bool m_bDuplicate = false;
    bool m_bUpdated = false;
    bool m_bValid = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_pValid = nullptr;
    QCheckBox* m_pDuplicate = nullptr;
    QCheckBox* m_pUpdate = nullptr;
};
