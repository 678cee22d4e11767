// Does one faulty thing, named by its argument, inside a running offscreen application,
// so the test can see the sanitizers catch it past the suppressions.
#include <QGuiApplication>
#include <QPointer>

#include <climits>
#include <cstring>
#include <dlfcn.h>

namespace {

// Our own object tree, the shape a real leak of ours would take.
class ProbeObject : public QObject {
public:
    explicit ProbeObject(QObject* parent = nullptr)
        : QObject(parent)
    {
        new QObject(this);
        m_self = this;
    }

private:
    QPointer<QObject> m_self;
};

__attribute__((noinline)) void dropObject()
{
    new ProbeObject;
}

__attribute__((noinline)) int overrun(int index)
{
    char* block = new char[8];
    std::memset(block, 0, 8);
    const int value = block[index];
    delete[] block;
    return value;
}

__attribute__((noinline)) int useAfterFree()
{
    int* value = new int(7);
    delete value;
    return *value;
}

__attribute__((noinline)) int overflow(int value)
{
    return value + 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (what == "clean") {
        ProbeObject object;
        return 0;
    }
    if (what == "leak") {
        dropObject();
        return 0;
    }
    if (what == "library-load") {
        // Kept loaded, as a plugin's library is.
        return dlopen(VK_LOADLEAK_LIBRARY, RTLD_NOW) ? 0 : 4;
    }
    if (what == "leak-after-library-load") {
        if (!dlopen(VK_LOADLEAK_LIBRARY, RTLD_NOW))
            return 4;
        dropObject();
        return 0;
    }
    volatile int index = 8;
    volatile int big = INT_MAX;
    if (what == "overflow")
        return overrun(index);
    if (what == "use-after-free")
        return useAfterFree();
    if (what == "undefined")
        return overflow(big) == 0 ? 0 : 3;
    return 2;
}
