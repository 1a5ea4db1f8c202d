#pragma once
// Thin controls used as members of dialogs and views.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

class QAction;
class QAbstractScrollArea;
class QHeaderView;

// Scroll bars are flat through the style already; this only enables or disables them.
class CBMFlatScrollBar
{
public:
    static constexpr unsigned kHorz = 0;
    static constexpr unsigned kVert = 1;
    static constexpr unsigned kBoth = 3;
    static constexpr unsigned kEnableBoth = 0;
    static constexpr unsigned kDisableBoth = 3;

    virtual ~CBMFlatScrollBar() = default;
    void Initialize(QAbstractScrollArea* window) { m_pWindow = window; }
    // Whole bars only: arrows cannot be disabled one by one.
    void EnableScrollBar(unsigned bars, unsigned arrows);
    void Uninitialize() {}

private:
    QPointer<QAbstractScrollArea> m_pWindow;
};

class CPlainEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

class CBMComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A link that triggers the "Send &Email to Us" command.
class CBMMailLink : public QLabel
{
    Q_OBJECT
public:
    explicit CBMMailLink(const QString& text, QWidget* parent = nullptr);
    void SetCommand(QAction* command) { m_command = command; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QAction> m_command;
};

// Tells its owner about Enter, after which the combo handles the key as usual.
class CBMEnterComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CBMEnterComboBox(QWidget* parent = nullptr);

signals:
    void EnterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Tabs whose pages and read-only fields are white.
class CBMFlatTabCtrl : public QTabWidget
{
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    void tabInserted(int index) override;
};

// Tells its parent of presses (code 6, then 7), deleted items and selection changes (7). The
// codes arrive after the list has handled the event, as posted messages did.
class CBMListBox : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kPressed = 6;
    static constexpr int kChanged = 7;

    explicit CBMListBox(QWidget* parent = nullptr);

signals:
    void Notify(int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Post(int code);
};

class CBMListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CBMListCtrl(QWidget* parent = nullptr);
};

// Sorts the header's view by the column and shows the arrow there.
void SortHeaderByColumn(QHeaderView* header, int column, bool ascending);
