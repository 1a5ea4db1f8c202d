#pragma once
// Clipboard access on QClipboard. Format ids stand for MIME types: CF_TEXT for text/plain,
// the registered "HTML Format" for text/html. UI thread only.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

inline constexpr quint32 CF_TEXT = 1;

class CBMClipboard
{
public:
    virtual ~CBMClipboard() = default;

    // Same name, same id; names are compared ignoring case.
    static quint32 RegisterFormat(const QString& formatName);
    static bool IsFormatAvailable(quint32 format);

    QWidget* SetOwner(QWidget* owner);
    QWidget* GetOwner() const { return m_pOwner; }
    bool Open() const;

    // Replaces the whole clipboard with bytes under format (UTF-8 text for the text formats).
    bool SetData(const QByteArray& bytes, quint32 format);
    // A copy of the clipboard's data of that format; none when it holds none.
    std::optional<QByteArray> GetData(quint32 format) const;

private:
    QPointer<QWidget> m_pOwner; // not owned
};
