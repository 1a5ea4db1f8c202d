#pragma once
// The about window: the program's picture with the maker's web address and support mail
// address. The same window, shown without waiting, is the splash while the program starts. A
// click anywhere on it closes it.

#include <QDialog>

#include <functional>

class QLabel;

class CAboutDlg final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 176;
    enum Control
    {
        IDC_WEB_LINK = 1033,
        IDC_MAIL_LINK = 1034,
    };

    explicit CAboutDlg(QWidget* parent = nullptr);

    // What the mail link does: the main window's "Send Email to Us"; nothing while there is none.
    void SetMailAction(std::function<void()> action) { m_mailAction = std::move(action); }
    QLabel* Link(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    std::function<void()> m_mailAction;
};
