// A small window for the paste tests, run as a separate program: a line edit and a push
// button, driven by one command per line on standard input, each answered by one line.
//   field <text>|<caret>[|<length>]
//                          put text and caret (or a selection from the caret on) into the line
//                          edit and focus it; forgets "pasted"
//   readonly <text>|<caret> the same, but the line edit ignores pastes
//   password               an empty password line edit, focused
//   button                 focus the push button
//   text                   the line edit's text
//   copy <text>            put text on the clipboard
//   clipboard              the clipboard's plain text
//   formats                the clipboard's formats, joined by ","
//   drops on|off           whether the line edit takes dropped text
//   dragmoves              how many drag positions reached the line edit since "field"
//   pasted                 the clipboard's formats, joined by ",", when the paste key last
//                          reached the line edit; empty before any
//   where field|button     the widget's centre on the screen, in device pixels: "x y"
//   icons                  focus an icon view (no text anywhere in it)
//   slow <ms>              keep the event loop busy for <ms> out of every few, so that every
//                          accessibility answer comes late; "slow 0" ends it

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace {

void answer(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString clipboardFormats()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats().join(QLatin1Char(',')) : QString();
}

// Notes what the clipboard held when the paste key came in, before the field pastes, and how
// many drag positions the field was shown.
class PasteWatcher : public QObject
{
public:
    QString lastFormats;
    int dragMoves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            lastFormats = clipboardFormats();
        if (event->type() == QEvent::DragMove)
            ++dragMoves;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Paste target"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("field"));
    auto* button = new QPushButton(QStringLiteral("Button"), &window);
    button->setObjectName(QStringLiteral("button"));
    auto* icons = new QListWidget(&window);
    icons->setViewMode(QListView::IconMode);
    icons->addItems({QStringLiteral("Documents"), QStringLiteral("Pictures")});
    layout->addWidget(field);
    layout->addWidget(button);
    layout->addWidget(icons);
    PasteWatcher pastes;
    field->installEventFilter(&pastes);
    // Stalls the event loop in slices: each D-Bus request waits for the slice it lands in.
    QTimer stall;
    int stallMs = 0;
    QObject::connect(&stall, &QTimer::timeout, [&stallMs] { QThread::msleep(stallMs); });
    window.resize(400, 240);
    window.show();
    window.activateWindow();
    window.raise();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("field") || command == QLatin1String("readonly")) {
                field->setEchoMode(QLineEdit::Normal);
                field->setReadOnly(command == QLatin1String("readonly"));
                field->setText(argument.section(QLatin1Char('|'), 0, 0));
                const int caret = argument.section(QLatin1Char('|'), 1, 1).toInt();
                field->setCursorPosition(caret);
                if (const int length = argument.section(QLatin1Char('|'), 2, 2).toInt(); length > 0)
                    field->setSelection(caret, length);
                field->setFocus();
                pastes.lastFormats.clear();
                pastes.dragMoves = 0;
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("password")) {
                field->setEchoMode(QLineEdit::Password);
                field->setReadOnly(false);
                field->clear();
                field->setFocus();
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("button")) {
                button->setFocus();
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("icons")) {
                icons->setFocus();
                icons->setCurrentRow(0);
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("slow")) {
                stallMs = argument.toInt();
                if (stallMs > 0)
                    stall.start(5);
                else
                    stall.stop();
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("text")) {
                answer(field->text());
            } else if (command == QLatin1String("copy")) {
                QGuiApplication::clipboard()->setText(argument);
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("clipboard")) {
                answer(QGuiApplication::clipboard()->text());
            } else if (command == QLatin1String("where")) {
                QWidget* widget = argument == QLatin1String("button") ? static_cast<QWidget*>(button) : field;
                const QPoint centre = widget->mapToGlobal(widget->rect().center()) * widget->devicePixelRatioF();
                answer(QStringLiteral("%1 %2").arg(centre.x()).arg(centre.y()));
            } else if (command == QLatin1String("formats")) {
                answer(clipboardFormats());
            } else if (command == QLatin1String("drops")) {
                field->setAcceptDrops(argument == QLatin1String("on"));
                answer(QStringLiteral("ok"));
            } else if (command == QLatin1String("pasted")) {
                answer(pastes.lastFormats);
            } else if (command == QLatin1String("dragmoves")) {
                answer(QString::number(pastes.dragMoves));
            }
        }
    });
    answer(QStringLiteral("ready"));
    return app.exec();
}
