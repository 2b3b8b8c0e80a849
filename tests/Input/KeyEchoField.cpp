// A focused text field in a process of its own, for the desktop tests: prints "ready" once it
// has the keyboard focus, then one "key <name>" line per key press it receives.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {

class KeyLog : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            std::printf("key %s\n", qPrintable(QKeySequence(key->key()).toString()));
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setObjectName(QStringLiteral("keyEchoField"));
    KeyLog log;
    field.installEventFilter(&log);
    field.resize(300, 40);
    field.show();
    field.activateWindow();
    field.setFocus();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &field, [&] {
        if (field.isActiveWindow() && field.hasFocus()) {
            poll.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        } else {
            field.activateWindow();
        }
    });
    poll.start(20);
    return app.exec();
}
