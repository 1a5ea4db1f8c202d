/*
 * Swaps in its own handler for as long as it lives and puts the previous one back when destroyed,
 * so recorders restore handlers in the reverse order of their creation.
 */
#pragma once
// Records the message boxes shown while it lives ("caption:text"), answering each with OK.

#include "foundation/util/MessageBox.h"

#include <QStringList>

class CMessageBoxRecorder final
{
public:
    CMessageBoxRecorder()
    {
        m_previous = SetMessageBoxHandler([this](const QString& text, const QString& caption,
                                                 QMessageBox::Icon, QMessageBox::StandardButtons) {
            boxes << caption + u':' + text;
            return QMessageBox::Ok;
        });
    }
    // Copying is deleted so that exactly one object restores the saved handler.
    ~CMessageBoxRecorder() { SetMessageBoxHandler(m_previous); }
    CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
    CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

    QStringList boxes;

private:
    MessageBoxHandler m_previous;
};
