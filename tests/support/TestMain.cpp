// Shared main of every test executable: headless Qt, and config, data and cache directories
// of its own so that no test reads or writes the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Under the address sanitizer: its runtime (up to GCC 13) takes a dynamic TLS block that happens
// to start 16 bytes into a page for one of glibc 2.19's and reads a made-up range from before it,
// and its leak check then dies on that range at exit. libcurl's libraries have such blocks, and
// tests load and unload them on the main thread and on threads of their own, so whether one lands
// there depends on nothing but the layout. Without that interception the leak check still runs,
// only dynamic TLS is not scanned.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    // Secrets go to the private file, never to a keychain a developer's desktop may run.
    qputenv("KESTRO_SECRET_BACKEND", "file");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    }

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
