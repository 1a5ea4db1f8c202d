#pragma once
// Sets an environment variable for the life of the object, then puts the old value back.
// A null value unsets the variable.

#include <QByteArray>
#include <QtGlobal>

class CScopedEnv final
{
public:
    CScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

inline CScopedEnv::~CScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}
