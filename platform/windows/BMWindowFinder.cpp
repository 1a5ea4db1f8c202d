/*
 * Filters an enumerator's window list by exact class and title. Find stores its criteria and the
 * result pointer in members. It then walks the top-level list when parent is 0, or every
 * descendant of parent otherwise, and appends the handle of each match.
 */
#include "platform/windows/BMWindowFinder.h"

CBMWindowFinder::CBMWindowFinder() : m_pEnumerator(CreateWindowEnumerator()) {}

CBMWindowFinder::CBMWindowFinder(std::unique_ptr<CBMWindowEnumerator> enumerator)
    : m_pEnumerator(enumerator ? std::move(enumerator) : std::make_unique<CEmptyWindowEnumerator>())
{
}

void CBMWindowFinder::Find(QList<WId>* result, const std::optional<QString>& className,
                           const std::optional<QString>& title, WId parent)
{
    m_strClassName = className.value_or(QString());
    m_strWindowTitle = title.value_or(QString());
    m_bMatchClass = className.has_value();
    m_bMatchTitle = title.has_value();
    m_pResult = result;
    if (!m_pResult)
        return;
    const QList<BMWindowInfo> windows =
        parent ? EnumerateDescendants(*m_pEnumerator, parent) : m_pEnumerator->Enumerate(0);
    for (const BMWindowInfo& window : windows) {
        if ((!m_bMatchClass || window.className == m_strClassName) &&
            (!m_bMatchTitle || window.title == m_strWindowTitle))
            m_pResult->append(window.handle);
    }
}
