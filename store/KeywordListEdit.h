#pragma once
// The keyword list of the bookmark, folder and file sheets: an input, "<<&Add", "&Remove>>" and
// a sorted list with several selections, stored as one comma-separated text.

#include <QString>
#include <QStringList>
#include <QWidget>

class CBMListBox;
class QLineEdit;
class QPushButton;

namespace kestro {

// A keyword is a duplicate when the list holds the same word in any letter case. Whole words
// are compared: "java" beside "javascript" is a keyword of its own.
bool IsDuplicateKeyword(const QStringList& keywords, const QString& candidate);

} // namespace kestro

class CKeywordListEdit final : public QWidget
{
    Q_OBJECT
public:
    // Control ids of the sheet's template, and the sheet's own duplicate message.
    struct SIds
    {
        int input;
        int add;
        int list;
        int remove;
        bool extendedSelection = false; // else a click toggles an item
    };

    CKeywordListEdit(const SIds& ids, const QString& duplicateMessage, QWidget* parent = nullptr);

    // Items in list order, which is sorted ignoring case.
    void SetKeywords(const QString& commaText);
    QString GetKeywords() const;
    QStringList Items() const;
    // 0 for no limit.
    void SetInputMaxLength(int length);

    // The "<<&Add" click: false, after the duplicate message, when the input is already listed.
    bool AddInput();
    // The "&Remove>>" click: every selected item goes.
    void RemoveSelected();

    QLineEdit* Input() const { return m_pInput; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* RemoveButton() const { return m_pRemove; }
    CBMListBox* List() const { return m_pList; }

protected:
    // Enter in the input adds its keyword; it must not reach the sheet's default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Insert(const QString& keyword);
    void UpdateButtons();

    QString m_strDuplicateMessage;
    QLineEdit* m_pInput = nullptr; // children of the widget
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pRemove = nullptr;
    CBMListBox* m_pList = nullptr;
};
