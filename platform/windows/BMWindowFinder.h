#pragma once
// Collects the top-level windows, or every window below a parent, whose class and title equal
// given texts (byte for byte); a text not given is not compared.

#include "platform/windows/WindowEnumerator.h"

#include <optional>

class CBMWindowFinder
{
public:
    CBMWindowFinder();
    explicit CBMWindowFinder(std::unique_ptr<CBMWindowEnumerator> enumerator);
    virtual ~CBMWindowFinder() = default;

    // Appends the matches to *result in enumeration order; result is not emptied first.
    void Find(QList<WId>* result, const std::optional<QString>& className,
              const std::optional<QString>& title, WId parent = 0);

private:
    std::unique_ptr<CBMWindowEnumerator> m_pEnumerator;
    QString m_strClassName;
    QString m_strWindowTitle;
    bool m_bMatchClass = false;
    bool m_bMatchTitle = false;
    QList<WId>* m_pResult = nullptr; // not owned
};
