/*
 * Declares the five pages of the file property sheet. Each is a CBMPropteryPage with its own
 * template id, 149 to 153, and an enum of its control ids. A page is filled by Load and read back
 * by Store, which work on the shared FilePropData and, for the General and Statics pages, also the
 * file facts or counts shown beside it. The accessors return a page's child widgets by control id.
 * Control ids are numbered per page: 1012, for example, is IDC_ENCRYPTED on the General page but
 * IDC_TITLE on the Summary page.
 */
#pragma once
// The five pages of the file sheet. Each loads from and stores to the values it is given.

#include "foundation/ui/BMPropteryPage.h"
#include "store/FilePropData.h"

class CBMListCtrl;
class CKeywordListEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CPgFilePropGeneral final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 149;
    enum Control
    {
        IDC_ICON = 1004,
        IDC_FILE_NAME = 1005,
        IDC_SIZE = 1007,
        IDC_CREATED = 1008,
        IDC_MODIFIED = 1009,
        IDC_ACCESSED = 1010,
        IDC_READ_ONLY = 1011,
        IDC_ENCRYPTED = 1012,
        IDC_COMPRESSED = 1013,
        IDC_PATH = 1094,
    };

    explicit CPgFilePropGeneral(QWidget* parent = nullptr);
    void Load(const FilePropData& data, const SFileFacts& facts);
    void Store(FilePropData& data, SFileFacts& facts) const;

    // Each takes an id from this page's Control enum; an id from another page may name a different
    // control.
    QCheckBox* Check(int id) const;
    QLabel* Text(int id) const;
    QLineEdit* PathEdit() const { return m_pPath; }

private:
    QLineEdit* m_pPath = nullptr; // child of the page
};

class CPgFilePropSummary final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    enum Control
    {
        IDC_TITLE = 1012,
        IDC_TOPIC = 1013,
        IDC_CLASS = 1014,
        IDC_KEYWORD = 1015,
        IDC_NOTE = 1016,
        IDC_KEYWORDS = 1017,
        IDC_ADD = 1018,
        IDC_REMOVE = 1019,
    };

    explicit CPgFilePropSummary(QWidget* parent = nullptr);
    void Load(const FilePropData& data);
    void Store(FilePropData& data) const;

    // The keyword list as one comma-separated string, the form SetKeywords takes and GetKeywords
    // gives back.
    void SetKeywords(const QString& commaText);
    QString GetKeywords() const;

    QLineEdit* Edit(int id) const;
    QPlainTextEdit* NoteEdit() const { return m_pNote; }
    CKeywordListEdit* Keywords() const { return m_pKeywords; }

private:
    CKeywordListEdit* m_pKeywords = nullptr; // children of the page
    QPlainTextEdit* m_pNote = nullptr;
};

class CPgFilePropStatics final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 151;
    enum Control
    {
        IDC_LAST_MODIFIER = 1019,
        IDC_MODIFY_TIMES = 1020,
        IDC_LIST = 1093,
    };

    explicit CPgFilePropStatics(QWidget* parent = nullptr);
    // The counts are only shown: Store takes no SFileCounts, so nothing on this page is written
    // back to them.
    void Load(const FilePropData& data, const SFileCounts& counts);
    void Store(FilePropData& data) const;

    CBMListCtrl* List() const { return m_pList; }
    QLabel* Text(int id) const;

protected:
    // Qt passes this page the events of any object it watches before that object gets them;
    // returning true consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CBMListCtrl* m_pList = nullptr; // child of the page
};

class CPgFilePropAuthor final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    enum Control
    {
        IDC_ADDRESS = 1014,
        IDC_NOTE = 1015,
        IDC_AUTHOR = 1022,
        IDC_COMPANY = 1023,
    };

    explicit CPgFilePropAuthor(QWidget* parent = nullptr);
    void Load(const FilePropData& data);
    void Store(FilePropData& data) const;

    QLineEdit* Edit(int id) const;
    QPlainTextEdit* NoteEdit() const { return m_pNote; }

private:
    QPlainTextEdit* m_pNote = nullptr; // child of the page
};

// New passwords are typed twice; stored digests are never shown.
class CPgFilePropSecurity final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;
    enum Control
    {
        IDC_OPEN_PASSWORD = 1024,
        IDC_MODIFY_PASSWORD = 1025,
        IDC_OPEN_RETYPED = 1026,
        IDC_MODIFY_RETYPED = 1027,
        IDC_OPEN_REQUIRED = 1042,
        IDC_MODIFY_REQUIRED = 1043,
    };

    explicit CPgFilePropSecurity(QWidget* parent = nullptr);
    // Unlike the other pages, Store here is not const and returns a message, because a refused
    // entry changes the page's own edits.
    void Load(const FilePropData& data);
    // The flags and any new digests into data; on a refused entry its message, with the entry's
    // edits emptied and focused, and data as it was.
    QString Store(FilePropData& data);

    QCheckBox* Check(int id) const;
    QLineEdit* Edit(int id) const;

private:
    void UpdateEnabling();
};
