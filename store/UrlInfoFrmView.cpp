/*
 * Builds the URL information column: a fixed-height header row with a centred, framed caption and
 * a small auto-raised close button, with an empty stretch below. The button fires a shared action
 * that calls whatever handler SetCloseHandler installed; the widget hides nothing itself.
 */
#include "store/UrlInfoFrmView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionHeight = 19;

} // namespace

CUrlInfoFrmView::CUrlInfoFrmView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kCaptionHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 2, 0);
    auto* caption = new QLabel(QStringLiteral("URL info"), header);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFrameShape(QFrame::StyledPanel);
    row->addWidget(caption, 1);
    m_pClose =
        new QAction(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString(), this);
    m_pClose->setData(ID_CLOSE);
    // Until a handler is set, a click does nothing.
    connect(m_pClose, &QAction::triggered, this, [this] {
        if (m_close)
            m_close();
    });
    auto* button = new QToolButton(header);
    button->setDefaultAction(m_pClose);
    button->setAutoRaise(true);
    button->setFixedSize(16, 15);
    row->addWidget(button);
    layout->addWidget(header);
    layout->addStretch(1);
}
