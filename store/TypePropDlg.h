#pragma once
// The folder property sheet: one "Edit" page over a copy of the folder record. The caller fills
// m_data (and m_bEditExisting, and the folder's subtree for an existing folder) before DoModal and
// reads m_data after Accepted; the sheet itself never writes to the document.

#include "foundation/ui/BMPropSheetDlg.h"
#include "foundation/ui/BMPropteryPage.h"
#include "store/TypePropData.h"

class CKeywordListEdit;
class CSettingsStore;
class IFolderChooser;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CPgTypePropEdit final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8181;
    enum Control
    {
        IDC_NAME = 1031,
        IDC_PARENT = 1032,
        IDC_PARENT_BUTTON = 1033,
        IDC_SET_PASSWORD = 1034,
        IDC_KEYWORD = 1035,
        IDC_NOTE = 1036,
        IDC_ADD = 1037,
        IDC_REMOVE = 1038,
        IDC_KEYWORDS = 1039,
        IDC_PROTECTED = 1058,
    };

    explicit CPgTypePropEdit(QWidget* parent = nullptr);

    void Load(const TypePropData& data);
    void Store(TypePropData& data) const;

    // Not owned; none leaves the parent button without effect.
    void SetFolderChooser(IFolderChooser* chooser) { m_pChooser = chooser; }
    void SetParentId(int typeId);
    int GetParentId() const;
    void SetKeywords(const QString& commaText);
    QString GetKeywords() const;

    // The parent button: the chooser without the folder itself, then the chosen path and id.
    void ChooseParent();

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ParentEdit() const { return m_pParent; }
    QPlainTextEdit* NoteEdit() const { return m_pNote; }
    CKeywordListEdit* Keywords() const { return m_pKeywords; }

private:
    IFolderChooser* m_pChooser = nullptr; // not owned
    int m_nOwnId = -1;
    QLineEdit* m_pName = nullptr; // children of the page
    QLineEdit* m_pParent = nullptr;
    QPushButton* m_pParentButton = nullptr;
    CKeywordListEdit* m_pKeywords = nullptr;
    QPlainTextEdit* m_pNote = nullptr;
    QCheckBox* m_pProtected = nullptr;
};

class CTypePropDlg final : public CBMPropSheetDlg
{
    Q_OBJECT
public:
    // The settings hold the defaults; not owned.
    explicit CTypePropDlg(CSettingsStore& settings, QWidget* parent = nullptr);

    // Not owned; must outlive the sheet.
    void SetFolderChooser(IFolderChooser* chooser) { m_pChooser = chooser; }
    // The edited folder and every folder below it (kestro::FolderSubtreeIds): none may become
    // its parent.
    void SetSubtree(const QSet<int>& subtree) { m_subtree = subtree; }

    // The saved defaults into m_data; its id, parent and parent path stay.
    void LoadDefaults();

    CPgTypePropEdit* EditPage() const { return m_pEdit; }

    bool m_bEditExisting = false; // false: a new folder, which starts from the defaults
    TypePropData m_data;

protected:
    bool OnInitDialog() override;
    void SaveAsDefault() override;
    bool ValidateAndCollect() override;

private:
    void FillPages();
    TypePropData CollectPages() const;

    CSettingsStore& m_settings;
    IFolderChooser* m_pChooser = nullptr; // not owned
    QSet<int> m_subtree;
    CPgTypePropEdit* m_pEdit = nullptr; // owned by the sheet control
};
