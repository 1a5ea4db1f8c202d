#pragma once
// The main frame's status bar on the skin's grey face.

#include <QStatusBar>

class CBMStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CBMStatusBar(QWidget* parent = nullptr);
};
