#pragma once
// Base of every property page: the grey face, and the apply step of the sheet's OK.

#include <QWidget>

class CBMPropteryPage : public QWidget
{
    Q_OBJECT
public:
    explicit CBMPropteryPage(const QString& title, QWidget* parent = nullptr);

    // Called for every page when the user presses OK, before the sheet validates and collects.
    virtual void OnApply() {}
};
