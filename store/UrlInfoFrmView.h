#pragma once

#include <QWidget>

#include <functional>

class QAction;

// The URL-information column: an empty form under the caption "URL info", whose close button
// hides the column.
class CUrlInfoFrmView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ID_CLOSE = 138;

    explicit CUrlInfoFrmView(QWidget* parent = nullptr);
    void SetCloseHandler(std::function<void()> close) { m_close = std::move(close); }
    QAction* CloseAction() const { return m_pClose; }

private:
    QAction* m_pClose = nullptr;
    std::function<void()> m_close;
};
