#pragma once
// Base of the main frame: a frameless main window ringed by the four skinned bars, resizable from
// its edges through the window system, at least 250 pixels wide, optionally kept on top.

#include "foundation/ui/BMWindowEffects.h"

#include <QMainWindow>

class CBMSkinDialogBar;

class CBMNeoFrmWnd : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 250;

    explicit CBMNeoFrmWnd(QWidget* parent = nullptr);

    bool IsTopMost() const { return m_bTopMost; }
    void SetTopMost(bool topMost);

    CBMSkinDialogBar* CaptionBar() const { return m_pCaptionBar; }
    CBMSkinDialogBar* LeftBar() const { return m_pLeftBar; }
    CBMSkinDialogBar* RightBar() const { return m_pRightBar; }
    CBMSkinDialogBar* BottomBar() const { return m_pBottomBar; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceBars();

    // Children of the frame, created first so that they take the outermost band.
    CBMSkinDialogBar* m_pCaptionBar = nullptr;
    CBMSkinDialogBar* m_pLeftBar = nullptr;
    CBMSkinDialogBar* m_pRightBar = nullptr;
    CBMSkinDialogBar* m_pBottomBar = nullptr;
    bool m_bTopMost = false;
    CBMWindowEffects m_effects;
};
