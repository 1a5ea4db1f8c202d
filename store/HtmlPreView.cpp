#include "store/HtmlPreView.h"

#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kToolBarHeight = 23;
constexpr int kAddressWidth = 350;
// How much of a refused address the note quotes; a longer one is shortened in its middle.
constexpr qsizetype kQuotedAddressLength = 160;

QIcon Standard(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// The note in a refused page's place. Its text wraps within the pane's width, inside a long word
// too, and it never asks the pane for more room than the pane has.
class CRefusalNote final : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextOption option(alignment());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(QRectF(contentsRect()), text(), option);
    }
};

} // namespace

namespace kestro::preview {

QUrl NavigableUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    return kestro::browser::MayNavigate(url) ? url : QUrl();
}

} // namespace kestro::preview

CHtmlPreView::CHtmlPreView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setFixedHeight(kToolBarHeight);
    const auto add = [this](int id, QStyle::StandardPixmap icon, const QString& tip, auto run) {
        QAction* action = m_pToolBar->addAction(Standard(icon), tip);
        action->setData(id);
        connect(action, &QAction::triggered, this, run);
        m_actions.insert(id, action);
        return action;
    };
    const auto browse = [this](void (IWebBrowser::*step)()) {
        return [this, step] {
            // Before the first page there is nothing to go to, back to or reload: the pane shows
            // its own blank, and the engine is not started for it.
            if (!m_pBrowser) {
                m_pPage->setCurrentWidget(m_pBlank);
                return;
            }
            m_pPage->setCurrentWidget(m_pBrowser->Widget());
            (m_pBrowser.get()->*step)();
        };
    };
    add(ID_HOME, QStyle::SP_DirHomeIcon, QStringLiteral("Homepage"), browse(&IWebBrowser::GoHome))
        ->setStatusTip(QStringLiteral("Visit our website"));
    m_pToolBar->addSeparator();
    add(ID_BACK, QStyle::SP_ArrowBack, QStringLiteral("Back"), browse(&IWebBrowser::GoBack));
    add(ID_FORWARD, QStyle::SP_ArrowForward, QStringLiteral("Forward"), browse(&IWebBrowser::GoForward));
    m_pToolBar->addSeparator();
    add(ID_STOP, QStyle::SP_BrowserStop, QStringLiteral("Stop"), browse(&IWebBrowser::Stop));
    m_pToolBar->addSeparator();
    add(ID_REFRESH, QStyle::SP_BrowserReload, QStringLiteral("Refresh"), browse(&IWebBrowser::Refresh));
    m_pToolBar->addSeparator();
    add(ID_ADD_URL, QStyle::SP_FileDialogNewFolder, QStringLiteral("Add as bookmark"),
        [this] { AddPageAsBookmark(); });
    m_pToolBar->addSeparator();

    m_pAddress = new CBMEnterComboBox(m_pToolBar);
    m_pAddress->setObjectName(QStringLiteral("PreviewAddress"));
    m_pAddress->setMinimumWidth(kAddressWidth);
    // When editing ends (Enter, leaving the box) on a text that is an entry other than the current
    // one, the combo makes that entry current and reports it as activated: no choice of the user's.
    // The combo's own handler of editingFinished runs between these two of ours.
    auto* edit = new QLineEdit(m_pAddress);
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_bEditEnding = true; });
    m_pAddress->setLineEdit(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_bEditEnding = false; });
    // The box's list follows the go-to rule alone: Enter neither adds to it nor picks from it, so
    // only a choice from the list is a choice.
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    m_pAddress->setDuplicatesEnabled(true);
    m_pAddress->setCompleter(nullptr);
    m_actions.insert(ID_ADDRESS, m_pToolBar->addWidget(m_pAddress));
    m_pToolBar->addSeparator();
    add(ID_OPEN, QStyle::SP_DialogOpenButton, QStringLiteral("Open"),
        [this] { GoTo(m_pAddress->currentText()); });
    layout->addWidget(m_pToolBar);

    connect(m_pAddress, &CBMEnterComboBox::EnterPressed, this, [this] { GoTo(m_pAddress->currentText()); });
    // The chosen entry, not the text the box held before the choice.
    connect(m_pAddress, &QComboBox::activated, this, [this](int index) {
        if (!m_bEditEnding)
            GoTo(m_pAddress->itemText(index));
    });
    connect(m_pAddress, &QComboBox::editTextChanged, this, &CHtmlPreView::UpdateCommandStates);

    // The blank and the refusal note are the pane's own; the browser joins them when it is made.
    m_pPage = new QStackedWidget(this);
    m_pPage->setAutoFillBackground(true);
    QPalette white = m_pPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_pPage->setPalette(white);
    m_pBlank = new QWidget(m_pPage);
    m_pPage->addWidget(m_pBlank);
    m_pRefusal = new CRefusalNote(m_pPage);
    m_pRefusal->setObjectName(QStringLiteral("PreviewRefusal"));
    m_pRefusal->setAlignment(Qt::AlignCenter);
    m_pRefusal->setTextFormat(Qt::PlainText);
    m_pPage->addWidget(m_pRefusal);
    layout->addWidget(m_pPage, 1);
    UpdateCommandStates();
}

