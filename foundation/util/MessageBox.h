#pragma once
// Every message box of the program goes through ShowMessageBox, so that tests can put a handler
// in place of the modal box. Called from a worker, the box opens on the UI thread and the worker
// waits for its answer.

#include <QMessageBox>
#include <QString>

#include <functional>

using MessageBoxHandler =
    std::function<QMessageBox::StandardButton(const QString& text, const QString& caption,
                                              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)>;

// An empty caption shows the program's title. The text shows as plain text.
QMessageBox::StandardButton ShowMessageBox(const QString& text, const QString& caption = {},
                                           QMessageBox::Icon icon = QMessageBox::Information,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Replaces the box; an empty handler brings the real box back. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The box in which commands report a failed database operation.
void ShowErrorBox(const QString& text);
