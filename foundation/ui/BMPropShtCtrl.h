#pragma once
// The property-sheet control: the pages on tabs drawn by the skin's tab bar, with black labels.

#include <QTabWidget>

class CBMPropteryPage;
class CBMTabCtrl;

class CBMPropShtCtrl : public QTabWidget
{
    Q_OBJECT
public:
    explicit CBMPropShtCtrl(QWidget* parent = nullptr);

    // The sheet takes the page; its title is the tab text.
    void AddPage(CBMPropteryPage* page);
    int GetPageIndex(const CBMPropteryPage* page) const;
    int GetPageCount() const { return count(); }
    CBMPropteryPage* GetPage(int index) const;
    void SetActivePage(int index) { setCurrentIndex(index); }
    CBMTabCtrl* GetTabControl() const;
    // Every page applies, in page order.
    void PressApply();
};