CHtmlPreView::~CHtmlPreView() = default;

void CHtmlPreView::SetBookmarkAdder(std::function<bool()> canAdd, std::function<void(const QString&)> add)
{
    m_canAdd = std::move(canAdd);
    m_add = std::move(add);
    UpdateCommandStates();
}

void CHtmlPreView::ShowAddress(const QString& address)
{
    GoTo(address);
}

void CHtmlPreView::GoTo(const QString& text)
{
    m_pAddress->setEditText(text);
    if (text.trimmed().isEmpty())
        return;
    const QUrl url = kestro::preview::NavigableUrl(text);
    if (!url.isValid()) {
        // In the pane, not in a box: a box would take the second click of a double-click.
        m_pRefusal->setText(QStringLiteral("The address \"%1\" is not shown in the preview.")
                                .arg(kestro::CutInMiddle(text, kQuotedAddressLength)));
        m_pPage->setCurrentWidget(m_pRefusal);
        return;
    }
    if (m_pAddress->findText(text, Qt::MatchStartsWith) < 0)
        m_pAddress->addItem(text);
    // The pane draws the blank itself: the engine is not started for it.
    if (!m_pBrowser && url == kestro::browser::BlankPage()) {
        m_pPage->setCurrentWidget(m_pBlank);
        return;
    }
    if (EnsureBrowser()) {
        m_pPage->setCurrentWidget(m_pBrowser->Widget());
        m_pBrowser->Navigate(url);
    }
}

QString CHtmlPreView::RefusalText() const
{
    return m_pPage->currentWidget() == m_pRefusal ? m_pRefusal->text() : QString();
}

void CHtmlPreView::AddPageAsBookmark()
{
    if (!m_add || (m_canAdd && !m_canAdd()))
        return;
    // The page on screen, wherever the user has browsed since the last address was typed.
    const QUrl shown = m_pBrowser ? m_pBrowser->CurrentUrl() : QUrl();
    if (shown.isEmpty() || shown.toString() == QLatin1String("about:blank")) {
        ShowMessageBox(QStringLiteral("There is no page in the preview to add as a bookmark."));
        return;
    }
    m_add(shown.toString());
}

void CHtmlPreView::UpdateCommandStates()
{
    m_actions.value(ID_OPEN)->setEnabled(!m_pAddress->currentText().isEmpty());
    m_actions.value(ID_ADD_URL)->setEnabled(m_add && (!m_canAdd || m_canAdd()));
}

void CHtmlPreView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateCommandStates();
}

bool CHtmlPreView::EnsureBrowser()
{
    if (m_pBrowser)
        return true;
    if (!m_factory || !(m_pBrowser = m_factory(m_pPage)))
        return false;
    m_pPage->addWidget(m_pBrowser->Widget());
    m_pPage->setCurrentWidget(m_pBrowser->Widget());
    m_pBrowser->SetUrlChanged([this](const QUrl& url) { OnUrlChanged(url); });
    return true;
}

void CHtmlPreView::OnUrlChanged(const QUrl& url)
{
    // The box shows the page on screen, also after a link or Back; its list stays as typed.
    m_pAddress->setEditText(url.toString());
}
